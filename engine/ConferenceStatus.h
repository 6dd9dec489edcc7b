#pragma once

#include <atomic>

namespace vandrel {

// Who holds the floor closed (ConferenceStatus::CloseFloor): the
// conference's stop, from its confirmed time until the ready state, and vote
// mode, from before its start clears the floor until it is left.
enum class FloorCloser : unsigned { ConferenceStop = 1u << 0, VoteMode = 1u << 1 };

// The meeting's state as the main window keeps it: whether a conference runs,
// whether vote mode is on and whether the floor is closed. The one source of
// them for every reader below the windows (the engine, the data modules).
//
// Thread rule: written on the main thread only (the main window, as it starts
// or stops a conference, enters or leaves vote mode and closes or opens the
// floor); read from any thread, the engine's included. Each value is read on
// its own: a reader on another thread may see a new conference state with the
// old vote mode. The floor is closed before whatever it guards is asked of
// the engine, so the engine sees it closed by then.
class ConferenceStatus {
 public:
  static constexpr int kNotStarted = 0;
  static constexpr int kRunning = 1;
  static constexpr int kStopping = 3;

  // 0 not started, 1 running, 3 stopping.
  int ConferenceState() const { return conferenceState_.load(); }
  bool VoteModeActive() const { return voteModeActive_.load(); }
  // While the floor is closed the engine takes no request (each is cleared
  // at its unit) and switches nobody on, the privileged units and the
  // operator's own placements alike, and a microphone the central unit still
  // reports on is switched off again. Each closer opens only its own hold.
  bool FloorClosed() const { return floorClosers_.load() != 0; }

  // Main thread.
  void SetConferenceState(int state) { conferenceState_ = state; }
  void SetVoteModeActive(bool active) { voteModeActive_ = active; }
  void CloseFloor(FloorCloser closer) { floorClosers_.fetch_or(static_cast<unsigned>(closer)); }
  void OpenFloor(FloorCloser closer) { floorClosers_.fetch_and(~static_cast<unsigned>(closer)); }

 private:
  std::atomic<int> conferenceState_{kNotStarted};
  std::atomic<bool> voteModeActive_{false};
  std::atomic<unsigned> floorClosers_{0};
};

}  // namespace vandrel
