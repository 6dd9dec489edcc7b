// The seating-picture editor with a full hall: a 500-seat view (2,000 object
// rows) saved with its view row and loaded back, and one stretch of the view
// with its centring and repaint.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>

#include "database/TableDefinitions.h"
#include "seating/DisplayPaintBox.h"
#include "seating/SeatingHost.h"
#include "seating/SeatingPictureEditor.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/seating/SeatingHostDoubles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/tables/TableFixture.h"

namespace {

using namespace vandrel;

// Answers the percentage dialog without a user, so the measured stretch does not wait. With an
// empty queue it accepts "100", which leaves the sizes alone.
class EditorBenchHost : public test::DisplaySeatingHost {
 public:
  std::int32_t SelectedView() const override { return view; }
  std::int32_t ReplyFunction() const override { return 0; }
  bool InputString(QWidget*, const QString&, int, QString& text) override {
    text = answers.empty() ? QString("100") : answers.front();
    if (!answers.empty()) answers.pop_front();
    return true;
  }
  std::int32_t view = 0;
  std::deque<QString> answers;
};

// Lays the seats out 25 to a row, 44 apart across and 30 apart down. Seat 26 starts the second row
// at x 0, y 30. The last column ends at 1056 + 30 + 10 = 1096 and the last row at 570 + 8 = 578,
// so the hall fits the 1100 by 600 view saved in main.
SeatMap EditorHall() {
  SeatMap map;
  for (std::uint32_t seat = 1; seat <= 500; ++seat) {
    GEVrsSeat symbol(nullptr, true);
    const std::uint32_t x = (seat - 1) % 25 * 44, y = (seat - 1) / 25 * 30;
    for (int o = 0; o < 4; ++o) {
      symbol.SetShape(o, o == 0 ? 3 : 2);
      symbol.SetXSize(o, 10);
      symbol.SetYSize(o, 8);
      symbol.SetXPos(o, x + static_cast<std::uint32_t>(o) * 10);
      symbol.SetYPos(o, y);
      symbol.SetONOutlineThickness(o, 1);
    }
    symbol.MarkLoaded();
    map.emplace(seat, symbol);
  }
  return map;
}

}  // namespace

int main(int argc, char** argv) {
  test::PrepareTestEnvironment();
  // The application object has to exist before the editor, since Qt allows no widget without it.
  QApplication app(argc, argv);
  const std::filesystem::path program = test::MakeProgramFolder();
  const std::filesystem::path root = test::MakePictureRoot();
  TableSession session;
  std::vector<vrsviews> views;
  TDM2 dm2(session, root, program, "Standard", 0, views);

  const SeatMap hall = EditorHall();
  TDM2::SavedView row{"Standard", 1100, 600, {}, 0xFFFFFF};
  const double save = test::MillisecondsOf([&] { dm2.SaveCurrentView(row, hall); }, 5);
  SeatMap loaded;
  const double load = test::MillisecondsOf([&] { dm2.LoadSeatMap(loaded, true); }, 5);

  EditorBenchHost host;
  SeatingPictureEditorContext context;
  context.host = &host;
  context.dm2 = &dm2;
  context.viewList = &views;
  context.defaultViewName = "Standard";
  TEditVRSeatingForm editor(nullptr, context);
  editor.show();
  QApplication::processEvents();
  TEditVRSeatingToolbarForm& bar = *editor.Toolbar();
  // Odd rounds halve and even rounds double, so a 10 by 8 object goes to 5 by 4 and back. The hall
  // therefore does not shrink or grow over the repeated runs.
  int round = 0;
  const double stretch = test::MillisecondsOf(
      [&] {
        host.answers = {++round % 2 ? "50" : "200"};
        bar.StretchViewBitBtnClick();
      },
      10);

  std::printf("vrs_save_500 %.3f ms\n", save);
  std::printf("vrs_load_500 %.3f ms\n", load);
  std::printf("vrs_stretch_500 %.3f ms\n", stretch);
  // The exit code also fails the run when the load or the editor did not end up with all 500
  // seats, so a fast time over missing data does not pass.
  return loaded.size() == 500 && editor.Seats.size() == 500 ? 0 : 1;
}
