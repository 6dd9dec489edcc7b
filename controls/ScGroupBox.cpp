/*
 * Keeps the state of a group box with a caption and an optional check box, works out its geometry
 * and paints it. Paint first lays out the caption, which stores captionRect_; the frame, the
 * caption, the check box and the mouse hit tests then all work from that rectangle, so hit tests
 * reflect the last layout. Mouse and space bar input passes through the hot, pressed and tracking
 * flags and ends in ToggleChecked. SetChecked then enables or disables the host's children, if
 * that is switched on, and fires OnCheckBoxClick.
 */
#include "controls/ScGroupBox.h"

#include <algorithm>

#include "controls/ScPainting.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

TScCustomGroupBox::TScCustomGroupBox() {
  SetBorderOuter(fsNone);
  SetBorderInner(fsNone);
  SetAlignment(taLeftJustify);
  SetAlignmentVertical(avTop);
  SetSize(Width(), 105);
  // Assigned directly, so captionFontChanged_ stays false and a later SetFont still reaches the
  // caption.
  captionFont_ = GetFont();
}

void TScCustomGroupBox::SetGroupStyle(TScGroupBoxStyle value) {
  if (StoreChanged(groupStyle_, value)) BordersChanged();
}

void TScCustomGroupBox::SetBannerHeight(int value) {
  // Limited before the comparison, so a negative value on a height of 0 changes nothing. 0 means
  // that the bar's height follows the caption text.
  value = std::max(0, value);
  if (StoreChanged(bannerHeight_, value)) BordersChanged();
}

void TScCustomGroupBox::SetCaptionFont(const Font& font) {
  captionFont_ = font;
  // Set even when the font equals the current one; from here on SetFont leaves the caption font
  // alone.
  captionFontChanged_ = true;
  Changed();
}

void TScCustomGroupBox::SetFont(const Font& font) {
  TScCustomPanel::SetFont(font);
  if (!captionFontChanged_) captionFont_ = font;
  Changed();
}

void TScCustomGroupBox::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  if (showCheckBox_ && enableControlsOnCheck_ && Host()) Host()->EnableChildren(value);
  Changed();
  // Fired last, so the handler finds the new state and the children already switched.
  if (OnCheckBoxClick) OnCheckBoxClick();
}

void TScCustomGroupBox::SetEnableControlsOnCheck(bool value) {
  if (value == enableControlsOnCheck_) return;
  enableControlsOnCheck_ = value;
  // Switching this on applies the current check state at once; switching it off leaves the
  // children as they are.
  if (value && showCheckBox_ && Host()) Host()->EnableChildren(checked_);
}

void TScCustomGroupBox::SetShowCheckBox(bool value) {
  if (value == showCheckBox_) return;
  showCheckBox_ = value;
  tabStop_ = value;
  // Hiding the check box does not enable the children again.
  if (showCheckBox_ && enableControlsOnCheck_ && !checked_ && Host()) Host()->EnableChildren(false);
  Changed();
}

// ---- Geometry ----

Rect TScCustomGroupBox::ClientRectFor(int h) const {
  Rect r = TScCustomPanel::AdjustClientRect();
  auto deflate = [&r](int n) {
    r.left += n;
    r.top += n;
    r.right -= n;
    r.bottom -= n;
  };
  // With h = 16 the half height is 7: a border width of 10 gives 7, a border width of 0 gives the
  // full 16.
  const int standardTop = h / 2 - 1 < BorderWidth() ? h / 2 - 1 : h - BorderWidth();
  switch (groupStyle_) {
    case gsStandard:
      r.top += standardTop;
      deflate(2);
      break;
    case gsCustom:
      r.top += Caption().empty() ? 0 : h;
      deflate(2);
      break;
    case gsTopLine: r.top += h; break;
    case gsFlat:
      r.top += standardTop;
      deflate(1);
      break;
    // For equal text heights this leaves two pixels below the bar of CaptionRectFor: text 16 high
    // makes a bar of 22 and puts the children at 24.
    case gsBanner: r.top += bannerHeight_ > 0 ? bannerHeight_ : h + 8; break;
    case gsUnderline: r.top += h + 4; break;
  }
  return r;
}

Rect TScCustomGroupBox::AdjustClientRect() const { return ClientRectFor(MeasureText(GetFont(), "Yy").cy); }

