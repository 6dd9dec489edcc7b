// The audience display through a whole vote: the engine reads the simulated
// central unit's units, which vote and change their vote; on each progress
// notice the test runs the display's progress steps as the main window will.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include <chrono>
#include <map>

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

// The demo's seat: a Present square with the three vote lamps drawn in one
// place inside it (No and Abstain "As Yes").
GEVrsSeat LampSymbol(std::uint32_t x) {
  GEVrsSeat seat;
  seat.SetShape(0, 1);
  seat.SetXSize(0, 40);
  seat.SetXPos(0, x);
  seat.SetYPos(0, 20);
  seat.SetONColor(0, 0xC08040);
  seat.SetOFFColor(0, 0x404040);
  const Color lamps[] = {0x00C000, 0x0000E0, 0x00D0F0};
  for (int o = 1; o <= 3; ++o) {
    seat.SetShape(o, o == 1 ? 3 : ~3);
    seat.SetXSize(o, 24);
    seat.SetYSize(o, 24);
    seat.SetXPos(o, x + 8);
    seat.SetYPos(o, 28);
    seat.SetONColor(o, lamps[o - 1]);
    seat.SetOFFColor(o, 0xC0C0C0);
  }
  seat.MarkLoaded();
  return seat;
}

class ClosedVoteHost : public VoteHost {
 public:
  explicit ClosedVoteHost(bool closed) : closed_(closed) {}
  bool ClosedVote() const override { return closed_; }

 private:
  bool closed_;
};

// The seating picture on the display during a vote over the simulated
// central unit, read from a grab of the display's window: in an open vote
// each voter's lamp shows how it voted, in a closed vote only that it voted;
// a resize draws the same picture again.
class DisplaySeatingLampsTest : public ::testing::TestWithParam<bool> {};

TEST_P(DisplaySeatingLampsTest, EachVotersLampShowsDuringTheVoteAndAfterAResize) {
  const bool closed = GetParam();
  test::EngineRig rig;
  std::string error;
  ASSERT_TRUE(rig.StartSimulator({}, error)) << error;
  std::vector<test::VoterSeat> seats;
  for (int i = 0; i < 5; ++i) seats.push_back({i + 1, 1001 + i, 1, 1, 1.0});
  rig.AddVoters(seats);
  const ConferenceCoreStatus started = rig.StartCore(test::EngineRig::Stepped);
  ASSERT_TRUE(started.Ok()) << started.detail;
  ConferenceController& engine = rig.Engine();
  rig.Host().status.SetVoteModeActive(true);
  engine.Activate();

  ClosedVoteHost host(closed);
  TDisplayForm form(host);
  SeatMap map;
  for (std::uint32_t seat = 1; seat <= 5; ++seat) map.emplace(seat, LampSymbol(seat * 60));
  form.Seating().SetSymbols(std::move(map));
  form.SelectVoteResultView(4);
  form.resize(550, 350);
  form.show();
  QApplication::processEvents();

  TableSession session;
  Table seatInformation(session);
  seatInformation.SetDatabaseName(rig.DataRoot());
  seatInformation.SetTableName(kSeatInformationFile);
  seatInformation.SetIndexName("bySeatNumber");
  seatInformation.Open();
  long notices = 0;
  auto progress = [&] {
    WaitProcessingEvents([] { return false; }, nullptr, 50ms);
    const long now = rig.Host().CountPrefix("NotifyVoteProgress");
    if (now == notices) return;
    notices = now;
    seatInformation.Refresh();
    const std::vector<VoteTableRow> rows = ReadVoteTableRows(seatInformation);
    ClearDrawnUpdateMarks(seatInformation, rows, form.ShowVoteProgress(rows));
  };
  ASSERT_TRUE(engine.EnterVoteMode(true));
  for (int i = 0; i < 200 && engine.GetVoteState() != VOTE_STATE_IDLE; ++i) engine.Pass();
  ASSERT_TRUE(engine.SetDelegateVoteTime(30, false));
  ASSERT_TRUE(engine.StartVoting());
  // Seats 1 to 4: yes, no, abstain, yes then no; seat 5 does not vote.
  // Each pass as the main window's tick asks for the progress (about once a second).
  auto passes = [&] {
    for (int i = 0; i < 3; ++i) {
      engine.VoteProgressWanted = true;
      engine.Pass();
      progress();
    }
  };
  ASSERT_TRUE(rig.Simulator().Script({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"}));
  passes();
  ASSERT_TRUE(rig.Simulator().Script({"vote 1004 1"}));
  passes();
  ASSERT_GT(notices, 1);
  ASSERT_NE(engine.GetVoteState(), VOTE_STATE_IDLE) << "the vote runs on";

  // What the window shows at a seat's lamp and at its square's corner.
  auto shown = [&](const char* when) {
    const QImage window = form.screen()->grabWindow(form.winId()).toImage();
    const QPoint box = form.VoteResultSeatingPaintBox().mapTo(&form, QPoint(0, 0));
    std::map<std::uint32_t, std::pair<Color, Color>> seen;
    for (const auto& [seat, symbol] : form.Seating().Symbols()) {
      const int lampX = box.x() + static_cast<int>(symbol.GetXPos(1)) + 12;
      const int lampY = box.y() + static_cast<int>(symbol.GetYPos(1)) + 12;
      const int squareX = box.x() + static_cast<int>(symbol.GetXPos(0)) + 3;
      const int squareY = box.y() + static_cast<int>(symbol.GetYPos(0)) + 3;
      seen[seat] = {test::PixelAt(window, lampX, lampY), test::PixelAt(window, squareX, squareY)};
    }
    SCOPED_TRACE(when);
    const Color present = 0xC08040, dark = 0xC0C0C0;
    // A closed vote lights the three lamps together; the last drawn (Abstain) shows.
    const Color voted = 0x00D0F0;
    const Color expected[] = {closed ? voted : 0x00C000, closed ? voted : 0x0000E0, closed ? voted : 0x00D0F0,
                              closed ? voted : 0x0000E0, dark};
    for (std::uint32_t seat = 1; seat <= 5; ++seat) {
      EXPECT_EQ(seen[seat].first, expected[seat - 1]) << "the lamp of seat " << seat << " " << when;
      EXPECT_EQ(seen[seat].second, present) << "the square of seat " << seat << " " << when;
    }
  };
  shown("during the vote");
  form.resize(900, 600);
  QApplication::processEvents();
  shown("after a resize");
  form.showMaximized();
  QApplication::processEvents();
  shown("maximised");
}

INSTANTIATE_TEST_SUITE_P(Votes, DisplaySeatingLampsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Closed" : "Open"; });

INSTANTIATE_TEST_SUITE_P(Marks, DisplayVoteTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ClearedByTheEngine" : "ClearedByTheDisplay";
                         });

}  // namespace
}  // namespace vandrel
