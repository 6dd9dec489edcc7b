// A 500-seat vote against the simulated central unit paced at 9600 baud: the
// vote-mode transfer; the time from StartVoting to NotifyVoteFinished, the
// operator pressing Done two seconds into the vote; and the time from Done to
// NotifyVoteFinished, the final sweep. Each time stands beside the line's own
// limit for the frames exchanged in it (bits on the wire / 9600) and its
// ratio to that limit.
//
// With --call the vote runs with a call in progress: the central unit has
// the telephone (firmware 2.14), "Central unit DTMF capable" is on and the
// line is off hook before vote mode, so the engine asks the line's state at
// every status poll through the vote; the figures' names then end in
// "_call". The vote's time beside the same run without it is what the
// line's requests cost the vote. With --call-lost the call is the same but
// the central unit answers none of the line's requests (their replies lost):
// the figures' names end in "_call_lost", and the vote's time beside the run
// without a call is what a silent line costs it.
//
// Then the operator's Reset after the finished vote: the time from Reset to
// the end of the new transfer's first round (the notice on which the window
// offers Vote), on the same 500 seats and on a hall of 48 of its own.

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/CentralUnitParameters.h"
#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace {

using namespace vandrel;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

using vandrel::test::LocalSecondsOfDay;

// Bytes on the wire, both ways, logged between two times of day; ten bits a byte.
double LineSeconds(const fs::path& log, double from, double to) {
  std::size_t bytes = 0;
  for (const test::LoggedFrame& f : test::ReadSimLog(log)) {
    if (f.direction != "in" && f.direction != "out") continue;
    if (f.seconds < 0 || f.seconds < from || f.seconds > to) continue;
    bytes += f.bytes.size();
  }
  return double(bytes) * 10 / 9600;
}

// The line-status requests the central unit received between two times of day.
std::size_t LineStatusRequests(const fs::path& log, double from, double to) {
  std::size_t n = 0;
  for (const test::LoggedFrame& f : test::ReadSimLog(log))
    n += f.direction == "in" && f.seconds >= from && f.seconds <= to && f.Code() == CU_CMD_TELEPHONE_STATUS ? 1 : 0;
  return n;
}

// The first-round ends the engine has told (VoteModeProgress with arg2 1).
long FirstRoundEnds(const test::RecordingHost& host) {
  long ends = 0;
  for (const auto& [sent, end] : host.Arguments(EngineNotice::VoteModeProgress)) ends += end == 1 ? 1 : 0;
  return ends;
}

// The operator's Reset after a finished vote, as the voting tab gives it: the
// vote reset and a repeating transfer started; seconds until its first
// round's end is told (negative when it is not told in time). The transfer
// is stopped after.
double ResetToFirstRoundEnd(ConferenceController& engine, const test::RecordingHost& host) {
  const long before = FirstRoundEnds(host);
  const auto reset = Steady::now();
  engine.ResetVote();
  engine.EnterVoteMode(false);
  const bool told =
      WaitProcessingEvents([&] { return FirstRoundEnds(host) > before; }, &engine, 300s) == WaitResult::Done;
  const double seconds = std::chrono::duration<double>(Steady::now() - reset).count();
  engine.StopVoteModeTransfer();
  return told ? seconds : -1.0;
}

