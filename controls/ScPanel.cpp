/*
 * Keeps the look and state of a panel with borders, caption, grid and docked clients, works out
 * its geometry and paints it. Setters compare, store and notify; painting reads the stored values
 * back through the getters and draws borders, fill, grid, caption and the paint handler, in that
 * order. Hit and layout rectangles come from the same border widths and styles that are handed to
 * the border painter, so the two must agree. Docked clients get equal zones of the inner area,
 * each with a grabber cut from its left or top edge. A frame controller can overwrite part of the
 * border state, and a small memory object holds the enabled state of children.
 */
#include "controls/ScPanel.h"

#include <algorithm>

#include "controls/ScPainting.h"

namespace vandrel {

TScCustomPanel::TScCustomPanel() {
  // Written straight into the field, since SetColor would also clear ParentColor and send a change
  // notification.
  frame_.Color = clBtnFace;
  font_.color = clBtnText;
}

TScCustomPanel::~TScCustomPanel() {
  // Takes the panel out of the controller's list, so that the controller does not keep a pointer
  // to a destroyed panel.
  if (FrameController()) FrameController()->RemoveControl(this);
}

// Negative sizes are stored as 0, so the full rectangle cannot be inverted.
void TScCustomPanel::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
}

// A bottom- or right-aligned panel keeps its far edge in place when its size changes, and the
// passed top or left is then overridden. With a current top of 100 and height of 40, a new height
// of 60 gives top = 100 + 40 - 60 = 80, and the bottom stays at 140.
Rect TScCustomPanel::BoundsFor(const Rect& current, int left, int top, int width, int height) const {
  if (Align == alBottom && height != current.Height()) top = current.top + current.Height() - height;
  if (Align == alRight && width != current.Width()) left = current.left + current.Width() - width;
  return Rect{left, top, left + width, top + height};
}

// Each setter: nothing for an equal value, else store and repaint.

VANDREL_SC_SETTER(TScCustomPanel, Alignment, alignment_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, Enabled, enabled_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, AlignmentVertical, alignmentVertical_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, BorderInner, borderInner_, BordersChanged)
VANDREL_SC_SETTER(TScCustomPanel, BorderOuter, borderOuter_, BordersChanged)
VANDREL_SC_SETTER(TScCustomPanel, BorderSides, borderSides_, BordersChanged)
VANDREL_SC_SETTER(TScCustomPanel, BorderColor, borderColor_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, BorderHighlight, borderHighlight_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, BorderShadow, borderShadow_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, FlatColor, flatColor_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, FlatColorAdjustment, flatColorAdjustment_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, PaintClientArea, paintClientArea_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, VisualStyle, visualStyle_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, GradientColorStyle, gradientColorStyle_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, GradientColorStart, gradientColorStart_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, GradientColorStop, gradientColorStop_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, GradientDirection, gradientDirection_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, GridColor, gridColor_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, GridStyle, gridStyle_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, GridXSize, gridXSize_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, GridYSize, gridYSize_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, ShowGrid, showGrid_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, Transparent, transparent_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, TextMargin, textMargin_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, TextMarginVertical, textMarginVertical_, Changed)
VANDREL_SC_SETTER(TScCustomPanel, WordWrap, wordWrap_, Changed)

void TScCustomPanel::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}

void TScCustomPanel::SetFont(const Font& font) {
  if (font == font_) return;
  font_ = font;
  Changed();
}

void TScCustomPanel::SetBevelWidth(int value) {
  // Clamped before the comparison, so asking for 0 while the width is already 1 counts as no
  // change.
  value = std::max(1, value);
  if (StoreChanged(bevelWidth_, value)) BordersChanged();
}

void TScCustomPanel::SetBorderWidth(int value) {
  value = std::max(0, value);
  if (StoreChanged(borderWidth_, value)) BordersChanged();
}

void TScCustomPanel::SetColor(TColor value) {
  if (value == frame_.Color) return;
  frame_.Color = value;
  // A colour of the panel's own ends the inheritance from the parent. Callers that set both
  // properties must therefore set ParentColor last.
  frame_.ParentColor = false;
  Changed();
}

