#include "seating/DisplayPaintBox.h"

#include <QPainter>

#include <algorithm>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

DisplayPaintBox::DisplayPaintBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void DisplayPaintBox::Repaint() {
  const int w = std::max(1, width()), h = std::max(1, height());
  if (image_.width() != w || image_.height() != h) image_ = QImage(w, h, QImage::Format_RGB32);
  image_.fill(Qt::white);
  if (fullPaint_) DrawInto(fullPaint_);
  update();
}

void DisplayPaintBox::DrawInto(const std::function<void(Canvas&, int, int)>& draw) {
  if (image_.isNull()) Repaint();  // the first draw comes before the first resize
  {
    QtCanvas canvas(&image_);
    draw(canvas, image_.width(), image_.height());
  }
  update();
}

void DisplayPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

void DisplayPaintBox::resizeEvent(QResizeEvent*) { Repaint(); }

}  // namespace vandrel
