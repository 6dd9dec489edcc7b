#pragma once

#include <atomic>
#include <cstdint>

#include "engine/GEConferenceManager.h"
#include "engine/commthrd.h"

namespace vandrel {

class CameraTracking;
class ConferenceExchange;
class FloorClearance;
class ConferenceSettings;
class SpeakingTimeWarning;

// The three speaking channels on the line: the status poll that reads which
// channels are on and the audio levels, the microphone commands that carry
// out the channel manager's switch requests, the speaking-time events, and
// the camera tracking that follows the speakers. While the floor is closed
// nobody is switched on, and a microphone the central unit reports on is
// switched off again. Engine thread; the levels and the blocked channels are
// read by the main thread.
class SpeakingChannels {
 public:
  SpeakingChannels(ConferenceExchange& exchange, GEConferenceManager& manager, const ConferenceSettings& settings,
                   SpeakingTimeWarning& warning, FloorClearance& clearance, CameraTracking* camera);

  // The status poll: channel states and levels, the channel manager's tick,
  // the changes of holder reported, and the floor's clearance after them.
  // Asks the central unit which channels are on; false when it did not answer.
  bool StatusPoll();
  // The window's channels as the central unit has them on: a holder shown
  // only where the unit reports the microphone on, none elsewhere. After the
  // line was silent, when nothing shown can be trusted.
  void ShowChannels(bool cleared);
  // The pass's part: microphones switched on and off as the manager asks,
  // the speaking-time events, and the cameras serviced.
  void Pass();
  // On, level and blocked of channels 1 to 3, with the fourth level.
  void GetChannelStatus(std::uint8_t (&out)[10]);

  std::atomic<bool> cameraTrackingActive{false};

 private:
  bool Tracking() const { return camera_ && cameraTrackingActive.load(); }
  // The answered poll's word on the floor: whether a channel the floor can
  // give (not a blocked one) is on.
  void ReportFloor();

  ConferenceExchange& exchange_;
  GEConferenceManager& manager_;
  const ConferenceSettings& settings_;
  SpeakingTimeWarning& warning_;
  FloorClearance& clearance_;
  CameraTracking* camera_;
  CentralUnitMessage reply_;
  std::atomic<std::uint8_t> levels_[4] = {0, 0, 0, 0};  // read by the status window
  bool blocked_[3] = {false, false, false};             // a blocked channel counts as always on
};

}  // namespace vandrel
