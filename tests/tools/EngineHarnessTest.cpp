// The engine harness against the simulated central unit over a
// pseudo-terminal: polls, request acceptance, the lists, the microphones and
// bad input, seen from the outside (answer lines, notices, frames on the line).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/HarnessProcess.h"

namespace vandrel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCmdStatus = 0x27, kCmdNextRequest = 0x29, kCmdClearRequest = 0x09, kCmdMicOn = 0x08, kCmdMicOff = 0x01;

// Seats 1..4 with units 1001..1004; unit 1020 has no seat. Two bad lines.
const char* const kSeats =
    "1,1001,Ann,Lee,Red,Member,1,1,1\n"
    "2,1002,,Bo,Red,Member,1,1,1\n"
    "3,1003,Cy,Ng,Blue,Chair,1,1,1\n"
    "4,1004,Di,Ox,Blue,Member,1,1,1\n"
    "7,1007,Maximilian-Alexander Bartholomeu,Vandenberghe-Oosterhuis-Rijkaard,Red,Member,1,1,1\n"
    "5,99999999,Bad,Unit,X,Y,1,1,1\n"
    "six,1006,Bad,Seat\n";

class EngineHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder("harness");
    log_ = folder_ / "sim.log";
    WriteFileText(folder_ / "seats.csv", kSeats);
    std::string error;
    ASSERT_TRUE(sim_.Start({"--units", "1001-1030", "--log", log_.string()}, error)) << error;
    ASSERT_TRUE(harness_.Start({"--port", sim_.SlavePath(), "--data", (folder_ / "data").string(), "--seats",
                                (folder_ / "seats.csv").string()},
                               error))
        << error;
  }
  void TearDown() override {
    EXPECT_EQ(harness_.Stop(), 0);
    sim_.Stop();
  }

  void Ok(const std::string& command) { ASSERT_EQ(harness_.Command(command), "ok") << command; }
  void Script(const std::vector<std::string>& lines) { ASSERT_TRUE(sim_.Script(lines)); }
  std::vector<std::string> Units(const std::string& listing) {
    std::vector<std::string> units;
    for (const std::string& row : harness_.Listing(listing)) {
      std::istringstream in(row);
      std::string word, order, unit;
      in >> word >> order >> unit;
      units.push_back(unit);
    }
    return units;
  }
  std::vector<LoggedFrame> Frames(const std::string& direction, int code, std::uint32_t unit = 0xFFFFFFFF) {
    std::vector<LoggedFrame> out;
    for (const LoggedFrame& f : ReadSimLog(log_))
      if (f.direction == direction && f.Code() == code && (unit == 0xFFFFFFFF || f.Address() == unit)) out.push_back(f);
    return out;
  }
  // Lets the harness run in short steps until done() holds (true) or boundMs
  // has passed (false); notices arriving meanwhile are collected.
  bool RunUntil(const std::function<bool()>& done, int boundMs = 5000) {
    for (int waited = 0; waited < boundMs; waited += 20) {
      if (done()) return true;
      if (harness_.Command("wait 20") != "ok") return false;
    }
    return done();
  }
  bool Listed(const std::string& listing, const std::string& unit) {
    const std::vector<std::string> units = Units(listing);
    return std::count(units.begin(), units.end(), unit) > 0;
  }
  std::string Sql(const std::string& query) {
    fs::path file = folder_ / "data" / "Vandrel" / "QVDB3" / "SpeakerList.db";
    // The harness writes these tables while we look: wait for its locks as
    // the main window's own writes would, instead of failing at once.
    CommandResult r =
        RunCommand("sqlite3 -cmd '.timeout 5000' -separator '|' '" + file.string() + "' \"" + query + "\"");
    return r.output;
  }

  fs::path folder_, log_;
  CuSimProcess sim_;
  HarnessProcess harness_;
};

