#pragma once

// CameraTracker: camera tracking without widgets. The camera settings window
// owns it and forwards its operations to it; the engine calls it through
// CameraTracking on its own thread. With a VISCA chain a camera is aimed when
// the floor is given, confirmed when the speaker is heard and sent to neutral
// some seconds after the speaker stops; with a telemetry transmitter the
// position's camera and preset are called when the speaker is heard and the
// camera goes home when the speaker stops.
//
// Slots, lists, maps, settings and the link pointers sit under one lock. An
// engine call holds it while it hands its drives to the link, so the stop,
// which detaches the link under the same lock, frees a link no engine call is
// inside.

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/TrackingLinks.h"
#include "engine/ConferenceHost.h"

class QString;
class QTimer;

namespace vandrel {

constexpr unsigned CAMERA_POSITION_VOTE = static_cast<unsigned>(-1);
constexpr unsigned CAMERA_POSITION_NEUTRAL = 0;
constexpr unsigned CAMERA_POSITION_LAST = 1000;
constexpr std::uint32_t FIRST_DELEGATE_UNIT_ID = 1000;

constexpr int CAMERA_SLOT_FREE = 0;
constexpr int CAMERA_SLOT_AIMING = 1;
constexpr int CAMERA_SLOT_ON_SPEAKER = 2;
constexpr int CAMERA_SLOT_RETURNING = 3;
constexpr int CAMERA_AIM_TICKS = 40;

constexpr int VISCA_CAMERA_MODE_EXCLUSIVE = 0;
constexpr int VISCA_CAMERA_MODE_MOST_RECENT = 1;
constexpr int VISCA_CAMERA_MODE_MAXIMIZE = 2;

// One camera position of the VISCA system: per camera a programmed flag and
// the zoom, pan and tilt to drive to.
struct viscapreset {
  struct camera {
    bool programmed = false;
    std::uint16_t zoom = 0;
    std::int16_t pan = 0;
    std::int16_t tilt = 0;
  };
  std::array<camera, VISCA_MAX_CAMERAS> cameras{};  // index 0 is camera 1
};

struct camera_slot {
  int state = CAMERA_SLOT_FREE;
  int ticks = 0;
  int channel = 0;
};

struct chan_id_pair {
  int channel = 0;
  std::uint32_t unit = 0;
};

// One row of the telemetry positions.
struct telemetry_position {
  unsigned position = 0;
  int camera = 0;
  int preset = 0;
};

// The camera system's settings as the window holds them: the selection, the
// serial page's port and line indexes, the VISCA page's speeds, usage mode
// and neutral time-out.
struct CameraSystemSettings {
  std::string brand;  // "BBV", "VISCA" or empty
  std::string type;   // "Tx1500", "Generic" or empty
  int port = 2;       // 1..32
  int speed = 4, dataBits = 1, stopBits = 1, parity = 0;
  int panSpeed = 9;        // 1..18
  int tiltSpeed = 7;       // 1..14
  int mode = 0;            // VISCA_CAMERA_MODE_*
  int neutralTimeout = 3;  // seconds, 0..10

  bool IsVISCA() const { return brand == "VISCA" && type == "Generic"; }
  bool IsTelemetry() const { return brand == "BBV" && type == "Tx1500"; }
  // The values limited to their ranges as the window's editors limit them; a
  // usage mode outside 0..2 selects none, which serves as exclusive.
  CameraSystemSettings Limited() const;
};

// What a start reads from the tables (copies: the engine's thread never
// touches a table).
struct CameraTrackingData {
  std::map<unsigned, viscapreset> presetPositions;
  std::map<std::uint32_t, unsigned> unitPositions;
  std::vector<telemetry_position> telemetryPositions;
};

struct CameraTrackerSetup {
  TrackingLinkFactory* links = nullptr;  // null: the program's links
  // The engine's CameraTrackingActive while an engine exists.
  std::atomic<bool>* trackingActive = nullptr;
  // The waits of the start (100 ms) and the stop (250 ms); null: a wait that
  // lets the main thread's events run.
  std::function<void(int ms)> pause;
  // The tracking timer's interval; 0: no timer, the owner (a test) steps
  // TrackingTimerTick itself.
  int timerIntervalMs = 100;
  // Shows the failed start's message; null: string 2750 in the program's
  // message box.
  std::function<void()> showStartFailure;
  // Tells the operator what became of the cameras while the system runs (a
  // camera a time-out disabled, a line that failed), once each, in a line of
  // its own; an empty text takes the last one back. The link has written the
  // event log's line. Null: nothing shown.
  std::function<void(const QString& text)> notice;
};

class CameraTracker final : public CameraTracking {
 public:
  explicit CameraTracker(CameraTrackerSetup setup = {});
  ~CameraTracker() override;  // stops a running system
  CameraTracker(const CameraTracker&) = delete;
  CameraTracker& operator=(const CameraTracker&) = delete;

