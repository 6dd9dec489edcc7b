#pragma once

// Rich-text controls: formatted text laid out into the control's rectangle,
// growing the band or continuing on the next print when it does not fit.

#include <QString>
#include <QTextDocument>
#include <memory>

#include "platform/canvas/Canvas.h"
#include "platform/tables/Dataset.h"
#include "reports/RgCtrls.h"
#include "reports/RgExport.h"

namespace vandrel::reports {

// Positions are characters of the document; rectangles are twips (1/1440
// inch). The text is laid out at MetafileDPI with the document's default
// font scaled to it for the time of a print.
class TRgCustomRichText : public TRgPrintable {
 public:
  TRgCustomRichText();
  ~TRgCustomRichText() override;

  bool AutoStretch = false;
  // The default font of the text (a font the text does not name itself).
  TRgExportFont Font;
  TRgAlignment GetAlignment() const { return Alignment(); }

  // The text printed: the parent editor's when one is set, else the inner one.
  QTextDocument& Editor() { return parentRichEdit_ ? *parentRichEdit_ : *inner_; }
  QTextDocument& InnerEditor() { return *inner_; }
  // Characters of the text (without the final paragraph mark).
  int TextLength();
  // Where the next print starts.
  int StartPosition() const { return start_; }
  // The default point size the last layout used.
  double LastLayoutPointSize() const { return lastPointSize_; }

  // Lays out whole lines from start into rect (twips, on a device of dpiX x
  // dpiY pixels per inch), drawing them on canvas when it is given; the
  // position after the last whole line, start when none fits.
  int FormatRange(Canvas* canvas, double dpiX, double dpiY, int start, const Rect& rect);

  void Print(double offsetX, double offsetY) override;
  void GetExpandedHeight(int& height) override;
  bool Stretches() const override { return AutoStretch; }

 protected:
  // Loads a data-bound control's text before a print or a measurement.
  virtual void LoadFieldText() {}
  void SetParentEditor(QTextDocument* document) { parentRichEdit_ = document; }
  QTextDocument* ParentEditor() const { return parentRichEdit_; }

 private:
  // Sets the default font at the layout's scale; returns the size used.
  double ApplyFont(QTextDocument& document, bool scaled);
  void ExportPicture(double offsetX, double offsetY, int start, int next, int pixelWidth, int pixelHeight, double dpiX,
                     double dpiY);

  std::unique_ptr<QTextDocument> inner_;
  QTextDocument* parentRichEdit_ = nullptr;
  int start_ = 0;
  double lastPointSize_ = 0;
};

// Text kept in the report: RTF, HTML or plain text.
class TRgRichText : public TRgCustomRichText {
 public:
  const QString& Lines() const { return lines_; }
  // Also the parent editor's text when one is set.
  void SetLines(const QString& text);
  QTextDocument* ParentRichEdit() const { return ParentEditor(); }
  // Not owned; its text is printed instead, and copied into the inner editor.
  void SetParentRichEdit(QTextDocument* document);

 private:
  QString lines_;
};

// The text of a memo or binary field of the current record.
class TRgDBRichText : public TRgCustomRichText {
 public:
  Dataset* DataSet = nullptr;
  QString DataField;
  int FieldIndex() const { return fieldIndex_; }

  void Prepare() override;
  void UnPrepare() override;
  void GetFieldString(QString& text) override;

 protected:
  void LoadFieldText() override;

 private:
  int fieldIndex_ = -1;
};

// The running number of the pictures rich-text controls hand to export
// filters (control name, "_", number).
int RgRichTextExportCounter();

}  // namespace vandrel::reports
