/*
 * Prints a vote seat by seat, with an optional summary per organisation after the rows. The
 * constructor extends the header of the base class with column captions and adds the detail and
 * summary bands. In a run, FillTexts settles whether the vote is closed and empties the summary;
 * the detail handler then words each seat's result and counts the row. The summary thus builds up
 * while the rows print and is complete only after the last of them.
 */
#include "programreports/FullVoteReport.h"

#include <QLocale>

#include "engine/StringTable.h"
#include "engine/VoteResultTexts.h"

namespace vandrel::reports {

TFullVoteReport* FullVoteReport = nullptr;

namespace {
// Column lefts and widths in millimetres: seat, last name, first name,
// organisation, function, vote.
constexpr double kVoteColumns[] = {0, 14, 47, 76, 117, 153};
// Fields stop 1 or 2 mm before the next column: 14 + 32 = 46 before 47, 0 + 12 = 12 before 14.
constexpr double kVoteWidths[] = {12, 32, 28, 40, 35, 37};
}  // namespace

TFullVoteReport::TFullVoteReport(const VoteReportInput& vote) : TVoteReport(vote, false, rbPageHeader) {
  Name = QStringLiteral("FullVoteReport");
  Table* rows = SeatRows();
  PageNumberRgSysData = AddSysData(PageHeaderBand1, rgsPageNumber, 180, 9);
  PageCaptionRgLabel =
      AddLabel(PageHeaderBand1, QStringLiteral("PageCaptionRgLabel"), 0, 9, Caption(strVoteReportPage));
  // Set after the caption has its text, as the position depends on its width: with the number at
  // 180 and a caption 20 mm wide, the left becomes 180 - 20 - 2 = 158.
  PageCaptionRgLabel->Size.SetLeft(PageNumberRgSysData->Size.Left() - PageCaptionRgLabel->Size.Width() - 2);

  const double top = HeaderBottom();
  const struct {
    TRgLabel** label;
    const char* name;
    int caption;
  } captions[] = {{&SeatRgLabel, "SeatRgLabel", strVoteReportSeat},
                  {&LastNameRgLabel, "LastNameRgLabel", strVoteReportLastName},
                  {&FirstNameRgLabel, "FirstNameRgLabel", strVoteReportFirstName},
                  {&OrganisationRgLabel, "OrganisationRgLabel", strVoteReportOrganisation},
                  {&FunctionRgLabel, "FunctionRgLabel", strVoteReportFunction},
                  {&VoteResultRgLabel, "VoteResultRgLabel", strVoteReportVoted}};
  TRgExportFont columnFont;
  columnFont.Name = Font.Name;
  columnFont.Points = Font.size;
  columnFont.Style = fsBold | fsUnderline;
  for (std::size_t i = 0; i < std::size(captions); ++i) {
    *captions[i].label = AddLabel(PageHeaderBand1, QString::fromLatin1(captions[i].name), kVoteColumns[i], top,
                                  Caption(captions[i].caption));
    (*captions[i].label)->SetFont(columnFont);
  }
  // The base header ends at top, so the band has to grow by 7 mm to hold the caption row placed
  // there.
  PageHeaderBand1->Size.SetHeight(top + 7);

  OpenVoteDetailRgBand = AddBand(rbDetail, 5, QStringLiteral("OpenVoteDetailRgBand"));
  const char* fields[] = {"SeatNumber", "LastName", "FirstName", "Organisation", "Function"};
  for (std::size_t i = 0; i < std::size(fields); ++i)
    AddField(OpenVoteDetailRgBand, rows, QString::fromLatin1(fields[i]), kVoteColumns[i], 0, kVoteWidths[i]);
  VoteResultStringRgLabel =
      AddLabel(OpenVoteDetailRgBand, QStringLiteral("VoteResultStringRgLabel"), kVoteColumns[5], 0);
  OpenVoteDetailRgBand->BeforePrint = [this](TRgCustomBand& band, bool& print) {
    OpenVoteDetailRgBandBeforePrint(band, print);
  };

  // Evaluated when called, not here, so it sees the VoteType that FillTexts set. Mode 2 prints the
  // summary for open and closed votes, mode 1 for open votes alone.
  AddSummaryBand([this] {
    const int mode = Vote().organisationSummaryMode;
    return mode == 2 || (mode == 1 && VoteType == 0);
  });
}

void TFullVoteReport::FillTexts() {
  VoteType = Vote().closed ? 1 : 0;
  TVoteReport::FillTexts();
  // Without this a second run would add its rows to the counts of the first.
  OrganisationSummary.clear();
}

void TFullVoteReport::OpenVoteDetailRgBandBeforePrint(TRgCustomBand&, bool& print) {
  const VoteReportInput& vote = Vote();
  const Table* row = SeatRows();
  if (!row) return;
  const int result = row->FieldByName("VoteResult").toInt();
  // Leaves before CountRow, so an absent seat that is excluded from the list is missing from the
  // summary as well.
  if (vote.excludeAbsentFromVoteResult && result == VOTE_RESULT_ABSENT) {
    print = false;
    return;
  }
  VoteWord = GetVoteResultText(result, VoteType == 1).left(kVoteResultTextMax);
  // Capitals mark a result entered by hand, in open votes only and if the setting asks for it. The
  // word has already been cut to kVoteResultTextMax.
  if (VoteType == 0 && row->FieldByName("VoteResultManuallyEntered").toInt() != 0 && vote.emphasizeManualVoteResult)
    VoteWord = QLocale().toUpper(VoteWord);
  VoteResultStringRgLabel->SetCaption(VoteWord);
  // Counting depends on this handler running once per seat row; a second pass without FillTexts in
  // between would count the seats twice.
  if (vote.organisationSummaryMode != 0) CountRow(*row);
  print = true;
}

}  // namespace vandrel::reports
