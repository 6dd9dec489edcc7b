/*
 * Adds the names of the yes and no voters to the shared vote header. The constructor places empty,
 * growing labels, the yes names in the header band and the no names in a summary band. FillTexts
 * later walks the seat rows once for each result and puts the joined names in.
 */
#include "programreports/ShortVoteReport.h"

#include "engine/StringTable.h"
#include "platform/tables/RowGuards.h"

namespace vandrel::reports {

TShortVoteReport* ShortVoteReport = nullptr;

namespace {
constexpr double kNamesWidth = 185;  // mm: nearly the band's width

// Fixes the width and turns wrapping on, so a long list of names grows downwards instead of past
// the band's edge.
TRgLabel* AddNames(TRgLabel* label) {
  label->AutoSize = false;
  label->WordWrap = true;
  label->AutoStretch = true;
  label->Size.SetWidth(kNamesWidth);
  return label;
}
}  // namespace

TShortVoteReport::TShortVoteReport(const VoteReportInput& vote) : TVoteReport(vote, false, rbPageHeader) {
  Name = QStringLiteral("ShortVoteReport");
  const double top = HeaderBottom();
  VotedYesRgLabel =
      AddLabel(PageHeaderBand1, QStringLiteral("VotedYesRgLabel"), 0, top, Caption(strVoteReportVotedYes));
  YesVotersRgLabel = AddNames(AddLabel(PageHeaderBand1, QStringLiteral("YesVotersRgLabel"), 0, top + 5));
  PageHeaderBand1->Size.SetHeight(top + 12);
  RgBand2 = AddBand(rbSummary, 14, QStringLiteral("RgBand2"));
  VotedNoRgLabel = AddLabel(RgBand2, QStringLiteral("VotedNoRgLabel"), 0, 2, Caption(strVoteReportVotedNo));
  NoVotersRgLabel = AddNames(AddLabel(RgBand2, QStringLiteral("NoVotersRgLabel"), 0, 7));
}

QString TShortVoteReport::VoterNames(Table& rows, int result) {
  QString names;
  if (!rows.Active()) return names;
  // The walk leaves the cursor behind the last row, so the keeper has to be made before First().
  PositionKeeper keeper(rows);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    if (rows.FieldByName("VoteResult").toInt() != result) continue;
    // The separator goes in front of each name but the first: "Ann Lee", then "Berg" without a
    // first name, gives "Ann Lee, Berg".
    if (!names.isEmpty()) names += QStringLiteral(", ");
    const QString first = rows.FieldByName("FirstName").toString();
    if (!first.isEmpty()) names += first + QLatin1Char(' ');
    names += rows.FieldByName("LastName").toString();
  }
  return names;
}

void TShortVoteReport::FillTexts() {
  TVoteReport::FillTexts();
  Table* rows = SeatRows();
  YesVotersRgLabel->SetCaption(rows ? VoterNames(*rows, VOTE_RESULT_YES) : QString());
  NoVotersRgLabel->SetCaption(rows ? VoterNames(*rows, VOTE_RESULT_NO) : QString());
}

}  // namespace vandrel::reports