void TScCustomPanel::SetParentColor(bool value) {
  if (value == frame_.ParentColor) return;
  frame_.ParentColor = value;
  // Assigns the field directly because SetColor would switch ParentColor off again. Without a host
  // the present colour stays.
  if (value && Host()) frame_.Color = Host()->ParentColor();
  Changed();
}

// ---- Geometry ----

Rect TScCustomPanel::ShrinkByBorders(Rect r, bool includeBorderWidth) const {
  // The border width is taken from all four sides, whichever sides are drawn; the frames below
  // count just for the sides in borderSides_.
  if (includeBorderWidth) {
    r.left += borderWidth_;
    r.top += borderWidth_;
    r.right -= borderWidth_;
    r.bottom -= borderWidth_;
  }
  // Both frames are drawn on the same sides, so their widths add up: fsFlat outside (1) and a
  // two-pixel style inside (2) take 3 pixels from each drawn side. The result is not clamped, so a
  // very small panel can yield an inverted rectangle.
  const int w = FrameStyleWidth(borderOuter_, bevelWidth_) + FrameStyleWidth(borderInner_, bevelWidth_);
  if (borderSides_ & sdLeft) r.left += w;
  if (borderSides_ & sdTop) r.top += w;
  if (borderSides_ & sdRight) r.right -= w;
  if (borderSides_ & sdBottom) r.bottom -= w;
  return r;
}

// A dock site reports its whole surface here and has its frames deducted in AdjustClientRect
// instead. Either way the frames are subtracted once, and both kinds of panel end with the same
// inner area.
Rect TScCustomPanel::GetClientRect() const { return DockSite ? GetFullRect() : ShrinkByBorders(GetFullRect(), false); }

Rect TScCustomPanel::AdjustClientRect() const {
  Rect r = GetClientRect();
  r.left += borderWidth_;
  r.top += borderWidth_;
  r.right -= borderWidth_;
  r.bottom -= borderWidth_;
  if (DockSite) r = ShrinkByBorders(r, false);
  return r;
}

std::vector<Rect> TScCustomPanel::ResizeInvalidation(int oldWidth, int oldHeight, int newWidth, int newHeight) const {
  const Rect old{0, 0, oldWidth, oldHeight};
  // The caption is laid out from the panel's rectangle, so a resize can move it; the union of the
  // old and new sizes is then repainted.
  if (FullRepaint || !caption_.empty())
    return {Rect{0, 0, std::max(oldWidth, newWidth), std::max(oldHeight, newHeight)}};
  // The strips are measured in the old size and cover the place where the old right and bottom
  // borders were drawn, widened by the margins. For a width of 100 with 2 pixels of border on the
  // right and no margin, the strip runs from 98 to 100. A dimension that did not change adds no
  // strip.
  const Rect inner = ShrinkByBorders(old, true);
  const Point margins = GetInvalidationMargins();
  std::vector<Rect> strips;
  if (newWidth != oldWidth) strips.push_back(Rect{inner.right - margins.x, 0, oldWidth, oldHeight});
  if (newHeight != oldHeight) strips.push_back(Rect{0, inner.bottom - margins.y, oldWidth, oldHeight});
  return strips;
}

GradientColorPair TScCustomPanel::GetGradientColors() const {
  if (gradientColorStyle_ == gcsCustom) return GradientColorPair{gradientColorStart_, gradientColorStop_};
  return GetGradientColorPair(gradientColorStyle_);
}

std::pair<TColor, int> TScCustomPanel::GetFlatColorAndAdjustment() const {
  // A preset gradient brings its own frame colour, used unshifted; FlatColor and its adjustment
  // apply to custom gradients and to the other visual styles.
  if (visualStyle_ == vsGradient && gradientColorStyle_ != gcsCustom)
    return {GetFlatFrameColor(gradientColorStyle_), 0};
  return {flatColor_, flatColorAdjustment_};
}

