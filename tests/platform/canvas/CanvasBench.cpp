// Records and replays 10,000 drawing calls (text, lines, rectangles) and
// draws the same directly onto an image, so that replay cost can be held
// against direct drawing.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>

#include "platform/canvas/EmfPlayer.h"
#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

namespace {

using vandrel::Canvas;

constexpr int kCalls = 10000;
constexpr int kWidth = 794, kHeight = 1123;  // A4 at 96 dpi

// Each step draws one of three things in turn, spread over 7 columns and 60 rows. Step 7 has row 7
// / 3 = 2, x = 20 and y = 56, and draws a line at y = 71 from x 20 to 110. The furthest rectangle
// ends at 715 by 1099, so everything stays on the page.
void DrawPage(Canvas& c) {
  vandrel::Font font;
  font.name = "Arial";
  font.height = -12;
  c.SetFont(font);
  c.SetBkMode(vandrel::BkMode::Transparent);
  c.SetBrush({0xF0F0F0, vandrel::BrushStyle::Solid});
  for (int i = 0; i < kCalls; ++i) {
    const int row = (i / 3) % 60, x = 20 + (i % 7) * 100, y = 20 + row * 18;
    switch (i % 3) {
      case 0: c.TextOut(x, y, "Delegate 1234"); break;
      case 1:
        c.MoveTo(x, y + 15);
        c.LineTo(x + 90, y + 15);
        break;
      default: c.Rectangle({x, y, x + 95, y + 17}); break;
    }
  }
}

double Millis(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The fastest run counts, because interruptions can only add time. The start value lies far above
// any real run, so the first run replaces it.
template <typename F>
double Best(F f) {
  double best = 1e30;
  for (int run = 0; run < vandrel::test::BenchCount(5, 1); ++run) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, Millis(std::chrono::steady_clock::now() - t0));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  QGuiApplication app(argc, argv);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);

  // Warm the font caches once.
  {
    image.fill(Qt::white);
    vandrel::QtCanvas c(&image);
    DrawPage(c);
  }
  // The white fill and the setup of the canvas are timed here and again for the replay, so both
  // sides of the ratio carry the same extra work.
  double direct = Best([&] {
    image.fill(Qt::white);
    vandrel::QtCanvas c(&image);
    DrawPage(c);
  });
  // Declared outside the timed function because the replay below plays the records the last run
  // leaves here.
  std::vector<std::uint8_t> bytes;
  std::size_t records = 0;
  double record = Best([&] {
    vandrel::EmfRecorder recorder(kWidth, kHeight);
    DrawPage(recorder);
    records = recorder.RecordCount();
    bytes = recorder.Finish();
  });
  double replay = Best([&] {
    image.fill(Qt::white);
    QPainter painter(&image);
    vandrel::PlayEmf(bytes, painter, QRectF(0, 0, kWidth, kHeight));
  });
  std::printf("direct_draw_10000_calls %.2f ms\n", direct);
  std::printf("record_10000_calls %.2f ms\n", record);
  std::printf("replay_10000_calls %.2f ms\n", replay);
  std::printf("replay_over_direct %.3f ratio\n", replay / direct);
  std::printf("emf_records %zu records\n", records + 1);
  std::printf("emf_size %zu bytes\n", bytes.size());
  // Divides by loop steps: a line step makes two canvas calls but counts once.
  std::printf("emf_bytes_per_call %.1f bytes\n", static_cast<double>(bytes.size()) / kCalls);
  return 0;
}
