/*
 * Prints shapes, stored pictures and pictures read from a binary dataset field. Each Print
 * converts the control's stored position to a device rectangle, hands a TRgGraphic record to the
 * filter during an export, and then draws if the printer has a canvas, which a shape does only
 * when the report also allows it. Both picture controls draw through RgDrawPicture. A field
 * picture depends on the index that Prepare looks up and UnPrepare clears. Stored sizes are tenths
 * of a millimetre, picture sizes screen pixels.
 */
#include "reports/RgShapeCtrls.h"

#include <algorithm>
#include <cmath>

#include "reports/RgReport.h"

namespace vandrel::reports {

namespace {

// An inch is 254 tenths of a millimetre, so at 96 pixels per inch a stored 254 gives 96 pixels.
constexpr double kShapeScreenPerTenth = kRgScreenPixelsPerInch / 254.0;

double ShapeStored(const TRgPrintable& control, int index) { return control.Size.Stored(index); }

// Switches to native units so that SetValue takes the number as a stored one, then puts the
// control's own unit back.
void ShapeSetStored(TRgPrintable& control, int index, double value) {
  const TRgUnit unit = control.Size.GetUnits();
  control.Size.SetUnits(TRgUnit::Native);
  control.Size.SetValue(index, value);
  control.Size.SetUnits(unit);
}

// Metafile records are copied into the graphic. A picture that is neither metafile nor bitmap
// still gives a record, with bounds and name but no image.
TRgGraphic ShapePictureGraphic(const Picture& picture, const Rect& bounds, bool stretch, bool center,
                               const QString& name) {
  TRgGraphic graphic;
  graphic.kind = TRgGraphicKind::rgkPicture;
  graphic.bounds = bounds;
  if (picture.IsMetafile())
    graphic.emf = QByteArray(reinterpret_cast<const char*>(picture.Records().data()),
                             static_cast<qsizetype>(picture.Records().size()));
  else if (picture.IsBitmap())
    graphic.bitmap = picture.GetBitmap();
  graphic.stretch = stretch;
  graphic.center = center;
  graphic.name = name;
  return graphic;
}

}  // namespace

// The right and bottom edges are converted from the summed position, not by adding a converted
// width, so a control that starts where another ends gets the same pixel for the shared edge.
Rect RgControlDeviceRect(const TRgPrintable& control, const TRgReportPrinter& printer, double offsetX, double offsetY) {
  const double l = ShapeStored(control, TRgPrintableSize::kLeft), t = ShapeStored(control, TRgPrintableSize::kTop);
  const double w = ShapeStored(control, TRgPrintableSize::kWidth), h = ShapeStored(control, TRgPrintableSize::kHeight);
  return {printer.XPos(offsetX + l), printer.YPos(offsetY + t), printer.XPos(offsetX + l + w),
          printer.YPos(offsetY + t + h)};
}

void RgDrawPicture(Canvas& canvas, const Picture& picture, const Rect& rect, bool stretch, bool center,
                   const TRgReportPrinter& printer) {
  if (picture.IsEmpty()) return;
  if (stretch) {
    picture.Draw(canvas, rect);
    return;
  }
  // At its natural size the picture can be larger than the control, so it is clipped to rect;
  // Restore takes the clip off for whatever is drawn next.
  const int depth = canvas.Save();
  canvas.IntersectClipRect(rect);
  // Screen pixels to tenths of a millimetre to device pixels: at 96 per inch, 96 pixels are 254
  // tenths, and an XFactor of 2 makes them 508.
  const int width = RgRound(picture.Width() / kRgScreenPixelsPerInch * 254 * printer.XFactor());
  const int height = RgRound(picture.Height() / kRgScreenPixelsPerInch * 254 * printer.YFactor());
  Rect target{rect.left, rect.top, rect.left + width, rect.top + height};
  if (center) {
    // Negative for a picture larger than the control, which crops both sides evenly: a width of
    // 140 in a rect of 100 gives -20.
    const int dx = (rect.Width() - width) / 2;
    const int dy = (rect.Height() - height) / 2;
    target = {target.left + dx, target.top + dy, target.right + dx, target.bottom + dy};
  }
  picture.Draw(canvas, target);
  canvas.Restore(depth);
}

// --- shapes ------------------------------------------------------------------------

TRgShape::TRgShape() = default;

// Follows the report's zoom: a stored width of 254 with a RoundFactor of 0.25 gives 24 pixels at
// zoom 100 and 12 at zoom 50.
int TRgShape::CornerSize() const {
  const double width =
      ShapeStored(*this, TRgPrintableSize::kWidth) * kShapeScreenPerTenth * (Report() ? Report()->Zoom() : 100) / 100.0;
  const double corner = width * RoundFactor;
  // Written as a negation so that a NaN, which fails every comparison, also ends here. The cap
  // below keeps the conversion to int in range.
  if (!(corner > 0)) return 0;
  return static_cast<int>(std::min(corner, 1e7));
}

TRgGraphic TRgShape::Graphic(const Rect& bounds) const {
  // The cast needs the values of TRgShapeType and TRgGraphicKind to stay in step; adding or
  // reordering a shape affects both.
  TRgGraphic graphic = TRgGraphic::Shape(static_cast<TRgGraphicKind>(Shape), bounds, Pen, Brush);
  graphic.roundFactor = std::isfinite(RoundFactor) ? RoundFactor : 0;
  graphic.name = Name;
  return graphic;
}

void TRgShape::Print(double offsetX, double offsetY) {
  TCustomReport* report = Report();
  if (!report || !Enabled) return;
  TRgReportPrinter* printer = report->Printer();
  if (!printer) return;
  const Rect r = RgControlDeviceRect(*this, *printer, offsetX, offsetY);
  // Comes before the canvas test, so the filter receives the shape even when nothing is drawn.
  if (report->Exporting()) report->ExportFilter()->AcceptGraphic(r.left, r.top, Graphic(r));
  Canvas* canvas = printer->GetCanvas();
  if (!report->DrawOnCanvas() || !canvas) return;
  const double l = ShapeStored(*this, TRgPrintableSize::kLeft), t = ShapeStored(*this, TRgPrintableSize::kTop);
  const double w = ShapeStored(*this, TRgPrintableSize::kWidth), h = ShapeStored(*this, TRgPrintableSize::kHeight);
  // The middle lines are placed from the stored size, not from the already converted edges of r.
  const int xm = printer->XPos(offsetX + l + w / 2);
  const int ym = printer->YPos(offsetY + t + h / 2);
  canvas->SetBrush(Brush);
  canvas->SetPen(Pen);
  auto line = [canvas](int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  switch (Shape) {
    case rgsRectangle: canvas->Rectangle(r); break;
    case rgsCircle: canvas->Ellipse(r); break;
    case rgsVertLine: line(xm, r.top, xm, r.bottom); break;
    case rgsHorLine: line(r.left, ym, r.right, ym); break;
    case rgsTopAndBottom:
      line(r.left, r.top, r.right, r.top);
      line(r.left, r.bottom, r.right, r.bottom);
      break;
    case rgsRightAndLeft:
      line(r.left, r.top, r.left, r.bottom);
      line(r.right, r.top, r.right, r.bottom);
      break;
    case rgsRoundRect: canvas->RoundRect(r, CornerSize(), CornerSize()); break;
    case rgsLeftDiagonal: line(r.right, r.top, r.left, r.bottom); break;
    case rgsRightDiagonal: line(r.left, r.top, r.right, r.bottom); break;
  }
}

// --- images ------------------------------------------------------------------------

TRgImage::TRgImage() = default;

// Turning it off keeps the size the control has at that moment.
void TRgImage::SetAutoSize(bool on) {
  autoSize_ = on;
  ApplyAutoSize();
}

void TRgImage::SetPicture(const vandrel::Picture& picture) {
  Picture = picture;
  ApplyAutoSize();
}

// Sizes the control so that the picture fills it pixel for pixel at the current zoom: 96 pixels
// store 254 at zoom 100 and 508 at zoom 50. Assigning the Picture field directly does not come
// through here; SetPicture does.
void TRgImage::ApplyAutoSize() {
  if (!autoSize_ || Picture.Width() <= 0 || Picture.Height() <= 0) return;
  const double zoom = (Report() ? Report()->Zoom() : 100) / 100.0;
  ShapeSetStored(*this, TRgPrintableSize::kWidth, Picture.Width() / kShapeScreenPerTenth / zoom);
  ShapeSetStored(*this, TRgPrintableSize::kHeight, Picture.Height() / kShapeScreenPerTenth / zoom);
}

TRgGraphic TRgImage::Graphic(const Rect& bounds) const {
  return ShapePictureGraphic(Picture, bounds, Stretch, Center, Name);
}

void TRgImage::Print(double offsetX, double offsetY) {
  TCustomReport* report = Report();
  if (!report) return;
  TRgReportPrinter* printer = report->Printer();
  if (!printer) return;
  const Rect r = RgControlDeviceRect(*this, *printer, offsetX, offsetY);
  if (report->Exporting()) report->ExportFilter()->AcceptGraphic(r.left, r.top, Graphic(r));
  if (Canvas* canvas = printer->GetCanvas()) RgDrawPicture(*canvas, Picture, r, Stretch, Center, *printer);
  TRgPrintable::Print(offsetX, offsetY);
}

// --- field images ----------------------------------------------------------------------

TRgDBImage::TRgDBImage() = default;

// The range test comes before Field(index), so the -1 of a field that was not found gives false.
bool IsBinaryField(const Dataset* dataSet, int index) {
  return dataSet && index >= 0 && index < dataSet->FieldCount() && dataSet->Field(index).type == FieldType::Blob;
}

vandrel::Picture BinaryFieldPicture(const Dataset* dataSet, int index) {
  vandrel::Picture picture;
  if (!IsBinaryField(dataSet, index)) return picture;
  try {
    const QVariant value = dataSet->Value(index);
    if (!value.isNull()) picture.LoadFromBytes(value.toByteArray());
  } catch (...) {
    // A value that cannot be read or decoded counts as no picture, so one bad record does not stop
    // the print.
    picture.Clear();
  }
  return picture;
}

// The reports:: prefix is needed because the member function hides the free one of the same name.
bool TRgCustomDBImage::IsBinaryField() const { return reports::IsBinaryField(FieldDataSet(), fieldIndex_); }

vandrel::Picture TRgCustomDBImage::FieldPicture() const { return BinaryFieldPicture(FieldDataSet(), fieldIndex_); }

void TRgCustomDBImage::Prepare() {
  TRgPrintable::Prepare();
  const Dataset* dataSet = FieldDataSet();
  fieldIndex_ = dataSet ? dataSet->FieldIndex(DataField.toStdString()) : -1;
}

void TRgCustomDBImage::UnPrepare() {
  fieldIndex_ = -1;
  TRgPrintable::UnPrepare();
}

// An empty picture without Stretch still reaches draw; for TRgDBImage that is RgDrawPicture, which
// returns at once, so the area stays unpainted.
void TRgCustomDBImage::PaintFieldPicture(Canvas* canvas, bool binary, const vandrel::Picture& picture, const Rect& rect,
                                         const std::function<void(Canvas&)>& draw) const {
  if (!canvas || !binary) return;
  canvas->SetBrush(vandrel::Brush{Color, BrushStyle::Solid});
  if (Stretch && picture.IsEmpty())
    canvas->FillRect(rect);
  else
    draw(*canvas);
}

void TRgDBImage::Print(double offsetX, double offsetY) {
  TCustomReport* report = Report();
  if (!report) return;
  // Printing without a prior Prepare would leave the field index at -1 and show no picture.
  if (!Prepared()) Prepare();
  TRgReportPrinter* printer = report->Printer();
  if (!printer) return;
  const Rect r = RgControlDeviceRect(*this, *printer, offsetX, offsetY);
  const bool binary = IsBinaryField();
  // Read once per print and used for both the filter and the canvas.
  const vandrel::Picture picture = binary ? FieldPicture() : vandrel::Picture();
  if (report->Exporting())
    report->ExportFilter()->AcceptGraphic(r.left, r.top, ShapePictureGraphic(picture, r, Stretch, Center, Name));
  PaintFieldPicture(printer->GetCanvas(), binary, picture, r,
                    [&](Canvas& canvas) { RgDrawPicture(canvas, picture, r, Stretch, Center, *printer); });
  TRgPrintable::Print(offsetX, offsetY);
}

// The height is in screen pixels, without zoom: a stored 254 gives 96. A binary field replaces it
// with the current record's picture height, whatever Stretch says.
void TRgDBImage::GetExpandedHeight(int& height) {
  height = RgRound(ShapeStored(*this, TRgPrintableSize::kHeight) * kShapeScreenPerTenth);
  if (IsBinaryField()) height = FieldPicture().Height();
}

}  // namespace vandrel::reports
