#pragma once

// TShortVoteReport: the totals of an open vote and who voted yes and no.

#include "programreports/VoteReport.h"

namespace vandrel::reports {

// The header with "Voted Yes:" and the yes voters' names, then a summary band
// with "Voted No:" and the no voters'. A name is the first name and a blank
// (when there is a first name) and the last name; names are joined by ", "
// in the table's order.
class TShortVoteReport : public TVoteReport {
 public:
  explicit TShortVoteReport(const VoteReportInput& vote = {});

  TRgBand* RgBand2 = nullptr;
  TRgLabel* VotedYesRgLabel = nullptr;
  TRgLabel* YesVotersRgLabel = nullptr;
  TRgLabel* VotedNoRgLabel = nullptr;
  TRgLabel* NoVotersRgLabel = nullptr;

  // The names of the rows with the result, as the report prints them.
  static QString VoterNames(Table& rows, int result);

 protected:
  void FillTexts() override;
};

// The report of the action in progress (RunReportAction), or null.
extern TShortVoteReport* ShortVoteReport;

}  // namespace vandrel::reports