namespace {
std::vector<int> GridPositions(int from, int length, int size) {
  std::vector<int> positions;
  // A size of 0 would divide by zero in the loop bound, so such a grid has no lines.
  if (size <= 0 || length <= 0) return positions;
  // Each position is the last pixel of a full cell. From 0 with length 20 and size 8 there are 20
  // / 8 = 2 positions, 7 and 15; the partial cell at the end gets none.
  for (int i = 1; i <= length / size; ++i) positions.push_back(from + i * size - 1);
  return positions;
}
}  // namespace

std::vector<int> TScCustomPanel::GridColumns(const Rect& r) const {
  return GridPositions(r.left, r.Width(), gridXSize_);
}
std::vector<int> TScCustomPanel::GridRows(const Rect& r) const { return GridPositions(r.top, r.Height(), gridYSize_); }

unsigned TScCustomPanel::CaptionTextFlags() const {
  unsigned flags = drawtext::kExpandTabs | drawtext::kVCenter;
  if (wordWrap_) flags |= drawtext::kWordBreak;
  switch (alignment_) {
    case taLeftJustify: flags |= drawtext::kLeft; break;
    case taRightJustify: flags |= drawtext::kRight; break;
    case taCenter: flags |= drawtext::kCenter; break;
  }
  return flags;
}

Rect TScCustomPanel::CaptionTextRect(const Rect& rect, int h) const {
  Rect r{rect.left + textMargin_, rect.top + textMarginVertical_, rect.right - textMargin_,
         rect.bottom - textMarginVertical_};
  switch (alignmentVertical_) {
    case avTop:
      // The bottom is pulled up just for text shorter than the box; taller text keeps the box as
      // its limit.
      if (r.top + h < r.bottom) r.bottom = r.top + h;
      break;
    case avCenter:
      // For a box from 0 to 30 and h = 10, the top becomes 10 and the bottom 20. Text of height 40
      // gives top -5 and leaves the bottom at 30, so it overhangs at the top.
      r.top = (r.top + r.bottom - h) / 2;  // truncating toward zero
      if (r.top + h < r.bottom) r.bottom = r.top + h;
      break;
    case avBottom: {
      // With a bottom of 30 and h = 10 the text starts at 19, one pixel higher than an exact fit.
      // Text too tall for the box starts at the box's top instead of above it.
      const int t = r.bottom - h - 1;
      if (t > r.top) r.top = t;
      break;
    }
  }
  return r;
}

// ---- Painting ----

void TScCustomPanel::Paint(Canvas& canvas) const { PaintPanel(canvas, *this); }

void TScCustomPanel::DrawCaptionText(Canvas& canvas, const Rect& rect) const {
  if (caption_.empty()) return;
  canvas.SetFont(font_);
  const unsigned flags = CaptionTextFlags();
  // The measuring call takes its rectangle by reference, so it gets a scratch copy; just the
  // returned height is used to place the text. The font has to be selected before this, as the
  // height depends on it.
  Rect measure{rect.left + textMargin_, rect.top + textMarginVertical_, rect.right - textMargin_,
               rect.bottom - textMarginVertical_};
  const int h = DrawFormattedText(canvas, caption_, measure, flags | drawtext::kCalcRect);
  Rect r = CaptionTextRect(rect, h);
  Brush brush = canvas.GetBrush();
  brush.style = BrushStyle::Clear;
  canvas.SetBrush(brush);
  // The text lies on the panel's own fill, without a box of the canvas's
  // background colour.
  const BkMode bkMode = canvas.GetBkMode();
  canvas.SetBkMode(BkMode::Transparent);
  // Swapping the font after measuring is fine because it differs in colour alone, so the height
  // still holds.
  if (!enabled_) {
    Font font = font_;
    font.color = syscolor::Value(syscolor::kGrayText);
    canvas.SetFont(font);
  }
  DrawFormattedText(canvas, caption_, r, flags);
  canvas.SetBkMode(bkMode);
}

