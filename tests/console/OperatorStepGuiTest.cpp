// One operator step at a time: a command given while a step runs is not
// taken, the step's own parts run, and a session's end waits for the step.

#include "console/OperatorStep.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/ScBitBtn.h"
#include "controls/ScButton.h"
#include "platform/forms/HeldCommand.h"
#include "platform/forms/Menus.h"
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

// What a step's refusal looks like: a held command shows disabled; in a part
// of commands the buttons show held, the menus disabled and the operator's
// input is not taken, never the window itself disabled. The controls' own
// states stay the window's to set, and show once the step has ended.
TEST(OperatorStep, AStepShowsItsCommandsDisabledOverTheirOwnStates) {
  QWidget window;
  auto* button = new QWidget(&window);
  auto* toolbar = new QWidget(&window);
  auto* tool = new TScButtonWidget(toolbar, QStringLiteral("tool"));
  auto* menus = new QMenuBar(toolbar);
  auto* locked = new QMenuBar(toolbar);
  locked->setEnabled(false);  // the window's own: no command there now
  int clicks = 0;
  tool->State().OnClick = [&](QObject*) { ++clicks; };
  auto click = [tool] {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(2, 2), tool->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(tool, &event);
    }
  };
  tool->resize(40, 20);
  OperatorStep::HoldDuringStep(*button);
  OperatorStep::RefuseDuringStep(*toolbar);
  click();
  ASSERT_EQ(clicks, 1);
  {
    OperatorStep step;
    EXPECT_FALSE(ShownEnabled(*button));
    EXPECT_TRUE(button->isEnabled()) << "the hold changed the button's own state";
    EXPECT_FALSE(ShownEnabled(*tool));
    EXPECT_TRUE(tool->isEnabled());
    EXPECT_FALSE(menus->isEnabled());
    EXPECT_TRUE(window.isEnabled());
    click();
    EXPECT_EQ(clicks, 1) << "a click inside the step was taken";
    // A command made inside the step is held at once; the window changes
    // states as the step goes on.
    auto* late = new QWidget(&window);
    OperatorStep::HoldDuringStep(*late);
    EXPECT_FALSE(ShownEnabled(*late));
    button->setEnabled(false);
    locked->setEnabled(true);
  }
  EXPECT_FALSE(ShownEnabled(*button)) << "its own state, set inside the step";
  EXPECT_TRUE(ShownEnabled(*tool));
  EXPECT_TRUE(menus->isEnabled());
  EXPECT_TRUE(locked->isEnabled()) << "enabled by the window inside the step";
  click();
  EXPECT_EQ(clicks, 2);
  // A control gone is dropped: the next step holds the others.
  delete button;
  {
    OperatorStep again;
    EXPECT_FALSE(ShownEnabled(*tool));
  }
  EXPECT_TRUE(ShownEnabled(*tool));
}

// A held menu button (the vote's bad-reading button) is drawn disabled and
// takes no click and no F4 inside a step: its menu's loop would run there.
// Real clicks and keys on the widget; outside the step both drop the menu.
TEST(OperatorStep, AHeldMenuButtonDropsNoMenuInsideAStep) {
  QWidget window;
  auto* button = new TScMenuButtonWidget(&window, QStringLiteral("reading"));
  button->resize(110, 25);
  QMenu menu;
  menu.addAction(QStringLiteral("Yes"));
  button->MenuButton().SetDropDownMenu(&menu);
  int dropped = 0;
  button->MenuButton().ShowMenu = [&](TScMenuButton&) { ++dropped; };
  OperatorStep::HoldDuringStep(*button);
  window.show();
  auto clickAndF4 = [&] {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QTest::keyClick(button, Qt::Key_F4);
  };
  {
    OperatorStep step;
    EXPECT_FALSE(ShownEnabled(*button));
    clickAndF4();
    EXPECT_EQ(dropped, 0) << "a held button dropped its menu";
  }
  clickAndF4();
  EXPECT_EQ(dropped, 2);
}

// A step that fails as it is shown (a held control's redraw throws) has no
// holder to end it: it ends there, and the next command is taken.
TEST(OperatorStep, AStepThatThrowsAsItIsShownLeavesNoStepRunning) {
  QWidget window;
  auto* button = new QWidget(&window);
  OperatorStep::HoldDuringStep(*button);
  OperatorStep::Watch([](bool running) {
    if (running) throw std::runtime_error("shown");
  });
  EXPECT_THROW(OperatorStep step, std::runtime_error);
  OperatorStep::Watch({});
  EXPECT_FALSE(OperatorStep::Running());
  EXPECT_TRUE(ShownEnabled(*button)) << "the hold stayed";
  int taken = 0;
  OperatorStep::Guard([&](QObject*) { ++taken; })(nullptr);
  EXPECT_EQ(taken, 1);
}

// A menu's keyboard shortcut is input to its part: not taken inside a step.
TEST(OperatorStep, AMenusShortcutIsNotTakenInsideAStep) {
  QWidget window;
  auto* menus = new MainMenu(&window, QStringLiteral("menus"));
  MenuItem* item = menus->Add(QStringLiteral("file"), QStringLiteral("File"))->Add(QStringLiteral("item"), {});
  const QKeySequence keys(Qt::CTRL | Qt::Key_F9);
  item->SetShortCut(keys);
  int taken = 0;
  item->OnClick = [&](QObject*) { ++taken; };
  OperatorStep::RefuseDuringStep(*menus);
  auto press = [&] {
    QShortcutEvent shortcut(keys, 0);
    QCoreApplication::sendEvent(item, &shortcut);
  };
  {
    OperatorStep step;
    press();
    EXPECT_EQ(taken, 0);
  }
  press();
  EXPECT_EQ(taken, 1);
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
