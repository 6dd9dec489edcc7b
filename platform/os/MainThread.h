#pragma once

// The main-thread bridge: queued and blocking calls, the bounded event-processing wait.

#include <QEvent>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>

class QObject;

namespace vandrel {

class Thread;

// Hand-offs to the GUI thread (Qt's main thread).
namespace mainthread {

// True on the thread that runs the Qt event loop.
bool IsMainThread();

// Where an exception thrown by a call handed to the main thread goes. The
// application object installs its exception hook here; without one the text
// goes to stderr. Either way the exception never unwinds through the event
// loop. Installed and removed on the main thread; the hook runs on the thread
// whose call threw (the main thread for every hand-off below).
using ExceptionHook = std::function<void(std::exception_ptr error)>;
void SetExceptionHook(ExceptionHook hook);

// Runs fn; an exception it throws goes to the exception hook. False when fn threw.
bool RunGuarded(const std::function<void()>& fn);

// Queues fn to run on the main thread, in order with every other queued call.
// Returns at once. Calls queued before the application object exists, or after
// it is gone, are dropped (returns false). fn runs guarded.
bool Queue(std::function<void()> fn);

// How a blocking hand-off ended.
enum class CallResult {
  Ran,     // fn ran to its end
  Failed,  // fn threw; the exception went to the exception hook
  NotRun,  // the wait gave up before fn started, and fn will never run
};

// Runs fn on the main thread, guarded, and waits until it has run; an
// exception fn throws is reported once the waiting thread is released. On
// the main thread it is a direct call. The wait gives up (and fn is never run) when
// `caller`, the thread asking, is told to terminate before fn has started, or
// when the application is gone; a started fn is always waited for.
CallResult Synchronize(std::function<void()> fn, const Thread* caller = nullptr);

}  // namespace mainthread

// The program's private application messages: one custom event type that
// carries the program's message number and two parameters, posted to an object
// (normally the application object) and handled on its thread.
class AppMessageEvent : public QEvent {
 public:
  AppMessageEvent(int message, std::intptr_t wParam, std::intptr_t lParam)
      : QEvent(EventType()), message_(message), wParam_(wParam), lParam_(lParam) {}
  static QEvent::Type EventType();
  int Message() const { return message_; }
  std::intptr_t WParam() const { return wParam_; }
  std::intptr_t LParam() const { return lParam_; }

 private:
  int message_;
  std::intptr_t wParam_;
  std::intptr_t lParam_;
};

// Posts a private message from any thread; target null means the application object.
bool PostAppMessage(int message, std::intptr_t wParam = 0, std::intptr_t lParam = 0, QObject* target = nullptr);

// The one wait that keeps the GUI alive: on the main thread it processes events
// in steps of 20 ms until done() holds, the thread waited on has ended (or been
// told to terminate), or the bound passes. Off the main thread it just sleeps
// in the same steps.
enum class WaitResult { Done, ThreadEnded, TimedOut };
WaitResult WaitProcessingEvents(const std::function<bool()>& done, const Thread* waitedOn,
                                std::chrono::milliseconds bound);

}  // namespace vandrel
