#pragma once

// TVoteReport: the header the four vote result reports share.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/VoteMachine.h"
#include "engine/VoteNames.h"
#include "programreports/ProgramReport.h"
#include "programreports/VoteRowFilter.h"

namespace vandrel::reports {

// Everything a vote report prints, fixed when the report is made: the frame
// (title, header, the settings of the vote reports), the vote (matter,
// descriptions, serial number, open or closed, tally) and the seat rows it
// lists (the SeatInformation table of a folder, in a filter and an index).
struct VoteReportInput {
  QString applicationTitle;
  // Printed before the title; empty: the title alone.
  QString reportHeader;
  bool emphasizeManualVoteResult = true;
  bool excludeAbsentFromVoteResult = false;
  // 0 none, 1 the summary per organisation in open votes, 2 in every vote.
  int organisationSummaryMode = 0;
  // Weights print without decimals.
  bool wholeWeights = true;

  QString matter;
  QString yesDescription;
  QString noDescription;
  int serial = 0;
  bool closed = false;
  VoteTally tally{};

  // The folder of the SeatInformation table; empty: the report lists no seat.
  std::filesystem::path seatFolder;
  VoteRowFilter filter = VoteRowFilter::Voters;
  std::string index = "bySeatNumber";
};

// The seat rows of a vote report: its own cursor over the input's table,
// opened when the report is made (none without a seat folder). A base of
// the report, so that the rows outlive a run that ends as the report goes.
class VoteSeatRows {
 protected:
  // A seat table that cannot be opened throws DatabaseError.
  explicit VoteSeatRows(const VoteReportInput& vote);
  Table* Rows() const { return rows_.get(); }

 private:
  std::unique_ptr<TableSession> session_;
  std::unique_ptr<Table> rows_;
};

// A vote result: the header band carries the matter, the yes and no
// descriptions (each caption printed only with a description), the serial
// number and the tally's weights and absent count. The seat rows are the
// report's own cursor over the input's table, opened when the report is
// made: no window's list view is touched.
class TVoteReport : private VoteSeatRows, public TProgramReport {
 public:
  // closed: the header shows the closed-vote caption (the closed reports
  // whatever the input says). headerType: the band type of PageHeaderBand1.
  TVoteReport(const VoteReportInput& vote, bool closed, TRgBandType headerType);

  const VoteReportInput& Vote() const { return vote_; }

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
  QString ApplicationTitleText() const override { return vote_.applicationTitle; }
  QString ReportHeaderText() const override { return vote_.reportHeader; }
  // The seat rows the report lists; null without a seat folder.
  Table* SeatRows() const { return Rows(); }
  // The height of the header's part the constructor filled (mm): what a
  // descendant adds to the band goes below it.
  double HeaderBottom() const { return headerBottom_; }

 private:
  VoteReportInput vote_;
  double headerBottom_ = 0;
};

}  // namespace vandrel::reports
