// The roll call below its window: the start, the matching of each mode, the
// operator's buttons, Done and Cancel, over a delegate database with seats.
#include "seating/RollCall.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <unistd.h>
#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "engine/EngineNames.h"
#include "engine/StringTable.h"
#include "engine/aa_rita30.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/DialogService.h"
#include "platform/os/KillPoint.h"
#include "platform/tables/TableEngine.h"
#include "seating/WelcomeLine.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/seating/SeatingHostDoubles.h"

namespace vandrel {
namespace {

class RollCallHost : public test::DisplaySeatingHost {
 public:
  bool showNames = false;
  int batteryRepaints = 0;
  std::int32_t SelectedView() const override { return 0; }
  bool ClosedVote() const override { return false; }
  std::int32_t NoCastedVoteTreatment() const override { return 0; }
  bool ShowNamesAtFreeArrival() const override { return showNames; }
  void RepaintBatteryStatus() override { ++batteryRepaints; }
};

// Five seats, every seated delegate present before the roll call:
//   1: unit 1001, Anna Berg (organisation "North")
//   2: unit 1002, Bo Cole
//   3: unit 0,    Cai Dahl
//   4: unit 1004, nobody
//   5: unit 0,    nobody
struct RollCallData : test::DelegateDatabase {
  RollCallHost seatingHost;
  test::BoxRecorder boxes;
  std::vector<QString> welcome;
  TRollCall rollCall{*dm1, seatingHost};
  std::vector<int> counts;

  explicit RollCallData(std::chrono::milliseconds lockWait = TableSession::kDefaultBusyTimeout)
      : test::DelegateDatabase(lockWait) {
    SetWelcomeLineWriter([this](const QString& text) { welcome.push_back(text); });
    rollCall.OnPresentCountChanged = [this](int count) { counts.push_back(count); };
    const std::int32_t anna = AddDelegate("Anna", "Berg", 1.0, {}, "North");
    const std::int32_t bo = AddDelegate("Bo", "Cole");
    const std::int32_t cai = AddDelegate("Cai", "Dahl");
    AddSeat(1, 1001, anna, anna);
    AddSeat(2, 1002, bo, bo);
    AddSeat(3, 0, cai, cai);
    AddSeat(4, 1004);
    AddSeat(5);
    for (std::int32_t id : {anna, bo, cai}) dm1->SetDelegatePresent(id, dm1->PresentYesText);
    dm1->SeatingTable.Refresh();
  }
  ~RollCallData() { SetWelcomeLineWriter({}); }

