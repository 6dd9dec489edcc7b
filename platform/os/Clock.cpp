/*
 * Reads real time from the standard chrono clocks and, for tests, keeps a tick count and a wall
 * time in two atomics that one call steps together.
 */
#include "platform/os/Clock.h"

#include <thread>

namespace vandrel {

std::uint32_t SystemClock::TickCount() const {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  // The cast keeps the low 32 bits, so 4294967296 ms reads as 0; unsigned subtraction of two
  // readings still gives the right span across one wrap.
  return static_cast<std::uint32_t>(ms.count());
}

std::chrono::system_clock::time_point SystemClock::Now() const { return std::chrono::system_clock::now(); }

void SystemClock::Sleep(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

SystemClock& SystemClock::Instance() {
  static SystemClock clock;
  return clock;
}

ManualClock::ManualClock(std::uint32_t startTick, std::chrono::system_clock::time_point startTime)
    : tick_(startTick),
      wallMs_(std::chrono::duration_cast<std::chrono::milliseconds>(startTime.time_since_epoch()).count()) {}

std::chrono::system_clock::time_point ManualClock::Now() const {
  return std::chrono::system_clock::time_point{std::chrono::milliseconds(wallMs_.load())};
}

void ManualClock::Advance(std::chrono::milliseconds time) {
  tick_ += static_cast<std::uint32_t>(time.count());
  wallMs_ += time.count();
}

}  // namespace vandrel
