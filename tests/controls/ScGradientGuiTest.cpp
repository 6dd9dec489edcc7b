#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "controls/ScGradient.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

using test::PaintImage;
using test::PixelAt;

// A parent that paints a blue square at (20, 20)-(30, 30) on a red background.
class Parent : public QWidget {
 public:
  Parent() {
    resize(40, 40);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    setPalette(palette);
    setAutoFillBackground(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(20, 20, 10, 10), Qt::blue);
  }
};

TEST(ScGradientGuiTest, ParentImageBehindAControl) {
  Parent parent;
  QWidget control(&parent);
  control.setGeometry(15, 15, 10, 10);
  QWidget child(&parent);  // a sibling: not part of the parent's own image
  child.setGeometry(15, 15, 3, 3);
  child.setPalette(QPalette(Qt::green));
  child.setAutoFillBackground(true);

  QImage image = PaintImage(10, 10, [&](Canvas& c) { PaintParentImage(control, c, false); });
  EXPECT_EQ(PixelAt(image, 0, 0), 0x0000FFu);  // red background
  EXPECT_EQ(PixelAt(image, 4, 4), 0x0000FFu);
  EXPECT_EQ(PixelAt(image, 5, 5), 0xFF0000u);  // the blue square from (20, 20)
  EXPECT_EQ(PixelAt(image, 9, 9), 0xFF0000u);

  // Partly outside the parent: only the part inside is painted.
  control.setGeometry(35, 35, 10, 10);
  QImage edge = PaintImage(10, 10, [&](Canvas& c) { PaintParentImage(control, c, true); });
  EXPECT_EQ(PixelAt(edge, 4, 4), 0x0000FFu);
  EXPECT_EQ(PixelAt(edge, 5, 5), 0x00FF00u);  // untouched

  QWidget orphan;
  QImage none = PaintImage(10, 10, [&](Canvas& c) { PaintParentImage(orphan, c, true); });
  EXPECT_EQ(PixelAt(none, 0, 0), 0x00FF00u);
}

// A part of the control reads exactly the pixels the whole image has there,
// inside the parent and where the control reaches past it.
TEST(ScGradientGuiTest, TheParentImageOfAPartIsThatPartOfTheWholeImage) {
  Parent parent;
  QWidget control(&parent);
  for (const QRect& geometry : {QRect(15, 15, 10, 10), QRect(33, 12, 10, 12)}) {
    control.setGeometry(geometry);
    const QImage whole =
        PaintImage(geometry.width(), geometry.height(), [&](Canvas& c) { PaintParentImage(control, c, false); });
    for (const QRect& area : {QRect(0, 0, geometry.width(), geometry.height()), QRect(4, 0, 1, geometry.height()),
                              QRect(0, 7, geometry.width(), 1), QRect(3, 3, 5, 4), QRect(6, 7, 4, 3)}) {
      const QImage part =
          PaintImage(area.width(), area.height(), [&](Canvas& c) { PaintParentImage(control, c, false, area); });
      for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
          ASSERT_EQ(PixelAt(part, x, y), PixelAt(whole, area.x() + x, area.y() + y))
              << "control at " << geometry.x() << "," << geometry.y() << ", pixel " << area.x() + x << ","
              << area.y() + y;
    }
  }
}

}  // namespace
}  // namespace vandrel
