#pragma once

#include <atomic>
#include <chrono>

#include "platform/os/MainThread.h"
#include "platform/os/Thread.h"

namespace vandrel {

// No argument, or no result.
struct NoValue {};

// One kind of request the main thread asks of the engine thread and waits
// for: its argument, its result and its state in one place.
//
// The main thread asks (one asker: the main thread only); the engine thread
// serves on its next pass. Ask waits processing events, bounded, and gives up
// when the engine ends. The state orders the hand-over: the argument is
// written before the request is raised and read by the engine only while it
// serves; the result is written before the request falls back to idle. A
// request the engine has not taken when the wait gives up is withdrawn; one
// it is serving stays busy until served, so a new one is refused meanwhile.
template <typename Argument, typename Result>
class OperatorRequest {
 public:
  // Main thread. False at once while the last one is still pending; false
  // when the wait gives up.
  bool Ask(const Argument& argument, Result& result, const Thread& engine, std::chrono::milliseconds bound) {
    if (state_.load() != kIdle) return false;
    argument_ = argument;
    state_ = kPending;
    // A paused engine serves nothing either.
    WaitProcessingEvents([&] { return state_.load() == kIdle || engine.Paused(); }, &engine, bound);
    int pending = kPending;
    if (state_.compare_exchange_strong(pending, kIdle)) return false;  // withdrawn before it was taken
    if (state_.load() != kIdle) return false;                          // still being served
    result = result_;
    return true;
  }
  bool Pending() const { return state_.load() != kIdle; }

  // Whether an engine can serve a request at all: started, not paused, not
  // told to end and not ended.
  static bool EngineServes(const Thread& engine) {
    return engine.Started() && !engine.Paused() && !engine.Terminated() && !engine.Finished();
  }

  // Engine thread: serves a pending request with serve(argument) -> result.
  template <typename Serve>
  void ServeWith(Serve&& serve) {
    int pending = kPending;
    if (!state_.compare_exchange_strong(pending, kServing)) return;
    result_ = serve(static_cast<const Argument&>(argument_));
    state_ = kIdle;
  }

 private:
  static constexpr int kIdle = 0, kPending = 1, kServing = 2;
  std::atomic<int> state_{kIdle};
  Argument argument_{};
  Result result_{};
};

}  // namespace vandrel
