/*
 * Keeps the state of a four-function calculator, turns mouse and keyboard input into key presses,
 * and paints the keys and display. Both kinds of input are reduced to a key index and meet in
 * PressKey, which runs the action and repaints. A typed number grows in number_ while result_
 * accumulates; firstDigit_ means the next digit starts a new number, and firstNumber_ that no
 * operator is waiting for its right operand. Calculate applies operation_ to the two values, after
 * which SetOperation and EvaluateEquals begin a fresh entry. KeyRect supplies the geometry for
 * both hit testing and painting, so the two agree.
 */
#include "controls/ScCalculator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "controls/ScColors.h"
#include "controls/ScPopups.h"

namespace vandrel {

// DrawButton looks captions up by key index, so their order has to follow the kCalcKey constants.
// The two bytes at entry 14 are the division sign in UTF-8.
const std::array<const char*, kCalcAreaCount> CalculatorKeyCaptions = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "+", "-", "*", "\xC3\xB7", "C", "=", "", ""};

namespace {

// The largest magnitude the calculator holds. Its display writes numbers
// through the general float text, whose exponent range is the double's: a
// larger value could only show as "INF", and a drop-down's owner that reads
// the value back through a number text would get that, not the value.
constexpr long double kCalcLimit = DBL_MAX;

// A divisor this close to zero counts as zero.
constexpr long double kZeroTolerance = 1E-16L;

enum class KeyClass { Number, Operator, Command, Display };

// Depends on the numeric order of the key constants: 0 to 10 are numbers, 11 to 14 operators, 15
// to 17 commands. Whatever is left, negative indexes included, falls to Display.
KeyClass ClassOf(int index) {
  if (index >= 0 && index <= kCalcKeyPoint) return KeyClass::Number;
  if (index >= kCalcKeyAdd && index <= kCalcKeyDivide) return KeyClass::Operator;
  if (index >= kCalcKeyClear && index <= kCalcKeySet) return KeyClass::Command;
  return KeyClass::Display;
}

// The weight of a digit after the point: one place gives 0.1, two give 0.01, and zero leaves 1.
long double DecimalFactor(int places) {
  long double factor = 1;
  for (int i = 0; i < places; ++i) factor /= 10;
  return factor;
}

// The border styles for which KeyRect moves the keys 2 pixels inwards.
bool InsetStyle(TFrameStyleEx style) {
  switch (style) {
    case fsGroove:
    case fsBump:
    case fsLowered:
    case fsButtonDown:
    case fsRaised:
    case fsButtonUp:
    case fsFlatBold:
    case fsFlatRounded: return true;
    default: return false;
  }
}

bool FlatStyle(TFrameStyleEx style) { return style == fsFlat || style == fsFlatBold || style == fsFlatRounded; }

}  // namespace

// ---- TScCalculatorColors ----

void TScCalculatorColors::Assign(const TScCalculatorColors& source) {
  if (&source == this) return;
  // Only the colours are copied. calculator_ stays as it is, so each object goes on repainting its
  // own calculator.
  colors_ = source.colors_;
  if (calculator_) calculator_->Invalidate();
}

TColor TScCalculatorColors::GetColor(int index) const {
  if (index < 0 || index >= kCount) return clNone;
  return colors_[static_cast<size_t>(index)];
}

void TScCalculatorColors::SetColor(int index, TColor color) {
  if (index < 0 || index >= kCount) return;
  colors_[static_cast<size_t>(index)] = color;
  if (calculator_) calculator_->Invalidate();
}

// ---- TScCalculator ----

TScCalculator::TScCalculator() {
  SetSize(147, 159);
  SetColor(clWindow);
  SetFlatColorAdjustment(0);
  SetBorderOuter(fsLowered);
  ClearAll();
}

// ---- Arithmetic ----

bool TScCalculator::Store(long double& target, long double value) {
  // The finiteness test is needed beside the limit, because a NaN compares false with kCalcLimit
  // and would pass. On failure target keeps its old value.
  if (!std::isfinite(value) || std::fabs(value) > kCalcLimit) {
    error_ = true;
    Invalidate();
    return false;
  }
  target = value;
  return true;
}

