// From the start to the main window shown and its engine active, on a
// simulated central unit answering at the line's own speed; and the parts on
// their own: the settings read, the tables (the work tables copied into a
// fresh data root and opened by the engine) and the central-unit query, with
// the query's own time on the line beside it; and the whole start again with
// a value of 1 MiB in the settings file.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/CentralUnitSession.h"
#include "console/MainForm.h"
#include "console/MainFormSettings.h"
#include "console/ProgramWindows.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "platform/forms/Application.h"
#include "platform/os/SerialPort.h"
#include "tests/support/BenchClock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

using vandrel::test::Ms;

class QuietHost : public vandrel::CentralUnitSessionHost {
 public:
  void ShowCentralUnitMessage(const QString& text) override {
    std::fprintf(stderr, "startup bench: %s\n", text.toUtf8().constData());
  }
  bool AskTurnOffDelegateUnits() override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace vandrel;
  test::PrepareTestEnvironment();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string error;

  test::CuSimProcess sim;
  const std::filesystem::path simLog = test::MakeTempFolder("sim") / "sim.log";
  if (!sim.Start({"--pace", "--log", simLog.string()}, error)) {
    std::fprintf(stderr, "startup bench: %s\n", error.c_str());
    return 1;
  }

  const SteadyClock::time_point start = SteadyClock::now();
  if (!OpenSettingsRegistry(error)) {
    std::fprintf(stderr, "startup bench: %s\n", error.c_str());
    return 1;
  }
  MainFormSettingsSources sources;
  sources.designedWidth = 1024;
  sources.designedHeight = 740;
  MainFormSettings settings = ReadMainFormSettings(sources);
  const SteadyClock::time_point settingsRead = SteadyClock::now();

  const std::filesystem::path dataRoot = test::MakeEngineDataRoot();
  const SteadyClock::time_point tablesCopied = SteadyClock::now();

  test::RecordingHost engineHost;
  SerialPort port;
  ConferenceCoreSetup core;
  core.portDevice = sim.SlavePath();
  core.serialPort = &port;
  core.host = &engineHost;
  core.dataRoot = dataRoot;
  CentralUnitParameters parameters;
  QuietHost host;
  CentralUnitSession::Timing timing;
  timing.closingPause = std::chrono::milliseconds(0);
  CentralUnitSession session(core, settings, parameters, host, timing);
  const std::int32_t status = session.Start();
  session.EndStartup();
  const SteadyClock::time_point ready = SteadyClock::now();
  if (status != CU_QUERY_OK || !session.Engine().Active()) {
    std::fprintf(stderr, "startup bench: the query did not succeed (%d)\n", status);
    return 1;
  }

  // The query's bytes on the line, both ways, at 9600 baud 8N1 (10 bits a byte).
  std::size_t bytes = 0;
  for (const test::LoggedFrame& frame : test::ReadSimLog(simLog)) {
    const int code = frame.Code();
    // The engine's first polls may already be on the line: they are not the query's.
    if (code == CU_CMD_STATUS || code == CU_CMD_NEXT_REQUEST || code == CU_CMD_QUEUE_STATUS) continue;
    bytes += frame.bytes.size();
  }
  const double lineMs = bytes * 10.0 * 1000.0 / 9600.0;

  const CentralUnitSession::StartDurations durations = session.LastStartDurations();
  const double total = Ms(ready - start);
  std::printf("startup_settings_ms %.1f ms\n", Ms(settingsRead - start));
  std::printf("startup_tables_ms %.1f ms\n", Ms(tablesCopied - settingsRead) + durations.engineMs);
  std::printf("startup_query_ms %.1f ms\n", durations.queryMs);
  std::printf("startup_query_line_ms %.1f ms\n", lineMs);
  std::printf("startup_parts_ms %.1f ms\n", total);
  std::printf("startup_parts_without_line_ms %.1f ms\n", total - lineMs);
  session.ShutDown();

  // The whole start as the program makes it: the main window (settings,
  // databases, the session with its query), the windows made after it, its
  // showing and the end of the start-up, until the engine is active. The
  // first start also makes the first database; the figure is that of the
  // next, ordinary start.
  qputenv("VANDREL_PORT_COM1", QByteArray::fromStdString(sim.SlavePath()));
  Application application;
  MainFormSetup setup;
  setup.printerCount = 0;
  struct Phases {
    double window = 0, windows = 0, shown = 0, total = 0;
    CentralUnitSession::StartDurations session;
  };
  auto startProgram = [&](Phases& phases) {
    const SteadyClock::time_point begin = SteadyClock::now();
    auto form = std::make_unique<TMainForm>(nullptr, setup);
    const SteadyClock::time_point made = SteadyClock::now();
    MainForm = form.get();
    auto windows = std::make_unique<ProgramWindows>(*form);
    const SteadyClock::time_point windowsMade = SteadyClock::now();
    form->show();
    if (form->CentralUnit()) form->CentralUnit()->EndStartup();
    QApplication::processEvents();
    const SteadyClock::time_point shown = SteadyClock::now();
    phases.window = Ms(made - begin);
    phases.windows = Ms(windowsMade - made);
    phases.shown = Ms(shown - windowsMade);
    phases.total = Ms(shown - begin);
    if (form->CentralUnit()) phases.session = form->CentralUnit()->LastStartDurations();
    const bool active = form->CentralUnitStatus == CU_QUERY_OK && form->Engine() && form->Engine()->Active();
    windows.reset();
    MainForm = nullptr;
    form.reset();
    return active;
  };
  Phases first, ordinary;
  for (Phases* phases : {&first, &ordinary}) {
    if (!startProgram(*phases)) {
      std::fprintf(stderr, "startup bench: the main window's engine is not active\n");
      return 1;
    }
  }
  std::printf("startup_first_start_ms %.1f ms\n", first.total);
  std::printf("startup_to_ready_ms %.1f ms\n", ordinary.total);
  std::printf("startup_to_ready_without_line_ms %.1f ms\n", ordinary.total - lineMs);
  // The ordinary start's phases: the main window without its session (the
  // settings, the databases, the controls), the engine's start, the query
  // with its own line time, the windows made after the main window, and the
  // showing.
  const double sessionMs = ordinary.session.engineMs + ordinary.session.queryMs;
  std::printf("startup_phases_main_window_ms %.1f ms\n", ordinary.window - sessionMs);
  std::printf("startup_phases_engine_ms %.1f ms\n", ordinary.session.engineMs);
  std::printf("startup_phases_query_ms %.1f ms\n", ordinary.session.queryMs);
  std::printf("startup_phases_query_line_ms %.1f ms\n", lineMs);
  std::printf("startup_phases_windows_ms %.1f ms\n", ordinary.windows);
  std::printf("startup_phases_shown_ms %.1f ms\n", ordinary.shown);

  // The same start with a value of 1 MiB in the settings file (a binary
  // value no setting reads, as a damaged or foreign writer may leave).
  OpenedSettingsRegistry().WriteBinary("BenchLargeValue", std::vector<std::uint8_t>(1 << 20, 0xa5));
  Phases large;
  if (!startProgram(large)) {
    std::fprintf(stderr, "startup bench: the main window's engine is not active with the large value\n");
    return 1;
  }
  std::printf("startup_settings_1mib_ms %.1f ms\n", large.total);
  CloseSettingsRegistry();
  return 0;
}
