#pragma once

// TRgAsciiExportFilter: a report as fixed-pitch plain text; TRgTextFilter
// registers it.

#include <QString>
#include <vector>

#include "reports/RgComponent.h"
#include "reports/RgExport.h"

namespace vandrel::reports {

// Each text at the character column and line its position corresponds to,
// with the report font's size as the character cell; every page's non-empty
// lines, CR LF after each, pages back to back, in UTF-8. Texts of one line
// never overwrite or touch each other: a text that would land on or right
// after one left of it moves right past it with one blank, counting the
// columns a reader sees (a combining mark none, a wide character two).
class TRgAsciiExportFilter : public TRgExportFilter {
 public:
  using TRgExportFilter::TRgExportFilter;

  QString GetDescription() const override;
  QString GetExtension() const override;
  QString GetFilterName() const override;

  // A report font without a size has no character cells: ERgReportError.
  void Start(int paperWidth, int paperLength, const TRgExportFont* font) override;
  void EndPage() override;
  void Finish() override;
  void NewPage() override;
  void TextOut(double x, double y, const TRgExportFont& font, vandrel::Color background, TRgAlignment alignment,
               const QString& text) override;

  int LineCount() const { return lineCount_; }
  // The page buffer holds the page's lines, at least 201.
  int BufferLines() const { return static_cast<int>(lines_.size()); }

 private:
  // A text at the column (from 0) it asks for.
  struct Placed {
    qsizetype column = 0;
    QString text;
  };
  static QString LineText(std::vector<Placed>& texts);

  int lineCount_ = 0;
  std::vector<std::vector<Placed>> lines_;
  bool created_ = false;
  double charWidth_ = 0;
  double charHeight_ = 0;
};

// Registers the text filter in the program's filter library while it lives.
class TRgTextFilter : public TRgComponent {
 public:
  TRgTextFilter();
  ~TRgTextFilter() override;
};

}  // namespace vandrel::reports