  void GoToSeat(int seat) { ASSERT_TRUE(dm1->SeatingTable.Locate("SeatNumber", seat)) << seat; }
  // The main window's tick, and then its event loop: a box the matching
  // opens waits for the loop.
  void Tick() {
    rollCall.MatchReceivedUnits();
    QCoreApplication::processEvents();
  }
  std::string Presence() const { return Db("Delegate.DB", "SELECT group_concat(Present, ',') FROM Delegate"); }
  std::string Units() const {
    return Db("Seating.DB",
              "SELECT group_concat(ifnull(DelegateUnitID, 0), ',') FROM (SELECT * FROM Seating ORDER BY SeatNumber)");
  }
  std::vector<std::string> Boxes() const { return boxes.Texts(); }
};

const std::string kTryingAgain = "Someone already noted as present is trying again!";
const std::string kBusySeat = "Someone is trying to use a busy seat!";
const std::string kWrongDelegate = "Wrong delegate responded to roll call!";
const std::string kUnknownUnit = "A delegate with an unknown unit tried to report as present!";

TEST(TRollCall, StartMarksEverySeatedDelegateAbsentAndTheConnectModeErasesUnits) {
  for (const int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    RollCallData data;
    data.GoToSeat(3);
    data.rollCall.StartRollCall(mode);
    EXPECT_EQ(data.Presence(), "No,No,No\n");
    EXPECT_EQ(data.Units(), mode == 1 ? "0,0,0,0,0\n" : "1001,1002,0,1004,0\n");
    ASSERT_EQ(data.rollCall.SavedSeats.size(), 5u);
    EXPECT_EQ(data.rollCall.SavedSeats[1].DelegateUnitID, 1002);
    EXPECT_EQ(data.rollCall.SavedSeats[1].Present, "Yes");
    EXPECT_EQ(data.rollCall.SavedSeats[3].Present, "");
    EXPECT_EQ(data.rollCall.RollCallMode, mode);
    EXPECT_EQ(data.dm1->SeatingTable.FieldByName("SeatNumber").toInt(), 1) << "the first seat is called";
    EXPECT_TRUE(data.dm1->SeatValidationEnabled) << "the seat checks are back on";
    if (mode == 3)
      EXPECT_TRUE(data.welcome.empty()) << "free arrival leaves the display to the matching";
    else
      EXPECT_EQ(data.welcome, std::vector<QString>{"Roll call\r\nSeat 1, Anna Berg, North"});
    EXPECT_FALSE(Dialogs().ProgressOpen());
    EXPECT_TRUE(data.Boxes().empty());
  }
}

// One step: the seat being called and the units that answered before the tick.
struct Step {
  int seat;
  std::vector<std::uint32_t> units;
};

TEST(TRollCall, CalledModesMatchTheUnitsAgainstTheCalledSeat) {
  const struct {
    const char* name;
    int mode;
    std::vector<Step> steps;
    std::vector<std::string> boxes;
    const char* presence;  // Anna, Bo, Cai
    const char* units;     // seats 1 to 5
    int count;
  } cases[] = {
      {"traditional: the seat's own unit", 2, {{1, {1001}}}, {}, "Yes,No,No\n", "1001,1002,0,1004,0\n", 1},
      {"traditional: another unit", 2, {{1, {1002}}}, {kWrongDelegate}, "No,No,No\n", "1001,1002,0,1004,0\n", 0},
      {"traditional: one unit twice in a tick", 2, {{2, {1002, 1002}}}, {}, "No,Yes,No\n", "1001,1002,0,1004,0\n", 1},
      {"traditional: a seat without a delegate counts nobody",
       2,
       {{4, {1004}}},
       {},
       "No,No,No\n",
       "1001,1002,0,1004,0\n",
       0},
      {"traditional: the strangers of a tick get one box, the right press is taken",
       2,
       {{1, {1002, 1001, 1004}}},
       {kWrongDelegate},
       "Yes,No,No\n",
       "1001,1002,0,1004,0\n",
       1},
      {"connect: the first press connects the unit", 1, {{1, {1001}}}, {}, "Yes,No,No\n", "1001,0,0,0,0\n", 1},
      {"connect: the same unit again counts once",
       1,
       {{1, {1001}}, {1, {1001}}},
       {},
       "Yes,No,No\n",
       "1001,0,0,0,0\n",
       1},
      {"connect: one unit twice in a tick", 1, {{3, {1003, 1003}}}, {}, "No,No,Yes\n", "0,0,1003,0,0\n", 1},
      {"connect: a connected unit at another seat",
       1,
       {{1, {1001}}, {2, {1001}}},
       {kTryingAgain},
       "Yes,No,No\n",
       "1001,0,0,0,0\n",
       1},
      {"connect: another unit at a connected seat",
       1,
       {{1, {1001, 1007}}},
       {kBusySeat},
       "Yes,No,No\n",
       "1001,0,0,0,0\n",
       1},
      {"connect: an empty seat takes the unit but counts nobody",
       1,
       {{5, {1005}}},
       {},
       "No,No,No\n",
       "0,0,0,0,1005\n",
       0},
      {"connect: seat after seat",
       1,
       {{1, {1001}}, {2, {1002}}, {3, {1003}}},
       {},
       "Yes,Yes,Yes\n",
       "1001,1002,1003,0,0\n",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RollCallData data;
    data.rollCall.StartRollCall(c.mode);
    for (const Step& step : c.steps) {
      data.GoToSeat(step.seat);
      for (std::uint32_t unit : step.units) data.rollCall.ReceiveUnit(unit);
      data.Tick();
      EXPECT_TRUE(data.rollCall.ReceivedUnits.empty());
    }
    EXPECT_EQ(data.Boxes(), c.boxes);
    for (const auto& box : data.boxes.boxes) EXPECT_EQ(box.icon, MSGBOX_ICON_STOP);
    EXPECT_EQ(data.Presence(), c.presence);
    EXPECT_EQ(data.Units(), c.units);
    EXPECT_EQ(data.rollCall.PresentCount, c.count);
    EXPECT_EQ(data.counts.empty() ? -1 : data.counts.back(), c.count) << "the window is told the count";
    EXPECT_TRUE(data.dm1->SeatValidationEnabled);
  }
}

TEST(TRollCall, FreeArrivalFindsTheSeatOfEachUnit) {
  RollCallData data;
  data.rollCall.StartRollCall(TRollCall::kFreeArrival);
  data.GoToSeat(4);
  for (std::uint32_t unit : {1002u, 1009u, 1001u, 1004u, 1002u}) data.rollCall.ReceiveUnit(unit);
  data.Tick();
  EXPECT_TRUE(data.rollCall.ReceivedUnits.empty()) << "without names every waiting unit is taken at once";
  EXPECT_EQ(data.Boxes(), std::vector<std::string>{kUnknownUnit});
  EXPECT_EQ(data.Presence(), "Yes,Yes,No\n");
  EXPECT_EQ(data.rollCall.PresentCount, 2) << "the empty seat 4 and the second press count nobody";
  EXPECT_EQ(data.dm1->SeatingTable.FieldByName("SeatNumber").toInt(), 4) << "the called seat stays current";
  EXPECT_TRUE(data.welcome.empty());
}

TEST(TRollCall, FreeArrivalGreetsEachDelegateForThreeTicks) {
  RollCallData data;
  data.seatingHost.showNames = true;
  data.rollCall.StartRollCall(TRollCall::kFreeArrival);
  for (std::uint32_t unit : {1001u, 1002u}) data.rollCall.ReceiveUnit(unit);
  const QString anna = "Seat 1, Anna Berg, North,  present";
  const QString bo = "Seat 2, Bo Cole,  present";
  // The line written on each tick (none: nothing written).
  const std::vector<std::optional<QString>> ticks = {anna, {}, {}, bo, {}, {}, QString(), QString()};
  for (std::size_t tick = 0; tick < ticks.size(); ++tick) {
    SCOPED_TRACE(tick);
    data.welcome.clear();
    data.rollCall.MatchReceivedUnits();
    if (ticks[tick])
      EXPECT_EQ(data.welcome, std::vector<QString>{*ticks[tick]});
    else
      EXPECT_TRUE(data.welcome.empty());
  }
  EXPECT_EQ(data.Presence(), "Yes,Yes,No\n");
  EXPECT_EQ(data.rollCall.PresentCount, 2);

  // An unknown unit is reported on its own tick and holds nothing.
  data.rollCall.ReceiveUnit(1009);
  data.rollCall.ReceiveUnit(1001);
  data.Tick();
  EXPECT_EQ(data.Boxes(), std::vector<std::string>{kUnknownUnit});
  EXPECT_EQ(data.rollCall.ReceivedUnits.size(), 1u) << "one unit per tick while names are shown";
  data.welcome.clear();
  data.rollCall.MatchReceivedUnits();
  EXPECT_EQ(data.welcome, std::vector<QString>{anna}) << "a present delegate is greeted again but not counted";
  EXPECT_EQ(data.rollCall.PresentCount, 2);
}

// A box opened inside the tick would hold back, through its modal loop, the
// engine's notices delivered with the tick: the line's word and the units'
// answers. It opens after the tick; while it is up the ticks go on matching.
// One box at a time, and none again until the operator acts in the window:
// the answers it does not show are still logged (delegates pressing all along
// would otherwise bury the window under boxes).
TEST(TRollCall, ABoxOpensAfterTheTickTheTicksGoOnUnderItAndTheNextWaitsForTheOperator) {
  RollCallData data;
  data.rollCall.StartRollCall(TRollCall::kTraditional);
  data.GoToSeat(1);
  data.rollCall.ReceiveUnit(1002);
  data.rollCall.ReceiveUnit(1003);
  std::vector<std::vector<std::uint32_t>> queueAtBox;
  std::vector<std::string> presenceAtBox;
  int open = 0, nested = 0;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    ++open;
    if (open > 1) ++nested;
    queueAtBox.emplace_back(data.rollCall.ReceivedUnits.begin(), data.rollCall.ReceivedUnits.end());
    if (queueAtBox.size() == 1) {
      // While the box is open the tick comes again: a stranger and the
      // called delegate answer.
      data.rollCall.ReceiveUnit(1004);
      data.rollCall.ReceiveUnit(1001);
      data.Tick();
    }
    presenceAtBox.push_back(data.Presence());
    --open;
    return q.DefaultResult();
  });
  data.rollCall.MatchReceivedUnits();
  EXPECT_TRUE(queueAtBox.empty()) << "a box opened inside the tick";
  EXPECT_TRUE(data.rollCall.ReceivedUnits.empty()) << "both strangers leave the queue at once";
  QCoreApplication::processEvents();
  EXPECT_EQ(nested, 0) << "no second box while one is open";
  ASSERT_EQ(queueAtBox.size(), 1u) << "1002, 1003 and 1004 are told in one box";
  EXPECT_EQ(presenceAtBox[0], "Yes,No,No\n") << "the called delegate was taken while the box was up";
  EXPECT_EQ(data.rollCall.PresentCount, 1);