TEST_F(EngineHarnessTest, PollsBeginAtActivationAndKeepTheirPeriods) {
  Ok("wait 800");
  EXPECT_TRUE(Frames("in", kCmdStatus).empty());
  EXPECT_TRUE(Frames("in", kCmdNextRequest).empty());
  Ok("activate");
  Ok("wait 3000");
  Ok("deactivate");
  auto status = Frames("in", kCmdStatus);
  auto requests = Frames("in", kCmdNextRequest);
  ASSERT_GE(status.size(), 4u);
  ASSERT_GE(requests.size(), 10u);
  // The period the engine keeps is the usual gap between two polls: a gap
  // the machine stretched (a busy test run stalls the processes now and
  // then) says nothing of the engine's own timing.
  auto period = [](const auto& frames) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < frames.size(); ++i) gaps.push_back(frames[i].seconds - frames[i - 1].seconds);
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
  };
  const double statusPeriod = period(status);
  const double requestPeriod = period(requests);
  if (!kSanitized) {
    EXPECT_NEAR(statusPeriod, 0.5, 0.12);
    EXPECT_NEAR(requestPeriod, 0.2, 0.06);
  }
  // Deactivated: the polls stop.
  const std::size_t count = Frames("in", kCmdNextRequest).size();
  Ok("wait 600");
  EXPECT_EQ(Frames("in", kCmdNextRequest).size(), count);
}

TEST_F(EngineHarnessTest, RequestAcceptance) {
  struct Case {
    const char* name;
    int conference;     // 0 not started, 1 running
    bool chairman;      // the unit is the chairman and units may act before the conference
    const char* block;  // "votemode", "rollcall", "unittest" or ""
    int replyFunction;
    bool right, withdraw;
    const char* expect;  // "speaker", "reply", "cleared", "withdrawn"
  };
  const Case cases[] = {
      {"running, request key", 1, false, "", 1, false, false, "speaker"},
      {"not started", 0, false, "", 1, false, false, "cleared"},
      {"not started, chairman", 0, true, "", 1, false, false, "speaker"},
      {"vote mode", 1, false, "votemode", 1, false, false, "cleared"},
      {"vote mode, chairman", 0, true, "votemode", 1, false, false, "cleared"},
      {"roll call", 1, false, "rollcall", 1, false, false, "cleared"},
      {"unit test", 1, false, "unittest", 1, false, false, "cleared"},
      {"right key, reply list", 1, false, "", 0, true, false, "reply"},
      {"right key, no function", 1, false, "", 1, true, false, "cleared"},
      {"right key, as request key", 1, false, "", 2, true, false, "speaker"},
      {"withdrawn", 1, false, "", 1, false, true, "withdrawn"},
      {"withdrawn right key", 1, false, "", 0, true, true, "withdrawn"},
  };
  Ok("set SpeakerListControl 1 0");  // manual: rows stay in the list
  Ok("set AllowUnitsPreConference 1");
  Ok("activate");
  std::uint32_t unit = 1001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++unit;
    Ok(std::string("conference ") + (c.conference ? "start" : "stop"));
    Ok("set ChairmanUnit " + std::to_string(c.chairman ? unit : 0));
    Ok(std::string("set ReplyFunction ") + std::to_string(c.replyFunction) + " 0");
    Ok("wait 300");  // the setters' re-initialisation clears the lists first
    if (std::string(c.block) == "votemode") Ok("votemode on");
    if (std::string(c.block) == "rollcall") Ok("call BeginRollCall");
    if (std::string(c.block) == "unittest") Ok("call SetUnitTestActive 1");
    const std::size_t clearsBefore = Frames("in", kCmdClearRequest, unit).size();
    harness_.Notices().clear();
    const std::string side = c.right ? " right" : "";
    const std::string u = std::to_string(unit);
    if (c.withdraw) {
      Script({"request " + u + side});
      ASSERT_TRUE(RunUntil([&] { return Listed("speakers", u) || Listed("replies", u); }));
    }
    Script({std::string(c.withdraw ? "withdraw " : "request ") + u + side});
    // Until the unit's answer and the outcome it expects are seen, then one more
    // request poll, so an outcome that should not follow would have followed.
    const std::string expect = c.expect;
    // The engine takes the withdrawn row out itself and has the window refresh.
    const std::string withdrawn =
        std::string(c.right ? "notify NotifyReplyRequestWithdrawn " : "notify NotifySpeakerRequestWithdrawn ") + "0 0";
    RunUntil([&] {
      if (!harness_.Noticed("notify NotifyUnitReply " + u + " 255")) return false;
      if (expect == "speaker") return Listed("speakers", u);
      if (expect == "reply") return Listed("replies", u);
      if (expect == "cleared") return Frames("in", kCmdClearRequest, unit).size() > clearsBefore;
      return harness_.Noticed(withdrawn);
    });
    const std::size_t polls = Frames("in", kCmdNextRequest).size();
    RunUntil([&] { return Frames("in", kCmdNextRequest).size() > polls; });
    Ok("votemode off");
    Ok("call EndRollCall");
    Ok("call SetUnitTestActive 0");
    const bool inSpeakers = Listed("speakers", u);
    const bool inReplies = Listed("replies", u);
    const bool cleared = Frames("in", kCmdClearRequest, unit).size() > clearsBefore;
    EXPECT_EQ(inSpeakers, expect == "speaker");
    EXPECT_EQ(inReplies, expect == "reply");
    EXPECT_EQ(cleared, expect == "cleared");
    if (expect == "withdrawn") {
      EXPECT_TRUE(harness_.Noticed(withdrawn));
    }
    EXPECT_TRUE(harness_.Noticed("notify NotifyUnitReply " + u + " 255"));
  }
}

