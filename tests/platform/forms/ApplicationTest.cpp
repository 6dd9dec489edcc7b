/*
 * Tests the application object: messages posted to it, exceptions that end in its hook, and what
 * is left when there is no hook or no application object. A test builds its own Application,
 * installs lambdas that write to locals, posts a message or throws, and then reads those locals.
 * Posted messages and calls queued from a worker wait for the main thread, so a test has to
 * process events before it checks the outcome.
 */
#include "platform/forms/Application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"

namespace vandrel {
namespace {

constexpr int kMessage = 0x1401;

// An object that counts the private messages that reach it.
class Receiver : public QObject {
 public:
  int received = 0;
  bool event(QEvent* e) override {
    // Counts only the messages that the application's handler left unhandled; a handled one is not
    // delivered to its receiver.
    if (e->type() == AppMessageEvent::EventType()) {
      ++received;
      return true;
    }
    return QObject::event(e);
  }
};

TEST(Application, MessageFromWorkerReachesHandlerOnMainThread) {
  Application app;
  std::atomic<int> seen{0};
  bool onMain = false;
  std::intptr_t w = 0, l = 0;
  app.SetOnMessage([&](int message, std::intptr_t wParam, std::intptr_t lParam, bool& handled) {
    if (message != kMessage) return;
    onMain = mainthread::IsMainThread();
    w = wParam;
    l = lParam;
    handled = true;
    // Raised last, so once the wait below sees it, onMain, w and l are already set.
    ++seen;
  });
  // The worker is joined before any event is processed, so the message has to outlive its thread
  // in the queue. The -3 checks that the sign survives the trip.
  std::thread worker([] { PostAppMessage(kMessage, 7, -3); });
  worker.join();
  auto result = WaitProcessingEvents([&] { return seen.load() > 0; }, nullptr, std::chrono::seconds(5));
  ASSERT_EQ(result, WaitResult::Done);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(l, -3);
}

TEST(Application, HandledMessagesAreConsumedOthersGoOn) {
  Application app;
  Receiver receiver;
  // Of the two messages posted below, 0x1401 is consumed here and 0x9999 goes on to the receiver,
  // hence a count of 1.
  app.SetOnMessage([](int message, std::intptr_t, std::intptr_t, bool& handled) { handled = message == kMessage; });
  PostAppMessage(kMessage, 0, 0, &receiver);
  PostAppMessage(0x9999, 0, 0, &receiver);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(receiver.received, 1);
}

TEST(Application, ExceptionInHandlerReachesHook) {
  Application app;
  QObject sender;
  QString caught;
  QObject* caughtSender = nullptr;
  app.SetOnException([&](QObject* s, std::exception_ptr error) {
    caught = Application::ExceptionText(error);
    caughtSender = s;
  });
  app.SetOnMessage([](int, std::intptr_t, std::intptr_t, bool& handled) {
    handled = true;
    throw std::runtime_error("SeatingTable");
  });
  // The receiver of the message is what the hook gets as its sender.
  PostAppMessage(kMessage, 0, 0, &sender);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(caught, "SeatingTable");
  EXPECT_EQ(caughtSender, &sender);

  // Cleared so that the next check cannot pass on the text of the first exception.
  caught.clear();
  // An int carries no what() text, so ExceptionText falls back to a fixed wording.
  GuardedCall(&sender, [] { throw 42; });
  EXPECT_EQ(caught, "Unknown exception");

  // A hook that throws itself must not let the exception escape.
  app.SetOnException([](QObject*, std::exception_ptr) { throw std::logic_error("hook"); });
  EXPECT_NO_THROW(app.Guard(nullptr, [] { throw std::runtime_error("x"); }));
}

TEST(Application, ExceptionInACallHandedToTheMainThreadReachesHook) {
  std::vector<QString> caught;
  // Stays at -1 until the worker's Synchronize has returned; the wait below ends on that change.
  std::atomic<int> result{-1};
  {
    // The application lives only in this block, while caught and result outlive it for the checks
    // after its end.
    Application app;
    app.SetOnException([&](QObject* sender, std::exception_ptr error) {
      EXPECT_EQ(sender, nullptr);
      caught.push_back(Application::ExceptionText(error));
    });
    std::thread worker([&] {
      mainthread::Queue([] { throw std::runtime_error("queued"); });
      result = static_cast<int>(mainthread::Synchronize([] { throw std::runtime_error("blocking"); }));
    });
    // Events have to be processed before the join: the worker sits in Synchronize until this
    // thread runs its call.
    WaitProcessingEvents([&] { return result != -1; }, nullptr, std::chrono::seconds(10));
    worker.join();
  }
  EXPECT_EQ(result, static_cast<int>(mainthread::CallResult::Failed));
  EXPECT_EQ(caught, (std::vector<QString>{"queued", "blocking"}));
  // Gone with the application object: no hook of a destroyed object is called.
  EXPECT_EQ(mainthread::Synchronize([] { throw std::runtime_error("after"); }), mainthread::CallResult::Failed);
  EXPECT_EQ(caught.size(), 2u);
}

TEST(Application, WithoutHookTheExceptionIsShownAsStopBox) {
  Application app;
  dialogseam::BoxQuestion asked;
  // Answers the box in place of a user and keeps a copy of the question, since q is only a
  // reference.
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    asked = q;
    return kModalOk;
  });
  app.Guard(nullptr, [] { throw std::runtime_error("Table is busy"); });
  EXPECT_EQ(asked.text, "Table is busy");
  EXPECT_EQ(asked.iconKind, MSGBOX_ICON_STOP);
  EXPECT_EQ(asked.buttonWords, QStringList{"OK"});
}

TEST(Application, TitleAndTag) {
  Application app;
  EXPECT_EQ(Application::Instance(), &app);
  app.SetTitle("Vandrel Control");
  EXPECT_EQ(app.Title(), "Vandrel Control");
  // The title is also handed to Qt as the application name.
  EXPECT_EQ(QCoreApplication::applicationName(), "Vandrel Control");
  app.SetTag(1);
  EXPECT_EQ(app.Tag(), 1);
}

TEST(Application, NoInstanceAfterDestruction) {
  { Application app; }
  EXPECT_EQ(Application::Instance(), nullptr);
  // Without an application object an escaping exception is still contained.
  EXPECT_NO_THROW(GuardedCall(nullptr, [] { throw std::runtime_error("x"); }));
}

}  // namespace
}  // namespace vandrel
