#pragma once

// The border and meter controls: state and geometry (TScBorder, TScMeter),
// their painting, and the trapezoid geometry; widgets in ScMeterWidget.h.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/ScCommon.h"
#include "controls/ScFrameController.h"

namespace vandrel {

// A windowless frame (outer border, a band of BorderColor, inner border) over
// its parent; its interior lets the parent show through.
class TScBorder : public TScFramedControl, public IFrameControllerUpdate {
 public:
  TScBorder();
  ~TScBorder() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);  // negative sizes count as 0

  TFrameStyleEx BorderOuter() const { return borderOuter_; }
  virtual void SetBorderOuter(TFrameStyleEx value);
  TFrameStyleEx BorderInner() const { return borderInner_; }
  virtual void SetBorderInner(TFrameStyleEx value);
  TSides BorderSides() const { return borderSides_; }
  virtual void SetBorderSides(TSides value);
  int BorderWidth() const { return borderWidth_; }
  virtual void SetBorderWidth(int value);  // at least 0
  int BevelWidth() const { return bevelWidth_; }
  virtual void SetBevelWidth(int value);  // at least 1
  TColor BorderColor() const { return borderColor_; }
  virtual void SetBorderColor(TColor value);
  TColor BorderHighlight() const { return borderHighlight_; }
  virtual void SetBorderHighlight(TColor value);
  TColor BorderShadow() const { return borderShadow_; }
  virtual void SetBorderShadow(TColor value);
  TColor FlatColor() const { return flatColor_; }
  virtual void SetFlatColor(TColor value);
  int FlatColorAdjustment() const { return flatColorAdjustment_; }
  virtual void SetFlatColorAdjustment(int value);
  TColor Color() const { return frame_.Color; }
  void SetColor(TColor value) override;

  // BorderWidth on all sides, then the outer and inner frames on BorderSides;
  // a rectangle turned inside out becomes (0, 0, 0, 0).
  virtual Rect ShrinkByBorders(Rect rect) const;
  Rect GetClientRect() const { return ShrinkByBorders(Rect{0, 0, width_, height_}); }
  // The colour inside the frame: a border's interior is never painted.
  virtual TColor GetInteriorColor() const { return 0x0000FFFF; }
  // Whether the interior is painted (a meter) or shows the parent (a border).
  virtual bool Opaque() const { return false; }

  virtual void Paint(Canvas& canvas) const;
  // The frame over (0, 0, Width, Height); returns the interior.
  Rect PaintBorder(Canvas& canvas) const;

  void ApplyFrameController() override;

 private:
  int width_ = 50;
  int height_ = 50;
  TFrameStyleEx borderOuter_ = fsGroove;
  TFrameStyleEx borderInner_ = fsNone;
  TSides borderSides_ = kAllSides;
  int borderWidth_ = 0;
  int bevelWidth_ = 1;
  TColor borderColor_ = clBtnFace;
  TColor borderHighlight_ = clBtnHighlight;
  TColor borderShadow_ = clBtnShadow;
  TColor flatColor_ = clBtnShadow;
  int flatColorAdjustment_ = 30;
};

enum TDirection : int { dirUp = 0, dirDown, dirLeft, dirRight };
enum TScMeterType : int { mtNormal = 0, mtBar3D, mtLED };
enum TScMeterShape : int { msRectangular = 0, msTrapezoidal };
enum TTrapDirect : int { tdLargeToSmall = 0, tdSmallToLarge };
enum TTrapShape : int { tsLeft = 0, tsCenter, tsRight };

// Four points: top-left, top-right, bottom-right, bottom-left.
using Quad = std::array<Point, 4>;

// A value between Min and Max shown as a bar, a raised bar or LED segments
// in up to three colour groups, in a rectangle or a trapezoid. Min above Max
// is accepted; the percent then stays in 0..100 and the lit segments in 0..N.
class TScMeter : public TScBorder {
 public:
  TScMeter();