void TScCalculator::SetDisplayMode(bool showResult) {
  showResult_ = showResult;
  Invalidate();
}

void TScCalculator::Reset(long double value) {
  // Zeroed before Store runs, so a rejected value leaves zeros behind the error state instead of
  // the previous numbers. error_ is also cleared beforehand, since Store can raise it but does not
  // lower it.
  result_ = 0;
  number_ = 0;
  operation_ = opNone;
  firstDigit_ = true;
  firstNumber_ = true;
  decimalPlaces_ = 0;
  error_ = false;
  // number_ receives the value too, because with no operation pending the next operator takes its
  // left operand from number_.
  if (Store(result_, value)) number_ = value;
  SetDisplayMode(true);
}

void TScCalculator::ClearAll() { Reset(0); }

void TScCalculator::SetResult(long double value) {
  // A NaN compares unequal to result_, so it goes on to Reset and ends in the error state.
  if (value == result_) return;
  Reset(value);
}

void TScCalculator::EnterDigit(int digit) {
  if (error_ || digit < 0 || digit > 9) return;
  if (firstDigit_) {
    number_ = digit;
    firstDigit_ = false;
  } else if (decimalPlaces_ == 0) {
    // Typing 3 after 12 gives 12 * 10 + 3 = 123. A digit that would pass the limit leaves number_
    // unchanged and sets the error.
    if (!Store(number_, std::fabs(number_) * 10 + digit)) return;
  } else {
    // After "1." decimalPlaces_ is 1. Typing 5 adds 5 * 0.1 and raises it to 2; typing 0 then adds
    // nothing but raises it to 3, which lets the display show 1.50.
    number_ = std::fabs(number_) + digit * DecimalFactor(decimalPlaces_);
    ++decimalPlaces_;
  }
  SetDisplayMode(false);
}

void TScCalculator::EnterDecimalPoint() {
  // Once a decimal has been typed a further point is ignored. Pressing the point twice in a row
  // just sets the same state again.
  if (error_ || decimalPlaces_ > 1) return;
  if (firstDigit_) {
    number_ = 0;
    SetDisplayMode(false);
  }
  decimalPlaces_ = 1;
  // Without this the next digit would replace the number instead of extending it: "." then 5 has
  // to give 0.5, not 5.
  firstDigit_ = false;
  Invalidate();
}

void TScCalculator::Calculate() {
  if (error_) return;
  switch (operation_) {
    case opNone:
      // With no operator chosen, the typed number itself becomes the result.
      result_ = number_;
      StartEntry();
      firstNumber_ = true;
      return;
    case opAdd:
      if (!Store(result_, result_ + number_)) return;
      break;
    case opSubtract:
      if (!Store(result_, result_ - number_)) return;
      break;
    case opMultiply:
      if (!Store(result_, result_ * number_)) return;
      break;
    case opDivide:
      // The tolerance includes its end point and ignores the sign. result_ is left as it was when
      // the division is refused.
      if (std::fabs(number_) <= kZeroTolerance) {
        error_ = true;
        Invalidate();
        return;
      }
      if (!Store(result_, result_ / number_)) return;
      break;
  }
  SetDisplayMode(true);
}

void TScCalculator::SetOperation(TScCalcOperation operation) {
  if (error_) return;
  if (!firstNumber_) {
    // A pending operation is finished before the new one is recorded, so keys work strictly left
    // to right: 2 + 3 * 4 = first makes 5, then 20.
    Calculate();
    if (error_) return;
  } else {
    firstNumber_ = false;
    if (operation_ == opNone) result_ = number_;
  }
  operation_ = operation;
  StartEntry();
}

void TScCalculator::EvaluateEquals() {
  if (error_) return;
  // number_ and operation_ survive the calculation, so pressing "=" again repeats it: 2 + 3 =
  // gives 5, and another "=" gives 8.
  Calculate();
  if (error_) return;
  StartEntry();
  firstNumber_ = true;
  // Fired last, so a handler sees the finished result and an entry already reset.
  DoChange();
}

