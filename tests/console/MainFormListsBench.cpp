// A delegate's key press until its row shows in the main window's speaker
// list tab: the window over its databases with 500 seats, its engine on the
// simulated central unit answering at the line's own speed. Then the
// operator's arrow key in the delegate list's grid until its current row
// moves, over 500 delegates.

#include <QApplication>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QKeyEvent>

#include "console/DelegateListTab.h"
#include "console/MainForm.h"
#include "console/ProgramWindows.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"  // completes the grid widget's editor
#include "controls/ScPageControlWidget.h"
#include "database/DataModule1.h"
#include "database/DataModule3.h"
#include "engine/Regstri.h"
#include "engine/confcont.h"
#include "platform/forms/Application.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"

// Measures two delays a user would notice and prints mean, maximum and sample count for each. A
// simulated central unit is started first, then the settings registry, the serial port setting and
// the main window, whose engine must have come up before anything is timed. The first loop sends
// unit requests through the simulator and waits for the speaker list to grow; the second sends
// arrow keys straight to the delegate grid. An attempt without a result adds no sample, and the
// exit code is 0 only if no attempt was lost.
int main(int argc, char** argv) {
  using namespace vandrel;
  using namespace std::chrono_literals;
  using Steady = std::chrono::steady_clock;
  test::PrepareTestEnvironment();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string error;

  test::CuSimProcess sim;
  // The unit range must cover the numbers given to the seats below, 1000 + seat for seats 1 to
  // 500, and the units that the presses are sent from.
  if (!sim.Start({"--pace", "--units", "1001-1500"}, error)) {
    std::fprintf(stderr, "bench-mainformlists: %s\n", error.c_str());
    return 1;
  }
  if (!OpenSettingsRegistry(error)) {
    std::fprintf(stderr, "bench-mainformlists: %s\n", error.c_str());
    return 1;
  }
  // The path exists only once the simulator has started, and it has to be in the environment
  // before the window is built, because the engine is expected to be connected right after
  // construction.
  qputenv("VANDREL_PORT_COM1", QByteArray::fromStdString(sim.SlavePath()));
  // Nobody is there to answer a message box, so each gets its default result and its text goes to
  // stderr; otherwise the run could hang on it.
  dialogseam::ScopedAnswerer boxes{[](const dialogseam::BoxQuestion& q) {
    std::fprintf(stderr, "bench-mainformlists: box: %s\n", q.text.toUtf8().constData());
    return q.DefaultResult();
  }};
  Application application;
  MainFormSetup setup;
  setup.printerCount = 0;
  TMainForm form(nullptr, setup);
  ProgramWindows windows(form);
  ConferenceController* engine = form.Engine();
  if (form.CentralUnitStatus != CU_QUERY_OK || !engine || !DM3) {
    std::fprintf(stderr, "bench-mainformlists: no engine on the simulated central unit\n");
    return 1;
  }
  form.CentralUnit()->EndStartup();
  // 500 seats, each with its unit.
  Table& seats = DM3->SeatInfoForBatteryStatusTable;
  for (int seat = 1; seat <= 500; ++seat) {
    seats.Append();
    seats.SetFieldValue("SeatInfoID", seat);
    seats.SetFieldValue("SeatNumber", seat);
    seats.SetFieldValue("LastName", QStringLiteral("Delegate %1").arg(seat));
    seats.SetFieldValue("DelegateUnitID", 1000 + seat);
    seats.SetFieldValue("IsPresent", 1);
    seats.SetFieldValue("DoesVote", 1);
    seats.Post();
  }
  // The rows were posted through another table object, so this one is refreshed before the engine
  // is asked to read the seats again.
  DM3->SeatInfoWorkTable.Refresh();
  engine->RequestSeatInformationRefresh();
  engine->SetSpeakerListSize(511, false);
  engine->SetSpeakerListControl(1, false, false);
  form.Status().SetConferenceState(ConferenceStatus::kRunning);
  form.show();
  // The condition is never true, so this handles events for the full second and lets the work of
  // showing the window finish outside the timed part.
  WaitProcessingEvents([] { return false; }, nullptr, 1000ms);

  std::vector<double> press;
  const int presses = test::BenchCount(20, 3);
  for (int i = 0; i < presses; ++i) {
    // The row count is taken before the request is sent, so that a rise can only come after it.
    const int rows = form.Lists().SpeakerListDBTable->Rows();
    const auto t0 = Steady::now();
    // Steps of 23 give each press its own unit: 1001, 1024 and so on, up to 1438 for the
    // twentieth, still within the simulated range.
    sim.Send("request " + std::to_string(1001 + i * 23));
    // A press with no new row after 5 seconds is skipped. The missing sample makes the final check
    // fail instead of distorting the mean.
    if (WaitProcessingEvents([&] { return form.Lists().SpeakerListDBTable->Rows() > rows; }, nullptr, 5000ms) !=
        WaitResult::Done)
      continue;
    press.push_back(std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
    // The pause differs from press to press, 50 ms after the first, 57 after the second and 183
    // after the twentieth, so the presses do not keep a fixed step with the engine's polling.
    WaitProcessingEvents([] { return false; }, nullptr, std::chrono::milliseconds(50 + i * 7 % 150));
  }
  double sum = 0;
  for (double x : press) sum += x;
  // With no samples, 0.0 is printed, which avoids dividing by zero here and dereferencing the end
  // iterator for the maximum.
  std::printf("keypress_to_list_row_ms_mean %.1f ms\n", press.empty() ? 0.0 : sum / double(press.size()));
  std::printf("keypress_to_list_row_ms_max %.1f ms\n",
              press.empty() ? 0.0 : *std::max_element(press.begin(), press.end()));
  std::printf("keypress_to_list_row_samples %zu count\n", press.size());
  std::printf("request_poll_period %d ms\n", ConferenceController::kRequestPollTicks * ConferenceController::kTickMs);

  // The delegate grid: each arrow key as the operator gives it, down the list
  // and up again, timed from the key until the grid's current row moved.
  Table& delegates = DM1->DelegateTable;
  for (int delegate = 1; delegate <= 500; ++delegate) {
    delegates.Append();
    delegates.SetFieldValue("FirstName", QStringLiteral("Ann"));
    // Padding to three digits, as in "Delegate 007", makes text order the same as number order.
    delegates.SetFieldValue("LastName", QStringLiteral("Delegate %1").arg(delegate, 3, 10, QLatin1Char('0')));
    delegates.SetFieldValue("VoteWeight", 1.0);
    delegates.Post();
  }
  form.MainScPageControl->State().SetActivePage(&form.DelegateListTabSheet->State());
  TScDBGridWidget& grid = *form.DelegateList().DelegateDBGrid;
  grid.setFocus();
  delegates.First();
  WaitProcessingEvents([] { return false; }, nullptr, 200ms);
  std::vector<double> keys;
  const int moves = test::BenchCount(400, 10);
  for (int i = 0; i < moves; ++i) {
    // Keys 0 to 199 go down and 200 to 399 go up. Starting on the first of 500 rows, the walk
    // turns around long before the last row, where a key could no longer move it.
    const int key = (i / 200) % 2 == 0 ? Qt::Key_Down : Qt::Key_Up;
    const int row = grid.State().CurrentRow();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    const auto t0 = Steady::now();
    QApplication::sendEvent(&grid, &press);
    // sendEvent returns after the grid has handled the key, so the row can be compared at once
    // without waiting. A key that moved nothing leaves no sample.
    if (grid.State().CurrentRow() == row) continue;
    keys.push_back(std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
    QApplication::processEvents();  // its paint, as the next key finds it
  }
  double keySum = 0;
  for (double x : keys) keySum += x;
  std::printf("delegate_grid_key_to_row_ms_mean %.3f ms\n", keys.empty() ? 0.0 : keySum / double(keys.size()));
  std::printf("delegate_grid_key_to_row_ms_max %.3f ms\n",
              keys.empty() ? 0.0 : *std::max_element(keys.begin(), keys.end()));
  std::printf("delegate_grid_key_to_row_samples %zu count\n", keys.size());
  CloseSettingsRegistry();
  // Both loops must have produced a sample for every attempt; a single timeout or a key without
  // effect turns the result into 1, even though the figures are printed.
  return static_cast<int>(press.size()) == presses && static_cast<int>(keys.size()) == moves ? 0 : 1;
}
