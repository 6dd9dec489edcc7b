#pragma once

// The progress bar: state and geometry (TScCustomProgressBar), its painters,
// and its widget (TScProgressBar, in ScProgressBarWidget.h).

#include <cstdint>
#include <functional>
#include <string>

#include "controls/ScCommon.h"
#include "controls/ScFrameController.h"
#include "controls/ScGradient.h"

namespace vandrel {

enum TBarStyle : int { bsTraditional = 0, bsLED, bsGradient };

// Counts finished parts of a job (PartsComplete of TotalParts), turns them
// into a percentage and draws it as a plain bar with split-colour text, LED
// segments or a gradient bar inside the styled border. PartsComplete stays
// in 0..TotalParts whatever the parts setters are given.
class TScCustomProgressBar : public TScFramedControl, public IFrameControllerUpdate {
 public:
  TScCustomProgressBar();
  ~TScCustomProgressBar() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Placement: a bar taller than wide turns vertical. Negative sizes count as 0.
  void SetSize(int width, int height);

  int PartsComplete() const { return partsComplete_; }
  // Kept in 0..TotalParts; unless loading and with parts to count, Percent
  // follows (rounded, halves to even).
  virtual void SetPartsComplete(int parts);
  int TotalParts() const { return totalParts_; }
  // At least 0; unless loading, starts the count anew (parts and percent 0).
  virtual void SetTotalParts(int total);
  void AdvancePart() { AdvanceParts(1); }
  void AdvanceParts(int count);
  std::uint16_t Percent() const { return percent_; }
  // Fires OnChange and repaints at once; not limited to 100.
  virtual void SetPercent(std::uint16_t percent);

  bool ShowPercent() const { return showPercent_; }
  virtual void SetShowPercent(bool value);
  bool ShowParts() const { return showParts_; }
  virtual void SetShowParts(bool value);
  TBarStyle BarStyle() const { return barStyle_; }
  // LED bars show no text and keep a 1-pixel interior offset.
  virtual void SetBarStyle(TBarStyle value);
  TOrientation Orientation() const { return orientation_; }
  virtual void SetOrientation(TOrientation value);
  TColor BarColor() const { return barColor_; }
  virtual void SetBarColor(TColor value);  // the font takes it too
  TColor BackColor() const { return backColor_; }
  virtual void SetBackColor(TColor value);
  TColor BarColorStop() const { return barColorStop_; }
  virtual void SetBarColorStop(TColor value);
  TColor BackColorStop() const { return backColorStop_; }
  virtual void SetBackColorStop(TColor value);
  TGradientDirection GradientDirection() const { return gradientDirection_; }
  virtual void SetGradientDirection(TGradientDirection value);
  int NumSegments() const { return numSegments_; }
  virtual void SetNumSegments(int value);  // 1 to 100
  std::uint8_t InteriorOffset() const { return interiorOffset_; }
  virtual void SetInteriorOffset(std::uint8_t value);
  const Font& GetFont() const { return font_; }
  virtual void SetFont(const Font& font);

  TFrameStyleEx BorderOuter() const { return borderOuter_; }
  virtual void SetBorderOuter(TFrameStyleEx value);
  TFrameStyleEx BorderInner() const { return borderInner_; }
  virtual void SetBorderInner(TFrameStyleEx value);
  int BorderWidth() const { return borderWidth_; }
  virtual void SetBorderWidth(int value);  // at least 0
  int BevelWidth() const { return bevelWidth_; }
  virtual void SetBevelWidth(int value);  // at least 1
  TColor BorderColor() const { return borderColor_; }
  virtual void SetBorderColor(TColor value);
  TColor FlatColor() const { return flatColor_; }
  virtual void SetFlatColor(TColor value);
  int FlatColorAdjustment() const { return flatColorAdjustment_; }
  virtual void SetFlatColorAdjustment(int value);
  // Visual themes are off: the classic drawing always.
  bool ThemeAware = true;
  bool UseThemes() const { return false; }

  std::function<void(int percent)> OnChange;

  // The rightmost 12 pixels, where a status bar's size grip works through
  // the bar.
  bool InSizeGripZone(int x) const { return x >= width_ - 12 && x < width_; }

  void Paint(Canvas& canvas) const;
  void ApplyFrameController() override;

 private:
  int width_ = 200;
  int height_ = 24;
  int partsComplete_ = 0;
  int totalParts_ = 0;
  std::uint16_t percent_ = 0;
  bool showPercent_ = true;
  bool showParts_ = false;
  TBarStyle barStyle_ = bsTraditional;
  TOrientation orientation_ = orHorizontal;
  TColor barColor_ = clHighlight;
  TColor backColor_ = clWhite;
  TColor barColorStop_ = clHotLight;
  TColor backColorStop_ = clBtnFace;
  TGradientDirection gradientDirection_ = gdHorizontalCenter;
  int numSegments_ = 20;
  std::uint8_t interiorOffset_ = 0;
  Font font_;
  TFrameStyleEx borderOuter_ = fsLowered;
  TFrameStyleEx borderInner_ = fsNone;
  int borderWidth_ = 0;
  int bevelWidth_ = 1;
  TColor borderColor_ = clBtnFace;
  TColor flatColor_ = clBtnShadow;
  int flatColorAdjustment_ = 30;
};

// What the painters need of a bar.
struct ProgressPaint {
  TOrientation orientation = orHorizontal;
  int percent = 0;
  TColor barColor = clHighlight;
  TColor backColor = clWhite;
  bool showText = true;
  bool transparent = false;
  bool showParts = false;
  int complete = 0;
  int total = 0;
  // Gradient painter only.
  TColor barStop = clHotLight;
  TColor backStop = clBtnFace;
  TGradientDirection direction = gdHorizontalCenter;
};

// The bar's text: "complete / total" with parts, else "percent%".
std::string ProgressText(const ProgressPaint& p);
// The done part of r (all of it from 100 percent on).
Rect ProgressDoneRect(const Rect& r, TOrientation orientation, int percent);
void PaintProgressPlain(Canvas& canvas, const Rect& r, const ProgressPaint& p);
void PaintProgressGradient(Canvas& canvas, const Rect& r, const ProgressPaint& p);

// The LED layout along a bar of length L: segment size, count and margin,
// and how many are lit (never more than the count, whatever the percent).
struct SegmentLayout {
  int size = 0;
  int count = 0;
  int margin = 0;
  int lit = 0;
};
SegmentLayout LayoutProgressSegments(int length, int count, int percent);
void PaintProgressSegments(Canvas& canvas, const Rect& r, TOrientation orientation, TColor barColor, TColor backColor,
                           int count, int percent, bool gapped = false);

}  // namespace vandrel