TEST_F(EngineHarnessTest, ListsKeepOneRowPerUnitAndTheirLimit) {
  Ok("set SpeakerListControl 1 0");
  Ok("set SpeakerListSize 4");
  Ok("activate");
  Ok("conference start");
  Ok("wait 300");
  using Rows = std::vector<std::string>;
  Script({"request 1001", "request 1002", "request 1020"});
  ASSERT_TRUE(RunUntil([&] {
    return Units("speakers") == Rows{"1001", "1002", "1020"};
  })) << testing::PrintToString(Units("speakers"));
  // A seat's delegate by name; an unknown unit by its number.
  EXPECT_EQ(Sql("SELECT DelegateUnitID, DelegateName, DelegateOrganisation, DelegateFunction FROM SpeakerList "
                "ORDER BY EntryOrderNumber"),
            "1001|Ann Lee|Red|Member\n1002|Bo|Red|Member\n1020|1020|- - - -|- - - -\n");
  // A repeated request re-activates the row in its old place.
  Sql("UPDATE SpeakerList SET ListPlaceActive=0 WHERE DelegateUnitID=1002");
  Script({"request 1002"});
  const Rows reactivated{"row 1 1001 1", "row 2 1002 1", "row 3 1020 1"};
  EXPECT_TRUE(RunUntil([&] { return harness_.Listing("speakers") == reactivated; }))
      << testing::PrintToString(harness_.Listing("speakers"));
  // The list is full (inactive rows count): the fifth unit is refused and
  // cleared at the central unit.
  Sql("UPDATE SpeakerList SET ListPlaceActive=0 WHERE DelegateUnitID=1020");
  Script({"request 1004"});
  ASSERT_TRUE(RunUntil([&] { return Listed("speakers", "1004"); }));
  Script({"request 1003"});
  EXPECT_TRUE(RunUntil([&] { return !Frames("in", kCmdClearRequest, 1003).empty(); }));
  EXPECT_EQ(Units("speakers"), (Rows{"1001", "1002", "1020", "1004"}));
  // Nothing leaves a manual list without a pick; a pick gets the floor.
  EXPECT_TRUE(Frames("in", kCmdMicOn).empty());
  Ok("call RequestSpeakerListTurn 2 0");
  EXPECT_TRUE(RunUntil([&] {
    return !Frames("in", kCmdMicOn, 1002).empty() && harness_.Noticed("notify NotifyChannelChanged 1 1002") &&
           !Listed("speakers", "1002");
  }));
  auto on = Frames("in", kCmdMicOn, 1002);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0].Data(0), 1);  // channel 1
  EXPECT_EQ(on[0].Data(1), 0);  // not the priority unit
  EXPECT_EQ(Units("speakers"), (std::vector<std::string>{"1001", "1020", "1004"}));
  EXPECT_TRUE(harness_.Noticed("notify NotifyChannelChanged 1 1002"));
  // A pick for the platform.
  Ok("call RequestSpeakerListTurn 1 1");
  EXPECT_TRUE(RunUntil([&] { return harness_.Noticed("notify NotifyChannelChanged 4 1001"); }));
  auto channels = harness_.Listing("channels");
  ASSERT_EQ(channels.size(), 4u);
  EXPECT_EQ(channels[0], "channel 1 1002 -1");
  EXPECT_EQ(channels[3], "platform 1001 -1");
  EXPECT_TRUE(harness_.Noticed("notify NotifyChannelChanged 4 1001"));
  // A second platform pick while the platform is taken leaves the row.
  harness_.Notices().clear();
  Ok("call RequestSpeakerListTurn 3 1");
  EXPECT_TRUE(RunUntil([&] { return harness_.Noticed("notify NotifySpeakerListIdle 0 0"); }));
  EXPECT_TRUE(harness_.Noticed("notify NotifySpeakerListIdle 0 0"));
  EXPECT_EQ(Units("speakers"), (std::vector<std::string>{"1020", "1004"}));
  Ok("call ClearPlatformSpeaker");
  EXPECT_TRUE(RunUntil([&] { return harness_.Noticed("notify NotifyChannelChanged 4 0"); }));
  EXPECT_TRUE(harness_.Noticed("notify NotifyChannelChanged 4 0"));
  EXPECT_EQ(harness_.Command("call ClearPlatformSpeaker"), "refused");
}

