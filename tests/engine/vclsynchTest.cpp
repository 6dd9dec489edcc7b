// The main-thread call queue.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/vclsynch.h"
#include "platform/os/MainThread.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

// Stands in for a window: records every call it gets, and on which thread.
struct Recorder {
  std::vector<std::string> log;
  std::vector<std::int32_t> values;
  std::atomic<int> offMainThread{0};
  void Handle(std::int32_t a, std::int32_t b) {
    if (!mainthread::IsMainThread()) ++offMainThread;
    values.push_back(a);
    log.push_back("call " + std::to_string(a) + "," + std::to_string(b));
  }
};

TEST(VCLSynchThreadTest, RingTakes1023CallsAndRefusesThe1024th) {
  VCLSynchThread queue;
  Recorder r;
  for (int i = 0; i < 1023; ++i) ASSERT_TRUE((queue.QueueUICall<&Recorder::Handle>(i, 0, &r))) << i;
  EXPECT_FALSE((queue.QueueUICall<&Recorder::Handle>(1023, 0, &r)));
  EXPECT_EQ(queue.PendingCalls(), 1023u);
  queue.RunQueuedUICalls();
  ASSERT_EQ(r.values.size(), 1023u);
  EXPECT_TRUE((queue.QueueUICall<&Recorder::Handle>(1023, 0, &r)));
}

