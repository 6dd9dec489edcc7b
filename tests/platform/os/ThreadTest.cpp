#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/MainThread.h"
#include "platform/os/Thread.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
using namespace std::chrono_literals;

// A worker that counts its passes, pausing at the gate each time.
class CountingThread : public Thread {
 public:
  CountingThread() : Thread("counting") {}
  ~CountingThread() override { Stop(); }
  std::atomic<int> passes{0};

 protected:
  void Execute() override {
    while (WaitWhilePaused()) {
      ++passes;
      SleepFor(1ms);
    }
  }
};

// A worker that runs a given body once.
class BodyThread : public Thread {
 public:
  explicit BodyThread(std::function<void(BodyThread&)> body) : Thread("body"), body_(std::move(body)) {}
  ~BodyThread() override { Stop(); }
  using Thread::SleepFor;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(BodyThread&)> body_;
};

TEST(ThreadTest, WaitForReturnsAfterTerminate) {
  CountingThread thread;
  thread.Start();
  while (thread.passes < 3) std::this_thread::sleep_for(1ms);
  auto start = std::chrono::steady_clock::now();
  thread.Terminate();
  EXPECT_TRUE(thread.WaitFor(2000ms));
  EXPECT_TRUE(thread.Finished());
  if (!test::kSanitized) {
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  }
}

TEST(ThreadTest, APausedThreadRunsNothingUntilReleased) {
  CountingThread thread;
  thread.Pause();
  thread.Start();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(thread.passes, 0);
  thread.Resume();
  while (thread.passes < 5) std::this_thread::sleep_for(1ms);
  thread.Pause();
  std::this_thread::sleep_for(20ms);  // let the current pass reach the gate
  int held = thread.passes;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(thread.passes, held);
  thread.Terminate();  // terminating opens the gate
  EXPECT_TRUE(thread.WaitFor(2000ms));
}

TEST(ThreadTest, ANeverStartedThreadCanBeStoppedAndDestroyed) {
  CountingThread thread;
  thread.Stop();
  EXPECT_EQ(thread.passes, 0);
  EXPECT_TRUE(thread.Finished());
}

TEST(ThreadTest, TheBoundedWaitGivesUpWhenTheWaitedThreadHasEnded) {
  BodyThread thread([](BodyThread& self) { self.SleepFor(30ms); });
  thread.Start();
  auto start = std::chrono::steady_clock::now();
  WaitResult result = WaitProcessingEvents([] { return false; }, &thread, 10s);
  EXPECT_EQ(result, WaitResult::ThreadEnded);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  EXPECT_EQ(WaitProcessingEvents([] { return false; }, nullptr, 60ms), WaitResult::TimedOut);
  int calls = 0;
  EXPECT_EQ(WaitProcessingEvents([&] { return ++calls == 3; }, nullptr, 10s), WaitResult::Done);
}

TEST(ThreadTest, CallsQueuedFromAWorkerRunOnTheMainThreadInOrder) {
  std::vector<int> order;
  std::atomic<bool> wrongThread{false};
  std::atomic<bool> workerDone{false};
  BodyThread worker([&](BodyThread&) {
    for (int i = 0; i < 500; ++i)
      mainthread::Queue([&, i] {
        if (!mainthread::IsMainThread()) wrongThread = true;
        order.push_back(i);
      });
    workerDone = true;
  });
  worker.Start();
  WaitProcessingEvents([&] { return workerDone && order.size() == 500; }, nullptr, 10s);
  ASSERT_EQ(order.size(), 500u);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(order[i], i);
  EXPECT_FALSE(wrongThread);
}

TEST(ThreadTest, SynchronizeRunsOnTheMainThreadAndGivesUpForATerminatedCaller) {
  std::atomic<int> ran{0};
  std::atomic<bool> firstResult{false}, secondResult{true}, done{false};
  BodyThread worker([&](BodyThread& self) {
    firstResult = mainthread::Synchronize([&] { ran += mainthread::IsMainThread() ? 1 : 100; }, &self) ==
                  mainthread::CallResult::Ran;
    // The main thread stops processing events and terminates us: the second call must not hang.
    while (!self.Terminated()) self.SleepFor(5ms);
    secondResult = mainthread::Synchronize([&] { ran += 1000; }, &self) == mainthread::CallResult::Ran;
    done = true;
  });
  worker.Start();
  // firstResult is stored by the worker after fn has run: wait for it, not for fn.
  WaitProcessingEvents([&] { return firstResult.load(); }, nullptr, 10s);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(firstResult);
  worker.Terminate();
  EXPECT_TRUE(worker.WaitFor(5000ms)) << "Synchronize must not outlive a terminated caller";
  EXPECT_FALSE(secondResult);
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 1) << "a call given up must never run later";
  EXPECT_EQ(mainthread::Synchronize([&] { ran += 10; }), mainthread::CallResult::Ran)
      << "on the main thread it is a direct call";
  EXPECT_EQ(ran, 11);
}