  // The window's values; read by the engine calls at the moment of use.
  void SetSettings(const CameraSystemSettings& settings);
  CameraSystemSettings Settings() const;
  // The engine's CameraTrackingActive; the owner sets it back to null before
  // the engine goes (the tracker's stop clears the flag it names).
  void SetTrackingActiveFlag(std::atomic<bool>* flag);

  // Main thread. False after a failed start (its message shown once); an
  // unselected or unknown system starts nothing and returns true.
  bool StartCameraSystem(const CameraTrackingData& data);
  void StopCameraSystem();
  // Main thread, while the system runs: brings back what failed without a
  // stop. A failed line is opened again (the telemetry link connected
  // again); a VISCA bus is started again, whose AddressSet answer enables
  // the cameras a time-out disabled. Tracking then goes on as it was
  // (suspended in vote mode). False when nothing runs or the line cannot be
  // opened (its message shown).
  bool RestartCameraSystem();
  // Main thread (the tracking timer): tells the operator, once each, of a
  // camera a time-out disabled and of a failed line.
  void WatchLinks();

  // CameraTracking: the engine's thread.
  void AimCameraAtUnit(int channel, std::uint32_t unit) override;
  void SpeakerStarted(int channel, std::uint32_t unit) override;
  void SpeakerStopped(int channel) override;
  void ServiceCameras() override;

  // Main thread.
  void SuspendTracking();
  void ResumeTracking();
  void MoveAllCamerasToVotePosition();
  void MoveAllCamerasToNeutral();
  void ResetCameraSlots();
  void TrackingTimerTick();

  // Copies for the window, the harness and the tests.
  std::array<camera_slot, VISCA_MAX_CAMERAS> CameraSlots() const;
  std::list<int> CamerasInUse() const;
  std::list<chan_id_pair> WaitingSpeakers() const;
  bool TrackingSuspended() const;
  int TrackedCameraCount() const;
  // The telemetry camera and position last selected for channel 1..3.
  telemetry_position TX1500ChannelSelection(int channel) const;
  bool VISCARunning() const;
  bool TelemetryRunning() const;

 private:
  void Aim(int channel, std::uint32_t unit);
  void Started(int channel);
  void Service();
  void ServeOldestWaiting();
  void Drive(int camera, const viscapreset& position);
  void MoveCameraToNeutral(int camera);
  void MoveAllToNeutral();
  void ResetSlots();
  void SetTrackingActive(bool active);
  void Pause(int ms);
  void ShowStartFailure();
  void StartTimer();
  void Notice(const QString& text);
  std::unique_ptr<TrackingTelemetryLink> ConnectTelemetry(const CameraSystemSettings& s,
                                                          const CameraTrackingData& data);
  std::unique_ptr<TrackingVISCALink> OpenVISCA(const CameraSystemSettings& s);

  CameraTrackerSetup setup_;
  std::unique_ptr<TrackingLinkFactory> ownLinks_;
  TrackingLinkFactory& links_;

  mutable std::recursive_mutex mutex_;
  CameraSystemSettings settings_;
  std::atomic<bool>* trackingActive_ = nullptr;
  std::unique_ptr<TrackingVISCALink> visca_;
  std::unique_ptr<TrackingTelemetryLink> telemetry_;
  std::unique_ptr<QTimer> timer_;
  bool suspended_ = true;
  std::map<unsigned, viscapreset> presetPositions_;
  std::map<std::uint32_t, unsigned> unitPositions_;
  std::array<camera_slot, VISCA_MAX_CAMERAS> slots_{};
  bool slotTimerExpired_ = false;
  std::atomic<int> missedTicks_{0};  // ticks that found the lock taken
  int trackedCameraCount_ = 0;
  std::list<int> camerasInUse_;
  std::list<chan_id_pair> waitingSpeakers_;
  std::array<telemetry_position, 3> channelSelection_{};
  // Between a start and the stop: what the start read, for a restart.
  bool started_ = false;
  CameraTrackingData data_;
  // What the operator has been told since the last (re)start.
  std::bitset<VISCA_MAX_CAMERAS + 1> toldCameras_;
  bool toldLine_ = false;
};

}  // namespace vandrel
