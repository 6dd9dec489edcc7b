/*
 * Keeps a number as the text of an edit field and steps it within a range. The text is the only
 * store: Value() parses it on each call, and SetValue clamps, formats and writes it back. Buttons,
 * keys and wheel all end in IncValue or DecValue, which refuse when read-only, ask OnChanging, set
 * the value and then report OnButtonClick. The widget shows a second pair of spin buttons, whose
 * clicks are passed to the pair in the state and from there to the same two methods.
 */
#include "controls/ScSpinEdit.h"

#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/os/FormatText.h"

namespace vandrel {

TScCustomSpinEdit::TScCustomSpinEdit() {
  buttons_.SetBounds(buttonWidth_, 17);
  // increment_ is read at the click, so a later SetIncrement needs no new handler.
  buttons_.OnUpRightClick = [this](QObject*) { IncValue(increment_); };
  buttons_.OnDownLeftClick = [this](QObject*) { DecValue(increment_); };
  SetAlignment(taRightJustify);
  SetValue(0);
}

// Typed text is not clamped here: with a maximum of 100, a typed 250 is returned as 250 until
// SetValue rewrites it. Text that doesn't parse counts as min_.
long double TScCustomSpinEdit::Value() const {
  const QString text = QString::fromStdString(Text());
  if (text.isEmpty()) return allowBlank_ ? blankValue_ : min_;
  return TextToFloat(text).value_or(min_);
}

// Equal limits mean no limits unless checkRange_ is set: with both at 0, 500 stays 500, but
// becomes 0 once the check is on. The inner max keeps the upper bound from falling below the lower
// one, which std::clamp requires.
long double TScCustomSpinEdit::CheckValue(long double value) const {
  if (max_ != min_ || checkRange_) return std::clamp(value, min_, std::max(min_, max_));
  return value;
}

// Writing the text would lose the caret, so it is put back, moved by one when the length changes:
// from 99 to 100 a caret at 2 goes to 3, and back again to 2. An existing selection is not
// restored.
void TScCustomSpinEdit::SetValue(long double value) {
  const bool noSelection = SelLength() == 0;
  const int caret = SelStart();
  const int before = CharLength(Text());
  SetText(FloatToFixedText(CheckValue(value), decimals_).toStdString());
  if (noSelection) {
    const int after = CharLength(Text());
    SetSel(after == before ? caret : after > before ? caret + 1 : std::max(0, caret - 1), 0);
  }
}

int TScCustomSpinEdit::IntValue() const {
  const long double r = RoundHalfEvenLong(Value());
  // Infinity and NaN have no integer value. The clamp below comes before the cast because casting
  // a number outside the int range is undefined.
  if (!std::isfinite(r)) return 0;
  return static_cast<int>(std::clamp<long double>(r, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool TScCustomSpinEdit::CanChange(long double value) {
  bool allow = true;
  if (OnChanging) GuardedCall(Sender, [&] { OnChanging(Sender, value, allow); });
  return allow;
}

void TScCustomSpinEdit::IncValue(long double amount) {
  if (ReadOnly()) {
    InvalidKeyPressed();
    return;
  }
  // OnChanging is asked about the sum before clamping: at a maximum of 100, a step of 1 asks about
  // 101 and SetValue then writes 100.
  const long double value = Value() + amount;
  if (!CanChange(value)) return;
  SetValue(value);
  if (OnButtonClick) GuardedCall(Sender, [&] { OnButtonClick(Sender, sbUp); });
}

void TScCustomSpinEdit::DecValue(long double amount) {
  if (ReadOnly()) {
    InvalidKeyPressed();
    return;
  }
  const long double value = Value() - amount;
  if (!CanChange(value)) return;
  SetValue(value);
  if (OnButtonClick) GuardedCall(Sender, [&] { OnButtonClick(Sender, sbDown); });
}

// A minimum above the maximum pulls the maximum along, which keeps min_ <= max_: with 0 to 100,
// setting 150 makes both 150. The shown text then goes through CheckValue again.
void TScCustomSpinEdit::SetMin(long double value) {
  if (value == min_) return;
  min_ = value;
  if (value > max_) max_ = min_;
  SetValue(Value());
}

void TScCustomSpinEdit::SetMax(long double value) {
  if (value == max_) return;
  max_ = value;
  if (value < min_) min_ = max_;
  SetValue(Value());
}

void TScCustomSpinEdit::SetCheckRange(bool value) {
  if (StoreChanged(checkRange_, value)) SetValue(Value());
}

// Since the text is the value, digits dropped here are gone: 1.75 with two decimals becomes 2 with
// none, and 2.00 when two are set again.
void TScCustomSpinEdit::SetDecimals(int value) {
  value = std::clamp(value, 0, 18);
  if (StoreChanged(decimals_, value)) SetValue(Value());
}

void TScCustomSpinEdit::SetIntegersOnly(bool value) {
  // Switching it off just lets the separator be typed again; decimals_ stays as it is.
  if (!StoreChanged(integersOnly_, value) || !value) return;
  decimals_ = 0;
  SetValue(RoundHalfEvenLong(Value()));
}

void TScCustomSpinEdit::SetButtonWidth(int value) {
  value = std::max(0, value);
  if (!StoreChanged(buttonWidth_, value)) return;
  // The width is that of one button, so a side-by-side pair needs twice as much.
  buttons_.SetBounds(buttons_.Orientation() == spinVertical ? value : 2 * value, buttons_.Height());
  Realign();
  Invalidate();
}

bool TScCustomSpinEdit::IsValidChar(char32_t key) const {
  const QChar separator = LocaleNumberFormat().decimalSeparator;
  const bool digit = key >= U'0' && key <= U'9';
  const bool sign = key == U'+' || key == U'-';
  const bool point = !integersOnly_ && key == separator.unicode();
  bool valid = digit || sign || point || (key < 32 && key != U'\r');
  const std::string text = Text();
  if (valid && point) {
    const std::string sep = QString(separator).toStdString();
    // A second separator is accepted only if the selection it replaces holds the first.
    valid = text.find(sep) == std::string::npos || SelText().find(sep) != std::string::npos;
  }
  if (valid && sign) {
    // A sign may replace the whole text, or go in front of text that has none: 12 with the caret
    // at 0 takes a minus, -12 doesn't.
    const bool whole = SelLength() > 0 && SelLength() == CharLength(text);
    valid = whole || (SelStart() == 0 && text.find_first_of("+-") == std::string::npos);
  }
  // Without key editing, printable characters and Backspace are refused, while other control
  // characters such as the one for Ctrl+C still pass.
  if (!allowKeyEdit_ && (key == U'\b' || key >= 32)) valid = false;
  return valid;
}

bool TScCustomSpinEdit::KeyPress(char32_t& key) {
  if (!TScCustomEdit::KeyPress(key)) return false;
  if (!IsValidChar(key)) {
    key = 0;
    InvalidKeyPressed();
    return false;
  }
  return true;
}

void TScCustomSpinEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  TScCustomEdit::KeyDown(key, shift);
  // Delete arrives as a key and not as a character, so IsValidChar can't stop it.
  if (key == Qt::Key_Delete && !allowKeyEdit_) {
    key = 0;
    InvalidKeyPressed();
  }
  switch (key) {
    case Qt::Key_PageUp: IncValue(pageSize_); break;
    case Qt::Key_PageDown: DecValue(pageSize_); break;
    case Qt::Key_Up: IncValue(increment_); break;
    case Qt::Key_Down: DecValue(increment_); break;
    default: return;
  }
  // Marks the stepping key as used, so that it doesn't also move the caret.
  key = 0;
}

bool TScCustomSpinEdit::MouseWheel(bool down, bool ctrl) {
  const long double amount = ctrl ? pageSize_ : increment_;
  if (down)
    DecValue(amount);
  else
    IncValue(amount);
  return true;
}

void TScCustomSpinEdit::Enter() {
  TScCustomEdit::Enter();
  SelectAll();
}

// Brings typed text into range and format when the focus leaves: 250 becomes 100 under a maximum
// of 100, and unreadable text becomes min_. A permitted blank stays blank.
void TScCustomSpinEdit::Exit() {
  TScCustomEdit::Exit();
  if (allowBlank_ && Text().empty()) return;
  SetValue(TextToFloat(QString::fromStdString(Text())).value_or(min_));
}

// A read-only field hides its buttons, so the text gets their room as well; ReadOnlyChanged
// realigns for that reason.
Rect TScCustomSpinEdit::EditRect(int width, int height) const {
  Rect r = TScCustomEdit::EditRect(width, height);
  if (!ReadOnly()) r.right = std::max(r.left, r.right - (buttons_.Width() + 2));
  return r;
}

// Leaves two pixels for the frame: a 47 x 21 field with 17-pixel buttons puts them at 28 to 45
// across and 2 to 19 down.
Rect TScCustomSpinEdit::ButtonsRect(int width, int height) const {
  const int w = buttons_.Width();
  return Rect{width - 2 - w, 2, width - 2, std::max(2, height - 2)};
}

void TScCustomSpinEdit::ReadOnlyChanged() {
  TScCustomEdit::ReadOnlyChanged();
  Realign();
}

// ---- The widget ----

TScSpinEdit::TScSpinEdit(QWidget* parent, const QString& name)
    : TScEdit(parent, name, std::make_unique<TScCustomSpinEdit>()) {
  resize(47, 21);
  buttons_ = new TScSpinButtonsWidget(this, name + QStringLiteral("Buttons"));
  buttons_->FocusControl = this;
  // The shown buttons click the state's own.
  buttons_->State().OnUpRightClick = [this](QObject*) { State().Buttons().UpRightButton().Click(); };
  buttons_->State().OnDownLeftClick = [this](QObject*) { State().Buttons().DownLeftButton().Click(); };
  Invalidate();
}

void TScSpinEdit::Invalidate() {
  TScEdit::Invalidate();
  // Calls can come before the constructor has made the buttons. Later ones bring their place,
  // visibility and enabled state in line with the field.
  if (!buttons_) return;
  const Rect r = State().ButtonsRect(width(), height());
  buttons_->setGeometry(r.left, r.top, r.Width(), r.Height());
  buttons_->setVisible(!State().ReadOnly());
  buttons_->setEnabled(isEnabled());
}

void TScSpinEdit::resizeEvent(QResizeEvent* event) {
  TScEdit::resizeEvent(event);
  Invalidate();
}

void TScSpinEdit::wheelEvent(QWheelEvent* event) {
  State().MouseWheel(event->angleDelta().y() < 0, event->modifiers() & Qt::ControlModifier);
  event->accept();
}

// Sets the value as code does, without asking OnChanging. The range still applies, so a number
// outside it succeeds and ends at the limit.
AutomationResult TScSpinEdit::SetValue(const QString& value) {
  const auto v = TextToFloat(value);
  if (!v) return AutomationResult::Error(QStringLiteral("not a number"));
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  State().SetValue(*v);
  return AutomationResult::Ok();
}

AutomationResult TScSpinEdit::Get(const QString& property) {
  if (property == QLatin1String("value")) return AutomationResult::Ok(QString::fromStdString(State().Text()));
  return TScEdit::Get(property);
}

}  // namespace vandrel
