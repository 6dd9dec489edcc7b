// Figures of the LZW coder on 16 MB of page-image pixels, beside zlib's
// deflate (level 6) and inflate on the same bytes.
#include <zlib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "reportviewers/Lzw.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

using namespace vandrel::reportviewers;

namespace {
using Clock = std::chrono::steady_clock;
using vandrel::test::Since;

// RGB pixels of rendered report pages: rows of text, rules, a shaded box.
QByteArray PagePixels(qsizetype total) {
  QByteArray bytes;
  // A page is 1240 * 1754 * 3 = 6,524,880 bytes, so 16 MB takes two whole pages and part of a
  // third.
  for (int page = 0; bytes.size() < total; ++page) {
    QImage image(1240, 1754, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("Liberation Sans"), 11));
    for (int row = 0; row < 60; ++row) {
      const int y = 120 + row * 26;
      painter.drawText(100, y,
                       QStringLiteral("%1  Delegate %2, Organisation %3, seat %4")
                           .arg(page * 60 + row)
                           .arg(row * 7 + page)
                           .arg(row % 9)
                           .arg(row + 100));
      painter.drawLine(100, y + 6, 1140, y + 6);
    }
    QLinearGradient gradient(0, 0, 400, 0);
    gradient.setColorAt(0, QColor(200, 220, 255));
    gradient.setColorAt(1, QColor(40, 60, 160));
    // The box cycles through five heights, the lowest ending at 60 + 1200 + 200 = 1460, still on
    // the page.
    painter.fillRect(700, 60 + page % 5 * 300, 400, 200, gradient);
    // Painting must be finished before the pixels are read.
    painter.end();
    // Copied row by row because QImage may pad its rows to a multiple of four bytes, and padding
    // is not pixel data.
    for (int y = 0; y < image.height() && bytes.size() < total; ++y)
      bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 3);
  }
  bytes.truncate(total);
  return bytes;
}
}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  // Must be set before the application object is built, which picks its platform plugin then.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const qsizetype size = vandrel::test::BenchCount(16, 1) * 1024 * 1024;
  const QByteArray pixels = PagePixels(size);
  const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
  const int kRounds = vandrel::test::BenchCount(3, 1);

  // Both coders write into buffers that stay allocated between rounds (as
  // zlib's below), so the figures do not measure the system's page faults.
  QByteArray coded;
  // This untimed call grows the buffer to its full size before the clock starts.
  LZWEncode(pixels, coded);
  auto start = Clock::now();
  for (int r = 0; r < kRounds; ++r) {
    // LZWEncode appends to its destination, so without this each round would add another copy and
    // spoil the ratio printed at the end.
    coded.resize(0);
    LZWEncode(pixels, coded);
  }
  const double encodeSeconds = Since(start) / kRounds;
  QByteArray decoded;
  LZWDecode(coded, decoded);
  start = Clock::now();
  for (int r = 0; r < kRounds; ++r) {
    decoded.resize(0);
    LZWDecode(coded, decoded);
  }
  const double decodeSeconds = Since(start) / kRounds;
  // Checked before any figure is printed, so a coder that loses data reports no speed.
  if (decoded != pixels) {
    std::fprintf(stderr, "lzw round trip failed\n");
    return 1;
  }

  // compressBound gives the worst case, so deflate has room even for pixels that do not shrink.
  std::vector<Bytef> deflated(compressBound(static_cast<uLong>(size)));
  uLongf deflatedSize = static_cast<uLongf>(deflated.size());
  compress2(deflated.data(), &deflatedSize, reinterpret_cast<const Bytef*>(pixels.constData()),
            static_cast<uLong>(size), 6);
  start = Clock::now();
  for (int r = 0; r < kRounds; ++r) {
    // compress2 takes the buffer's capacity in this variable and leaves the produced length there.
    // Without the reset, the next round would be offered only the previous result's size.
    deflatedSize = static_cast<uLongf>(deflated.size());
    compress2(deflated.data(), &deflatedSize, reinterpret_cast<const Bytef*>(pixels.constData()),
              static_cast<uLong>(size), 6);
  }
  const double deflateSeconds = Since(start) / kRounds;
  std::vector<Bytef> inflated(static_cast<std::size_t>(size));
  uLongf warmSize = static_cast<uLongf>(inflated.size());
  // Inflating once before timing touches the output buffer's memory. deflatedSize still holds the
  // length from the last deflate round.
  uncompress(inflated.data(), &warmSize, deflated.data(), deflatedSize);
  start = Clock::now();
  for (int r = 0; r < kRounds; ++r) {
    uLongf inflatedSize = static_cast<uLongf>(inflated.size());
    uncompress(inflated.data(), &inflatedSize, deflated.data(), deflatedSize);
  }
  const double inflateSeconds = Since(start) / kRounds;

  // All four speeds count megabytes of source pixels, for the decoders too, so they compare
  // directly.
  std::printf("lzw_encode_mb_per_s %.1f MB/s\n", mb / encodeSeconds);
  std::printf("lzw_decode_mb_per_s %.1f MB/s\n", mb / decodeSeconds);
  std::printf("zlib_deflate6_mb_per_s %.1f MB/s\n", mb / deflateSeconds);
  std::printf("zlib_inflate_mb_per_s %.1f MB/s\n", mb / inflateSeconds);
  std::printf("lzw_ratio %.3f of source\n", static_cast<double>(coded.size()) / static_cast<double>(size));
  std::printf("zlib_deflate6_ratio %.3f of source\n", static_cast<double>(deflatedSize) / static_cast<double>(size));
  return 0;
}
