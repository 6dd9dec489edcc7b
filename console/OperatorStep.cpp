#include "console/OperatorStep.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/forms/HeldCommand.h"

namespace vandrel {

namespace {

using Widgets = std::vector<QPointer<QWidget>>;

struct Steps {
  int depth = 0;
  std::function<void(bool)> watcher;
  std::vector<std::function<void()>> afterStep;
  Widgets held, containers;
  // The containers this step disabled: the ones it gives back.
  Widgets disabled;
};

Steps& TheSteps() {
  static Steps steps;
  return steps;
}

void DropGone(Widgets& widgets) {
  std::erase_if(widgets, [](const QPointer<QWidget>& w) { return w.isNull(); });
}

void Disable(QWidget& commands, Widgets& disabled) {
  // One disabled by its window keeps that state past the step.
  if (commands.testAttribute(Qt::WA_ForceDisabled)) return;
  commands.setEnabled(false);
  disabled.emplace_back(&commands);
}

void ShowStep(Steps& steps, bool running) {
  DropGone(steps.held);
  DropGone(steps.containers);
  for (const QPointer<QWidget>& control : steps.held) HoldCommand(*control, running);
  if (running) {
    for (const QPointer<QWidget>& commands : steps.containers) Disable(*commands, steps.disabled);
  } else {
    for (const QPointer<QWidget>& commands : std::exchange(steps.disabled, {}))
      if (commands) commands->setEnabled(true);
  }
  if (steps.watcher) steps.watcher(running);
}

}  // namespace

OperatorStep::OperatorStep() {
  Steps& steps = TheSteps();
  if (steps.depth++ == 0) ShowStep(steps, true);
}

OperatorStep::~OperatorStep() {
  Steps& steps = TheSteps();
  if (--steps.depth != 0) return;
  ShowStep(steps, false);
  // The waiting work runs from the event loop, after the handler that held
  // the step has returned.
  for (std::function<void()>& then : std::exchange(steps.afterStep, {}))
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(then));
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
  DropGone(steps.held);
  if (std::find(steps.held.begin(), steps.held.end(), &control) != steps.held.end()) return;
  steps.held.emplace_back(&control);
  if (Running()) HoldCommand(control, true);
}

void OperatorStep::DisableDuringStep(QWidget& commands) {
  Steps& steps = TheSteps();
  DropGone(steps.containers);
  if (std::find(steps.containers.begin(), steps.containers.end(), &commands) != steps.containers.end()) return;
  steps.containers.emplace_back(&commands);
  if (Running()) Disable(commands, steps.disabled);
}

void OperatorStep::AfterStep(std::function<void()> then) {
  if (!Running()) {
    then();
    return;
  }
  TheSteps().afterStep.push_back(std::move(then));
}

void OperatorStep::Watch(std::function<void(bool)> watcher) { TheSteps().watcher = std::move(watcher); }

}  // namespace vandrel
