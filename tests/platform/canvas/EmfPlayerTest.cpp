#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <climits>
#include <cstring>

#include "platform/canvas/EmfPlayer.h"
#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/EmfRecords.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

using test::PixelAt;

void PutI32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

EmfPlayResult PlayOnto(const std::vector<std::uint8_t>& bytes, QImage& image) {
  image.fill(Qt::white);
  QPainter painter(&image);
  return PlayEmf(bytes, painter, QRectF(0, 0, image.width(), image.height()));
}

// The smallest integer in the header's bounds and as a restore's argument:
// played without negating it (the sanitizer build checks), the restore skipped.
TEST(EmfPlayerTest, TheSmallestIntegerInBoundsAndRestoresIsNeverNegated) {
  EmfRecorder recorder(20, 20);
  recorder.Save();
  recorder.SetBrush({0x0000FF, BrushStyle::Solid});
  recorder.FillRect({0, 0, 10, 10});
  recorder.Restore();
  const std::vector<std::uint8_t> page = recorder.Finish();
  std::size_t restore = 0;
  emf::Reader reader(page);
  while (auto r = reader.Next())
    if (r->Type() == emf::kRestoreDC) restore = static_cast<std::size_t>(r->Data() - page.data());
  ASSERT_NE(restore, 0u);

  const struct {
    const char* what;
    std::size_t at;
  } cases[] = {{"bounds left", 8}, {"bounds top", 12}, {"restore argument", restore + 8}};
  QImage image(20, 20, QImage::Format_RGB32);
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = page;
    PutI32(bytes, c.at, INT_MIN);
    EmfPlayResult result = PlayOnto(bytes, image);
    EXPECT_TRUE(result.validHeader) << c.what;
    EXPECT_FALSE(result.damaged) << c.what;
    if (c.at == restore + 8) {
      EXPECT_EQ(result.skipped, 1u) << c.what;
    }
  }
}

// A small page whose one-pixel line runs across the whole coordinate range
// draws its visible part, as the line's own pixels, at once.
TEST(EmfPlayerTest, APageWithALineAcrossTheCoordinateRangeDrawsItsVisiblePart) {
  EmfRecorder recorder(100, 100);
  recorder.SetPen({0x0000FF, 1, PenStyle::Solid});
  recorder.MoveTo(-(1 << 24), -(1 << 24));
  recorder.LineTo(1 << 24, 1 << 24);
  recorder.MoveTo(INT_MAX, INT_MIN);
  recorder.LineTo(INT_MIN, INT_MAX);
  const std::vector<std::uint8_t> bytes = recorder.Finish();
  EXPECT_LT(bytes.size(), 1000u);
  QImage image(100, 100, QImage::Format_RGB32);
  EmfPlayResult result = PlayOnto(bytes, image);
  EXPECT_FALSE(result.damaged);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(PixelAt(image, i, i), 0x0000FFu) << i;
  EXPECT_EQ(PixelAt(image, 1, 0), 0xFFFFFFu);
}

}  // namespace
}  // namespace vandrel
