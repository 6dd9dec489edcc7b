#pragma once

// TDelegateReport: the delegate list.

#include "programreports/ProgramReport.h"

namespace vandrel::reports {

// What the delegate list prints, handed over by whoever makes it: the
// delegate table as the caller left it, index and filter (none: no rows).
struct DelegateReportInput {
  Table* delegates = nullptr;
};

// The delegate rows: last name, first name, organisation, function and
// social security number. Exports keep the delegate table's row.
class TDelegateReport : public TProgramReport {
 public:
  using Input = DelegateReportInput;
  explicit TDelegateReport(const DelegateReportInput& input);

  TRgBand* PageHeaderBand1 = nullptr;
  TRgBand* RgBand1 = nullptr;
  TRgLabel* LastNameRgLabel = nullptr;
  TRgLabel* FirstNameRgLabel = nullptr;
  TRgLabel* OrganisationRgLabel = nullptr;
  TRgLabel* FunctionRgLabel = nullptr;
  TRgLabel* SocSecNumberRgLabel = nullptr;
  TRgLabel* PageCaptionRgLabel = nullptr;
};

// The report of the action in progress (RunReportAction), or null.
extern TDelegateReport* DelegateReport;

}  // namespace vandrel::reports