TEST(VCLSynchThreadTest, OrderIsKeptAcrossTheWrap) {
  VCLSynchThread queue;
  Recorder r;
  int next = 0;
  // Batches of 700 move the indices through the end of the ring several times.
  for (int batch = 0; batch < 4; ++batch) {
    for (int i = 0; i < 700; ++i) ASSERT_TRUE((queue.QueueUICall<&Recorder::Handle>(next++, batch, &r)));
    queue.RunQueuedUICalls();
  }
  ASSERT_EQ(r.values.size(), 2800u);
  for (int i = 0; i < 2800; ++i) ASSERT_EQ(r.values[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(r.log[1023], "call 1023,1");  // arguments travel with the call
}

TEST(VCLSynchThreadTest, CountedTicksRunOnceEachAfterTheCalls) {
  VCLSynchThread queue;
  Recorder r;
  queue.OnTick = [&] { r.log.push_back("tick"); };
  queue.CountTick();
  ASSERT_TRUE((queue.QueueUICall<&Recorder::Handle>(1, 2, &r)));
  queue.CountTick();
  queue.CountTick();
  ASSERT_TRUE((queue.QueueUICall<&Recorder::Handle>(3, 4, &r)));
  queue.RunQueuedUICalls();
  EXPECT_EQ(r.log, (std::vector<std::string>{"call 1,2", "call 3,4", "tick", "tick", "tick"}));
  EXPECT_EQ(queue.PendingTicks(), 0u);

  // Without a handler the ticks are consumed all the same.
  queue.OnTick = nullptr;
  queue.CountTick();
  queue.CountTick();
  queue.RunQueuedUICalls();
  EXPECT_EQ(queue.PendingTicks(), 0u);
  EXPECT_EQ(r.log.size(), 5u);
}

TEST(VCLSynchThreadTest, AfterTerminationACallReportsSuccessAndNeverRuns) {
  VCLSynchThread queue;
  Recorder r;
  ASSERT_TRUE((queue.QueueUICall<&Recorder::Handle>(1, 0, &r)));
  queue.RunQueuedUICalls();
  queue.Terminate();
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE((queue.QueueUICall<&Recorder::Handle>(100 + i, 0, &r)));
  EXPECT_EQ(queue.PendingCalls(), 0u);
  queue.RunQueuedUICalls();
  EXPECT_EQ(r.values, std::vector<std::int32_t>{1});
}

// A window whose handler runs events (a modal box) and so reaches the drain
// again while its own call is running.
struct ReenteringRecorder {
  VCLSynchThread* queue = nullptr;
  std::vector<std::int32_t> values;
  void Handle(std::int32_t a, std::int32_t) {
    values.push_back(a);
    if (a == 1) {
      queue->RunQueuedUICalls();  // what a nested event loop would do
      values.push_back(-1);
    }
  }
};

TEST(VCLSynchThreadTest, APausedQueueDeliversNothingUntilResumedAndADrainIsNeverReentered) {
  VCLSynchThread queue;
  queue.Pause();  // the gate held closed through the start-up
  ReenteringRecorder r;
  r.queue = &queue;
  int ticks = 0;
  queue.OnTick = [&] { ++ticks; };
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE((queue.QueueUICall<&ReenteringRecorder::Handle>(i, 0, &r)));
  queue.CountTick();
  // Neither a direct drain nor the queue's own thread delivers while held.
  queue.RunQueuedUICalls();
  const auto until = std::chrono::steady_clock::now() + 100ms;
  while (std::chrono::steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(r.values.empty());
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(queue.PendingCalls(), 3u);

  // Released: the calls run in order, the second and third only after the
  // first has returned, and the tick after them.
  queue.Resume();
  queue.RunQueuedUICalls();
  EXPECT_EQ(r.values, (std::vector<std::int32_t>{1, -1, 2, 3}));
  EXPECT_EQ(ticks, 1);
}

// A window closed from inside one of its own calls (the session's end during
// a vote's result wait) ends the queue there, as the close does: the thread,
// still waiting for the drain that runs this call, cannot be joined then.
struct ClosingRecorder {
  VCLSynchThread* queue = nullptr;
  std::vector<std::int32_t> values;
  bool drainingSeen = false;
  void Handle(std::int32_t a, std::int32_t) {
    values.push_back(a);
    if (a != 1) return;
    drainingSeen = queue->Draining();
    queue->Terminate();
    if (!queue->Draining()) queue->WaitFor();
  }
};

TEST(VCLSynchThreadTest, AQueueEndedInsideItsOwnDrainRunsNoMoreCallsAndItsThreadEndsOnceTheCallReturns) {
  VCLSynchThread queue;
  ClosingRecorder r;
  r.queue = &queue;
  EXPECT_FALSE(queue.Draining());
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE((queue.QueueUICall<&ClosingRecorder::Handle>(i, 0, &r)));
  // The queue's own thread hands the drain to the main thread and waits for it.
  ASSERT_EQ(WaitProcessingEvents([&] { return !r.values.empty(); }, nullptr, 10s), WaitResult::Done);
  EXPECT_TRUE(r.drainingSeen);
  EXPECT_FALSE(queue.Draining());
  EXPECT_TRUE(queue.WaitFor(5s)) << "the thread ends once the call that ended it has returned";
  EXPECT_EQ(r.values, std::vector<std::int32_t>{1});
}

TEST(VCLSynchThreadTest, CallsFromWorkersRunOnTheMainThreadInOrder) {
  VCLSynchThread queue;
  Recorder r;
  queue.OnTick = [&] { r.log.push_back("tick"); };
  queue.TickTimer().setInterval(20);
  queue.TickTimer().start();
  // Two posters that retry on a full ring, as the engine does.
  auto poster = [&](int base) {
    for (int i = 0; i < 1500; ++i)
      while (!queue.QueueUICall<&Recorder::Handle>(base + i, 0, &r)) std::this_thread::sleep_for(1ms);
  };
  std::thread a(poster, 0), b(poster, 100000);
  auto done = [&] { return r.values.size() == 3000; };
  WaitResult result = WaitProcessingEvents(done, nullptr, 20s);
  a.join();
  b.join();
  ASSERT_EQ(result, WaitResult::Done);
  EXPECT_EQ(r.offMainThread.load(), 0);
  // Each poster's calls keep their order.
  int lastA = -1, lastB = 99999;
  for (std::int32_t v : r.values) {
    if (v < 100000) {
      EXPECT_EQ(v, lastA + 1);
      lastA = v;
    } else {
      EXPECT_EQ(v, lastB + 1);
      lastB = v;
    }
  }
  WaitProcessingEvents([&] { return std::count(r.log.begin(), r.log.end(), "tick") >= 2; }, nullptr, 5s);
  EXPECT_GE(std::count(r.log.begin(), r.log.end(), "tick"), 2);
}

TEST(VCLSynchThreadTest, AThrowingCallReachesTheHookWhileTheEngineGoesOn) {
  std::vector<std::string> caught;
  mainthread::SetExceptionHook([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      caught.push_back(e.what());
    }
  });
  struct Throwing {
    void Handle(std::int32_t a, std::int32_t) { throw std::runtime_error("call " + std::to_string(a)); }
  } throwing;
  VCLSynchThread queue;
  Recorder r;
  queue.OnTick = [&] {
    r.log.push_back("tick");
    throw std::runtime_error("tick");
  };
  // Stands in for the engine: polls, and queues a call every pass.
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread engine([&] {
    for (int i = 0; !stop; ++i) {
      if (i == 3) {
        queue.QueueUICall<&Throwing::Handle>(i, 0, &throwing);
        queue.CountTick();
      } else if (i < 100) {
        queue.QueueUICall<&Recorder::Handle>(i, 0, &r);
      }
      ++passes;
      std::this_thread::sleep_for(1ms);
    }
  });
  const WaitResult result = WaitProcessingEvents([&] { return r.values.size() >= 99; }, nullptr, 20s);
  const int passesThen = passes;
  WaitProcessingEvents([&] { return passes > passesThen + 5; }, nullptr, 5s);
  stop = true;
  engine.join();
  mainthread::SetExceptionHook(nullptr);
  EXPECT_EQ(result, WaitResult::Done) << "calls after the throwing one must still run";
  EXPECT_GT(passes, passesThen + 5) << "the engine must go on polling";
  EXPECT_EQ(caught, (std::vector<std::string>{"call 3", "tick"}));
  EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "tick"), 1) << "a throwing tick is consumed";
  ASSERT_EQ(r.values.size(), 99u);
  EXPECT_EQ(r.values[3], 4);
}