// A hall of its own: a vote with a few casts, ended by the timer's stop, then
// the Reset measured. Negative when a step did not come.
double ResetInAHallOf(int seatCount) {
  test::EngineRig rig;
  std::string error;
  if (!rig.StartSimulator({"--pace", "--units", "1001-" + std::to_string(1000 + seatCount)}, error)) {
    std::fprintf(stderr, "bench-ConferenceVotes: %s\n", error.c_str());
    return -1.0;
  }
  std::vector<test::VoterSeat> seats;
  for (int i = 0; i < seatCount; ++i) seats.push_back({i + 1, 1001 + i, 1, 1, 1.0});
  rig.AddVoters(seats);
  test::RecordingHost& host = rig.Host();
  host.status.SetVoteModeActive(true);
  if (const ConferenceCoreStatus started = rig.StartCore(); !started.Ok()) {
    std::fprintf(stderr, "bench-ConferenceVotes: %s\n", started.detail.c_str());
    return -1.0;
  }
  ConferenceController& engine = rig.Engine();
  engine.Activate();
  engine.EnterVoteMode(true);
  WaitProcessingEvents([&] { return engine.GetVoteState() == VOTE_STATE_IDLE; }, &engine, 300s);
  engine.SetDelegateVoteTime(60, false);
  for (int i = 0; i < seatCount; i += 7)
    rig.Simulator().Send("vote " + std::to_string(1001 + i) + " " + std::to_string(1 + i % 3));
  engine.StartVoting();
  engine.StopVoteTimer();
  const bool finished = WaitProcessingEvents([&] { return host.Count(EngineNotice::VoteFinished) > 0; }, &engine,
                                             300s) == WaitResult::Done;
  const double seconds = finished ? ResetToFirstRoundEnd(engine, host) : -1.0;
  engine.Deactivate();
  rig.Stop();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  test::PrepareTestEnvironment();
  QCoreApplication app(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool lost = mode == "--call-lost";
  const bool call = lost || mode == "--call";
  const char* const suffix = lost ? "_call_lost" : call ? "_call" : "";
  test::EngineRig rig;
  std::string error;
  const int kSeats = test::BenchCount(500, 20);
  std::vector<std::string> simOptions{"--pace", "--units", "1001-" + std::to_string(1000 + kSeats)};
  CentralUnitParameters parameters;
  if (call) {
    simOptions.insert(simOptions.end(), {"--firmware", "2.14"});
    parameters.CentralUnitVersion = 214;
    rig.Setup().parameters = &parameters;
  }
  if (!rig.StartSimulator(simOptions, error)) {
    std::fprintf(stderr, "bench-ConferenceVotes: %s\n", error.c_str());
    return 1;
  }
  std::vector<test::VoterSeat> seats;
  for (int i = 0; i < kSeats; ++i) seats.push_back({i + 1, 1001 + i, 1, 1, 1.0});
  rig.AddVoters(seats);
  test::RecordingHost& host = rig.Host();
  host.status.SetVoteModeActive(true);
  const ConferenceCoreStatus started = rig.StartCore();
  if (!started.Ok()) {
    std::fprintf(stderr, "bench-ConferenceVotes: %s\n", started.detail.c_str());
    return 1;
  }
  const fs::path log = rig.SimLog();
  test::CuSimProcess& sim = rig.Simulator();
  ConferenceController* engine = &rig.Engine();
  engine->Activate();
  if (call) {
    engine->CentralUnitDTMFCapable = true;
    if (!engine->SetHook(1)) {
      std::fprintf(stderr, "bench-ConferenceVotes: the line was not taken off hook\n");
      return 1;
    }
    if (lost && !sim.Script({"answer-line off"})) {
      std::fprintf(stderr, "bench-ConferenceVotes: the line-status replies were not stopped\n");
      return 1;
    }
  }

  const auto transfer0 = Steady::now();
  engine->EnterVoteMode(true);
  WaitProcessingEvents([&] { return engine->GetVoteState() == VOTE_STATE_IDLE; }, engine, 300s);
  const double transferSeconds = std::chrono::duration<double>(Steady::now() - transfer0).count();

  engine->SetDelegateVoteTime(60, false);
  for (int i = 0; i < kSeats; i += 7) sim.Send("vote " + std::to_string(1001 + i) + " " + std::to_string(1 + i % 3));
  const double t0 = LocalSecondsOfDay(std::chrono::system_clock::now());
  const auto start = Steady::now();
  engine->StartVoting();
  WaitProcessingEvents([] { return false; }, engine, 2s);
  const double tDone = LocalSecondsOfDay(std::chrono::system_clock::now());
  const auto done = Steady::now();
  engine->StopVoteTimer();
  WaitProcessingEvents([&] { return host.Count(EngineNotice::VoteFinished) > 0; }, engine, 300s);
  const auto finished = Steady::now();
  const double voteSeconds = std::chrono::duration<double>(finished - start).count();
  const double sweepSeconds = std::chrono::duration<double>(finished - done).count();
  const double t1 = LocalSecondsOfDay(std::chrono::system_clock::now());
  VoteTally tally;
  engine->GetVoteTally(tally);
  const double line = LineSeconds(log, t0, t1);
  const double sweepLine = LineSeconds(log, tDone, t1);

  std::printf("vote_mode_transfer_500%s %.2f s\n", suffix, transferSeconds);
  std::printf("start_to_vote_finished_500%s %.2f s\n", suffix, voteSeconds);
  std::printf("vote_line_limit_500%s %.2f s\n", suffix, line);
  std::printf("vote_ratio_to_line_limit%s %.3f ratio\n", suffix, line > 0 ? voteSeconds / line : 0.0);
  std::printf("done_to_vote_finished_500%s %.2f s\n", suffix, sweepSeconds);
  std::printf("final_sweep_line_limit_500%s %.2f s\n", suffix, sweepLine);
  std::printf("final_sweep_ratio_to_line_limit%s %.3f ratio\n", suffix, sweepLine > 0 ? sweepSeconds / sweepLine : 0.0);
  std::printf("vote_line_status_requests%s %zu count\n", suffix, LineStatusRequests(log, t0, t1));
  std::printf("vote_finished%s %d bool\n", suffix, host.Count(EngineNotice::VoteFinished) > 0 ? 1 : 0);
  std::printf("vote_readings_done%s %d count\n", suffix, tally.ReadingsDone);
  std::printf("vote_votes_cast%s %d count\n", suffix, tally.VotesCast);

  const double reset500 = ResetToFirstRoundEnd(*engine, host);
  engine->Deactivate();
  rig.Stop();
  std::printf("reset_to_first_round_end_500%s %.2f s\n", suffix, reset500);
  // The small hall runs without the call: its figure is the Reset's alone.
  const double reset48 = call ? 0.0 : ResetInAHallOf(test::BenchCount(48, 8));
  if (!call) std::printf("reset_to_first_round_end_48 %.2f s\n", reset48);
  test::BenchCheck("reset_first_round_end_told", reset500 >= 0 && reset48 >= 0);
  return test::BenchExitCode();
}
