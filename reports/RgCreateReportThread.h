#pragma once

// TRgCreateReportThread: a report run on a background thread.

#include <exception>
#include <functional>

#include "platform/os/Thread.h"

namespace vandrel::reports {

class TCustomReport;

// Runs the report's CreateReport into its current printer. While it runs the
// report and its datasets are the thread's: the report is not Available. When
// the run has ended (also by an error) onEnded runs on the thread; the owner
// hands that to the main thread and frees the thread object there.
class TRgCreateReportThread : public Thread {
 public:
  TRgCreateReportThread(TCustomReport& report, std::function<void()> onEnded);
  ~TRgCreateReportThread() override;
  // The error the run ended with, none.
  std::exception_ptr Error() const { return error_; }

 protected:
  void Execute() override;

 private:
  TCustomReport& report_;
  std::function<void()> onEnded_;
  std::exception_ptr error_;
};

}  // namespace vandrel::reports
