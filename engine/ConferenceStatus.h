#pragma once

#include <atomic>

namespace vandrel {

// The meeting's state as the main window keeps it: whether a conference runs
// and whether vote mode is on. The one source of both for every reader below
// the windows (the engine, the data modules).
//
// Thread rule: written on the main thread only (the main window, as it starts
// or stops a conference and enters or leaves vote mode); read from any thread,
// the engine's included. Each value is read on its own: a reader on another
// thread may see a new conference state with the old vote mode.
class ConferenceStatus {
 public:
  static constexpr int kNotStarted = 0;
  static constexpr int kRunning = 1;
  static constexpr int kStopping = 3;

  // 0 not started, 1 running, 3 stopping.
  int ConferenceState() const { return conferenceState_.load(); }
  bool VoteModeActive() const { return voteModeActive_.load(); }

  // Main thread.
  void SetConferenceState(int state) { conferenceState_ = state; }
  void SetVoteModeActive(bool active) { voteModeActive_ = active; }

 private:
  std::atomic<int> conferenceState_{kNotStarted};
  std::atomic<bool> voteModeActive_{false};
};

}  // namespace vandrel
