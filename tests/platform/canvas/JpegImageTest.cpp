// JPEG pictures from outside: whole ones decode, ones whose data ends before
// the picture does and ones claiming a huge size in a few bytes are refused.

#include "platform/canvas/JpegImage.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <utility>

namespace vandrel {
namespace {

QImage Gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 90));
  return image;
}

// A progressive JPEG, written by Qt's own image writer.
QByteArray Progressive(const QImage& image) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(true);
  writer.setQuality(90);
  if (!writer.write(image)) return {};
  return buffer.data();
}

// The bytes with the frame header's height and width set as claimed.
QByteArray Claiming(QByteArray jpeg, int width, int height) {
  for (qsizetype i = 2; i + 8 < jpeg.size(); ++i) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
  }
  return {};
}

TEST(JpegImage, APictureWhoseDataEndsEarlyIsRefused) {
  const QImage source = Gradient(64, 48);
  const QByteArray baseline = JpegImage::Encode(source, 90);
  const QByteArray progressive = Progressive(source);
  ASSERT_FALSE(baseline.isEmpty());
  ASSERT_FALSE(progressive.isEmpty());
  for (const auto& [name, jpeg] : {std::pair{"baseline", baseline}, std::pair{"progressive", progressive}}) {
    SCOPED_TRACE(name);
    const QImage whole = JpegImage::Decode(jpeg);
    ASSERT_EQ(whole.size(), source.size());
    EXPECT_NEAR(qRed(whole.pixel(32, 24)), 127, 8);
    // Cut in the header, in the entropy data, and just before the end mark.
    for (const qsizetype cut : {qsizetype(3), qsizetype(200), jpeg.size() / 2, jpeg.size() - 40, jpeg.size() - 2})
      EXPECT_TRUE(JpegImage::Decode(jpeg.left(cut)).isNull()) << cut << " of " << jpeg.size();
    // The end mark in the middle of the entropy data: the rest is missing.
    QByteArray marked = jpeg.left(jpeg.size() / 2);
    marked.append("\xFF\xD9", 2);
    EXPECT_TRUE(JpegImage::Decode(marked).isNull());
  }
}

TEST(JpegImage, AHugeSizeClaimedInAFewBytesIsRefused) {
  const QImage source = Gradient(16, 16);
  for (const QByteArray& jpeg : {JpegImage::Encode(source, 90), Progressive(source)}) {
    ASSERT_FALSE(jpeg.isEmpty());
    struct Case {
      int width, height;
    } const cases[] = {
        {10000, 10000},  // beyond kMaxPixels: refused before decoding
        {7000, 7000},    // within it: refused where the data ends
        {65535, 1},
        {1, 65535},
    };
    for (const Case& c : cases) {
      const QByteArray claim = Claiming(jpeg, c.width, c.height);
      ASSERT_FALSE(claim.isEmpty());
      EXPECT_TRUE(JpegImage::Decode(claim).isNull()) << c.width << "x" << c.height << " in " << claim.size();
    }
  }
  static_assert(JpegImage::kMaxPixels <= 50LL * 1000 * 1000);
}

}  // namespace
}  // namespace vandrel
