/*
 * Hands calls from other threads to the Qt main thread and keeps their exceptions out of the event
 * loop. Queue posts a guarded call and returns; Synchronize posts through it too, then blocks on a
 * state shared with the posted call. Exceptions from either end in Report, which tries the
 * installed hook and falls back to stderr. The rest posts numbered application messages and offers
 * a bounded wait that keeps events flowing when it runs on the main thread.
 */
#include "platform/os/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/os/Thread.h"

namespace vandrel {
namespace mainthread {

// Without an application object no thread counts as the main one, so a Synchronize call made that
// early goes through Queue and comes back as NotRun.
bool IsMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

namespace {

std::mutex hookMutex;
ExceptionHook exceptionHook;

std::string TextOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown exception";
}

void Report(std::exception_ptr error) {
  ExceptionHook hook;
  {
    std::lock_guard lock(hookMutex);
    // Copied so that the hook runs unlocked: it may replace itself or cause another report without
    // deadlocking on hookMutex.
    hook = exceptionHook;
  }
  if (hook) {
    // A fault inside the hook must not unwind through the event loop either.
    try {
      hook(error);
      return;
    } catch (...) {
      std::fprintf(stderr, "exception in the exception hook: %s\n", TextOf(std::current_exception()).c_str());
    }
  }
  // Reached with no hook or after the hook threw; in the second case both texts are printed, so
  // the first exception is not lost.
  std::fprintf(stderr, "unhandled exception in a call on the main thread: %s\n", TextOf(error).c_str());
}

}  // namespace

void SetExceptionHook(ExceptionHook hook) {
  std::lock_guard lock(hookMutex);
  exceptionHook = std::move(hook);
}

bool RunGuarded(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (...) {
    Report(std::current_exception());
    return false;
  }
}

bool Queue(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // The application object is the context of the call, so the call runs on that object's thread
  // and is discarded if the object is destroyed first.
  return QMetaObject::invokeMethod(
      app, [fn = std::move(fn)] { RunGuarded(fn); }, Qt::QueuedConnection);
}

namespace {
// The flags are read and written under the mutex. At most one of started and cancelled becomes
// true, which settles whether fn runs.
struct SyncState {
  std::mutex mutex;
  std::condition_variable cv;
  bool started = false;
  bool cancelled = false;
  bool done = false;
  bool threw = false;
};
}  // namespace

CallResult Synchronize(std::function<void()> fn, const Thread* caller) {
  if (IsMainThread()) return RunGuarded(fn) ? CallResult::Ran : CallResult::Failed;
  // Shared ownership is needed because a waiter that gives up returns while the posted call may
  // still be in the queue and will look at cancelled later.
  auto state = std::make_shared<SyncState>();
  bool queued = Queue([state, fn = std::move(fn)] {
    {
      std::lock_guard lock(state->mutex);
      if (state->cancelled) return;
      state->started = true;
    }
    // Caught here, not by Queue: the waiting side is released whether fn
    // returned or threw, and learns which, before the exception is
    // reported: the hook may open a box, which must not hold the waiting
    // thread until the operator answers it.
    std::exception_ptr error;
    try {
      fn();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(state->mutex);
      state->threw = error != nullptr;
      state->done = true;
    }
    state->cv.notify_all();
    if (error) Report(error);
  });
  if (!queued) return CallResult::NotRun;
  std::unique_lock lock(state->mutex);
  for (;;) {
    // Neither a termination request nor the end of the application signals this condition
    // variable, so the wait wakes every 20 ms to look for them.
    if (state->cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return state->done; }))
      return state->threw ? CallResult::Failed : CallResult::Ran;
    bool gone = QCoreApplication::instance() == nullptr || QCoreApplication::closingDown();
    // Once started, fn may be using objects on the waiting thread's stack, so from then on only
    // done ends the wait.
    if (!state->started && (gone || (caller && caller->Terminated()))) {
      state->cancelled = true;
      return CallResult::NotRun;
    }
  }
}

}  // namespace mainthread

QEvent::Type AppMessageEvent::EventType() {
  // Registered once, on first use; every message must carry the same type number to be recognized.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool PostAppMessage(int message, std::intptr_t wParam, std::intptr_t lParam, QObject* target) {
  if (!target) target = QCoreApplication::instance();
  if (!target) return false;
  // The event queue takes ownership of the event and deletes it after delivery.
  QCoreApplication::postEvent(target, new AppMessageEvent(message, wParam, lParam));
  return true;
}

WaitResult WaitProcessingEvents(const std::function<bool()>& done, const Thread* waitedOn,
                                std::chrono::milliseconds bound) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + bound;
  const bool onMain = mainthread::IsMainThread();
  for (;;) {
    // Tested before the thread and the deadline, so a condition that already holds wins over both,
    // even with a bound of zero.
    if (done()) return WaitResult::Done;
    // A thread that was never started counts as ended; otherwise the wait would run to its bound
    // for nothing.
    if (waitedOn && (waitedOn->Finished() || waitedOn->Terminated() || !waitedOn->Started()))
      return WaitResult::ThreadEnded;
    auto now = Clock::now();
    if (now >= deadline) return WaitResult::TimedOut;
    auto step = std::min<Clock::duration>(std::chrono::milliseconds(20), deadline - now);
    if (onMain) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      // processEvents returns as soon as nothing is pending, so without this sleep the loop would
      // spin. Event handlers run inside the wait and can change what done() sees.
      std::this_thread::sleep_for(step);
    } else {
      std::this_thread::sleep_for(step);
    }
  }
}

}  // namespace vandrel
