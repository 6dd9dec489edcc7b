// One operator request between the main thread and an engine thread: served
// with its argument and result, refused while pending, withdrawn when the
// wait gives up (the engine then never serves it), ended by the engine's end,
// and the main thread's timers firing throughout the wait.

#include "engine/OperatorRequest.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <string>

#include "platform/os/Thread.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

using Request = OperatorRequest<int, std::string>;

// An engine that serves one request per pass, each taking serveTime.
class ServingEngine : public Thread {
 public:
  // Keeps a reference to the request, so the request must outlive the engine; the tests declare it
  // first for that reason.
  explicit ServingEngine(Request& request, std::chrono::milliseconds serveTime = 0ms)
      : Thread("ServingEngine"), request_(request), serveTime_(serveTime) {}
  // Stop is called here because Execute uses members of this class, which are already gone when
  // the base destructor runs.
  ~ServingEngine() override { Stop(); }
  std::atomic<int> served{0};
  // While false the thread runs on but takes nothing, so a request stays pending without the
  // engine having ended.
  std::atomic<bool> serving{true};

 protected:
  void Execute() override {
    while (!Terminated()) {
      if (serving.load()) {
        request_.ServeWith([this](int argument) {
          // Sleeping inside the handler keeps the request in the state of being served, which is
          // different from not yet taken.
          SleepFor(serveTime_);
          ++served;
          return "served " + std::to_string(argument);
        });
      }
      SleepFor(5ms);
    }
  }

 private:
  Request& request_;
  std::chrono::milliseconds serveTime_;
};

TEST(OperatorRequestTest, TheEngineServesTheArgumentAndTheMainThreadGetsTheResult) {
  Request request;
  ServingEngine engine(request);
  engine.Start();
  for (int argument : {1, 7, -3}) {
    std::string result;
    ASSERT_TRUE(request.Ask(argument, result, engine, 5s));
    EXPECT_EQ(result, "served " + std::to_string(argument));
    EXPECT_FALSE(request.Pending());
  }
  EXPECT_EQ(engine.served.load(), 3);
}

TEST(OperatorRequestTest, ARequestNotTakenInTimeIsWithdrawnAndNeverServed) {
  Request request;
  ServingEngine engine(request);
  engine.serving = false;
  engine.Start();
  std::string result = "untouched";
  EXPECT_FALSE(request.Ask(1, result, engine, 100ms));
  EXPECT_EQ(result, "untouched");
  EXPECT_FALSE(request.Pending());
  engine.serving = true;
  // The condition is never met, so this just lets 50 ms pass, time for several engine passes. A
  // request still left behind would be served in them.
  WaitProcessingEvents([] { return false; }, nullptr, 50ms);
  EXPECT_EQ(engine.served.load(), 0);
}

TEST(OperatorRequestTest, ARequestBeingServedWhenTheWaitGivesUpRefusesTheNextUntilDone) {
  Request request;
  // Serving takes 300 ms against a wait of 100 ms, so the first Ask gives up after the engine has
  // taken the request and it can no longer be withdrawn.
  ServingEngine engine(request, 300ms);
  engine.Start();
  std::string result;
  EXPECT_FALSE(request.Ask(1, result, engine, 100ms));
  EXPECT_TRUE(request.Pending());
  EXPECT_FALSE(request.Ask(2, result, engine, 100ms));  // refused at once
  ASSERT_EQ(WaitProcessingEvents([&] { return !request.Pending(); }, nullptr, 5s), WaitResult::Done);
  // One and not two: the refused second request never reached the engine.
  EXPECT_EQ(engine.served.load(), 1);
  ASSERT_TRUE(request.Ask(3, result, engine, 5s));
  EXPECT_EQ(result, "served 3");
}

TEST(OperatorRequestTest, AnEngineThatEndsOrPausesEndsTheWait) {
  Request request;
  ServingEngine engine(request);
  engine.serving = false;
  engine.Start();
  std::string result;
  // The timer can fire because Ask processes events while it waits. Returning within 2 s of the
  // allowed 10 s shows that the pause ended the wait, not the timeout.
  QTimer::singleShot(50, [&] { engine.Pause(); });
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(request.Ask(1, result, engine, 10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  engine.Resume();
  QTimer::singleShot(50, [&] { engine.Terminate(); });
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(request.Ask(2, result, engine, 10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(OperatorRequestTest, TimersFireOnTheMainThreadWhileTheEngineIsSlow) {
  Request request;
  ServingEngine engine(request, 500ms);
  engine.Start();
  int fired = 0;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
  timer.start();
  std::string result;
  ASSERT_TRUE(request.Ask(5, result, engine, 5s));
  // 500 ms at one shot per 20 ms allows about 25; asking for 10 leaves room for a busy machine.
  EXPECT_GE(fired, 10);
}

}  // namespace
}  // namespace vandrel
