#include <gtest/gtest.h>

#include "controls/ScGradient.h"
#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/EmfRecords.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

using test::PaintImage;
using test::PixelAt;

constexpr Color kBackground = 0x00FF00;
constexpr Color kStart = 0x0000FF, kStop = 0xFF0000;

const TGradientDirection kAll[] = {gdDiagonalUp,    gdDiagonalDown, gdHorizontalEnd,  gdHorizontalCenter,
                                   gdHorizontalBox, gdVerticalEnd,  gdVerticalCenter, gdVerticalBox,
                                   gdSquareBox,     gdBigSquareBox};

TEST(ScGradientTest, ZeroSizePaintsNothing) {
  for (TGradientDirection d : kAll) {
    for (Rect r : {Rect{2, 2, 2, 8}, Rect{2, 2, 8, 2}, Rect{3, 3, 3, 3}}) {
      QImage image = PaintImage(10, 10, [&](Canvas& c) { PaintGradient(c, r, d, kStart, kStop); });
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(PixelAt(image, x, y), kBackground) << d;
      // Recorded: no drawing record at all.
      EmfRecorder recorder(10, 10);
      PaintGradient(recorder, r, d, kStart, kStop);
      EXPECT_EQ(recorder.RecordCount(), 1u) << d;  // the header only
    }
  }
}

TEST(ScGradientTest, EveryDirectionCoversItsRectangleOnly) {
  for (TGradientDirection d : kAll) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 7}, std::pair{17, 9}, std::pair{40, 30}}) {
      QImage image = PaintImage(w + 4, h + 4, [&](Canvas& c) {
        PaintGradient(c, {2, 2, 2 + w, 2 + h}, d, kStart, kStop);
      });
      for (int y = 0; y < h + 4; ++y)
        for (int x = 0; x < w + 4; ++x) {
          bool inside = x >= 2 && y >= 2 && x < 2 + w && y < 2 + h;
          // Only the two colours' channels appear: no green anywhere.
          if (inside) {
            ASSERT_EQ(GreenOf(PixelAt(image, x, y)), 0) << d << " " << w << "x" << h << " at " << x << "," << y;
          } else {
            ASSERT_EQ(PixelAt(image, x, y), kBackground) << d << " " << w << "x" << h << " at " << x << "," << y;
          }
        }
    }
  }
}

TEST(ScGradientTest, EndAndCentreGradients) {
  const int w = 20, h = 21;
  QImage vertical = PaintImage(w, h, [&](Canvas& c) { PaintGradient(c, {0, 0, w, h}, gdVerticalEnd, kStart, kStop); });
  EXPECT_EQ(PixelAt(vertical, 0, 5), kStart);
  EXPECT_GT(BlueOf(PixelAt(vertical, w - 1, 5)), 230);  // nearly the stop colour
  for (int x = 1; x < w; ++x) EXPECT_GE(BlueOf(PixelAt(vertical, x, 0)), BlueOf(PixelAt(vertical, x - 1, 0)));

  QImage centre = PaintImage(w, h, [&](Canvas& c) {
    PaintGradient(c, {0, 0, w, h}, gdHorizontalCenter, kStart, kStop);
  });
  // The stop colour on the row just below the centre line, the start colour
  // (up to the truncation of the steps) on the top and bottom rows.
  EXPECT_EQ(PixelAt(centre, 5, h / 2), kStop);
  EXPECT_GT(RedOf(PixelAt(centre, 5, 0)), 230);
  EXPECT_GT(RedOf(PixelAt(centre, 5, h - 1)), 230);
  // The halves mirror each other up to one step of the band colours (the
  // lower half runs one row shorter).
  for (int i = 1; i <= h / 2 - 1; ++i)
    EXPECT_NEAR(RedOf(PixelAt(centre, 3, h / 2 - i)), RedOf(PixelAt(centre, 3, h / 2 + i)), 255 / (h / 2) + 1) << i;
  for (int y = 1; y <= h / 2; ++y) EXPECT_LE(RedOf(PixelAt(centre, 3, y)), RedOf(PixelAt(centre, 3, y - 1)));
  for (int y = h / 2 + 1; y < h; ++y) EXPECT_GE(RedOf(PixelAt(centre, 3, y)), RedOf(PixelAt(centre, 3, y - 1)));
  // Every column is the same (the strip is replicated across).
  for (int x = 1; x < w; ++x)
    for (int y = 0; y < h; ++y) ASSERT_EQ(PixelAt(centre, x, y), PixelAt(centre, 0, y));
}