void TScCalculator::SetKey() {
  if (error_) return;
  if (!firstNumber_) {
    Calculate();
    // A failed calculation stops here and the drop-down's owner is not notified.
    if (error_) return;
  } else if (!firstDigit_) {
    // A number typed since the last evaluation, with no operator after it:
    // that number is what the user means to hand back.
    result_ = number_;
    StartEntry();
    SetDisplayMode(true);
  }
  DoSetBtnClick();
}

bool TScCalculator::PressKey(int index) {
  if (index < 0 || index >= kCalcDisplay) return false;
  if (index == kCalcKeySet && !isPopup_) return false;
  if (error_ && index != kCalcKeyClear) return false;
  if (index <= 9) {
    EnterDigit(index);
  } else {
    switch (index) {
      case kCalcKeyPoint: EnterDecimalPoint(); break;
      case kCalcKeyAdd: SetOperation(opAdd); break;
      case kCalcKeySubtract: SetOperation(opSubtract); break;
      case kCalcKeyMultiply: SetOperation(opMultiply); break;
      case kCalcKeyDivide: SetOperation(opDivide); break;
      case kCalcKeyClear: ClearAll(); break;
      case kCalcKeyEquals: EvaluateEquals(); break;
      case kCalcKeySet: SetKey(); break;
    }
  }
  RepaintNow();
  return true;
}

std::string TScCalculator::DisplayText() const {
  if (error_) return "E";
  const long double v = showResult_ ? result_ : number_;
  // decimalPlaces_ - 1 is the count of decimals typed, so a value of 3 asks for two decimals and
  // trailing zeros stay visible.
  QString text = decimalPlaces_ < 2 ? FloatToGeneralText(static_cast<double>(v), format_, 15)
                                    : FloatToFixedText(v, decimalPlaces_ - 1, 15, format_);
  if (!text.contains(format_.decimalSeparator)) text += format_.decimalSeparator;
  return text.toStdString();
}

// ---- Properties ----

void TScCalculator::SetIsPopup(bool value) {
  if (isPopup_ == value) return;
  isPopup_ = value;
  Invalidate();
}

void TScCalculator::SetBoldButtons(bool value) {
  if (boldButtons_ == value) return;
  boldButtons_ = value;
  Invalidate();
}

void TScCalculator::SetThemeAware(bool value) {
  if (themeAware_ == value) return;
  themeAware_ = value;
  Invalidate();
}

void TScCalculator::SetAutoSize(bool value) {
  if (autoSize_ == value) return;
  autoSize_ = value;
  Realign();
}

void TScCalculator::SetSeparators(const NumberFormat& value) {
  format_ = value;
  Invalidate();
}

void TScCalculator::SetFont(const Font& font) {
  TScCustomPanel::SetFont(font);
  Realign();
}

void TScCalculator::SetCharSize(Size value) {
  if (charSize_ == value) return;
  charSize_ = value;
  Realign();
  Invalidate();
}

// ---- Geometry ----

Size TScCalculator::NaturalSize() const {
  const int side = 5 * charSize_.cy + 84;
  return {side, side};
}

Rect TScCalculator::KeyRect(int index) const {
  struct Place {
    int col0, col1, row0, row1;
  };
  // Columns and rows of each key, inclusive.
  static constexpr std::array<Place, kCalcAreaCount> kPlaces = {{
      {0, 1, 4, 4},  // 0
      {0, 0, 3, 3},  // 1
      {1, 1, 3, 3},  // 2
      {2, 2, 3, 3},  // 3
      {0, 0, 2, 2},  // 4
      {1, 1, 2, 2},  // 5
      {2, 2, 2, 2},  // 6
      {0, 0, 1, 1},  // 7
      {1, 1, 1, 1},  // 8
      {2, 2, 1, 1},  // 9
      {2, 2, 4, 4},  // .
      {3, 3, 4, 4},  // +
      {3, 3, 3, 3},  // -
      {3, 3, 2, 2},  // *
      {3, 3, 1, 1},  // divide
      {4, 4, 1, 2},  // C
      {4, 4, 3, 4},  // =
      {4, 4, 0, 0},  // set
      {0, 3, 0, 0},  // display (all five columns off a drop-down)
  }};
  if (index < 0 || index >= kCalcAreaCount) return {};
  if (index == kCalcKeySet && !isPopup_) return {};
  Place place = kPlaces[static_cast<size_t>(index)];
  // Off a drop-down the display also takes the column that the set key would occupy.
  if (index == kCalcDisplay && !isPopup_) place.col1 = 4;
  const Rect client = AdjustClientRect();
  // Rows use the same side as columns, so keys are square and the client height plays no part. A
  // client width of 144 gives 120 / 5 + 1 = 25; with an inset of 2 the columns start at 6, 35, 64,
  // 93 and 122.
  const int side = (client.Width() - 24) / 5 + 1;
  const int inset = InsetStyle(BorderOuter()) ? 2 : 0;
  auto at = [&](int k) { return inset + 4 + k * (side + 4); };
  return Rect{at(place.col0), at(place.row0), at(place.col1) + side, at(place.row1) + side};
}

