/*
 * Keeps a backing image for a widget and copies it to the screen on paint; a full paint replaces
 * the image at once or, while the box is hidden, may be held in waiting_ until MakeImage runs it
 * ahead of a paint, read or partial draw.
 */
#include "seating/DisplayPaintBox.h"

#include <QPainter>

#include <algorithm>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

namespace {
void FullPaintInto(QImage& image, QSize size, const DisplayPaintBox::FullPaint& paint) {
  if (image.size() != size) image = QImage(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (!paint) return;
  QtCanvas canvas(&image);
  paint(canvas, image.width(), image.height());
}
}  // namespace

DisplayPaintBox::DisplayPaintBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void DisplayPaintBox::Repaint() {
  const QSize size(std::max(1, width()), std::max(1, height()));
  // A newer full paint replaces one still waiting, which would otherwise run later and cover it.
  waiting_ = nullptr;
  if (!isVisible() && laterPaint_) {
    if (FullPaint later = laterPaint_()) {
      waiting_ = std::move(later);
      waitingSize_ = size;
      update();
      return;
    }
  }
  FullPaintInto(image_, size, fullPaint_);
  update();
}

void DisplayPaintBox::MakeImage() const {
  if (!waiting_) return;
  const FullPaint paint = std::move(waiting_);
  waiting_ = nullptr;
  FullPaintInto(image_, waitingSize_, paint);
}

const QImage& DisplayPaintBox::Image() const {
  MakeImage();
  return image_;
}

void DisplayPaintBox::DrawInto(const std::function<void(Canvas&, int, int)>& draw) {
  if (image_.isNull() && !waiting_) Repaint();  // the first draw comes before the first resize
  // A waiting full paint fills the whole image, so it has to run before the partial draw.
  MakeImage();
  {
    QtCanvas canvas(&image_);
    draw(canvas, image_.width(), image_.height());
  }
  update();
}

void DisplayPaintBox::paintEvent(QPaintEvent*) {
  MakeImage();
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

void DisplayPaintBox::resizeEvent(QResizeEvent*) { Repaint(); }

}  // namespace vandrel
