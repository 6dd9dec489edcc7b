#pragma once

// A paint box of the audience display: it keeps a backing image that the
// table, the symbols and blinking draw into through a canvas; the paint event
// only copies the image. A resize makes a new image, painted in full.

#include <QImage>
#include <QWidget>

#include <functional>

#include "platform/canvas/Canvas.h"

namespace vandrel {

class DisplayPaintBox : public QWidget {
 public:
  using FullPaint = std::function<void(Canvas& canvas, int width, int height)>;

  explicit DisplayPaintBox(QWidget* parent = nullptr);

  // What a full paint draws; run on every resize and by Repaint.
  void SetFullPaint(FullPaint paint) { fullPaint_ = std::move(paint); }
  void Repaint();
  // Draws into the backing image (a partial paint, a blink) and updates.
  void DrawInto(const std::function<void(Canvas& canvas, int width, int height)>& draw);
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage image_;
  FullPaint fullPaint_;
};

}  // namespace vandrel
