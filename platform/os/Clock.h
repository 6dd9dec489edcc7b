#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace vandrel {

// Time as the program sees it. Code that counts or waits takes a Clock so that
// a test can step time by hand.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds of a monotonic clock (the classic tick count), wrapping at 2^32.
  virtual std::uint32_t TickCount() const = 0;
  // Wall-clock time for stamps and file names.
  virtual std::chrono::system_clock::time_point Now() const = 0;
  virtual void Sleep(std::chrono::milliseconds time) = 0;
};

class SystemClock final : public Clock {
 public:
  std::uint32_t TickCount() const override;
  std::chrono::system_clock::time_point Now() const override;
  void Sleep(std::chrono::milliseconds time) override;
  // The one shared instance for code that is not given a clock.
  static SystemClock& Instance();
};

// A clock that moves only when told: Advance() steps both the tick count and
// the wall clock; Sleep() advances instead of waiting.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::uint32_t startTick = 0,
                       std::chrono::system_clock::time_point startTime = std::chrono::system_clock::time_point{});
  std::uint32_t TickCount() const override { return tick_.load(); }
  std::chrono::system_clock::time_point Now() const override;
  void Sleep(std::chrono::milliseconds time) override { Advance(time); }
  void Advance(std::chrono::milliseconds time);

 private:
  std::atomic<std::uint32_t> tick_;
  std::atomic<std::int64_t> wallMs_;
};

}  // namespace vandrel
