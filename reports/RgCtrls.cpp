/*
 * Draws the frames of report items and keeps band-aligned controls in place. A printable gets its
 * report and band through SetParent; changes of parent, alignment or size then lead to AlignIt,
 * which rewrites the left edge. In a run, Prepare stores the printer, and Print turns the stored
 * position and size into a device rectangle whose sides TRgFrame::PaintIt fills. PaintIt can also
 * hand the sides to an export filter, but Print passes it no report and so only draws.
 */
#include "reports/RgCtrls.h"

#include "reports/RgBand.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

void TRgFrame::SetValue(int side, bool on) {
  switch (side) {
    case kTop: DrawTop = on; break;
    case kBottom: DrawBottom = on; break;
    case kLeft: DrawLeft = on; break;
    case kRight: DrawRight = on; break;
    default: break;
  }
}

bool TRgFrame::GetValue(int side) const {
  switch (side) {
    case kTop: return DrawTop;
    case kBottom: return DrawBottom;
    case kLeft: return DrawLeft;
    case kRight: return DrawRight;
    default: return false;
  }
}

namespace {
// Points are 1/72 inch and an inch is 254 units of 0.1 mm, so at 720 dpi (factor 720/254) a width
// of 2 points gives 20 pixels. A positive width never falls below one pixel, so thin lines stay
// visible at low resolution; 0 and values below -1 give 0, which draws nothing on the canvas.
int LineWidth(int points, double factor) {
  if (points == -1) return 1;
  int width = RgRound(factor / 72 * 254 * points);
  if (width < 1 && points > 0) width = 1;
  return width < 0 ? 0 : width;
}
}  // namespace

int TRgFrame::VerticalWidth(double xFactor) const { return LineWidth(Width, xFactor); }
int TRgFrame::HorizontalWidth(double yFactor) const { return LineWidth(Width, yFactor); }

void TRgFrame::PaintIt(Canvas* canvas, const Rect& rect, double xFactor, double yFactor,
                       const TCustomReport* report) const {
  const int w = VerticalWidth(xFactor);
  const int h = HorizontalWidth(yFactor);
  if (canvas) {
    canvas->SetBrush(Brush{FrameColor, BrushStyle::Solid});
    canvas->SetPen(Pen{FrameColor, 1, Style});
    if (DrawTop && h > 0) canvas->FillRect({rect.left, rect.top, rect.right, rect.top + h});
    if (DrawBottom && h > 0) canvas->FillRect({rect.left, rect.bottom - h, rect.right, rect.bottom});
    if (DrawLeft && w > 0) canvas->FillRect({rect.left, rect.top, rect.left + w, rect.bottom});
    if (DrawRight && w > 0) canvas->FillRect({rect.right - w, rect.top, rect.right, rect.bottom});
    // Leaves a clear brush, so that what is drawn next on this canvas is not filled with the frame
    // color.
    canvas->SetBrush(Brush{FrameColor, BrushStyle::Clear});
  }
  if (!report || !report->Exporting() || !AnyFrame()) return;
  TRgExportFilter& filter = *report->ExportFilter();
  const Pen pen{FrameColor, w, PenStyle::Solid};
  const Brush clear{0xFFFFFF, BrushStyle::Clear};
  // Four sides make one rectangle record; fewer go out as separate lines.
  if (DrawTop && DrawBottom && DrawLeft && DrawRight) {
    filter.AcceptGraphic(rect.left, rect.top, TRgGraphic::Shape(TRgGraphicKind::rgkRectangle, rect, pen, clear));
    return;
  }
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (DrawTop)
    filter.AcceptGraphic(rect.left, rect.top,
                         TRgGraphic::Shape(TRgGraphicKind::rgkHorLine,
                                           {rect.left, rect.top, rect.left + width, rect.top + h}, pen, clear));
  if (DrawBottom)
    filter.AcceptGraphic(rect.left, rect.bottom - h,
                         TRgGraphic::Shape(TRgGraphicKind::rgkHorLine,
                                           {rect.left, rect.bottom, rect.left + width, rect.bottom + h}, pen, clear));
  if (DrawLeft)
    filter.AcceptGraphic(rect.left, rect.top,
                         TRgGraphic::Shape(TRgGraphicKind::rgkVertLine,
                                           {rect.left, rect.top, rect.left + w, rect.top + height}, pen, clear));
  if (DrawRight)
    filter.AcceptGraphic(rect.right - w, rect.top,
                         TRgGraphic::Shape(TRgGraphicKind::rgkVertLine,
                                           {rect.right - w, rect.top, rect.right, rect.top + height}, pen, clear));
}

