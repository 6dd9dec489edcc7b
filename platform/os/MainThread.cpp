#include "platform/os/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os/Thread.h"

namespace vandrel {
namespace mainthread {

bool IsMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool Queue(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  return QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

namespace {
struct SyncState {
  std::mutex mutex;
  std::condition_variable cv;
  bool started = false;
  bool cancelled = false;
  bool done = false;
};
}  // namespace

bool Synchronize(std::function<void()> fn, const Thread* caller) {
  if (IsMainThread()) {
    fn();
    return true;
  }
  auto state = std::make_shared<SyncState>();
  bool queued = Queue([state, fn = std::move(fn)] {
    {
      std::lock_guard lock(state->mutex);
      if (state->cancelled) return;
      state->started = true;
    }
    fn();
    {
      std::lock_guard lock(state->mutex);
      state->done = true;
    }
    state->cv.notify_all();
  });
  if (!queued) return false;
  std::unique_lock lock(state->mutex);
  for (;;) {
    if (state->cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return state->done; })) return true;
    bool gone = QCoreApplication::instance() == nullptr || QCoreApplication::closingDown();
    if (!state->started && (gone || (caller && caller->Terminated()))) {
      state->cancelled = true;
      return false;
    }
  }
}

}  // namespace mainthread

QEvent::Type AppMessageEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool PostAppMessage(int message, std::intptr_t wParam, std::intptr_t lParam, QObject* target) {
  if (!target) target = QCoreApplication::instance();
  if (!target) return false;
  QCoreApplication::postEvent(target, new AppMessageEvent(message, wParam, lParam));
  return true;
}

WaitResult WaitProcessingEvents(const std::function<bool()>& done, const Thread* waitedOn,
                                std::chrono::milliseconds bound) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + bound;
  const bool onMain = mainthread::IsMainThread();
  for (;;) {
    if (done()) return WaitResult::Done;
    if (waitedOn && (waitedOn->Finished() || waitedOn->Terminated() || !waitedOn->Started()))
      return WaitResult::ThreadEnded;
    auto now = Clock::now();
    if (now >= deadline) return WaitResult::TimedOut;
    auto step = std::min<Clock::duration>(std::chrono::milliseconds(20), deadline - now);
    if (onMain) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(step);
    } else {
      std::this_thread::sleep_for(step);
    }
  }
}

}  // namespace vandrel
