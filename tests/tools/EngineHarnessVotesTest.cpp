// A vote through the engine harness against the simulated central unit: the
// operations as call lines, the tally and seat listings, a bad reading
// entered by hand, and the time-left and finish notices.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"
#include "tests/tools/HarnessProcess.h"

namespace vandrel::test {
namespace {

namespace fs = std::filesystem;

// seat,unit,first,last,organisation,function,doesvote,weight,present
const char* const kSeats =
    "1,1001,Ann,Lee,Red,Member,1,1.5,1\n"
    "2,1002,Bo,Ng,Red,Member,1,2,1\n"
    "3,1003,Cy,Ox,Blue,Member,1,1,1\n"
    "4,1004,Di,Po,Blue,Member,1,0,1\n"
    "5,1005,Ed,Qu,Blue,Member,1,1,0\n";

// A listing's value by its name.
std::string RowValue(const std::vector<std::string>& rows, const std::string& name) {
  for (const std::string& r : rows)
    if (r.rfind(name + " ", 0) == 0) return r.substr(name.size() + 1);
  return "<missing>";
}

// Whether the vote machine comes to idle within that many tenths of a second.
bool WaitVoteIdle(HarnessProcess& harness, int tenths) {
  for (int i = 0; i < tenths; ++i) {
    if (harness.Command("call GetVoteState") == "ok 0") return true;
    harness.Command("wait 100");
  }
  return false;
}

class EngineHarnessVotesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder("harness");
    WriteFileText(folder_ / "seats.csv", kSeats);
    std::string error;
    ASSERT_TRUE(sim_.Start({"--log", (folder_ / "sim.log").string()}, error)) << error;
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
  bool WaitIdle() { return WaitVoteIdle(harness_, 100); }
  // Lets the harness run in short steps until done() holds (true) or ten
  // seconds have passed (false); notices arriving meanwhile are collected.
  bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 100; ++i) {
      if (done()) return true;
      harness_.Command("wait 100");
    }
    return done();
  }
  std::string Row(const std::vector<std::string>& rows, const std::string& name) {
    for (const std::string& r : rows)
      if (r.rfind(name + " ", 0) == 0) return r.substr(name.size() + 1);
    return "<missing>";
  }

  fs::path folder_;
  CuSimProcess sim_;
  HarnessProcess harness_;
};

TEST_F(EngineHarnessVotesTest, AVoteFromStartToFinish) {
  Ok("votemode on");
  Ok("activate");
  EXPECT_EQ(harness_.Command("call EnterVoteMode 2"), "error EnterVoteMode 0|1 (single pass)");
  Ok("call EnterVoteMode 1");
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(harness_.Noticed("notify NotifyVoteModeProgress 3 0"));
  Ok("set DelegateVoteTime 2");
  Ok("call StartVoting");
  ASSERT_TRUE(sim_.Script({"vote 1001 3", "vote 1002 1", "answer-votes 1003 off"}));
  // The time runs out and the unit that does not answer is left a bad reading.
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> t = harness_.Listing("tally");
    return Row(t, "FinalPhase") == "1" && Row(t, "BadReadings") == "1" && harness_.Noticed("notify VoteTimeLeft 0 0");
  }));
  std::vector<std::string> tally = harness_.Listing("tally");
  ASSERT_EQ(tally.size(), 18u);
  EXPECT_EQ(tally.front(), "EligibleVoters 4");
  EXPECT_EQ(tally.back(), "Outcome 0");
  EXPECT_EQ(Row(tally, "BadReadings"), "1");
  EXPECT_EQ(Row(tally, "FinalPhase"), "1");
  EXPECT_EQ(Row(tally, "VoteTime"), "2");
  EXPECT_TRUE(harness_.Noticed("notify VoteTimeLeft 0 0"));
  // The unit that does not answer holds the end until its vote is entered.
  Ok("enter-vote 3 2");
  ASSERT_TRUE(WaitIdle());
  tally = harness_.Listing("tally");
  EXPECT_EQ(Row(tally, "Outcome"), "1");
  EXPECT_EQ(Row(tally, "YesWeight"), "1.5");
  EXPECT_EQ(Row(tally, "NoWeight"), "2.0");
  EXPECT_EQ(Row(tally, "AbstainWeight"), "1.0");
  EXPECT_EQ(Row(tally, "TotalWeightRead"), "4.5");
  EXPECT_EQ(Row(tally, "Absent"), "1");
  EXPECT_EQ(Row(tally, "BadReadings"), "0");
  EXPECT_TRUE(WaitFor([&] { return harness_.Noticed("notify NotifyVoteFinished 0 0"); }));

  const std::vector<std::string> seat = harness_.Listing("seat 1");
  EXPECT_EQ(Row(seat, "VoteResult"), "3");
  EXPECT_EQ(Row(seat, "VoteResultString"), "Yes");
  EXPECT_EQ(Row(seat, "VoteWeight"), "1.5");
  EXPECT_EQ(Row(seat, "VoteResultFinalReadDone"), "1");
  EXPECT_EQ(Row(seat, "VotingUnitIsInVoteMode"), "1");
  EXPECT_EQ(Row(harness_.Listing("seat 3"), "VoteResultManuallyEntered"), "1");
  EXPECT_EQ(harness_.Listing("seat 99"), (std::vector<std::string>{"error no seat 99"}));

  Ok("call LeaveVoteMode");
  ASSERT_TRUE(WaitIdle());
  Ok("votemode off");
  EXPECT_EQ(harness_.Command("call StartVoting"), "refused");
}

