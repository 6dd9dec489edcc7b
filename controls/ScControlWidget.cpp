#include "controls/ScControlWidget.h"

#include <QPainter>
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
}  // namespace

void PaintThroughImage(QWidget& widget, Color background, const std::function<void(QImage&)>& paint) {
  if (widget.width() <= 0 || widget.height() <= 0) return;
  // The picture of every paint lies in one buffer kept between paints: a
  // fresh picture of a large control went back to the system after each
  // paint, and taking its memory again cost most of the next paint. Painting
  // is the main thread's; a paint inside a paint (a parent's pixels taken
  // for a shadow) gets a buffer of its own.
  static std::vector<QRgb> kept;
  static bool keptInUse = false;
  std::vector<QRgb> own;
  std::vector<QRgb>& pixels = keptInUse ? own : kept;
  const ScopedFlag inUse(keptInUse);
  const std::size_t size = static_cast<std::size_t>(widget.width()) * static_cast<std::size_t>(widget.height());
  if (pixels.size() < size) pixels.resize(size);
  QImage image(reinterpret_cast<uchar*>(pixels.data()), widget.width(), widget.height(),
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
