#pragma once

// Report controls that print like the engine's shapes and pictures and also
// hand themselves to the document writers: TRgHRule (a horizontal rule),
// TRgPDFShape (a shape whose every kind reaches the PDF writer), TRgGrImage
// and TRgGrDBImage (pictures with fitting modes, stored or from a field),
// TRgFixFrame, and TRgHTMLLabel (a caption the HTML writer writes as markup).

#include <QString>

#include "platform/canvas/Canvas.h"
#include "platform/canvas/Picture.h"
#include "platform/tables/Dataset.h"
#include "reports/RgCtrls.h"
#include "reports/RgExport.h"
#include "reports/RgShapeCtrls.h"
#include "reports/RgTextCtrls.h"

namespace vandrel::reportviewers {

// How a picture that is not stretched takes the control's box: keeping the
// box's height or width (the other follows the picture's proportions), the
// one that covers the box (fmProportional), or the one that fits inside it,
// centred (fmInsideProp).
enum TFitMode { fmProportional, fmKeepWidth, fmKeepHeight, fmInsideProp };

// The picture's rectangle (device pixels) in the box r for a picture of
// pictureWidth x pictureHeight; with center, moved to the middle of the box.
Rect RgFitPicture(const Rect& r, int pictureWidth, int pictureHeight, TFitMode mode, bool center);

// A frame of the document writers' controls; nothing of its own.
class TRgFixFrame : public reports::TRgFrame {};

// The base of the rule and the PDF shape: a pen, a brush and a size given in
// screen pixels.
class TRgGraphicControl : public reports::TRgPrintable {
 public:
  vandrel::Pen Pen{0, 1, PenStyle::Solid};
  vandrel::Brush Brush{0xFFFFFF, BrushStyle::Solid};
  int VertAdjust = 0;  // kept, not used
  // The size in screen pixels (96 per inch).
  int Width() const;
  int Height() const;
  void SetWidth(int pixels);
  void SetHeight(int pixels);

 protected:
  // Whether the report exports into the PDF writer now.
  static bool ExportsToPdf(const reports::TCustomReport& report);
};

// A horizontal rule through the middle of its box, 100 x 10 pixels when new.
// On paper it is a line; in a PDF export it goes to the writer.
class TRgHRule : public TRgGraphicControl {
 public:
  TRgHRule();
  // The design view in control pixels: the frame, then the line.
  void Paint(Canvas& canvas) const;
  void Print(double offsetX, double offsetY) override;
};

// A shape of the engine's kinds. On paper it draws the rectangle, ellipse and
// lines; the rounded rectangle and the diagonals appear only in a PDF export,
// which receives every kind.
class TRgPDFShape : public TRgGraphicControl {
 public:
  TRgPDFShape();
  reports::TRgShapeType ShapeType = reports::rgsRectangle;
  void Paint(Canvas& canvas) const;
  void Print(double offsetX, double offsetY) override;
};

// What a picture control hands an export: its picture in the box the page
// shows it in (stretched, fitted, or at its natural size cut off at the box).
reports::TRgGraphic RgFittedPictureGraphic(const Picture& picture, const Rect& box, bool stretch, bool clip,
                                           bool center, TFitMode mode, const reports::TRgReportPrinter& printer,
                                           const QString& name);

// A picture stored in the report, 105 x 105 pixels when new.
class TRgGrImage : public reports::TRgPrintable {
 public:
  TRgGrImage();
  const vandrel::Picture& Picture() const { return picture_; }
  // Copies the picture; with AutoSize the control takes its size.
  void SetPicture(const vandrel::Picture& picture);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  bool Center = false;
  bool Stretch = false;
  bool ClipImage = false;
  TFitMode FitMode = fmProportional;
  // The control covers its box: a bitmap at least as large as the control.
  bool Opaque() const { return opaque_; }
  int Width() const;
  int Height() const;

  void Print(double offsetX, double offsetY) override;

 private:
  void PictureChanged();
  vandrel::Picture picture_;
  bool autoSize_ = false;
  bool opaque_ = false;
};

// A picture held in a binary field of the current record, framed, 105 x 105
// pixels when new.
class TRgGrDBImage : public reports::TRgCustomDBImage {
 public:
  TRgGrDBImage();
  Dataset* DataSet() const { return dataSet_; }
  void SetDataSet(Dataset* dataSet) { dataSet_ = dataSet; }
  bool ClipImage = false;
  TFitMode FitMode = fmProportional;
  // The control's own picture, set by assignment or LoadPicture.
  vandrel::Picture Picture;

  // A component removed from the form: a dataset the control names is forgotten.
  void Notification(const Dataset* removed);
  // Loads the field's picture into Picture, once: a picture loaded (or set
  // through SetPicture) is not loaded again.
  void LoadPicture();
  void SetPicture(const vandrel::Picture& picture);
  bool PictureLoaded() const { return pictureLoaded_; }

  void Print(double offsetX, double offsetY) override;

 protected:
  const Dataset* FieldDataSet() const override { return dataSet_; }

 private:
  Dataset* dataSet_ = nullptr;
  bool pictureLoaded_ = false;
};

// The link an HTML label's caption becomes in the HTML writer: a jump to an
// address, a jump to a named place of the document, or the named place.
enum TLinkDef { ldHTTPJump, ldNameJump, ldNameLabel };

// A text control for web pages. On paper it prints its caption as one line;
// into the HTML writer it sends a marker naming itself, which the writer
// replaces by the caption (markup allowed) and the link; other writers get
// nothing. In the design view it wraps its caption like a label.
class TRgCustomHTMLLabel : public reports::TRgCustomLabel {
 public:
  TRgCustomHTMLLabel();
  QString LinkText;
  TLinkDef LinkType = ldHTTPJump;
  vandrel::Color Flashcolor = 0;  // kept with the form, not used
  bool ShowOnDocs = true;

  // While the caption is empty or equals the old name, it follows the name.
  void SetName(const QString& name);
  // The design view in control pixels: the box, then the wrapped lines.
  void Paint(Canvas& canvas);
  // The formatted lines into the box, one line height apart, aligned.
  void PaintToCanvas(Canvas& canvas, const Rect& box, int lineHeight);
  void Prepare() override;
  void Print(double offsetX, double offsetY) override;
  // Its caption is edited like a label's.
  QString GetEditorClass() const override { return QStringLiteral("TRgLabelEditor"); }

  // The text the label sends the HTML writer.
  static QString Marker(const QString& name) { return QStringLiteral("%!") + name + QStringLiteral("!%"); }
};

class TRgHTMLLabel : public TRgCustomHTMLLabel {};

}  // namespace vandrel::reportviewers