  int Min() const { return min_; }
  virtual void SetMin(int value);  // equal to Max: Max - 1
  int Max() const { return max_; }
  virtual void SetMax(int value);  // equal to Min: Min + 1
  int Value() const { return value_; }
  virtual void SetValue(int value);  // kept between Min and Max
  TDirection Direction() const { return direction_; }
  virtual void SetDirection(TDirection value);
  TScMeterType MeterType() const { return meterType_; }
  virtual void SetMeterType(TScMeterType value);
  TScMeterShape MeterShape() const { return meterShape_; }
  virtual void SetMeterShape(TScMeterShape value);
  TColor BarColor() const { return barColor_; }
  virtual void SetBarColor(TColor value);
  TColor BackColor() const { return backColor_; }
  virtual void SetBackColor(TColor value);
  BrushStyle GetBrushStyle() const { return brushStyle_; }
  virtual void SetBrushStyle(BrushStyle value);
  const Bitmap& GetBitmap() const { return bitmap_; }
  virtual void SetBitmap(const Bitmap& bitmap);
  bool ShowPercent() const { return showPercent_; }
  virtual void SetShowPercent(bool value);
  const Font& GetFont() const { return font_; }
  virtual void SetFont(const Font& font);

  std::uint8_t SegSpacing() const { return segSpacing_; }
  virtual void SetSegSpacing(std::uint8_t value);
  TColor SegOffColor() const { return segOffColor_; }
  virtual void SetSegOffColor(TColor value);
  // Groups 1 to 3; a count is 1 to 255.
  int GetSegCount(int group) const;
  virtual void SetSegCount(int group, int count);
  TColor GetSegColor(int group) const;
  virtual void SetSegColor(int group, TColor color);

  TTrapDirect TrapezoidDir() const { return trapezoidDir_; }
  virtual void SetTrapezoidDir(TTrapDirect value);
  TTrapShape TrapezoidShape() const { return trapezoidShape_; }
  virtual void SetTrapezoidShape(TTrapShape value);
  int TrapezoidMin() const { return trapezoidMin_; }
  virtual void SetTrapezoidMin(int value);

  // (Value - Min) x 100 div (Max - Min), kept in 0..100.
  virtual int GetPercent() const;
  // The number of segments, at least 1, and how many are lit (0..N).
  int SegmentTotal() const;
  int LitSegments() const;

  // The bar's rectangle in the drawing rectangle r: the moving edge for the
  // direction, kept inside r (a full meter fills r in every direction).
  Rect BarRect(const Rect& r) const;
  // The segment rectangles in the drawing rectangle r, first to last.
  std::vector<Rect> SegmentRects(const Rect& r) const;
  // The colour of segment k (0-based).
  TColor SegmentColor(int k) const;

  TColor GetInteriorColor() const override { return backColor_; }
  bool Opaque() const override { return true; }
  void Paint(Canvas& canvas) const override;

 private:
  void PaintBar(Canvas& canvas, const Rect& r, int allowance) const;
  void PaintSegments(Canvas& canvas, const Rect& r, int allowance) const;

  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  TDirection direction_ = dirRight;
  TScMeterType meterType_ = mtLED;
  TScMeterShape meterShape_ = msRectangular;
  TColor barColor_ = clRed;
  TColor backColor_ = clBlack;
  BrushStyle brushStyle_ = BrushStyle::Solid;
  Bitmap bitmap_;
  bool showPercent_ = true;
  Font font_;
  std::uint8_t segSpacing_ = 2;
  TColor segOffColor_ = clBlack;
  std::array<int, 3> segCount_{5, 3, 2};
  std::array<TColor, 3> segColor_{0x008000, 0x00FFFF, 0x0000FF};
  TTrapDirect trapezoidDir_ = tdLargeToSmall;
  TTrapShape trapezoidShape_ = tsCenter;
  int trapezoidMin_ = 6;
};

// ---- Trapezoid geometry ----

// The trapezoid in rect whose narrow end (narrow pixels, at most the width
// across the axis) lies where direction and trapDirect put it.
Quad GetTrapezoidQuad(const Rect& rect, int narrow, TTrapShape shape, TDirection direction, TTrapDirect trapDirect);
// The quad cut to rect along the direction's axis.
Quad ClipQuadToRect(const Quad& quad, const Rect& rect, TDirection direction);
Quad InflateQuad(const Quad& quad, int n);
// Style 1: highlight then shadow; style 2 the reverse.
void DrawBeveledQuad(Canvas& canvas, const Quad& quad, int style, int rings);

}  // namespace vandrel
