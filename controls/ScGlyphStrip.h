#pragma once

// Glyph strips of the styled buttons: a bitmap of equal cells side by side
// (up, disabled, pressed, down), drawn with its bottom-left colour left out.

#include "platform/canvas/Canvas.h"

namespace vandrel {

// The cell count a strip implies when its width is a whole multiple of a
// non-zero height: the quotient when it is 1 to 4, else 1. A strip of any
// other shape implies nothing: 0.
int GlyphCountOf(const Bitmap& glyph);

// The size of one cell of a strip of numGlyphs cells (numGlyphs below 1 counts as 1).
Size GlyphCellSize(const Bitmap& glyph, int numGlyphs);

// Draws cell (0-based; a cell beyond the strip draws the first) with its
// top-left at `at`, the strip's bottom-left colour transparent. An empty
// strip draws nothing.
void PaintGlyphCell(Canvas& canvas, Point at, const Bitmap& glyph, int numGlyphs, int cell);

}  // namespace vandrel

namespace vandrel {

class ImageList;

// Draws picture index of list with its top-left at `at`, its transparent
// pixels left out; greyed when not enabled. An index the list lacks draws nothing.
void PaintListImage(Canvas& canvas, Point at, const ImageList& list, int index, bool enabled);

}  // namespace vandrel