int TScCalculator::KeyAt(int x, int y) const {
  for (int index = kCalcDisplay; index >= 0; --index) {
    const Rect r = KeyRect(index);
    if (!r.IsEmpty() && x >= r.left && x < r.right && y >= r.top && y < r.bottom) return index;
  }
  return kCalcDisplay;
}

void TScCalculator::SetOverArea(int area) {
  if (overArea_ == area) return;
  overArea_ = area;
  // Only a key held down shows the difference.
  if (pressedArea_ != kCalcDisplay) Invalidate();
}

void TScCalculator::SetPressedArea(int area) {
  if (pressedArea_ == area) return;
  pressedArea_ = area;
  Invalidate();
}

// ---- The user's actions ----

bool TScCalculator::MouseDown(int x, int y) {
  const Rect client = GetClientRect();
  const bool inside = x >= client.left && x < client.right && y >= client.top && y < client.bottom;
  SetOverArea(inside ? KeyAt(x, y) : kCalcDisplay);
  SetPressedArea(overArea_);
  return !isPopup_;
}

bool TScCalculator::MouseUp(int x, int y) {
  SetOverArea(KeyAt(x, y));
  // Read before the next line resets pressedArea_ to "no key".
  const int pressed = pressedArea_;
  SetPressedArea(kCalcDisplay);
  // A click needs press and release on the same key. The first test matters because a press and a
  // release in the gaps both yield kCalcDisplay and would otherwise match.
  if (pressed == kCalcDisplay || pressed != overArea_) return false;
  return PressKey(pressed);
}

bool TScCalculator::KeyDown(int key, Qt::KeyboardModifiers modifiers, char32_t typed) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return PressKey(isPopup_ ? kCalcKeySet : kCalcKeyEquals);
  if (modifiers & Qt::KeypadModifier) {
    // Handled ahead of the Ctrl and Alt test below, so those modifiers do not block keypad digits.
    // Keypad operators fall through and are matched by their character.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return PressKey(key - Qt::Key_0);
    if (key == Qt::Key_Period || key == Qt::Key_Comma) return PressKey(kCalcKeyPoint);
  }
  // Every other key by the character it types, so Shift+8 multiplies on a
  // keyboard where it types "*" and types 8 where that is its character.
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
  if (typed >= U'0' && typed <= U'9') return PressKey(static_cast<int>(typed - U'0'));
  // The zero test keeps a key that types no character from matching a separator that is unset.
  if (typed != 0 && typed == format_.decimalSeparator.unicode()) return PressKey(kCalcKeyPoint);
  switch (typed) {
    case U'+': return PressKey(kCalcKeyAdd);
    case U'-': return PressKey(kCalcKeySubtract);
    case U'*': return PressKey(kCalcKeyMultiply);
    case U'/': return PressKey(kCalcKeyDivide);
    case U'=': return PressKey(kCalcKeyEquals);
    case U'c':
    case U'C': return PressKey(kCalcKeyClear);
    default: return false;
  }
}

void TScCalculator::Enter() {
  focused_ = true;
  Invalidate();
}

void TScCalculator::Exit() {
  focused_ = false;
  Invalidate();
}

// ---- Painting ----

