// Camera tracking end to end with both simulators paced at 9600 baud: from
// MIC_ON reaching the central unit to the last byte of the camera's absolute
// pan-tilt drive reaching the chain, the engine thread's time inside a
// tracking call that drives a camera, and the request poll's period meanwhile.

#include <stdlib.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "camera/CameraTracker.h"
#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "tests/camera/CameraSimProcess.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace {

using namespace vandrel;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The engine's calls, each timed on the engine thread.
class TimedTracking final : public CameraTracking {
 public:
  explicit TimedTracking(CameraTracker& tracker) : tracker_(tracker) {}
  void AimCameraAtUnit(int channel, std::uint32_t unit) override {
    // Only the forwarded call lies between the two clock readings. The lock is taken afterwards,
    // so a wait for mutex_ never counts as tracking time.
    const auto t0 = Steady::now();
    tracker_.AimCameraAtUnit(channel, unit);
    const double ms = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
    std::lock_guard lock(mutex_);
    aims_.push_back(ms);
  }
  void SpeakerStarted(int channel, std::uint32_t unit) override { tracker_.SpeakerStarted(channel, unit); }
  void SpeakerStopped(int channel) override { tracker_.SpeakerStopped(channel); }
  void ServiceCameras() override { tracker_.ServiceCameras(); }
  std::vector<double> Aims() {
    std::lock_guard lock(mutex_);
    return aims_;
  }

 private:
  // Held by reference, so the tracker must outlive this wrapper; main declares it first for that
  // reason.
  CameraTracker& tracker_;
  std::mutex mutex_;
  std::vector<double> aims_;
};

// The time of day of the camera-sim packet log line holding the packet, or -1.
double PacketSeen(const fs::path& log, const std::string& packet) {
  // Each call reads the log again from its start and returns the first match, so a packet sent
  // twice always gives its earlier time. Callers check beforehand whether the packet is already
  // there.
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("in  " + packet) == std::string::npos) continue;
    // "YYYY-MM-DD HH:MM:SS.uuuuuu in  ..."
    int h = 0, m = 0;
    double s = 0;
    // Offset 11 skips the ten characters of the date and the space after it. "10:02:03.5" gives
    // 36000 + 120 + 3.5 = 36123.5 seconds since midnight.
    if (std::sscanf(line.c_str() + 11, "%d:%d:%lf", &h, &m, &s) == 3) return h * 3600 + m * 60 + s;
  }
  return -1;
}

// The comparison with after is strict, so a MIC_ON sent to the same unit in an earlier run, which
// is still in the log, is passed over.
double MicOnSeen(const fs::path& log, std::uint32_t unit, double after) {
  for (const test::LoggedFrame& f : test::FramesReceived(log))
    if (f.Code() == CU_CMD_MIC_ON && f.Address() == unit && f.seconds > after) return f.seconds;
  return -1;
}

// Spells a signed 16-bit value as VISCA sends it, four bytes with one hex digit each, highest
// first. 111 is 006F and gives "00 00 06 0F"; -7 is FFF9 in two's complement and gives "0F 0F 0F
// 09".
std::string Nibbles(std::int16_t v) {
  char text[16];
  const auto u = static_cast<std::uint16_t>(v);
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X", (u >> 12) & 15, (u >> 8) & 15, (u >> 4) & 15, u & 15);
  return text;
}

