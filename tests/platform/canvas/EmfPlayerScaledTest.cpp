// A record list played scaled into a rectangle of another canvas.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/canvas/EmfPlayer.h"
#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

using test::PixelAt;

// A 100 x 50 page goes into a 200 x 100 target at (10, 10), so page point (x, y) lands at (10 +
// 2x, 10 + 2y).
TEST(EmfPlayerScaled, FillsTheTargetAndStaysInsideIt) {
  EmfRecorder recorder(100, 50);
  recorder.SetBrush({0x0000FF, BrushStyle::Solid});
  recorder.FillRect({0, 0, 50, 25});
  recorder.SetBrush({0x00FF00, BrushStyle::Solid});
  recorder.FillRect({50, 25, 200, 200});  // runs past the page: clipped to the target
  const std::vector<std::uint8_t> page = recorder.Finish();

  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image's pixels are read.
    QPainter painter(&image);
    QtCanvas canvas(&painter);
    // A colour the page never uses, so a brush left over from playing would show.
    canvas.SetBrush({0x123456, BrushStyle::Solid});
    const EmfPlayResult result = PlayEmf(page, canvas, Rect{10, 10, 210, 110});
    EXPECT_TRUE(result.validHeader);
    EXPECT_FALSE(result.damaged);
    EXPECT_EQ(canvas.GetBrush(), (Brush{0x123456, BrushStyle::Solid})) << "the canvas's state comes back";
  }
  EXPECT_EQ(PixelAt(image, 12, 12), 0x0000FFu);  // red, twice as large
  // Page pixel (49, 24), the red's last, covers (108, 58) to (109, 59).
  EXPECT_EQ(PixelAt(image, 108, 58), 0x0000FFu);
  EXPECT_EQ(PixelAt(image, 115, 65), 0x00FF00u);  // green from (110, 60)
  EXPECT_EQ(PixelAt(image, 209, 109), 0x00FF00u);
  // Unclipped, the green would run on to 10 + 2 * 200 = 410 and cover this pixel.
  EXPECT_EQ(PixelAt(image, 212, 112), 0xFFFFFFu);  // nothing outside the target
  EXPECT_EQ(PixelAt(image, 5, 5), 0xFFFFFFu);
}

TEST(EmfPlayerScaled, NothingForAnEmptyTargetOrNoHeader) {
  EmfRecorder recorder(10, 10);
  recorder.FillRect({0, 0, 5, 5});
  const std::vector<std::uint8_t> page = recorder.Finish();
  EmfRecorder target(10, 10);
  // Left equals right: no width, though the height is 15.
  EXPECT_EQ(PlayEmf(page, target, Rect{5, 5, 5, 20}).played, 0u);
  // Fifty zero bytes reach past offset 40 but hold no " EMF" signature there.
  EXPECT_FALSE(PlayEmf(std::vector<std::uint8_t>(50, 0), target, Rect{0, 0, 10, 10}).validHeader);
}

}  // namespace
}  // namespace vandrel
