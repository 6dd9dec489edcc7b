#pragma once

// Gradient fills on the canvas.

#include "controls/ScCommon.h"
#include "platform/canvas/Canvas.h"

class QRect;
class QWidget;

namespace vandrel {

enum TGradientDirection : int {
  gdDiagonalUp = 0,
  gdDiagonalDown = 1,
  gdHorizontalEnd = 2,
  gdHorizontalCenter = 3,
  gdHorizontalBox = 4,
  gdVerticalEnd = 5,
  gdVerticalCenter = 6,
  gdVerticalBox = 7,
  gdSquareBox = 8,
  gdBigSquareBox = 9,
};

// The entry point: the two end directions are a plain two-colour fill (start
// to stop, top to bottom or left to right); the others go to PaintGradientRect.
void PaintGradient(Canvas& canvas, const Rect& rect, TGradientDirection direction, TColor startColor, TColor stopColor,
                   int colorStep = 1);
// The banded painter, through a temporary bitmap of the rectangle's size.
void PaintGradientRect(Canvas& canvas, const Rect& rect, TGradientDirection direction, TColor startColor,
                       TColor stopColor, int colorStep = 1);
// The two-colour fill of the end directions, one band per colour.
void GradientFillCanvas(Canvas& canvas, TColor startColor, TColor stopColor, const Rect& rect, bool vertical);

// Band painters on a bitmap canvas; lengths in pixels.
// Along the height (vertical false: horizontal bands) or the width of an
// 8-pixel strip; center < 0 for an end gradient.
void PaintLinearGradientStrip(Canvas& canvas, int length, int center, bool alongWidth, TColor startColor,
                              TColor stopColor);
void PaintBoxGradientQuarter(Canvas& canvas, int width, int height, int insetY, int insetX, TColor startColor,
                             TColor stopColor);
// width < 0 puts the origin on the right edge.
void PaintDiagonalGradient(Canvas& canvas, int width, int height, TColor sourceColor, TColor targetColor);

// Copies the painted area at (x, y) of filled size over the target size,
// doubling the covered part with each copy.
void ReplicateStripBlit(Bitmap& bitmap, int x, int y, int targetWidth, int targetHeight, int filledWidth,
                        int filledHeight);
// Completes a box gradient whose top-left quarter is painted.
void MirrorQuarterBlit(Bitmap& bitmap, int x, int y, int width, int height);

void TileBitmap(Canvas& canvas, const Bitmap& bitmap, const Rect& rect);
void FlipBitmapVertically(Bitmap& bitmap);
// The source part stretched to the destination's size, drawn at the canvas
// origin without the pixels of the transparent colour.
void DrawBitmapTransparentStretched(Canvas& canvas, const Bitmap& bitmap, const Rect& dest, const Rect& source,
                                    TColor transparentColor);

// Paints the part of the control's parent that lies behind the control (its
// background and its own client painting, without other children) onto the
// canvas at (0, 0), clipped to the parent's client area. Nothing happens for a
// control without parent. With invalidateParent the parent is repainted
// afterwards.
void PaintParentImage(const QWidget& control, Canvas& canvas, bool invalidateParent);
// The same for the part area of the control only (in the control's
// coordinates), painted with area's top left at the canvas origin.
void PaintParentImage(const QWidget& control, Canvas& canvas, bool invalidateParent, const QRect& area);

}  // namespace vandrel
