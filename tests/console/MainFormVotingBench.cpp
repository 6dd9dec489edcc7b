// A vote of 500 voters on a simulated central unit at the line's own speed:
// from Done pressed to the three automatic result files written (the final
// sweep over the line included, and the window's part after the engine's
// vote-finished notice on its own, and how long of it the line was busy),
// the voting tab's refresh for each progress report while the units are read
// and the paint of the grid's visible rows.

#include <QApplication>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "console/MainForm.h"
#include "console/SmallDialogs.h"
#include "controls/ScEditWidget.h"
#include "controls/ScToolButton.h"
#include "database/DataModule3.h"
#include "engine/Regstri.h"
#include "engine/confcont.h"
#include "platform/forms/Application.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "platform/os/SettingsStore.h"
#include "platform/tables/Table.h"
#include "seating/DisplayForm.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using vandrel::test::Ms;

int Fail(const char* what) {
  std::fprintf(stderr, "voting bench: %s\n", what);
  return 1;
}

// Seats 1..voters, each present and voting on unit 1000 + seat, with names
// in no order so that sorting by name costs what it does in a meeting.
void FillVoters(vandrel::test::EngineRig& rig, int voters) {
  rig.FillSeats([&](vandrel::Table& t) {
    for (int i = 0; i < voters; ++i) {
      t.Append();
      t.SetFieldValue("SeatInfoID", i + 1);
      t.SetFieldValue("SeatNumber", i + 1);
      t.SetFieldValue("DelegateUnitID", 1001 + i);
      t.SetFieldValue("LastName", QStringLiteral("Last%1").arg((i * 7919) % voters, 3, 10, QChar(u'0')));
      t.SetFieldValue("FirstName", QStringLiteral("First%1").arg(i));
      t.SetFieldValue("IsPresent", 1);
      t.SetFieldValue("DoesVote", 1);
      t.SetFieldValue("VoteWeight", 1.0);
      t.Post();
    }
  });
}

// The grid's own paint comes after the report (the window is not shown
// here, so no report paints it): its visible rows at the size the tab's
// layout gives it, timed on their own, the slowest of five paints after a
// first one (the tab was painted before the vote, with its fonts).
double SlowestGridPaintMs(QWidget& grid) {
  (void)grid.grab();
  double slowest = 0;
  for (int k = 0; k < 5; ++k) {
    const SteadyClock::time_point paintBegin = SteadyClock::now();
    (void)grid.grab();
    slowest = std::max(slowest, Ms(SteadyClock::now() - paintBegin));
  }
  return slowest;
}

