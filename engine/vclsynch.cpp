#include "engine/vclsynch.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/os/MainThread.h"

namespace vandrel {

using namespace std::chrono_literals;

VCLSynchThread::VCLSynchThread(CriticalSection* queueLock)
    : Thread("VCLSynchThread"),
      ownLock_(queueLock ? nullptr : std::make_unique<CriticalSection>()),
      queueLock_(queueLock ? *queueLock : *ownLock_),
      tickTimer_(std::make_unique<QTimer>()) {
  tickTimer_->setInterval(kTickIntervalMs);
  QObject::connect(tickTimer_.get(), &QTimer::timeout, tickTimer_.get(), [this] { CountTick(); });
  Start();
}

VCLSynchThread::~VCLSynchThread() {
  // A drain waiting for the main thread (this one) gives up once told to
  // terminate, so the join cannot hang here.
  Terminate();
  WaitFor();
  tickTimer_->stop();
  tickTimer_.reset();
}

bool VCLSynchThread::QueueUICall(std::int32_t arg1, std::int32_t arg2, UICallMethod method, void* object) {
  if (Terminated()) return true;
  CriticalSectionGuard guard(queueLock_);
  std::size_t head = head_.load(std::memory_order_relaxed);
  std::size_t next = head == kSlots - 1 ? 0 : head + 1;
  if (next == tail_.load(std::memory_order_acquire)) return false;
  ring_[next] = UICall{method, object, arg1, arg2};
  head_.store(next, std::memory_order_release);
  return true;
}

namespace {
// The queues whose drain is running on the main thread: a call that runs
// events (a modal box in a handler) must not start the next calls inside it.
thread_local std::vector<const VCLSynchThread*> drainsUnderWay;
}  // namespace

// While the thread's gate is closed (the program's start-up) nothing is
// delivered; the calls wait in order for the gate to open.
void VCLSynchThread::RunQueuedUICalls() {
  if (Paused()) return;
  if (std::find(drainsUnderWay.begin(), drainsUnderWay.end(), this) != drainsUnderWay.end()) return;
  drainsUnderWay.push_back(this);
  struct DrainEnd {
    const VCLSynchThread* queue;
    ~DrainEnd() { drainsUnderWay.erase(std::find(drainsUnderWay.begin(), drainsUnderWay.end(), queue)); }
  } drainEnd{this};
  std::size_t tail = tail_.load(std::memory_order_relaxed);
  // A queue told to end runs no more calls, also in a drain that began before.
  while (tail != head_.load(std::memory_order_acquire) && !Terminated()) {
    tail = tail == kSlots - 1 ? 0 : tail + 1;
    UICall call = ring_[tail];
    // The slot is free for producers only after its call has been copied out.
    tail_.store(tail, std::memory_order_release);
    // A call that throws is reported to the exception hook; the calls after it still run.
    if (call.Method) mainthread::RunGuarded([&call] { call.Method(call.Object, call.Arg1, call.Arg2); });
  }
  while (pendingTicks_.load() != 0) {
    if (OnTick) mainthread::RunGuarded(OnTick);
    pendingTicks_.fetch_sub(1);
  }
}

bool VCLSynchThread::Draining() const {
  return std::find(drainsUnderWay.begin(), drainsUnderWay.end(), this) != drainsUnderWay.end();
}

namespace {
// How long a box waits again for a drain under way further down the stack.
constexpr int kAfterDrainRetryMs = 20;

void OpenOutsideDrains(const QPointer<QObject>& context, std::function<void()> open, int delayMs) {
  if (!context) return;
  // A timer of its own, never a queued call (as a single shot of no delay
  // is): a box opened from the delivery of queued calls holds back, in its
  // modal loop, the calls queued before its turn came (a worker's next
  // hand-off, queued as the call that asked for the box returned) until
  // something else is queued.
  auto* timer = new QTimer(context.data());
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, context, open = std::move(open)]() mutable {
    timer->deleteLater();
    if (!context) return;
    if (!drainsUnderWay.empty()) {
      OpenOutsideDrains(context, std::move(open), kAfterDrainRetryMs);
      return;
    }
    open();
  });
  timer->start(delayMs);
}
}  // namespace

void OpenAfterTheNotices(QObject* context, std::function<void()> open) {
  OpenOutsideDrains(QPointer<QObject>(context), std::move(open), 0);
}

void VCLSynchThread::CountTick() { pendingTicks_.fetch_add(1); }

std::size_t VCLSynchThread::PendingCalls() const {
  std::size_t head = head_.load(std::memory_order_acquire);
  std::size_t tail = tail_.load(std::memory_order_acquire);
  return head >= tail ? head - tail : kSlots - (tail - head);
}

void VCLSynchThread::Execute() {
  while (!Terminated()) {
    const bool pending =
        head_.load(std::memory_order_acquire) != tail_.load(std::memory_order_acquire) || pendingTicks_.load() != 0;
    if (pending && !Paused()) mainthread::Synchronize([this] { RunQueuedUICalls(); }, this);
    SleepFor(10ms);
  }
  QObject::disconnect(tickTimer_.get(), &QTimer::timeout, nullptr, nullptr);
}

}  // namespace vandrel
