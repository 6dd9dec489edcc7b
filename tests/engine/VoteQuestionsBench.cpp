// The questions a vote leaves the operator on a line that loses replies,
// every unit in contact: bad readings left after the final sweep, which he
// settles by hand. A hall of 100 seats over the simulator at 5 % faults,
// stepped as the engine test of the same hall (thirty passes in the time, a
// third of the delegates pressing Yes), over 20 seeds: the questions per
// vote on average and at most. Then 500 seats over the paced line at 5 %
// faults with a 30 s time and the engine running on its own: the questions
// of that vote. Each lost reply costs a real second, so this is no test.

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace {

using namespace vandrel;
using namespace std::chrono_literals;

std::vector<test::VoterSeat> Hall(int seats) {
  std::vector<test::VoterSeat> hall;
  for (int i = 0; i < seats; ++i) hall.push_back({i + 1, 1001 + i, 1, 1, 1.0});
  return hall;
}

std::vector<std::string> Presses(int seats) {
  std::vector<std::string> presses;
  for (int seat = 1; seat <= seats; seat += 3) presses.push_back("vote " + std::to_string(1000 + seat) + " 3");
  return presses;
}

// The stepped hall at one seed: the bad readings left once the final sweep
// is through; negative when the vote could not be run.
int SteppedQuestions(int seats, int seed) {
  test::EngineRig rig;
  std::string error;
  if (!rig.StartSimulator(
          {"--units", "1001-" + std::to_string(1000 + seats), "--fault-rate", "0.05", "--seed", std::to_string(seed)},
          error))
    return -1;
  rig.AddVoters(Hall(seats));
  if (!rig.StartCore(test::EngineRig::Stepped).Ok()) return -1;
  ConferenceController& engine = rig.Engine();
  rig.Host().status.SetVoteModeActive(true);
  engine.Activate();
  engine.EnterVoteMode(true);
  const auto until = std::chrono::steady_clock::now() + 120s;
  while (engine.GetVoteState() != VOTE_STATE_IDLE && std::chrono::steady_clock::now() < until) engine.Pass();
  engine.SetDelegateVoteTime(30, false);
  engine.StartVoting();
  rig.Simulator().Script(Presses(seats));
  for (int i = 0; i < 30; ++i) engine.Pass();
  engine.StopVoteTimer();
  for (int i = 0; i < 60 && engine.GetVoteState() != VOTE_STATE_IDLE; ++i) engine.Pass();
  VoteTally t;
  engine.GetVoteTally(t);
  rig.Stop();
  return t.BadReadings;
}

// The paced hall with the engine running: the bad readings once the final
// sweep has left them unchanged for five seconds (or the vote ended).
int PacedQuestions(int seats, int voteSeconds) {
  test::EngineRig rig;
  std::string error;
  if (!rig.StartSimulator(
          {"--pace", "--units", "1001-" + std::to_string(1000 + seats), "--fault-rate", "0.05", "--seed", "1"}, error))
    return -1;
  rig.AddVoters(Hall(seats));
  test::RecordingHost& host = rig.Host();
  host.status.SetVoteModeActive(true);
  if (!rig.StartCore().Ok()) return -1;
  ConferenceController& engine = rig.Engine();
  engine.Activate();
  engine.EnterVoteMode(true);
  WaitProcessingEvents([&] { return engine.GetVoteState() == VOTE_STATE_IDLE; }, &engine, 300s);
  engine.SetDelegateVoteTime(voteSeconds, false);
  rig.Simulator().Script(Presses(seats));
  engine.StartVoting();
  WaitProcessingEvents([] { return false; }, &engine, std::chrono::seconds(voteSeconds));
  engine.StopVoteTimer();
  int last = -1, still = 0;
  VoteTally t;
  for (int i = 0; i < 300 && host.Count(EngineNotice::VoteFinished) == 0 && still < 5; ++i) {
    WaitProcessingEvents([] { return false; }, &engine, 1s);
    engine.GetVoteTally(t);
    still = t.FinalPhase != 0 && t.BadReadings == last ? still + 1 : 0;
    last = t.BadReadings;
  }
  engine.GetVoteTally(t);
  engine.Deactivate();
  rig.Stop();
  return t.BadReadings;
}

}  // namespace

int main(int argc, char** argv) {
  test::PrepareTestEnvironment();
  QCoreApplication app(argc, argv);
  const int seeds = test::BenchCount(20, 1);
  const int hall = test::BenchCount(100, 20);
  int total = 0, most = 0;
  bool ran = true;
  for (int seed = 1; seed <= seeds; ++seed) {
    const int q = SteppedQuestions(hall, seed);
    ran = ran && q >= 0;
    total += std::max(q, 0);
    most = std::max(most, q);
  }
  std::printf("lossy_hall_100_questions_per_vote %.2f count\n", double(total) / seeds);
  std::printf("lossy_hall_100_questions_most %d count\n", most);
  const int paced = PacedQuestions(test::BenchCount(500, 20), test::BenchCount(30, 5));
  std::printf("lossy_paced_500_questions_per_vote %d count\n", paced);
  test::BenchCheck("lossy_votes_ran", ran && paced >= 0);
  return test::BenchExitCode();
}
