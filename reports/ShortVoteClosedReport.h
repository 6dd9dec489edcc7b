#pragma once

// TShortVoteClosedReport: the totals of a closed vote.

#include "reports/VoteReport.h"

namespace vandrel::reports {

// The header with the closed-vote caption, nothing more.
class TShortVoteClosedReport : public TVoteReport {
 public:
  TShortVoteClosedReport();
};

}  // namespace vandrel::reports
