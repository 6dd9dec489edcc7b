// How long the main-display configuration window's font boxes take to fill
// with the installed families: one box, and the window's twelve (each run
// starting from an empty family cache, as a window opening first does).

#include <QApplication>
#include <QFontDatabase>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "controls/ScFontComboBox.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

namespace {

using Steady = std::chrono::steady_clock;

// The median of the runs, in milliseconds.
double MedianMs(int runs, int boxes) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    vandrel::ClearFontFamilyCache();
    const auto start = Steady::now();
    std::vector<std::unique_ptr<vandrel::TScFontComboBox>> filled;
    for (int b = 0; b < boxes; ++b) {
      filled.push_back(std::make_unique<vandrel::TScFontComboBox>());
      filled.back()->SetFontType(vandrel::ftTrueType);
      filled.back()->SetItemHeight(16);
    }
    times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  QApplication app(argc, argv);
  QFontDatabase::families();  // Qt's own font database, as a running program has it
  std::printf("fontcombo_fill_one %.2f ms\n", MedianMs(vandrel::test::BenchCount(15, 1), 1));
  std::printf("fontcombo_fill_twelve %.2f ms\n", MedianMs(vandrel::test::BenchCount(15, 1), 12));
  return 0;
}
