// Crash consistency of the engine's writes: the engine harness is killed with
// SIGKILL at a kill point in a vote pass or a speaker-list post, and the table
// files it leaves hold the state before the interrupted change or after it,
// never a part of it. The files are read back as the next start would read
// them (sqlite3 rolls back what was not committed), then the harness starts
// again on the same data.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"
#include "tests/tools/HarnessProcess.h"

namespace vandrel::test {
namespace {

namespace fs = std::filesystem;

// seat,unit,first,last,organisation,function,doesvote,weight,present
const char* const kKillSeats =
    "1,1001,Ann,Lee,Red,Member,1,1,1\n"
    "2,1002,Bo,Ng,Red,Member,1,1,1\n"
    "3,1003,Cy,Ox,Blue,Member,1,1,1\n"
    "4,1004,Di,Po,Blue,Member,1,1,1\n";

class EngineHarnessKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder("kills");
    WriteFileText(folder_ / "seats.csv", kKillSeats);
  }
  void TearDown() override {
    harness_.Stop();
    sim_.Stop();
  }

  // A fresh central unit and no data: each case starts from nothing.
  void StartOver() {
    sim_.Stop();
    fs::remove_all(folder_ / "data");
    std::string error;
    ASSERT_TRUE(sim_.Start({"--units", "1001-1010", "--log", (folder_ / "sim.log").string()}, error)) << error;
  }
  // Starts the harness with a kill point (or a seed, variable
  // VANDREL_KILL_SEED) armed in its environment only.
  void StartHarness(const std::string& killPoint, const char* variable = "VANDREL_KILL_POINT") {
    if (!killPoint.empty()) ::setenv(variable, killPoint.c_str(), 1);
    std::string error;
    const bool started = harness_.Start({"--port", sim_.SlavePath(), "--data", (folder_ / "data").string(), "--seats",
                                         (folder_ / "seats.csv").string()},
                                        error);
    ::unsetenv(variable);
    ASSERT_TRUE(started) << error;
  }
  void Ok(const std::string& command) { ASSERT_EQ(harness_.Command(command), "ok") << command; }
  // Lets the harness run until it dies; its exit status.
  int RunUntilKilled() {
    for (int i = 0; i < 200; ++i)
      if (harness_.Command("wait 50", std::chrono::seconds(5)) != "ok") break;
    return harness_.Stop();
  }
  std::string Sql(const std::string& file, const std::string& query) {
    const fs::path path = folder_ / "data" / "Vandrel" / "QVDB3" / file;
    return RunCommand("sqlite3 -cmd '.timeout 5000' -separator '|' '" + path.string() + "' \"" + query + "\"").output;
  }

  fs::path folder_;
  CuSimProcess sim_;
  HarnessProcess harness_;
};

