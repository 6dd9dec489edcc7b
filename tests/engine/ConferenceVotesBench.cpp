// A 500-seat vote against the simulated central unit paced at 9600 baud: the
// vote-mode transfer, and the time from StartVoting to NotifyVoteFinished
// after the timer stops, with its ratio to the line's own limit for the
// frames exchanged in that time (bits on the wire / 9600).

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>

#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "platform/tables/Table.h"
#include "tests/engine/CuSimProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace vandrel;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kSeats = 500;

class BenchHost : public SimpleConferenceHost {
 public:
  void HandleEngineNotice(EngineNotice notice, std::int32_t, std::int32_t) override {
    if (notice == EngineNotice::VoteFinished) finished = true;
  }
  bool finished = false;
};

double LocalSecondsOfDay(std::chrono::system_clock::time_point t) {
  std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&s, &tm);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count() % 1000000;
  return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + micros / 1e6;
}

// Bytes on the wire, both ways, logged between two times of day; ten bits a byte.
double LineSeconds(const fs::path& log, double from, double to) {
  std::istringstream in(test::ReadFileText(log));
  std::size_t bytes = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(0, line.find(" ; ")));
    std::string date, time, direction;
    words >> date >> time >> direction;
    if (direction != "in" && direction != "out") continue;
    int h = 0, m = 0;
    double s = 0;
    if (std::sscanf(time.c_str(), "%d:%d:%lf", &h, &m, &s) != 3) continue;
    const double at = h * 3600 + m * 60 + s;
    if (at < from || at > to) continue;
    for (std::string b; words >> b;) ++bytes;
  }
  return double(bytes) * 10 / 9600;
}

}  // namespace

int main(int argc, char** argv) {
  test::PrepareTestEnvironment();
  QCoreApplication app(argc, argv);
  const fs::path folder = test::MakeTempFolder("bench");
  const fs::path log = folder / "sim.log";
  test::CuSimProcess sim;
  std::string error;
  if (!sim.Start({"--pace", "--units", "1001-1500", "--log", log.string()}, error)) {
    std::fprintf(stderr, "bench-ConferenceVotes: %s\n", error.c_str());
    return 1;
  }
  if (!CentralUnitPortHandle.OpenDevice(sim.SlavePath())) {
    std::fprintf(stderr, "bench-ConferenceVotes: %s\n", CentralUnitPortHandle.LastError().c_str());
    return 1;
  }
  const fs::path root = folder / "data";
  fs::create_directories(root);
  for (const char* file : {kSpeakerListFile, kReplyListFile, kSeatInformationFile})
    fs::copy_file(test::BinDir() / "DBWork" / file, root / file);
  {
    TableSession session;
    Table t(session);
    t.SetDatabaseName(root);
    t.SetTableName(kSeatInformationFile);
    t.Open();
    for (int i = 0; i < kSeats; ++i) {
      t.Append();
      t.SetFieldValue("SeatInfoID", i + 1);
      t.SetFieldValue("SeatNumber", i + 1);
      t.SetFieldValue("DelegateUnitID", 1001 + i);
      t.SetFieldValue("IsPresent", 1);
      t.SetFieldValue("DoesVote", 1);
      t.SetFieldValue("VoteWeight", 1.0);
      t.Post();
    }
  }

  auto link = std::make_unique<sercomm>(false);
  link->SetPortActive(true, false);
  auto calls = std::make_unique<VCLSynchThread>();
  BenchHost host;
  host.status.SetVoteModeActive(true);
  ConferenceEngineSetup setup;
  setup.link = link.get();
  setup.calls = calls.get();
  setup.host = &host;
  setup.dataRoot = root;
  auto engine = std::make_unique<ConferenceController>(false, std::move(setup));
  engine->Activate();

  const auto transfer0 = Steady::now();
  engine->EnterVoteMode(true);
  WaitProcessingEvents([&] { return engine->GetVoteState() == VOTE_STATE_IDLE; }, engine.get(), 300s);
  const double transferSeconds = std::chrono::duration<double>(Steady::now() - transfer0).count();

  engine->SetDelegateVoteTime(2, false);
  for (int i = 0; i < kSeats; i += 7) sim.Send("vote " + std::to_string(1001 + i) + " " + std::to_string(1 + i % 3));
  const double t0 = LocalSecondsOfDay(std::chrono::system_clock::now());
  const auto start = Steady::now();
  engine->StartVoting();
  WaitProcessingEvents([&] { return host.finished; }, engine.get(), 300s);
  const double voteSeconds = std::chrono::duration<double>(Steady::now() - start).count();
  const double t1 = LocalSecondsOfDay(std::chrono::system_clock::now());
  VoteTally tally;
  engine->GetVoteTally(tally);
  const double line = LineSeconds(log, t0, t1);

  std::printf("vote_mode_transfer_500 %.2f s\n", transferSeconds);
  std::printf("start_to_vote_finished_500 %.2f s\n", voteSeconds);
  std::printf("vote_line_limit_500 %.2f s\n", line);
  std::printf("vote_ratio_to_line_limit %.3f ratio\n", line > 0 ? voteSeconds / line : 0.0);
  std::printf("vote_finished %d bool\n", host.finished ? 1 : 0);
  std::printf("vote_readings_done %d count\n", tally.ReadingsDone);
  std::printf("vote_votes_cast %d count\n", tally.VotesCast);

  engine->Deactivate();
  engine.reset();
  calls.reset();
  link.reset();
  CentralUnitPortHandle.Close();
  sim.Stop();
  return 0;
}
