// Figures of the RTF reader: one paragraph of 100,000 and of 400,000
// characters, plain and in runs of 1,000 that turn bold on and off; four
// times the text should take about four times as long.
#include <QGuiApplication>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "reports/RgRtfReader.h"
#include "tests/support/TestSupport.h"

namespace {
using Clock = std::chrono::steady_clock;

QByteArray Paragraph(int length, bool runs) {
  QByteArray rtf("{\\rtf1 ");
  rtf.reserve(length + length / 200 + 16);
  for (int i = 0; i < length; ++i) {
    if (runs && i % 1000 == 0) rtf += (i / 1000) % 2 ? "\\b " : "\\b0 ";
    rtf += static_cast<char>('a' + i % 26);
  }
  rtf += '}';
  return rtf;
}

// The median of three reads, in milliseconds.
double ReadMs(const QByteArray& rtf) {
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    QTextDocument document;
    const auto start = Clock::now();
    vandrel::reports::RgReadRtf(rtf, document);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[1];
}
}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  std::printf("rtf_read_100k_ms %.1f ms\n", ReadMs(Paragraph(100000, false)));
  std::printf("rtf_read_400k_ms %.1f ms\n", ReadMs(Paragraph(400000, false)));
  std::printf("rtf_read_400k_runs_ms %.1f ms\n", ReadMs(Paragraph(400000, true)));
  return 0;
}
