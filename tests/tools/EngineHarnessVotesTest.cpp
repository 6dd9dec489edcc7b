// A vote through the engine harness against the simulated central unit: the
// operations as call lines, the tally and seat listings, a bad reading
// entered by hand, and the time-left and finish notices.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
  bool WaitIdle() {
    for (int i = 0; i < 100; ++i) {
      if (harness_.Command("call GetVoteState") == "ok 0") return true;
      harness_.Command("wait 100");
    }
    return false;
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
  Ok("wait 3500");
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
  harness_.Command("wait 100");
  EXPECT_TRUE(harness_.Noticed("notify NotifyVoteFinished 0 0"));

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
  Ok("call SetCentralUnitDTMFCapable 1");
  ASSERT_EQ(harness_.Command("call SetHook 1"), "ok");
  EXPECT_EQ(harness_.Command("call DialDigits 12#x 0.1"), "ok 3");
  Ok("wait 1200");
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
