// The VISCA link against the simulated chain paced at 9600 baud: how long the
// bus start takes, how soon a command's last byte reaches the chain, how long
// the hand-off holds the caller, and one command to each of seven cameras,
// each beside what the line itself allows (ten bits a byte).

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "camera/viscacamcont.h"
#include "tests/camera/CameraSimProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace vandrel;
using Steady = std::chrono::steady_clock;
using Wall = std::chrono::system_clock;

double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double LineMs(int bytes) { return bytes * 10 * 1000.0 / 9600; }

// The wall-clock time of the simulator's last log line that received packet
// (hex), or none.
bool ArrivalOf(const std::string& logText, const std::string& hex, Wall::time_point& when) {
  std::istringstream in(logText);
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    if (line.find(" in ") == std::string::npos) continue;
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find(hex) == std::string::npos) continue;
    std::tm tm{};
    std::istringstream stamp(line);
    stamp >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    double fraction = 0;
    if (stamp.peek() == '.') stamp >> fraction;
    if (stamp.fail()) continue;
    tm.tm_isdst = -1;
    when = Wall::from_time_t(std::mktime(&tm)) +
           std::chrono::duration_cast<Wall::duration>(std::chrono::duration<double>(fraction));
    found = true;
  }
  return found;
}

}  // namespace

int main() {
  test::PrepareTestEnvironment();
  test::CameraSimProcess sim;
  std::string error;
  if (!sim.Start({"--cameras", "7", "--pace", "--move-ms", "10"}, error)) {
    std::fprintf(stderr, "bench-viscacamcont: %s\n", error.c_str());
    return 1;
  }
  viscacamcont link(false, {});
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

  // One command at a time to camera 1, each once the one before has been answered.
  constexpr int kRounds = 20;
  double blockMs = 0, wireMs = 0;
  int measured = 0;
  for (int i = 0; i < kRounds; ++i) {
    const std::int16_t pan = static_cast<std::int16_t>(100 + i);
    const auto wallStart = Wall::now();
    start = Steady::now();
    if (!link.PanTiltDrive(1, true, 24, 20, pan, 0)) return 1;
    blockMs += Ms(Steady::now() - start);
    char hex[64];
    std::snprintf(hex, sizeof hex, "81 01 06 02 18 14 00 00 0%X 0%X 00 00 00 00 FF", (pan >> 4) & 0xF, pan & 0xF);
    // Wait (bounded) for its arrival; the move and its completion follow
    // before the next round.
    Wall::time_point arrived;
    bool seen = false;
    const auto deadline = Steady::now() + std::chrono::seconds(5);
    while (!seen && Steady::now() < deadline) {
      seen = ArrivalOf(test::ReadFileText(sim.LogPath()), hex, arrived);
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (seen) {
      wireMs += std::chrono::duration<double, std::milli>(arrived - wallStart).count();
      ++measured;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }

  // One command to each of the seven cameras.
  const auto wallStart = Wall::now();
  for (int c = 1; c <= 7; ++c)
    if (!link.Home(c)) return 1;
  Wall::time_point last = wallStart;
  const auto deadline = Steady::now() + std::chrono::seconds(5);
  while (Steady::now() < deadline) {
    if (ArrivalOf(test::ReadFileText(sim.LogPath()), "87 01 06 04 FF", last)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double sevenMs = std::chrono::duration<double, std::milli>(last - wallStart).count();
  link.OpenPort(false, false);

  std::printf("camera_bus_start_ms %.1f ms\n", busMs);
  std::printf("camera_bus_start_line_limit_ms %.1f ms\n", LineMs(3 * (5 + 5) + 4 + 4));
  std::printf("camera_command_to_wire_ms %.1f ms\n", measured ? wireMs / measured : -1.0);
  std::printf("camera_command_line_limit_ms %.1f ms\n", LineMs(15));
  std::printf("camera_caller_block_ms %.2f ms\n", blockMs / kRounds);
  std::printf("camera_seven_commands_ms %.1f ms\n", sevenMs);
  std::printf("camera_seven_commands_line_limit_ms %.1f ms\n", LineMs(7 * 5));
  return measured == kRounds ? 0 : 1;
}
