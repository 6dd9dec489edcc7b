#pragma once

// TVoteReport: the header the four vote result reports share.

#include <QString>
#include <cstdint>
#include <functional>
#include <map>

#include "programreports/ProgramReport.h"

namespace vandrel::reports {

// A seat's VoteResult.
enum TSeatVoteResult { kVoteNotVoted, kVoteNo, kVoteAbstain, kVoteYes, kVoteAbsent };

// A vote result over DM3.SeatInfoForVoteControlTable in the filter and
// order the caller set: the header band carries the matter, the yes and no
// descriptions (each caption printed only with a description), the serial
// number and the tally's weights and absent count, read at the start of each
// run. Exports keep no table's row (the caller restores its own filter and
// index).
class TVoteReport : public TProgramReport {
 public:
  // closed: the header shows the closed-vote caption. headerType: the band
  // type of PageHeaderBand1. rows: the seat rows to read, when not the
  // voting tab's (a vote's rows kept from an earlier run).
  TVoteReport(bool closed, TRgBandType headerType, Table* rows = nullptr);

  // A weight as the reports print it: rounded to 7 significant digits, with
  // no decimals for whole weights and 3 otherwise, in the locale's notation.
  static QString WeightText(double value, bool whole);

  TRgBand* PageHeaderBand1 = nullptr;
  TRgLabel* MatterCaptionRgLabel = nullptr;
  TRgLabel* MatterRgLabel = nullptr;
  TRgLabel* YesVoteDescriptionCaptionRgLabel = nullptr;
  TRgLabel* YesVoteDescriptionRgLabel = nullptr;
  TRgLabel* NoVoteDescriptionCaptionRgLabel = nullptr;
  TRgLabel* NoVoteDescriptionRgLabel = nullptr;
  TRgLabel* VoteSerialCaptionRgLabel = nullptr;
  TRgLabel* VoteSerialRgLabel = nullptr;
  TRgLabel* YesCountCaptionRgLabel = nullptr;
  TRgLabel* YesCountRgLabel = nullptr;
  TRgLabel* NoCountCaptionRgLabel = nullptr;
  TRgLabel* NoCountRgLabel = nullptr;
  TRgLabel* AbstainCountCaptionRgLabel = nullptr;
  TRgLabel* AbstainCountRgLabel = nullptr;
  TRgLabel* AbsentCountCaptionRgLabel = nullptr;
  TRgLabel* AbsentCountRgLabel = nullptr;
  TRgLabel* ShowClosedVoteRgLabel = nullptr;

  // The full reports' summary per organisation: counted weights and absent
  // seats by the organisation's text, in the order of its character codes
  // (the empty text first).
  struct vote_summary {
    float total = 0;  // the weights of every counted seat that is not absent
    float yes = 0;
    float no = 0;
    float abstain = 0;
    std::int32_t absent = 0;
  };
  std::map<QString, vote_summary> OrganisationSummary;

  // The summary band of the full reports (none in the short ones).
  TRgBand* SummaryBand1 = nullptr;
  TRgLabel* OrganisationsVotedSummaryCaptionRgLabel = nullptr;
  TRgLabel* OrganisationsSummaryTotalCaptionRgLabel = nullptr;
  TRgLabel* OrganisationsSummaryYesCaptionRgLabel = nullptr;
  TRgLabel* OrganisationsSummaryNoCaptionRgLabel = nullptr;
  TRgLabel* OrganisationsSummaryAbstainCaptionRgLabel = nullptr;
  TRgLabel* OrganisationsSummaryAbsentCaptionRgLabel = nullptr;
  TRgMemo* OrganisationsVotedSummaryRgMemo = nullptr;
  TRgMemo* OrganisationsSummaryTotalRgMemo = nullptr;
  TRgMemo* OrganisationsSummaryYesRgMemo = nullptr;
  TRgMemo* OrganisationsSummaryNoRgMemo = nullptr;
  TRgMemo* OrganisationsSummaryAbstainRgMemo = nullptr;
  TRgMemo* OrganisationsSummaryAbsentRgMemo = nullptr;

 protected:
  // Adds SummaryBand1 with its captions and memos; its before-print handler
  // prints it when printSummary says so, one line per organisation.
  void AddSummaryBand(std::function<bool()> printSummary);
  // Counts the current row into OrganisationSummary.
  void CountRow(const Dataset& row);
  // The header's values; descendants add their own after calling it.
  void FillTexts() override;
  // The rows the reports read: those given, else the voting tab's; none
  // without the data module.
  Table* SeatRows() const;
  // The height of the header's part the constructor filled (mm): what a
  // descendant adds to the band goes below it.
  double HeaderBottom() const { return headerBottom_; }

 private:
  double headerBottom_ = 0;
  Table* rows_ = nullptr;
};

}  // namespace vandrel::reports
