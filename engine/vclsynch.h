#pragma once

// The main-thread call queue: worker threads queue calls, and the queue
// thread has them run in order on the main thread, followed by the ticks of
// its 500 ms timer counted since the last drain.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/os/CriticalSection.h"
#include "platform/os/Thread.h"

class QObject;
class QTimer;

namespace vandrel {

using UICallMethod = void (*)(void* object, std::int32_t arg1, std::int32_t arg2);

// A method taking two 32-bit integers, the object it is called on, and the
// two arguments. Plain values only: a call never owns memory.
struct UICall {
  UICallMethod Method = nullptr;
  void* Object = nullptr;
  std::int32_t Arg1 = 0;
  std::int32_t Arg2 = 0;
};

template <class T>
struct MemberOwner;
template <class C, class R, class A, class B>
struct MemberOwner<R (C::*)(A, B)> {
  using Type = C;
};

// The adapter that turns a member function into a UICallMethod:
//   QueueUICall(a, b, &UICallOf<&TMainForm::HandleChannelChanged>, form)
template <auto Member>
void UICallOf(void* object, std::int32_t arg1, std::int32_t arg2) {
  using Owner = typename MemberOwner<decltype(Member)>::Type;
  (static_cast<Owner*>(object)->*Member)(arg1, arg2);
}

class VCLSynchThread : public Thread {
 public:
  static constexpr std::size_t kSlots = 1024;
  static constexpr int kTickIntervalMs = 500;

  // Created on the main thread (the tick timer lives there) and started at
  // once. queueLock null means a lock of its own.
  explicit VCLSynchThread(CriticalSection* queueLock = nullptr);
  ~VCLSynchThread() override;

  // Any thread. True when queued, or at once without queuing once the thread
  // has been told to terminate; false when the ring is full.
  bool QueueUICall(std::int32_t arg1, std::int32_t arg2, UICallMethod method, void* object);
  template <auto Member, class T>
  bool QueueUICall(std::int32_t arg1, std::int32_t arg2, T* object) {
    return QueueUICall(arg1, arg2, &UICallOf<Member>, object);
  }

  // Main thread: runs every pending call in order, then OnTick once per
  // counted tick. Each runs guarded: one that throws is reported to the
  // main thread's exception hook and the rest still run.
  void RunQueuedUICalls();
  // Main thread: whether a drain of this queue is under way further down the
  // stack (a call in it runs events, a modal wait, and this is one of them).
  // Such a drain holds the thread in its wait for that drain: joining the
  // thread now would wait for ever.
  bool Draining() const;
  // Main thread: the tick timer's handler.
  void CountTick();

  // Main thread: the main window's 500 ms handler (empty at creation).
  std::function<void()> OnTick;
  // Main thread: the 500 ms timer, created disabled.
  QTimer& TickTimer() { return *tickTimer_; }

  std::size_t PendingCalls() const;
  std::uint32_t PendingTicks() const { return pendingTicks_.load(); }

 protected:
  void Execute() override;

 private:
  std::unique_ptr<CriticalSection> ownLock_;
  CriticalSection& queueLock_;
  std::array<UICall, kSlots> ring_{};
  std::atomic<std::size_t> head_{0};  // the slot written last (producers, under the lock)
  std::atomic<std::size_t> tail_{0};  // the slot run last (the main thread only)
  std::atomic<std::uint32_t> pendingTicks_{0};
  std::unique_ptr<QTimer> tickTimer_;
};

// Main thread: runs open (a box a notice or a tick opens) once the calls
// being delivered are through. A drain does not nest, so a modal loop opened
// inside one would hold back every later call and tick (the line's word, the
// units' answers, the engine waiting for room in a full ring) until the
// operator answers it. open runs from the event loop; should that loop itself
// run inside a drain (a wait a call opened), it waits for that drain's end.
// Nothing runs once context is gone.
void OpenAfterTheNotices(QObject* context, std::function<void()> open);

}  // namespace vandrel