TColor TScCalculator::KeyFaceColor(int index) const {
  switch (ClassOf(index)) {
    case KeyClass::Number: return colors_.NumberBtns();
    case KeyClass::Operator: return colors_.OperatorBtns();
    case KeyClass::Command: return colors_.CommandBtns();
    default: return clBtnFace;
  }
}

TColor TScCalculator::KeyFontColor(int index) const {
  switch (ClassOf(index)) {
    case KeyClass::Number: return colors_.NumberFont();
    case KeyClass::Operator: return colors_.OperatorFont();
    case KeyClass::Command: return colors_.CommandFont();
    default: return clWindowText;
  }
}

void TScCalculator::Paint(Canvas& canvas) const {
  // Themes are off: the panel paints itself and frames in its flat colour.
  TScCustomPanel::Paint(canvas);
  const TColor frameColor = FlatColor();
  // A copy, so bold captions do not alter the panel's own font.
  Font font = GetFont();
  if (boldButtons_) font.weight = 700;
  canvas.SetFont(font);
  canvas.SetBkMode(BkMode::Transparent);
  for (int index = 0; index < kCalcAreaCount; ++index) {
    if (index == kCalcKeySet && !isPopup_) continue;
    const Rect r = KeyRect(index);
    if (index == kCalcDisplay)
      DrawDisplay(canvas, r, frameColor);
    else
      DrawButton(canvas, r, index);
  }
}

void TScCalculator::DrawButton(Canvas& canvas, const Rect& rect, int index) const {
  // Dragging off a held key shows it raised and returning shows it down again, matching the
  // condition under which MouseUp accepts the click.
  const bool down = index == pressedArea_ && index == overArea_;
  DrawPopupButton(canvas, rect, CalculatorKeyCaptions[static_cast<size_t>(index)], KeyFaceColor(index),
                  KeyFontColor(index), FlatStyle(BorderOuter()), down, false);
  if (index != kCalcKeySet) return;
  // The set key's glyph: a triangle pointing up, back to the drop-down's
  // owner, sized by the font (about four points larger than the captions).
  const Font& base = GetFont();
  // A font height of -13 gives em = 18 and half = 6; a height of 16 gives 12 + 5 = 17 and half =
  // 5.
  const int em = (base.height < 0 ? -base.height : base.height * 3 / 4) + 5;
  const int half = std::max(2, em / 3);
  int cx = (rect.left + rect.right) / 2;
  // The apex lies half above this base line, so lowering the base by half / 2 centres the triangle
  // vertically.
  int cy = (rect.top + rect.bottom) / 2 + half / 2;
  if (down) {
    cx += 1;
    cy += 1;
  }
  const TColor color = ColorToRGB(colors_.CommandFont());
  canvas.SetPen(Pen{color});
  canvas.SetBrush(Brush{color});
  canvas.Polygon({{cx - half, cy}, {cx + half, cy}, {cx, cy - half}});
  Font font = base;
  font.color = colors_.CommandFont();
  if (boldButtons_) font.weight = 700;
  canvas.SetFont(font);
}

void TScCalculator::DrawDisplay(Canvas& canvas, const Rect& rect, TColor frameColor) const {
  const Rect inner = PaintSolidBorder(canvas, rect, frameColor);
  canvas.SetBrush(Brush{colors_.Display()});
  canvas.FillRect(inner);
  Font font = canvas.GetFont();
  font.color = colors_.DisplayFont();
  canvas.SetFont(font);
  canvas.Save();
  // The text is right-aligned and grows leftwards, so a long number is cut at the inner edge
  // instead of running over the frame.
  canvas.IntersectClipRect(inner);
  canvas.SetBkMode(BkMode::Transparent);
  canvas.SetTextAlign(textalign::kRight | textalign::kTop);
  canvas.TextOut(inner.right - 2, inner.top + (inner.Height() - charSize_.cy) / 2, DisplayText());
  canvas.Restore();
  // Drawn after the fill and the text, which would otherwise cover the focus frame.
  if (focused_) PaintSolidBorder(canvas, inner, LightenColor(frameColor, 40));
}

}  // namespace vandrel
