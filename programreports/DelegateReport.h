#pragma once

// TDelegateReport: the delegate list.

#include "programreports/ProgramReport.h"

namespace vandrel::reports {

// The rows of DM1.DelegateTable as the caller left it (index and filter):
// last name, first name, organisation, function and social security
// number. Exports keep the delegate table's row.
class TDelegateReport : public TProgramReport {
 public:
  TDelegateReport();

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
