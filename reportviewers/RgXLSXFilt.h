#pragma once

// TRgXMLSSDocumentFilter: writes a report as one worksheet of an XML
// spreadsheet. Text controls hand every printed line over as a record with
// its position, font, column and cell type; the writer keeps them and at
// Finish sorts them into rows by vertical position and into cells by column,
// with one style per control. Graphics and bands are not exported.
// TRgXMLSSFilter is the component that registers it with the report engine.

#include <QBuffer>
#include <QStringList>
#include <memory>
#include <vector>

#include "reports/RgExport.h"
#include "reportviewers/MarkupText.h"
#include "reportviewers/RgPDFFilt.h"

namespace vandrel::reportviewers {

// The settings every spreadsheet writer shares. Each writer's constructor
// resets all but Author and Company, so the others must be set after the
// writer is made.
struct TRgXMLSSSettings {
  QString Creator;
  QString Author;
  QString Company;
  QString WorkSheetName;
  // "Windows-1252" or "UTF-8"; Start refuses any other.
  QString TextEncoding;
  int OpenWidth = 1000;
  int OpenHeight = 600;
};
TRgXMLSSSettings& XMLSSSettings();

// One kept text.
struct XLXSTextItem {
  int Column = 0;
  double XPos = 0;
  double YPos = 0;  // with the page offset
  QString Text;     // escaped
  QString FontName;
  reports::TExportType CellType = reports::TExportType::exptText;
  bool Bold = false, Italic = false, StrikeOut = false;
  int FontSize = 0;
  vandrel::Color FontColor = 0;
  QString StyleID;
  long long Row = 0;  // the truncated vertical position
};

// The output stream and page bookkeeping are those of the PDF writer's base.
using TRgXMLSSAbstractExportFilter = TRgPAbstractExportFilter;

class TRgXMLSSDocumentFilter : public TRgXMLSSAbstractExportFilter {
 public:
  explicit TRgXMLSSDocumentFilter(const QString& fileName = QString());

  QString GetFilterName() const override { return QStringLiteral("RGX document (XML)"); }
  QString GetDescription() const override { return QStringLiteral("Excel XML spreadsheet"); }
  QString GetExtension() const override { return QStringLiteral("xml"); }
  bool GetStreaming() const override { return false; }
  bool TakesTextOutRec() const override { return true; }

  // Throws ERgReportError for a TextEncoding the writer cannot produce,
  // before any file is created.
  void Start(int paperWidth, int paperLength, const reports::TRgExportFont* font) override;
  void TextOutRec(const reports::TExportInfoRec& record) override;
  void NewPage() override;
  void EndPage() override {}
  // Writes the workbook (nothing while Concatenating).
  void Finish() override;
  void Discard() override;
  void EndConcat();

  void ProcessPage() override;

  void LoadProlog();
  void NewDocument(QStringList*, double, double, const QString&, const QString&) { LoadProlog(); }
  void SetDocumentProperties(const QString& author, const QString& title, const QString& company);
  void ProcessItems();

  // A cell is a number when its text reads as one (a formula cell never): a sign, digits, and
  // a full stop followed by digits.
  static bool IsPlainNumber(const QString& text);
  // "#RRGGBB" of a colour value; a system colour gives black.
  static QString ColTrans(vandrel::Color color);

  bool Concatenating = false;
  int ItemCount() const { return static_cast<int>(items_.size()); }
  int PageCount() const { return pageCount_; }

 private:
  std::vector<XLXSTextItem> items_;
  QStringList StyleNames;
  QStringList StyleLines;
  QStringList Lines;
  double PageOffset = 0;
  double MaxY = 0;
  int pageCount_ = 1;
  int RowCount = 0, CellsInRow = 0, MaxCells = 0;
  qsizetype TableLineIndex = -1;
  qsizetype DefaultStyleEndIndex = -1;
  QString documentTitle_;
  TMarkupEncoding encoding_ = TMarkupEncoding::Windows1252;
};

// The component that makes the writer known to the report engine's filter
// library for its lifetime; its properties are the shared settings.
class TRgXMLSSFilter {
 public:
  TRgXMLSSFilter();
  ~TRgXMLSSFilter();
  TRgXMLSSFilter(const TRgXMLSSFilter&) = delete;
  TRgXMLSSFilter& operator=(const TRgXMLSSFilter&) = delete;

  TRgXMLSSSettings& Settings() const { return XMLSSSettings(); }
};

}  // namespace vandrel::reportviewers
