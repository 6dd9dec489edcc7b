/*
 * Draws and exports a report's rules, shapes, pictures and HTML labels. The controls keep place
 * and size in tenths of a millimetre (254 to the inch); Paint works in screen pixels, while Print
 * adds the offsets it is given and converts to device units through the printer's factors. A Print
 * call has two outlets, the printer's canvas and the report's export filter, and either may be
 * absent. Pictures take the same fitting rules on both: DrawFitted clips on the canvas, and
 * RgFittedPictureGraphic cuts the bitmap itself for the filter.
 */
#include "reportviewers/grimgctrl.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "platform/canvas/QtCanvas.h"
#include "reports/RgBand.h"
#include "reports/RgReport.h"
#include "reportviewers/RgPDFFilt.h"
#include "reportviewers/RgWebFilt.h"

namespace vandrel::reportviewers {

using reports::TCustomReport;
using reports::TRgGraphic;
using reports::TRgGraphicKind;
using reports::TRgPrintableSize;
using reports::TRgReportPrinter;

namespace {

// Screen pixels in a tenth of a millimetre: at 96 pixels per inch about 0.378, so 100 pixels are
// about 264.6 tenths.
constexpr double kScreenPerTenth = reports::kRgScreenPixelsPerInch / 254.0;

double Stored(const reports::TRgPrintable& control, int index) { return control.Size.Stored(index); }

// Writes a size given in tenths whatever unit the control is set to: the unit is switched to
// Native for the write and then put back, so the caller's choice of unit survives.
void SetStored(reports::TRgPrintable& control, int index, double value) {
  const reports::TRgUnit unit = control.Size.GetUnits();
  control.Size.SetUnits(reports::TRgUnit::Native);
  control.Size.SetValue(index, value);
  control.Size.SetUnits(unit);
}

// Rounds to the nearest pixel rather than cutting off, so a size set from whole pixels reads back
// as the same number: 105 pixels are 277.8 tenths, and those give 105 again.
int ScreenPixels(const reports::TRgPrintable& control, int index) {
  return static_cast<int>(std::lround(Stored(control, index) * kScreenPerTenth));
}

// The quotient is passed on unrounded; rounding it to whole tenths here would lose precision at
// each change of size.
void SetScreenPixels(reports::TRgPrintable& control, int index, int pixels) {
  SetStored(control, index, pixels / kScreenPerTenth);
}

Rect Moved(const Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The picture at its natural size on the device (screen pixels at 96 per
// inch), from the box's top-left, or in its middle with center.
Rect NaturalRect(const Picture& picture, const Rect& box, bool center, const TRgReportPrinter& printer) {
  // Pixels to inches, inches to tenths, tenths to device units: a picture 96 pixels wide is 254
  // tenths, which at a factor of 300/254 (300 dots per inch) makes 300 units.
  const int width = reports::RgRound(picture.Width() / reports::kRgScreenPixelsPerInch * 254 * printer.XFactor());
  const int height = reports::RgRound(picture.Height() / reports::kRgScreenPixelsPerInch * 254 * printer.YFactor());
  Rect target{box.left, box.top, box.left + width, box.top + height};
  // For a picture larger than the box the shift is negative, so it sticks out equally on both
  // sides.
  if (center) target = Moved(target, (box.Width() - width) / 2, (box.Height() - height) / 2);
  return target;
}

// Draws the picture as the page shows it: stretched into the box, or fitted,
// or at its natural size cut off at the fitted box.
void DrawFitted(Canvas& canvas, const Picture& picture, const Rect& box, bool stretch, bool clip, bool center,
                TFitMode mode, const TRgReportPrinter& printer) {
  if (picture.IsEmpty()) return;
  // Stretching fills the box exactly and leaves clip, center and mode without effect.
  if (stretch) {
    picture.Draw(canvas, box);
    return;
  }
  // The fitted rectangle, not the box, bounds the drawing; in modes that keep one side it can be
  // larger than the box.
  const Rect fitted = RgFitPicture(box, picture.Width(), picture.Height(), mode, center);
  // Save and Restore enclose the clip, which would otherwise stay on the canvas and cut whatever
  // is drawn next.
  const int depth = canvas.Save();
  canvas.IntersectClipRect(fitted);
  // With clip the picture keeps its natural size and the clip rectangle cuts it; without, it is
  // scaled to the fitted rectangle.
  picture.Draw(canvas, clip ? NaturalRect(picture, box, center, printer) : fitted);
  canvas.Restore(depth);
}

}  // namespace

// Finds the rectangle a picture takes when its proportions are kept: one side of the box is held
// and the other computed from the aspect ratio. A 200 x 100 picture in a 100 x 100 box becomes 100
// x 50 with the width kept and 200 x 100 with the height kept.
Rect RgFitPicture(const Rect& r, int pictureWidth, int pictureHeight, TFitMode mode, bool center) {
  const double cw = r.Width(), ch = r.Height();
  // An empty picture or box has no proportions to keep, and the divisions below need sizes above
  // zero; the box comes back unchanged.
  if (pictureWidth <= 0 || pictureHeight <= 0 || cw <= 0 || ch <= 0) return r;
  const double aspect = static_cast<double>(pictureWidth) / pictureHeight;
  // The picture is wider than the box in proportion.
  const bool wider = pictureWidth / cw >= pictureHeight / ch;
  // Holds the box's left and right edges; middle shifts the result by half the height left over,
  // which is negative when the result is taller than the box.
  const auto keepWidth = [&](bool middle) {
    const int height = static_cast<int>(std::lround(cw / aspect));
    Rect fitted{r.left, r.top, r.right, r.top + height};
    return middle ? Moved(fitted, 0, (r.Height() - height) / 2) : fitted;
  };
  // The same with top and bottom held and the width computed.
  const auto keepHeight = [&](bool middle) {
    const int width = static_cast<int>(std::lround(ch * aspect));
    Rect fitted{r.left, r.top, r.left + width, r.bottom};
    return middle ? Moved(fitted, (r.Width() - width) / 2, 0) : fitted;
  };
  // fmInsideProp holds the side that limits the picture, so all of it fits, and centres it
  // whatever center says: 200 x 100 in a 100 x 100 box lands at top 25, bottom 75. fmProportional,
  // also the fallback, holds the other side and so covers the box: the same picture is 200 wide,
  // from -50 to 150 when centred.
  switch (mode) {
    case fmKeepWidth: return keepWidth(center);
    case fmKeepHeight: return keepHeight(center);
    case fmInsideProp: return wider ? keepWidth(true) : keepHeight(true);
    case fmProportional:
    default: return wider ? keepHeight(center) : keepWidth(center);
  }
}

// Builds the export counterpart of DrawFitted. A filter gets a finished image and its place rather
// than a clip rectangle, so the cutting has to be done on the bitmap's pixels here.
TRgGraphic RgFittedPictureGraphic(const Picture& picture, const Rect& box, bool stretch, bool clip, bool center,
                                  TFitMode mode, const TRgReportPrinter& printer, const QString& name) {
  TRgGraphic graphic;
  graphic.kind = TRgGraphicKind::rgkPicture;
  graphic.name = name;
  // Set in every case, even when the stretch argument is false: bounds already holds the fitted
  // rectangle the image is to fill.
  graphic.stretch = true;
  graphic.bounds = box;
  // An empty picture still yields a graphic, with the name and the box but no image data.
  if (picture.IsEmpty()) return graphic;
  if (!stretch) graphic.bounds = RgFitPicture(box, picture.Width(), picture.Height(), mode, center);
  // A metafile is handed over as a copy of its records and leaves here, as the cutting below works
  // on pixels.
  if (picture.IsMetafile()) {
    graphic.emf = QByteArray(reinterpret_cast<const char*>(picture.Records().data()),
                             static_cast<qsizetype>(picture.Records().size()));
    return graphic;
  }
  graphic.bitmap = picture.GetBitmap();
  if (stretch || !clip) return graphic;
  // At its natural size, cut off at the fitted box: the part of the picture
  // that shows, over the part of the box it covers.
  const Rect natural = NaturalRect(picture, box, center, printer);
  // The overlap of the picture at natural size and the fitted rectangle.
  const Rect shown{std::max(natural.left, graphic.bounds.left), std::max(natural.top, graphic.bounds.top),
                   std::min(natural.right, graphic.bounds.right), std::min(natural.bottom, graphic.bounds.bottom)};
  // Without an overlap nothing of the picture shows, so the bitmap is emptied; this also keeps the
  // divisions below from a zero size.
  if (shown.Width() <= 0 || shown.Height() <= 0 || natural.Width() <= 0 || natural.Height() <= 0) {
    graphic.bitmap = Bitmap();
    return graphic;
  }
  // Picture pixels per device unit, to carry the overlap back into the bitmap. For a 192 x 96
  // picture that is 600 x 300 at 300 dots per inch, this is 0.32, so a visible 300 x 150 at its
  // top-left comes from 96 x 48 pixels.
  const double sx = static_cast<double>(picture.Width()) / natural.Width();
  const double sy = static_cast<double>(picture.Height()) / natural.Height();
  // Positions count from the picture's own corner, hence the subtraction. A very thin overlap can
  // cut down to 0 pixels, so at least one is taken each way.
  const QRect source(
      static_cast<int>((shown.left - natural.left) * sx), static_cast<int>((shown.top - natural.top) * sy),
      std::max(1, static_cast<int>(shown.Width() * sx)), std::max(1, static_cast<int>(shown.Height() * sy)));
  graphic.bitmap = Bitmap(picture.GetBitmap().Image().copy(source));
  // The bounds must shrink along with the bitmap, or the cut part would be spread over the whole
  // fitted rectangle.
  graphic.bounds = shown;
  return graphic;
}

// --- rule and shape ----------------------------------------------------------------

int TRgGraphicControl::Width() const { return ScreenPixels(*this, TRgPrintableSize::kWidth); }
int TRgGraphicControl::Height() const { return ScreenPixels(*this, TRgPrintableSize::kHeight); }
void TRgGraphicControl::SetWidth(int pixels) { SetScreenPixels(*this, TRgPrintableSize::kWidth, pixels); }
void TRgGraphicControl::SetHeight(int pixels) { SetScreenPixels(*this, TRgPrintableSize::kHeight, pixels); }

// Decides whether rules and shapes go out as graphics: their Print methods pass them to a PDF
// filter and to no other kind. A missing filter makes the cast null and the answer false.
bool TRgGraphicControl::ExportsToPdf(const TCustomReport& report) {
  return report.Exporting() && dynamic_cast<const TRgPDFDocumentFilter*>(report.ExportFilter()) != nullptr;
}

TRgHRule::TRgHRule() {
  SetWidth(100);
  SetHeight(10);
}

// Works in the control's own pixels, with its top-left at 0, 0; Print places the same line on the
// page.
void TRgHRule::Paint(Canvas& canvas) const {
  canvas.SetPen(Pen);
  canvas.MoveTo(0, Height() / 2);
  canvas.LineTo(Width(), Height() / 2);
}

void TRgHRule::Print(double offsetX, double offsetY) {
  TCustomReport* report = Report();
  if (!report) return;
  TRgReportPrinter* printer = report->Printer();
  if (!printer) return;
  const Rect r = reports::RgControlDeviceRect(*this, *printer, offsetX, offsetY);
  // The filter gets the whole rectangle with pen and brush and does not depend on a canvas being
  // there.
  if (ExportsToPdf(*report)) {
    TRgGraphic graphic = TRgGraphic::Shape(pdfgraphic::rgkHRule, r, Pen, Brush);
    graphic.name = Name;
    report->ExportFilter()->AcceptGraphic(r.left, r.top, graphic);
  }
  Canvas* canvas = printer->GetCanvas();
  if (!report->DrawOnCanvas() || !IsEnabled() || !canvas) return;
  const double l = Stored(*this, TRgPrintableSize::kLeft), t = Stored(*this, TRgPrintableSize::kTop);
  const double w = Stored(*this, TRgPrintableSize::kWidth), h = Stored(*this, TRgPrintableSize::kHeight);
  canvas->SetPen(Pen);
  canvas->SetBrush(Brush);
  // Half the height is added in tenths, before the conversion, so the middle is rounded to device
  // units just once.
  const int y = printer->YPos(offsetY + t + h / 2);
  canvas->MoveTo(printer->XPos(offsetX + l), y);
  canvas->LineTo(printer->XPos(offsetX + l + w), y);
}

TRgPDFShape::TRgPDFShape() {
  SetWidth(100);
  SetHeight(10);
}

void TRgPDFShape::Paint(Canvas& canvas) const {
  canvas.SetPen(Pen);
  canvas.SetBrush(Brush);
  const int w = Width(), h = Height();
  const auto line = [&canvas](int x1, int y1, int x2, int y2) {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  // The far lines of the paired shapes lie at h - 1 and w - 1, the last row and column inside the
  // control: row 9 for a height of 10. Kinds not listed draw nothing.
  switch (ShapeType) {
    case reports::rgsRectangle: canvas.Rectangle(Rect{Pen.width, Pen.width, w, h}); break;
    case reports::rgsCircle: canvas.Ellipse(Rect{0, 0, w, h}); break;
    case reports::rgsVertLine: line(w / 2, 0, w / 2, h); break;
    case reports::rgsHorLine: line(0, h / 2, w, h / 2); break;
    case reports::rgsTopAndBottom:
      line(0, 0, w, 0);
      line(0, h - 1, w, h - 1);
      break;
    case reports::rgsRightAndLeft:
      line(0, 0, 0, h);
      line(w - 1, 0, w - 1, h);
      break;
    default: break;
  }
}

void TRgPDFShape::Print(double offsetX, double offsetY) {
  TCustomReport* report = Report();
  if (!report || !IsEnabled()) return;
  TRgReportPrinter* printer = report->Printer();
  if (!printer) return;
  const Rect r = reports::RgControlDeviceRect(*this, *printer, offsetX, offsetY);
  if (ExportsToPdf(*report)) {
    // The cast relies on the shape types and the graphic kinds having the same numbers; a change
    // to one enumeration must be made in the other.
    TRgGraphic graphic = TRgGraphic::Shape(static_cast<TRgGraphicKind>(ShapeType), r, Pen, Brush);
    graphic.name = Name;
    report->ExportFilter()->AcceptGraphic(r.left, r.top, graphic);
  }
  Canvas* canvas = printer->GetCanvas();
  if (!report->DrawOnCanvas() || !canvas) return;
  const double l = Stored(*this, TRgPrintableSize::kLeft), t = Stored(*this, TRgPrintableSize::kTop);
  const double w = Stored(*this, TRgPrintableSize::kWidth), h = Stored(*this, TRgPrintableSize::kHeight);
  // The middle is taken in tenths and converted once, rather than halved from the already rounded
  // rectangle.
  const int xm = printer->XPos(offsetX + l + w / 2), ym = printer->YPos(offsetY + t + h / 2);
  canvas->SetPen(Pen);
  canvas->SetBrush(Brush);
  const auto line = [canvas](int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  switch (ShapeType) {
    case reports::rgsRectangle: canvas->Rectangle(r); break;
    case reports::rgsCircle: canvas->Ellipse(r); break;
    case reports::rgsVertLine: line(xm, r.top, xm, r.bottom); break;
    case reports::rgsHorLine: line(r.left, ym, r.right, ym); break;
    case reports::rgsTopAndBottom:
      line(r.left, r.top, r.right, r.top);
      line(r.left, r.bottom, r.right, r.bottom);
      break;
    case reports::rgsRightAndLeft:
      line(r.left, r.top, r.left, r.bottom);
      line(r.right, r.top, r.right, r.bottom);
      break;
    default: break;  // the rounded rectangle and the diagonals: only in a PDF export
  }
}

// --- pictures --------------------------------------------------------------------

TRgGrImage::TRgGrImage() {
  SetScreenPixels(*this, TRgPrintableSize::kWidth, 105);
  SetScreenPixels(*this, TRgPrintableSize::kHeight, 105);
}

int TRgGrImage::Width() const { return ScreenPixels(*this, TRgPrintableSize::kWidth); }
int TRgGrImage::Height() const { return ScreenPixels(*this, TRgPrintableSize::kHeight); }

void TRgGrImage::SetPicture(const vandrel::Picture& picture) {
  picture_ = picture;
  PictureChanged();
}

// Switching on resizes the control to its picture at once; switching off leaves the size it has.
void TRgGrImage::SetAutoSize(bool on) {
  autoSize_ = on;
  PictureChanged();
}

// Runs after a change of picture or of automatic sizing. The resize must come before opaque_ is
// worked out, which compares the picture with the control's new size.
void TRgGrImage::PictureChanged() {
  // An empty picture keeps the present size, so the control does not shrink to nothing.
  if (autoSize_ && picture_.Width() > 0 && picture_.Height() > 0) {
    SetScreenPixels(*this, TRgPrintableSize::kWidth, picture_.Width());
    SetScreenPixels(*this, TRgPrintableSize::kHeight, picture_.Height());
  }
  // True for a bitmap at least as large as the control both ways: 200 x 100 does not cover the
  // initial 105 x 105, but does once automatic sizing has made the control 200 x 100.
  opaque_ = picture_.IsBitmap() && picture_.Width() >= Width() && picture_.Height() >= Height();
}

void TRgGrImage::Print(double offsetX, double offsetY) {
  TCustomReport* report = Report();
  if (!report) return;
  TRgReportPrinter* printer = report->Printer();
  if (!printer) return;
  const Rect r = reports::RgControlDeviceRect(*this, *printer, offsetX, offsetY);
  // Without a canvas just the drawing is left out; the export below still gets its graphic.
  if (Canvas* canvas = printer->GetCanvas())
    DrawFitted(*canvas, picture_, r, Stretch, ClipImage, Center, FitMode, *printer);
  TRgPrintable::Print(offsetX, offsetY);
  if (report->Exporting())
    report->ExportFilter()->AcceptGraphic(
        r.left, r.top, RgFittedPictureGraphic(picture_, r, Stretch, ClipImage, Center, FitMode, *printer, Name));
}

TRgGrDBImage::TRgGrDBImage() {
  SetScreenPixels(*this, TRgPrintableSize::kWidth, 105);
  SetScreenPixels(*this, TRgPrintableSize::kHeight, 105);
  Frame.DrawTop = Frame.DrawBottom = Frame.DrawLeft = Frame.DrawRight = true;
}

// Lets go of a data set that is being removed, and of the field found in it, so that neither is
// used afterwards. Other data sets are ignored.
void TRgGrDBImage::Notification(const Dataset* removed) {
  if (removed && removed == dataSet_) {
    dataSet_ = nullptr;
    ForgetField();
  }
}

// Fetches the field's picture once; later calls keep what is there, including a picture given
// through SetPicture, which sets the same flag.
void TRgGrDBImage::LoadPicture() {
  if (pictureLoaded_) return;
  Picture = FieldPicture();
  pictureLoaded_ = true;
}

void TRgGrDBImage::SetPicture(const vandrel::Picture& picture) {
  Picture = picture;
  pictureLoaded_ = true;
}

void TRgGrDBImage::Print(double offsetX, double offsetY) {
  TCustomReport* report = Report();
  if (!report) return;
  if (!Prepared()) Prepare();
  TRgReportPrinter* printer = report->Printer();
  if (!printer) return;
  const Rect r = reports::RgControlDeviceRect(*this, *printer, offsetX, offsetY);
  // An empty rectangle ends the call here, before the base class prints and before anything is
  // exported.
  if (r.Width() <= 0 || r.Height() <= 0) return;
  const bool binary = IsBinaryField();
  // Read from the field at each call instead of from the Picture member, so a picture loaded
  // earlier is not printed for a later record.
  const vandrel::Picture picture = binary ? FieldPicture() : vandrel::Picture();
  // The drawing is passed as a callback, which leaves it to PaintFieldPicture when to run it.
  PaintFieldPicture(printer->GetCanvas(), binary, picture, r, [&](Canvas& canvas) {
    DrawFitted(canvas, picture, r, Stretch, ClipImage, Center, FitMode, *printer);
  });
  TRgPrintable::Print(offsetX, offsetY);
  // Without a binary field the picture is empty and the writers add nothing.
  if (report->Exporting())
    report->ExportFilter()->AcceptGraphic(
        r.left, r.top, RgFittedPictureGraphic(picture, r, Stretch, ClipImage, Center, FitMode, *printer, Name));
}

// --- the HTML label ----------------------------------------------------------------

TRgCustomHTMLLabel::TRgCustomHTMLLabel() {
  AutoSize = true;
  AutoStretch = false;
  WordWrap = true;
  Transparent = false;
}

// The caption follows the name as long as it is empty or equal to the old name: renaming "Label1"
// to "Total" changes a caption "Label1" but leaves "Sum". The test must come before Name is
// overwritten.
void TRgCustomHTMLLabel::SetName(const QString& name) {
  if (Caption().isEmpty() || Caption() == Name) SetCaption(name);
  Name = name;
}

void TRgCustomHTMLLabel::Paint(Canvas& canvas) {
  const double zoom = Report() ? Report()->Zoom() : 100;
  reports::TRgExportFont font = GetFont();
  // Zoom is a percentage and the result is rounded to whole points: 10 points at 75 percent are
  // 7.5, drawn as 8.
  font.Points = std::round(font.Points * zoom / 100);
  canvas.SetFont(reports::LabelCanvasFont(font, reports::kRgScreenPixelsPerInch));
  // The line height is measured with the font just selected, so SetFont has to come first.
  PaintToCanvas(canvas, Rect{0, 0, PixelWidth(), PixelHeight()}, canvas.TextHeight("W"));
}

void TRgCustomHTMLLabel::PaintToCanvas(Canvas& canvas, const Rect& box, int lineHeight) {
  // Fills FormattedLines, which the loop at the end draws.
  FormatLines();
  if (!Transparent) {
    canvas.SetPen(Pen{Color, 0, PenStyle::Clear});
    canvas.SetBrush(Brush{Color, BrushStyle::Solid});
    canvas.FillRect(box);
  }
  const double zoom = Report() ? Report()->Zoom() : 100;
  // The frame's width goes from points to pixels and is then zoomed: 3 points are 4 pixels at 96
  // per inch, and 2 at 50 percent.
  const int inset =
      Frame.Width > 0
          ? static_cast<int>(std::lround(zoom * (Frame.Width / 72.0 * reports::kRgScreenPixelsPerInch) / 100))
          : 0;
  // Text moves in only from an edge whose frame line is drawn.
  const int top = box.top + (Frame.DrawTop ? inset : 0);
  const int left = box.left + (Frame.DrawLeft ? inset : 0);
  // x is the anchor the alignment refers to: the line's left end, right end or middle.
  int x = left;
  int align = textalign::kLeft | textalign::kTop;
  if (Alignment() == reports::TRgAlignment::taRightJustify) {
    x = box.right;
    align = textalign::kRight | textalign::kTop;
  } else if (Alignment() == reports::TRgAlignment::taCenter) {
    x = (box.left + box.right) / 2;
    align = textalign::kCenter | textalign::kTop;
  }
  canvas.SetTextAlign(align);
  canvas.SetBkMode(BkMode::Transparent);
  for (qsizetype i = 0; i < FormattedLines.size(); ++i)
    canvas.TextOut(x, top + static_cast<int>(i) * lineHeight, FormattedLines[i].toStdString());
}

void TRgCustomHTMLLabel::Prepare() {
  TRgCustomLabel::Prepare();
  // The caption is set again from a separate QString, so the argument does not depend on the
  // stored caption while that is being replaced.
  SetCaption(QString(Caption()));
}

void TRgCustomHTMLLabel::Print(double offsetX, double offsetY) {
  if (!IsEnabled()) return;
  if (!Prepared()) Prepare();
  TCustomReport* report = Report();
  TRgReportPrinter* printer = PagePrinter();
  // The vertical factor is a divisor below, so zero or less ends the call.
  if (!report || !printer || printer->YFactor() <= 0) return;
  Canvas* canvas = printer->GetCanvas();
  const bool drawing = report->DrawOnCanvas() && canvas;
  const bool exporting = report->Exporting();
  const double factor = printer->YFactor();
  int textHeight = 0;
  if (canvas) {
    canvas->SetFont(reports::LabelCanvasFont(GetFont(), canvas->PixelsPerInchY()));
    textHeight = canvas->TextHeight("W");
  } else {
    // With no canvas to ask, the font is measured on its own at the printer's resolution: the
    // factor is units per tenth, so times 254 it is units per inch.
    textHeight = MeasureText(reports::LabelCanvasFont(GetFont(), factor * 254), "W").cy;
  }
  // Back to tenths, the unit of the box and of the band: 50 units at 300 per inch are about 42.3.
  const double lineHeight = textHeight / factor;
  double left = Stored(*this, TRgPrintableSize::kLeft) + offsetX;
  double top = Stored(*this, TRgPrintableSize::kTop) + offsetY;
  const double width = Stored(*this, TRgPrintableSize::kWidth);
  const double height = Stored(*this, TRgPrintableSize::kHeight);
  // Uses the canvas without a test, so it may be called just when drawing is true.
  const auto fill = [&](double t, double b) {
    canvas->SetPen(Pen{Color, 0, PenStyle::Clear});
    canvas->SetBrush(Brush{Color, BrushStyle::Solid});
    canvas->FillRect({printer->XPos(left), printer->YPos(t), printer->XPos(left + width), printer->YPos(b)});
  };
  // Done before the insets move left and top, so the background starts at the label's outer
  // corner.
  if (drawing && !Transparent) fill(top, top + height);
  // Points to tenths, rounded to whole ones: a 2-point frame gives 7. A negative width counts as
  // 0.
  const double inset = Frame.AnyFrame() ? reports::RgRound(std::max(Frame.Width, 0) / 72.0 * 254) : 0;
  if (Frame.DrawTop) top += inset;
  if (Frame.DrawLeft) left += inset;
  // One tenth of slack lets a line that is taller by a rounding difference still fit: 42.3 goes
  // into a height of 42.
  double bottom = top + height + 1;
  double expanded = 0;
  bool room = bottom >= top + lineHeight;
  // A label too low for one line may ask its band to grow by a line height, if AutoStretch is on
  // and the band can. ExpandBand reports the growth in expanded, and the test for room is then
  // repeated with it.
  if (!room && AutoStretch && ParentBand() && ParentBand()->CanExpand(lineHeight)) {
    bool hasExpanded = false;
    ParentBand()->ExpandBand(lineHeight, expanded, hasExpanded);
    bottom += expanded;
    room = bottom >= top + lineHeight;
    // The first fill ended at the old height, so the strip gained gets its background here.
    if (drawing && !Transparent) fill(top + height, top + height + expanded);
  }
  // Without room the text is left out, but the frame further down is still drawn.
  if (room) {
    if (drawing && !Caption().isEmpty() && ShowOnDocs) {
      canvas->SetBkMode(BkMode::Transparent);
      canvas->SetTextAlign(textalign::kLeft | textalign::kTop);
      // Unwrapped, in one piece, whatever the design view's lines.
      canvas->TextOut(printer->XPos(left), printer->YPos(top), Caption().toStdString());
    }
    // An HTML filter gets a marker made from the label's name in place of the caption, whether or
    // not there is a canvas.
    if (exporting && dynamic_cast<TRgGHTMLDocumentFilter*>(report->ExportFilter()))
      report->ExportFilter()->TextOut(left, top, GetFont(), Color, Alignment(), Marker(Name));
  }
  // Lifts any clip still on the canvas, which could otherwise cut the frame.
  if (canvas) canvas->ResetClip();
  if (drawing && Frame.AnyFrame()) {
    // Takes back the inset added for the text, so the frame runs along the label's outer edge.
    const double frameTop = Frame.DrawTop ? top - inset : top;
    const double frameLeft = Frame.DrawLeft ? left - inset : left;
    const double frameWidth = Frame.DrawRight ? width + 3 * inset : width;
    Frame.PaintIt(canvas,
                  {printer->XPos(frameLeft), printer->YPos(frameTop), printer->XPos(frameLeft + frameWidth),
                   printer->YPos(frameTop + height + expanded)},
                  printer->XFactor(), printer->YFactor());
  }
}

}  // namespace vandrel::reportviewers
