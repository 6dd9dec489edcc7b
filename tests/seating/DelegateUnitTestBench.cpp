// The delegate unit test in real time against cu-sim at the line's own pace
// with 100 units: one pass of a contact test (test time 0), every unit
// answering; the average time per answered try, beside the engine's request
// poll period, and the pass against the default test time.

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "controls/ScButton.h"
#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "seating/DelegateUnitTestForm.h"
#include "tests/seating/DelegateUnitTestFormFixture.h"
#include "tests/support/BenchPass.h"
#include "tests/support/engine/EngineRig.h"

namespace {

using namespace vandrel;

// The main window's part: the program's clock, the engine's replies handed
// over as they come and the tick once a second.
class RealTimeHost : public test::UnitTestHost {
 public:
  Clock& ProgramClock() override { return SystemClock::Instance(); }
};

}  // namespace

int main(int argc, char** argv) {
  test::PrepareTestEnvironment();
  QApplication app(argc, argv);
  const int units = test::BenchCount(100, 10);
  std::vector<test::UnitSeat> seats;
  for (int i = 0; i < units; ++i) seats.push_back({i + 1, 1001 + i, 1});
  test::UnitTestWindow w(seats);
  RealTimeHost host;
  test::EngineRig rig;
  std::string error;
  if (!rig.StartSimulator({"--pace", "--units", "1001-" + std::to_string(1000 + units)}, error)) {
    std::fprintf(stderr, "cu-sim: %s\n", error.c_str());
    return 1;
  }
  if (!rig.StartCore(test::EngineRig::Running).Ok()) return 1;
  rig.Engine().Activate();
  host.engine = &rig.Engine();

  // The window works on the run-time tables the main window gives it: the
  // seats above.
  TDelegateUnitTestForm form(nullptr, host, w.dm3.get());
  form.show();
  QApplication::processEvents();
  const std::uint32_t defaultTime = form.TestTime;
  std::size_t seen = 0;
  QTimer forwarder;
  forwarder.setInterval(2);
  QObject::connect(&forwarder, &QTimer::timeout, [&] {
    const auto& notices = rig.Host().Notices();
    while (seen < notices.size()) {
      const auto notice = notices[seen++];
      if (notice.kind == EngineNotice::UnitReply) form.HandleUnitReply(notice.arg1, notice.arg2);
    }
  });
  forwarder.start();
  QTimer ticker;
  ticker.setInterval(1000);
  QObject::connect(&ticker, &QTimer::timeout, [&] { form.HandlePeriodicTick(); });
  ticker.start();

  form.TestTimeEdit->SetText("0");
  form.TestTimeEditExit();
  const auto start = std::chrono::steady_clock::now();
  form.StartButtonClick(form.StartButton);
  WaitProcessingEvents([&] { return form.TestState == TDelegateUnitTestForm::kDone; }, nullptr,
                       std::chrono::seconds(defaultTime));
  const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int answered = 0;
  for (const auto& row : form.Units) answered += row.GoodContacts;
  ticker.stop();
  forwarder.stop();
  if (form.TestState != TDelegateUnitTestForm::kDone || answered == 0) {
    std::fprintf(stderr, "the pass did not end (%d answers)\n", answered);
    return 1;
  }
  std::printf("unit_test_seconds_per_unit %.3f s\n", pass / answered);
  std::printf("unit_test_request_poll_period %.3f s\n",
              ConferenceController::kTickMs * ConferenceController::kRequestPollTicks / 1000.0);
  std::printf("unit_test_first_pass_100_units %.1f s\n", pass);
  std::printf("unit_test_default_contact_time_100_units %u s\n", defaultTime);
  std::printf("unit_test_answered_tries %d tries\n", answered);
  return 0;
}
