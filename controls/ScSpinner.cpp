/*
 * Holds an integer between a minus area on the left and a plus area on the right, and steps it by
 * mouse, keys and wheel. Every step goes through IncValue or DecValue to SetValue, which clamps,
 * asks OnChanging, stores, repaints and fires OnChange in that order. A press starts the repeat
 * timer, each expiry steps by the area under the last known mouse position, and the release stops
 * it and steps once more. Paint draws from the same sizes that AreaAt tests, so the two must
 * change together.
 */
#include "controls/ScSpinner.h"

#include <algorithm>
#include <cstdio>

#include "controls/ScColors.h"
#include "controls/ScPainting.h"

namespace vandrel {

TScSpinner::TScSpinner() : repeat_([this] { RepeatTimerExpired(); }) {
  frame_.Color = clWindow;
  frame_.FrameColor = clBtnShadow;
}

// Equal limits switch the range off unless checkRange_ is set: with both at 0, 500 is kept, and
// with the check on it becomes 0.
int TScSpinner::CheckValue(int value) const {
  if (min_ != max_ || checkRange_) return std::clamp(value, min_, std::max(min_, max_));
  return value;
}

bool TScSpinner::CanChange(int value) {
  bool allow = true;
  if (OnChanging) GuardedCall(Sender, [&] { OnChanging(Sender, value, allow); });
  return allow;
}

void TScSpinner::SetValue(int value) {
  value = CheckValue(value);
  // A value that clamps to the current one ends here, so at a limit neither OnChanging nor
  // OnChange is called. A refusal leaves value_ as it was, also when the call comes from SetMin or
  // SetMax.
  if (value == value_ || !CanChange(value)) return;
  value_ = value;
  Invalidate();
  Fire(OnChange, Sender);
}

// Pulls the maximum up when needed, so that min_ <= max_ holds, and then clamps the current value.
// The extra Invalidate is there because SetValue repaints only on a change.
void TScSpinner::SetMin(int value) {
  if (value == min_) return;
  min_ = value;
  if (max_ < value) max_ = value;
  SetValue(value_);
  Invalidate();
}

void TScSpinner::SetMax(int value) {
  if (value == max_) return;
  max_ = value;
  if (value < min_) min_ = value;
  SetValue(value_);
  Invalidate();
}

void TScSpinner::SetCheckRange(bool value) {
  if (StoreChanged(checkRange_, value)) SetValue(value_);
}

VANDREL_SC_SETTER(TScSpinner, ShowHexValue, showHexValue_, Invalidate)
void TScSpinner::SetHexValuePrefix(const std::string& value) {
  if (StoreChanged(hexValuePrefix_, value)) Invalidate();
}
VANDREL_SC_SETTER(TScSpinner, ButtonColor, buttonColor_, Invalidate)
VANDREL_SC_SETTER(TScSpinner, ButtonWidth, buttonWidth_, Invalidate)
VANDREL_SC_SETTER(TScSpinner, Enabled, enabled_, Invalidate)

void TScSpinner::AdaptToImages(int imageWidth, int imageHeight) {
  // Grows the button only if the image is wider: a 20-pixel image turns a width of 16 into 24,
  // while a button already 20 wide stays as it is.
  if (buttonWidth_ < imageWidth) SetButtonWidth(imageWidth + 4);
  if (height_ < imageHeight) SetSize(width_, imageHeight + 4);
}

void TScSpinner::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void TScSpinner::ApplyFrameController() {
  TScFrameController* c = FrameController();
  if (!c || !c->Model().FrameVisible) return;
  // Each bit stands for one property the spinner takes from the controller; a property whose bit
  // is clear keeps its own colour.
  const TScFrameControllerNotifications n = FrameControllerNotifications();
  if (n & (1u << fcpFrameColor)) frame_.FrameColor = c->Model().FrameColor;
  if (n & (1u << fcpFlatButtonColor)) buttonColor_ = c->Model().FlatButtonColor;
  if (n & (1u << fcpColor)) frame_.Color = c->Model().Color;
  if (n & (1u << fcpParentColor)) frame_.ParentColor = c->Model().ParentColor;
  Invalidate();
}

// The hex form shows the bits of a negative number as unsigned, so -1 gives FFFFFFFF with a 32-bit
// int. There is no padding: 10 gives A after the prefix.
std::string TScSpinner::ValueText() const {
  if (!showHexValue_) return std::to_string(value_);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(value_));
  return hexValuePrefix_ + buf;
}

