#pragma once

// The printable text controls: TRgCustomLabel and the label, memo and field
// text built on it.

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/canvas/Canvas.h"
#include "platform/tables/Dataset.h"
#include "reports/RgCtrls.h"
#include "reports/RgExport.h"

namespace vandrel::reports {

class TRgReportPrinter;

// The canvas font of a text control's font at a resolution.
Font LabelCanvasFont(const TRgExportFont& font, double pixelsPerInch);

// A text control: breaks its text into lines that fit its width (or, with
// AutoSize, takes the width of its longest line), prints them on the page of
// the run's printer or hands them to the export filter, and with AutoStretch
// lets its band grow line by line, continuing on the next page at NextLine.
//
// Widths and heights for the layout are screen pixels (96 per inch) at the
// report's zoom; positions while printing are 0.1 mm.
class TRgCustomLabel : public TRgPrintable {
 public:
  // (Sender, var Text): may replace the text of one print.
  using PrintEvent = std::function<void(TRgCustomLabel&, QString&)>;

  TRgCustomLabel();

  QString PrintCaption;
  QStringList FormattedLines;
  bool AutoSize = true;
  bool AutoStretch = false;
  bool WordWrap = true;
  bool FullJustify = false;
  int MaxBreakChars = 5;
  PrintEvent OnPrint;
  bool LinesFormatted = false;
  int NextLine = 0;
  vandrel::Color Color = 0xFFFFFF;
  bool Transparent = false;
  TExportType ExportAs = TExportType::exptText;
  // Takes the report's font while set; SetFont clears it.
  bool ParentFont = true;

  const QString& Caption() const { return caption_; }
  virtual void SetCaption(const QString& text);
  const QStringList& Lines() const { return lines_; }
  void SetLines(const QStringList& lines);
  // The font the control prints in: the report's when ParentFont.
  TRgExportFont GetFont() const;
  void SetFont(const TRgExportFont& font);

  // Format PrintCaption (true) or Lines (false).
  virtual bool GetCaptionBased() const { return true; }
  virtual void FormatLines();

  void Prepare() override;
  void Print(double offsetX, double offsetY) override;
  // All positions in 0.1 mm; the line height too.
  void PrintToCanvas(Canvas* canvas, double left, double top, double width, double height, double lineHeight,
                     bool canExpand);
  bool Stretches() const override { return AutoStretch; }

  // Width and height in screen pixels at the report's zoom.
  int PixelWidth() const;
  int PixelHeight() const;
  void SetPixelWidth(int width);
  void SetPixelHeight(int height);
  void SetPixelLeft(int left);
  int PixelLeft() const;
  // The layout height of one line and the least height of the control.
  int LineLayoutHeight() const;
  int MinimumHeight() const;
  // The width of a text on one line.
  int LineWidth(const QString& text) const;
  // The printer of the report's current run.
  TRgReportPrinter* PagePrinter() const;

 protected:
  // The lines of the current text times the height of one line.
  void ExpandedLinesHeight(int& height);
  QStringList lines_;

 private:
  void FormatText(const QString& text, bool hasReport);
  void FormatParagraph(const QString& text);
  void AddWord(QString word, QString& line, bool& finished);
  void AdjustAutoSize();
  // Installs the control's font on a page canvas.
  void TakeFont(Canvas& canvas) const;
  double MeasureLineHeight(Canvas* canvas) const;
  bool CanPrintLine(double lineHeight);
  void PrintLine(int index);
  void PrintJustified(const QString& line);
  double StoredValue(int index) const;
  void SetStoredValue(int index, double value);

  QString caption_;
  TRgExportFont font_;
  bool adjusting_ = false;
  // The state of one PrintToCanvas.
  struct PrintState {
    Canvas* canvas = nullptr;
    TRgReportPrinter* printer = nullptr;
    double top = 0, left = 0, width = 0, height = 0;
    double x = 0, y = 0;
    double bottom = 0;
    double expanded = 0;
    bool hasExpanded = false;
    double lineHeight = 0;
    bool canExpand = false;
  } state_;
};

// A fixed caption.
class TRgLabel : public TRgCustomLabel {
 public:
  TRgLabel() = default;
  QString GetEditorClass() const override { return QStringLiteral("TRgLabelEditor"); }
};

// A list of lines.
class TRgMemo : public TRgCustomLabel {
 public:
  TRgMemo() = default;
  bool GetCaptionBased() const override { return false; }
  void GetExpandedHeight(int& height) override { ExpandedLinesHeight(height); }
};

// The value of a dataset's field in the current record, formatted by an
// optional mask; a memo or blob field prints its lines.
class TRgDBText : public TRgCustomLabel {
 public:
  TRgDBText() = default;

  Dataset* DataSet() const { return dataSet_; }
  void SetDataSet(Dataset* dataSet) { dataSet_ = dataSet; }
  const QString& DataField() const { return dataField_; }
  void SetDataField(const QString& name);
  QString Mask;

  bool FieldOK() const { return fieldIndex_ >= 0; }
  int FieldIndex() const { return fieldIndex_; }
  bool IsMemo() const { return isMemo_; }

  bool GetCaptionBased() const override { return !isMemo_; }
  void Prepare() override;
  void UnPrepare() override;
  void Print(double offsetX, double offsetY) override;
  void GetExpandedHeight(int& height) override;
  void GetFieldString(QString& text) override;

 private:
  // The field's text by its kind; memo and blob fields fill Lines instead.
  QString FieldText();

  Dataset* dataSet_ = nullptr;
  QString dataField_;
  int fieldIndex_ = -1;
  bool isMemo_ = false;
};

}  // namespace vandrel::reports
