// The conference engine against the simulated central unit paced at 9600
// baud with 500 delegate units: from a key press to the speaker list's
// notice, from an operator pick to MIC_ON on the wire, and the process's CPU
// while the engine idles through its polls.

#include <sys/resource.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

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

// Arrival time of the first MIC_ON frame for unit in the simulator's log, or -1.
double MicOnSeen(const fs::path& log, std::uint32_t unit) {
  for (const test::LoggedFrame& f : test::FramesReceived(log))
    if (f.bytes.size() > 5 && f.bytes[1] == 0x09 && f.Address() == unit && f.Code() == CU_CMD_MIC_ON) return f.seconds;
  return -1;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  test::PrepareTestEnvironment();
  QCoreApplication app(argc, argv);
  test::EngineRig rig;
  std::string error;
  if (!rig.StartSimulator({"--pace", "--units", "1001-1500"}, error)) {
    std::fprintf(stderr, "bench-ConferenceEngine: %s\n", error.c_str());
    return 1;
  }
  test::RecordingHost& host = rig.Host();
  host.status.SetConferenceState(1);
  const ConferenceCoreStatus started = rig.StartCore();
  if (!started.Ok()) {
    std::fprintf(stderr, "bench-ConferenceEngine: %s\n", started.detail.c_str());
    return 1;
  }
  const fs::path log = rig.SimLog();
  test::CuSimProcess& sim = rig.Simulator();
  ConferenceController* engine = &rig.Engine();
  engine->SetSpeakerListControl(1, false, false);
  engine->SetSpeakerListSize(511, false);
  engine->Activate();
  WaitProcessingEvents([] { return false; }, nullptr, 1000ms);

  // Idle polling: the whole process (engine, link, call queue, main thread).
  const double cpu0 = CpuSeconds();
  const auto idle0 = Steady::now();
  WaitProcessingEvents([] { return false; }, nullptr, std::chrono::milliseconds(test::BenchCount(5000, 500)));
  const double idleSeconds = std::chrono::duration<double>(Steady::now() - idle0).count();
  const double idleCpu = 100.0 * (CpuSeconds() - cpu0) / idleSeconds;

  // Key press to the list's notice.
  std::vector<double> press;
  for (int i = 0; i < test::BenchCount(20, 3); ++i) {
    const long before = host.Count(EngineNotice::SpeakerListChanged);
    const auto t0 = Steady::now();
    sim.Send("request " + std::to_string(1001 + i * 20));
    if (WaitProcessingEvents([&] { return host.Count(EngineNotice::SpeakerListChanged) > before; }, engine, 5000ms) !=
        WaitResult::Done)
      continue;
    press.push_back(std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
    WaitProcessingEvents([] { return false; }, nullptr, std::chrono::milliseconds(50 + i * 7 % 150));
  }

  // Operator pick to MIC_ON on the wire.
  std::vector<double> pick;
  for (int i = 0; i < test::BenchCount(6, 2); ++i) {
    const std::uint32_t unit = 1001 + i * 20;
    const double t0 = LocalSecondsOfDay(std::chrono::system_clock::now());
    if (!engine->RequestSpeakerListTurn(i + 1, false)) continue;
    double seen = -1;
    WaitProcessingEvents([&] { return (seen = MicOnSeen(log, unit)) >= 0; }, engine, 5000ms);
    if (seen >= 0) pick.push_back((seen - t0) * 1000.0);
    engine->ReleaseChannel(0);
    engine->ReleaseChannel(1);
    engine->ReleaseChannel(2);
    WaitProcessingEvents([] { return false; }, nullptr, 1500ms);
  }

  auto mean = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0.0 : s / double(v.size());
  };
  auto max = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
  std::printf("key_press_to_list_notice_mean %.1f ms\n", mean(press));
  std::printf("key_press_to_list_notice_max %.1f ms\n", max(press));
  std::printf("key_press_samples %zu count\n", press.size());
  std::printf("pick_to_mic_on_mean %.1f ms\n", mean(pick));
  std::printf("pick_to_mic_on_max %.1f ms\n", max(pick));
  std::printf("pick_samples %zu count\n", pick.size());
  std::printf("request_poll_period %d ms\n", ConferenceController::kRequestPollTicks * ConferenceController::kTickMs);
  std::printf("status_poll_period %d ms\n", ConferenceController::kStatusPollTicks * ConferenceController::kTickMs);
  // NEXT_REQUEST (7 bytes) and its reply (9 bytes) at ten bits a byte.
  std::printf("line_request_exchange %.1f ms\n", 16 * 10 * 1000.0 / 9600);
  std::printf("idle_polling_process_cpu %.2f percent\n", idleCpu);

  engine->Deactivate();
  rig.Stop();
  return 0;
}