Rect TScCustomGroupBox::CaptionRectFor(Size text) const {
  if (Caption().empty() || groupStyle_ == gsCustom) return Rect{};
  int cx = text.cx;
  const int cy = text.cy;
  // The check box and a gap of 4 widen the caption by 17. In a box 200 wide, text of 60 by 14 in
  // gsFlat then covers x from 8 to 85, or from 115 to 192 when reading right to left.
  if (showCheckBox_) cx += kCheckBoxSize + 4;
  const int w = Width();
  switch (groupStyle_) {
    case gsStandard:
    case gsFlat: return RightToLeft ? Rect{w - cx - 8, 0, w - 8, cy} : Rect{8, 0, 8 + cx, cy};
    case gsTopLine: return RightToLeft ? Rect{w - cx - 4, 0, w, cy} : Rect{0, 0, cx + 4, cy};
    case gsBanner: return Rect{0, 0, w, bannerHeight_ > 0 ? bannerHeight_ : cy + 6};
    case gsUnderline: return Rect{0, 0, w, cy + 2};
    default: return Rect{};
  }
}

void TScCustomGroupBox::LayoutCaption(Canvas& canvas) const {
  // The font stays selected on the canvas; Paint counts on that when it measures the text height
  // for the frame.
  canvas.SetFont(captionFont_);
  captionRect_ = CaptionRectFor(canvas.TextExtent(StripAccelChars(Caption())));
}

Rect TScCustomGroupBox::CheckBoxRect() const {
  const Rect& c = captionRect_;
  const int left = RightToLeft ? c.right - kCheckBoxSize : c.left;
  // Centred in the height of the caption: a caption 21 high puts the box 4 pixels below its top.
  const int top = c.top + (c.Height() - kCheckBoxSize) / 2;
  return Rect{left, top, left + kCheckBoxSize, top + kCheckBoxSize};
}

Rect TScCustomGroupBox::CaptionTextRect() const {
  Rect r = captionRect_;
  if (showCheckBox_) {
    if (RightToLeft)
      r.right -= kCheckBoxSize + 4;
    else
      r.left += kCheckBoxSize + 4;
  }
  return r;
}

// ---- Check box interaction ----