// With a width of 100 and buttons of 16, minus covers x 0 to 15 and plus 84 to 99. Minus is tested
// first and so wins where a narrow field makes them overlap.
TScSpinner::Area TScSpinner::AreaAt(int x, int y) const {
  if (y < 0 || y >= height_) return kNone;
  if (x >= 0 && x < buttonWidth_) return kMinus;
  if (x >= width_ - buttonWidth_ && x < width_) return kPlus;
  return kNone;
}

void TScSpinner::IncValue(int amount) {
  const int before = value_;
  SetValue(value_ + amount);
  // Comparing the value keeps the event quiet when a limit or a refusal stopped the step. The
  // handler gets the amount asked for: 95 plus 10 under a maximum of 100 ends at 100 and reports
  // 10.
  if (value_ != before && OnIncrement) GuardedCall(Sender, [&] { OnIncrement(Sender, amount); });
}

void TScSpinner::DecValue(int amount) {
  const int before = value_;
  SetValue(value_ - amount);
  if (value_ != before && OnDecrement) GuardedCall(Sender, [&] { OnDecrement(Sender, amount); });
}

void TScSpinner::MouseDown(bool left, int x, int y) {
  if (TakeFocusRequest) TakeFocusRequest();
  // Kept for the timer, which has no mouse event to take a position from.
  mouseX_ = x;
  mouseY_ = y;
  if (!left) return;
  const Area area = AreaAt(x, y);
  if (area == kNone) return;
  (area == kMinus ? minusDown_ : plusDown_) = true;
  // The press itself doesn't step. A quick click gets its one step from MouseUp, before the timer
  // expires.
  repeat_.Start(initialDelay_);
  Invalidate();
}

void TScSpinner::RepeatTimerExpired() {
  // Replaces the initial delay with the shorter or longer repeat delay from the first expiry on.
  // Since the area is looked up anew each time, a press dragged from minus to plus starts counting
  // up.
  repeat_.SetInterval(delay_);
  // Only the button under the mouse now steps; off the buttons it pauses.
  switch (AreaAt(mouseX_, mouseY_)) {
    case kPlus: IncValue(increment_); break;
    case kMinus: DecValue(increment_); break;
    default: break;
  }
}

void TScSpinner::MouseMove(int x, int y) {
  mouseX_ = x;
  mouseY_ = y;
  const Area area = AreaAt(x, y);
  // Moves within one area change nothing on screen, so only a change of area repaints.
  if (area != lastHot_) {
    lastHot_ = area;
    Invalidate();
  }
}

void TScSpinner::MouseUp(bool left, int x, int y) {
  mouseX_ = x;
  mouseY_ = y;
  if (!left) return;
  // Taken before the flags are cleared, so that a release whose press began outside both buttons
  // doesn't step.
  const bool held = minusDown_ || plusDown_;
  repeat_.Stop();
  minusDown_ = plusDown_ = false;
  if (held) {
    switch (AreaAt(x, y)) {
      case kPlus: IncValue(increment_); break;
      case kMinus: DecValue(increment_); break;
      default: break;
    }
  }
  Invalidate();
}

void TScSpinner::MouseLeave() {
  // AreaAt finds no button at -1, so repeats pause while the pointer is away. The pressed flags
  // stay set until the release.
  mouseX_ = mouseY_ = -1;
  if (lastHot_ != kNone) Invalidate();
  lastHot_ = kNone;
}

void TScSpinner::KeyDown(int key, Qt::KeyboardModifiers shift) {
  // Plus and minus step only from the keypad; on the main keys they do nothing here.
  const bool keypad = shift & Qt::KeypadModifier;
  switch (key) {
    case Qt::Key_PageUp: IncValue(pageSize_); break;
    case Qt::Key_PageDown: DecValue(pageSize_); break;
    case Qt::Key_Left:
    case Qt::Key_Down: DecValue(increment_); break;
    case Qt::Key_Up:
    case Qt::Key_Right: IncValue(increment_); break;
    case Qt::Key_Minus:
      if (keypad) DecValue(increment_);
      break;
    case Qt::Key_Plus:
      if (keypad) IncValue(increment_);
      break;
    default: break;
  }
}

