#pragma once

// A clock a test steps by hand, which tells when a waiter has read its start
// time, so that the test steps it only after the wait has begun.
//
//   test::SteppedClock clock;
//   ... start the wait on another thread ...
//   clock.AdvanceOnceRead(1000ms);  // the wait sees its time-out pass

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/Clock.h"

namespace vandrel::test {

class SteppedClock final : public Clock {
 public:
  std::uint32_t TickCount() const override {
    // The value is taken before the read is counted: a step made as soon as
    // the read shows must never be seen by that same read.
    std::uint32_t now = inner_.TickCount();
    lastRead_ = now;
    ++reads_;
    return now;
  }
  std::chrono::system_clock::time_point Now() const override { return inner_.Now(); }
  void Sleep(std::chrono::milliseconds time) override { inner_.Advance(time); }
  // Waits (bounded) until the clock has been read since the last step, then steps it.
  void AdvanceOnceRead(std::chrono::milliseconds time) {
    for (int i = 0; i < 10000 && reads_.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    reads_ = 0;
    inner_.Advance(time);
  }
  void Advance(std::chrono::milliseconds time) { inner_.Advance(time); }
  void ForgetReads() { reads_ = 0; }
  // Until stop is set: waits until the clock has been read since the last
  // step, then steps it (false: stopped first). A step made without that
  // read could come before the waiter takes its start time.
  bool AdvanceOnceReadUntil(std::chrono::milliseconds time, const std::atomic<bool>& stop) {
    while (reads_.load() == 0)
      if (stop.load())
        return false;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    reads_ = 0;
    inner_.Advance(time);
    return true;
  }
  // Until stop is set: waits until a read has seen the clock's time as it is
  // now; a waiter that reads it after a step past its time-out has given up.
  bool AwaitReadOfNow(const std::atomic<bool>& stop) const {
    const std::uint32_t now = inner_.TickCount();
    while (lastRead_.load() != now)
      if (stop.load())
        return false;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }

 private:
  ManualClock inner_;
  mutable std::atomic<int> reads_{0};
  mutable std::atomic<std::uint32_t> lastRead_{0};
};

}  // namespace vandrel::test