// ---------------------------------------------------------------------------

TRgPrintable::TRgPrintable() = default;

void TRgPrintable::SetParent(TCustomReport* report, TRgCustomBand* band) {
  report_ = report;
  band_ = band;
  Size.ParentReport = report;
  if (report) Size.SetUnits(report->GetUnits());
  AlignIt();
}

void TRgPrintable::SetAlignment(TRgAlignment alignment) {
  alignment_ = alignment;
  AlignIt();
}

void TRgPrintable::SetAlignToBand(bool on) {
  alignToBand_ = on;
  AlignIt();
}

void TRgPrintable::SizeChanged() { AlignIt(); }

void TRgPrintable::AlignIt() {
  // Writing the left edge below can report a size change, which comes back here through
  // SizeChanged; aligning_ stops that second pass.
  if (!alignToBand_ || aligning_) return;
  aligning_ = true;
  const double width = Size.Stored(TRgPrintableSize::kWidth);
  double left = Size.Stored(TRgPrintableSize::kLeft);
  if (alignment_ == TRgAlignment::taLeftJustify) {
    left = 0;
  } else if (band_) {
    // Without a band the stored left edge is kept for right and center. Centering a width of 335
    // on a band of 1900 gives 1565 / 2 = 782; a control wider than its band gets a negative left
    // edge.
    const double bandWidth = band_->Size.StoredWidth();
    // Whole 0.1 mm, as the integer halving of the layout.
    left = alignment_ == TRgAlignment::taRightJustify
               ? bandWidth - width
               : static_cast<double>(static_cast<long long>(bandWidth - width) / 2);
  }
  // The computed edge is in stored units, so the size is switched to Native for the write and then
  // put back to the unit it had.
  const TRgUnit unit = Size.GetUnits();
  Size.SetUnits(TRgUnit::Native);
  Size.SetLeft(left);
  Size.SetUnits(unit);
  aligning_ = false;
}

void TRgPrintable::Prepare() {
  prepared_ = true;
  printer_ = report_ ? report_->Printer() : nullptr;
}

void TRgPrintable::UnPrepare() { prepared_ = false; }

void TRgPrintable::Print(double offsetX, double offsetY) {
  if (!report_ || !report_->DrawOnCanvas() || !Frame.AnyFrame()) return;
  TRgReportPrinter* printer = report_->Printer();
  if (!printer || !printer->GetCanvas()) return;
  const double left = Size.Stored(TRgPrintableSize::kLeft);
  const double top = Size.Stored(TRgPrintableSize::kTop);
  const Rect rect{printer->XPos(offsetX + left), printer->YPos(offsetY + top),
                  printer->XPos(offsetX + left + Size.Stored(TRgPrintableSize::kWidth)),
                  printer->YPos(offsetY + top + Size.Stored(TRgPrintableSize::kHeight))};
  Frame.PaintIt(printer->GetCanvas(), rect, printer->XFactor(), printer->YFactor());
}

void TRgPrintable::RgNotification(TRgCustomController* sender, TRgNotifyOperation operation) {
  (void)sender;
  // A new band width moves right-aligned and centered controls; the other notices need nothing
  // from the base.
  if (operation == TRgNotifyOperation::rgBandSizeChange) AlignIt();
}

}  // namespace vandrel::reports
