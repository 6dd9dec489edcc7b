#pragma once

#include <atomic>

namespace vandrel {

// The central unit's word on the floor after the engine cleared it: whether a
// status poll it answered since the last clear found every speaking channel
// free. What the windows show of the channels is no such word: it follows
// the polls and can lag behind a microphone just switched on. The engine
// thread writes it (the clear served, each answered status poll); the main
// thread reads it while it waits to go on.
class FloorClearance {
 public:
  // Engine thread: the floor was cleared at the central unit; its word is
  // awaited again.
  void Cleared() { state_ = kAwaited; }
  // Engine thread: an answered status poll found a speaking channel on, or none.
  void Reported(bool anyOn) { state_ = anyOn ? kHeld : kFree; }
  // Any thread: the last status poll answered since the clear found every
  // channel free.
  bool ConfirmedFree() const { return state_.load() == kFree; }

 private:
  static constexpr int kAwaited = 0, kFree = 1, kHeld = 2;
  std::atomic<int> state_{kAwaited};
};

}  // namespace vandrel
