#pragma once

// TFullVoteClosedReport: the totals of a closed vote and, with the
// organisation summary mode 2, the summary per organisation.

#include "programreports/VoteReport.h"

namespace vandrel::reports {

// No seat rows: the header with the closed-vote caption, then the summary,
// counted over every row at the start of the run (absent seats included as
// absent whatever ExcludeAbsentFromVoteResult says).
class TFullVoteClosedReport : public TVoteReport {
 public:
  explicit TFullVoteClosedReport(const VoteReportInput& vote = {});

 protected:
  void FillTexts() override;
};

// The report of the action in progress (RunReportAction), or null.
extern TFullVoteClosedReport* FullVoteClosedReport;

}  // namespace vandrel::reports
