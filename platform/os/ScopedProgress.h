#pragma once

#include <QString>

#include "platform/os/DialogService.h"

namespace vandrel {

// The dialog service's progress window for one scope: opened with a caption
// and a maximum when made, stepped once per item, closed when the scope ends,
// an exception's unwinding included. The service has one progress window, so
// a scoped progress inside another takes the window over and closes it.
class ScopedProgress {
 public:
  ScopedProgress(const QString& caption, int maximum, DialogService& service = Dialogs());
  ~ScopedProgress();
  ScopedProgress(const ScopedProgress&) = delete;
  ScopedProgress& operator=(const ScopedProgress&) = delete;

  void Step();
  void SetMaximum(int maximum);
  // True when the operator asked to stop.
  bool Cancelled() const;

 private:
  DialogService& service_;
};

}  // namespace vandrel
