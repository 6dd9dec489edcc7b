#include "reports/RgCreateReportThread.h"

#include "reports/RgReport.h"

namespace vandrel::reports {

TRgCreateReportThread::TRgCreateReportThread(TCustomReport& report, std::function<void()> onEnded)
    : Thread("report run"), report_(report), onEnded_(std::move(onEnded)) {}

TRgCreateReportThread::~TRgCreateReportThread() {
  // The run checks its cancel flag once per record, so it ends soon after a
  // cancel; the owner cancels before it frees the thread.
  WaitFor();
}

void TRgCreateReportThread::Execute() {
  try {
    report_.CreateReport(false);
  } catch (...) {
    error_ = std::current_exception();
  }
  if (onEnded_) onEnded_();
}

}  // namespace vandrel::reports