  // Answered: strangers go on pressing, and no box comes back by itself.
  for (int tick = 0; tick < 3; ++tick) {
    data.rollCall.ReceiveUnit(1003);
    data.Tick();
  }
  EXPECT_EQ(queueAtBox.size(), 1u);
  // Any act of the operator in the window lets the next one be told.
  const std::vector<std::pair<const char*, std::function<void()>>> acts = {
      {"Absent", [&] { data.rollCall.MarkAbsent(); }},
      {"Present", [&] { data.rollCall.MarkPresent(); }},
      {"another seat", [&] {
         data.GoToSeat(2);
         data.rollCall.CallSeat();
       }}};
  for (const auto& [act, run] : acts) {
    SCOPED_TRACE(act);
    const std::size_t before = queueAtBox.size();
    run();
    data.rollCall.ReceiveUnit(1003);
    data.rollCall.ReceiveUnit(1004);
    data.Tick();
    EXPECT_EQ(queueAtBox.size(), before + 1);
  }
  EXPECT_EQ(nested, 0);
}

// A roll call ended before its box could open tells nothing more; the next
// one starts with its boxes allowed.
TEST(TRollCall, ABoxDueWhenTheRollCallEndsIsNotShown) {
  RollCallData data;
  data.rollCall.StartRollCall(TRollCall::kTraditional);
  data.GoToSeat(1);
  data.rollCall.ReceiveUnit(1002);
  data.rollCall.MatchReceivedUnits();
  data.rollCall.FinishRollCall();
  QCoreApplication::processEvents();
  EXPECT_TRUE(data.Boxes().empty());
  data.rollCall.StartRollCall(TRollCall::kTraditional);
  data.rollCall.ReceiveUnit(1002);
  data.Tick();
  EXPECT_EQ(data.Boxes(), std::vector<std::string>{kWrongDelegate});
}

TEST(TRollCall, PresentAndAbsentButtonsChangeOnlyWhatDiffers) {
  RollCallData data;
  data.rollCall.StartRollCall(TRollCall::kTraditional);
  const struct {
    int seat;
    bool present;
    const char* presence;
    int count;
  } steps[] = {
      {1, true, "Yes,No,No\n", 1},  {1, true, "Yes,No,No\n", 1},  // already present
      {4, true, "Yes,No,No\n", 1},                                // empty seat: nobody counted
      {2, false, "Yes,No,No\n", 1},                               // already absent
      {1, false, "No,No,No\n", 0},  {4, false, "No,No,No\n", 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.seat) + (s.present ? " present" : " absent"));
    data.GoToSeat(s.seat);
    if (s.present)
      data.rollCall.MarkPresent();
    else
      data.rollCall.MarkAbsent();
    EXPECT_EQ(data.Presence(), s.presence);
    EXPECT_EQ(data.rollCall.PresentCount, s.count);
  }
}

