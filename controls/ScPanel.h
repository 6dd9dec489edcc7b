#pragma once

// The styled panel: state and geometry (TScCustomPanel), its paint routine
// (PaintPanel) and its widget (TScPanel, in ScPanelWidget.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/ScColors.h"
#include "controls/ScCommon.h"
#include "controls/ScFrameController.h"
#include "controls/ScGradient.h"
#include "controls/ScPainting.h"

namespace vandrel {

enum TScGridStyle : int { gsDots = 0, gsDottedLines = 1, gsSolidLines = 2 };
// How a control is placed in its parent; only alBottom and alRight change
// what SetBounds does (the far edge stays).
enum TAlign : int { alNone = 0, alTop, alBottom, alLeft, alRight, alClient };

// The windowed container of the styled controls: a two-level border on
// chosen sides with a band of BorderWidth between, a solid or gradient
// client fill, an optional design grid, an aligned and wrapped caption.
// Group boxes, toolbars and status bars build on it. Setters store a changed
// value and ask the host to repaint (border setters to realign first).
class TScCustomPanel : public TScFramedControl, public IFrameControllerUpdate {
 public:
  TScCustomPanel();
  ~TScCustomPanel() override;

  // ---- Placement and the framework panel's properties ----
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Size changes from the widget; negative sizes count as 0.
  void SetSize(int width, int height);
  TAlign Align = alNone;
  // The bounds a placement request ends in: with alBottom a new height
  // keeps the bottom edge, with alRight a new width keeps the right edge.
  Rect BoundsFor(const Rect& current, int left, int top, int width, int height) const;

  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(const std::string& caption);
  const Font& GetFont() const { return font_; }
  virtual void SetFont(const Font& font);
  TAlignment Alignment() const { return alignment_; }
  virtual void SetAlignment(TAlignment value);
  int BevelWidth() const { return bevelWidth_; }
  virtual void SetBevelWidth(int value);  // at least 1
  int BorderWidth() const { return borderWidth_; }
  virtual void SetBorderWidth(int value);  // at least 0
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);
  bool FullRepaint = true;
  bool DockSite = false;
  bool UseDockManager = true;
  TColor Color() const { return frame_.Color; }
  void SetColor(TColor value) override;
  void SetParentColor(bool value) override;