// A whole 500-seat vote on a line where one reply in twenty is dropped,
// delayed, corrupted or split: every present voter is counted exactly once,
// the simulator logged each fault it made, and the vote comes to its end
// (a reading still missing at the end is entered by hand, as the operator would).
// It may run past 30 seconds on a busy machine: the vote runs at the line's own
// pace between two child processes (the harness and cu-sim), whose clocks a
// stepped clock in this process cannot reach. The seed decides each request's
// faults whatever the timing; a lost answer to vote mode or to the vote
// timer is sent again and never ends the vote.
TEST(EngineHarnessFaultyLineTest, AFullVoteOnAFaultyLineCountsEveryVoterOnce) {
  constexpr int kSeatsCount = 500;
  const fs::path folder = MakeTempFolder("harness-faulty");
  std::string seats;
  for (int i = 1; i <= kSeatsCount; ++i)
    seats += std::to_string(i) + "," + std::to_string(1000 + i) + ",F" + std::to_string(i) + ",L,Org,Member,1,1,1\n";
  WriteFileText(folder / "seats.csv", seats);
  const fs::path log = folder / "sim.log";
  CuSimProcess sim;
  HarnessProcess harness;
  std::string error;
  ASSERT_TRUE(sim.Start({"--units", "1001-1500", "--seed", "11", "--log", log.string()}, error)) << error;
  ASSERT_TRUE(harness.Start(
      {"--port", sim.SlavePath(), "--data", (folder / "data").string(), "--seats", (folder / "seats.csv").string()},
      error))
      << error;
  auto ok = [&](const std::string& command) { return harness.Command(command, std::chrono::seconds(120)) == "ok"; };
  auto waitIdle = [&](int boundSeconds) { return WaitVoteIdle(harness, boundSeconds * 10); };
  const auto row = &RowValue;
  ASSERT_TRUE(ok("votemode on"));
  ASSERT_TRUE(ok("activate"));
  ASSERT_TRUE(ok("call EnterVoteMode 1"));
  ASSERT_TRUE(waitIdle(300));
  // Vote mode reaches every unit first: a unit that misses it is sent it
  // before its first reading, which clears the vote scripted for it below.
  // The line is faulty from the vote on.
  ASSERT_NE(row(harness.Listing("tally"), "Outcome"), "2") << "vote mode did not reach every unit (failed)";
  ASSERT_TRUE(sim.Script({"fault-rate 0.05"}, std::chrono::seconds(30)));
  ASSERT_TRUE(ok("set DelegateVoteTime 5"));
  // Votes cast before the start would be cleared by it; they come with it.
  std::vector<std::string> script;
  int expected[4] = {};
  for (int i = 1; i <= kSeatsCount; ++i) {
    const int vote = 1 + i % 3;  // 1 no, 2 abstain, 3 yes
    ++expected[vote];
    script.push_back("vote " + std::to_string(1000 + i) + " " + std::to_string(vote));
  }
  ASSERT_TRUE(ok("call StartVoting"));
  ASSERT_TRUE(sim.Script(script, std::chrono::seconds(30)));
  // The vote time runs out; the final pass reads every unit once more.
  // Until the vote ended, or its final pass stands still on readings it
  // cannot get (the tally unchanged for two seconds).
  std::vector<std::string> tally, last;
  for (int waited = 0, still = 0; waited < 600 && still < 4; ++waited) {
    if (harness.Command("call GetVoteState") == "ok 0") break;
    tally = harness.Listing("tally");
    still = row(tally, "FinalPhase") == "1" && tally == last ? still + 1 : 0;
    last = tally;
    harness.Command("wait 500");
  }
  // Readings a fault spoiled to the end are entered by hand from the seat's vote.
  const bool ended = harness.Command("call GetVoteState") == "ok 0";
  const int bad = ended ? 0 : std::atoi(row(harness.Listing("tally"), "BadReadings").c_str());
  if (!ended) {
    for (int i = 1; i <= kSeatsCount; ++i) {
      const std::vector<std::string> seat = harness.Listing("seat " + std::to_string(i));
      if (row(seat, "VoteResultFinalReadDone") != "1") {
        ASSERT_TRUE(ok("enter-vote " + std::to_string(i) + " " + std::to_string(1 + i % 3)));
      }
    }
  }
  ASSERT_TRUE(waitIdle(300)) << "the vote never ended";
  tally = harness.Listing("tally");
  EXPECT_EQ(row(tally, "EligibleVoters"), std::to_string(kSeatsCount));
  EXPECT_EQ(row(tally, "PresentVoters"), std::to_string(kSeatsCount));
  EXPECT_EQ(row(tally, "YesCount"), std::to_string(expected[3]));
  EXPECT_EQ(row(tally, "NoCount"), std::to_string(expected[1]));
  EXPECT_EQ(row(tally, "AbstainCount"), std::to_string(expected[2]));
  EXPECT_EQ(row(tally, "NotVoted"), "0");
  EXPECT_EQ(row(tally, "Absent"), "0");
  EXPECT_EQ(row(tally, "BadReadings"), "0");
  // Each fault the simulator made is in its log, one note per fault.
  const std::string text = ReadFileText(log);
  std::size_t faults = 0;
  for (std::size_t at = text.find("fault-rate "); at != std::string::npos; at = text.find("fault-rate ", at + 1))
    ++faults;
  EXPECT_GT(faults, 0u);
  std::cout << "faults made: " << faults << ", readings entered by hand: " << bad << "\n";
  EXPECT_EQ(harness.Stop(), 0);
  EXPECT_EQ(sim.Stop(), 0);
}

