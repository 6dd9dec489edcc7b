// How long the data grid takes to paint one 40-row page and to step one row
// down over tables of 100 and 100000 records: a page must cost the same
// whatever the table's size.

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/ScDBGrid.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/tables/DataSource.h"
#include "tests/support/BenchPass.h"
#include "tests/support/tables/TableFixture.h"

namespace {

using Steady = std::chrono::steady_clock;
using namespace vandrel;

// 40 data rows: 4 frame + 18 title + 40 x 19.
constexpr int kPageHeight = 4 + 18 + 40 * 19;

// Fills a fresh Person table with rows numbered from 1: row 7 gets Name P7, Score 7 and Weight
// 7.5. All inserts share one transaction, since SQLite would otherwise commit each row separately.
std::filesystem::path PersonsOf(int count) {
  std::filesystem::path folder = test::PersonFolder();
  std::string script = "BEGIN;";
  for (int i = 1; i <= count; ++i) {
    script += "INSERT INTO Person(Name, Score, Weight) VALUES('P" + std::to_string(i % 1000000) + "', " +
              std::to_string(i) + ", " + std::to_string(i) + ".5);";
  }
  test::SqlScript(folder / "Person.db", script + "COMMIT;");
  return folder;
}

// Times each call of step separately and returns the middle of the sorted times, so a few slow
// runs do not shift the result: 31 runs give element 15. runs must be at least 1, or there is no
// element to return.
template <class F>
double MedianMs(int runs, F&& step) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const auto start = Steady::now();
    step();
    times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

struct Measured {
  double page = 0;
  double step = 0;
};

// The locals are destroyed in reverse order, so the grid goes before its source, and the source
// before the table it points to.
Measured Measure(int count) {
  const std::filesystem::path folder = PersonsOf(count);
  TableSession session;
  Table table(session);
  test::OpenPersons(table, folder, "byName");
  table.First();
  DataSource source(&table);
  TScDBGrid grid;
  grid.SetDataSource(&source);
  grid.SetSize(400, kPageHeight);
  grid.SetOptions(grid.Options() | dgRowSelect);
  grid.SetAltRowShading(true);
  // With 100 records this is row 50, so 31 steps down still end short of the last row and each one
  // really moves.
  table.MoveToRow(count / 2);  // the middle of the table
  QImage image(grid.ClientWidth(), grid.ClientHeight(), QImage::Format_RGB32);
  QtCanvas canvas(&image);
  for (int warm = 0; warm < 5; ++warm) grid.Paint(canvas);  // font caches filled first
  Measured m;
  const int runs = test::BenchCount(31, 1);
  m.page = MedianMs(runs, [&] { grid.Paint(canvas); });
  // A step is the cursor move plus the repaint after it, and each run starts from the row the
  // previous one reached.
  m.step = MedianMs(runs, [&] {
    grid.VScroll(scLineDown);
    grid.Paint(canvas);
  });
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  QApplication app(argc, argv);
  const Measured small = Measure(100);
  const Measured large = Measure(vandrel::test::BenchCount(100000, 1000));
  std::printf("grid_page_paint_100 %.3f ms\n", small.page);
  std::printf("grid_page_paint_100000 %.3f ms\n", large.page);
  std::printf("grid_scroll_step %.3f ms\n", large.step);
  return 0;
}
