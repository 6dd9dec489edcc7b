// The main thread's busiest 500 ms during a 500-seat vote against the
// simulated central unit paced at 9600 baud: the main window in vote mode on
// the engine's call queue, its 500 ms tick asking for vote progress and its
// 100 ms timer running, every queued call of the engine delivered. Each
// 500 ms period adds up the time the main thread spent handling events.

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "console/MainForm.h"
#include "engine/Regstri.h"
#include "engine/confcont.h"
#include "engine/vclsynch.h"
#include "platform/forms/Application.h"
#include "platform/forms/StdControls.h"
#include "platform/os/MainThread.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

// Brings up settings registry, simulator, engine and form in that order, then polls the event loop
// through one vote and prints the figures. A setup step that fails returns 1. A vote that outlasts
// its bound still prints and returns 0, with tick_vote_finished at 0.
int main(int argc, char** argv) {
  using namespace vandrel;
  using namespace std::chrono_literals;
  using Steady = std::chrono::steady_clock;
  const int kSeats = test::BenchCount(500, 20);

  test::PrepareTestEnvironment();
  // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string error;
  if (!OpenSettingsRegistry(test::MakeTempFolder("tickbench") / "QVControl.reg", error)) {
    std::fprintf(stderr, "bench-MainFormTick: %s\n", error.c_str());
    return 1;
  }
  test::EngineRig rig;
  if (!rig.StartSimulator({"--pace", "--units", "1001-" + std::to_string(1000 + kSeats)}, error)) {
    std::fprintf(stderr, "bench-MainFormTick: %s\n", error.c_str());
    return 1;
  }
  std::vector<test::VoterSeat> seats;
  // Seat i + 1 sits on unit 1001 + i: with 500 seats, seat 1 has unit 1001 and seat 500 has unit
  // 1500, the same range the simulator was started with.
  for (int i = 0; i < kSeats; ++i) seats.push_back({i + 1, 1001 + i, 1, 1, 1.0});
  rig.AddVoters(seats);
  rig.Host().status.SetVoteModeActive(true);
  if (!rig.StartCore().Ok()) {
    std::fprintf(stderr, "bench-MainFormTick: the engine did not start\n");
    return 1;
  }

  Application application;
  MainFormSetup setup;
  setup.openDatabases = false;
  setup.centralUnitSession = false;
  setup.printerCount = 0;
  TMainForm form(nullptr, setup);
  form.AttachEngine(&rig.Engine());
  form.Status().SetVoteModeActive(true);
  form.Status().SetConferenceState(ConferenceStatus::kRunning);
  form.MainFormTimer->SetEnabled(true);
  VCLSynchThread& calls = rig.Calls();
  int ticks = 0;
  // Captures ticks and form by reference, so the timer must not fire once either is gone. Counting
  // starts here, before vote mode is entered, so tick_ticks covers more than the vote.
  calls.OnTick = [&] {
    ++ticks;
    form.HandlePeriodicTick();
  };
  calls.TickTimer().start();

  ConferenceController& engine = rig.Engine();
  engine.Activate();
  engine.EnterVoteMode(true);
  WaitProcessingEvents([&] { return engine.GetVoteState() == VOTE_STATE_IDLE; }, &engine, 300s);
  engine.SetDelegateVoteTime(3, false);
  // Only every third unit gets a vote: 1001, 1004 and so on, 167 of 500.
  for (int i = 0; i < kSeats; i += 3)
    rig.Simulator().Send("vote " + std::to_string(1001 + i) + " " + std::to_string(1 + i % 3));

  // The vote: the main thread's busy time per 500 ms period.
  const int progressBefore = rig.Host().Count(EngineNotice::VoteProgress);
  std::map<long, double> busy;
  const Steady::time_point start = Steady::now();
  engine.StartVoting();
  while (rig.Host().Count(EngineNotice::VoteFinished) == 0 && Steady::now() - start < 300s) {
    const Steady::time_point before = Steady::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const Steady::time_point after = Steady::now();
    // A pass is booked whole to the period it began in: one starting at 1234 ms goes to period 2,
    // and one starting at 490 ms and lasting 30 ms counts fully in period 0.
    busy[static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(before - start).count() / 500)] +=
        std::chrono::duration<double, std::milli>(after - before).count();
    // The sleep lies outside the two clock readings, so idle time is not counted as busy.
    std::this_thread::sleep_for(1ms);
  }
  const double voteSeconds = std::chrono::duration<double>(Steady::now() - start).count();
  double busiest = 0;
  for (const auto& [period, ms] : busy) busiest = std::max(busiest, ms);

  std::printf("tick_busiest_ms %.2f ms\n", busiest);
  std::printf("tick_vote_seconds %.2f s\n", voteSeconds);
  std::printf("tick_progress_updates %ld count\n",
              static_cast<long>(rig.Host().Count(EngineNotice::VoteProgress) - progressBefore));
  std::printf("tick_ticks %d count\n", ticks);
  std::printf("tick_vote_finished %d bool\n", rig.Host().Count(EngineNotice::VoteFinished) > 0 ? 1 : 0);

  // The tick stops before the form loses its engine, since each tick calls into the form. The form
  // is also destroyed before the rig that supplies the timer.
  calls.TickTimer().stop();
  form.AttachEngine(nullptr);
  engine.Deactivate();
  rig.Stop();
  CloseSettingsRegistry();
  return 0;
}