  // ---- The panel's own properties ----
  TAlignmentVertical AlignmentVertical() const { return alignmentVertical_; }
  virtual void SetAlignmentVertical(TAlignmentVertical value);
  TFrameStyleEx BorderInner() const { return borderInner_; }
  virtual void SetBorderInner(TFrameStyleEx value);
  TFrameStyleEx BorderOuter() const { return borderOuter_; }
  virtual void SetBorderOuter(TFrameStyleEx value);
  TSides BorderSides() const { return borderSides_; }
  virtual void SetBorderSides(TSides value);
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
  bool PaintClientArea() const { return paintClientArea_; }
  virtual void SetPaintClientArea(bool value);
  TScVisualStyle VisualStyle() const { return visualStyle_; }
  virtual void SetVisualStyle(TScVisualStyle value);
  TScGradientColorStyle GradientColorStyle() const { return gradientColorStyle_; }
  virtual void SetGradientColorStyle(TScGradientColorStyle value);
  TColor GradientColorStart() const { return gradientColorStart_; }
  virtual void SetGradientColorStart(TColor value);
  TColor GradientColorStop() const { return gradientColorStop_; }
  virtual void SetGradientColorStop(TColor value);
  TGradientDirection GradientDirection() const { return gradientDirection_; }
  virtual void SetGradientDirection(TGradientDirection value);
  TColor GridColor() const { return gridColor_; }
  virtual void SetGridColor(TColor value);
  TScGridStyle GridStyle() const { return gridStyle_; }
  virtual void SetGridStyle(TScGridStyle value);
  std::uint16_t GridXSize() const { return gridXSize_; }
  virtual void SetGridXSize(std::uint16_t value);
  std::uint16_t GridYSize() const { return gridYSize_; }
  virtual void SetGridYSize(std::uint16_t value);
  bool ShowGrid() const { return showGrid_; }
  virtual void SetShowGrid(bool value);
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool value);
  int TextMargin() const { return textMargin_; }
  virtual void SetTextMargin(int value);
  int TextMarginVertical() const { return textMarginVertical_; }
  virtual void SetTextMarginVertical(int value);
  bool WordWrap() const { return wordWrap_; }
  virtual void SetWordWrap(bool value);
  bool ShowDockClientCaptions = true;
  // Fired at the end of Paint with the canvas painted on.
  std::function<void(Canvas&)> OnPaint;

  // ---- Geometry ----
  Rect GetFullRect() const { return Rect{0, 0, width_, height_}; }
  // Moves rect inwards on each side in BorderSides by the outer and then the
  // inner frame's width, after BorderWidth on all sides when asked.
  virtual Rect ShrinkByBorders(Rect rect, bool includeBorderWidth) const;
  // The client rectangle: the full rectangle inside both frames (a dock site
  // keeps its frames in the client rectangle).
  virtual Rect GetClientRect() const;
  // Where the children go: inside both frames and the border band.
  virtual Rect AdjustClientRect() const;
  virtual Point GetInvalidationMargins() const { return Point{1, 1}; }
  // What a size change repaints: the whole panel (FullRepaint or a caption),
  // or the strips where the right and bottom borders were.
  std::vector<Rect> ResizeInvalidation(int oldWidth, int oldHeight, int newWidth, int newHeight) const;
  virtual GradientColorPair GetGradientColors() const;
  // The flat frame colour and its luminance shift.
  std::pair<TColor, int> GetFlatColorAndAdjustment() const;
  // Grid positions in rect; none for a size of 0.
  std::vector<int> GridColumns(const Rect& rect) const;
  std::vector<int> GridRows(const Rect& rect) const;
  // The caption's rectangle in rect for a text textHeight high, after the
  // margins and the vertical placement.
  Rect CaptionTextRect(const Rect& rect, int textHeight) const;
  // The DrawText flags of the caption (without kCalcRect).
  unsigned CaptionTextFlags() const;

  // ---- Docked clients ----
  // A dock site's clients are docked in code (no window drags one in): each
  // gets a zone of the client area with a 14-pixel grabber showing its
  // caption and a close glyph. Panels aligned top or bottom put the grabber
  // on the left and the zones side by side; others put it on top and stack
  // the zones.
  static constexpr int kGrabberSize = 14;
  bool GrabberOnLeft() const { return Align == alTop || Align == alBottom; }
  std::vector<Rect> DockZones(int clients) const;
  // A zone less its grabber: where the client goes.
  Rect AdjustDockRect(const Rect& zone) const;
  Rect DockGrabberRect(const Rect& zone) const;
  Rect DockCloseRect(const Rect& zone) const;

  // ---- Painting ----
  // The whole panel over GetFullRect.
  virtual void Paint(Canvas& canvas) const;
  virtual void DrawCaptionText(Canvas& canvas, const Rect& rect) const;
  virtual void DrawGrid(Canvas& canvas, const Rect& rect) const;

  // IFrameControllerUpdate
  void ApplyFrameController() override;

  // Retired properties of older stored forms: "FrameSides" and "ThemeAware"
  // are read and dropped, "UseGradients" True selects vsGradient. True when
  // the name is one of them.
  bool ReadRetiredProperty(const std::string& name, const std::string& value);

 protected:
  void Changed() const { Invalidate(); }
  void BordersChanged() const {
    Realign();
    Invalidate();
  }

 private:
  int width_ = 185;
  int height_ = 41;
  std::string caption_;
  Font font_;
  TAlignment alignment_ = taCenter;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  bool enabled_ = true;

  TAlignmentVertical alignmentVertical_ = avCenter;
  TFrameStyleEx borderInner_ = fsNone;
  TFrameStyleEx borderOuter_ = fsRaised;
  TSides borderSides_ = kAllSides;
  TColor borderColor_ = clBtnFace;
  TColor borderHighlight_ = clBtnHighlight;
  TColor borderShadow_ = clBtnShadow;
  TColor flatColor_ = clBtnShadow;
  int flatColorAdjustment_ = 30;
  bool paintClientArea_ = true;
  TScVisualStyle visualStyle_ = vsWinXP;
  TScGradientColorStyle gradientColorStyle_ = gcsSystem;
  TColor gradientColorStart_ = clWhite;
  TColor gradientColorStop_ = clBtnFace;
  TGradientDirection gradientDirection_ = gdHorizontalEnd;
  TColor gridColor_ = clBtnShadow;
  TScGridStyle gridStyle_ = gsDots;
  std::uint16_t gridXSize_ = 8;
  std::uint16_t gridYSize_ = 8;
  bool showGrid_ = false;
  bool transparent_ = false;
  int textMargin_ = 0;
  int textMarginVertical_ = 0;
  bool wordWrap_ = true;
};

// The panel's paint routine: borders, client fill (rounded corners where the
// flat rounded style asks), grid, caption, then OnPaint.
void PaintPanel(Canvas& canvas, const TScCustomPanel& panel);

// The grabber of one docked client: caption (rotated with the grabber on the
// left) and close glyph in the caption colours, active while the client has
// the focus; without ShowDockClientCaptions two plain raised bars.
void PaintDockFrame(Canvas& canvas, const TScCustomPanel& panel, const Rect& zone, const std::string& caption,
                    bool clientFocused);

// The children's enabled states a panel keeps while it is disabled: one entry
// per child, recorded when the panel disables its children, so enabling it
// again leaves a child that was already disabled disabled. Children are
// opaque keys; a child that goes must be dropped with Forget.
class TScEnabledMemory {
 public:
  void Record(const std::vector<std::pair<const void*, bool>>& children);
  // The entry of a child: true (enable it) for a child without one.
  bool ShouldEnable(const void* child) const;
  void Forget(const void* child);
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  std::vector<std::pair<const void*, bool>> entries_;
};

}  // namespace vandrel