TEST_F(EngineHarnessTest, AutomaticListFillsTheChannelsAndReleasesSwitchOff) {
  Ok("set NumberOfConcSpeakers 1");  // two channels
  Ok("activate");
  Ok("conference start");
  Ok("wait 300");
  Script({"request 1001", "request 1002", "request 1003"});
  EXPECT_TRUE(RunUntil([&] {
    return !Frames("in", kCmdMicOn, 1001).empty() && !Frames("in", kCmdMicOn, 1002).empty() &&
           Listed("speakers", "1003");
  }));
  auto on1 = Frames("in", kCmdMicOn, 1001);
  auto on2 = Frames("in", kCmdMicOn, 1002);
  ASSERT_EQ(on1.size(), 1u);
  ASSERT_EQ(on2.size(), 1u);
  EXPECT_EQ(on1[0].Data(0), 1);
  EXPECT_EQ(on2[0].Data(0), 2);
  EXPECT_TRUE(Frames("in", kCmdMicOn, 1003).empty());
  EXPECT_EQ(Units("speakers"), (std::vector<std::string>{"1003"}));
  // The operator releases channel 1: MIC_OFF with flag 1, then the next speaker.
  Ok("call ReleaseChannel 0");
  EXPECT_TRUE(RunUntil([&] {
    return !Frames("in", kCmdMicOn, 1003).empty() && Units("speakers").empty() &&
           harness_.Command("call GetChannelOccupant 0") == "ok 1003 0";
  }));
  auto off = Frames("in", kCmdMicOff, 1001);
  ASSERT_GE(off.size(), 1u);
  EXPECT_EQ(off[0].Data(0), 1);
  EXPECT_EQ(off[0].Data(1), 1);
  auto on3 = Frames("in", kCmdMicOn, 1003);
  ASSERT_EQ(on3.size(), 1u);
  EXPECT_EQ(on3[0].Data(0), 1);
  EXPECT_TRUE(Units("speakers").empty());
  EXPECT_EQ(harness_.Command("call GetChannelOccupant 0"), "ok 1003 0");
  EXPECT_EQ(harness_.Command("call GetChannelOccupant 3"), "refused");
}

