#pragma once

// Printable report controls: TRgPrintable and the frame TRgFrame.

#include <QString>

#include "platform/canvas/Canvas.h"
#include "reports/RgComponent.h"
#include "reports/RgPage.h"
#include "reports/RgReportPrinter.h"

namespace vandrel::reports {

class TCustomReport;
class TRgCustomBand;
class TRgCustomController;

// What a controller tells the printables that asked for notice.
enum class TRgNotifyOperation { rgMasterDataAdvance, rgBandPrinted, rgBandSizeChange };

enum class TRgAlignment { taLeftJustify, taRightJustify, taCenter };

// The frame sides of a band, a report or a printable.
class TRgFrame {
 public:
  enum Side { kTop, kBottom, kLeft, kRight };

  Color FrameColor = 0;  // black
  bool DrawTop = false;
  bool DrawBottom = false;
  bool DrawLeft = false;
  bool DrawRight = false;
  PenStyle Style = PenStyle::Solid;
  // Line width in points (1/72 inch); -1 is one device pixel.
  int Width = 1;

  bool AnyFrame() const { return DrawTop || DrawBottom || DrawLeft || DrawRight; }
  void SetValue(int side, bool on);
  bool GetValue(int side) const;
  // Line widths in device pixels for the factors (device pixels per 0.1 mm):
  // vertical sides, horizontal sides.
  int VerticalWidth(double xFactor) const;
  int HorizontalWidth(double yFactor) const;
  // Fills each drawn side inside rect on the canvas (when there is one); with
  // a report that is exporting, the sides also go to its filter as line or
  // rectangle shapes.
  void PaintIt(Canvas* canvas, const Rect& rect, double xFactor, double yFactor,
               const TCustomReport* report = nullptr) const;
};

// The base of everything a report prints inside a band or directly on the
// report: position and size in report units, alignment to the band, the run's
// preparation and the frame. Descendants print their content in Print and
// call the base to draw the frame.
class TRgPrintable : public TRgComponent {
 public:
  TRgPrintable();
  virtual ~TRgPrintable() = default;

  TRgPrintableSize Size{this};
  TRgFrame Frame;
  int XLColumn = 0;
  bool Enabled = true;
  // Whether the control printed all of itself; a control that stopped for lack
  // of space clears it and its band prints it again in the next column.
  bool Finished = true;

  bool Prepared() const { return prepared_; }
  TRgCustomBand* ParentBand() const { return band_; }
  TCustomReport* Report() const { return report_; }
  // Placement on a band (or directly on a report when band is none).
  void SetParent(TCustomReport* report, TRgCustomBand* band);

  TRgAlignment Alignment() const { return alignment_; }
  void SetAlignment(TRgAlignment alignment);
  bool AlignToBand() const { return alignToBand_; }
  void SetAlignToBand(bool on);

  virtual bool IsEnabled() const { return Enabled; }
  // Moves a band-aligned control to its place on the band.
  virtual void AlignIt();
  virtual void Prepare();
  virtual void UnPrepare();
  // Prints at an offset in 0.1 mm (the band's position on the page); the base
  // draws the frame.
  virtual void Print(double offsetX, double offsetY);
  virtual void RgNotification(TRgCustomController* sender, TRgNotifyOperation operation);
  // The height in screen pixels (96 per inch) the content will need.
  virtual void GetExpandedHeight(int& height) { (void)height; }
  virtual void GetFieldString(QString& text) { (void)text; }
  // True for the controls whose content may make their band grow.
  virtual bool Stretches() const { return false; }
  // The class name of the control's property editor (the report viewers
  // register it); empty: the control has none.
  virtual QString GetEditorClass() const { return QString(); }

  void SizeChanged();

 protected:
  // The printer of the current run, taken at Prepare.
  TRgReportPrinter* RunPrinter() const { return printer_; }

 private:
  TCustomReport* report_ = nullptr;
  TRgCustomBand* band_ = nullptr;
  TRgReportPrinter* printer_ = nullptr;
  TRgAlignment alignment_ = TRgAlignment::taLeftJustify;
  bool alignToBand_ = false;
  bool aligning_ = false;
  bool prepared_ = false;
};

}  // namespace vandrel::reports