// How much of a stretch of the day the line itself was busy: every byte
// either way between the two times takes ten bit times at 9600 baud.
double LineBusyMs(vandrel::test::EngineRig& rig, double fromTimeOfDay, double toTimeOfDay) {
  std::size_t bytes = 0;
  for (const vandrel::test::LoggedFrame& f : rig.Frames())
    if (f.seconds >= fromTimeOfDay && f.seconds <= toTimeOfDay) bytes += f.bytes.size();
  return bytes * 10 * 1000.0 / 9600;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vandrel;
  using namespace std::chrono_literals;
  test::PrepareTestEnvironment();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Application application;
  dialogseam::ScopedAnswerer boxes([](const dialogseam::BoxQuestion& q) {
    std::fprintf(stderr, "voting bench: box: %s\n", q.text.toUtf8().constData());
    return q.DefaultResult();
  });
  const int kVoters = test::BenchCount(500, 20);

  std::string error;
  if (!OpenSettingsRegistry(test::MakeTempFolder("votingbench") / "QVControl.reg", error)) return Fail(error.c_str());
  const std::filesystem::path exportDir = test::MakeTempFolder("export");
  SettingsStore& registry = OpenedSettingsRegistry();
  registry.WriteInteger("VoteResultDisplayDelayTime", 0);
  registry.WriteString("ReportExportDir", exportDir.string());
  for (const char* name : {"AutoShortResultExport", "AutoLongByNameResultExport", "AutoLongBySeatResultExport"})
    registry.WriteInteger(name, 1);

  MainFormSetup setup;
  setup.openDatabases = false;
  setup.printerCount = 0;
  setup.centralUnitSession = false;
  TMainForm form(nullptr, setup);
  form.Voting().AfterVote().SetPauseAfterPrint(0ms);
  TDisplayForm display(form.Seating());
  std::vector<double> refreshes;
  SteadyClock::time_point finishedAt{};
  double finishedTimeOfDay = 0;
  form.Meeting().SetNoticeHandler([&](EngineNotice notice, std::int32_t a1, std::int32_t a2) {
    switch (notice) {
      case EngineNotice::VoteProgress: {
        const SteadyClock::time_point begin = SteadyClock::now();
        form.Voting().ShowVoteProgress(a1, a2);
        refreshes.push_back(Ms(SteadyClock::now() - begin));
        break;
      }
      case EngineNotice::VoteTimeLeft: form.Voting().ShowVoteTimeLeft(a1, a2); break;
      case EngineNotice::VoteFinished:
        finishedAt = SteadyClock::now();
        finishedTimeOfDay = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
        form.Voting().HandleVoteFinished(a1, a2);
        break;
      case EngineNotice::VoteModeProgress: form.Voting().StepProgressWindow(a1, a2); break;
      default: break;
    }
  });

  int code = 0;
  {
    test::EngineRig rig;
    if (!rig.StartSimulator({"--pace", "--units", "1001-" + std::to_string(1000 + kVoters)}, error))
      return Fail(error.c_str());
    rig.Setup().host = &form.Meeting();
    if (!rig.StartCore(test::EngineRig::Running).Ok()) return Fail("the engine did not start");
    form.AttachEngine(&rig.Engine());
    form.CentralUnitStatus = CU_QUERY_OK;
    form.EnableCentralUnitControls();
    TableSession session;
    TDM3 dm3(session, form.Meeting(), &form.EngineLink(), rig.DataRoot(), test::MakeTempFolder("program"));
    // The window works over these tables until they go.
    form.GiveRunTimeTables(&dm3);
    struct TakeBack {
      TMainForm& form;
      ~TakeBack() { form.GiveRunTimeTables(nullptr); }
    } takeBack{form};
    FillVoters(rig, kVoters);
    for (Table* t : {&dm3.SeatInfoWorkTable, &dm3.SeatInfoForVoteControlTable, &dm3.SeatInfoForBatteryStatusTable})
      t->Refresh();
    rig.Engine().RequestSeatInformationRefresh();
    ConferenceController& engine = rig.Engine();
    auto wait = [&](const std::function<bool()>& done, std::chrono::milliseconds bound) {
      return WaitProcessingEvents(
                 [&] {
                   engine.VoteProgressWanted = true;  // the 500 ms tick's request
                   return done();
                 },
                 nullptr, bound) == WaitResult::Done;
    };

    form.Voting().VoteControlStartVoteModeScToolButtonClick(form.Voting().VoteControlStartVoteModeScToolButton);
    if (!form.Voting().VoteModeActive() || !wait([] { return ProgressBarForm == nullptr; }, 120s))
      return Fail("vote mode did not reach every unit");
    form.Voting().VoteTimeEdit->setText(QStringLiteral("30:00"));
    form.Voting().VoteTimeEditExit(form.Voting().VoteTimeEdit);
    form.Voting().VoteControlStartVoteScToolButtonClick(form.Voting().VoteControlStartVoteScToolButton);
    std::vector<std::string> votes;
    for (int i = 0; i < kVoters; ++i)
      votes.push_back("vote " + std::to_string(1001 + i) + " " + std::to_string(1 + i % 3));
    if (!rig.Simulator().Script(votes, 30s)) return Fail("the votes were not scripted");
    refreshes.clear();
    if (!wait(
            [&] {
              VoteTally t{};
              engine.GetVoteTally(t);
              return t.VotesCast >= kVoters;
            },
            180s))
      return Fail("the votes were not all read");

    // The grid's own paint comes after the report (the window is not shown
    // here, so no report paints it): its visible rows at the size the tab's
    // layout gives it, timed on their own, the slowest of five paints after a
    // first one (the tab was painted before the vote, with its fonts).
    const double gridPaintMs = SlowestGridPaintMs(*form.Voting().VotingScDBGrid);

    const double doneTimeOfDay = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    const SteadyClock::time_point done = SteadyClock::now();
    form.Voting().VoteControlVotingDoneScToolButtonClick(form.Voting().VoteControlVotingDoneScToolButton);
    if (!wait([&] { return form.Voting().VoteResultFilesWritten().size() == 3; }, 180s)) return Fail("no result files");
    const SteadyClock::time_point filed = SteadyClock::now();

    std::printf("vote_done_to_files_ms %.1f ms\n", Ms(filed - done));
    std::printf("vote_finished_to_files_ms %.1f ms\n", Ms(filed - finishedAt));
    // How much of Done to the engine's vote-finished notice the line itself was busy.
    std::printf("vote_done_to_finished_ms %.1f ms\n", Ms(finishedAt - done));
    std::printf("vote_done_line_busy_ms %.1f ms\n", LineBusyMs(rig, doneTimeOfDay, finishedTimeOfDay));
    if (refreshes.empty()) {
      code = Fail("no progress report arrived");
    } else {
      std::sort(refreshes.begin(), refreshes.end());
      std::printf("vote_grid_refresh_ms %.1f ms\n", refreshes.back());
      std::printf("vote_grid_refresh_median_ms %.1f ms\n", refreshes[refreshes.size() / 2]);
      std::printf("vote_grid_paint_ms %.1f ms\n", gridPaintMs);
    }
    form.Voting().VoteControlStopVoteModeScToolButtonClick(nullptr);
    form.Meeting().SetNoticeHandler({});
    rig.Stop();
    form.AttachEngine(nullptr);
  }
  CloseSettingsRegistry();
  return code;
}
