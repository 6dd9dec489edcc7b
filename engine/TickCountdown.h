#pragma once

#include <atomic>

namespace vandrel {

// A count of the 100 ms ticks until something is due: the main thread's tick
// counts it down to 0, the engine sees it due and starts it again.
class TickCountdown {
 public:
  explicit TickCountdown(int start) : ticks_(start) {}
  bool Due() const { return ticks_.load() == 0; }
  void Restart(int ticks) { ticks_ = ticks; }
  // Main thread; never below 0.
  void Down() {
    int v = ticks_.load();
    while (v > 0 && !ticks_.compare_exchange_weak(v, v - 1)) {
    }
  }

 private:
  std::atomic<int> ticks_;
};

}  // namespace vandrel
