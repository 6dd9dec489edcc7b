/*
 * Paints two-colour gradients on a canvas, with helpers that tile, flip and stretch bitmaps and
 * draw what lies behind a control. PaintGradient sends the two end directions to
 * GradientFillCanvas, which fills the caller's canvas directly; the other directions go through a
 * temporary bitmap in PaintGradientRect. There a strip, box or diagonal painter draws the picture
 * or just a part of it, pixel copies complete the strips and boxes, and the result is drawn once.
 * The strip and box painters step the colour in fixed point and join neighbouring steps of equal
 * colour into one fill.
 */
#include "controls/ScGradient.h"

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

namespace {

// Keeps the canvas's pen and brush across a painter that sets its own.
class PenBrushKeeper {
 public:
  explicit PenBrushKeeper(Canvas& c) : canvas_(c), pen_(c.GetPen()), brush_(c.GetBrush()) {}
  ~PenBrushKeeper() {
    canvas_.SetPen(pen_);
    canvas_.SetBrush(brush_);
  }

 private:
  // The canvas is a reference and must outlive the keeper. Pen and brush are members by value, so
  // what is set in between does not alter what the destructor puts back.
  Canvas& canvas_;
  Pen pen_;
  Brush brush_;
};

// A colour with each channel scaled by 65536, so a change of less than one level per step still
// adds up. The painters divide the channel difference by the step count, which cuts towards zero:
// the sum may end just short of the target but never passes it, and channels stay within 0 to 255.
struct Fixed {
  long r, g, b;
  static Fixed Of(Color c) {
    return {static_cast<long>(RedOf(c)) << 16, static_cast<long>(GreenOf(c)) << 16, static_cast<long>(BlueOf(c)) << 16};
  }
  Color ToColor() const {
    return MakeRGB(static_cast<int>(r >> 16), static_cast<int>(g >> 16), static_cast<int>(b >> 16));
  }
};

// Leaves the brush at this colour, so a painter working on a caller's canvas has to put the old
// one back, as GradientFillCanvas does with PenBrushKeeper.
void Fill(Canvas& canvas, const Rect& r, Color color) {
  canvas.SetBrush({color, BrushStyle::Solid});
  canvas.FillRect(r);
}

}  // namespace

void GradientFillCanvas(Canvas& canvas, TColor startColor, TColor stopColor, const Rect& rect, bool vertical) {
  Rect r = rect.Normalized();
  // vertical describes the bands, not the run: vertical bands follow one another from left to
  // right, so the width gives the number of lines.
  const int n = vertical ? r.Width() : r.Height();
  // n is the divisor in the colour formula below, so an empty rectangle must leave here.
  if (n <= 0 || r.IsEmpty()) return;
  PenBrushKeeper keep(canvas);
  Color a = ColorToRGB(startColor), b = ColorToRGB(stopColor);
  auto at = [&](int i) {
    auto lerp = [&](int ca, int cb) { return ca + (cb - ca) * i / n; };
    return MakeRGB(lerp(RedOf(a), RedOf(b)), lerp(GreenOf(a), GreenOf(b)), lerp(BlueOf(a), BlueOf(b)));
  };
  int i = 0;
  while (i < n) {
    Color c = at(i);
    int j = i + 1;
    while (j < n && at(j) == c) ++j;
    Rect band = vertical ? Rect{r.left + i, r.top, r.left + j, r.bottom} : Rect{r.left, r.top + i, r.right, r.top + j};
    Fill(canvas, band, c);
    i = j;
  }
}

void PaintGradient(Canvas& canvas, const Rect& rect, TGradientDirection direction, TColor startColor, TColor stopColor,
                   int colorStep) {
  if (direction == gdHorizontalEnd || direction == gdVerticalEnd) {
    GradientFillCanvas(canvas, startColor, stopColor, rect, direction == gdVerticalEnd);
    return;
  }
  PaintGradientRect(canvas, rect, direction, startColor, stopColor, colorStep);
}

namespace {

// One pass from position p down to q (1-based positions along the axis),
// from the source colour towards the target.
void LinearPass(Canvas& canvas, int p, int q, bool alongWidth, Color source, Color target) {
  if (p < q) return;
  Fixed c = Fixed::Of(source), t = Fixed::Of(target);
  // Both ends count, and p >= q holds here, so the divisor is at least 1. Position p gets the
  // source colour itself, while q stays one step short of the target.
  const long steps = p - q + 1;
  const long dr = (t.r - c.r) / steps, dg = (t.g - c.g) / steps, db = (t.b - c.b) / steps;
  int pos = p;
  while (pos >= q) {
    Color color = c.ToColor();
    int runTop = pos;  // inclusive
    // The body runs before the test, so each band takes at least one position and the outer loop
    // always advances.
    do {
      c.r += dr;
      c.g += dg;
      c.b += db;
      --pos;
    } while (pos >= q && c.ToColor() == color);
    // Positions pos+1 .. runTop are pixels pos .. runTop-1.
    Rect band = alongWidth ? Rect{pos, 0, runTop, 8} : Rect{0, pos, 8, runTop};
    Fill(canvas, band, color);
  }
}

}  // namespace

