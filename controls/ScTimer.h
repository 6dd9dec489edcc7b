#pragma once

// The one timer of the styled controls (repeat clicks, hover, keyboard search
// time-outs, refresh delays, the shared blink rhythm) and its stepped test seam.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace vandrel {

class ManualClock;
class ScSteppedTimers;

// A main-thread timer: OnTimer every Interval milliseconds while active (or
// once, when started as a single shot). Intervals below 1 ms count as 1 ms.
// It runs on the event loop, or on a ScSteppedTimers seam when a test has
// installed one before the timer is started. The handler may stop, restart or
// destroy the timer.
class TScTimer {
 public:
  using Handler = std::function<void()>;

  explicit TScTimer(Handler onTimer = {});
  ~TScTimer();
  TScTimer(const TScTimer&) = delete;
  TScTimer& operator=(const TScTimer&) = delete;

  // (Re)starts the period from now.
  void Start(int intervalMs, bool singleShot = false);
  // Restarts with the current interval.
  void Start() { Start(interval_, singleShot_); }
  void Stop();
  bool Active() const { return active_; }
  int Interval() const { return interval_; }
  bool SingleShot() const { return singleShot_; }
  // A new interval; an active timer starts its period anew.
  void SetInterval(int intervalMs);

  Handler OnTimer;

 private:
  friend class ScSteppedTimers;
  void Fire();

  int interval_ = 1000;
  bool singleShot_ = false;
  bool active_ = false;
  std::unique_ptr<QTimer> qt_;
  ScSteppedTimers* stepped_ = nullptr;
  std::int64_t due_ = 0;     // on the stepped seam: its time of the next tick
  std::uint64_t order_ = 0;  // on the stepped seam: ties fire in start order
};

// The test seam of the control timers: while an instance lives, every
// TScTimer started runs on its ManualClock instead of the event loop.
// Advance moves the clock and fires each timer as often as it falls due, in
// the order of due times, the clock standing at each tick's time while its
// handler runs. One instance at a time; on destruction its running timers go
// back to the event loop.
class ScSteppedTimers {
 public:
  explicit ScSteppedTimers(ManualClock& clock);
  ~ScSteppedTimers();
  ScSteppedTimers(const ScSteppedTimers&) = delete;
  ScSteppedTimers& operator=(const ScSteppedTimers&) = delete;

  // The installed seam, or nullptr.
  static ScSteppedTimers* Current();

  void Advance(int ms);
  // Timers running on the seam.
  int ActiveCount() const { return static_cast<int>(timers_.size()); }
  ManualClock& Clock() { return clock_; }
  // Milliseconds since the seam was installed.
  std::int64_t Elapsed() const { return now_; }

 private:
  friend class TScTimer;
  void Arm(TScTimer& timer);
  void Disarm(TScTimer& timer);

  ManualClock& clock_;
  std::int64_t now_ = 0;
  std::uint64_t nextOrder_ = 0;
  std::vector<TScTimer*> timers_;
};

}  // namespace vandrel