TEST(TRollCall, CalledModesShowTheCalledSeatAndFreeArrivalDoesNot) {
  for (const int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    RollCallData data;
    data.rollCall.StartRollCall(mode);
    data.welcome.clear();
    data.GoToSeat(2);
    data.rollCall.CallSeat();
    data.GoToSeat(5);
    data.rollCall.CallSeat();
    if (mode == 3)
      EXPECT_TRUE(data.welcome.empty());
    else
      EXPECT_EQ(data.welcome, (std::vector<QString>{"Roll call\r\nSeat 2, Bo Cole", "Roll call\r\nSeat 5, "}));
  }
}

TEST(TRollCall, CancelPutsBackUnitsAndPresenceAndDoneKeepsThem) {
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancel" : "done");
    RollCallData data;
    // Bo was absent before the roll call.
    data.dm1->SetDelegatePresent(2, data.dm1->PresentNoText);
    const std::string presenceBefore = data.Presence();
    const std::string unitsBefore = data.Units();
    data.rollCall.StartRollCall(TRollCall::kConnectUnitID);
    data.GoToSeat(2);
    data.rollCall.ReceiveUnit(1022);
    data.rollCall.MatchReceivedUnits();
    data.rollCall.ReceiveUnit(1023);  // still waiting when the roll call ends
    EXPECT_EQ(data.Units(), "0,1022,0,0,0\n");
    if (cancel)
      data.rollCall.RestoreSeats();
    else
      data.rollCall.FinishRollCall();
    EXPECT_EQ(data.Presence(), cancel ? presenceBefore : "No,Yes,No\n");
    EXPECT_EQ(data.Units(), cancel ? unitsBefore : "0,1022,0,0,0\n");
    EXPECT_EQ(data.seatingHost.batteryRepaints, cancel ? 0 : 1);
    EXPECT_EQ(data.rollCall.RollCallMode, 0);
    EXPECT_EQ(data.rollCall.PresentCount, 0);
    EXPECT_EQ(data.welcome.back(), QString()) << "the welcome line is emptied";
    EXPECT_TRUE(data.rollCall.ReceivedUnits.empty());
    data.rollCall.ReceiveUnit(1001);
    EXPECT_TRUE(data.rollCall.ReceivedUnits.empty()) << "no queue while idle";
    EXPECT_TRUE(data.dm1->SeatValidationEnabled);
  }
}