TEST(VCLSynchThreadTest, DestructionWhileTheMainThreadIsBusyDoesNotHang) {
  Recorder r;
  auto start = std::chrono::steady_clock::now();
  {
    VCLSynchThread queue;
    ASSERT_TRUE((queue.QueueUICall<&Recorder::Handle>(1, 0, &r)));
    std::this_thread::sleep_for(50ms);  // the queue thread now waits on the main thread
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(r.values.empty());
}

// A box a call opens with OpenAfterTheNotices: up once the drain that opened
// it has ended, its modal loop lets the calls queued meanwhile run. Its turn
// may come inside a loop that a later call of the same drain runs (a wait
// that processes events): there it waits for that drain too.
struct BoxOpener {
  VCLSynchThread* queue = nullptr;
  QObject context;
  bool callWaits = false;  // the opening call goes on waiting with events processed
  std::vector<std::string> log;
  bool Logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
  void Handle(std::int32_t a, std::int32_t) {
    log.push_back("call " + std::to_string(a));
    if (a != 1) return;
    OpenAfterTheNotices(&context, [this] { Box(); });
    if (!callWaits) return;
    const auto until = std::chrono::steady_clock::now() + 100ms;
    while (std::chrono::steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    log.push_back("call 1 waited");
  }
  void Box() {
    log.push_back(queue->Draining() ? "box inside a drain" : "box");
    // A notice while the box is up; the box waits for it as a modal loop would.
    EXPECT_TRUE((queue->QueueUICall<&BoxOpener::Handle>(2, 0, this)));
    WaitProcessingEvents([this] { return Logged("call 2"); }, nullptr, 10s);
    log.push_back("box answered");
  }
};

TEST(VCLSynchThreadTest, ABoxOpenedAfterTheNoticesHoldsNoneBack) {
  for (const bool callWaits : {false, true}) {
    SCOPED_TRACE(callWaits);
    VCLSynchThread queue;
    BoxOpener opener;
    opener.queue = &queue;
    opener.callWaits = callWaits;
    ASSERT_TRUE((queue.QueueUICall<&BoxOpener::Handle>(1, 0, &opener)));
    ASSERT_EQ(WaitProcessingEvents([&] { return opener.Logged("box answered"); }, nullptr, 20s), WaitResult::Done)
        << ::testing::PrintToString(opener.log);
    std::vector<std::string> expected{"call 1", "box", "call 2", "box answered"};
    if (callWaits) expected.insert(expected.begin() + 1, "call 1 waited");
    EXPECT_EQ(opener.log, expected);
  }
}

// A call handed to the main thread just after the box was asked for (a
// worker's next hand-off, queued while the call that asked still ran) runs
// under the box as well: the modal loop does not hold it back until
// something else is queued.
TEST(VCLSynchThreadTest, ACallQueuedBeforeTheBoxOpensRunsUnderIt) {
  QObject context;
  bool ran = false;
  std::string box;
  ASSERT_TRUE(mainthread::Queue([&] {
    OpenAfterTheNotices(&context, [&] {
      // The box's modal loop, with nothing else queued meanwhile: the
      // operator answers once the call has run.
      box = WaitProcessingEvents([&] { return ran; }, nullptr, 3s) == WaitResult::Done ? "answered after the call"
                                                                                       : "the call held back";
    });
    std::thread([&] { mainthread::Queue([&] { ran = true; }); }).join();
  }));
  ASSERT_EQ(WaitProcessingEvents([&] { return !box.empty(); }, nullptr, 10s), WaitResult::Done);
  EXPECT_EQ(box, "answered after the call");
}

// A box whose context went before its turn does not open.
TEST(VCLSynchThreadTest, ABoxAfterTheNoticesGoesWithItsContext) {
  bool opened = false;
  {
    QObject context;
    OpenAfterTheNotices(&context, [&] { opened = true; });
  }
  QCoreApplication::processEvents();
  EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace vandrel
