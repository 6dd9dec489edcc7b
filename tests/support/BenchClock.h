#pragma once

// The benchmarks' small timing helpers, once for all: a folder's benchmarks are
// compiled together, where a helper of the same name in two files would meet.
// A benchmark takes the ones it uses into its own unnamed namespace
// (using vandrel::test::Since;) and calls them as before.

#include <chrono>
#include <ctime>

namespace vandrel::test {

// Seconds since start on the steady clock.
inline double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Milliseconds since start on the steady clock.
inline double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A steady clock's span in milliseconds.
inline double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A wall-clock time as seconds since local midnight, microseconds kept: the
// times of day the logs write their lines at.
inline double LocalSecondsOfDay(std::chrono::system_clock::time_point t) {
  std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&s, &tm);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count() % 1000000;
  return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + micros / 1e6;
}

}  // namespace vandrel::test
