/*
 * Turns the frame-line markers among a band's controls into vertical lines across the band's
 * frame. RgPaintFramelines picks the enabled markers and asks RgFramelineX for each x, then sends
 * the line to the canvas, to the export filter, or to both.
 */
#include "reports/rgFramelines.h"

#include <algorithm>

#include "reports/RgBand.h"
#include "reports/RgExport.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

int RgFramelineX(const TRgFrameline& line, const TRgCustomBand& band, const Rect& frame) {
  // In screen pixels, as the layout places them.
  constexpr double kScreen = kRgScreenPixelsPerInch / 254.0;
  // Stored sizes are tenths of a millimetre, 254 to the inch; each is rounded to whole pixels
  // before the ratio is taken.
  const int bandWidth = RgRound(band.Size.StoredWidth() * kScreen);
  const int left = RgRound(line.Size.Stored(TRgPrintableSize::kLeft) * kScreen);
  const int width = RgRound(line.Size.Stored(TRgPrintableSize::kWidth) * kScreen);
  // A band without width would make the division below fail, so its lines fall on the left edge.
  if (bandWidth <= 0) return frame.left;
  // The marker's middle keeps its proportion: left 100 and width 20 on a 400 pixel band give 220
  // in a frame from 0 to 800.
  return frame.left + RgRound(static_cast<double>(frame.right - frame.left) * (left + width / 2) / bandWidth);
}

void RgPaintFramelines(const TRgCustomBand& band, Canvas* canvas, const Rect& frame, double xFactor,
                       const TCustomReport* report) {
  for (const auto& control : band.Printables()) {
    const auto* line = dynamic_cast<const TRgFrameline*>(control.get());
    if (!line || !line->IsEnabled()) continue;
    const int x = RgFramelineX(*line, band, frame);
    // At least one pixel, so that a thin line does not vanish at a small scale.
    const int width = std::max(1, line->Frame.VerticalWidth(xFactor));
    const Pen pen{line->Frame.FrameColor, width, PenStyle::Solid};
    if (canvas) {
      canvas->SetPen(pen);
      canvas->MoveTo(x, frame.top);
      canvas->LineTo(x, frame.bottom);
    }
    if (report && report->Exporting())
      report->ExportFilter()->AcceptGraphic(
          x, frame.top,
          TRgGraphic::Shape(TRgGraphicKind::rgkVertLine, {x, frame.top, x + width, frame.bottom}, pen,
                            Brush{0xFFFFFF, BrushStyle::Clear}));
  }
}

}  // namespace vandrel::reports
