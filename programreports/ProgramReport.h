#pragma once

// TProgramReport: what the program's reports share (page, font, title and
// header, the export operations).

#include <QString>

#include <functional>

#include "platform/tables/Table.h"
#include "reports/RgBand.h"
#include "reports/RgExprCtrls.h"
#include "reports/RgReport.h"
#include "reports/RgTextCtrls.h"

namespace vandrel::reports {

// A report of the program: A4 portrait in millimetres, one column, Arial
// 10 points, first-page header and last-page footer, printed even when empty,
// without the engine's own progress window. Each run starts by putting the
// application title and the report's title into ReportTitle and the main
// window's report header and the title into HeaderRgLabel; a run that ends
// sets Tag to 1.
class TProgramReport : public TReport {
 public:
  // titleId: the string of the report's title.
  explicit TProgramReport(int titleId);

  // The report's title from the string table (a report may add to it).
  virtual QString Title() const;

  // The export operations: a run into the file in that format. False when the
  // run was cancelled (the filter discards what it wrote); a file that cannot
  // be written throws. Where the report keeps a table's row (KeepRowOf), the
  // table is back on it afterwards in every case.
  bool ExportAsRTF(const QString& fileName);
  bool ExportAsCSV(const QString& fileName);
  bool ExportAsExcel(const QString& fileName);
  // As ExportAsRTF, but the file never replaces another: when fileName is
  // taken as the file is put in place (by a file, a folder or a symbolic
  // link), it takes the name nextFreeName gives, and so on; fileName is then
  // the name the file got.
  bool ExportAsNewRTF(QString& fileName, const std::function<QString()>& nextFreeName);

  TRgLabel* HeaderRgLabel = nullptr;

  // A caption text as the report forms load it: at most 127 characters.
  static QString Caption(int id);

 protected:
  // The before-print handler: the title and header, then FillTexts.
  virtual void ReportBeforePrint(TCustomReport& report, bool& print);
  virtual void ReportAfterPrint(TCustomReport& report);
  // The report's own computed texts, filled at the start of each run.
  virtual void FillTexts() {}
  // The application's title and the report header a run prints: the
  // installed report host's, unless the report was given its own.
  virtual QString ApplicationTitleText() const;
  virtual QString ReportHeaderText() const;
  // The report's title from now on (a report with two titles).
  void SetTitleId(int titleId) { titleId_ = titleId; }
  // The table whose row an export keeps; none by default.
  void KeepRowOf(Table* table) { keptTable_ = table; }

  // Building the form (lengths in millimetres).
  TRgBand* AddBand(TRgBandType type, double height, const QString& name);
  TRgLabel* AddLabel(TRgCustomBand* band, const QString& name, double left, double top, const QString& caption = {});
  TRgDBText* AddField(TRgCustomBand* band, Dataset* dataset, const QString& field, double left, double top,
                      double width, TRgAlignment alignment = TRgAlignment::taLeftJustify);
  TRgSysData* AddSysData(TRgCustomBand* band, TRgSysDataType kind, double left, double top);
  // The header label at the top left of the band.
  void AddHeaderLabel(TRgCustomBand* band);
  // Places value beside caption (a small gap to its right).
  static void PlaceBeside(TRgCustomLabel* caption, TRgCustomLabel* value);

 private:
  bool RunExport(TRgExportFilter& filter);

  int titleId_;
  Table* keptTable_ = nullptr;
};

}  // namespace vandrel::reports
