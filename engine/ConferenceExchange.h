#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/ConferenceHost.h"
#include "engine/VoteModeEndRecord.h"
#include "engine/commthrd.h"
#include "engine/vclsynch.h"
#include "platform/os/CriticalSection.h"

namespace vandrel {

class Thread;

// The engine thread's ways out, shared by every part of the conference
// engine: one request and its reply with the central unit, the notices queued
// for the main window, and the event log. Engine thread, except Log (any
// thread).
class ConferenceExchange {
 public:
  struct Wiring {
    sercomm* link = nullptr;
    VCLSynchThread* calls = nullptr;
    ConferenceHost* host = nullptr;
    const Thread* engine = nullptr;
    // Set while the main thread waits for a deactivation.
    const std::atomic<bool>* deactivating = nullptr;
    // The engine thread's own sleep, which ends early when it is told to end.
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<void(std::int32_t code, const std::string& text)> onLog;
  };

  explicit ConferenceExchange(Wiring wiring);

  // A request and its reply under the conversation lock, waited for in short
  // steps so that a deactivation or the end of the thread is not held up.
  bool Exchange(std::uint32_t unit, std::initializer_list<std::uint8_t> payload, CentralUnitMessage& reply,
                int wantedCode);
  // Whether the last exchange heard from the line anything the unit asked
  // could have sent: its reply of this request (whatever its code), or a
  // frame spoiled on the line. A reply to an earlier request is not one.
  bool LastExchangeHeard() const { return lastHeard_; }
  // What each delegate unit's exchanges tell of the last end of vote mode
  // sent to every unit (fed by every exchange with a unit).
  VoteModeEndRecord& VoteModeEnds() { return voteModeEnds_; }
  // A command answered by an acknowledge from the unit asked (or the central unit).
  bool SendCommand(std::uint32_t unit, std::initializer_list<std::uint8_t> payload);
  // The reply did not come: the link records the error and drops what is queued.
  void NoReply();
  bool AllMicrophonesOff();
  void ClearUnitRequest(std::uint32_t unit);

  // Queues a notice for the main window; retried while the queue is full,
  // given up once the engine is asked to deactivate or end.
  void Post(EngineNotice notice, std::int32_t arg1 = 0, std::int32_t arg2 = 0);
  void Log(const std::string& text);
  // A write of the engine's tables failed (a full disk): logged every time.
  // The main window is told of every failure that names a table file the
  // disk refused (it tells each such file once, whoever met it first); of
  // the others, once until a write succeeds again. Each notice carries the
  // number of its own failure's text. Any thread.
  void TableWriteFailed(const std::string& text);
  void TableWriteSucceeded();
  // The text of the failure told by the notice that carries number; empty
  // once so many later failures were told that it is no longer kept.
  std::string TableWriteFailure(std::int32_t number) const;
  // The engine is asked to deactivate or to end: waits give up.
  bool GivingUp() const;
  // The central unit has not answered its polls since the last notice said
  // so (engine thread writes, any thread reads).
  bool LineSilent() const { return silent_.load(); }
  // The central unit's last poll went unanswered (any thread).
  bool LineInDoubt() const { return unanswered_.load() > 0 || silent_.load(); }
  // The central unit's own polls that went unanswered since the engine was
  // made: a count that only grows (engine thread writes, any thread reads).
  std::uint64_t PollsUnanswered() const { return pollsUnanswered_.load(); }

  sercomm& Link() { return link_; }
  VCLSynchThread& Calls() { return calls_; }
  ConferenceHost& Host() { return host_; }
  const ConferenceStatus& Status() const { return host_.Status(); }

 private:
  static constexpr int kSilentPolls = 2;
  // After each exchange: whether anything came from the line decides when
  // the line is told silent and when it is told back.
  void WatchLine(std::uint32_t unit, bool heard);

  Wiring wiring_;
  sercomm& link_;
  VCLSynchThread& calls_;
  ConferenceHost& host_;
  // The failures told and not yet handled by the window, with room for
  // many more than the call queue would hold back at once.
  static constexpr std::size_t kKeptFailures = 64;
  mutable CriticalSection failureLock_;
  bool failing_ = false;  // a failure naming no refused file was told
  std::int32_t lastFailure_ = 0;
  std::deque<std::pair<std::int32_t, std::string>> failures_;
  std::atomic<int> unanswered_{0};  // the central unit's polls unanswered in a row (engine thread writes)
  std::atomic<std::uint64_t> pollsUnanswered_{0};
  std::atomic<bool> silent_{false};
  bool lastHeard_ = false;
  VoteModeEndRecord voteModeEnds_;
};

}  // namespace vandrel
