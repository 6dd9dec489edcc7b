#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas/SystemColors.h"

namespace vandrel {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  bool operator==(const Size&) const = default;
};

// Left and top inclusive, right and bottom exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  Rect Normalized() const;
  bool operator==(const Rect&) const = default;
};

// A clipping region: the union of its rectangles.
struct Region {
  std::vector<Rect> rects;
};

enum class PenStyle : int { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Clear = 5, InsideFrame = 6 };
enum class BrushStyle : int { Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross };
enum class BkMode : int { Transparent = 1, Opaque = 2 };
enum class PolyFillMode : int { Alternate = 1, Winding = 2 };

struct Pen {
  Color color = 0;
  int width = 1;
  PenStyle style = PenStyle::Solid;
  bool operator==(const Pen&) const = default;
};

struct Brush {
  Color color = 0xFFFFFF;
  BrushStyle style = BrushStyle::Solid;
  bool operator==(const Brush&) const = default;
};

// Heights in device units: a negative height is the em height, a positive one
// the cell height (ascent plus descent), 0 the default size.
struct Font {
  std::string name = "MS Sans Serif";
  int height = -11;
  int weight = 400;    // 400 normal, 700 bold
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int pitch = 0;       // 0 default, 1 fixed, 2 variable
  int charSet = 1;     // stored and recorded; text is Unicode throughout
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  Color color = 0;
  bool operator==(const Font&) const = default;
};

struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  int height = 0;  // ascent + descent
  int internalLeading = 0;
  int averageCharWidth = 0;
};

// Anchor of TextOut: one horizontal and one vertical value, or-ed.
namespace textalign {
constexpr int kLeft = 0, kRight = 2, kCenter = 6, kTop = 0, kBottom = 8, kBaseline = 24;
constexpr int kHorizontalMask = 6, kVerticalMask = 24;
}  // namespace textalign

// Flags of DrawText.
namespace drawtext {
constexpr unsigned kLeft = 0, kCenter = 0x1, kRight = 0x2, kVCenter = 0x4, kBottom = 0x8, kWordBreak = 0x10,
                   kSingleLine = 0x20, kExpandTabs = 0x40, kNoClip = 0x100, kCalcRect = 0x400, kNoPrefix = 0x800;
}

// An off-screen bitmap (32 bits per pixel) that a canvas can be made on and
// that can be drawn onto any canvas. It is opaque, except one made from an
// image with an alpha channel: that keeps its transparency, so a picture
// (a file's or a folder's) shows what lies beneath it wherever it is drawn.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, Color fill = 0xFFFFFF);
  explicit Bitmap(QImage image);
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  bool IsEmpty() const { return image_.isNull() || Width() == 0 || Height() == 0; }
  // Pixels outside the bitmap read as kColorNone and are not written.
  Color Pixel(int x, int y) const;
  void SetPixel(int x, int y, Color color);
  QImage& Image() { return image_; }
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
};

// The drawing surface of the program: the classic device-context model with
// its raster rules. Line end points are exclusive; rectangle outlines lie
// inside their bounds; fills exclude their right and bottom edges; a
// Rectangle drawn with a clear pen fills one pixel less to the right and
// bottom. All coordinates are device units.
//
// The state (pen, brush, font, text anchor, background) lives here; the
// backends draw with it. Save and Restore keep the state and the clip.
class Canvas {
 public:
  Canvas() = default;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  virtual ~Canvas() = default;

  const Pen& GetPen() const { return state_.pen; }
  void SetPen(const Pen& pen) { state_.pen = pen; }
  const Brush& GetBrush() const { return state_.brush; }
  void SetBrush(const Brush& brush) { state_.brush = brush; }
  const Font& GetFont() const { return state_.font; }
  void SetFont(const Font& font) { state_.font = font; }
  int TextAlign() const { return state_.textAlign; }
  void SetTextAlign(int align) { state_.textAlign = align; }
  BkMode GetBkMode() const { return state_.bkMode; }
  void SetBkMode(BkMode mode) { state_.bkMode = mode; }
  Color BkColor() const { return state_.bkColor; }
  void SetBkColor(Color color) { state_.bkColor = color; }
  PolyFillMode GetPolyFillMode() const { return state_.polyFillMode; }
  void SetPolyFillMode(PolyFillMode mode) { state_.polyFillMode = mode; }
  Point PenPos() const { return state_.penPos; }