bool TScSpinner::KeyPress(char32_t& key) {
  // Enter is used up here and moves the focus on; false tells the caller that the character is
  // done with.
  if (tabOnEnter_ && key == U'\r') {
    key = 0;
    if (FocusNext) FocusNext();
    return false;
  }
  return true;
}

bool TScSpinner::MouseWheel(bool down, bool ctrl) {
  const int amount = ctrl ? pageSize_ : increment_;
  if (down)
    DecValue(amount);
  else
    IncValue(amount);
  return true;
}

void TScSpinner::Enter() {
  focused_ = true;
  Invalidate();
}

void TScSpinner::Exit() {
  focused_ = false;
  Invalidate();
}

// Pressed comes before disabled, and disabled before hot. The pressed look follows the flag and
// not the pointer, so a button dragged off stays drawn as down until the release.
void TScSpinner::DrawButton(Canvas& canvas, Area which, bool down, const Rect& rect) const {
  Rect inner = PaintSolidBorder(canvas, rect, clWindow);
  const bool hot = which == lastHot_;
  if (down) {
    canvas.SetBrush(Brush{DarkenColor(buttonColor_, 20)});
  } else if (!enabled_) {
    canvas.SetBrush(Brush{clBtnFace});
  } else if (hot) {
    // The hot look takes a second border inside the first, so the fill has to use the smaller
    // rectangle this returns.
    inner = PaintSolidBorder(canvas, inner, DarkenColor(buttonColor_, 20));
    canvas.SetBrush(Brush{LightenColor(buttonColor_, 10)});
  } else {
    canvas.SetBrush(Brush{buttonColor_});
  }
  canvas.FillRect(inner);
  PaintDirectionArrow(canvas, rect, 0, which == kMinus ? 2 : 3, down, enabled_);
  canvas.SetPen(Pen{clBlack});
  canvas.SetBrush(Brush{clWindow});
}

void TScSpinner::Paint(Canvas& canvas, bool focusCues) const {
  const int w = width_, h = height_;
  // Background and separators.
  canvas.SetBrush(Brush{enabled_ ? frame_.Color : clBtnFace});
  canvas.SetPen(Pen{enabled_ ? frame_.FrameColor : clBtnShadow});
  canvas.Rectangle(Rect{0, 0, w, h});
  // With a width of 100 and buttons of 16, the separators stand at x 15 and 84, the value fills 16
  // up to 84, and the button faces fill 1 up to 15 and 85 up to 99.
  canvas.MoveTo(buttonWidth_ - 1, 1);
  canvas.LineTo(buttonWidth_ - 1, h - 1);
  canvas.MoveTo(w - buttonWidth_, 1);
  canvas.LineTo(w - buttonWidth_, h - 1);
  // The value, centred and clipped.
  Rect value{buttonWidth_ - 1 + 1, 1, w - buttonWidth_ + 1 - 1, h - 1};
  Font font = canvas.GetFont();
  if (!enabled_) font.color = clBtnShadow;
  canvas.SetFont(font);
  const std::string text = ValueText();
  // Saved so that the clip around the value is lifted again before the buttons are drawn outside
  // it.
  canvas.Save();
  canvas.IntersectClipRect(value);
  canvas.SetBkMode(BkMode::Transparent);
  canvas.SetTextAlign(textalign::kCenter | textalign::kTop);
  canvas.TextOut(w / 2, value.top + (value.Height() - canvas.TextHeight(text)) / 2, text);
  canvas.Restore();
  DrawButton(canvas, kMinus, minusDown_, Rect{1, 1, buttonWidth_ - 1, h - 1});
  DrawButton(canvas, kPlus, plusDown_, Rect{w - buttonWidth_ + 1, 1, w - 1, h - 1});
  // The dotted frame needs all three: the caller wants focus cues, the spinner has the focus, and
  // the frame is switched on.
  if (focusCues && focused_ && showFocusRect_) {
    canvas.SetBrush(Brush{frame_.Color});
    PaintDottedFrame(canvas, Rect{buttonWidth_ + 1, 2, w - buttonWidth_ - 1, h - 2});
  }
}

}  // namespace vandrel
