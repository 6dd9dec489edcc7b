#include "programreports/FullVoteClosedReport.h"

#include "programreports/ReportHost.h"

namespace vandrel::reports {

TFullVoteClosedReport* FullVoteClosedReport = nullptr;

// The header is a title band: with no seat rows and no summary to print, a
// page header alone would never open a page, and the report would be empty.
TFullVoteClosedReport::TFullVoteClosedReport(Table* seatRows) : TVoteReport(true, rbTitle, seatRows) {
  Name = QStringLiteral("FullVoteClosedReport");
  AddSummaryBand([] { return CurrentReportHost().IncludeOrganisationSummaryInVoteResultReportsMode() == 2; });
}

void TFullVoteClosedReport::FillTexts() {
  TVoteReport::FillTexts();
  OrganisationSummary.clear();
  Table* rows = SeatRows();
  if (!rows || !rows->Active() || CurrentReportHost().IncludeOrganisationSummaryInVoteResultReportsMode() == 0) return;
  for (rows->First(); !rows->Eof(); rows->Next()) CountRow(*rows);
  rows->First();
}

}  // namespace vandrel::reports
