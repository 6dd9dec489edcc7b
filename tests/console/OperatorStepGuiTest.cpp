// One operator step at a time: a command given while a step runs is not
// taken, the step's own parts run, and a session's end waits for the step.

#include "console/OperatorStep.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "platform/os/MainThread.h"

namespace vandrel {
namespace {

TEST(OperatorStep, ACommandGivenWhileAStepRunsIsNotTaken) {
  std::vector<std::string> log;
  std::vector<bool> shown;
  OperatorStep::Watch([&](bool running) { shown.push_back(running); });
  const auto second = OperatorStep::Guard([&](QObject*) { log.push_back("second"); });
  const auto first = OperatorStep::Guard([&](QObject*) {
    log.push_back("first");
    // Given inside the step (a click served while it waits): not taken.
    second(nullptr);
    EXPECT_TRUE(OperatorStep::Running());
    // The step's own part runs, and holding the step again changes nothing.
    OperatorStep part;
    log.push_back("part");
  });
  first(nullptr);
  EXPECT_FALSE(OperatorStep::Running());
  second(nullptr);
  OperatorStep::Watch({});
  EXPECT_EQ(log, (std::vector<std::string>{"first", "part", "second"}));
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false})) << "told once per step, nested holders not";
}

// A command that opens a window for the operator is refused inside a step,
// but is no step itself: the window takes the operator's commands.
TEST(OperatorStep, AWindowsCommandIsRefusedInsideAStepButHoldsNone) {
  std::vector<std::string> log;
  const auto step = OperatorStep::Guard([&](QObject*) { log.push_back("step"); });
  const auto window = OperatorStep::GuardWindow([&](QObject*) {
    log.push_back("window");
    step(nullptr);
  });
  OperatorStep::Guard([&](QObject*) { window(nullptr); })(nullptr);
  EXPECT_TRUE(log.empty());
  window(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"window", "step"}));
}

TEST(OperatorStep, WorkForAfterTheStepWaitsForItsEnd) {
  std::vector<std::string> log;
  OperatorStep::AfterStep([&] { log.push_back("at once"); });
  EXPECT_EQ(log, std::vector<std::string>{"at once"}) << "no step runs";
  {
    OperatorStep step;
    OperatorStep::AfterStep([&] { log.push_back("after the step"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(log.size(), 1u) << "inside the step";
  }
  // From the event loop, once the handler that held the step has returned.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(WaitProcessingEvents([&] { return log.size() == 2; }, nullptr, std::chrono::seconds(5)), WaitResult::Done);
  EXPECT_EQ(log.back(), "after the step");
}

// The work looks again when the event loop runs it: a step begun in the
// meantime (a command or an engine notice served first) is waited for too,
// and the work runs once no step runs.
TEST(OperatorStep, WorkForAfterTheStepWaitsForAStepBegunBeforeItRan) {
  std::vector<std::string> log;
  {
    OperatorStep first;
    OperatorStep::AfterStep([&] { log.push_back(OperatorStep::Running() ? "inside a step" : "after the steps"); });
  }
  {
    OperatorStep second;
    // Posted after the work's first run from the event loop: served, the
    // work has had its chance.
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    ASSERT_EQ(WaitProcessingEvents([&] { return served; }, nullptr, std::chrono::seconds(5)), WaitResult::Done);
    EXPECT_TRUE(log.empty()) << log.front();
  }
  EXPECT_EQ(WaitProcessingEvents([&] { return !log.empty(); }, nullptr, std::chrono::seconds(5)), WaitResult::Done);
  EXPECT_EQ(log, std::vector<std::string>{"after the steps"});
}

}  // namespace
}  // namespace vandrel
