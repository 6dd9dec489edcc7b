#pragma once

// What the conference engine needs of the windows above it: the main window's
// meeting state, the handlers of its notifications, the warning sound and the
// camera tracking. The console implements these; tests and the engine harness
// install their own.

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/ConferenceStatus.h"

namespace vandrel {

// The engine's notifications, one per poster of ConferenceController.
enum class EngineNotice {
  SpeakerListChanged,
  SpeakerRequestWithdrawn,
  ReplyListChanged,
  ReplyRequestWithdrawn,
  VoteProgress,
  VoteTimeLeft,
  VoteFinished,
  ChannelChanged,
  SpeakingTimeExpired,
  SpeakerListIdle,
  ReplyListIdle,
  BatteryLevel,
  UnitReply,
  VoteModeProgress,
  TelephoneStatus,
  TableWriteFailed,  // a write of the engine's tables failed; arg1 numbers its text (TableWriteFailure)
  CentralUnitLine,   // first argument 1: the central unit stopped answering; 0: it answers again
};

// The poster's name ("NotifySpeakerListChanged"); the vote time's timer post
// is "VoteTimeLeft".
const char* EngineNoticeName(EngineNotice notice);

// The main window as the engine sees it. The getters are read from the engine
// thread while the main thread may change them: implementations keep them in
// atomics. Notices arrive on the main thread, in posting order.
class ConferenceHost {
 public:
  virtual ~ConferenceHost() = default;

  // The conference state and vote mode, under the thread rule written on
  // ConferenceStatus; the data modules' host reads the same object.
  virtual const ConferenceStatus& Status() const = 0;
  virtual bool UseGroupSpeakingTime() const = 0;
  virtual bool UseGroupSpeakingTimePreventSpeaker() const = 0;
  virtual bool UseGroupSpeakingTimeInterruptSpeaker() const = 0;
  // 0 the newest speaker of an organisation counts, 1 only the newest
  // speaker counts, 2 every speaker counts.
  virtual int UseGroupSpeakingTimeCountMode() const = 0;
  virtual bool UsePrioUnitAsPlatformMic() const = 0;

  // Any thread: whether an arrival or a departure read before now still
  // waits for the tables (the attendance reader's refused lines, the
  // delegate list's seat rows waiting for the seat table): a vote does not
  // end while one does. Implementations keep it in an atomic.
  virtual bool PresenceChangesWait() const { return false; }
  // Engine thread: asks the main thread to hand the waiting presence changes
  // to the tables again now, not at their next retry; does not wait for it.
  virtual void HandWaitingPresenceChangesAgain() {}

  virtual void HandleEngineNotice(EngineNotice notice, std::int32_t arg1, std::int32_t arg2) = 0;
  // The list control mode (0 automatic, 1 manual) shown in the status bar;
  // called on the main thread by the engine's setter.
  virtual void ShowSpeakerListControl(int /*mode*/) {}
};

// The main window's speaking-time warning player. Sound is main-thread only:
// the engine hands each warning to the main thread as a queued call (its pass
// does not wait for it), so every member is called on the main thread.
class WarningSound {
 public:
  virtual ~WarningSound() = default;
  virtual bool HasSoundDevice() const = 0;
  // Disarms the player and reports whether it was armed.
  virtual bool TakeArmed() = 0;
  // Opens and plays the file without waiting; false when it cannot be opened.
  virtual bool Play(const std::string& file) = 0;
  virtual void Beep() = 0;
};

// The camera system's speaker tracking. Called from the engine thread while
// the engine's CameraTrackingActive is set, inside the engine's pass, so an
// implementation must not hold the pass up. It reads only values the main
// thread has copied for it beforehand under the implementation's own lock
// (never a table, never a widget), and each call waits no longer than one
// bounded hand-off of its request to the camera link's own thread.
class CameraTracking {
 public:
  virtual ~CameraTracking() = default;
  virtual void AimCameraAtUnit(int channel, std::uint32_t unit) = 0;
  virtual void SpeakerStarted(int channel, std::uint32_t unit) = 0;
  virtual void SpeakerStopped(int channel) = 0;
  virtual void ServiceCameras() = 0;
};

// A host whose state is set by plain calls: the engine harness's main window
// and the tests'.
class SimpleConferenceHost : public ConferenceHost {
 public:
  ConferenceStatus status;
  std::atomic<bool> useGroupSpeakingTime{false};
  std::atomic<bool> useGroupSpeakingTimePreventSpeaker{false};
  std::atomic<bool> useGroupSpeakingTimeInterruptSpeaker{false};
  std::atomic<int> useGroupSpeakingTimeCountMode{0};
  std::atomic<bool> usePrioUnitAsPlatformMic{false};
  std::atomic<bool> presenceChangesWait{false};
  std::atomic<int> handPresenceChangesAgainAsked{0};

  const ConferenceStatus& Status() const override { return status; }
  bool PresenceChangesWait() const override { return presenceChangesWait.load(); }
  void HandWaitingPresenceChangesAgain() override { ++handPresenceChangesAgainAsked; }
  bool UseGroupSpeakingTime() const override { return useGroupSpeakingTime.load(); }
  bool UseGroupSpeakingTimePreventSpeaker() const override { return useGroupSpeakingTimePreventSpeaker.load(); }
  bool UseGroupSpeakingTimeInterruptSpeaker() const override { return useGroupSpeakingTimeInterruptSpeaker.load(); }
  int UseGroupSpeakingTimeCountMode() const override { return useGroupSpeakingTimeCountMode.load(); }
  bool UsePrioUnitAsPlatformMic() const override { return usePrioUnitAsPlatformMic.load(); }
};

}  // namespace vandrel