void TScCustomPanel::DrawGrid(Canvas& canvas, const Rect& rect) const {
  const std::vector<int> xs = GridColumns(rect), ys = GridRows(rect);
  switch (gridStyle_) {
    case gsDots:
      for (int x : xs)
        for (int y : ys) canvas.SetPixel(x, y, gridColor_);
      break;
    case gsDottedLines:
      // Dots sit on every second pixel, starting one pixel in: for a span from 0 to 6 they fall on
      // 1, 3 and 5.
      for (int x : xs)
        for (int y = rect.top + 1; y < rect.bottom; y += 2) canvas.SetPixel(x, y, gridColor_);
      for (int y : ys)
        for (int x = rect.left + 1; x < rect.right; x += 2) canvas.SetPixel(x, y, gridColor_);
      break;
    case gsSolidLines:
      canvas.SetPen(Pen{gridColor_, 1, PenStyle::Solid});
      for (int x : xs) {
        canvas.MoveTo(x, rect.top);
        canvas.LineTo(x, rect.bottom);
      }
      for (int y : ys) {
        canvas.MoveTo(rect.left, y);
        canvas.LineTo(rect.right, y);
      }
      break;
  }
}

void PaintPanel(Canvas& canvas, const TScCustomPanel& panel) {
  Rect r = panel.GetFullRect();
  const auto [flatColor, adjustment] = panel.GetFlatColorAndAdjustment();
  BorderLayers layers;
  layers.outerStyle = panel.BorderOuter();
  layers.innerStyle = panel.BorderInner();
  layers.borderWidth = panel.BorderWidth();
  layers.sides = panel.BorderSides();
  layers.bevelWidth = panel.BevelWidth();
  layers.borderColor = panel.BorderColor();
  layers.highlightColor = panel.BorderHighlight();
  layers.shadowColor = panel.BorderShadow();
  layers.flatColor = flatColor;
  layers.flatColorAdjustment = adjustment;
  layers.interiorColor = panel.Color();
  layers.parentColor = panel.Host() ? panel.Host()->ParentColor() : clBtnFace;
  layers.transparent = panel.Transparent();
  layers.cutInnerCorners = false;
  // From here on r is the area inside the borders; the grid and the caption are laid out in it.
  r = PaintBorderLayers(canvas, r, layers);

  if (!panel.Transparent() && panel.PaintClientArea()) {
    // The fill touches a rounded frame in two cases: the inner frame is rounded, or the outer one
    // is and neither an inner frame nor a border width lies between.
    const bool rounded =
        (panel.BorderOuter() == fsFlatRounded && panel.BorderInner() == fsNone && panel.BorderWidth() == 0) ||
        panel.BorderInner() == fsFlatRounded;
    const TSides sides = panel.BorderSides();
    Rect fill = r;
    if (rounded) {
      // Grows the fill by one pixel on each drawn side so that it reaches under the rounded
      // frame's inner edge. It changes a copy, so the grid and caption keep the unexpanded area.
      if (sides & sdLeft) --fill.left;
      if (sides & sdTop) --fill.top;
      if (sides & sdRight) ++fill.right;
      if (sides & sdBottom) ++fill.bottom;
    }
    if (panel.VisualStyle() == vsGradient) {
      const GradientColorPair colors = panel.GetGradientColors();
      PaintGradient(canvas, fill, panel.GradientDirection(), colors.start, colors.stop, 1);
    } else {
      canvas.SetBrush(Brush{panel.Color(), BrushStyle::Solid});
      canvas.FillRect(fill);
    }
    // The grown fill has square corners, so the corner pixels are put back in the shifted frame
    // colour. A corner is set when both sides meeting there are drawn, and an empty fill has no
    // corner to set.
    if (rounded && !fill.IsEmpty()) {
      const TColor corner = ShiftColorLuminance(flatColor, adjustment);
      if ((sides & sdLeft) && (sides & sdTop)) canvas.SetPixel(fill.left, fill.top, corner);
      if ((sides & sdRight) && (sides & sdTop)) canvas.SetPixel(fill.right - 1, fill.top, corner);
      if ((sides & sdRight) && (sides & sdBottom)) canvas.SetPixel(fill.right - 1, fill.bottom - 1, corner);
      if ((sides & sdLeft) && (sides & sdBottom)) canvas.SetPixel(fill.left, fill.bottom - 1, corner);
    }
  }
  if (panel.ShowGrid()) panel.DrawGrid(canvas, r);
  canvas.SetBrush(Brush{canvas.GetBrush().color, BrushStyle::Clear});
  panel.DrawCaptionText(canvas, r);
  // Drawing a caption leaves the brush clear, so it is made solid again before the handler runs.
  // The handler comes last and can draw over everything else.
  canvas.SetBrush(Brush{canvas.GetBrush().color, BrushStyle::Solid});
  if (panel.OnPaint) panel.OnPaint(canvas);
}

