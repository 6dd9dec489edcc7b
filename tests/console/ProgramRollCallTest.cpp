// The roll call through the program over cu-sim, with its boxes really shown:
// delegates who are not called press their keys all along. The roll call's
// box never holds back the engine's notices (the units' answers, the line's
// word), one box stands for the answers that come while it is up, and the
// silent line's box goes when the central unit answers again, whatever box
// is above it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Regstri.h"
#include "engine/commthrd.h"
#include "platform/os/SettingsStore.h"
#include "tests/console/ProgramRunRig.h"
#include "tests/support/engine/SimFrameLog.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel::rollcallrun {
namespace {

using namespace std::chrono_literals;

const std::string kWrongDelegate = "Wrong delegate responded to roll call!";
const std::string kUnknownUnit = "A delegate with an unknown unit tried to report as present!";
constexpr int kConnectUnitID = 0;  // the modes' items
constexpr int kTraditional = 1;
constexpr int kFreeArrival = 2;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The boxes opened so far that say text (the dialog log has each once).
long BoxesSaying(const test::ProgramRun& run, const std::string& text) {
  long count = 0;
  for (const std::string& box : run.Boxes()) count += Has(box, text) ? 1 : 0;
  return count;
}

// The event log's lines that say text (the log goes to the program's output).
long LoggedLines(const test::ProgramRun& run, const std::string& text) {
  long count = 0;
  std::istringstream lines(test::ReadFileText(run.Root() / "program.log"));
  for (std::string line; std::getline(lines, line);) count += Has(line, text) ? 1 : 0;
  return count;
}

void LogToOutput(const test::ProgramRun& run) {
  SettingsStore store(run.SettingsFile());
  ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
  for (const char* value : {"LoggingEnabled", "LogToConsole", "SystemLoggingEnabled", "AttendanceLoggingEnabled"})
    store.WriteInteger(value, 1);
}

// The boxes up now.
int BoxesUp(test::ProgramRun& run) {
  std::istringstream names(run.Command("windows"));
  int count = 0;
  for (std::string name; names >> name;) count += name == "MessageBoxForm" ? 1 : 0;
  return count;
}

// Whether a window up now shows text.
bool Showing(test::ProgramRun& run, const std::string& text) { return Has(run.Command("captions"), text); }

// The roll-call window opened and a roll call started in mode (an item of
// its mode group); seat 1 is called.
bool StartRollCall(test::ProgramRun& run, int mode) {
  if (!run.WaitFor([&] { return run.Value("enabled ShowRollCallButton") == "1"; }, 60s))
    return run.Fail("the roll call cannot be opened");
  if (!run.Step("click ControlRollCallMenu")) return false;
  if (!run.WaitFor([&] { return test::ProgramRun::Listed(run.Command("windows"), "RollCallDashForm"); }, 20s))
    return run.Fail("the roll-call window did not open");
  if (!run.Step("select RollCallTypeRadioGroup " + std::to_string(mode)) || !run.Step("click StartButton"))
    return false;
  if (!run.WaitFor([&] { return run.Value("enabled CancelButton") == "1"; }, 20s))
    return run.Fail("the roll call did not start");
  return true;
}

// The central unit's answers to the polls for key presses, in order: each
// names the unit that pressed, or 0 when no press waits.
std::vector<std::uint32_t> PressReplies(const test::ProgramRun& run) {
  std::vector<std::uint32_t> units;
  for (const test::LoggedFrame& frame : test::ReadSimLog(run.Root() / "sim.log"))
    if (frame.direction == "out" && frame.Code() == CU_CMD_NEXT_REQUEST) units.push_back(frame.Address());
  return units;
}

std::set<std::uint32_t> PressesReported(const test::ProgramRun& run) {
  std::set<std::uint32_t> units;
  for (std::uint32_t unit : PressReplies(run))
    if (unit != 0) units.insert(unit);
  return units;
}

// The presses scripted (cu-sim has run the script) and all reported: a poll
// has found none waiting since. The central unit drops a unit's presses still
// waiting when the program clears that unit's request, so a unit pressing
// fast is reported fewer times than it pressed.
bool ScriptReported(test::ProgramRun& run, const std::vector<std::string>& presses) {
  if (!run.Sim().Script(presses, 30s)) return run.Fail("the presses were not scripted");
  const std::size_t since = PressReplies(run).size();
  const bool drained = run.WaitFor(
      [&] {
        const std::vector<std::uint32_t> replies = PressReplies(run);
        return std::find(replies.begin() + static_cast<std::ptrdiff_t>(std::min(since, replies.size())), replies.end(),
                         0u) != replies.end();
      },
      20s);
  return drained || run.Fail("the central unit did not report the presses");
}

long StrangersReported(const test::ProgramRun& run) {
  long count = 0;
  for (std::uint32_t unit : PressReplies(run)) count += unit >= 1002 && unit <= 1004 ? 1 : 0;
  return count;
}

TEST(ProgramRollCall, StrangersPressingAllAlongGetOneBoxAndTheWindowTakesTheNextClick) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  LogToOutput(run);
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.Step("boxes shown"));
  ASSERT_TRUE(StartRollCall(run, kTraditional)) << run.Error();

  // Seat 1 (unit 1001) is called; a stranger answers and is told in a box.
  ASSERT_TRUE(run.Sim().Script({"request 1002"}));
  ASSERT_TRUE(run.WaitFor([&] { return BoxesUp(run) == 1; }, 20s)) << run.Command("windows");
  // Behind the box, a steady stream of strangers, the called delegate among them.
  std::vector<std::string> stream;
  for (int press = 0; press < 12; ++press) {
    stream.push_back("request " + std::to_string(1002 + press % 3));
    stream.push_back("wait 100");
    if (press == 5) stream.push_back("request 1001");
  }
  ASSERT_TRUE(ScriptReported(run, stream)) << run.Error();
  const long strangers = StrangersReported(run);
  ASSERT_GE(strangers, 6);
  EXPECT_TRUE(run.WaitFor([&] { return run.Value("get NumberOfPresentEdit") == "1"; }, 20s))
      << "the called delegate's answer was not taken while the box was up";
  EXPECT_TRUE(run.WaitFor([&] { return LoggedLines(run, kWrongDelegate) == strangers; }, 20s))
      << "the strangers' answers, logged: " << LoggedLines(run, kWrongDelegate) << " of " << strangers;
  EXPECT_EQ(BoxesUp(run), 1) << run.Command("windows");
  EXPECT_EQ(BoxesSaying(run, kWrongDelegate), 1) << ::testing::PrintToString(run.Boxes());

  // One OK: strangers go on pressing, no box comes back, and the window
  // takes the operator's next click.
  ASSERT_TRUE(run.Step("click Button1"));
  ASSERT_TRUE(ScriptReported(run, {"request 1003", "wait 100", "request 1004"})) << run.Error();
  EXPECT_TRUE(run.WaitFor([&] { return LoggedLines(run, kWrongDelegate) == StrangersReported(run); }, 20s))
      << LoggedLines(run, kWrongDelegate) << " of " << StrangersReported(run);
  EXPECT_EQ(BoxesUp(run), 0) << run.Command("windows");
  EXPECT_EQ(BoxesSaying(run, kWrongDelegate), 1) << ::testing::PrintToString(run.Boxes());
  ASSERT_TRUE(run.Step("click DBNavigatorNext"));
  EXPECT_EQ(run.Value("get SeatNumberDBEdit"), "2");
  // The operator has acted: the next stranger is told again.
  ASSERT_TRUE(run.Sim().Script({"request 1003"}));
  EXPECT_TRUE(run.WaitFor([&] { return BoxesSaying(run, kWrongDelegate) == 2 && BoxesUp(run) == 1; }, 20s))
      << ::testing::PrintToString(run.Boxes());
  ASSERT_TRUE(run.Step("click Button1"));
  ASSERT_TRUE(run.Step("boxes answered"));
  ASSERT_TRUE(run.Step("click StartButton"));  // Done
  EXPECT_EQ(run.Value("get NumberOfPresentEdit"), "0");
  ASSERT_TRUE(run.Step("key RollCallDashForm Escape"));
  EXPECT_TRUE(run.Close()) << run.Error();
}

