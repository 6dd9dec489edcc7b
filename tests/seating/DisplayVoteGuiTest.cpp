// The audience display through a whole vote: the engine reads the simulated
// central unit's units, which vote and change their vote; on each progress
// notice the test runs the display's progress steps as the main window will.

#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>

#include "engine/confcont.h"
#include "platform/os/Clock.h"
#include "platform/os/MainThread.h"
#include "seating/DisplayForm.h"
#include "seating/SeatInformationRows.h"
#include "tests/seating/SeatingHostDoubles.h"
#include "tests/support/canvas/CanvasImages.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

class VoteHost : public test::DisplaySeatingHost {
 public:
  std::int32_t SelectedView() const override { return 1; }
  std::int32_t ReplyFunction() const override { return 0; }
};

GEVrsSeat HallSymbol(std::uint32_t seat) {
  GEVrsSeat symbol;
  for (int o = 0; o < 4; ++o) {
    symbol.SetShape(o, 1);
    symbol.SetXSize(o, 8);
    symbol.SetXPos(o, seat * 40 + static_cast<std::uint32_t>(o) * 9);
  }
  symbol.MarkLoaded();
  return symbol;
}

// The drawn rows' marks are cleared either by the display's own commit or,
// as the main window does in vote mode, handed to the engine's next pass.
class DisplayVoteTest : public ::testing::TestWithParam<bool> {};

TEST_P(DisplayVoteTest, TheFinalTableAndPictureShowEveryUnitsLastVote) {
  const bool engineClears = GetParam();
  test::EngineRig rig;
  std::string error;
  ASSERT_TRUE(rig.StartSimulator({}, error)) << error;
  std::vector<test::VoterSeat> seats;
  for (int i = 0; i < 8; ++i) seats.push_back({i + 1, 1001 + i, i == 5 ? 0 : 1, 1, 1.0});
  rig.AddVoters(seats);
  const ConferenceCoreStatus started = rig.StartCore(test::EngineRig::Stepped);
  ASSERT_TRUE(started.Ok()) << started.detail;
  ConferenceController& engine = rig.Engine();
  rig.Host().status.SetVoteModeActive(true);
  engine.Activate();

  VoteHost host;
  TDisplayForm form(host);
  form.VoteTable.NumberOfRows = 8;
  form.VoteTable.VoteResultIndicatorStyle = 2;
  form.VoteTable.VoteResultOffFillColor = 0x111111;
  form.VoteTable.VoteResultAbsentFillColor = 0x222222;
  SeatMap map;
  for (std::uint32_t seat = 1; seat <= 8; ++seat) map.emplace(seat, HallSymbol(seat));
  form.Seating().SetSymbols(std::move(map));
  form.SelectVoteResultView(0);
  form.show();
  QApplication::processEvents();

  TableSession session;
  Table seatInformation(session);
  seatInformation.SetDatabaseName(rig.DataRoot());
  seatInformation.SetTableName(kSeatInformationFile);
  seatInformation.SetIndexName("bySeatNumber");
  seatInformation.Open();
  form.RepaintVoteTable(ReadVoteTableRows(seatInformation));

  long notices = 0;
  auto progress = [&] {
    WaitProcessingEvents([] { return false; }, nullptr, 50ms);
    const long now = rig.Host().CountPrefix("NotifyVoteProgress");
    if (now == notices) return;
    notices = now;
    seatInformation.Refresh();
    const std::vector<VoteTableRow> rows = ReadVoteTableRows(seatInformation);
    const std::vector<std::size_t> drawn = form.ShowVoteProgress(rows);
    if (engineClears)
      EXPECT_TRUE(engine.ClearDrawnVoteMarks(DrawnVoteMarks(rows, drawn)));
    else
      ClearDrawnUpdateMarks(seatInformation, rows, drawn);
    VoteTally tally;
    engine.GetVoteTally(tally);
    form.ShowVoteTotals(FormatVoteTotals(tally.YesWeight, tally.NoWeight, tally.AbstainWeight, tally.TotalWeightRead,
                                         tally.Absent, true));
  };

  ASSERT_TRUE(engine.EnterVoteMode(true));
  for (int i = 0; i < 200 && engine.GetVoteState() != VOTE_STATE_IDLE; ++i) engine.Pass();
  ASSERT_TRUE(engine.SetDelegateVoteTime(30, false));
  ASSERT_TRUE(engine.StartVoting());
  ASSERT_TRUE(rig.Simulator().Script({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"}));
  for (int i = 0; i < 3; ++i) {
    engine.Pass();
    progress();
  }
  ASSERT_TRUE(rig.Simulator().Script({"vote 1001 1", "vote 1004 2", "vote 1007 3", "vote 1002 3"}));
  for (int i = 0; i < 3; ++i) {
    engine.Pass();
    progress();
  }
  ASSERT_TRUE(engine.StopVoteTimer());
  for (int i = 0; i < 10 && engine.GetVoteState() != VOTE_STATE_IDLE; ++i) {
    engine.Pass();
    progress();
  }
  progress();
  if (engineClears) engine.Pass();  // the marks of the last report go with a pass of their own
  EXPECT_GT(notices, 0);

  // Seat by seat: no, yes, abstain, abstain, not voted, absent, yes, not voted.
  const Color expected[] = {0x0000FF, 0x00FF00, 0x00FFFF, 0x00FFFF, 0x111111, 0x222222, 0x00FF00, 0x111111};
  const QImage table = form.VoteResultTablePaintBox().Image();
  for (int k = 0; k < 8; ++k) {
    const TableCell cell = TableCellGeometry(k, form.VoteTable, table.width(), table.height());
    EXPECT_EQ(test::PixelAt(table, cell.inner.right - 3, (cell.inner.top + cell.inner.bottom) / 2), expected[k])
        << "seat " << k + 1;
  }
  // The picture: the voted object lit, the others dark; the absent seat as loaded.
  const int lit[] = {2, 1, 3, 3, 0, -1, 1, 0};
  for (std::uint32_t seat = 1; seat <= 8; ++seat) {
    const GEVrsSeat& symbol = form.Seating().Symbols().at(seat);
    for (int o = 1; o <= 3; ++o)
      EXPECT_EQ(symbol.IsObjectOn(o), o == lit[seat - 1]) << "seat " << seat << " object " << o;
    EXPECT_EQ(symbol.IsObjectOn(0), seat != 6) << "seat " << seat;
  }
  // The weights of the last votes in the header, the summary and the meters.
  EXPECT_EQ(form.VoteHeaderYesVoteWeightLabel().Label().Caption(), "2");
  EXPECT_EQ(form.VoteHeaderNoVoteWeightLabel().Label().Caption(), "1");
  EXPECT_EQ(form.VoteHeaderAbstainVoteWeightLabel().Label().Caption(), "2");
  EXPECT_EQ(form.SummaryResult(3).Label().Caption(), "1");  // the absent seat
  EXPECT_GT(form.YesVoteScMeter().State().Value(), 0);
  EXPECT_EQ(form.YesVoteScMeter().State().Value(), form.AbstainVoteScMeter().State().Value());
  // Every drawn change was cleared.
  seatInformation.Refresh();
  for (const VoteTableRow& row : ReadVoteTableRows(seatInformation))
    EXPECT_FALSE(row.VoteResultUpdated) << row.SeatNumber;
}

INSTANTIATE_TEST_SUITE_P(Marks, DisplayVoteTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ClearedByTheEngine" : "ClearedByTheDisplay";
                         });

}  // namespace
}  // namespace vandrel
