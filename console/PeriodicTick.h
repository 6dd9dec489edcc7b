#pragma once

// PeriodicTick: what the main window does on the call queue's 500 ms tick,
// in its order: the roll call matches the units that answered (and keeps
// its free-arrival greeting up), the seating-picture editor blinks, in vote
// mode the seating picture blinks and one vote progress update is asked
// for, and the delegate unit test's timing runs on every second tick, so
// once a second. Each target is a call of the window that owns it; an empty
// one is a window that is not there.

#include <functional>

namespace vandrel {

class PeriodicTick {
 public:
  struct Targets {
    // The roll call runs (a mode chosen) / match its received units.
    std::function<bool()> rollCallRunning;
    std::function<void()> matchRollCall;
    // The seating-picture editor is open / its blink step.
    std::function<bool()> seatingPictureOpen;
    std::function<void()> blinkSeatingPicture;
    // Vote mode is on / the vote seat picture's blink / ask the engine for
    // one progress update (it clears the request as it posts the update).
    std::function<bool()> voteModeActive;
    std::function<void()> blinkVoteSeatPicture;
    std::function<void()> requestVoteProgress;
    // The unit test window exists with a run under way or finishing / its
    // once-a-second step.
    std::function<bool()> unitTestTiming;
    std::function<void()> unitTestSecond;
  };

  explicit PeriodicTick(Targets targets) : targets_(std::move(targets)) {}

  // One tick (main thread).
  void Run();

  // The unit test's step runs on every second tick: set after a tick that
  // skipped it.
  bool UnitTestHalfTick = false;

 private:
  static bool Holds(const std::function<bool()>& condition) { return condition && condition(); }
  static void Call(const std::function<void()>& action) {
    if (action) action();
  }

  Targets targets_;
};

}  // namespace vandrel
