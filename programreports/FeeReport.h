#pragma once

// TFeeReport: each delegate's time present and the fee due.

#include "programreports/DelegateLogReport.h"

namespace vandrel::reports {

// For every delegate row as the caller left it: name, social security
// number and function, and by the fee method either a line per visit (seat,
// length, fee) or one line for all visits summed.
class TFeeReport : public TDelegateLogReport {
 public:
  explicit TFeeReport(const DelegateLogReportInput& input);

  TRgLabel* SeatNumberHeaderRgLabel = nullptr;
  TRgLabel* NameHeadingRgLabel = nullptr;
  TRgLabel* SocSequrityRgLabel = nullptr;
  TRgLabel* FunctionHeaderRgLabel = nullptr;
  TRgLabel* TimeHeaderRgLabel = nullptr;
  TRgLabel* FeeHeaderRgLabel = nullptr;
  TRgLabel* SeatNumberRgLabel = nullptr;
  TRgLabel* TimeRgLabel = nullptr;
  TRgLabel* FeeRgLabel = nullptr;

 protected:
  void FillTexts() override;

 private:
  void RgBand1BeforePrint(bool& print);

  // The host's values of the run.
  std::vector<FeeCacheEntry> feeCache_;
  std::int32_t conferenceMinutes_ = 0;
  int feeMethod_ = 0;
  QString hourText_;
};

// The report of the action in progress (RunReportAction), or null.
extern TFeeReport* FeeReport;

}  // namespace vandrel::reports