void PaintLinearGradientStrip(Canvas& canvas, int length, int center, bool alongWidth, TColor startColor,
                              TColor stopColor) {
  Color start = ColorToRGB(startColor), stop = ColorToRGB(stopColor);
  if (center < 0) {
    LinearPass(canvas, length, 1, alongWidth, stop, start);
  } else {
    // Pixel center is position center + 1 and gets the pure stop colour; from there the colour
    // runs back to start at both ends. With length 10 and center 5 the first pass paints pixels 5
    // to 0, the second pixels 9 to 6.
    LinearPass(canvas, center + 1, 1, alongWidth, stop, start);
    LinearPass(canvas, length, center + 2, alongWidth, start, stop);
  }
}

void PaintBoxGradientQuarter(Canvas& canvas, int width, int height, int insetY, int insetX, TColor startColor,
                             TColor stopColor) {
  Color start = ColorToRGB(startColor), stop = ColorToRGB(stopColor);
  // PaintGradientRect repeats this test to skip the mirroring, because here the whole box is
  // filled and not just a quarter. The two conditions must stay the same.
  if (start == stop || width < 5 || height <= 4) {
    Fill(canvas, {0, 0, width + 1, height + 1}, start);
    return;
  }
  // The last column and row of the quarter, with the middle one included for an odd size: width 11
  // gives 5, width 10 gives 4. MirrorQuarterBlit relies on just these columns being painted.
  const int cx = (width - 1) / 2, cy = (height - 1) / 2;
  const long steps = std::max(cx - insetX, cy - insetY) + 1;
  // The walk goes outwards, from the corner of the core in the stop colour to (0, 0) in about the
  // start colour. An inset enlarges the core: width 20 with insetX 5 has cx 9, so the core begins
  // at column 4.
  long px = static_cast<long>(cx - insetX) << 16, py = static_cast<long>(cy - insetY) << 16;
  const long dx = -px / steps, dy = -py / steps;
  Fixed c = Fixed::Of(stop), t = Fixed::Of(start);
  const long dr = (t.r - c.r) / steps, dg = (t.g - c.g) / steps, db = (t.b - c.b) / steps;
  // Each band is the L between the previous boundary and the next; bands of
  // one colour are painted as one.
  struct Band {
    int x, y;
    Color color;
  };
  std::vector<Band> bands;
  for (long i = 0; i <= steps; ++i) {
    int x = static_cast<int>(px >> 16), y = static_cast<int>(py >> 16);
    Color color = c.ToColor();
    // A joined band takes over the later corner, which lies further out, since its fill must cover
    // all the steps it stands for.
    if (!bands.empty() && bands.back().color == color) {
      bands.back().x = x;
      bands.back().y = y;
    } else {
      bands.push_back({x, y, color});
    }
    px += dx;
    py += dy;
    c.r += dr;
    c.g += dg;
    c.b += db;
  }
  // Outermost first; each inner band paints over the middle of the outer one.
  for (auto it = bands.rbegin(); it != bands.rend(); ++it)
    Fill(canvas, {std::max(it->x, 0), std::max(it->y, 0), cx + 1, cy + 1}, it->color);
}

void PaintDiagonalGradient(Canvas& canvas, int width, int height, TColor sourceColor, TColor targetColor) {
  const int w = std::abs(width), h = height;
  if (w == 0 || h == 0) return;
  const bool mirrored = width < 0;
  auto X = [&](int x) { return mirrored ? w - x : x; };
  // One step per pixel of the diagonal plus one, shared by two sweeps: 3 by 4 gives 6 steps and 3
  // bands in each sweep.
  const long steps =
      static_cast<long>(std::trunc(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h))) + 1;
  const long half = std::max(1L, steps / 2);
  Fixed c = Fixed::Of(ColorToRGB(sourceColor)), t = Fixed::Of(ColorToRGB(targetColor));
  const long dr = (t.r - c.r) / steps, dg = (t.g - c.g) / steps, db = (t.b - c.b) / steps;
  canvas.SetPen({0, 1, PenStyle::Clear});
  // Each call moves the colour on, so it must be called once per band. The second sweep carries on
  // with the colour at which the first one stopped.
  auto bandColor = [&]() {
    Color color = c.ToColor();
    c.r += dr;
    c.g += dg;
    c.b += db;
    return color;
  };
  const long stepX = (static_cast<long>(w) << 16) / half, stepY = (static_cast<long>(h) << 16) / half;
  // The last line is set to the full size because the cut-off step can miss it: w = 10 in 3 steps
  // would end at 9 and leave a gap at the corner.
  auto xs = [&](long k) { return k >= half ? w : static_cast<int>((k * stepX) >> 16); };
  auto ys = [&](long k) { return k >= half ? h : static_cast<int>((k * stepY) >> 16); };
  // First sweep: lines from (0, h - y_k) on the side edge to (x_k, h) on the bottom edge.
  for (long k = 1; k <= half; ++k) {
    Color color = bandColor();
    canvas.SetBrush({color, BrushStyle::Solid});
    canvas.Polygon({{X(0), h - ys(k - 1)}, {X(xs(k - 1)), h}, {X(xs(k)), h}, {X(0), h - ys(k)}});
  }
  // Second sweep: lines from (x_k, 0) on the top edge to (w, h - y_k) on the far side.
  for (long k = 1; k <= half; ++k) {
    Color color = bandColor();
    canvas.SetBrush({color, BrushStyle::Solid});
    canvas.Polygon({{X(xs(k - 1)), 0}, {X(w), h - ys(k - 1)}, {X(w), h - ys(k)}, {X(xs(k)), 0}});
  }
}

