/*
 * Keeps the text, selection, read-only state and drop button of a single-line edit, and paints its
 * frame, without owning a widget. Positions count code points, so edits convert the UTF-8 text to
 * 32-bit characters and back. Changes are stored first, then announced through Invalidate and,
 * where the text differs, Change, so handlers read the new state. The widget feeds keys in through
 * KeyDown and KeyPress, and either a key or a press on the button can lead to DropDownClick.
 */
#include "controls/ScEdit.h"

#include <QString>

#include <algorithm>

#include "controls/ScPainting.h"

namespace vandrel {

std::u32string Utf8ToChars(const std::string& utf8) { return QString::fromStdString(utf8).toStdU32String(); }

std::string CharsToUtf8(const std::u32string& text) { return QString::fromStdU32String(text).toStdString(); }

// Counts the bytes that do not have the form 10xxxxxx, which continue a character. A two-byte
// letter such as C3 A9 therefore counts once.
int CharLength(const std::string& utf8) {
  int n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string CharMid(const std::string& utf8, int start, int count) {
  const std::u32string chars = Utf8ToChars(utf8);
  const int size = static_cast<int>(chars.size());
  start = std::clamp(start, 0, size);
  // A negative count, or one running past the end, means the rest of the text: from "abcde", start
  // 3 and count 10 give "de".
  if (count < 0 || start + count > size) count = size - start;
  return CharsToUtf8(chars.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

TScCustomEdit::TScCustomEdit() = default;

// Setting the same text still moves the caret to the end and drops the selection, but neither
// repaints nor fires OnChange. The length limit is not applied here.
void TScCustomEdit::SetText(const std::string& text) {
  const bool changed = text != text_;
  text_ = text;
  selStart_ = CharLength(text_);
  selLength_ = 0;
  if (changed) {
    Invalidate();
    Change();
  }
}

void TScCustomEdit::SetSel(int start, int length) {
  const int n = CharLength(text_);
  // The start is clamped first because the length's range depends on it: in a five-character text,
  // start 3 and length 10 become 3 and 2.
  selStart_ = std::clamp(start, 0, n);
  selLength_ = std::clamp(length, 0, n - selStart_);
  Invalidate();
}

bool TScCustomEdit::ReplaceSelection(const std::string& text) {
  if (readOnly_) {
    InvalidKeyPressed();
    return false;
  }
  std::u32string insert = Utf8ToChars(text);
  const size_t lineEnd = insert.find_first_of(U"\r\n");
  if (lineEnd != std::u32string::npos) insert.resize(lineEnd);
  std::u32string chars = Utf8ToChars(text_);
  // The selected characters are about to go, so they count as free: limit 10, 8 characters and 3
  // selected leave room for 5. Room is negative when the text is already over the limit, hence the
  // floor of 0 below.
  const int room = EffectiveMaxLength() - (static_cast<int>(chars.size()) - selLength_);
  if (room < static_cast<int>(insert.size())) insert.resize(static_cast<size_t>(std::max(0, room)));
  // An empty argument is a deletion and goes through. Text that was cut down to nothing, such as
  // one starting with a line break, is refused and leaves the selection intact.
  if (insert.empty() && !text.empty()) {
    InvalidKeyPressed();
    return false;
  }
  chars.replace(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_), insert);
  const int caret = selStart_ + static_cast<int>(insert.size());
  const std::string updated = CharsToUtf8(chars);
  const bool changed = updated != text_;
  text_ = updated;
  selStart_ = caret;
  selLength_ = 0;
  Invalidate();
  if (changed) Change();
  return true;
}

void TScCustomEdit::SetAlignment(TAlignment value) {
  if (StoreChanged(alignment_, value)) Invalidate();
}

void TScCustomEdit::SetReadOnly(bool value) {
  if (StoreChanged(readOnly_, value)) ReadOnlyChanged();
}

// dropButtonVisible_ keeps the wish for a button while showDropButton_ says whether it is there
// now. Read-only clears just the second, so leaving read-only can bring the button back.
void TScCustomEdit::ReadOnlyChanged() {
  if (readOnly_)
    HideDropButton();
  else if (dropButtonVisible_)
    RestoreDropButton();
  UpdateColors();
  Invalidate();
}

void TScCustomEdit::SetTextHint(const std::string& value) {
  if (StoreChanged(textHint_, value) && !IsLoading()) Invalidate();
}

void TScCustomEdit::SetTextHintVisibleOnFocus(bool value) {
  if (StoreChanged(textHintVisibleOnFocus_, value) && !IsLoading()) Invalidate();
}

bool TScCustomEdit::HintShown() const {
  return !textHint_.empty() && text_.empty() && (textHintVisibleOnFocus_ || !Focused());
}

void TScCustomEdit::SetDropButtonVisible(bool value) {
  if (StoreChanged(dropButtonVisible_, value)) SetShowDropButton(value);
}

void TScCustomEdit::SetShowDropButton(bool value) {
  if (StoreChanged(showDropButton_, value)) {
    Realign();
    Invalidate();
  }
}

void TScCustomEdit::HideDropButton() {
  if (dropButtonVisible_) SetShowDropButton(false);
}

void TScCustomEdit::RestoreDropButton() {
  if (dropButtonVisible_) SetShowDropButton(true);
}

Rect TScCustomEdit::EditRect(int width, int height) const {
  Rect r{2, 2, width - 2, height - 2};
  if (showDropButton_) r.right -= kScScrollBarWidth;
  // A widget too narrow for the strip gets an empty text area instead of a negative width.
  if (r.right < r.left) r.right = r.left;
  return r;
}

Rect TScCustomEdit::ButtonRect(int width, int height) const {
  if (!showDropButton_) return Rect{};
  return Rect{width - 2 - kScScrollBarWidth, 2, width - 2, height - 2};
}

bool TScCustomEdit::OverButton(int x, int y, int width, int height) const {
  const Rect b = ButtonRect(width, height);
  // The hit area runs the full height, including the frame's 2 pixels above and below the painted
  // button.
  return !b.IsEmpty() && x >= b.left && x < b.right && y >= 0 && y < height;
}

void PaintDropButton(Canvas& canvas, const Rect& rect, const TScStateColoredControl& control, bool down) {
  const FrameModel& f = control.Frame();
  const bool enabled = control.Enabled();
  if (!f.FlatButtons) {
    // The classic combo button: a raised (pushed: flat) face with the arrow.
    canvas.SetBrush(Brush{clBtnFace});
    canvas.FillRect(rect);
    Rect inner =
        down ? PaintSides(canvas, rect, clBtnShadow, clBtnShadow, kAllSides) : PaintButtonBorder(canvas, rect, false);
    PaintDropDownArrow(canvas, inner, 0, down, enabled);
    return;
  }
  if (control.Hot()) {
    Rect inner;
    if (f.FlatButtonColor == clBtnFace)
      inner = down ? PaintBevel(canvas, rect, clBtnShadow, clBtnHighlight, 1, kAllSides)
                   : PaintBevel(canvas, rect, clBtnHighlight, clBtnShadow, 1, kAllSides);
    else
      inner = PaintColorBorder(canvas, rect, f.FlatButtonColor, down ? fsStatus : fsPopup);
    canvas.SetBrush(Brush{f.FlatButtonColor});
    canvas.FillRect(inner);
    PaintDropDownArrow(canvas, inner, 0, down, enabled);
    return;
  }
  // Flat and not hot: the strip takes the control's own colour, so just the arrow stands out.
  canvas.SetBrush(Brush{control.Color()});
  canvas.FillRect(rect);
  PaintDropDownArrow(canvas, rect, 0, down, enabled);
}

void TScCustomEdit::PaintFrame(Canvas& canvas, int width, int height, bool fillInterior) const {
  if (fillInterior) {
    canvas.SetBrush(Brush{Color()});
    canvas.FillRect(Rect{0, 0, width, height});
  }
  if (CustomFrame())
    DrawControlFrame(canvas, width, height, CurrentFrameStyle(), Color(), CurrentFrameColor(), Frame().FrameSides,
                     false);
  else
    PaintCtl3DBorder(canvas, Rect{0, 0, width, height}, true);
  if (showDropButton_) PaintDropButton(canvas, ButtonRect(width, height), *this, buttonDown_);
}

bool TScCustomEdit::KeyPress(char32_t& key) {
  // Enter is consumed before OnKeyPress, so a handler does not see it while tabOnEnter_ is set.
  if (tabOnEnter_ && key == U'\r') {
    key = 0;
    if (FocusNext) FocusNext();
    return false;
  }
  if (OnKeyPress) GuardedCall(Sender, [&] { OnKeyPress(Sender, key); });
  // The handler may have changed the key or set it to 0. In a read-only edit, characters from 32
  // up stop here, while control characters still reach the widget.
  if (key == 0) return false;
  if (readOnly_ && key >= 32) return false;
  return true;
}

void TScCustomEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  if (OnKeyDown) GuardedCall(Sender, [&] { OnKeyDown(Sender, key, shift); });
  if (!showDropButton_) return;
  // Other modifier bits, such as the keypad's, are masked off so they do not defeat the exact
  // comparisons.
  const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if ((key == Qt::Key_Down && mods == Qt::AltModifier) || (key == Qt::Key_F4 && mods == Qt::NoModifier)) {
    DropDownClick();
    key = 0;
  }
}

void TScCustomEdit::DropDownClick() {
  if (!showDropButton_) return;
  droppedDown_ = true;
  // Resets the flags and repaints when the function ends, even if a drop-down or close-up handler
  // throws. Until then DroppedDown stays true, through CloseUp as well.
  struct Release {
    TScCustomEdit& edit;
    ~Release() {
      edit.droppedDown_ = false;
      edit.buttonDown_ = false;
      edit.Invalidate();
    }
  } release{*this};
  buttonDown_ = true;
  Invalidate();
  DropDown();
  CloseUp();
}

void TScCustomEdit::InvalidKeyPressed() const {
  if (beepOnInvalidKey_) ScBeep();
}

}  // namespace vandrel
