/*
 * Lays out the page header that both participant lists print and brings it up to date before each
 * run. The constructor adds the bands, captions and column headings at fixed places in
 * millimetres. ReportBeforePrint then settles what can change after that: the place of the page
 * number, the title and whether the matter line shows. A descendant adds its own rows under the
 * shared column lefts and reads its tables through Tables().
 */
#include "programreports/SeatingListReport.h"

#include "engine/StringTable.h"
#include "programreports/ReportHost.h"

namespace vandrel::reports {

// Counts 96 pixels to the inch. Eight pixels are 8 * 25.4 / 96 = 2.12 mm, so the result is 21.2 in
// native units, 0.083 in inches and 2.12 in the default case.
double TSeatingListReport::PixelLength(double pixels) const {
  const double millimetres = pixels * 25.4 / 96.0;
  switch (GetUnits()) {
    case TRgUnit::Native: return millimetres * 10;
    case TRgUnit::Inches: return pixels / 96.0;
    case TRgUnit::Pixels: return pixels;
    default: return millimetres;
  }
}

TSeatingListReport::TSeatingListReport(const SeatingListReportInput& input)
    : TProgramReport(strSeatingReportComplete), input_(input) {
  KeepRowOf(input_.seating);
  PageHeaderBand1 = AddBand(rbPageHeader, 30, QStringLiteral("PageHeaderBand1"));
  FirstPageRgBand = AddBand(rbTitle, 0, QStringLiteral("FirstPageRgBand"));
  AddHeaderLabel(PageHeaderBand1);
  AddSysData(PageHeaderBand1, rgsDateTime, 0, 9);
  PageCaptionRgLabel =
      AddLabel(PageHeaderBand1, QStringLiteral("PageCaptionRgLabel"), 160, 9, Caption(strSeatingReportPage));
  // The left of 170 is only a start; ReportBeforePrint moves the number next to the page caption.
  PageNumberRgSysData = AddSysData(PageHeaderBand1, rgsPageNumber, 170, 9);
  PageNumberRgSysData->Name = QStringLiteral("PageNumberRgSysData");

  MatterRgLabel = AddLabel(PageHeaderBand1, QStringLiteral("MatterRgLabel"), 0, 15, Caption(strSeatingReportMatter));
  MatterRgDBText = AddField(PageHeaderBand1, input_.agenda, QStringLiteral("Matter"), 0, 15, 150);
  MatterRgDBText->Name = QStringLiteral("MatterRgDBText");
  // Directly after the caption, no gap.
  MatterRgDBText->Size.SetLeft(MatterRgLabel->Size.Left() + MatterRgLabel->Size.Width());

  TRgExportFont columnFont;
  columnFont.Name = Font.Name;
  columnFont.Points = Font.size;
  columnFont.Style = fsBold | fsUnderline;
  SeatRgLabel = AddLabel(PageHeaderBand1, QStringLiteral("SeatRgLabel"), kSeatLeft, 23, Caption(strSeatingReportSeat));
  OrdinaryNameRgLabel = AddLabel(PageHeaderBand1, QStringLiteral("OrdinaryNameRgLabel"), kOrdinaryLeft, 23,
                                 Caption(strSeatingReportOrdinary));
  CalledRgLabel = AddLabel(PageHeaderBand1, QStringLiteral("CalledRgLabel"), kReplacementLeft, 23,
                           Caption(strSeatingReportReplacement));
  for (TRgLabel* label : {SeatRgLabel, OrdinaryNameRgLabel, CalledRgLabel}) label->SetFont(columnFont);
}

void TSeatingListReport::ReportBeforePrint(TCustomReport& report, bool& print) {
  // Eight pixels right of the page caption, as its text now measures.
  PageNumberRgSysData->Size.SetLeft(PageCaptionRgLabel->Size.Left() + PageCaptionRgLabel->Size.Width() +
                                    PixelLength(8));
  // PresentOnly is read here and not in the constructor, so a caller can still set it on the
  // finished report.
  SetTitleId(PresentOnly ? strSeatingReportPresent : strSeatingReportComplete);
  // Caption and field are switched together, and in both directions, so a report run again follows
  // the state of that moment.
  const bool conference = CurrentReportHost().ConferenceState() == 1;
  MatterRgLabel->Enabled = conference;
  MatterRgDBText->Enabled = conference;
  TProgramReport::ReportBeforePrint(report, print);
}

}  // namespace vandrel::reports