TEST_F(EngineHarnessTest, SettersRefuseOutOfRangeValues) {
  struct Case {
    const char* set;
    const char* answer;
    const char* get;
    const char* value;
  };
  const Case cases[] = {
      {"set VoteMode 2", "refused", "get VoteMode", "ok 0"},
      {"set VoteMode 1", "ok", "get VoteMode", "ok 1"},
      {"set VoteMode -1", "refused", "get VoteMode", "ok 1"},
      {"set ChairmanUnit 16777216", "refused", "get ChairmanUnit", "ok 0"},
      {"set ChairmanUnit 16777215", "ok", "get ChairmanUnit", "ok 16777215"},
      {"set SpeakerListSize 512", "refused", "get SpeakerListSize", "ok 100"},
      {"set ReplyListSize 64", "refused", "get ReplyListSize", "ok 10"},
      {"set ReplyListSize 63", "ok", "get ReplyListSize", "ok 63"},
      {"set DelegateVoteTime 1801", "refused", "get DelegateVoteTime", "ok 60"},
      {"set SpeakerTimeForewarning 30", "ok", "get SpeakerTimeForewarning", "ok 30"},
      {"set NumberOfConcSpeakers 3", "refused", "get NumberOfConcSpeakers", "ok 2"},
      {"set ChairmanMode 3", "refused", "get ChairmanMode", "ok 0"},
      {"set SpeakerListControl 2 0", "refused", "get SpeakerListControl", "ok 0 0"},
      {"set ReplyFunction 1 2", "refused", "get ReplyFunction", "ok 1"},
      {"set PriorityUnit 4294967297", "refused", "get PriorityUnit", "ok 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(harness_.Command(c.set), c.answer) << c.set;
    EXPECT_EQ(harness_.Command(c.get), c.value) << c.set;
  }
  EXPECT_EQ(harness_.Command("set NoSuchSetter 1").rfind("error", 0), 0u);
  EXPECT_EQ(harness_.Command("call ActivateMicrophone 16777216"), "refused");
  EXPECT_EQ(harness_.Command("bogus").rfind("error", 0), 0u);
}

TEST_F(EngineHarnessTest, SilentCentralUnitAndStrayRepliesLoseNothing) {
  Ok("set SpeakerListControl 1 0");
  Ok("activate");
  Ok("conference start");
  Ok("wait 300");
  Script({"request 1001"});
  ASSERT_TRUE(RunUntil([&] { return Listed("speakers", "1001"); }));
  // The central unit stops answering for a while. The next request must not
  // meet a drop still armed, so wait for the four drops to be spent (how long
  // that takes depends on the machine's load, not on a fixed wait).
  Script({"fault drop x4"});
  ASSERT_TRUE(RunUntil(
      [&] {
        const std::vector<LoggedFrame> frames = ReadSimLog(log_);
        return std::count_if(frames.begin(), frames.end(), [](const LoggedFrame& f) { return f.direction == "---"; }) ==
               4;
      },
      15000));
  // Then it sends replies nobody asked for while every poll waits 400 ms for
  // its reply: strays land inside each of those exchanges, the request poll
  // that reports 1002 among them, on a quick machine or a loaded one.
  std::vector<std::string> strays = {"fault delay 400 x6", "request 1002"};
  for (int i = 0; i < 20; ++i) {
    strays.push_back("burst 2");
    strays.push_back("wait 150");
  }
  ASSERT_TRUE(sim_.Script(strays, std::chrono::seconds(15)));
  // However long a loaded machine takes to get there, the request comes through.
  RunUntil([&] { return Listed("speakers", "1002"); }, 10000);
  EXPECT_EQ(Units("speakers"), (std::vector<std::string>{"1001", "1002"}));
  // Still polling (the late replies above slow the polls down, so wait for
  // the next one instead of counting them in a fixed time).
  const std::size_t polls = Frames("in", kCmdNextRequest).size();
  EXPECT_TRUE(RunUntil([&] { return Frames("in", kCmdNextRequest).size() > polls; }));
  // A seat line with a unit beyond 24 bits was skipped: no seat has it.
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM SpeakerList"), "2\n");
}

// The line hangs up in the middle of the polls and comes back on the same
// path a little later: the link opens it again by itself, the hang-up is
// reported (and then no more errors once the line is back), and the list kept
// its rows and takes new requests.
TEST(EngineHarnessLineTest, AHungUpLineComesBackAndTheListsStayIntact) {
  const fs::path folder = MakeTempFolder("harness-hangup");
  const fs::path link = folder / "cu-line";
  const fs::path log = folder / "sim.log";
  WriteFileText(folder / "seats.csv", kSeats);
  CuSimProcess sim;
  HarnessProcess harness;
  std::string error;
  ASSERT_TRUE(sim.Start({"--units", "1001-1030", "--link", link.string(), "--log", log.string()}, error)) << error;
  ASSERT_TRUE(harness.Start(
      {"--port", link.string(), "--data", (folder / "data").string(), "--seats", (folder / "seats.csv").string()},
      error))
      << error;
  auto listed = [&](const std::string& unit) {
    for (const std::string& row : harness.Listing("speakers"))
      if (row.find(" " + unit + " ") != std::string::npos) return true;
    return false;
  };
  auto runUntil = [&](const std::function<bool()>& done, int boundMs) {
    for (int waited = 0; waited < boundMs; waited += 20) {
      if (done()) return true;
      if (harness.Command("wait 20") != "ok") return false;
    }
    return done();
  };
  ASSERT_EQ(harness.Command("set SpeakerListControl 1 0"), "ok");
  ASSERT_EQ(harness.Command("activate"), "ok");
  ASSERT_EQ(harness.Command("conference start"), "ok");
  ASSERT_EQ(harness.Command("wait 300"), "ok");  // the setters' re-initialisation clears the lists first
  ASSERT_TRUE(sim.Script({"request 1001"}));
  ASSERT_TRUE(runUntil([&] { return listed("1001"); }, 5000));
  harness.Command("link-error");  // whatever came before the hang-up

  ASSERT_TRUE(sim.Script({"hangup 700"}));
  std::string line;
  ASSERT_TRUE(sim.ReadLine(line, std::chrono::seconds(5)));
  ASSERT_EQ(line.rfind("pty ", 0), 0u) << line;
  const std::size_t before = ReadSimLog(log).size();
  // The link finds the line again: the polls reach the new pty.
  ASSERT_TRUE(runUntil(
      [&] {
        const std::vector<LoggedFrame> frames = ReadSimLog(log);
        return std::count_if(frames.begin() + static_cast<std::ptrdiff_t>(before), frames.end(),
                             [](const LoggedFrame& f) { return f.In() && f.Code() == kCmdNextRequest; }) >= 3;
      },
      10000));
  EXPECT_NE(harness.Command("link-error"), "ok 0");  // the hang-up was reported
  ASSERT_TRUE(sim.Script({"request 1002"}));
  ASSERT_TRUE(runUntil([&] { return listed("1002"); }, 10000));
  std::vector<std::string> units;
  for (const std::string& row : harness.Listing("speakers")) {
    std::istringstream in(row);
    std::string word, order, unit;
    in >> word >> order >> unit;
    units.push_back(unit);
  }
  EXPECT_EQ(units, (std::vector<std::string>{"1001", "1002"}));
  // Back to a sound line: nothing more to report.
  EXPECT_EQ(harness.Command("wait 600"), "ok");
  EXPECT_EQ(harness.Command("link-error"), "ok 0");
  EXPECT_EQ(harness.Stop(), 0);
  EXPECT_EQ(sim.Stop(), 0);
}

TEST_F(EngineHarnessTest, ServedRowsFollowTheMainWindowsChanges) {
  Ok("set SpeakerListControl 1 0");
  Ok("activate");
  Ok("conference start");
  Ok("wait 300");
  Script({"request 1001", "request 1002", "request 1007"});
  ASSERT_TRUE(RunUntil([&] { return Units("speakers").size() == 3; }));
  // The name is cut to its column's size.
  EXPECT_EQ(Sql("SELECT length(DelegateName) FROM SpeakerList WHERE DelegateUnitID=1007"), "64\n");
  // The main window moves 1007 to the head and says so; the pick of entry 1
  // then serves 1007, and only its row goes.
  Sql("UPDATE SpeakerList SET EntryOrderNumber=4 WHERE DelegateUnitID=1001");
  Sql("UPDATE SpeakerList SET EntryOrderNumber=1 WHERE DelegateUnitID=1007");
  Ok("call MarkSpeakerListChanged");
  Ok("call RequestSpeakerListTurn 1 0");
  EXPECT_TRUE(RunUntil([&] { return !Frames("in", kCmdMicOn, 1007).empty() && !Listed("speakers", "1007"); }));
  EXPECT_EQ(Frames("in", kCmdMicOn, 1007).size(), 1u);
  EXPECT_TRUE(Frames("in", kCmdMicOn, 1001).empty());
  EXPECT_EQ(harness_.Listing("speakers"), (std::vector<std::string>{"row 2 1002 1", "row 4 1001 1"}));
  // A withdrawn request removes its row (the main window's handler).
  Script({"withdraw 1002"});
  EXPECT_TRUE(RunUntil([&] { return !Listed("speakers", "1002"); }));
  EXPECT_EQ(Units("speakers"), (std::vector<std::string>{"1001"}));
}

TEST_F(EngineHarnessTest, OperatorPicksAndGroupTimesDecideWhoIsListed) {
  Ok("set SpeakerListControl 1 0");
  Ok("set ChairmanUnit 1003");
  Ok("set SpeakerListLocked 1");
  Ok("activate");
  Ok("wait 300");
  // Not started and locked: only a unit the operator placed is taken. The
  // placed unit is out of reach while it is placed, so its key press cannot
  // end the placement before the second one is asked for; its delegate then
  // presses the key himself.
  Script({"contact 1004 off"});
  ASSERT_EQ(harness_.Command("call PlaceInSpeakerList 1004"), "ok");
  EXPECT_EQ(harness_.Command("call PlaceInSpeakerList 1002"), "refused");  // one pending at a time
  EXPECT_EQ(harness_.Command("call IsSpeakerListPlacementPending"), "ok 1");
  Script({"contact 1004 on", "request 1004", "request 1001"});
  ASSERT_TRUE(
      RunUntil([&] { return Listed("speakers", "1004") && !Frames("in", kCmdClearRequest, 1001).empty(); }, 10000));
  EXPECT_EQ(Units("speakers"), (std::vector<std::string>{"1004"}));
  EXPECT_EQ(harness_.Command("call IsSpeakerListPlacementPending"), "ok 0");
  // Group time used up: Red delegates are refused, Blue's chairman is not.
  Ok("set SpeakerListLocked 0");
  Ok("conference start");
  Ok("host UseGroupSpeakingTime 1");
  Ok("host UseGroupSpeakingTimePreventSpeaker 1");
  Ok("call AddGroupTime Red 0");
  Ok("call AddGroupTime Blue 0");
  EXPECT_EQ(harness_.Command("call GetGroupTimeLeft Red"), "ok 0");
  Script({"request 1002", "request 1003"});
  ASSERT_TRUE(
      RunUntil([&] { return Listed("speakers", "1003") && !Frames("in", kCmdClearRequest, 1002).empty(); }, 10000));
  EXPECT_EQ(Units("speakers"), (std::vector<std::string>{"1004", "1003"}));
  Ok("call ClearGroupTimes");
  EXPECT_EQ(harness_.Command("call GetGroupTimeLeft Red"), "ok -1");
  Script({"request 1002"});
  ASSERT_TRUE(RunUntil([&] { return Listed("speakers", "1002"); }, 10000));
  EXPECT_EQ(Units("speakers"), (std::vector<std::string>{"1004", "1003", "1002"}));
}

}  // namespace
}  // namespace vandrel::test