void ReplicateStripBlit(Bitmap& bitmap, int x, int y, int targetWidth, int targetHeight, int filledWidth,
                        int filledHeight) {
  QImage& image = bitmap.Image();
  // Works on raw rows of 4 bytes per pixel, so the image must be 32 bits deep. Rows outside the
  // image are skipped and the width is cut to what the image holds at both places.
  auto copy = [&](int sx, int sy, int w, int h, int dx, int dy) {
    for (int row = 0; row < h; ++row) {
      if (sy + row < 0 || sy + row >= image.height() || dy + row < 0 || dy + row >= image.height()) continue;
      int cw = std::min({w, image.width() - sx, image.width() - dx});
      if (cw <= 0 || sx < 0 || dx < 0) continue;
      std::memmove(image.scanLine(dy + row) + 4 * dx, image.constScanLine(sy + row) + 4 * sx,
                   static_cast<size_t>(cw) * 4);
    }
  };
  if (filledWidth < targetWidth) {
    // At least 1, because a covered width of 0 would copy nothing and the loop would never end.
    // From 8 to 30 pixels the covered part grows to 16 and then by the remaining 14.
    int covered = std::max(filledWidth, 1);
    while (covered < targetWidth) {
      int w = std::min(covered, targetWidth - covered);
      copy(x, y, w, filledHeight, x + covered, y);
      covered += w;
    }
  } else if (filledHeight < targetHeight) {
    int covered = std::max(filledHeight, 1);
    while (covered < targetHeight) {
      int h = std::min(covered, targetHeight - covered);
      copy(x, y, filledWidth, h, x, y + covered);
      covered += h;
    }
  }
}

void MirrorQuarterBlit(Bitmap& bitmap, int x, int y, int width, int height) {
  QImage& image = bitmap.Image();
  const int halfWidth = width / 2, halfHeight = height / 2;
  const int leftWidth = width - halfWidth;  // the left half with a middle column
  auto px = [&](int col, int row) -> QRgb* { return reinterpret_cast<QRgb*>(image.scanLine(y + row)) + (x + col); };
  auto inside = [&](int col, int row) {
    return x + col >= 0 && y + row >= 0 && x + col < image.width() && y + row < image.height();
  };
  // The upper half goes down first, middle column included; the second pass then copies
  // full-height columns to the right and needs the lower left to be there. Width 5 flips columns 0
  // to 2 down, then copies 0 and 1 to 4 and 3.
  for (int row = 0; row < halfHeight; ++row)
    for (int col = 0; col < leftWidth; ++col)
      if (inside(col, row) && inside(col, height - 1 - row)) *px(col, height - 1 - row) = *px(col, row);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < halfWidth; ++col)
      if (inside(col, row) && inside(width - 1 - col, row)) *px(width - 1 - col, row) = *px(col, row);
}

