/*
 * Prints the outcome of a unit test: a title band with the test's settings and counts, then a line
 * per row of the results table. The constructor fixes the layout and leaves the value labels
 * empty; FillTexts later copies Header into them. The window that ran the test therefore has to
 * fill Header before the report runs, while the detail fields read the table directly.
 */
#include "programreports/DelegateUnitTestReport.h"

#include "engine/StringTable.h"
#include "engine/TimeTexts.h"

namespace vandrel::reports {

TDelegateUnitTestReport* DelegateUnitTestReport = nullptr;

TDelegateUnitTestReport::TDelegateUnitTestReport(const DelegateUnitTestReportInput& input)
    : TProgramReport(strUnitTestReportTitle) {
  Name = QStringLiteral("DelegateUnitTestReport");
  Table* rows = input.results;
  SetDataSet(rows);
  KeepRowOf(rows);

  // Despite its name this is a title band, not a page header band; the column captions have a band
  // of their own, RgBand2.
  PageHeaderBand1 = AddBand(rbTitle, 50, QStringLiteral("PageHeaderBand1"));
  AddHeaderLabel(PageHeaderBand1);
  AddSysData(PageHeaderBand1, rgsDateTime, 0, 9);
  TRgLabel* page =
      AddLabel(PageHeaderBand1, QStringLiteral("PageCaptionRgLabel"), 160, 9, Caption(strUnitTestReportPage));
  PlaceBeside(page, AddSysData(PageHeaderBand1, rgsPageNumber, 0, 9));
  // Two columns of caption and value: what and how, then the counts.
  const struct {
    TRgLabel** value;
    const char* name;
    int caption;
    double left, top;
  } values[] = {
      {&TestedRgLabel, "TestedRgLabel", strUnitTestReportTested, 0, 16},
      {&TestTypeRgLabel, "TestTypeRgLabel", strUnitTestReportTestType, 0, 21},
      {&TestTimeRgLabel, "TestTimeRgLabel", strUnitTestReportTestTime, 0, 26},
      {&RunningTimeRgLabel, "RunningTimeRgLabel", strUnitTestReportRunningTime, 0, 31},
      {&RetryRgLabel, "RetryRgLabel", strUnitTestReportRetry, 100, 16},
      {&TimeoutRgLabel, "TimeoutRgLabel", strUnitTestReportTimeout, 100, 21},
      {&UnitsRgLabel, "UnitsRgLabel", strUnitTestReportUnits, 100, 26},
      {&FailedRgLabel, "FailedRgLabel", strUnitTestReportFailed, 100, 31},
      {&CommentsRgLabel, "CommentsRgLabel", strUnitTestReportComments, 0, 37},
  };
  // Makes two labels per entry: the fixed caption, and 30 mm to its right the empty value label
  // that the member keeps. The caption's name is derived from the value's, so TestedRgLabel gets
  // TestedCaptionRgLabel beside it.
  for (const auto& v : values) {
    AddLabel(PageHeaderBand1, QString::fromLatin1(v.name).replace("RgLabel", "CaptionRgLabel"), v.left, v.top,
             Caption(v.caption));
    *v.value = AddLabel(PageHeaderBand1, QString::fromLatin1(v.name), v.left + 30, v.top);
  }
  // The summary can be long, so its width is fixed and the label may stretch instead of growing
  // sideways. It starts at 30 mm, and 30 + 160 = 190 is also the right limit of the detail
  // columns.
  CommentsRgLabel->AutoSize = false;
  CommentsRgLabel->AutoStretch = true;
  CommentsRgLabel->Size.SetWidth(160);

  RgBand2 = AddBand(rbColumnHeader, 7, QStringLiteral("RgBand2"));
  constexpr double kUnitTestColumns[] = {0, 18, 40, 80, 105, 130, 155};
  const int captions[] = {strUnitTestReportSeat,     strUnitTestReportUnitId,  strUnitTestReportStatus,
                          strUnitTestReportTime,     strUnitTestReportBattery, strUnitTestReportContact,
                          strUnitTestReportNoContact};
  TRgExportFont columnFont;
  columnFont.Name = Font.Name;
  columnFont.Points = Font.size;
  columnFont.Style = fsBold | fsUnderline;
  for (std::size_t i = 0; i < std::size(captions); ++i)
    AddLabel(RgBand2, QStringLiteral("ColumnRgLabel%1").arg(i + 1), kUnitTestColumns[i], 1, Caption(captions[i]))
        ->SetFont(columnFont);

  RgBand1 = AddBand(rbDetail, 5, QStringLiteral("RgBand1"));
  const char* fields[] = {"SeatNumber",       "DelegateUnitID",    "Status", "RunningTime", "BatteryLevel",
                          "GoodContactCount", "FailedContactCount"};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    // A field ends 1 mm before the next column and the last one is measured against 190: the first
    // is 18 - 0 - 1 = 17 mm wide, the last 190 - 155 - 1 = 34.
    const double right = i + 1 < std::size(fields) ? kUnitTestColumns[i + 1] : 190;
    AddField(RgBand1, rows, QString::fromLatin1(fields[i]), kUnitTestColumns[i], 0, right - kUnitTestColumns[i] - 1);
  }
}

// Header holds ready-made texts except for the running time, which arrives in seconds and is
// formatted here. The labels are overwritten on each call, so a report object used again shows the
// values Header holds at that moment.
void TDelegateUnitTestReport::FillTexts() {
  TestedRgLabel->SetCaption(Header.Tested);
  TestTypeRgLabel->SetCaption(Header.TestType);
  TestTimeRgLabel->SetCaption(Header.TestTime);
  RunningTimeRgLabel->SetCaption(timetexts::FormatDuration(Header.ElapsedSeconds));
  RetryRgLabel->SetCaption(Header.RetryCount);
  TimeoutRgLabel->SetCaption(Header.TryTimeout);
  UnitsRgLabel->SetCaption(Header.TestCount);
  FailedRgLabel->SetCaption(Header.FailCount);
  CommentsRgLabel->SetCaption(Header.Summary);
}

}  // namespace vandrel::reports