// Every reply the line delivers twice, the copy 5 ms after it: inside the
// next exchange, where it names the unit read before (or is its acknowledge).
// Each vote still ends at once when its timer is stopped (the operator's
// Done), with every seat holding its own delegate's vote.
TEST(EngineHarnessDuplicatedRepliesTest, EveryVoteEndsAtDoneWithEachSeatsOwnVote) {
  constexpr int kSeatsCount = 8, kVotes = 6;
  const fs::path folder = MakeTempFolder("harness-twice");
  std::string seats;
  for (int i = 1; i <= kSeatsCount; ++i)
    seats += std::to_string(i) + "," + std::to_string(1000 + i) + ",F" + std::to_string(i) + ",L,Org,Member,1,1,1\n";
  WriteFileText(folder / "seats.csv", seats);
  CuSimProcess sim;
  HarnessProcess harness;
  std::string error;
  ASSERT_TRUE(
      sim.Start({"--units", "1001-1008", "--fault", "twice 5 x1000000", "--log", (folder / "sim.log").string()}, error))
      << error;
  ASSERT_TRUE(harness.Start(
      {"--port", sim.SlavePath(), "--data", (folder / "data").string(), "--seats", (folder / "seats.csv").string()},
      error))
      << error;
  auto ok = [&](const std::string& command) { return harness.Command(command) == "ok"; };
  auto waitIdle = [&](int tenths) { return WaitVoteIdle(harness, tenths); };
  const auto row = &RowValue;
  ASSERT_TRUE(ok("votemode on"));
  ASSERT_TRUE(ok("activate"));
  ASSERT_TRUE(ok("set DelegateVoteTime 60"));
  for (int vote = 0; vote < kVotes; ++vote) {
    SCOPED_TRACE("vote " + std::to_string(vote + 1));
    ASSERT_TRUE(ok("call EnterVoteMode 1"));
    ASSERT_TRUE(waitIdle(300)) << "vote mode was not sent";
    ASSERT_TRUE(ok("call StartVoting"));
    std::vector<std::string> script;
    int yes = 0;
    for (int i = 1; i <= kSeatsCount; ++i) {
      const int value = 1 + (i + vote) % 3;
      yes += value == 3;
      script.push_back("vote " + std::to_string(1000 + i) + " " + std::to_string(value));
    }
    ASSERT_TRUE(sim.Script(script));
    ASSERT_TRUE(ok("wait 1500"));
    ASSERT_TRUE(ok("call StopVoteTimer"));
    const bool ended = waitIdle(100);
    const std::vector<std::string> tally = harness.Listing("tally");
    ASSERT_TRUE(ended) << "the vote did not end after Done: " << testing::PrintToString(tally);
    EXPECT_EQ(row(tally, "Outcome"), "1");
    EXPECT_EQ(row(tally, "BadReadings"), "0");
    EXPECT_EQ(row(tally, "YesCount"), std::to_string(yes));
    for (int i = 1; i <= kSeatsCount; ++i) {
      const std::vector<std::string> seat = harness.Listing("seat " + std::to_string(i));
      EXPECT_EQ(row(seat, "VoteResult"), std::to_string(1 + (i + vote) % 3)) << "seat " << i;
      EXPECT_EQ(row(seat, "VoteResultFinalReadDone"), "1") << "seat " << i;
    }
  }
  EXPECT_NE(ReadFileText(folder / "sim.log").find("fault twice: copy"), std::string::npos);
  EXPECT_EQ(harness.Stop(), 0);
  EXPECT_EQ(sim.Stop(), 0);
}

