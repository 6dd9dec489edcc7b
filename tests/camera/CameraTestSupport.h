#pragma once

// What the camera links' tests record: the events as the main window gets
// them, the log entries, the private application messages.

#include <QCoreApplication>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "camera/CameraLink.h"
#include "camera/VISCACameraEventHandler.h"
#include "camera/viscacamcont.h"
#include "engine/vclsynch.h"
#include "platform/os/MainThread.h"

namespace vandrel::test {

// Waits (bounded) until cond holds, letting the main thread's events run.
inline bool Until(const std::function<bool()>& cond, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
  return WaitProcessingEvents(cond, nullptr, bound) == WaitResult::Done;
}

// Lets the link run a few passes and its queued calls reach the main thread.
inline bool Settle(const viscacamcont& link, const VCLSynchThread& calls) {
  const std::uint64_t target = link.Passes() + 3;
  const bool ok = Until([&] { return link.Passes() >= target && calls.PendingCalls() == 0; });
  QCoreApplication::processEvents();
  return ok;
}

// Steps the ticks, waits until the link has taken them, then settles.
inline bool StepTicks(SteppedTicks& ticks, int count, const viscacamcont& link, const VCLSynchThread& calls) {
  ticks.Step(count);
  return Until([&] { return ticks.Pending() == 0; }) && Settle(link, calls);
}

// The main window's stand-in: every event as delivered on the main thread.
class EventRecorder final : public VISCACameraEventHandler {
 public:
  void HandleVISCACameraEvent(std::int32_t type, std::int32_t value) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(type, value);
  }
  std::vector<std::pair<int, int>> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }
  void Clear() { Take(); }

 private:
  std::mutex mutex_;
  std::vector<std::pair<int, int>> events_;
};

class LogRecorder {
 public:
  struct Entry {
    std::int32_t code;
    bool error;
    std::string text;
    bool detailed;
  };
  CameraLog Sink() {
    return [this](std::int32_t code, bool error, const std::string& text, bool detailed) {
      std::lock_guard lock(mutex_);
      entries_.push_back({code, error, text, detailed});
    };
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }
  bool Has(std::int32_t code, bool error = false) const {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
      if (e.code == code && (!error || e.error)) return true;
    return false;
  }
  int Count(std::int32_t code) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Entry& e : entries_) n += e.code == code;
    return n;
  }
  // The text of the last entry with the code.
  std::string TextOf(std::int32_t code) const {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (it->code == code) return it->text;
    return {};
  }
  // The codes from..to in order, 4007 (each packet) left out.
  std::vector<int> Codes(int from, int to) const {
    std::lock_guard lock(mutex_);
    std::vector<int> codes;
    for (const Entry& e : entries_)
      if (e.code >= from && e.code <= to && e.code != 4007) codes.push_back(e.code);
    return codes;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// Receives the private application messages posted to it.
class AppMessageRecorder final : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != AppMessageEvent::EventType()) return QObject::event(e);
    auto* m = static_cast<AppMessageEvent*>(e);
    std::lock_guard lock(mutex_);
    messages_.emplace_back(m->Message(), static_cast<int>(m->WParam()));
    return true;
  }
  std::vector<std::pair<int, int>> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<int, int>> messages_;
};

// What a VISCA link's tests give it: stepped ticks, the call queue, the main
// window's stand-in, a log and a receiver of its failure message.
struct VISCARig {
  VISCARig() {
    setup.ticks = &ticks;
    setup.calls = &calls;
    setup.events = &events;
    setup.log = log.Sink();
    setup.failureTarget = &failures;
    setup.waitBound = std::chrono::seconds(3);
  }
  SteppedTicks ticks;
  VCLSynchThread calls;
  EventRecorder events;
  LogRecorder log;
  AppMessageRecorder failures;
  VISCALinkSetup setup;
};

}  // namespace vandrel::test