// A pass reads every seat and commits the readings once: a kill between two
// seats leaves none of them, a kill after the commit leaves all of them.
TEST_F(EngineHarnessKillTest, AVotePassIsWrittenWholeOrNotAtAll) {
  const struct {
    const char* point;
    const char* seats;  // SeatNumber|VotingUnitIsInVoteMode|VoteResultString per seat
  } cases[] = {
      {"vote.pass.seat#2", "1|0|\n2|0|\n3|0|\n4|0|\n"},
      {"vote.pass.seat#4", "1|0|\n2|0|\n3|0|\n4|0|\n"},
      {"vote.pass.committed#1", "1|1|Yes\n2|1|No\n3|1|Abstain\n4|1|Yes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    StartOver();
    StartHarness(c.point);
    Ok("votemode on");
    Ok("activate");
    Ok("call EnterVoteMode 1");
    for (int i = 0; i < 100 && harness_.Command("call GetVoteState") != "ok 0"; ++i) harness_.Command("wait 100");
    Ok("set DelegateVoteTime 30");
    ASSERT_TRUE(sim_.Script({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"}));
    Ok("call StartVoting");
    EXPECT_EQ(RunUntilKilled(), 128 + SIGKILL);
    EXPECT_EQ(Sql("SeatInformation.DB", "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(Sql("SeatInformation.DB",
                  "SELECT SeatNumber, VotingUnitIsInVoteMode, VoteResultString FROM SeatInformation "
                  "ORDER BY SeatNumber"),
              c.seats);
    // The next start opens the same files and runs a vote on them.
    StartHarness("");
    Ok("votemode on");
    Ok("activate");
    Ok("call EnterVoteMode 1");
    EXPECT_EQ(harness_.Stop(), 0);
  }
}

// A request is listed by one row written whole, or not listed at all.
TEST_F(EngineHarnessKillTest, ASpeakerListPostIsWholeOrAbsent) {
  const struct {
    const char* point;
    const char* rows;
  } cases[] = {
      {"speaker-list.before-post#2", "1|1001|1|Ann Lee|Red|Member\n"},
      {"speaker-list.posted#2", "1|1001|1|Ann Lee|Red|Member\n2|1003|1|Cy Ox|Blue|Member\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    StartOver();
    StartHarness(c.point);
    Ok("set SpeakerListControl 1 0");
    Ok("activate");
    Ok("conference start");
    Ok("wait 300");
    ASSERT_TRUE(sim_.Script({"request 1001", "request 1003"}));
    EXPECT_EQ(RunUntilKilled(), 128 + SIGKILL);
    EXPECT_EQ(Sql("SpeakerList.db", "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(Sql("SpeakerList.db",
                  "SELECT EntryOrderNumber, DelegateUnitID, ListPlaceActive, DelegateName, DelegateOrganisation, "
                  "DelegateFunction FROM SpeakerList ORDER BY EntryOrderNumber"),
              c.rows);
  }
}

// Killed at a moment drawn from a seed among all the points the vote passes
// through: whatever the moment, every seat holds the same pass.
TEST_F(EngineHarnessKillTest, AVoteKilledAtASeededMomentHoldsWholePasses) {
  for (int seed = 1; seed <= 6; ++seed) {
    const std::string value = std::to_string(seed) + "/10";
    SCOPED_TRACE("VANDREL_KILL_SEED=" + value);
    StartOver();
    StartHarness(value, "VANDREL_KILL_SEED");
    // Until the kill comes the vote goes on; once it has come, nothing answers.
    for (const char* command : {"votemode on", "activate", "call EnterVoteMode 1"}) harness_.Command(command);
    for (int i = 0; i < 50 && harness_.Command("call GetVoteState") == "ok 1"; ++i) harness_.Command("wait 100");
    harness_.Command("set DelegateVoteTime 30");
    sim_.Script({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"});
    harness_.Command("call StartVoting");
    // A moment later than the vote's passes within the bound never comes;
    // the harness then ends normally.
    const int status = RunUntilKilled();
    EXPECT_TRUE(status == 128 + SIGKILL || status == 0) << status;
    EXPECT_EQ(Sql("SeatInformation.DB", "PRAGMA integrity_check"), "ok\n");
    const std::string seats = Sql("SeatInformation.DB",
                                  "SELECT SeatNumber, VotingUnitIsInVoteMode, VoteResultString FROM SeatInformation "
                                  "ORDER BY SeatNumber");
    // Killed while the harness was still copying its tables in: no seat table yet.
    if (seats.empty() || seats.find("no such table") != std::string::npos) continue;
    // Otherwise every seat is in the same state: loaded, reset for the vote,
    // or read by a whole pass.
    const char* const states[] = {"1||\n2||\n3||\n4||\n", "1|0|\n2|0|\n3|0|\n4|0|\n",
                                  "1|1|Yes\n2|1|No\n3|1|Abstain\n4|1|Yes\n"};
    EXPECT_TRUE(std::count(std::begin(states), std::end(states), seats) == 1) << seats;
  }
}

}  // namespace
}  // namespace vandrel::test
