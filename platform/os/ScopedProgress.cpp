/*
 * Ties the dialog service's progress window to an object's lifetime: construction opens it,
 * destruction closes it, and the calls between go straight to the service.
 */
#include "platform/os/ScopedProgress.h"

namespace vandrel {

ScopedProgress::ScopedProgress(const QString& caption, int maximum, DialogService& service) : service_(service) {
  service_.OpenProgress(caption, maximum);
}

ScopedProgress::~ScopedProgress() { service_.CloseProgress(); }

void ScopedProgress::Step() { service_.StepProgress(); }

void ScopedProgress::SetMaximum(int maximum) { service_.SetProgressMaximum(maximum); }

bool ScopedProgress::Cancelled() const { return service_.ProgressCancelled(); }

}  // namespace vandrel
