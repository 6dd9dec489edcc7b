#pragma once

// TRgExportFilter: what a report run hands an export filter in place of
// drawing (graphics as value records, texts with their fonts), the text record
// TExportInfoRec, and the filter library RgExportFilterLibrary.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "reports/RgCtrls.h"

class QIODevice;

namespace vandrel {
class DataFile;
}

namespace vandrel::reports {

class TCustomReport;
class TRgCustomBand;
class TRgReportPrinter;

// What a graphic record shows. The values up to rgkRightDiagonal follow the
// shape control's shapes; rgkPicture is an image (EMF bytes or a bitmap).
// Writers with graphic controls of their own give them numbers from
// rgkFirstCustom up (TRgGraphicKind{rgkFirstCustom + n}); a filter that does
// not know a kind leaves it out.
enum class TRgGraphicKind : int {
  rgkRectangle = 0,
  rgkCircle,
  rgkVertLine,
  rgkHorLine,
  rgkTopAndBottom,
  rgkRightAndLeft,
  rgkRoundRect,
  rgkLeftDiagonal,
  rgkRightDiagonal,
  rgkPicture = 100,
};
constexpr int rgkFirstCustom = 1000;

// A graphic handed to an export filter: a copy of what the control would have
// drawn, so the filter needs nothing of the control itself.
struct TRgGraphic {
  TRgGraphicKind kind = TRgGraphicKind::rgkRectangle;
  Rect bounds;  // device pixels of the run's printer
  Pen pen;
  Brush brush;
  // Corner ellipse of a rounded rectangle, as a fraction of the width.
  double roundFactor = 0;
  // The picture of rgkPicture: EMF records, or else a bitmap.
  QByteArray emf;
  Bitmap bitmap;
  bool stretch = false;
  bool center = false;
  // The name of the control that handed the graphic over (empty for the
  // report's and bands' own backgrounds and frames).
  QString name;

  static TRgGraphic Shape(TRgGraphicKind kind, const Rect& bounds, const Pen& pen, const Brush& brush) {
    TRgGraphic graphic;
    graphic.kind = kind;
    graphic.bounds = bounds;
    graphic.pen = pen;
    graphic.brush = brush;
    return graphic;
  }
};

// Font styles of an exported text, or-ed.
enum TRgFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// The font of an exported text.
struct TRgExportFont {
  QString Name = QStringLiteral("Arial");
  double Points = 10;
  unsigned Style = 0;  // TRgFontStyle bits
  vandrel::Color Color = 0;
  int CharSet = 1;      // the character set number; 1 is the default set
  int Orientation = 0;  // tenths of a degree, counter-clockwise
  bool operator==(const TRgExportFont&) const = default;
};

enum class TExportType { exptText, exptNumeric, exptFormula };

// One line of a text control for filters that place text in worksheet
// columns (TextOutRec).
struct TExportInfoRec {
  double X = 0;  // 0.1 mm on the current page
  double Y = 0;
  TRgExportFont Font;
  vandrel::Color Color = 0xFFFFFF;  // background
  TRgAlignment Alignment = TRgAlignment::taLeftJustify;
  QString Text;
  int XLColumn = 0;  // 0: none asked for
  TExportType ExportAs = TExportType::exptText;
  QString Name;  // of the control
};

// The base of every export filter: each call does nothing but keep Active.
// A filter lives for one run: made with its file name, run by the report
// (Start, for each page EndPage then NewPage, the graphics, texts and bands,
// EndPage, Finish), then freed. A run that does not complete (cancelled, or
// failed) ends with Discard instead of Finish.
class TRgExportFilter {
 public:
  explicit TRgExportFilter(const QString& fileName = QString());
  TRgExportFilter(const TRgExportFilter&) = delete;
  TRgExportFilter& operator=(const TRgExportFilter&) = delete;
  virtual ~TRgExportFilter();

