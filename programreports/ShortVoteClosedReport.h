#pragma once

// TShortVoteClosedReport: the totals of a closed vote.

#include "programreports/VoteReport.h"

namespace vandrel::reports {

// The header with the closed-vote caption, nothing more.
class TShortVoteClosedReport : public TVoteReport {
 public:
  explicit TShortVoteClosedReport(const VoteReportInput& vote = {});
};

// The report of the action in progress (RunReportAction), or null.
extern TShortVoteClosedReport* ShortVoteClosedReport;

}  // namespace vandrel::reports
