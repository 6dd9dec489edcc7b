/*
 * Keeps the state of a speed button, works out where its glyph and caption go, and paints it. The
 * mouse handlers feed pressed_ and mouseInControl_, from which DrawState, together with enabled_
 * and down_, derives the look that PaintSpeedButton draws. A press released inside the button ends
 * in Click, which settles the group state before it fires OnClick. Changes that affect the look
 * end in Changed, which asks for a repaint.
 */
#include "controls/SpeedButton.h"

#include <algorithm>

#include "controls/ScPainting.h"
#include "platform/forms/Events.h"

namespace vandrel {

void TSpeedButton::SetShownText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Changed();
}

void TSpeedButton::SetCaption(const std::string& caption) { SetShownText(caption); }

void TSpeedButton::SetGlyph(const Bitmap& glyph) {
  glyph_ = glyph;
  Changed();
}

void TSpeedButton::SetNumGlyphs(int count) {
  // At least 1, because LayoutSpeedButton divides the strip's width by this count.
  count = std::clamp(count, 1, 4);
  if (count == numGlyphs_) return;
  numGlyphs_ = count;
  Changed();
}

void TSpeedButton::SetLayout(TButtonLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Changed();
}

void TSpeedButton::SetMargin(int margin) {
  margin = std::max(margin, -1);
  if (margin == margin_) return;
  margin_ = margin;
  Changed();
}

void TSpeedButton::SetSpacing(int spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  Changed();
}

void TSpeedButton::SetGroupIndex(int index) {
  if (index == groupIndex_) return;
  groupIndex_ = index;
  // Cleared directly: SetDown(false) would be refused here for a button that is down without
  // AllowAllUp.
  if (groupIndex_ == 0) down_ = false;
  Changed();
}

void TSpeedButton::SetDown(bool down) {
  if (groupIndex_ == 0) down = false;
  if (down == down_) return;
  if (down_ && !allowAllUp_) return;  // the group keeps one button down
  down_ = down;
  // down_ is already set, so the handler sees this button as the one that is down while it raises
  // the others.
  if (down_ && OnGroupDown) OnGroupDown(*this);
  Changed();
}

// Goes past SetDown, whose AllowAllUp check would keep the old button down beside the new one.
void TSpeedButton::RaiseInGroup() {
  if (!down_) return;
  down_ = false;
  Changed();
}

void TSpeedButton::SetFlat(bool flat) {
  if (flat == flat_) return;
  flat_ = flat;
  Changed();
}

void TSpeedButton::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Changed();
}

void TSpeedButton::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Drops a press under way, so the release that follows finds nothing pressed and does not click.
  if (!enabled_) pressed_ = false;
  Changed();
}

void TSpeedButton::SetFont(const Font& font) {
  if (font == font_) return;
  font_ = font;
  Changed();
}

// The order decides: disabled hides all else, and a press shows only while the mouse is over the
// button. Dragged off, a pressed button shows its group state again.
TSpeedButton::State TSpeedButton::DrawState() const {
  if (!enabled_) return State::Disabled;
  if (pressed_ && mouseInControl_) return State::Down;
  return down_ ? State::Exclusive : State::Up;
}

void TSpeedButton::MouseEnter() {
  mouseInControl_ = true;
  Changed();
}

void TSpeedButton::MouseLeave() {
  mouseInControl_ = false;
  Changed();
}

void TSpeedButton::MouseDown() {
  if (!enabled_) return;
  pressed_ = true;
  mouseInControl_ = true;
  Changed();
}

void TSpeedButton::MouseUp(bool inside) {
  if (!pressed_) return;
  // Cleared before Click, so an OnClick handler finds the button released.
  pressed_ = false;
  Changed();
  if (inside) Click();
}

// In a group without AllowAllUp, a click on the button that is down leaves it down, yet OnClick
// still fires.
void TSpeedButton::Click() {
  if (!enabled_) return;
  if (groupIndex_ > 0) {
    if (!down_)
      SetDown(true);
    else if (allowAllUp_)
      SetDown(false);
  }
  Fire(OnClick, Sender);
}