  void MoveTo(int x, int y);
  // A line from the pen position to (x, y), which is not drawn; the pen
  // position moves there.
  void LineTo(int x, int y);
  // Segments between successive points; the last point is not drawn and the
  // pen position is not used or moved.
  void Polyline(const std::vector<Point>& points);
  // Filled with the brush (by the fill mode) and outlined with the pen.
  void Polygon(const std::vector<Point>& points);
  void Rectangle(const Rect& rect);
  // The brush over the rectangle, without outline.
  void FillRect(const Rect& rect);
  // A one-pixel frame in the brush's colour.
  void FrameRect(const Rect& rect);
  void Ellipse(const Rect& rect);
  void RoundRect(const Rect& rect, int cornerWidth, int cornerHeight);
  void SetPixel(int x, int y, Color color);
  // The pixel's colour, or kColorNone where the backend cannot read back.
  virtual Color GetPixel(int x, int y) const = 0;

  // Text in the font's colour, anchored at (x, y) by the text alignment; an
  // opaque background fills the text's cell in the background colour.
  void TextOut(int x, int y, const std::string& utf8);
  virtual Size TextExtent(const std::string& utf8) const = 0;
  int TextWidth(const std::string& utf8) const { return TextExtent(utf8).cx; }
  int TextHeight(const std::string& utf8) const { return TextExtent(utf8).cy; }
  virtual FontMetrics GetFontMetrics() const = 0;
  // Formatted text in rect, by the drawtext flags. With kCalcRect nothing is
  // drawn and rect's right and bottom are set to the text's extent. Returns the
  // height of the text.
  int DrawText(const std::string& utf8, Rect& rect, unsigned flags);

  virtual void IntersectClipRect(const Rect& rect) = 0;
  virtual void ExcludeClipRect(const Rect& rect) = 0;
  // The region becomes the clip; nullptr removes the clip.
  virtual void SelectClipRegion(const Region* region) = 0;
  void ResetClip() { SelectClipRegion(nullptr); }

  // Returns the new save depth (1 for the first save).
  int Save();
  // A negative index restores relative to the latest save (-1: the latest);
  // a positive one restores that save level. False when there is no such save.
  bool Restore(int index = -1);

  // The source part of the bitmap stretched onto dest.
  void StretchDraw(const Rect& dest, const Bitmap& bitmap, const Rect& source);
  void StretchDraw(const Rect& dest, const Bitmap& bitmap);
  void Draw(int x, int y, const Bitmap& bitmap);
  // As StretchDraw, leaving out the pixels of the transparent colour.
  void DrawTransparent(const Rect& dest, const Bitmap& bitmap, const Rect& source, Color transparent);

  // Pixels per inch of the device, per axis.
  virtual double PixelsPerInchX() const = 0;
  virtual double PixelsPerInchY() const = 0;

 protected:
  struct State {
    Pen pen;
    Brush brush;
    Font font;
    int textAlign = 0;
    BkMode bkMode = BkMode::Opaque;
    Color bkColor = 0xFFFFFF;
    PolyFillMode polyFillMode = PolyFillMode::Alternate;
    Point penPos;
  };
  const State& CurrentState() const { return state_; }

  virtual void DoLine(Point from, Point to) = 0;
  virtual void DoPolyline(const std::vector<Point>& points) = 0;
  virtual void DoPolygon(const std::vector<Point>& points) = 0;
  virtual void DoRectangle(const Rect& rect) = 0;
  virtual void DoFillRect(const Rect& rect) = 0;
  virtual void DoEllipse(const Rect& rect) = 0;
  virtual void DoRoundRect(const Rect& rect, int cornerWidth, int cornerHeight) = 0;
  virtual void DoSetPixel(int x, int y, Color color) = 0;
  virtual void DoTextOut(int x, int y, const std::string& utf8) = 0;
  virtual void DoSave() = 0;
  // levels: how many saved states are dropped (the last of them is restored).
  virtual void DoRestore(int levels) = 0;
  virtual void DoStretchDraw(const Rect& dest, const Bitmap& bitmap, const Rect& source, bool transparent,
                             Color transparentColor) = 0;

 private:
  State state_;
  std::vector<State> saved_;
};

}  // namespace vandrel
