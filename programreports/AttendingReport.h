#pragma once

// TAttendingReport: each delegate's visits to the conference.

#include "programreports/DelegateLogReport.h"

namespace vandrel::reports {

// For every delegate row as the caller left it: name and function, and per
// visit the seat, the arrival and the departure, one line each.
class TAttendingReport : public TDelegateLogReport {
 public:
  explicit TAttendingReport(const DelegateLogReportInput& input);

  TRgLabel* SeatNumberHeaderRgLabel = nullptr;
  TRgLabel* NameHeadingRgLabel = nullptr;
  TRgLabel* FunctionHeaderRgLabel = nullptr;
  TRgLabel* ArrivedHeaderRgLabel = nullptr;
  TRgLabel* DepartedHeaderRgLabel = nullptr;
  TRgLabel* SeatNumberRgLabel = nullptr;
  TRgLabel* ArrRgLabel = nullptr;
  TRgLabel* DepartRgLabel = nullptr;

 private:
  void RgBand1BeforePrint(bool& print);
};

// The report of the action in progress (RunReportAction), or null.
extern TAttendingReport* AttendingReport;

}  // namespace vandrel::reports
