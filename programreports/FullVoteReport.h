#pragma once

// TFullVoteReport: every voting seat with its vote, and the summary per
// organisation.

#include "programreports/VoteReport.h"

namespace vandrel::reports {

// One row per seat: seat, last name, first name, organisation, function and
// the vote word (the closed-vote word on every row of a closed vote; an open
// vote's manual entry in capitals when EmphasizeManualVoteResult is set).
// Absent seats are left out when ExcludeAbsentFromVoteResult is set. The
// summary per organisation follows with the organisation summary mode 2, or 1
// in an open vote.
class TFullVoteReport : public TVoteReport {
 public:
  explicit TFullVoteReport(const VoteReportInput& vote = {});

  // The vote type (0 open, 1 closed) and the current row's vote word.
  int VoteType = 0;
  QString VoteWord;

  TRgBand* OpenVoteDetailRgBand = nullptr;
  TRgLabel* SeatRgLabel = nullptr;
  TRgLabel* LastNameRgLabel = nullptr;
  TRgLabel* FirstNameRgLabel = nullptr;
  TRgLabel* OrganisationRgLabel = nullptr;
  TRgLabel* FunctionRgLabel = nullptr;
  TRgLabel* VoteResultRgLabel = nullptr;
  TRgLabel* PageCaptionRgLabel = nullptr;
  TRgSysData* PageNumberRgSysData = nullptr;
  TRgLabel* VoteResultStringRgLabel = nullptr;

 protected:
  void FillTexts() override;
  void OpenVoteDetailRgBandBeforePrint(TRgCustomBand& band, bool& print);
};

// The report of the action in progress (RunReportAction), or null.
extern TFullVoteReport* FullVoteReport;

}  // namespace vandrel::reports