TEST(TRollCall, CancelRestoresOnlyTheSeatsTheStartSaw) {
  RollCallData data;
  data.rollCall.StartRollCall(TRollCall::kConnectUnitID);
  const std::int32_t eve = data.AddDelegate("Eve", "Falk");
  data.AddSeat(6, 1006, eve, eve);
  data.rollCall.RestoreSeats();
  EXPECT_EQ(data.Units(), "1001,1002,0,1004,0,1006\n");

  // A seat erased during the roll call: the saved list is the longer one.
  data.rollCall.StartRollCall(TRollCall::kConnectUnitID);
  data.GoToSeat(6);
  data.dm1->SeatingTable.Delete();
  data.rollCall.RestoreSeats();
  EXPECT_EQ(data.Units(), "1001,1002,0,1004,0\n");
  EXPECT_TRUE(data.Boxes().empty());
}

// The connect mode's start erases every seat's unit and Cancel puts them
// back: a process killed (SIGKILL, a child) half-way through leaves every
// unit as before, one killed after the write every unit changed.
TEST(TRollCall, AKilledStartOrCancelLeavesTheUnitsAsBeforeOrAllChanged) {
  const struct {
    bool cancel;
    const char* point;
    const char* after;
  } cases[] = {
      {false, "rollcall.unit-written#2", "1001,1002,0,1004,0\n"},
      {false, "table.after-commit", "0,0,0,0,0\n"},
      {true, "rollcall.unit-written#2", "0,0,0,0,0\n"},
      {true, "table.after-commit", "1001,1002,0,1004,0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cancel ? "cancel at " : "start at ") + c.point);
    RollCallData data;
    if (c.cancel) data.rollCall.StartRollCall(TRollCall::kConnectUnitID);
    EXPECT_EXIT(
        {
          ::setenv("VANDREL_KILL_POINT", c.point, 1);
          ReadKillPointsFromEnvironment();
          if (c.cancel)
            data.rollCall.RestoreSeats();
          else
            data.rollCall.StartRollCall(TRollCall::kConnectUnitID);
          ::_exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "kill point");
    EXPECT_EQ(data.Units(), c.after);
    EXPECT_EQ(data.Db("Seating.DB", "PRAGMA integrity_check"), "ok\n");
  }
}

// The progress window of a whole-hall step lets events in at each of its
// steps: the work given for a step runs there, as a terminal line the
// reader hands over meanwhile is applied.
class ProgressWithEvents : public HeadlessDialogService {
 public:
  std::map<int, std::function<void()>> atStep;
  ProgressWithEvents() { InstallDialogService(this); }
  ~ProgressWithEvents() override { InstallDialogService(nullptr); }
  void StepProgress() override {
    HeadlessDialogService::StepProgress();
    const auto found = atStep.find(ProgressPosition());
    if (found == atStep.end()) return;
    const std::function<void()> work = found->second;
    atStep.erase(found);
    work();
  }
};

// The start saves each seat's presence as its loop reaches the seat, and
// its progress steps let the terminals' lines in: a departure applied after
// the delegate's seat was saved, and an arrival likewise, are results of
// their own. The start's "all absent" leaves the arrival, and Cancel puts
// back neither; Done keeps both.
TEST(TRollCall, LinesAppliedWhileTheStartSavesTheSeatsKeepTheirResultThroughCancelAndDone) {
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancel" : "done");
    test::DelegateDatabase db;
    RollCallHost seatingHost;
    TRollCall rollCall(*db.dm1, seatingHost);
    const std::int32_t anna = db.AddDelegate("Anna", "Berg", 1.0, 11);
    const std::int32_t bo = db.AddDelegate("Bo", "Cole", 1.0, 12);
    const std::int32_t cai = db.AddDelegate("Cai", "Dahl", 1.0, 13);
    db.AddSeat(1, 1001, anna, anna);
    db.AddSeat(2, 1002, bo, bo);
    db.AddSeat(3, 1003, cai, cai);
    db.dm1->SetDelegatePresent(anna, db.dm1->PresentYesText);
    db.dm1->SetDelegatePresent(cai, db.dm1->PresentYesText);
    db.dm1->SeatingTable.Refresh();
    const auto presence = [&] { return db.Db("Delegate.DB", "SELECT group_concat(Present, ',') FROM Delegate"); };
    ASSERT_EQ(presence(), "Yes,No,Yes\n");
    const auto apply = [&](const char* identity, const char* terminal) {
      std::vector<line_information> lines(1);
      ASSERT_TRUE(autoattendance_rita30::ParseLine(
          db.host.today.toString("MM-dd-yyyy").toStdString() + " 09:00:00," + identity + ",01:" + terminal + " (01)",
          lines[0]));
      ASSERT_EQ(db.dm1->ApplyAttendanceLines(lines), AttendanceApplied::Taken);
    };
    ProgressWithEvents progress;
    // Anna's seat is saved at the first step, Bo's at the second.
    progress.atStep[1] = [&] { apply("11", "EXIT"); };
    progress.atStep[2] = [&] { apply("12", "GATE"); };
    rollCall.StartRollCall(TRollCall::kTraditional);
    EXPECT_TRUE(progress.atStep.empty()) << "the start stepped its progress fewer times";
    EXPECT_EQ(presence(), "No,Yes,No\n") << "the start's \"all absent\" wrote over an arrival read meanwhile";
    if (cancel)
      rollCall.RestoreSeats();
    else
      rollCall.FinishRollCall();
    EXPECT_EQ(presence(), cancel ? "No,Yes,Yes\n" : "No,Yes,No\n") << "a line's result was undone";
  }
}

// The start marks every seated delegate absent in one write; a seat table
// that refuses it (a full disk, another user's lock) keeps their seat rows
// waiting: one box names them all, and the window waits for the lock once,
// not once per delegate. Cancel under the same refusal tells nothing new.
TEST(TRollCall, AStartTheSeatTableRefusesGivesOneBoxAndOneWait) {
  using namespace std::chrono_literals;
  for (const char* fault : {"disk full", "locked"}) {
    SCOPED_TRACE(fault);
    test::DelegateDatabase db;
    RollCallHost seatingHost;
    TRollCall rollCall(*db.dm1, seatingHost);
    const char* names[][2] = {{"Anna", "Berg"}, {"Bo", "Cole"}, {"Cai", "Dahl"}, {"Dag", "Ek"}};
    for (int seat = 1; seat <= 4; ++seat) {
      const std::int32_t id = db.AddDelegate(names[seat - 1][0], names[seat - 1][1]);
      db.AddSeat(seat, 1000 + seat, id, id, "Yes");
      db.dm1->SetDelegatePresent(id, db.dm1->PresentYesText);
    }
    db.StartRunTimeTables();
    const std::filesystem::path seatFile = db.dataRoot / kSeatInformationFile;
    const char* presence =
        "SELECT group_concat(IsPresent, '|') FROM (SELECT IsPresent FROM SeatInformation ORDER BY SeatNumber)";
    ASSERT_EQ(test::Sqlite(seatFile, presence), "1|1|1|1\n");

    test::BoxRecorder boxes;
    TableSession other("Other");
    std::unique_ptr<TableTransaction> hold;
    if (std::string(fault) == "locked")
      hold = std::make_unique<TableTransaction>(other, seatFile);
    else
      SetFileFaultHook([](const std::filesystem::path& target) {
        return target.filename() == kSeatInformationFile ? FileFault::DiskFull : FileFault::None;
      });
    const auto started = std::chrono::steady_clock::now();
    rollCall.StartRollCall(TRollCall::kTraditional);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(db.Db("Delegate.DB", "SELECT group_concat(Present, ',') FROM Delegate"), "No,No,No,No\n");
    EXPECT_EQ(db.dm3->WaitingSeatRows().size(), 4u);
    EXPECT_EQ(boxes.boxes.size(), 1u) << ::testing::PrintToString(boxes.Texts());
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_NE(boxes.Texts().back().find("presence of Anna Berg, Bo Cole, Cai Dahl, Dag Ek "), std::string::npos)
        << boxes.Texts().back();
    // One wait for the lock (the table's 5 s), not one per delegate.
    EXPECT_LT(took, 9s);

    rollCall.RestoreSeats();
    EXPECT_EQ(db.Db("Delegate.DB", "SELECT group_concat(Present, ',') FROM Delegate"), "Yes,Yes,Yes,Yes\n");
    EXPECT_EQ(boxes.boxes.size(), 1u) << ::testing::PrintToString(boxes.Texts());
    hold.reset();
    SetFileFaultHook({});
    db.dm3->WriteWaitingSeatRows();
    EXPECT_EQ(test::Sqlite(seatFile, presence), "1|1|1|1\n");
    EXPECT_TRUE(db.dm3->WaitingSeatRows().empty());
  }
}

// A start another program's lock refuses leaves no roll call running (the
// window shows Start, and a Start then must start one, not finish one) and
// the units as they were: a connect roll call that erased them before the
// delegates' table refused their absence puts them back.
TEST(TRollCall, AStartALockRefusesLeavesNoRollCallAndTheUnitsAsTheyWere) {
  using namespace std::chrono_literals;
  const struct {
    const char* name;
    int mode;
    const char* lockedFile;
  } cases[] = {{"traditional, delegates locked", TRollCall::kTraditional, "Delegate.DB"},
               {"connect, delegates locked", TRollCall::kConnectUnitID, "Delegate.DB"},
               {"connect, seats locked", TRollCall::kConnectUnitID, "Seating.DB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RollCallData d(300ms);
    const std::string units = d.Units(), presence = d.Presence();
    {
      TableSession other("Other");
      TableTransaction hold(other, d.folder / c.lockedFile);
      EXPECT_THROW(d.rollCall.StartRollCall(c.mode), DatabaseError);
    }
    EXPECT_FALSE(d.rollCall.Running());
    EXPECT_EQ(d.Units(), units);
    EXPECT_EQ(d.Presence(), presence);
    d.rollCall.StartRollCall(c.mode);
    EXPECT_TRUE(d.rollCall.Running());
    EXPECT_EQ(d.Presence(), "No,No,No\n");
  }
}

}  // namespace
}  // namespace vandrel
