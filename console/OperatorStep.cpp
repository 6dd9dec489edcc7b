#include "console/OperatorStep.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

#include "controls/ScButton.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolbarButton.h"
#include "platform/forms/HeldCommand.h"
#include "platform/forms/StdControls.h"

namespace vandrel {

namespace {

using Widgets = std::vector<QPointer<QWidget>>;

struct Steps {
  int depth = 0;
  std::function<void(bool)> watcher;
  std::vector<std::function<void()>> afterStep;
  Widgets held, parts;
  // What this step held and disabled in the parts: what it gives back.
  Widgets partsHeld, menusDisabled;
};

Steps& TheSteps() {
  static Steps steps;
  return steps;
}

void DropGone(Widgets& widgets) {
  std::erase_if(widgets, [](const QPointer<QWidget>& w) { return w.isNull(); });
}

void Add(Widgets& widgets, QWidget& widget) {
  DropGone(widgets);
  if (std::find(widgets.begin(), widgets.end(), &widget) == widgets.end()) widgets.emplace_back(&widget);
}

// The buttons draw a hold as disabled. Panels are never disabled here: a
// panel that is disabled sets its controls' own states, and sets them back
// from what it remembered, over what the window set meanwhile.
bool IsCommandControl(QWidget& widget) {
  return dynamic_cast<TScButtonWidget*>(&widget) || dynamic_cast<TScToolButtonWidget*>(&widget) ||
         dynamic_cast<TScToolbarButtonWidget*>(&widget) || dynamic_cast<Button*>(&widget);
}

bool InsidePart(const Steps& steps, QWidget* widget) {
  for (; widget; widget = widget->parentWidget())
    if (std::find(steps.parts.begin(), steps.parts.end(), widget) != steps.parts.end()) return true;
  return false;
}

// While a step runs, the operator's input to a part (a click, a key, a
// menu's shortcut, a drop) is not taken.
class PartInput : public QObject {
 public:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!IsOperatorInput(event->type())) return false;
    const Steps& steps = TheSteps();
    if (auto* action = qobject_cast<QAction*>(receiver)) {
      const QObjectList shownIn = action->associatedObjects();
      return std::any_of(shownIn.begin(), shownIn.end(),
                         [&](QObject* o) { return InsidePart(steps, qobject_cast<QWidget*>(o)); });
    }
    return InsidePart(steps, qobject_cast<QWidget*>(receiver));
  }
};

PartInput& ThePartInput() {
  static PartInput* input = new PartInput;
  return *input;
}

void Disable(QWidget& menu, Widgets& disabled) {
  // One disabled by its window keeps that state past the step.
  if (menu.testAttribute(Qt::WA_ForceDisabled)) return;
  menu.setEnabled(false);
  disabled.emplace_back(&menu);
}

void HoldPart(QWidget& part, Steps& steps) {
  QList<QWidget*> widgets = part.findChildren<QWidget*>();
  widgets.prepend(&part);
  for (QWidget* widget : widgets) {
    if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QMenu*>(widget)) {
      Disable(*widget, steps.menusDisabled);
    } else if (IsCommandControl(*widget)) {
      HoldCommand(*widget, true);
      steps.partsHeld.emplace_back(widget);
    }
  }
}

void ShowStep(Steps& steps, bool running) {
  DropGone(steps.held);
  DropGone(steps.parts);
  for (const QPointer<QWidget>& control : steps.held) HoldCommand(*control, running);
  if (running) {
    for (const QPointer<QWidget>& part : steps.parts) HoldPart(*part, steps);
    if (!steps.parts.empty() && QCoreApplication::instance())
      QCoreApplication::instance()->installEventFilter(&ThePartInput());
  } else {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(&ThePartInput());
    for (const QPointer<QWidget>& control : std::exchange(steps.partsHeld, {}))
      if (control) HoldCommand(*control, false);
    for (const QPointer<QWidget>& menu : std::exchange(steps.menusDisabled, {}))
      if (menu) menu->setEnabled(true);
  }
  if (steps.watcher) steps.watcher(running);
}

}  // namespace

OperatorStep::OperatorStep() {
  Steps& steps = TheSteps();
  if (steps.depth++ != 0) return;
  try {
    ShowStep(steps, true);
  } catch (...) {
    // No holder is made, so none ends the step: it ends here, or no command
    // would ever be taken again.
    --steps.depth;
    try {
      ShowStep(steps, false);
    } catch (...) {
    }
    throw;
  }
}

OperatorStep::~OperatorStep() {
  Steps& steps = TheSteps();
  if (--steps.depth != 0) return;
  ShowStep(steps, false);
  // The waiting work runs from the event loop, after the handler that held
  // the step has returned; a step begun meanwhile (a command or a notice
  // served first) is waited for again.
  for (std::function<void()>& then : std::exchange(steps.afterStep, {}))
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [then = std::move(then)]() mutable { AfterStep(std::move(then)); });
}

bool OperatorStep::Running() { return TheSteps().depth > 0; }

std::function<void(QObject*)> OperatorStep::Guard(std::function<void(QObject*)> handler) {
  return [handler = std::move(handler)](QObject* sender) {
    if (Running()) return;
    OperatorStep step;
    handler(sender);
  };
}

std::function<void(QObject*)> OperatorStep::GuardWindow(std::function<void(QObject*)> handler) {
  return [handler = std::move(handler)](QObject* sender) {
    if (!Running()) handler(sender);
  };
}

std::function<void(QObject*)> OperatorStep::Guard(QWidget& control, std::function<void(QObject*)> handler) {
  HoldDuringStep(control);
  return Guard(std::move(handler));
}

std::function<void(QObject*)> OperatorStep::GuardWindow(QWidget& control, std::function<void(QObject*)> handler) {
  HoldDuringStep(control);
  return GuardWindow(std::move(handler));
}

void OperatorStep::HoldDuringStep(QWidget& control) {
  Steps& steps = TheSteps();
  Add(steps.held, control);
  if (Running()) HoldCommand(control, true);
}

void OperatorStep::RefuseDuringStep(QWidget& part) { Add(TheSteps().parts, part); }

void OperatorStep::AfterStep(std::function<void()> then) {
  if (!Running()) {
    then();
    return;
  }
  TheSteps().afterStep.push_back(std::move(then));
}

void OperatorStep::Watch(std::function<void(bool)> watcher) { TheSteps().watcher = std::move(watcher); }

}  // namespace vandrel
