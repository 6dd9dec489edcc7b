// The audience display at the size of a full hall (500 present voters): one
// progress report on the table page (10 changed rows) and on the seating
// picture page, a full table paint beside a partial one, and one blink tick
// with 50 of 500 symbols blinking.

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/os/Clock.h"
#include "seating/DisplayForm.h"
#include "tests/seating/SeatingHostDoubles.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace vandrel;

// Answers the form's questions from one field. main leaves view at 0 for the table figures and
// sets it to 1 before it chooses the picture page.
class BenchHost : public test::DisplaySeatingHost {
 public:
  std::int32_t view = 0;
  std::int32_t SelectedView() const override { return view; }
  std::int32_t ReplyFunction() const override { return 0; }
};

// Marks every (500 / changed)th seat as moved: 10 gives a stride of 50, so seats 50, 100 and on to
// 500. The max keeps a changed of 0 from dividing by zero; above 500 the stride itself would be 0
// and the modulo undefined.
std::vector<VoteTableRow> Hall(int changed, int round) {
  std::vector<VoteTableRow> rows;
  for (int seat = 1; seat <= 500; ++seat) {
    VoteTableRow r;
    r.SeatNumber = seat;
    r.FirstName = "Anna-Lena";
    r.LastName = "Berg";
    r.Organisation = "Council";
    r.IsPresent = r.DoesVote = true;
    r.VoteWeight = 1;
    const bool moved = seat % (500 / std::max(1, changed)) == 0;
    // A moved seat steps through the results 1 to 3 as round grows: seat 50 gets 1 in round 1 and
    // 2 in round 2, so successive reports differ.
    r.VoteResult = moved ? 1 + (round + seat) % 3 : 3;
    r.VoteResultUpdated = moved;
    rows.push_back(r);
  }
  return rows;
}

SeatMap Symbols() {
  SeatMap map;
  for (std::uint32_t seat = 1; seat <= 500; ++seat) {
    GEVrsSeat symbol;
    // 25 symbols to a line in cells of 44 by 30 pixels: seat 26 starts at (0, 30), seat 500 at
    // (1056, 570).
    const std::uint32_t x = (seat - 1) % 25 * 44, y = (seat - 1) / 25 * 30;
    for (int o = 0; o < 4; ++o) {
      symbol.SetShape(o, o == 0 ? 3 : 2);
      symbol.SetXSize(o, 10);
      symbol.SetYSize(o, 12);
      symbol.SetXPos(o, x + static_cast<std::uint32_t>(o) * 11);
      symbol.SetYPos(o, y);
      symbol.SetAngle(o, 15);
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
  QApplication app(argc, argv);
  BenchHost host;
  TDisplayForm form(host);
  form.resize(1280, 720);
  form.VoteTable.NumberOfRows = 50;
  form.VoteTable.NumberOfColumns = 10;
  form.SelectVoteResultView(0);
  form.show();
  QApplication::processEvents();

  const std::vector<VoteTableRow> still = Hall(0, 0);
  // The rows are built before the timing here. The partial figure below builds its 500 rows inside
  // the timed call, because each round needs new results.
  const double full = test::MillisecondsOf([&] { form.RepaintVoteTable(still); }, 10);
  int round = 0;
  const double partial = test::MillisecondsOf([&] { form.ShowVoteProgress(Hall(10, ++round)); }, 20);
  // A whole progress report: the table or picture, then the weights, the
  // total, the absentees and the meters.
  auto report = [&] {
    form.ShowVoteProgress(Hall(10, ++round));
    form.ShowVoteTotals(FormatVoteTotals(180 + round % 7, 150, 120, 500, 50, true));
  };
  const double progressTable = test::MillisecondsOf(report, 20);

  host.view = 1;
  form.Seating().SetSymbols(Symbols());
  form.SelectVoteResultView(4);
  QApplication::processEvents();
  const double progressSeating = test::MillisecondsOf(report, 20);

  for (std::uint32_t seat = 10; seat <= 500; seat += 10) form.Seating().Symbols().at(seat).SetObjectBlink(0, true);
  // Milliseconds times 1000, since this figure is printed in microseconds.
  const double blink = test::MillisecondsOf([&] { form.BlinkTick(); }, 50) * 1000.0;

  std::printf("display_vote_progress_seating_500 %.3f ms\n", progressSeating);
  std::printf("display_vote_progress_table_500 %.3f ms\n", progressTable);
  std::printf("display_table_full_paint_500 %.3f ms\n", full);
  std::printf("display_table_partial_paint_500 %.3f ms\n", partial);
  std::printf("display_blink_tick_500 %.1f us\n", blink);
  return 0;
}
