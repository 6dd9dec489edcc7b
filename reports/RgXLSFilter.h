#pragma once

// TRgXLSFilter: a report as a worksheet file of BIFF records; TRgExcelFilter
// registers it and sets the program's column mode.

#include <QString>

#include "reports/RgAbstractExportFilter.h"
#include "reports/RgComponent.h"

namespace vandrel::reports {

enum class TCellType { CellBlank, CellInteger, CellDouble, CellLabel, CellBoolean };

// The worksheet file (little-endian records of type, body length and body):
// BOF, DIMENSIONS, one NUMBER or LABEL record per non-empty cell, EOF. A
// streaming filter: the report arrives as one long page unless a band forces
// a new one; each page goes on at the row after the previous page's last,
// carried in the report's constant "___XLGlobRow".
class TRgXLSFilter : public TRgAbstractExportFilter {
 public:
  using TRgAbstractExportFilter::TRgAbstractExportFilter;

  QString GetDescription() const override;
  QString GetExtension() const override { return QStringLiteral("XLS"); }
  QString GetFilterName() const override;
  bool GetStreaming() const override { return true; }

  void Start(int paperWidth, int paperLength, const TRgExportFont* font) override;
  void Finish() override;

  // One cell record; CellBlank and CellBoolean write nothing. A row past
  // 65,535 or a column past 255 has no cell in the format: ERgReportError.
  void WriteData(TCellType type, int row, int column, const QString& text);

  // The column mode of every worksheet filter of the program: cells go to the
  // columns the controls name (XLColumn) instead of the page's grid.
  static bool getUseXLCols();
  static void setUseXLCols(bool on);

  // Whether a text reads as a number: digits, one decimal separator, an
  // exponent after E; blanks at both ends and one sign allowed.
  static bool IsNumeric(const QString& text);

 protected:
  void CreateStream(const QString& fileName) override;
  void CloseStream() override;
  void StorePage() override;

 private:
  void WriteRecordHeader(int type, int length);
  // The row counter of the report's constant; none without one.
  void SetGlobalRow(int row);
  void CaptionProgressWindow();

  int lastRow_ = -1;
  int finishCount_ = 0;
};

// Registers the worksheet filter in the program's filter library while it
// lives.
class TRgExcelFilter : public TRgComponent {
 public:
  TRgExcelFilter();
  ~TRgExcelFilter() override;
  bool UseXLColumns() const { return TRgXLSFilter::getUseXLCols(); }
  void SetUseXLColumns(bool on) { TRgXLSFilter::setUseXLCols(on); }
};

}  // namespace vandrel::reports