  virtual QString GetDescription() const;
  // Without the dot.
  virtual QString GetExtension() const;
  virtual QString GetFilterName() const;
  virtual QString GetVendorName() const;
  // True for a filter without a page bottom: every band gets the whole paper.
  virtual bool GetStreaming() const;
  // True for a filter that wants text controls' lines as TExportInfoRec
  // (TextOutRec) instead of TextOut.
  virtual bool TakesTextOutRec() const;

  // Paper in 0.1 mm; the report's font, or none.
  virtual void Start(int paperWidth, int paperLength, const TRgExportFont* font);
  virtual void EndPage();
  // Commits the output file, when the filter opened one; inactive afterwards.
  virtual void Finish();
  virtual void NewPage();
  // x, y: device position of the graphic's top-left corner.
  virtual void AcceptGraphic(double x, double y, const TRgGraphic& graphic);
  virtual void AcceptTextControl(double x, double y, const TRgPrintable& control);
  virtual void AcceptBand(TRgCustomBand& band, double expanded, double startY, double startX);
  // x, y in 0.1 mm on the current page.
  virtual void TextOut(double x, double y, const TRgExportFont& font, vandrel::Color background, TRgAlignment alignment,
                       const QString& text);
  virtual void TextOutRec(const TExportInfoRec& record);
  // Ends a run that did not complete: the output written so far is dropped
  // and a file that was at FileName before stays as it was; inactive.
  virtual void Discard();

  bool Active() const { return active_; }
  const QString& FileName() const { return fileName_; }

  // Set by the report that runs the export: the report, and the printer the
  // report had before the export's own printer took its place. Not owned.
  TCustomReport* Owner = nullptr;
  TRgReportPrinter* ReportRgPrinter = nullptr;
  // Set when the output must never replace a file: a name taken when it is
  // put in place (a symbolic link among them) gives way to the name this
  // gives, and so on; FileName() is then the name the output got.
  std::function<QString()> NextFreeName;

 protected:
  // The output of a filter that writes FileName: a temporary file beside it
  // (vandrel::DataFile), its writes checked as they reach the disk, put in place over
  // FileName by Finish once it is on the disk and removed by Discard, so a
  // cancelled or failed export never leaves a cut file; Finish throws
  // ERgReportError naming the file when any write failed. Throws
  // ERgReportError naming the file when it cannot be created.
  QIODevice& OpenOutput();
  QIODevice* Output() const;

 private:
  QString fileName_;
  bool active_ = false;
  std::unique_ptr<vandrel::DataFile> output_;
};

// A filter class as the library keeps it: its class name and how to make one.
struct TRgExportFilterClass {
  QString ClassName;
  std::function<std::unique_ptr<TRgExportFilter>(const QString& fileName)> Create;

  template <typename Filter>
  static TRgExportFilterClass Of(const QString& className) {
    return {className, [](const QString& fileName) { return std::make_unique<Filter>(fileName); }};
  }
};

struct TRgExportFilterLibraryEntry {
  TRgExportFilterClass ExportFilterClass;
  QString FilterName;
  QString Extension;
};

// The registered filter classes, from which a save dialog's type list and the
// filter for a file extension are found.
class TRgExportFilterLibrary {
 public:
  // Appends the class unless one of the same class name (ignoring case) is
  // registered already.
  void AddFilter(const TRgExportFilterClass& filterClass);
  // Removes the entry of that class (its class name, ignoring case).
  void RemoveFilter(const TRgExportFilterClass& filterClass);
  // The first entry whose extension equals the given one ignoring case; none.
  const TRgExportFilterLibraryEntry* GetFilterByExtension(const QString& extension) const;
  // "Report page file(*.RGP)|*.RGP", then "|Name (*.EXT)|*.EXT" per entry.
  QString GetSaveDialogFilter() const;
  const std::vector<TRgExportFilterLibraryEntry>& FilterList() const { return filterList_; }

 private:
  std::vector<TRgExportFilterLibraryEntry> filterList_;
};

// The program's filter library.
TRgExportFilterLibrary& RgExportFilterLibrary();

}  // namespace vandrel::reports
