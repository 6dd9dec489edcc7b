/*
 * Runs each control timer on a QTimer or, while a stepped seam is installed, on a manual clock
 * that a test moves by hand. Start picks the route each time it is called, and both routes end in
 * Fire, which runs the handler. The seam keeps raw pointers to its running timers, so Stop, which
 * the timer's destructor also calls, has to take a timer off that list before it goes away.
 */
#include "controls/ScTimer.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

#include "platform/os/Clock.h"

namespace vandrel {

namespace {
ScSteppedTimers* g_stepped = nullptr;
}

TScTimer::TScTimer(Handler onTimer) : OnTimer(std::move(onTimer)) {}

TScTimer::~TScTimer() { Stop(); }

void TScTimer::Start(int intervalMs, bool singleShot) {
  Stop();
  interval_ = std::max(1, intervalMs);
  singleShot_ = singleShot;
  active_ = true;
  if (ScSteppedTimers* seam = ScSteppedTimers::Current()) {
    seam->Arm(*this);
    return;
  }
  if (!qt_) {
    qt_ = std::make_unique<QTimer>();
    QObject::connect(qt_.get(), &QTimer::timeout, [this] { Fire(); });
  }
  qt_->setSingleShot(singleShot_);
  qt_->start(interval_);
}

void TScTimer::Stop() {
  if (stepped_) stepped_->Disarm(*this);
  if (qt_) qt_->stop();
  active_ = false;
}

void TScTimer::SetInterval(int intervalMs) {
  if (active_)
    Start(intervalMs, singleShot_);
  else
    interval_ = std::max(1, intervalMs);
}

void TScTimer::Fire() {
  if (singleShot_) Stop();
  if (OnTimer) OnTimer();  // last: the handler may destroy the timer
}

// ---- Stepped seam ----

ScSteppedTimers::ScSteppedTimers(ManualClock& clock) : clock_(clock) { g_stepped = this; }

ScSteppedTimers::~ScSteppedTimers() {
  // Uninstalled first, because Start asks Current() and would otherwise arm the timers on the
  // dying seam. Each timer then begins a full interval anew.
  if (g_stepped == this) g_stepped = nullptr;
  std::vector<TScTimer*> running;
  running.swap(timers_);
  for (TScTimer* timer : running) {
    timer->stepped_ = nullptr;
    timer->Start();
  }
}

ScSteppedTimers* ScSteppedTimers::Current() { return g_stepped; }

void ScSteppedTimers::Arm(TScTimer& timer) {
  timer.stepped_ = this;
  timer.due_ = now_ + timer.interval_;
  timer.order_ = nextOrder_++;
  timers_.push_back(&timer);
}

void ScSteppedTimers::Disarm(TScTimer& timer) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), &timer), timers_.end());
  timer.stepped_ = nullptr;
}

void ScSteppedTimers::Advance(int ms) {
  const std::int64_t target = now_ + std::max(0, ms);
  for (;;) {
    // The next tick; handlers may add, stop or destroy timers, so search anew each time.
    TScTimer* next = nullptr;
    for (TScTimer* timer : timers_) {
      if (timer->due_ > target) continue;
      if (!next || timer->due_ < next->due_ || (timer->due_ == next->due_ && timer->order_ < next->order_))
        next = timer;
    }
    if (!next) break;
    clock_.Advance(std::chrono::milliseconds(next->due_ - now_));
    now_ = next->due_;
    // Rescheduled before Fire, since the handler may destroy the timer. A timer started at 0 with
    // interval 30 fires at 30, 60 and 90 during Advance(100). A single shot leaves the list
    // through the Stop in Fire.
    if (!next->singleShot_) {
      next->due_ = now_ + next->interval_;
      next->order_ = nextOrder_++;
    }
    next->Fire();
  }
  clock_.Advance(std::chrono::milliseconds(target - now_));
  now_ = target;
}

}  // namespace vandrel
