/*
 * Builds the header the vote reports share and gathers the optional summary per organisation.
 * VoteSeatRows opens the filtered seat table first, so the TVoteReport constructor can already use
 * it as its dataset. The constructor only lays out labels; FillTexts puts in the values from the
 * input and its tally. Descendants place their own labels below HeaderBottom(). For the summary,
 * CountRow adds up the rows in OrganisationSummary, and the band made by AddSummaryBand turns
 * these sums into lines when it prints.
 */
#include "programreports/VoteReport.h"

#include <QLocale>
#include <cmath>

#include "database/DataModule3.h"
#include "engine/EngineNames.h"
#include "engine/StringTable.h"

namespace vandrel::reports {

namespace {
constexpr double kRow = 5;  // mm between header lines

// A filter value outside the enum falls through to false and lists no row.
bool Listed(VoteRowFilter filter, const Dataset& row) {
  switch (filter) {
    case VoteRowFilter::Voters: return TDM3::IsVoter(row);
    case VoteRowFilter::BadReadings: return TDM3::IsBadReading(row);
    case VoteRowFilter::PresentVoters: return TDM3::IsPresentVoter(row);
  }
  return false;
}
}  // namespace

// The table works on the session, so the session is made first; as the member declared earlier it
// is also destroyed last. Without a folder both stay null, and SeatRows() gives null.
VoteSeatRows::VoteSeatRows(const VoteReportInput& vote) {
  if (vote.seatFolder.empty()) return;
  session_ = std::make_unique<TableSession>("VoteReport");
  rows_ = std::make_unique<Table>(*session_);
  rows_->SetDatabaseName(vote.seatFolder);
  rows_->SetTableName(kSeatInformationFile);
  rows_->SetIndexName(vote.index);
  // The filter value is copied into the handler, which goes on being called after the
  // constructor's input may be gone.
  rows_->OnFilterRecord = [filter = vote.filter](Table& row) { return Listed(filter, row); };
  rows_->SetFiltered(true);
  rows_->Open();
}

TVoteReport::TVoteReport(const VoteReportInput& vote, bool closed, TRgBandType headerType)
    : VoteSeatRows(vote), TProgramReport(strVoteReportTitle), vote_(vote) {
  SetDataSet(SeatRows());
  PageHeaderBand1 = AddBand(headerType, 50, QStringLiteral("PageHeaderBand1"));
  AddHeaderLabel(PageHeaderBand1);
  AddSysData(PageHeaderBand1, rgsDate, 0, 9);
  AddSysData(PageHeaderBand1, rgsTime, 25, 9);
  // y is the top of the next line in millimetres. The four pairs stand at 16, 21, 26 and 31 and
  // the counts at 37. The header then ends at 44, or at 50 with the closed-vote caption at 43.
  double y = 16;
  // Takes the label members by reference, so that one call fills both pointers and moves y on by a
  // line.
  const auto pair = [&](TRgLabel*& caption, TRgLabel*& value, const char* captionName, const char* valueName,
                        int text) {
    caption = AddLabel(PageHeaderBand1, QString::fromLatin1(captionName), 0, y, Caption(text));
    value = AddLabel(PageHeaderBand1, QString::fromLatin1(valueName), 0, y);
    PlaceBeside(caption, value);
    y += kRow;
  };
  pair(MatterCaptionRgLabel, MatterRgLabel, "MatterCaptionRgLabel", "MatterRgLabel", strVoteReportMatter);
  pair(YesVoteDescriptionCaptionRgLabel, YesVoteDescriptionRgLabel, "YesVoteDescriptionCaptionRgLabel",
       "YesVoteDescriptionRgLabel", strVoteReportYesDescription);
  pair(NoVoteDescriptionCaptionRgLabel, NoVoteDescriptionRgLabel, "NoVoteDescriptionCaptionRgLabel",
       "NoVoteDescriptionRgLabel", strVoteReportNoDescription);
  pair(VoteSerialCaptionRgLabel, VoteSerialRgLabel, "VoteSerialCaptionRgLabel", "VoteSerialRgLabel",
       strVoteReportSerial);
  // The four counts on one line.
  y += 1;
  const struct {
    TRgLabel** caption;
    TRgLabel** value;
    const char* captionName;
    const char* valueName;
    int text;
  } counts[] = {
      {&YesCountCaptionRgLabel, &YesCountRgLabel, "YesCountCaptionRgLabel", "YesCountRgLabel", strVoteReportYesCount},
      {&NoCountCaptionRgLabel, &NoCountRgLabel, "NoCountCaptionRgLabel", "NoCountRgLabel", strVoteReportNoCount},
      {&AbstainCountCaptionRgLabel, &AbstainCountRgLabel, "AbstainCountCaptionRgLabel", "AbstainCountRgLabel",
       strVoteReportAbstainCount},
      {&AbsentCountCaptionRgLabel, &AbsentCountRgLabel, "AbsentCountCaptionRgLabel", "AbsentCountRgLabel",
       strVoteReportAbsentCount},
  };
  double x = 0;
  // Captions start at 0, 45, 90 and 135 mm, each value 18 mm further right.
  for (const auto& c : counts) {
    *c.caption = AddLabel(PageHeaderBand1, QString::fromLatin1(c.captionName), x, y, Caption(c.text));
    *c.value = AddLabel(PageHeaderBand1, QString::fromLatin1(c.valueName), x + 18, y);
    x += 45;
  }
  y += kRow;
  if (closed) {
    ShowClosedVoteRgLabel =
        AddLabel(PageHeaderBand1, QStringLiteral("ShowClosedVoteRgLabel"), 0, y + 1, Caption(strVoteReportClosedVote));
    TRgExportFont bold;
    bold.Name = Font.Name;
    bold.Points = Font.size;
    bold.Style = fsBold;
    ShowClosedVoteRgLabel->SetFont(bold);
    y += kRow + 1;
  }
  headerBottom_ = y + 2;
  PageHeaderBand1->Size.SetHeight(headerBottom_);
}

// Rounds to seven digits first and to the decimals after that. 12345.678 has magnitude 5 and so
// scale 100; it becomes 12345.68 and prints with the digits 12345.680. The first rounding counts
// for whole weights too: 12345678 prints as 12345680.
QString TVoteReport::WeightText(double value, bool whole) {
  const int decimals = whole ? 0 : 3;
  // Zero has no finite logarithm, so it goes to the formatting as it is, like infinities and NaN.
  if (std::isfinite(value) && value != 0) {
    // Seven significant digits, as the tally's single-precision weights hold.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
    const double scale = std::pow(10.0, 7 - magnitude);
    // For extremely small values the power overflows to infinity; the value is then left
    // unrounded.
    if (std::isfinite(scale) && scale != 0) value = std::round(value * scale) / scale;
  }
  return QLocale().toString(value, 'f', decimals);
}

void TVoteReport::AddSummaryBand(std::function<bool()> printSummary) {
  SummaryBand1 = AddBand(rbSummary, 14, QStringLiteral("SummaryBand1"));
  TRgExportFont bold;
  bold.Name = Font.Name;
  bold.Points = Font.size;
  bold.Style = fsBold;
  // The organisation's name, its vote sum, then four columns evenly over
  // what is left of the band.
  constexpr double kBandWidth = 190, kTotalLeft = 75, kYesLeft = 102;
  // 88 mm over four columns gives a step of 22, so they start at 102, 124, 146 and 168 and the
  // last ends at the band's 190.
  const double step = static_cast<int>(kBandWidth - kYesLeft) / 4;
  const struct {
    TRgLabel** caption;
    TRgMemo** memo;
    const char* captionName;
    const char* memoName;
    int text;
    double left;
  } columns[] = {
      {&OrganisationsVotedSummaryCaptionRgLabel, &OrganisationsVotedSummaryRgMemo,
       "OrganisationsVotedSummaryCaptionRgLabel", "OrganisationsVotedSummaryRgMemo", strVoteReportOrganisations, 0},
      {&OrganisationsSummaryTotalCaptionRgLabel, &OrganisationsSummaryTotalRgMemo,
       "OrganisationsSummaryTotalCaptionRgLabel", "OrganisationsSummaryTotalRgMemo", strVoteReportVoteSum, kTotalLeft},
      {&OrganisationsSummaryYesCaptionRgLabel, &OrganisationsSummaryYesRgMemo, "OrganisationsSummaryYesCaptionRgLabel",
       "OrganisationsSummaryYesRgMemo", strVoteReportYesVotes, kYesLeft},
      {&OrganisationsSummaryNoCaptionRgLabel, &OrganisationsSummaryNoRgMemo, "OrganisationsSummaryNoCaptionRgLabel",
       "OrganisationsSummaryNoRgMemo", strVoteReportNoVotes, kYesLeft + step},
      {&OrganisationsSummaryAbstainCaptionRgLabel, &OrganisationsSummaryAbstainRgMemo,
       "OrganisationsSummaryAbstainCaptionRgLabel", "OrganisationsSummaryAbstainRgMemo", strVoteReportAbstains,
       kYesLeft + 2 * step},
      {&OrganisationsSummaryAbsentCaptionRgLabel, &OrganisationsSummaryAbsentRgMemo,
       "OrganisationsSummaryAbsentCaptionRgLabel", "OrganisationsSummaryAbsentRgMemo", strVoteReportAbsent,
       kYesLeft + 3 * step},
  };
  for (std::size_t i = 0; i < std::size(columns); ++i) {
    const auto& c = columns[i];
    *c.caption = AddLabel(SummaryBand1, QString::fromLatin1(c.captionName), c.left, 2, Caption(c.text));
    (*c.caption)->SetFont(bold);
    auto* memo = SummaryBand1->AddPrintable<TRgMemo>();
    memo->Name = QString::fromLatin1(c.memoName);
    memo->AutoSize = false;
    memo->AutoStretch = true;
    // The memos are read across, one line per organisation. A name wrapped onto a second line
    // would shift all the names below it against their numbers.
    memo->WordWrap = false;
    memo->Size.SetLeft(c.left);
    memo->Size.SetTop(8);
    // Each column stops 1 mm short of the next: 74 mm for the names, 26 for the vote sum, 21 for
    // the next three. The last has no neighbour and takes the whole step.
    memo->Size.SetWidth(i + 1 < std::size(columns) ? columns[i + 1].left - c.left - 1 : step);
    memo->Size.SetHeight(5);
    *c.memo = memo;
  }
  // The sums are read when the band prints, not when it is added, so the rows must have been
  // counted by then. One loop fills all six lists, which keeps line n of every memo on the same
  // organisation.
  SummaryBand1->BeforePrint = [this, printSummary = std::move(printSummary)](TRgCustomBand&, bool& print) {
    print = printSummary();
    if (!print) return;
    const bool whole = vote_.wholeWeights;
    QStringList names, totals, yes, no, abstain, absent;
    for (const auto& [organisation, sums] : OrganisationSummary) {
      names << organisation;
      totals << WeightText(sums.total, whole);
      yes << WeightText(sums.yes, whole);
      no << WeightText(sums.no, whole);
      abstain << WeightText(sums.abstain, whole);
      absent << QString::number(sums.absent);
    }
    OrganisationsVotedSummaryRgMemo->SetLines(names);
    OrganisationsSummaryTotalRgMemo->SetLines(totals);
    OrganisationsSummaryYesRgMemo->SetLines(yes);
    OrganisationsSummaryNoRgMemo->SetLines(no);
    OrganisationsSummaryAbstainRgMemo->SetLines(abstain);
    OrganisationsSummaryAbsentRgMemo->SetLines(absent);
  };
}

// The map entry is made on first sight of an organisation, so one whose seats are all absent still
// gets a line, with zero weights. Seats with yes 1.5, abstain 1 and one absent give total 2.5, yes
// 1.5, abstain 1 and absent 1.
void TVoteReport::CountRow(const Dataset& row) {
  vote_summary& sums = OrganisationSummary[row.FieldByName("Organisation").toString()];
  const int result = row.FieldByName("VoteResult").toInt();
  if (result == VOTE_RESULT_ABSENT) {
    ++sums.absent;
    // Leaving here keeps the weight of an absent seat out of the total.
    return;
  }
  const float weight = row.FieldByName("VoteWeight").toFloat();
  if (result == VOTE_RESULT_NO) sums.no += weight;
  if (result == VOTE_RESULT_ABSTAIN) sums.abstain += weight;
  if (result == VOTE_RESULT_YES) sums.yes += weight;
  // Added whatever the result, so a row with a code other than the three above counts in the total
  // alone.
  sums.total += weight;
}

void TVoteReport::FillTexts() {
  MatterRgLabel->SetCaption(vote_.matter);
  YesVoteDescriptionRgLabel->SetCaption(vote_.yesDescription);
  YesVoteDescriptionCaptionRgLabel->Enabled = !vote_.yesDescription.isEmpty();
  NoVoteDescriptionRgLabel->SetCaption(vote_.noDescription);
  NoVoteDescriptionCaptionRgLabel->Enabled = !vote_.noDescription.isEmpty();
  VoteSerialRgLabel->SetCaption(QString::number(vote_.serial));
  // The header's counts come from the tally handed over and not from the listed rows, so the row
  // filter does not change them. Absent is a number of seats, not a weight, and skips WeightText.
  const VoteTally& tally = vote_.tally;
  const bool whole = vote_.wholeWeights;
  YesCountRgLabel->SetCaption(WeightText(tally.YesWeight, whole));
  NoCountRgLabel->SetCaption(WeightText(tally.NoWeight, whole));
  AbstainCountRgLabel->SetCaption(WeightText(tally.AbstainWeight, whole));
  AbsentCountRgLabel->SetCaption(QString::number(tally.Absent));
}

}  // namespace vandrel::reports
