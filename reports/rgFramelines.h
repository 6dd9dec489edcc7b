#pragma once

// TRgFrameline: a marker on a band that adds a vertical dividing line to the
// band's frame.

#include "platform/canvas/Canvas.h"
#include "reports/RgCtrls.h"

namespace vandrel::reports {

class TCustomReport;
class TRgCustomBand;

// Prints nothing itself: its place on the band (the middle of its width)
// says where the band's frame gets a vertical line, its Frame the line's
// width and colour.
class TRgFrameline : public TRgPrintable {
 public:
  void Print(double offsetX, double offsetY) override {
    (void)offsetX;
    (void)offsetY;
  }
};

// The x of a frame line inside the frame rectangle (device pixels).
int RgFramelineX(const TRgFrameline& line, const TRgCustomBand& band, const Rect& frame);

// Draws the band's frame lines across the frame rectangle (canvas may be
// none); with an exporting report each also goes to the filter as a
// vertical-line shape.
void RgPaintFramelines(const TRgCustomBand& band, Canvas* canvas, const Rect& frame, double xFactor,
                       const TCustomReport* report);

}  // namespace vandrel::reports
