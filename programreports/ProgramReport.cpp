/*
 * Gives the program's reports their page setup, their start and end of a run, their exports and
 * the helpers that build their bands. The constructor hangs two handlers on the engine that reach
 * the virtual ReportBeforePrint and ReportAfterPrint, so a derived report changes a run by
 * overriding these or FillTexts. The exports differ in their filter and share RunExport, which
 * guards the row of the kept table. Titles are loaded when a run starts, not when the report is
 * built.
 */
#include "programreports/ProgramReport.h"

#include "engine/StringTable.h"
#include "platform/tables/RowGuards.h"
#include "programreports/ReportHost.h"
#include "reports/RgCSVFilter.h"
#include "reports/RgRTFFilter.h"
#include "reports/RgXLSFilter.h"

namespace vandrel::reports {

namespace {
constexpr double kLineHeight = 5;  // mm
}

TProgramReport::TProgramReport(int titleId) : titleId_(titleId) {
  SetUnits(TRgUnit::MM);
  Page.SetPaperSize(TRgPaperSize::A4);
  Page.SetOrientation(TRgOrientation::poPortrait);
  Page.SetColumns(1);
  Options = FirstPageHeader | LastPageFooter;
  SetPrintIfEmpty(true);
  ShowProgress = false;
  Font.Name = QStringLiteral("Arial");
  Font.size = 10;
  BeforePrint = [this](TCustomReport& report, bool& print) { ReportBeforePrint(report, print); };
  AfterPrint = [this](TCustomReport& report) { ReportAfterPrint(report); };
}

QString TProgramReport::Caption(int id) { return LoadStr(id).left(127); }

QString TProgramReport::Title() const { return Caption(titleId_); }

QString TProgramReport::ApplicationTitleText() const { return CurrentReportHost().ApplicationTitle(); }

QString TProgramReport::ReportHeaderText() const { return CurrentReportHost().ReportHeader(); }

// FillTexts runs after the title and header are set, so a report can still replace them there.
// HeaderRgLabel is null until AddHeaderLabel has run, hence the test.
void TProgramReport::ReportBeforePrint(TCustomReport&, bool& print) {
  const QString title = Title();
  ReportTitle = ApplicationTitleText() + QStringLiteral(" - ") + title;
  const QString header = ReportHeaderText();
  if (HeaderRgLabel) HeaderRgLabel->SetCaption(header.isEmpty() ? title : header + QStringLiteral(" - ") + title);
  FillTexts();
  print = true;
}

void TProgramReport::ReportAfterPrint(TCustomReport&) { Tag = 1; }

bool TProgramReport::RunExport(TRgExportFilter& filter) {
  if (!keptTable_) return ExportToFilter(filter);
  // The keeper lives until the return, so the row goes back after a finished, a cancelled and a
  // throwing run alike.
  PositionKeeper keeper(*keptTable_);
  return ExportToFilter(filter);
}

bool TProgramReport::ExportAsRTF(const QString& fileName) {
  TRgRTFExportFilter filter(fileName);
  return RunExport(filter);
}

bool TProgramReport::ExportAsNewRTF(QString& fileName, const std::function<QString()>& nextFreeName) {
  TRgRTFExportFilter filter(fileName);
  // Must be set before the run, which is when the filter asks for a name. The caller's fileName
  // changes only on success; after a cancel it is as it was passed.
  filter.NextFreeName = nextFreeName;
  if (!RunExport(filter)) return false;
  fileName = filter.FileName();
  return true;
}

bool TProgramReport::ExportAsCSV(const QString& fileName) {
  TRgCommaSeparatedFilter filter(fileName);
  return RunExport(filter);
}

bool TProgramReport::ExportAsExcel(const QString& fileName) {
  TRgXLSFilter filter(fileName);
  return RunExport(filter);
}

TRgBand* TProgramReport::AddBand(TRgBandType type, double height, const QString& name) {
  TRgBand* band = Add<TRgBand>(type);
  band->Name = name;
  band->Size.SetHeight(height);
  return band;
}

TRgLabel* TProgramReport::AddLabel(TRgCustomBand* band, const QString& name, double left, double top,
                                   const QString& caption) {
  auto* label = band->AddPrintable<TRgLabel>();
  label->Name = name;
  label->Size.SetLeft(left);
  label->Size.SetTop(top);
  label->Size.SetHeight(kLineHeight);
  label->SetCaption(caption);
  return label;
}

TRgDBText* TProgramReport::AddField(TRgCustomBand* band, Dataset* dataset, const QString& field, double left,
                                    double top, double width, TRgAlignment alignment) {
  auto* text = band->AddPrintable<TRgDBText>();
  text->Name = field + QStringLiteral("RgDBText");
  text->AutoSize = false;
  text->Size.SetLeft(left);
  text->Size.SetTop(top);
  text->Size.SetWidth(width);
  text->Size.SetHeight(kLineHeight);
  text->SetAlignment(alignment);
  text->SetDataSet(dataset);
  text->SetDataField(field);
  return text;
}

TRgSysData* TProgramReport::AddSysData(TRgCustomBand* band, TRgSysDataType kind, double left, double top) {
  auto* data = band->AddPrintable<TRgSysData>();
  data->Size.SetLeft(left);
  data->Size.SetTop(top);
  data->Size.SetHeight(kLineHeight);
  data->SetData(kind);
  return data;
}

void TProgramReport::AddHeaderLabel(TRgCustomBand* band) {
  HeaderRgLabel = AddLabel(band, QStringLiteral("HeaderRgLabel"), 0, 0);
  // 14 points are about 4.9 mm (14 * 25.4 / 72) and would fill the 5 mm that AddLabel sets, so the
  // height is raised.
  HeaderRgLabel->Size.SetHeight(7);
  TRgExportFont font;
  font.Name = Font.Name;
  font.Points = 14;
  font.Style = fsBold;
  HeaderRgLabel->SetFont(font);
}

// Uses the caption's width as it is now, so call it after the caption's text and font are set; a
// later change does not move the value. A caption at 10 with width 20 puts the value at 31.
void TProgramReport::PlaceBeside(TRgCustomLabel* caption, TRgCustomLabel* value) {
  value->Size.SetLeft(caption->Size.Left() + caption->Size.Width() + 1);
  value->Size.SetTop(caption->Size.Top());
}

}  // namespace vandrel::reports
