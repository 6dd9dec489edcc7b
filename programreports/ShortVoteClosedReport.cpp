/*
 * Builds the shared vote header as a summary band with the closed-vote caption and adds nothing
 * below.
 */
#include "programreports/ShortVoteClosedReport.h"

namespace vandrel::reports {

TShortVoteClosedReport* ShortVoteClosedReport = nullptr;

TShortVoteClosedReport::TShortVoteClosedReport(const VoteReportInput& vote) : TVoteReport(vote, true, rbSummary) {
  Name = QStringLiteral("ShortVoteClosedReport");
}

}  // namespace vandrel::reports
