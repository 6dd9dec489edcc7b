// Figures of the event log and the attendance parser: what a producer pays per
// entry, how fast the writer empties the ring into a file, and how fast
// attendance lines are parsed.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/Regstri.h"
#include "engine/aa_rita30.h"
#include "engine/logging.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using Steady = std::chrono::steady_clock;

namespace {

double Seconds(Steady::time_point since) { return std::chrono::duration<double>(Steady::now() - since).count(); }

void Figure(const char* name, double value, const char* unit) { std::printf("%s %.1f %s\n", name, value, unit); }

}  // namespace

int main(int argc, char** argv) {
  test::PrepareTestEnvironment();
  QCoreApplication app(argc, argv);
  std::string error;
  if (!OpenSettingsRegistry(test::MakeTempFolder("bench") / "QVControl.reg", error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const auto folder = test::MakeTempFolder("logs");
  SettingsRegistry->WriteInteger(LoggingEnabledValueName, 1);
  SettingsRegistry->WriteInteger(SystemLoggingEnabledValueName, 1);
  SettingsRegistry->WriteInteger(SystemLoggingToFileValueName, 1);
  SettingsRegistry->WriteString(LoggingToFilePathValueName, folder.string());

  CriticalSection lock;
  ManualClock clock;  // batches only on request
  loggingthread logger(lock, clock);
  logger.Restart();
  logger.Flush();
  const std::string text = "Delegate unit 1042 battery 3.61 V";

  // One producer filling the ring (1023 entries) between two batches.
  const int kRounds = test::BenchCount(50, 2);
  double queueSeconds = 0, writeSeconds = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Steady::now();
    for (int i = 0; i < loggingthread::kRingSize - 1; ++i) logger.Log(3001, false, text);
    queueSeconds += Seconds(start);
    start = Steady::now();
    logger.Flush();
    writeSeconds += Seconds(start);
  }
  const double entries = static_cast<double>(kRounds) * (loggingthread::kRingSize - 1);
  Figure("log_queue_ns_per_entry", queueSeconds * 1e9 / entries, "ns");
  // Includes the writer's 10 ms sleep and the waiting side's 20 ms event steps.
  Figure("log_flush_of_1023_lines_ms", writeSeconds * 1e3 / kRounds, "ms");

  // Four producers at once against the writer draining on request.
  {
    const int kThreads = 4, kEach = test::BenchCount(50000, 1000);
    auto start = Steady::now();
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
      producers.emplace_back([&] {
        for (int i = 0; i < kEach; ++i) logger.Log(3001, false, text);
      });
    for (auto& p : producers) p.join();
    Figure("log_queue_4_producers_ns_per_entry", Seconds(start) * 1e9 / (kThreads * kEach), "ns");
    logger.Flush();
  }

  {
    const std::string line = "05-28-2014 08:59:12,4711,03:EntranceNorth (03)";
    const int kLines = test::BenchCount(2000000, 10000);
    line_information record;
    int ok = 0;
    auto start = Steady::now();
    for (int i = 0; i < kLines; ++i) ok += autoattendance_rita30::ParseLine(line, record) ? 1 : 0;
    Figure("attendance_parse_lines_per_s", ok / Seconds(start), "lines/s");
  }
  CloseSettingsRegistry();
  return 0;
}
