#pragma once

// TRgAbstractExportFilter: the base of the filters that write a page's texts
// as a grid of lines and columns (CSV, worksheet); TRgPositions numbers the
// positions; TTextEntry is one collected text.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "reports/RgExport.h"

namespace vandrel::reports {

// One text of the current page. X and Y arrive in 0.1 mm and are replaced by
// the item's column and line number when the page is processed.
struct TTextEntry {
  QString Text;
  double X = 0;
  double Y = 0;
  TRgAlignment Alignment = TRgAlignment::taLeftJustify;
  TRgExportFont Font;
  int XLColumn = 0;  // the control's worksheet column; 0 through TextOut
  TExportType ExportAs = TExportType::exptText;
};

// Numbers positions (of one axis of a page) from the smallest up. Positions
// that round to the same whole 0.1 mm are one entry. A position is looked up
// as the first entry, in the order they were added, lying within the
// tolerance: the text that arrived first decides the number of a cluster of
// nearby positions, and the later position keeps its own number without
// texts.
class TRgPositions {
 public:
  explicit TRgPositions(double tolerance = 4.0) : tolerance_(tolerance) {}

  void BeginUpdate();
  // Only while updating.
  void Add(double position);
  // Numbers the entries: positive positions 1, 2, 3 ... in ascending order
  // (equal ones in the order added); a position of zero or less keeps 0 and
  // raises the number of the greatest positive position by one.
  void EndUpdate();
  // The number of the first entry added within the tolerance; 0 for none.
  int IndexOf(double position) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  // The largest number given.
  int MaxIndex() const { return maxIndex_; }

 private:
  struct Entry {
    double position;
    int index = 0;
  };
  std::vector<Entry> entries_;
  // Rounded position -> entry, for merging; position -> entry for look-ups.
  std::unordered_map<std::int64_t, int> byRounded_;
  std::multimap<double, int> byPosition_;
  double tolerance_;
  bool updating_ = false;
  int maxIndex_ = 0;
};

// Collects a page's texts, numbers their columns and lines and hands the grid
// to StorePage. Graphics are not exported.
class TRgAbstractExportFilter : public TRgExportFilter {
 public:
  using TRgExportFilter::TRgExportFilter;

  QString GetDescription() const override { return QString(); }
  QString GetExtension() const override { return QString(); }
  QString GetFilterName() const override { return QStringLiteral("RgAbstract"); }
  // The controls' records carry the worksheet column the column mode needs.
  bool TakesTextOutRec() const override { return true; }

  void Start(int paperWidth, int paperLength, const TRgExportFont* font) override;
  void EndPage() override;
  void Finish() override;
  void NewPage() override;
  void TextOut(double x, double y, const TRgExportFont& font, vandrel::Color background, TRgAlignment alignment,
               const QString& text) override;
  void TextOutRec(const TExportInfoRec& record) override;

  // The text of a grid cell (column and line from 1) and its font: the first
  // text of the page that landed there; empty for none.
  QString GetText(int column, int line, TRgExportFont* font = nullptr) const;

  int GetLinecount() const { return lineCount_; }
  void SetLinecount(int count) { lineCount_ = count; }
  int ColumnCount() const { return columnCount_; }
  const std::vector<TTextEntry>& Entries() const { return entries_; }
  double CharWidth() const { return charWidth_; }
  double CharHeight() const { return charHeight_; }
  double ColumnTolerance = 4.0;

 protected:
  // Opens the output (the temporary-name rule of the base); a descendant
  // writes its file head here.
  virtual void CreateStream(const QString& fileName);
  // Ends the output; the base's Finish commits it.
  virtual void CloseStream() {}
  void ProcessPage();
  // Writes the processed page.
  virtual void StorePage() {}
  void ClearEntries();

  // Bytes to the output; a failed write throws ERgReportError naming the file.
  void WriteToStream(const QByteArray& bytes);
  void WriteLnToStream(const QByteArray& bytes);

  double paperWidth_ = 0;
  double paperHeight_ = 0;

 private:
  void ConvertToColumns();
  void ConvertToLines();

  std::vector<TTextEntry> entries_;
  // (column, line) -> first entry there; built when the page is processed.
  QHash<std::int64_t, int> cells_;
  double charWidth_ = 0;
  double charHeight_ = 0;
  int lineCount_ = 0;
  int columnCount_ = 0;
};

// Windows-1252 bytes of a text; a character the code page lacks is "?".
QByteArray RgToAnsi(const QString& text);

}  // namespace vandrel::reports
