#pragma once

// PlayEmf: draws a metafile record list onto a painter.

#include <QRectF>

#include <cstdint>
#include <vector>

#include "platform/canvas/Canvas.h"

class QPainter;

namespace vandrel {

struct EmfPlayResult {
  bool validHeader = false;  // the list starts with a header carrying the signature
  bool damaged = false;      // playing stopped at a damaged record
  std::size_t played = 0;    // records drawn or applied
  std::size_t skipped = 0;   // records of unknown type, or known ones the player does not support
};

// Draws a record list onto a canvas in the units it was recorded in. Every
// read is checked: a record that is cut short, whose size runs past the end,
// or whose inner offsets point outside it stops the playing; an unknown record
// is skipped. A list without a valid header draws nothing.
EmfPlayResult PlayEmf(const std::vector<std::uint8_t>& bytes, Canvas& canvas);

// Draws a record list onto a canvas, scaled so that the recorded page (the
// header's bounds) fills target, clipped to target. Pen widths and font
// heights scale with the vertical factor; the canvas's state and clip are
// as before afterwards.
EmfPlayResult PlayEmf(const std::vector<std::uint8_t>& bytes, Canvas& canvas, const Rect& target);

// Draws a record list onto a painter, scaled so that the recorded page (the
// header's bounds) fills target, clipped to target.
EmfPlayResult PlayEmf(const std::vector<std::uint8_t>& bytes, QPainter& painter, const QRectF& target);

}  // namespace vandrel