// ---- Docked clients ----

std::vector<Rect> TScCustomPanel::DockZones(int clients) const {
  std::vector<Rect> zones;
  const Rect area = AdjustClientRect();
  if (clients <= 0 || area.IsEmpty()) return zones;
  const bool across = GrabberOnLeft();
  const int length = across ? area.Width() : area.Height();
  for (int i = 0; i < clients; ++i) {
    // Multiplying before dividing spreads the rounding remainder, and neighbours compute their
    // shared edge from the same expression, so zones neither overlap nor leave gaps. A length of
    // 100 for 3 clients gives 0 to 33, 33 to 66 and 66 to 100.
    const int from = length * i / clients, to = length * (i + 1) / clients;
    zones.push_back(across ? Rect{area.left + from, area.top, area.left + to, area.bottom}
                           : Rect{area.left, area.top + from, area.right, area.top + to});
  }
  return zones;
}

// The client's part of a zone is what remains beside or below the grabber. In a zone smaller than
// the grabber the edge stops at the far side, giving an empty rectangle instead of an inverted
// one.
Rect TScCustomPanel::AdjustDockRect(const Rect& zone) const {
  Rect r = zone;
  if (GrabberOnLeft())
    r.left = std::min(r.right, r.left + kGrabberSize);
  else
    r.top = std::min(r.bottom, r.top + kGrabberSize);
  return r;
}

Rect TScCustomPanel::DockGrabberRect(const Rect& zone) const {
  return GrabberOnLeft() ? Rect{zone.left, zone.top, zone.left + kGrabberSize, zone.bottom}
                         : Rect{zone.left, zone.top, zone.right, zone.top + kGrabberSize};
}

Rect TScCustomPanel::DockCloseRect(const Rect& zone) const {
  return GrabberOnLeft() ? Rect{zone.left + 1, zone.top + 1, zone.left + kGrabberSize - 2, zone.top + 12}
                         : Rect{zone.right - kGrabberSize - 1, zone.top + 1, zone.right - 2, zone.top + 12};
}