namespace {
// Right and bottom edges are outside, so adjoining rectangles do not share a pixel.
bool Inside(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
constexpr int kSpace = 0x20;
}  // namespace

void TScCustomGroupBox::MouseDown(bool leftButton, int, int) {
  // The position of the press is not looked at: hot_ from an earlier MouseMove decides, so a press
  // without one does nothing.
  if (!showCheckBox_ || !leftButton || !Enabled() || !hot_) return;
  // A host that refuses the focus stops the press before any state has changed.
  if (Host() && !Host()->TakeFocus()) return;
  pressed_ = true;
  tracking_ = true;
  Changed();
}

void TScCustomGroupBox::MouseMove(int x, int y) {
  if (!showCheckBox_) return;
  const bool hot = Inside(captionRect_, x, y);
  if (hot != hot_) {
    hot_ = hot;
    Changed();
  }
  if (tracking_) {
    const Rect client = GetClientRect();
    // While tracking, the pressed look follows the whole client area and not just the caption. A
    // release still toggles only over the caption, because MouseUp asks hot_.
    const bool pressed = x >= 0 && x < client.Width() && y >= 0 && y < client.Height();
    if (pressed != pressed_) {
      pressed_ = pressed;
      Changed();
    }
  }
}

void TScCustomGroupBox::MouseUp(bool, int x, int y) {
  if (!showCheckBox_ || !tracking_) return;
  MouseMove(x, y);  // the release point decides, whatever the last move said
  // Both flags are cleared before the toggle, so an OnCheckBoxClick handler sees the press as
  // finished.
  tracking_ = false;
  pressed_ = false;
  if (hot_) ToggleChecked();
  Changed();
}

void TScCustomGroupBox::MouseLeave() {
  if (!showCheckBox_) return;
  // Tracking goes on, so a button held down outside is still ended by MouseUp.
  hot_ = false;
  Changed();
}

void TScCustomGroupBox::KeyDown(int key) {
  if (!showCheckBox_ || key != kSpace) return;
  // Remembers that the press began here. A space bar released here but pressed elsewhere then
  // toggles nothing, and repeated key-downs lead to a single toggle on release.
  spaceDown_ = true;
  pressed_ = true;
  Changed();
}

void TScCustomGroupBox::KeyUp(int key) {
  if (!showCheckBox_ || key != kSpace) return;
  pressed_ = false;
  if (spaceDown_) {
    spaceDown_ = false;
    ToggleChecked();
  }
  Changed();
}

void TScCustomGroupBox::ApplyFrameController() {
  TScFrameController* controller = FrameController();
  // The frame controller reaches the panel only for gsCustom, the one style whose frame the panel
  // paints itself.
  if (!controller || !controller->Model().FrameVisible || groupStyle_ != gsCustom) return;
  TScCustomPanel::ApplyFrameController();
}

// ---- Painting ----

void TScCustomGroupBox::Paint(Canvas& canvas) const {
  // Must come first: it renews captionRect_, which the banner painting shrinks, and selects the
  // caption font used for hc.
  LayoutCaption(canvas);
  const int hc = canvas.TextHeight("Pp");
  if (groupStyle_ == gsCustom) {
    TScCustomPanel::Paint(canvas);
    canvas.SetFont(GetFont());
    return;
  }
  canvas.Save();
  if (!Transparent()) {
    // The whole box: its frame styles do not draw the band a panel border
    // would, which would otherwise keep stale pixels.
    canvas.SetBrush(Brush{Color(), BrushStyle::Solid});
    canvas.FillRect(GetFullRect());
  } else if (groupStyle_ != gsBanner && !captionRect_.IsEmpty()) {
    // A transparent box cannot paint over the frame line behind its caption, so the caption is
    // kept out of the clip while the frame is drawn. An opaque box fills that area in PaintCaption
    // instead.
    canvas.ExcludeClipRect(captionRect_);
  }
  PaintFrame(canvas, hc);
  canvas.Restore();
  if (!Caption().empty()) PaintCaption(canvas);
  // OnPaint handlers start with the box's own font, not the caption font.
  canvas.SetFont(GetFont());
  if (OnPaint) OnPaint(canvas);
}

void TScCustomGroupBox::PaintFrame(Canvas& canvas, int hc) const {
  // The top edge runs through the middle of the caption text: a height of 16 puts it at y = 7.
  const Rect r{0, hc / 2 - 1, Width(), Height()};
  const TColor f = ShiftColorLuminance(FlatColor(), FlatColorAdjustment());
  auto line = [&canvas](TColor color, int x1, int y1, int x2, int y2) {
    canvas.SetPen(Pen{color, 1, PenStyle::Solid});
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  switch (groupStyle_) {
    case gsStandard:
      switch (BorderOuter()) {
        case fsNone: PaintBorderSides(canvas, r, fsGroove, kAllSides); break;
        case fsFlat: PaintSolidBorder(canvas, r, f); break;
        case fsFlatBold: PaintBevel(canvas, r, f, f, 2, kAllSides); break;
        default: PaintBorderSides(canvas, r, BorderOuter(), kAllSides); break;
      }
      break;
    case gsTopLine:
      switch (BorderOuter()) {
        case fsNone: PaintBorderSides(canvas, r, fsGroove, sdTop); break;
        case fsFlat:
        case fsFlatBold:
          line(f, r.left + 2, r.top, r.right - 2, r.top);
          if (BorderOuter() == fsFlatBold) line(f, r.left + 2, r.top + 1, r.right - 2, r.top + 1);
          break;
        default: PaintBorderSides(canvas, r, BorderOuter(), sdTop); break;
      }
      break;
    case gsFlat:
      // The four lines stop short of the corners and the single pixels below sit one in from each
      // corner, which rounds the frame.
      line(f, r.left, r.top + 2, r.left, r.bottom - 2);
      line(f, r.left + 2, r.top, r.right - 2, r.top);
      line(f, r.right - 1, r.top + 2, r.right - 1, r.bottom - 2);
      line(f, r.left + 2, r.bottom - 1, r.right - 2, r.bottom - 1);
      canvas.SetPixel(r.left + 1, r.top + 1, f);
      canvas.SetPixel(r.right - 2, r.top + 1, f);
      canvas.SetPixel(r.right - 2, r.bottom - 2, f);
      canvas.SetPixel(r.left + 1, r.bottom - 2, f);
      break;
    case gsBanner: {
      Rect c = captionRect_;
      if (c.IsEmpty()) break;
      TColor start, stop, outline;
      if (GradientColorStyle() == gcsCustom) {
        start = GradientColorStart();
        stop = GradientColorStop();
        outline = f;
      } else {
        const BarGradientColors colors = GetBarGradientColors(GradientColorStyle());
        start = colors.start;
        stop = colors.stop;
        outline = colors.frame;
      }
      line(outline, c.left, c.top + 1, c.left, c.bottom - 1);
      line(outline, c.left + 1, c.top, c.right - 1, c.top);
      line(outline, c.right - 1, c.top + 1, c.right - 1, c.bottom - 1);
      line(outline, c.left + 1, c.bottom - 1, c.right - 1, c.bottom - 1);
      // One pixel is taken off for the outline, so the gradient does not cover it. PaintCaption
      // takes off more: a bar of 200 by 22 becomes (1, 1, 199, 21), then (5, 2, 195, 20). The next
      // layout starts again from the full bar, so nothing adds up.
      c = Rect{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
      captionRect_ = c;  // kept deflated for the caption and hit tests
      if (!c.IsEmpty()) PaintGradient(canvas, c, gdHorizontalEnd, start, stop, 1);
      break;
    }
    case gsUnderline: line(f, captionRect_.left, captionRect_.bottom, captionRect_.right, captionRect_.bottom); break;
    case gsCustom: break;
  }
}

void TScCustomGroupBox::PaintCaption(Canvas& canvas) const {
  // The fill wipes out the frame line behind the text. A banner is left out because the fill would
  // hide its gradient.
  if (!Transparent() && groupStyle_ != gsBanner) {
    canvas.SetBrush(Brush{Color(), BrushStyle::Solid});
    canvas.FillRect(captionRect_);
  }
  if (groupStyle_ == gsBanner)
    captionRect_ = Rect{captionRect_.left + 4, captionRect_.top + 1, captionRect_.right - 4, captionRect_.bottom - 1};
  // The caption's text lies on the fill above: no box of the canvas's
  // background colour around it.
  canvas.SetBrush(Brush{canvas.GetBrush().color, BrushStyle::Clear});
  const BkMode bkMode = canvas.GetBkMode();
  canvas.SetBkMode(BkMode::Transparent);
  Font font = captionFont_;
  if (!Enabled()) font.color = syscolor::Value(syscolor::kGrayText);
  canvas.SetFont(font);
  canvas.ResetClip();
  if (showCheckBox_) PaintClassicCheckBox(canvas, CheckBoxRect(), checked_, pressed_, !Enabled());
  Rect text = CaptionTextRect();
  TAlignment alignment = Alignment();
  // Left and right change places when reading right to left; centred text stays centred.
  if (RightToLeft && alignment != taCenter) alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
  const unsigned horizontal = alignment == taLeftJustify    ? drawtext::kLeft
                              : alignment == taRightJustify ? drawtext::kRight
                                                            : drawtext::kCenter;
  DrawFormattedText(canvas, Caption(), text, horizontal | drawtext::kVCenter | drawtext::kSingleLine);
  canvas.SetBkMode(bkMode);
}

void PaintClassicCheckBox(Canvas& canvas, const Rect& rect, bool checked, bool pushed, bool inactive) {
  // Only the left and top of rect count; the size is fixed.
  const Rect box{rect.left, rect.top, rect.left + TScCustomGroupBox::kCheckBoxSize,
                 rect.top + TScCustomGroupBox::kCheckBoxSize};
  const Rect inner = PaintCtl3DBorder(canvas, box, true);
  canvas.SetBrush(Brush{pushed || inactive ? clBtnFace : clWindow, BrushStyle::Solid});
  canvas.FillRect(inner);
  if (!checked) return;
  // The classic mark: seven columns three pixels high, lowest in the third.
  const TColor mark = inactive ? syscolor::Value(syscolor::kGrayText) : clBtnText;
  // The top row of each column. The third covers rows 4 to 6 and the last rows 0 to 2, so the mark
  // is seven pixels high, one pixel in from the inner edge.
  static constexpr int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 3; ++j) canvas.SetPixel(inner.left + 1 + i, inner.top + 1 + kTop[i] + j, mark);
}

}  // namespace vandrel
