#pragma once

// A paint box of the audience display: it keeps a backing image that the
// table, the symbols and blinking draw into through a canvas; the paint event
// only copies the image. A resize makes a new image, painted in full.
//
// While the box is hidden a full paint may wait: the owner hands over a copy
// of what it would draw, and the image is made when it is first painted,
// read or drawn into. A hidden display is built without filling images
// nobody sees.

#include <QImage>
#include <QSize>
#include <QWidget>

#include <functional>

#include "platform/canvas/Canvas.h"

namespace vandrel {

class DisplayPaintBox : public QWidget {
 public:
  using FullPaint = std::function<void(Canvas& canvas, int width, int height)>;
  // A full paint that draws from copies of the owner's state, so it may run
  // later with the same result; empty when the paint must run at once.
  using LaterPaint = std::function<FullPaint()>;

  explicit DisplayPaintBox(QWidget* parent = nullptr);

  // What a full paint draws; run on every resize and by Repaint.
  void SetFullPaint(FullPaint paint) { fullPaint_ = std::move(paint); }
  // Asked by each full paint while the box is hidden.
  void SetLaterPaint(LaterPaint later) { laterPaint_ = std::move(later); }
  void Repaint();
  // Draws into the backing image (a partial paint, a blink) and updates.
  void DrawInto(const std::function<void(Canvas& canvas, int width, int height)>& draw);
  const QImage& Image() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Runs a full paint that waited.
  void MakeImage() const;

  mutable QImage image_;
  FullPaint fullPaint_;
  LaterPaint laterPaint_;
  mutable FullPaint waiting_;  // a full paint that waits, while set
  mutable QSize waitingSize_;
};

}  // namespace vandrel
