#include "programreports/FullVoteClosedReport.h"

namespace vandrel::reports {

TFullVoteClosedReport* FullVoteClosedReport = nullptr;

// The header is a title band: with no seat rows and no summary to print, a
// page header alone would never open a page, and the report would be empty.
TFullVoteClosedReport::TFullVoteClosedReport(const VoteReportInput& vote) : TVoteReport(vote, true, rbTitle) {
  Name = QStringLiteral("FullVoteClosedReport");
  AddSummaryBand([this] { return Vote().organisationSummaryMode == 2; });
}

void TFullVoteClosedReport::FillTexts() {
  TVoteReport::FillTexts();
  OrganisationSummary.clear();
  Table* rows = SeatRows();
  if (!rows || !rows->Active() || Vote().organisationSummaryMode == 0) return;
  for (rows->First(); !rows->Eof(); rows->Next()) CountRow(*rows);
  rows->First();
}

}  // namespace vandrel::reports
