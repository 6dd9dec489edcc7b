// The VISCA link against the simulated chain paced at 9600 baud: how long the
// bus start takes, how soon a command's last byte reaches the chain, how long
// the hand-off holds the caller, and one command to each of seven cameras,
// each beside what the line itself allows (ten bits a byte).

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera/viscacamcont.h"
#include "tests/camera/CameraSimProcess.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace vandrel;
using Steady = std::chrono::steady_clock;

using vandrel::test::Ms;
double LineMs(int bytes) { return bytes * 10 * 1000.0 / 9600; }

// When each camera's last ACK reached the link (its 4018 entry).
struct AckTimes {
  std::mutex mutex;
  std::array<Steady::time_point, 8> at{};
  std::array<int, 8> count{};
  void Log(std::int32_t code, const std::string& text) {
    if (code != 4018) return;
    const int camera = std::atoi(text.c_str() + std::string("VISCA ACK received camera ").size());
    if (camera < 1 || camera > 7) return;
    std::lock_guard lock(mutex);
    at[camera] = Steady::now();
    ++count[camera];
  }
  int Count(int camera) {
    std::lock_guard lock(mutex);
    return count[camera];
  }
  Steady::time_point At(int camera) {
    std::lock_guard lock(mutex);
    return at[camera];
  }
  bool Wait(int camera, int n) {
    const auto deadline = Steady::now() + std::chrono::seconds(5);
    while (Count(camera) < n)
      if (Steady::now() > deadline)
        return false;
      else
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return true;
  }
};

}  // namespace

int main() {
  test::PrepareTestEnvironment();
  test::CameraSimProcess sim;
  std::string error;
  if (!sim.Start({"--cameras", "7", "--pace", "--move-ms", "10"}, error)) {
    std::fprintf(stderr, "bench-viscacamcont: %s\n", error.c_str());
    return 1;
  }
  AckTimes acks;
  VISCALinkSetup setup;
  setup.log = [&acks](std::int32_t code, bool, const std::string& text, bool) { acks.Log(code, text); };
  viscacamcont link(false, setup);
  link.SetPortDevice(sim.SlavePath());
  if (!link.OpenPort(true, false)) {
    std::fprintf(stderr, "bench-viscacamcont: %s\n", link.LastPortError().c_str());
    return 1;
  }
  // The bus start: three IF_Clear and one AddressSet, each there and back.
  auto start = Steady::now();
  if (!link.InitializeBus() || link.GetNumberOfCameras() != 7) {
    std::fprintf(stderr, "bench-viscacamcont: the bus did not start\n");
    return 1;
  }
  const double busMs = Ms(Steady::now() - start);

  // One command at a time to camera 1, each once the one before has been
  // carried out. The chain answers a command once its last byte is in, so
  // the command's last byte reached it one ACK (3 bytes) before the ACK
  // reached the link.
  const int kRounds = test::BenchCount(20, 3);
  const double ackMs = LineMs(3);
  double blockMs = 0, wireMs = 0;
  for (int i = 0; i < kRounds; ++i) {
    start = Steady::now();
    if (!link.PanTiltDrive(1, true, 24, 20, static_cast<std::int16_t>(100 + i), 0)) return 1;
    blockMs += Ms(Steady::now() - start);
    if (!acks.Wait(1, i + 1)) return 1;
    wireMs += Ms(acks.At(1) - start) - ackMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // the move and its completion
  }

  // One command to each of the seven cameras: until the last one's last byte is in.
  start = Steady::now();
  for (int c = 1; c <= 7; ++c)
    if (!link.Home(c)) return 1;
  Steady::time_point last = start;
  for (int c = 1; c <= 7; ++c) {
    if (!acks.Wait(c, c == 1 ? kRounds + 1 : 1)) return 1;
    last = std::max(last, acks.At(c));
  }
  const double sevenMs = Ms(last - start) - ackMs;
  link.OpenPort(false, false);

  std::printf("camera_bus_start_ms %.1f ms\n", busMs);
  std::printf("camera_bus_start_line_limit_ms %.1f ms\n", LineMs(3 * (5 + 5) + 4 + 4));
  std::printf("camera_command_to_wire_ms %.1f ms\n", wireMs / kRounds);
  std::printf("camera_command_line_limit_ms %.1f ms\n", LineMs(15));
  std::printf("camera_caller_block_ms %.2f ms\n", blockMs / kRounds);
  std::printf("camera_seven_commands_ms %.1f ms\n", sevenMs);
  std::printf("camera_seven_commands_line_limit_ms %.1f ms\n", LineMs(7 * 5));
  return 0;
}
