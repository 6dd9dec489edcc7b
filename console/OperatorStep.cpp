#include "console/OperatorStep.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>
#include <vector>

namespace vandrel {

namespace {

struct Steps {
  int depth = 0;
  std::function<void(bool)> watcher;
  std::vector<std::function<void()>> afterStep;
};

Steps& TheSteps() {
  static Steps steps;
  return steps;
}

}  // namespace

OperatorStep::OperatorStep() {
  Steps& steps = TheSteps();
  if (steps.depth++ == 0 && steps.watcher) steps.watcher(true);
}

OperatorStep::~OperatorStep() {
  Steps& steps = TheSteps();
  if (--steps.depth != 0) return;
  if (steps.watcher) steps.watcher(false);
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

void OperatorStep::AfterStep(std::function<void()> then) {
  if (!Running()) {
    then();
    return;
  }
  TheSteps().afterStep.push_back(std::move(then));
}

void OperatorStep::Watch(std::function<void(bool)> watcher) { TheSteps().watcher = std::move(watcher); }

}  // namespace vandrel