void PaintGradientRect(Canvas& canvas, const Rect& rect, TGradientDirection direction, TColor startColor,
                       TColor stopColor, int) {
  const int w = std::abs(rect.right - rect.left), h = std::abs(rect.bottom - rect.top);
  if (w == 0 || h == 0) return;
  Color start = ColorToRGB(startColor), stop = ColorToRGB(stopColor);
  Bitmap bitmap(w, h);
  {
    // The block ends this canvas before the copies below write to the same image's pixels.
    QtCanvas b(&bitmap.Image());
    b.SetPen({0, 1, PenStyle::Clear});
    switch (direction) {
      case gdDiagonalUp:
      case gdDiagonalDown:
        if (start == stop) {
          Fill(b, {0, 0, w, h}, start);
        } else if (direction == gdDiagonalUp) {
          PaintDiagonalGradient(b, w, h, start, stop);
        } else {
          // The negative width puts the origin at the bottom right, where the stop colour starts,
          // so the start colour ends up at the top left.
          PaintDiagonalGradient(b, -w, h, stop, start);
        }
        break;
      case gdHorizontalEnd:
      case gdHorizontalCenter:
        // Paints just an 8-pixel strip; ReplicateStripBlit spreads it over the other axis below.
        PaintLinearGradientStrip(b, h, direction == gdHorizontalCenter ? h / 2 : -1, false, start, stop);
        break;
      case gdVerticalEnd:
      case gdVerticalCenter:
        PaintLinearGradientStrip(b, w, direction == gdVerticalCenter ? w / 2 : -1, true, start, stop);
        break;
      case gdHorizontalBox:
        Fill(b, {0, 0, w, h}, start);
        PaintBoxGradientQuarter(b, w, h, 0, w / 4, start, stop);
        break;
      case gdVerticalBox: PaintBoxGradientQuarter(b, w, h, h / 4, 0, start, stop); break;
      case gdSquareBox:
        Fill(b, {0, 0, w, h}, start);
        PaintBoxGradientQuarter(b, w, h, 0, 0, start, stop);
        break;
      case gdBigSquareBox: PaintBoxGradientQuarter(b, w, h, h / 4, w / 4, start, stop); break;
    }
  }
  switch (direction) {
    case gdHorizontalEnd:
    case gdHorizontalCenter: ReplicateStripBlit(bitmap, 0, 0, w, h, std::min(8, w), h); break;
    case gdVerticalEnd:
    case gdVerticalCenter: ReplicateStripBlit(bitmap, 0, 0, w, h, w, std::min(8, h)); break;
    case gdHorizontalBox:
    case gdVerticalBox:
    case gdSquareBox:
    case gdBigSquareBox:
      if (!(start == stop || w < 5 || h <= 4)) MirrorQuarterBlit(bitmap, 0, 0, w, h);
      break;
    default: break;
  }
  canvas.Draw(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), bitmap);
}

void TileBitmap(Canvas& canvas, const Bitmap& bitmap, const Rect& rect) {
  const int bw = bitmap.Width(), bh = bitmap.Height();
  // A tile without size would give the loops a step of 0, and they would not end.
  if (bw <= 0 || bh <= 0) return;
  for (int y = rect.top; y < rect.bottom; y += bh) {
    const int ch = std::min(bh, rect.bottom - y);
    for (int x = rect.left; x < rect.right; x += bw) {
      const int cw = std::min(bw, rect.right - x);
      // Source and target have the same size, so edge tiles are cut and not squeezed: a 10-pixel
      // tile over 25 pixels draws 10, 10 and 5.
      canvas.StretchDraw({x, y, x + cw, y + ch}, bitmap, {0, 0, cw, ch});
    }
  }
}

void FlipBitmapVertically(Bitmap& bitmap) { bitmap.Image() = bitmap.Image().mirrored(false, true); }

void DrawBitmapTransparentStretched(Canvas& canvas, const Bitmap& bitmap, const Rect& dest, const Rect& source,
                                    TColor transparentColor) {
  canvas.DrawTransparent({0, 0, dest.Width(), dest.Height()}, bitmap, source, transparentColor);
}

void PaintParentImage(const QWidget& control, Canvas& canvas, bool invalidateParent) {
  PaintParentImage(control, canvas, invalidateParent, control.rect());
}

void PaintParentImage(const QWidget& control, Canvas& canvas, bool invalidateParent, const QRect& area) {
  QWidget* parent = control.parentWidget();
  if (!parent) return;
  // The canvas origin in the parent's coordinates. A control at (-5, 10) painted whole has its
  // visible part start at (0, 10), so that part lands at offset (5, 0) in the image.
  const QPoint origin = control.pos() + area.topLeft();
  const QRect behind = control.geometry() & parent->rect() & area.translated(control.pos());
  if (behind.isEmpty()) return;
  QImage image(area.width(), area.height(), QImage::Format_RGB32);
  image.fill(Qt::white);
  parent->render(&image, behind.topLeft() - origin, QRegion(behind),
                 QWidget::DrawWindowBackground);  // its own painting, not its children
  Bitmap bitmap(image);
  const QPoint offset = behind.topLeft() - origin;
  canvas.StretchDraw({offset.x(), offset.y(), offset.x() + behind.width(), offset.y() + behind.height()}, bitmap,
                     {offset.x(), offset.y(), offset.x() + behind.width(), offset.y() + behind.height()});
  // update() only queues the repaint, so the parent is not painted within this call.
  if (invalidateParent) parent->update(behind);
}

}  // namespace vandrel