// Installs an exception hook for one test and keeps the texts that reach it.
class HookCatcher {
 public:
  HookCatcher() {
    mainthread::SetExceptionHook([this](std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        caught.push_back(e.what());
      }
    });
  }
  ~HookCatcher() { mainthread::SetExceptionHook(nullptr); }
  std::vector<std::string> caught;  // main thread only
};

TEST(ThreadTest, AThrowingHandOffReachesTheHookAndTheWaitingThreadGoesOn) {
  HookCatcher hook;
  std::atomic<bool> ranAfter{false};
  std::atomic<int> blocking{-1};
  std::atomic<int> passesAfter{0};
  BodyThread worker([&](BodyThread& self) {
    mainthread::Queue([] { throw std::runtime_error("queued"); });
    mainthread::Queue([&] { ranAfter = true; });
    blocking = static_cast<int>(mainthread::Synchronize([] { throw std::runtime_error("blocking"); }, &self));
    // The worker polls on, as the engine's pass does.
    while (!self.Terminated()) {
      ++passesAfter;
      self.SleepFor(1ms);
    }
  });
  worker.Start();
  WaitProcessingEvents([&] { return passesAfter > 5; }, nullptr, 10s);
  EXPECT_GT(passesAfter, 5) << "the thread waiting on a throwing call must be released";
  EXPECT_EQ(blocking, static_cast<int>(mainthread::CallResult::Failed));
  EXPECT_TRUE(ranAfter) << "the calls queued after a throwing one still run";
  EXPECT_EQ(hook.caught, (std::vector<std::string>{"queued", "blocking"}));
  worker.Terminate();
  EXPECT_TRUE(worker.WaitFor(5000ms));

  // On the main thread the blocking call is a direct one, guarded all the same.
  EXPECT_EQ(mainthread::Synchronize([] { throw std::runtime_error("direct"); }), mainthread::CallResult::Failed);
  EXPECT_EQ(hook.caught.back(), "direct");
}

// What a hand-off throws reaches the hook once the waiting thread is
// released: the box the program's hook opens stands while the thread goes on
// (a reader takes its next file, hands its next lines).
TEST(ThreadTest, AThrowingHandOffsBoxDoesNotHoldTheWaitingThread) {
  std::atomic<int> blocking{-1};
  std::string underTheBox;
  mainthread::SetExceptionHook([&](std::exception_ptr) {
    // The box's modal loop: the operator reads it a while.
    underTheBox = WaitProcessingEvents([&] { return blocking != -1; }, nullptr, 2s) == WaitResult::Done
                      ? "the thread went on"
                      : "the thread was held";
  });
  BodyThread worker([&](BodyThread& self) {
    blocking = static_cast<int>(mainthread::Synchronize([] { throw std::runtime_error("blocking"); }, &self));
  });
  worker.Start();
  ASSERT_EQ(WaitProcessingEvents([&] { return !underTheBox.empty(); }, nullptr, 10s), WaitResult::Done);
  mainthread::SetExceptionHook(nullptr);
  EXPECT_EQ(underTheBox, "the thread went on");
  EXPECT_EQ(blocking, static_cast<int>(mainthread::CallResult::Failed));
  EXPECT_TRUE(worker.WaitFor(5000ms));
}

class MessageCatcher : public QObject {
 public:
  std::vector<std::tuple<int, std::intptr_t, std::intptr_t, bool>> seen;
  bool event(QEvent* e) override {
    if (e->type() == AppMessageEvent::EventType()) {
      auto* m = static_cast<AppMessageEvent*>(e);
      seen.emplace_back(m->Message(), m->WParam(), m->LParam(), mainthread::IsMainThread());
      return true;
    }
    return QObject::event(e);
  }
};

TEST(ThreadTest, APrivateMessagePostedFromAWorkerArrivesOnTheMainThread) {
  MessageCatcher catcher;
  BodyThread worker([&](BodyThread&) { PostAppMessage(0x0400 + 7, 11, 22, &catcher); });
  worker.Start();
  worker.WaitFor();
  WaitProcessingEvents([&] { return !catcher.seen.empty(); }, nullptr, 5s);
  ASSERT_EQ(catcher.seen.size(), 1u);
  EXPECT_EQ(catcher.seen[0], std::make_tuple(0x0407, std::intptr_t{11}, std::intptr_t{22}, true));
}

}  // namespace
}  // namespace vandrel