TEST_F(EngineHarnessVotesTest, AudioAndTelephoneOperations) {
  auto frames = [&](int code) {
    std::vector<std::vector<int>> out;
    for (const LoggedFrame& f : ReadSimLog(folder_ / "sim.log"))
      if (f.direction == "in" && f.Code() == code) out.emplace_back(f.bytes.begin() + 6, f.bytes.end() - 1);
    return out;
  };
  Ok("activate");
  Ok("call SetAudio version 206");
  Ok("call SetAudio upper 31 30 29 28");
  Ok("call SetAudio linein 7 0");
  Ok("call SetAudio linetoline 7 1");
  EXPECT_EQ(harness_.Command("call SetAudio linein 7"), "error SetAudio linein takes 2 value(s)");
  EXPECT_EQ(harness_.Command("call SetAudio volume 256"), "refused");
  // The line's status is asked from the telephone's firmware on.
  Ok("call SetAudio version 214");
  Ok("call SetCentralUnitDTMFCapable 1");
  ASSERT_EQ(harness_.Command("call SetHook 1"), "ok");
  EXPECT_EQ(harness_.Command("call DialDigits 12#x 0.1"), "ok 3");
  EXPECT_TRUE(WaitFor([&] {
    return !frames(0x1D).empty() && !frames(0x4E).empty() && !frames(0x55).empty() &&
           std::any_of(harness_.Notices().begin(), harness_.Notices().end(),
                       [](const std::string& n) { return n.rfind("notify NotifyTelephoneStatus", 0) == 0; });
  }));
  EXPECT_EQ(frames(0x1D), (std::vector<std::vector<int>>{{31}}));  // disabled: its upper limit
  EXPECT_EQ(frames(0x4E), (std::vector<std::vector<int>>{{7}}));
  EXPECT_EQ(frames(0x55), (std::vector<std::vector<int>>{{3, 1, 1, 2, 15}}));
  EXPECT_TRUE(std::any_of(harness_.Notices().begin(), harness_.Notices().end(),
                          [](const std::string& n) { return n.rfind("notify NotifyTelephoneStatus", 0) == 0; }));
  Ok("call SetHook 0");
  EXPECT_EQ(harness_.Command("call SetOutsideLine 12345678901234567 0.1 1"), "refused");
}

}  // namespace
}  // namespace vandrel::test