TEST(ScGradientTest, BoxAndDiagonalSpecialCases) {
  // A box gradient 4 pixels wide is a plain fill in the start colour.
  for (TGradientDirection d : {gdHorizontalBox, gdVerticalBox, gdSquareBox, gdBigSquareBox}) {
    QImage image = PaintImage(4, 12, [&](Canvas& c) { PaintGradient(c, {0, 0, 4, 12}, d, kStart, kStop); });
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(PixelAt(image, x, y), kStart) << d;
  }
  // A square box: the stop colour in the middle, the start colour at the edges, symmetric.
  QImage box = PaintImage(21, 21, [&](Canvas& c) { PaintGradient(c, {0, 0, 21, 21}, gdSquareBox, kStart, kStop); });
  EXPECT_EQ(PixelAt(box, 10, 10), kStop);
  EXPECT_GT(RedOf(PixelAt(box, 0, 0)), 200);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) {
      ASSERT_EQ(PixelAt(box, x, y), PixelAt(box, 20 - x, y)) << x << "," << y;
      ASSERT_EQ(PixelAt(box, x, y), PixelAt(box, x, 20 - y)) << x << "," << y;
    }
  // Equal colours on a diagonal: a plain fill.
  QImage plain = PaintImage(9, 7, [&](Canvas& c) { PaintGradient(c, {0, 0, 9, 7}, gdDiagonalUp, 0x123456, 0x123456); });
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(PixelAt(plain, x, y), 0x123456u);
  // Diagonal up: start at the bottom-left, stop at the top-right; down: start top-left.
  QImage up = PaintImage(30, 20, [&](Canvas& c) { PaintGradient(c, {0, 0, 30, 20}, gdDiagonalUp, kStart, kStop); });
  EXPECT_GT(RedOf(PixelAt(up, 0, 19)), 200);
  EXPECT_GT(BlueOf(PixelAt(up, 29, 0)), 200);
  QImage down = PaintImage(30, 20, [&](Canvas& c) { PaintGradient(c, {0, 0, 30, 20}, gdDiagonalDown, kStart, kStop); });
  EXPECT_GT(RedOf(PixelAt(down, 0, 0)), 200);
  EXPECT_GT(BlueOf(PixelAt(down, 29, 19)), 200);
}

TEST(ScGradientTest, TilingCutsAtTheEdges) {
  Bitmap tile(16, 16, 0x202020);
  tile.SetPixel(0, 0, 0x0000FF);
  tile.SetPixel(15, 15, 0xFF0000);
  QImage image = PaintImage(50, 30, [&](Canvas& c) { TileBitmap(c, tile, {0, 0, 40, 20}); });
  // Three tiles in the first row (the third cut to 8 pixels), three cut tiles 4 high below.
  for (int x : {0, 16, 32})
    for (int y : {0, 16}) EXPECT_EQ(PixelAt(image, x, y), 0x0000FFu) << x << "," << y;
  EXPECT_EQ(PixelAt(image, 15, 15), 0xFF0000u);
  EXPECT_EQ(PixelAt(image, 39, 19), 0x202020u);
  EXPECT_EQ(PixelAt(image, 40, 5), kBackground);
  EXPECT_EQ(PixelAt(image, 5, 20), kBackground);
  EXPECT_EQ(PixelAt(image, 31, 19), 0x202020u);
}

TEST(ScGradientTest, BitmapHelpers) {
  Bitmap b(5, 3, 0xFFFFFF);
  b.SetPixel(1, 0, 0x0000FF);
  b.SetPixel(4, 2, 0xFF0000);
  Bitmap copy = b;
  FlipBitmapVertically(b);
  EXPECT_EQ(b.Pixel(1, 2), 0x0000FFu);
  EXPECT_EQ(b.Pixel(4, 0), 0xFF0000u);
  FlipBitmapVertically(b);
  EXPECT_EQ(b.Image(), copy.Image());

  // Stretched twice, white left out, drawn at the origin whatever the destination.
  QImage image = PaintImage(12, 8, [&](Canvas& c) {
    DrawBitmapTransparentStretched(c, copy, {5, 5, 15, 11}, {0, 0, 5, 3}, 0xFFFFFF);
  });
  EXPECT_EQ(PixelAt(image, 2, 0), 0x0000FFu);
  EXPECT_EQ(PixelAt(image, 3, 1), 0x0000FFu);
  EXPECT_EQ(PixelAt(image, 0, 0), kBackground);
  EXPECT_EQ(PixelAt(image, 9, 5), 0xFF0000u);
  EXPECT_EQ(PixelAt(image, 10, 5), kBackground);

  // Replicating a strip doubles until the target is covered.
  Bitmap strip(10, 2, 0);
  strip.SetPixel(0, 0, 0x0000FF);
  strip.SetPixel(2, 1, 0xFF0000);
  ReplicateStripBlit(strip, 0, 0, 10, 2, 3, 2);
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(strip.Pixel(x, 0), x % 3 == 0 ? 0x0000FFu : 0u) << x;
    EXPECT_EQ(strip.Pixel(x, 1), x % 3 == 2 ? 0xFF0000u : 0u) << x;
  }
}

}  // namespace
}  // namespace vandrel