void PaintDockFrame(Canvas& canvas, const TScCustomPanel& panel, const Rect& zone, const std::string& caption,
                    bool clientFocused) {
  const Rect g = panel.DockGrabberRect(zone);
  if (!panel.ShowDockClientCaptions) {
    // Two raised bars along the grabber.
    for (int i = 0; i < 2; ++i) {
      // Each bar is 3 pixels thick and the step is 4, so the bars lie at offsets 3 to 6 and 7 to
      // 10 with one pixel between them.
      const Rect bar = panel.GrabberOnLeft() ? Rect{g.left + 3 + 4 * i, g.top + 2, g.left + 6 + 4 * i, g.bottom - 2}
                                             : Rect{g.left + 2, g.top + 3 + 4 * i, g.right - 2, g.top + 6 + 4 * i};
      PaintBevel(canvas, bar, clBtnHighlight, clBtnShadow, 1, kAllSides);
    }
    return;
  }
  canvas.Save();
  // Keeps a long caption from running out of the grabber into the client; Restore lifts the clip
  // again.
  canvas.IntersectClipRect(g);
  const TColor back = syscolor::Value(clientFocused ? syscolor::kActiveCaption : syscolor::kInactiveCaption);
  const TColor text = syscolor::Value(clientFocused ? syscolor::kCaptionText : syscolor::kInactiveCaptionText);
  canvas.SetBrush(Brush{back, BrushStyle::Solid});
  canvas.FillRect(g);
  Font font;
  font.name = "Verdana";
  font.height = -11;  // 8 points
  font.color = text;
  canvas.SetBrush(Brush{back, BrushStyle::Clear});
  if (panel.GrabberOnLeft()) {
    canvas.SetFont(CreateRotatedFont(font, 90));
    canvas.SetTextAlign(textalign::kLeft | textalign::kBaseline);
    // The rotated text is anchored near the bottom and runs upward, with its baseline close to the
    // grabber's right edge.
    canvas.TextOut(g.right - 2, g.bottom - 3, caption);
  } else {
    canvas.SetFont(font);
    canvas.SetTextAlign(textalign::kLeft | textalign::kTop);
    canvas.TextOut(g.left + 2, g.top, caption);
  }
  canvas.Restore();
  // Painted after the caption, so the cross stays visible where a long caption reaches it. It uses
  // the caption's text colour to stand out from the same background.
  PaintCloseCross(canvas, panel.DockCloseRect(zone), text, false, true);
}

// ---- Frame controller and retired properties ----

void TScCustomPanel::ApplyFrameController() {
  TScFrameController* controller = FrameController();
  // Without a controller, or while its model's frame is not visible, the panel keeps its own
  // settings.
  if (!controller || !controller->Model().FrameVisible) return;
  const FrameModel& model = controller->Model();
  const TScFrameControllerNotifications mask = FrameControllerNotifications();
  // The mask holds one bit per property, at the position of its enumerator: member 3 is tested as
  // (mask >> 3) & 1.
  auto on = [mask](int member) { return (mask >> member) & 1u; };
  if (on(fcpFrameStyle)) borderOuter_ = model.FrameStyle;
  if (on(fcpFrameSides)) borderSides_ = model.FrameSides;
  if (on(fcpFrameColor)) {
    flatColor_ = model.FrameColor;
    // Drops any earlier shift, which was meant for the panel's previous frame colour.
    flatColorAdjustment_ = 0;
  }
  if (on(fcpColor)) SetColor(model.Color);
  // Has to follow SetColor, which clears ParentColor when the colour changes.
  if (on(fcpParentColor)) SetParentColor(model.ParentColor);
  // Derived after both setters, because taking the parent's colour may have replaced the model's;
  // the bevel shades then match the colour in effect.
  if (on(fcpColor)) {
    borderHighlight_ = LightenColor(Color(), 100);
    borderShadow_ = DarkenColor(Color(), 50);
  }
  Invalidate();
}

// Returns true when the name was consumed, even if its value had no effect, and false for a name
// it does not know. A UseGradients value other than the accepted true forms leaves the visual
// style as it is.
bool TScCustomPanel::ReadRetiredProperty(const std::string& name, const std::string& value) {
  if (name == "FrameSides" || name == "ThemeAware") return true;  // read and dropped
  if (name == "UseGradients") {
    if (value == "True" || value == "true" || value == "1") SetVisualStyle(vsGradient);
    return true;
  }
  return false;
}

// ---- Enabled-state memory ----

void TScEnabledMemory::Record(const std::vector<std::pair<const void*, bool>>& children) { entries_ = children; }

// A child that was not recorded, such as one added after the snapshot, counts as enabled.
bool TScEnabledMemory::ShouldEnable(const void* child) const {
  for (const auto& [key, enabled] : entries_)
    if (key == child) return enabled;
  return true;
}

// Children are known by address alone, so an entry for a destroyed child could match a new object
// at the same address. Forgetting an unknown child does nothing.
void TScEnabledMemory::Forget(const void* child) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [child](const auto& e) { return e.first == child; }),
                 entries_.end());
}

}  // namespace vandrel
