#include "controls/ScControlWidget.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/os/ScopedFlag.h"

#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/SystemColors.h"

namespace vandrel {

namespace {
void Collect(QWidget& widget, std::vector<TScControlWidget*>& out) {
  if (auto* control = dynamic_cast<TScControlWidget*>(&widget)) out.push_back(control);
  for (QObject* child : widget.children())
    if (auto* childWidget = qobject_cast<QWidget*>(child)) Collect(*childWidget, out);
}

// A buffer for the pictures of the styled controls: a size never copies
// what it held nor clears what it gets, since every paint fills its picture
// first. The kept one is taken at once for the largest screen, so the
// controls that paint one after the other at the start do not grow it step
// by step; its pages are only touched as far as the pictures reach.
class PictureBuffer {
 public:
  explicit PictureBuffer(bool screenSized) : screenSized_(screenSized) {}

  QRgb* Take(std::size_t size) {
    if (size > capacity_) {
      std::size_t capacity = size;
      if (screenSized_)
        for (const QScreen* screen : QGuiApplication::screens()) {
          const QSize area = screen->size();
          capacity =
              std::max(capacity, static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()));
        }
      pixels_.reset();
      pixels_.reset(new QRgb[capacity]);
      capacity_ = capacity;
    }
    return pixels_.get();
  }

 private:
  std::unique_ptr<QRgb[]> pixels_;
  std::size_t capacity_ = 0;
  bool screenSized_;
};
}  // namespace

void PaintThroughImage(QWidget& widget, Color background, const std::function<void(QImage&)>& paint) {
  if (widget.width() <= 0 || widget.height() <= 0) return;
  // The picture of every paint lies in one buffer kept between paints: a
  // fresh picture of a large control went back to the system after each
  // paint, and taking its memory again cost most of the next paint. Painting
  // is the main thread's; a paint inside a paint (a parent's pixels taken
  // for a shadow) gets a buffer of its own.
  static PictureBuffer kept(true);
  static bool keptInUse = false;
  PictureBuffer own(false);
  PictureBuffer& buffer = keptInUse ? own : kept;
  const ScopedFlag inUse(keptInUse);
  const std::size_t size = static_cast<std::size_t>(widget.width()) * static_cast<std::size_t>(widget.height());
  QImage image(reinterpret_cast<uchar*>(buffer.Take(size)), widget.width(), widget.height(),
               widget.width() * static_cast<qsizetype>(sizeof(QRgb)), QImage::Format_RGB32);
  const Color c = ColorToRGB(background);
  image.fill(qRgb(RedOf(c), GreenOf(c), BlueOf(c)));
  paint(image);
  QPainter painter(&widget);
  painter.drawImage(0, 0, image);
}

void PaintThroughBitmap(QWidget& widget, Color background, const std::function<void(Canvas&)>& paint) {
  PaintThroughImage(widget, background, [&paint](QImage& image) {
    QtCanvas canvas(&image);
    paint(canvas);
  });
}

std::vector<TScControlWidget*> StyledControlsOf(QWidget& form) {
  std::vector<TScControlWidget*> controls;
  Collect(form, controls);
  return controls;
}

ScFormLoading::ScFormLoading(QWidget& form) {
  for (TScControlWidget* control : StyledControlsOf(form)) {
    TScComponent& component = control->Component();
    entries_.push_back({&component, control->AutomationWidget(), true});
    component.BeginLoading();
  }
}

ScFormLoading::~ScFormLoading() { Finish(); }

void ScFormLoading::Add(TScComponent& component) {
  if (finished_) return;
  entries_.push_back({&component, nullptr, false});
  component.BeginLoading();
}

// A control whose widget was freed while the form was set up is skipped.
void ScFormLoading::Finish() {
  if (finished_) return;
  finished_ = true;
  for (Entry& entry : entries_) {
    if (entry.fromWidget && entry.widget.isNull()) continue;
    entry.component->Loaded();
  }
}

}  // namespace vandrel