// Works along one axis, the width for glyph left or right and the height for top or bottom, and
// centres both parts across it. Measuring a caption leaves the button's font selected in the
// canvas.
SpeedButtonLayout LayoutSpeedButton(Canvas& canvas, const TSpeedButton& button, int width, int height) {
  SpeedButtonLayout out;
  const Bitmap& glyph = button.Glyph();
  const Size glyphSize = glyph.IsEmpty() ? Size{} : Size{glyph.Width() / button.NumGlyphs(), glyph.Height()};
  const std::string text = StripAccelChars(button.ShownText());
  if (!text.empty()) {
    canvas.SetFont(button.GetFont());
    out.textSize = canvas.TextExtent(text);
  }
  const bool horizontal = button.Layout() == blGlyphLeft || button.Layout() == blGlyphRight;
  const int room = horizontal ? width : height;
  const int glyphExtent = horizontal ? glyphSize.cx : glyphSize.cy;
  const int textExtent = horizontal ? out.textSize.cx : out.textSize.cy;
  int spacing = button.Spacing();
  int margin = button.Margin();
  // With only one part there is no gap. This also turns a spacing of -1 into 0, so a lone glyph or
  // caption is centred by the margin branch below.
  if (glyphExtent == 0 || textExtent == 0) spacing = 0;
  if (margin == -1 && spacing == -1) {
    // Equal room before, between and after: width 80, glyph 16 and text 34 leave 30, so the glyph
    // starts at 10 and the text at 36.
    spacing = margin = (room - glyphExtent - textExtent) / 3;
  } else if (margin == -1) {
    // Centres glyph, gap and text as one block: width 80, glyph 16, spacing 4 and text 30 give a
    // margin of 15.
    margin = (room - glyphExtent - spacing - textExtent) / 2;
  } else if (spacing == -1) {
    // Centres the text in what the fixed margin and the glyph leave: width 80, margin 5, glyph 16
    // and text 29 give a spacing of 15.
    spacing = (room - margin - glyphExtent - textExtent) / 2;
  }
  // Along the layout axis: glyph first (left, top) or last (right, bottom).
  const bool glyphFirst = button.Layout() == blGlyphLeft || button.Layout() == blGlyphTop;
  // A glyph at the end is placed back from the far edge and the text back from the glyph: with
  // width 80, margin 15, glyph 16, spacing 4 and text 30, the glyph starts at 49 and the text at
  // 15.
  const int glyphAt = glyphFirst ? margin : room - margin - glyphExtent;
  const int textAt = glyphFirst ? margin + glyphExtent + spacing : glyphAt - spacing - textExtent;
  const int glyphAcross = ((horizontal ? height : width) - (horizontal ? glyphSize.cy : glyphSize.cx)) / 2;
  const int textAcross = ((horizontal ? height : width) - (horizontal ? out.textSize.cy : out.textSize.cx)) / 2;
  if (glyphExtent > 0) {
    const Point at = horizontal ? Point{glyphAt, glyphAcross} : Point{glyphAcross, glyphAt};
    out.glyph = {at.x, at.y, at.x + glyphSize.cx, at.y + glyphSize.cy};
  }
  out.text = horizontal ? Point{textAt, textAcross} : Point{textAcross, textAt};
  return out;
}

void PaintSpeedButton(Canvas& canvas, const TSpeedButton& button, int width, int height) {
  const Rect whole{0, 0, width, height};
  const TSpeedButton::State state = button.DrawState();
  const bool sunk = state == TSpeedButton::State::Down || state == TSpeedButton::State::Exclusive;
  if (!button.Flat()) {
    const Rect inner = PaintButtonBorder(canvas, whole, sunk);
    canvas.SetBrush({clBtnFace, BrushStyle::Solid});
    canvas.FillRect(inner);
  } else {
    // Transparent counts only for a flat button; the branch above always fills its face.
    if (!button.Transparent()) {
      canvas.SetBrush({clBtnFace, BrushStyle::Solid});
      canvas.FillRect(whole);
    }
    if (sunk)
      PaintSides(canvas, whole, clBtnShadow, clBtnHighlight, kAllSides);
    else if (button.MouseInControl() && button.Enabled())
      PaintSides(canvas, whole, clBtnHighlight, clBtnShadow, kAllSides);
  }
  const int shift = sunk ? 1 : 0;
  const SpeedButtonLayout layout = LayoutSpeedButton(canvas, button, width, height);
  const Bitmap& glyph = button.Glyph();
  if (!layout.glyph.IsEmpty()) {
    // The enumerator's value is the cell's index, so State must keep the order of the strip.
    int cell = static_cast<int>(state);  // up, disabled, clicked, down
    // With two cells, Disabled (1) has its own picture, while Down (2) and Exclusive (3) fall back
    // to cell 0.
    if (cell >= button.NumGlyphs()) cell = 0;
    const int cellWidth = layout.glyph.Width();
    const Rect source{cell * cellWidth, 0, (cell + 1) * cellWidth, glyph.Height()};
    const Rect dest{layout.glyph.left + shift, layout.glyph.top + shift, layout.glyph.right + shift,
                    layout.glyph.bottom + shift};
    // The key colour comes from the first cell's corner and holds for whichever cell is drawn.
    canvas.DrawTransparent(dest, glyph, source, glyph.Pixel(0, glyph.Height() - 1));
  }
  const std::string text = StripAccelChars(button.ShownText());
  if (text.empty()) return;
  Font font = button.GetFont();
  canvas.SetBkMode(BkMode::Transparent);
  canvas.SetTextAlign(textalign::kLeft | textalign::kTop);
  const int x = layout.text.x + shift, y = layout.text.y + shift;
  // Disabled text looks engraved: a light copy one pixel right and down, then the dark text over
  // it. The light copy must come first or it would cover the dark one.
  if (state == TSpeedButton::State::Disabled) {
    font.color = clBtnHighlight;
    canvas.SetFont(font);
    canvas.TextOut(x + 1, y + 1, text);
    font.color = clBtnShadow;
  }
  canvas.SetFont(font);
  canvas.TextOut(x, y, text);
}

}  // namespace vandrel
