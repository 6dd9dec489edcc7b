/*
 * Decides, before a modal window or standard dialog appears, whether it is answered in code or
 * really shown. Installed answerers sit in globals under one mutex; the scoped objects swap them
 * in and restore the earlier one, so nested scopes must end in reverse order.
 */
#include "platform/forms/FormSeams.h"

#include "platform/forms/AutomationRunner.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace vandrel {
namespace dialogseam {

namespace {
std::mutex answererMutex;
StdDialogAnswerer stdAnswerer;
FormAnswerer formAnswerer;
std::atomic<bool> formsDriven{false};
}  // namespace

void SetFormsDriven(bool driven) { formsDriven.store(driven); }
bool FormsDriven() { return formsDriven.load(); }

ScopedFormAnswerer::ScopedFormAnswerer(FormAnswerer a) {
  std::lock_guard lock(answererMutex);
  previous_ = std::move(formAnswerer);
  formAnswerer = std::move(a);
}

ScopedFormAnswerer::~ScopedFormAnswerer() {
  std::lock_guard lock(answererMutex);
  formAnswerer = std::move(previous_);
}

std::optional<int> InterceptForm(QWidget& form) {
  FormAnswerer current;
  {
    std::lock_guard lock(answererMutex);
    // Copied under the lock and called after it: an answerer that opens another form comes back
    // here, and would block on a mutex its own thread held.
    current = formAnswerer;
  }
  if (current) return current(form);
  // Driven forms are shown even with the dialog log set; an answerer still goes first.
  if (formsDriven.load()) return std::nullopt;
  const char* logPath = std::getenv("VANDREL_DIALOG_LOG");
  if ((logPath && *logPath) || NobodyCanSee()) return kModalCancel;
  return std::nullopt;
}

ScopedStdDialogAnswerer::ScopedStdDialogAnswerer(StdDialogAnswerer a) {
  std::lock_guard lock(answererMutex);
  previous_ = std::move(stdAnswerer);
  stdAnswerer = std::move(a);
}

ScopedStdDialogAnswerer::~ScopedStdDialogAnswerer() {
  std::lock_guard lock(answererMutex);
  stdAnswerer = std::move(previous_);
}

std::optional<StdDialogAnswer> InterceptStdDialog(const StdDialogRequest& request) {
  StdDialogAnswerer current;
  {
    std::lock_guard lock(answererMutex);
    current = stdAnswerer;
  }
  if (current) {
    if (auto answer = current(request)) return answer;
    return std::nullopt;
  }
  const char* logPath = std::getenv("VANDREL_DIALOG_LOG");
  // A default answer has accepted false, which means cancelled.
  if ((logPath && *logPath) || NobodyCanSee()) return StdDialogAnswer{};
  return std::nullopt;
}

}  // namespace dialogseam
}  // namespace vandrel
