// From the start to the main window shown and its engine active, on a
// simulated central unit answering at the line's own speed; and the parts on
// their own: the settings read, the tables (the work tables copied into a
// fresh data root and opened by the engine) and the central-unit query, with
// the query's own time on the line beside it; and the whole start again with
// a value of 1 MiB in the settings file.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "console/CentralUnitSession.h"
#include "console/MainForm.h"
#include "console/MainFormSettings.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "platform/forms/Application.h"
#include "platform/os/SerialPort.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double Ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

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

  // The whole window: its construction (settings, databases, the session)
  // and its showing, until the engine is active. The first start also makes
  // the first database; the figure is that of the next, ordinary start.
  qputenv("VANDREL_PORT_COM1", QByteArray::fromStdString(sim.SlavePath()));
  Application application;
  MainFormSetup setup;
  setup.printerCount = 0;
  double firstMs = 0, windowMs = 0;
  for (double* figure : {&firstMs, &windowMs}) {
    const SteadyClock::time_point begin = SteadyClock::now();
    TMainForm form(nullptr, setup);
    form.show();
    QApplication::processEvents();
    *figure = Ms(SteadyClock::now() - begin);
    if (form.CentralUnitStatus != CU_QUERY_OK || !form.Engine() || !form.Engine()->Active()) {
      std::fprintf(stderr, "startup bench: the main window's engine is not active\n");
      return 1;
    }
  }
  std::printf("startup_first_start_ms %.1f ms\n", firstMs);
  std::printf("startup_to_ready_ms %.1f ms\n", windowMs);
  std::printf("startup_to_ready_without_line_ms %.1f ms\n", windowMs - lineMs);

  // The same start with a value of 1 MiB in the settings file (a binary
  // value no setting reads, as a damaged or foreign writer may leave).
  OpenedSettingsRegistry().WriteBinary("BenchLargeValue", std::vector<std::uint8_t>(1 << 20, 0xa5));
  {
    const SteadyClock::time_point begin = SteadyClock::now();
    TMainForm form(nullptr, setup);
    form.show();
    QApplication::processEvents();
    const double largeMs = Ms(SteadyClock::now() - begin);
    if (form.CentralUnitStatus != CU_QUERY_OK || !form.Engine() || !form.Engine()->Active()) {
      std::fprintf(stderr, "startup bench: the main window's engine is not active with the large value\n");
      return 1;
    }
    std::printf("startup_settings_1mib_ms %.1f ms\n", largeMs);
  }
  CloseSettingsRegistry();
  return 0;
}
