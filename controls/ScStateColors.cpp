/*
 * Chooses a control's background from its state and repaints its frame when the focus or the mouse
 * changes. Focus and mouse events meet in UpdateFrame, which stores the flag and calls
 * UpdateColors; that asks StateColor for the colour and assigns it through SetColor. Because
 * SetColor also serves outside callers, updatingColor_ tells the two apart and keeps normalColor_
 * intact. Colours are not applied while loading, so Loaded has to run before the state shows.
 */
#include "controls/ScStateColors.h"

#include <QApplication>

#include "controls/ScPainting.h"

namespace vandrel {

namespace {
// Holds the replacement beep in a function-local static, created on first use and empty until a
// test fills it.
std::function<void()>& BeepSlot() {
  static std::function<void()> beep;
  return beep;
}
}  // namespace

void ScBeep() {
  if (BeepSlot()) {
    BeepSlot()();
    return;
  }
  QApplication::beep();
}

void SetScBeepForTesting(std::function<void()> beep) { BeepSlot() = std::move(beep); }

TScStateColoredControl::TScStateColoredControl() {
  // The framed controls' defaults differ from the controller's in one place.
  frame_.FlatButtons = false;
}

void TScStateColoredControl::SetEnabled(bool value) {
  if (!StoreChanged(enabled_, value)) return;
  UpdateColors();
  Invalidate();
}

// The order of the tests is the priority: disabled beats focus, and focus beats read-only. A
// focused read-only control with ReadOnlyColorOnFocus off therefore shows FocusColor.
TColor TScStateColoredControl::StateColor() const {
  if (!enabled_) return frame_.DisabledColor;
  if (focused_) return IsReadOnly() && frame_.ReadOnlyColorOnFocus ? frame_.ReadOnlyColor : frame_.FocusColor;
  if (IsReadOnly()) return frame_.ReadOnlyColor;
  return normalColor_;
}

void TScStateColoredControl::UpdateColors() {
  if (IsLoading()) return;
  // Marks the assignment as internal. Without the flag, gaining the focus would store FocusColor
  // as the normal colour, and losing it could not bring the old one back.
  updatingColor_ = true;
  SetColor(StateColor());
  updatingColor_ = false;
}

void TScStateColoredControl::SetColor(TColor value) {
  frame_.Color = value;
  if (!updatingColor_) {
    // Must compare before normalColor_ changes. With both colours white, setting yellow turns both
    // yellow; a blue FocusColor stays blue.
    if (frame_.FocusColor == normalColor_) frame_.FocusColor = value;
    normalColor_ = value;
    if (CustomFrame()) RepaintFrame();
  }
  Invalidate();
}

void TScStateColoredControl::SetFocusColor(TColor value) {
  frame_.FocusColor = value;
  // The new colour is stored in any case, but the background is recomputed only if the control is
  // in the state that uses it. The next two setters work the same way.
  if (focused_) UpdateColors();
}

void TScStateColoredControl::SetDisabledColor(TColor value) {
  frame_.DisabledColor = value;
  if (!enabled_) UpdateColors();
}

void TScStateColoredControl::SetReadOnlyColor(TColor value) {
  frame_.ReadOnlyColor = value;
  if (IsReadOnly()) UpdateColors();
}

void TScStateColoredControl::SetFrameColor(TColor value) {
  if (StoreChanged(frame_.FrameColor, value)) RepaintFrame();
}
void TScStateColoredControl::SetFrameHotColor(TColor value) {
  if (StoreChanged(frame_.FrameHotColor, value)) RepaintFrame();
}
void TScStateColoredControl::SetFrameHotStyle(TFrameStyle value) {
  if (StoreChanged(frame_.FrameHotStyle, value)) RepaintFrame();
}
void TScStateColoredControl::SetFrameSides(TSides value) {
  if (StoreChanged(frame_.FrameSides, value)) RepaintFrame();
}
void TScStateColoredControl::SetFrameStyle(TFrameStyle value) {
  if (StoreChanged(frame_.FrameStyle, value)) RepaintFrame();
}
void TScStateColoredControl::SetFlatButtons(bool value) {
  if (StoreChanged(frame_.FlatButtons, value)) Invalidate();
}
void TScStateColoredControl::SetFlatButtonColor(TColor value) {
  if (StoreChanged(frame_.FlatButtonColor, value)) Invalidate();
}

void TScStateColoredControl::SetFrameHotTrack(bool value) {
  if (!StoreChanged(frame_.FrameHotTrack, value)) return;
  if (value) {
    SetFrameVisible(true);
    // While loading, the sides are left alone, so that turning on hot tracking does not overwrite
    // sides read from the form.
    if (!IsLoading()) SetFrameSides(kAllSides);
  }
  RepaintFrame();
  Invalidate();
}

void TScStateColoredControl::SetFrameVisible(bool value) {
  if (StoreChanged(frame_.FrameVisible, value)) {
    Realign();  // the frame's width moves the text
    Invalidate();
  }
}

void TScStateColoredControl::SetFramingPreference(TFramingPreference value) {
  if (StoreChanged(frame_.FramingPreference, value) && value == fpCustomFraming) RepaintFrame();
}

TFrameStyle TScStateColoredControl::CurrentFrameStyle() const {
  return frame_.FrameHotTrack && Hot() ? frame_.FrameHotStyle : frame_.FrameStyle;
}

TColor TScStateColoredControl::CurrentFrameColor() const {
  return frame_.FrameHotTrack && Hot() ? frame_.FrameHotColor : frame_.FrameColor;
}

// Members not listed count as list properties, so a new one that lists lack must be added to the
// false cases.
bool IsListFrameProperty(TScFrameControllerPropertyConnection member) {
  switch (member) {
    case fcpReadOnlyColor:
    case fcpReadOnlyColorOnFocus:
    case fcpFlatButtonColor:
    case fcpFlatButtons: return false;
    default: return true;
  }
}

void TScStateColoredControl::PaintFrame(Canvas& canvas, int width, int height) const {
  if (CustomFrame())
    DrawControlFrame(canvas, width, height, CurrentFrameStyle(), Color(), CurrentFrameColor(), frame_.FrameSides,
                     false);
  else
    PaintCtl3DBorder(canvas, Rect{0, 0, width, height}, true);
}

// viaMouse picks the flag to write: mouseOver_ or focused_. The frame is repainted only if hot
// tracking or flat buttons can make it look different, but the colours are updated either way.
void TScStateColoredControl::UpdateFrame(bool viaMouse, bool value) {
  (viaMouse ? mouseOver_ : focused_) = value;
  if (frame_.FrameHotTrack || frame_.FlatButtons) RepaintFrame();
  UpdateColors();
}

void TScStateColoredControl::Enter() { UpdateFrame(false, true); }
void TScStateColoredControl::Exit() { UpdateFrame(false, false); }
void TScStateColoredControl::MouseEnter() { UpdateFrame(true, true); }
void TScStateColoredControl::MouseLeave() { UpdateFrame(true, false); }

void TScStateColoredControl::Loaded() {
  // The base goes first because UpdateColors does nothing while IsLoading() holds.
  TScFramedControl::Loaded();
  UpdateColors();
  // Starts the loaded control as unfocused and updates frame and colours for that.
  UpdateFrame(false, false);
}

bool TScStateColoredControl::ReadRetiredProperty(const std::string& name, const std::string& value) {
  if (name == "FrameFlat") {
    // Straight into the fields, as an old form's reader did.
    const bool flat = value == "True" || value == "true" || value == "1";
    // Bypassing SetFrameHotTrack leaves FrameVisible and FrameSides as they are and repaints
    // nothing. Any value other than the three true spellings turns hot tracking off and keeps both
    // styles.
    frame_.FrameHotTrack = flat;
    if (flat) {
      frame_.FrameStyle = fsStatus;
      frame_.FrameHotStyle = fsLowered;
    }
    return true;
  }
  if (name == "FrameFocusStyle") {
    const int style = FrameStyleFromName(value);
    // An unknown style name is consumed without changing the style.
    if (style >= 0 && IsFrameStyle(style)) frame_.FrameHotStyle = static_cast<TFrameStyle>(style);
    return true;
  }
  // Recognised so that the reader accepts it, but its value has no effect.
  return name == "FrameFlatStyle";
}

}  // namespace vandrel