// A box of the roll call's matching and the silent line's box, one above the
// other: the silent line's box comes while the other is up, and goes once
// the central unit answers again (the status bar with it); the other stays.
struct SilenceWithABox {
  const char* name;
  int seats;
  int mode;
  const char* box;  // the matching's box
  // Brings the matching's box; when it is to come above the silent line's,
  // the answers that bring it are reported now and it opens later.
  bool (*before)(test::ProgramRun& run);
  bool boxAbove;
};

bool AStrangerPresses(test::ProgramRun& run) {
  return run.Sim().Script({"request 1002"}) && run.WaitFor([&] { return BoxesUp(run) == 1; }, 20s);
}

// Ten delegates arrive, greeted one after the other on the display for three
// ticks each; an unknown unit arrives after them.
bool TenArrivalsAndAnUnknownUnit(test::ProgramRun& run) {
  std::vector<std::string> presses{"add-unit 1020"};
  for (int unit = 1001; unit <= 1010; ++unit) presses.push_back("request " + std::to_string(unit));
  presses.push_back("request 1020");
  return ScriptReported(run, presses) && PressesReported(run).size() == 11;
}

TEST(ProgramRollCall, TheSilentLinesBoxGoesWhenTheCentralUnitAnswersWhateverBoxIsAboveIt) {
  const SilenceWithABox cases[] = {
      {"a wrong delegate's box below it", 4, kTraditional, kWrongDelegate.c_str(), AStrangerPresses, false},
      {"an unknown unit's box above it", 10, kFreeArrival, kUnknownUnit.c_str(), TenArrivalsAndAnUnknownUnit, true},
  };
  const auto check = [](const SilenceWithABox& c) {
    test::ProgramRun run;
    ASSERT_TRUE(run.Prepare(c.seats)) << run.Error();
    LogToOutput(run);
    ASSERT_TRUE(run.Launch()) << run.Error();
    const std::string status = run.Value("get ConferenceStatusPanel3");
    ASSERT_TRUE(run.Step("boxes shown"));
    ASSERT_TRUE(StartRollCall(run, c.mode)) << run.Error();
    ASSERT_TRUE(c.before(run)) << run.Command("windows") << ::testing::PrintToString(run.Boxes());
    {
      const std::unique_ptr<test::SimHold> hold = run.HoldSim(60s);
      ASSERT_TRUE(run.WaitFor([&] { return Showing(run, test::kNoContact); }, 20s))
          << "no box for the silent central unit while the roll call's box is up: " << run.Command("windows");
      EXPECT_EQ(run.Value("get ConferenceStatusPanel3"), test::kNoContact);
      if (c.boxAbove) {
        ASSERT_EQ(BoxesSaying(run, c.box), 0) << "the matching's box came before the silence";
        ASSERT_TRUE(run.WaitFor([&] { return BoxesSaying(run, c.box) == 1 && BoxesUp(run) == 2; }, 40s))
            << "the matching stopped under the silent line's box: " << run.Command("windows");
      }
      EXPECT_EQ(BoxesUp(run), 2) << run.Command("windows");
    }
    EXPECT_TRUE(run.WaitFor(
        [&] { return !Showing(run, test::kNoContact) && run.Value("get ConferenceStatusPanel3") == status; }, 20s))
        << "the silent line's box or its status stays: " << run.Value("get ConferenceStatusPanel3") << "\n"
        << run.Command("windows");
    EXPECT_EQ(BoxesUp(run), 1) << run.Command("windows");
    EXPECT_TRUE(Showing(run, c.box)) << "the matching's box went with it";
    EXPECT_EQ(BoxesSaying(run, test::kNoContact), 1);
    ASSERT_TRUE(run.Step("click Button1"));
    EXPECT_TRUE(run.WaitFor([&] { return BoxesUp(run) == 0; }, 20s)) << run.Command("windows");
    ASSERT_TRUE(run.Step("boxes answered"));
    ASSERT_TRUE(run.Step("click CancelButton"));
    ASSERT_TRUE(run.Step("key RollCallDashForm Escape"));
    EXPECT_TRUE(run.Close()) << run.Error();
  };
  for (const SilenceWithABox& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

// The seat table's rows as the battery tab's grid shows them: seat, unit
// and battery level of each row, "|" between rows.
std::string BatteryGrid(test::ProgramRun& run) {
  std::string grid;
  const int rows = std::atoi(run.Value("rows BatteryStatusScDBGrid").c_str());
  for (int row = 0; row < rows; ++row) {
    const std::string at = "cell BatteryStatusScDBGrid " + std::to_string(row) + " ";
    grid += (row ? "|" : "") + run.Value(at + "SeatNumber") + ":" + run.Value(at + "DelegateUnitID") + ":" +
            run.Value(at + "DUBatteryLevel");
  }
  return grid;
}

std::string StoredBattery(test::ProgramRun& run) {
  return test::Sqlite(run.DataRoot() / "SeatInformation.DB",
                      "SELECT group_concat(SeatNumber || ':' || DelegateUnitID || ':' || DUBatteryLevel, '|') FROM "
                      "(SELECT * FROM SeatInformation ORDER BY SeatNumber)");
}

// A connect roll call gives the seats other units, and a unit reports its
// battery on the seat the roll call gave it; Cancel puts the units back.
// The battery tab then shows every seat with its own unit again, no seat
// keeps a reading its own unit did not give, and the next reading is logged
// and stored on the seat its unit is on.
TEST(ProgramRollCall, AfterACancelledConnectRollCallTheBatteryTabShowsEachSeatWithItsOwnUnit) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  LogToOutput(run);
  {
    // The battery readings are the conference's entries.
    SettingsStore store(run.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    store.WriteInteger("ConferenceLoggingEnabled", 1);
  }
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.ShowPageOf("BatteryStatusScDBGrid")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return BatteryGrid(run) == "1:1001:0|2:1002:0|3:1003:0|4:1004:0"; }, 20s))
      << BatteryGrid(run);
  ASSERT_TRUE(StartRollCall(run, kConnectUnitID)) << run.Error();
  // Seat 1 takes unit 1002, seat 2 unit 1001, seat 3 unit 1003. A press
  // reports the unit's battery before the roll call has given it its seat
  // (a reading of a unit on no seat is dropped): each presses again on its
  // new seat, with a level of its own.
  const std::string seats[] = {"1002", "1001", "1003"};
  const std::string levels[] = {"150", "200", "210"};
  for (int seat = 0; seat < 3; ++seat) {
    if (seat > 0) {
      ASSERT_TRUE(run.Step("click DBNavigatorNext"));
    }
    ASSERT_TRUE(run.Sim().Script({"request " + seats[seat]}));
    ASSERT_TRUE(run.WaitFor([&] { return run.Value("get DelegateUnitIDDBEdit") == seats[seat]; }, 20s))
        << seats[seat] << ": " << run.Value("get DelegateUnitIDDBEdit");
    ASSERT_TRUE(run.Sim().Script({"status " + seats[seat] + " " + levels[seat], "request " + seats[seat]}));
    const std::string stored = std::to_string(seat + 1) + ":" + seats[seat] + ":" + levels[seat];
    ASSERT_TRUE(run.WaitFor([&] { return StoredBattery(run).find(stored) != std::string::npos; }, 20s))
        << StoredBattery(run);
  }
  // Logged on the seat the roll call gave the unit, where it is stored.
  EXPECT_TRUE(run.WaitFor([&] { return LoggedLines(run, "Delegate 1 seat number 1 ID number 1002") == 1; }, 20s))
      << test::ReadFileText(run.Root() / "program.log");
  ASSERT_TRUE(run.WaitFor([&] { return StoredBattery(run) == "1:1002:150|2:1001:200|3:1003:210\n"; }, 20s))
      << StoredBattery(run);
  ASSERT_TRUE(run.Step("click CancelButton"));
  ASSERT_TRUE(run.Step("click CloseButton"));
  ASSERT_TRUE(run.WaitFor([&] { return !test::ProgramRun::Listed(run.Command("windows"), "RollCallDashForm"); }, 20s));

  // Seats 1 and 2 have their own units back, whose readings went with the
  // roll call; seat 3 kept its unit and its reading.
  EXPECT_EQ(BatteryGrid(run), "1:1001:0|2:1002:0|3:1003:210|4:1004:0") << "the grid shows the roll call's seats";
  EXPECT_EQ(StoredBattery(run), "1:1001:0|2:1002:0|3:1003:210|4:1004:0\n") << "a seat keeps another unit's reading";
  ASSERT_TRUE(run.Sim().Script({"status 1002 180", "request 1002"}));
  EXPECT_TRUE(run.WaitFor([&] { return StoredBattery(run) == "1:1001:0|2:1002:180|3:1003:210|4:1004:0\n"; }, 20s))
      << StoredBattery(run);
  EXPECT_TRUE(run.WaitFor([&] { return BatteryGrid(run) == "1:1001:0|2:1002:180|3:1003:210|4:1004:0"; }, 20s))
      << BatteryGrid(run);
  EXPECT_TRUE(run.WaitFor([&] { return LoggedLines(run, "seat number 2 ID number 1002") == 1; }, 20s))
      << test::ReadFileText(run.Root() / "program.log");
  EXPECT_EQ(LoggedLines(run, "seat number 1 ID number 1002"), 1) << test::ReadFileText(run.Root() / "program.log");
  EXPECT_TRUE(run.Close()) << run.Error();
}

}  // namespace
}  // namespace vandrel::rollcallrun
