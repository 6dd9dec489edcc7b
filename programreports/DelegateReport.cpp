/*
 * Lays out a list with one line per row of the delegate table it is given. The constructor does
 * all the work: it binds the table as the report's data set, then builds a page header with date,
 * page number and column captions, and a detail band of five fields. The column arrays tie the two
 * bands together, since a caption and its field take their left edge from the same index.
 */
#include "programreports/DelegateReport.h"

#include "engine/StringTable.h"

namespace vandrel::reports {

TDelegateReport* DelegateReport = nullptr;

namespace {
// Column lefts in millimetres: last name, first name, organisation,
// function, social security number.
constexpr double kDelegateColumns[] = {0, 36, 72, 112, 148};
// Each width stops 1 mm before the next column, as 72 + 39 = 111 does before 112; the last column
// ends at 148 + 42 = 190.
constexpr double kDelegateWidths[] = {35, 35, 39, 35, 42};
}  // namespace

TDelegateReport::TDelegateReport(const DelegateReportInput& input) : TProgramReport(strDelegateReportTitle) {
  Name = QStringLiteral("DelegateReport");
  Table* delegates = input.delegates;
  SetDataSet(delegates);
  KeepRowOf(delegates);

  PageHeaderBand1 = AddBand(rbPageHeader, 22, QStringLiteral("PageHeaderBand1"));
  AddHeaderLabel(PageHeaderBand1);
  AddSysData(PageHeaderBand1, rgsDate, 0, 9);
  PageCaptionRgLabel =
      AddLabel(PageHeaderBand1, QStringLiteral("PageCaptionRgLabel"), 160, 9, Caption(strDelegateReportPage));
  PlaceBeside(PageCaptionRgLabel, AddSysData(PageHeaderBand1, rgsPageNumber, 0, 9));
  // The member addresses let one loop create the labels and store them in their fields. The
  // entries must keep the order of kDelegateColumns and of the field names further down, or
  // captions stand over the wrong data.
  const struct {
    TRgLabel** label;
    const char* name;
    int caption;
  } captions[] = {{&LastNameRgLabel, "LastNameRgLabel", strDelegateReportLastName},
                  {&FirstNameRgLabel, "FirstNameRgLabel", strDelegateReportFirstName},
                  {&OrganisationRgLabel, "OrganisationRgLabel", strDelegateReportOrganisation},
                  {&FunctionRgLabel, "FunctionRgLabel", strDelegateReportFunction},
                  {&SocSecNumberRgLabel, "SocSecNumberRgLabel", strDelegateReportSocSecNumber}};
  TRgExportFont columnFont;
  columnFont.Name = Font.Name;
  columnFont.Points = Font.size;
  columnFont.Style = fsBold;
  for (std::size_t i = 0; i < std::size(captions); ++i) {
    *captions[i].label = AddLabel(PageHeaderBand1, QString::fromLatin1(captions[i].name), kDelegateColumns[i], 16,
                                  Caption(captions[i].caption));
    (*captions[i].label)->SetFont(columnFont);
  }

  RgBand1 = AddBand(rbDetail, 6, QStringLiteral("RgBand1"));
  const char* fields[] = {"LastName", "FirstName", "Organisation", "DelFunction", "SocSecNumber"};
  for (std::size_t i = 0; i < std::size(fields); ++i)
    AddField(RgBand1, delegates, QString::fromLatin1(fields[i]), kDelegateColumns[i], 0, kDelegateWidths[i]);
}

}  // namespace vandrel::reports