// An empty list gives 0.0 instead of a division by zero, so a printed 0.0 can also mean that
// nothing was measured.
double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0.0 : s / double(v.size());
}
double Max(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  test::PrepareTestEnvironment();
  QCoreApplication app(argc, argv);
  test::CameraSimProcess chain;
  std::string error;
  if (!chain.Start({"--cameras", "2", "--pace", "--move-ms", "20"}, error)) {
    std::fprintf(stderr, "bench-cameratracker: %s\n", error.c_str());
    return 1;
  }
  ::setenv("VANDREL_PORT_COM3", chain.SlavePath().c_str(), 1);

  test::EngineRig rig;
  if (!rig.StartSimulator({"--pace", "--units", "1001-1010"}, error)) {
    std::fprintf(stderr, "bench-cameratracker: %s\n", error.c_str());
    return 1;
  }
  CameraTrackerSetup setup;
  CameraTracker tracker(setup);
  // The engine gets the wrapper in place of the tracker, and it has to be in the setup before
  // StartCore builds the core from it.
  TimedTracking timed(tracker);
  rig.Host().status.SetConferenceState(1);
  rig.Setup().camera = &timed;
  const ConferenceCoreStatus started = rig.StartCore();
  if (!started.Ok()) {
    std::fprintf(stderr, "bench-cameratracker: %s\n", started.detail.c_str());
    return 1;
  }
  ConferenceController& engine = rig.Engine();
  // The flag is a member of the engine, so it can be handed over only once the core exists.
  tracker.SetTrackingActiveFlag(&engine.CameraTrackingActive);
  CameraSystemSettings settings;
  settings.brand = "VISCA";
  settings.type = "Generic";
  // Port 3 is COM3, the name mapped above to the chain's pseudo-terminal.
  settings.port = 3;
  settings.neutralTimeout = 0;
  tracker.SetSettings(settings);
  CameraTrackingData data;
  // Each position from 1 to 10 gets its own pan and tilt on camera 1, so a unit's drive can be
  // recognised in the packet log by its bytes alone. Position 3 is zoom 150, pan 333, tilt -21 and
  // belongs to unit 1003.
  for (unsigned position = 0; position <= 10; ++position) {
    viscapreset& p = data.presetPositions[position];
    for (int c = 0; c < 2; ++c) p.cameras[static_cast<std::size_t>(c)] = {true, 0, 0, 0};
    p.cameras[0] = {true, static_cast<std::uint16_t>(position * 50), static_cast<std::int16_t>(position * 111),
                    static_cast<std::int16_t>(-static_cast<int>(position) * 7)};
    if (position > 0) data.unitPositions[1000 + position] = position;
  }
  if (!tracker.StartCameraSystem(data) || tracker.TrackedCameraCount() != 2) {
    std::fprintf(stderr, "bench-cameratracker: the camera system did not start\n");
    return 1;
  }
  engine.Activate();
  // The condition never holds, so this simply runs the event loop for the full second.
  WaitProcessingEvents([] { return false; }, nullptr, 1000ms);

  // Each unit given the floor and released again; with tracking off first,
  // as the baseline of the request poll, then with it on.
  struct Run {
    std::vector<double> floorToDrive, pollPeriods;
  };
  auto runFloors = [&](bool tracking) {
    Run run;
    engine.CameraTrackingActive = tracking;
    // Both runs write to the same simulator log, so the start time separates their frames. back()
    // needs at least one frame to be logged already.
    const double runStart = test::FramesReceived(rig.SimLog()).back().seconds;
    for (int i = 1; i <= test::BenchCount(10, 2); ++i) {
      const std::uint32_t unit = 1000 + static_cast<std::uint32_t>(i);
      // The exact absolute drive for camera 1 at pan speed 9 and tilt speed 7. It must follow the
      // pan and tilt stored above: for i = 1 it ends in "00 00 06 0F 0F 0F 0F 09 FF".
      const std::string drive = "81 01 06 02 09 07 " + Nibbles(static_cast<std::int16_t>(i * 111)) + " " +
                                Nibbles(static_cast<std::int16_t>(-static_cast<int>(i) * 7)) + " FF";
      const double before = test::FramesReceived(rig.SimLog()).back().seconds;
      // PacketSeen finds the first match only, so a drive that is already in the log could not be
      // timed again; such a floor yields no sample.
      const double drivenBefore = PacketSeen(chain.LogPath(), drive);
      if (!engine.ActivateMicrophone(unit)) continue;
      double micOn = -1, driven = -1;
      WaitProcessingEvents(
          [&] {
            // Each time is looked up until it is found and then kept. The baseline run is done
            // once MIC_ON shows, since no drive is expected there.
            if (micOn < 0) micOn = MicOnSeen(rig.SimLog(), unit, before);
            if (tracking && driven < 0 && drivenBefore < 0) driven = PacketSeen(chain.LogPath(), drive);
            return micOn >= 0 && (!tracking || driven >= 0);
          },
          nullptr, 5000ms);
      if (micOn >= 0 && driven >= 0) run.floorToDrive.push_back((driven - micOn) * 1000.0);
      WaitProcessingEvents([] { return false; }, nullptr, 300ms);
      // Channels 0 to 2 are all released, so the loop needn't know which one the unit was given.
      engine.ReleaseChannel(0);
      engine.ReleaseChannel(1);
      engine.ReleaseChannel(2);
      WaitProcessingEvents([] { return false; }, nullptr, 800ms);
    }
    // The request poll's rounds: a round asks again at once while units
    // answer, so the frames closer than 60 ms to the one before belong to it.
    double last = -1, round = -1;
    for (const test::LoggedFrame& f : test::FramesReceived(rig.SimLog())) {
      if (f.Code() != CU_CMD_NEXT_REQUEST || f.seconds < runStart) continue;
      // Requests at 0, 30, 55 and 200 ms make two rounds: the gaps of 30 and 25 ms stay in the
      // first, the gap of 145 ms opens the second, and the period recorded is 200 ms. The first
      // round only sets the starting point.
      if (last < 0 || f.seconds - last > 0.06) {
        if (round >= 0) run.pollPeriods.push_back((f.seconds - round) * 1000.0);
        round = f.seconds;
      }
      // Moves on with each request, not with each round, so a long round of closely spaced
      // requests is not split.
      last = f.seconds;
    }
    return run;
  };
  const Run baseline = runFloors(false);
  const Run tracked = runFloors(true);
  engine.Deactivate();
  // Stopping clears the tracking flag through the pointer, so the pointer may be dropped only
  // afterwards, while the engine still exists.
  tracker.StopCameraSystem();
  tracker.SetTrackingActiveFlag(nullptr);  // the engine's flag goes with the core
  rig.Stop();

  const std::vector<double> aims = timed.Aims();
  std::printf("floor_to_camera_drive_ms %.1f ms\n", Mean(tracked.floorToDrive));
  std::printf("floor_to_camera_drive_max_ms %.1f ms\n", Max(tracked.floorToDrive));
  // Tells a true mean from the 0.0 of an empty list, and shows how many floors were left out or
  // timed out.
  std::printf("floor_to_camera_drive_samples %zu count\n", tracked.floorToDrive.size());
  // The drive alone (15 bytes) at ten bits a byte.
  std::printf("camera_drive_line_ms %.1f ms\n", 15 * 10 * 1000.0 / 9600);
  // The samples cover each aim the engine made through the wrapper, whichever run it fell in.
  std::printf("tracking_call_engine_ms %.1f ms\n", Mean(aims));
  std::printf("tracking_call_engine_max_ms %.1f ms\n", Max(aims));
  std::printf("request_poll_period_tracking_mean_ms %.1f ms\n", Mean(tracked.pollPeriods));
  std::printf("request_poll_period_tracking_max_ms %.1f ms\n", Max(tracked.pollPeriods));
  std::printf("request_poll_period_baseline_mean_ms %.1f ms\n", Mean(baseline.pollPeriods));
  std::printf("request_poll_period_baseline_max_ms %.1f ms\n", Max(baseline.pollPeriods));
  return 0;
}
