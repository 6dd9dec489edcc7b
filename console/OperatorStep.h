#pragma once

// One operator step at a time. A step (the conference's stop, vote mode's
// start, Exit, or any other command the operator gives) may wait for the
// central unit while the window goes on processing events; a second command
// given meanwhile would run inside it, on a state the first is about to
// change. Every command therefore comes in through a guard: while a step runs,
// the command is not taken (nothing happens; the operator gives it again
// once the step has ended). The step itself calls its own parts directly
// (the stop its Exit, Exit its Reset and Cancel), past the guard.
//
// Whether a step runs is one state for the whole program, since there is one
// operator. Main thread only.

#include <functional>

class QObject;
class QWidget;

namespace vandrel {

class OperatorStep {
 public:
  // Holds the step for its lifetime; a holder inside another one adds nothing.
  OperatorStep();
  ~OperatorStep();
  OperatorStep(const OperatorStep&) = delete;
  OperatorStep& operator=(const OperatorStep&) = delete;

  static bool Running();

  // A command's handler at its way in (a button, a menu item, a key, the
  // automation seam's click): refused while a step runs, else run as a step.
  static std::function<void(QObject*)> Guard(std::function<void(QObject*)> handler);
  // The same for a command that opens a window for the operator to work in
  // (the settings, the database manager, the roll call, the unit test, the
  // seating editor): refused while a step runs, but no step itself, since
  // the window it opens takes the operator's commands for as long as he
  // works in it.
  static std::function<void(QObject*)> GuardWindow(std::function<void(QObject*)> handler);
  // The same for the handler of a command control (a button, a tool
  // button): the control is also held while a step runs (HoldDuringStep).
  static std::function<void(QObject*)> Guard(QWidget& control, std::function<void(QObject*)> handler);
  static std::function<void(QObject*)> GuardWindow(QWidget& control, std::function<void(QObject*)> handler);

  // What a step's refusal looks like. A command control is drawn held
  // (HeldCommand) while a step runs; its own enabled state, which the
  // windows read as their state (a vote's, a channel's), stays theirs.
  static void HoldDuringStep(QWidget& control);
  // A part of a window whose every control is a command (a menu bar, a
  // toolbar, a box of levels, a window of commands): while a step runs its
  // buttons show held, its menus disabled, and the operator's input to it
  // (clicks, keys, shortcuts, drops) is not taken. Its panels are not
  // disabled: a disabled panel sets its controls' own states, and sets them
  // back later over what the window set meanwhile. The main window itself
  // is no part: the step's own boxes and dialogs belong to it.
  static void RefuseDuringStep(QWidget& part);

  // Runs then at once when no step runs, else from the event loop once no
  // step runs (the step under way has ended, and none began before the loop
  // got to it): a session's end does not close the window inside a step.
  static void AfterStep(std::function<void()> then);

  // A test's hook: told true as a step begins (its commands held) and false
  // as it ends, so a test sees whether, and how often, input ran as a step.
  // The program reads Running() and holds nothing here. One watcher; an
  // empty function removes it.
  static void Watch(std::function<void(bool running)> watcher);
};

}  // namespace vandrel
