#pragma once

// TScCalculator: the four-function pocket calculator of the numeric edit's
// drop-down (state, arithmetic, key layout and painting); its widget is
// TScCalculatorWidget in ScCalculatorWidget.h.

#include <QObject>
#include <Qt>

#include <array>
#include <string>

#include "controls/ScPanel.h"
#include "controls/ScTextEffects.h"
#include "platform/forms/Events.h"
#include "platform/os/FormatText.h"

namespace vandrel {

enum TScCalcOperation : int { opNone = 0, opAdd = 1, opSubtract = 2, opMultiply = 3, opDivide = 4 };

// The keys by index; the index is also the key's hit-test area.
constexpr int kCalcKeyPoint = 10;
constexpr int kCalcKeyAdd = 11;
constexpr int kCalcKeySubtract = 12;
constexpr int kCalcKeyMultiply = 13;
constexpr int kCalcKeyDivide = 14;
constexpr int kCalcKeyClear = 15;
constexpr int kCalcKeyEquals = 16;
// Hands the value back to the drop-down's owner; only on a drop-down.
constexpr int kCalcKeySet = 17;
// The display, and "no key".
constexpr int kCalcDisplay = 18;
constexpr int kCalcAreaCount = 19;

// The captions of keys 0 to 18 (the set key draws a glyph; the display none).
extern const std::array<const char*, kCalcAreaCount> CalculatorKeyCaptions;

class TScCalculator;

// The eight colours of a calculator's keys and display, by index (0 to 7,
// see the accessors); an index outside reads as clNone. Setting a colour
// repaints the calculator the object belongs to, if any.
class TScCalculatorColors {
 public:
  static constexpr int kCount = 8;
  explicit TScCalculatorColors(TScCalculator* calculator = nullptr) : calculator_(calculator) {}
  TScCalculatorColors(const TScCalculatorColors&) = delete;
  TScCalculatorColors& operator=(const TScCalculatorColors&) = delete;

  virtual ~TScCalculatorColors() = default;
  virtual void Assign(const TScCalculatorColors& source);
  virtual TColor GetColor(int index) const;
  virtual void SetColor(int index, TColor color);

  TColor NumberFont() const { return GetColor(0); }
  void SetNumberFont(TColor c) { SetColor(0, c); }
  TColor NumberBtns() const { return GetColor(1); }
  void SetNumberBtns(TColor c) { SetColor(1, c); }
  TColor OperatorFont() const { return GetColor(2); }
  void SetOperatorFont(TColor c) { SetColor(2, c); }
  TColor OperatorBtns() const { return GetColor(3); }
  void SetOperatorBtns(TColor c) { SetColor(3, c); }
  TColor CommandFont() const { return GetColor(4); }
  void SetCommandFont(TColor c) { SetColor(4, c); }
  TColor CommandBtns() const { return GetColor(5); }
  void SetCommandBtns(TColor c) { SetColor(5, c); }
  TColor DisplayFont() const { return GetColor(6); }
  void SetDisplayFont(TColor c) { SetColor(6, c); }
  TColor Display() const { return GetColor(7); }
  void SetDisplay(TColor c) { SetColor(7, c); }

 private:
  TScCalculator* calculator_;
  std::array<TColor, kCount> colors_{clWindowText, clBtnFace, clWindowText, clBtnFace,
                                     clWindowText, clBtnFace, clWindowText, clWindow};
};

// A pocket calculator in a styled panel: a display over 17 keys (18 with
// the set key of a drop-down), worked by mouse or keyboard, computing in
// extended (long double) arithmetic. Division by (almost) zero and any
// result beyond the range the system's number texts can write put it in an
// error state ("E") that only "C" or a new Result ends.
class TScCalculator : public TScCustomPanel {
 public:
  TScCalculator();

  // ---- The value ----
  // The accumulator: what "=" and the set key hand out.
  long double Result() const { return result_; }
  // A new value resets the entry (nothing when it equals Result).
  virtual void SetResult(long double value);
  // The number being typed.
  long double Number() const { return number_; }
  // 0 before a point is typed, 1 after it, n + 1 after n decimals.
  int DecimalPlaces() const { return decimalPlaces_; }
  TScCalcOperation Operation() const { return operation_; }
  bool FirstDigit() const { return firstDigit_; }
  bool FirstNumber() const { return firstNumber_; }
  bool ShowResult() const { return showResult_; }
  bool Error() const { return error_; }
  // What the display shows: "E" in the error state, else the number with
  // the decimal separator always present ("0.", "1.50", "11.").
  std::string DisplayText() const;

  // ---- The keys' actions ----
  void EnterDigit(int digit);
  void EnterDecimalPoint();
  void SetOperation(TScCalcOperation operation);
  void EvaluateEquals();
  void ClearAll();
  void Calculate();
  // The set key (and Enter on a drop-down): finishes a pending operation or
  // takes over a number just typed, then fires OnSetBtnClick.
  void SetKey();
  // The action of key index 0 to 17 (in the error state only "C" acts);
  // false for the display and for an ignored key.
  bool PressKey(int index);

  // ---- Properties ----
  bool IsPopup() const { return isPopup_; }
  void SetIsPopup(bool value);
  bool BoldButtons() const { return boldButtons_; }
  virtual void SetBoldButtons(bool value);
  TScCalculatorColors& CalculatorColors() { return colors_; }
  const TScCalculatorColors& CalculatorColors() const { return colors_; }
  virtual void SetCalculatorColors(const TScCalculatorColors& value) { colors_.Assign(value); }
  bool ThemeAware() const { return themeAware_; }
  virtual void SetThemeAware(bool value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  // The separators of the display; the user's locale unless set.
  const NumberFormat& Separators() const { return format_; }
  void SetSeparators(const NumberFormat& value);
  bool Focused() const { return focused_; }
  // A new font changes the keys' size: the widget measures it again.
  void SetFont(const Font& font) override;

  NotifyEvent OnChange;
  NotifyEvent OnSetBtnClick;
  QObject* Sender = nullptr;

  // ---- Geometry ----
  // Width and height of "0" in the control's font (the widget measures).
  Size CharSize() const { return charSize_; }
  void SetCharSize(Size value);
  // The natural (and smallest) size: a square of 5 character heights + 84.
  Size NaturalSize() const;
  // The rectangle of key index 0 to 18; empty for the set key off a drop-down.
  Rect KeyRect(int index) const;
  // The area at a point: the first key rectangle holding it, testing from the
  // display down to key 0; the display index when none does.
  int KeyAt(int x, int y) const;
  int PressedArea() const { return pressedArea_; }
  int OverArea() const { return overArea_; }
  virtual void SetOverArea(int area);
  virtual void SetPressedArea(int area);

  // ---- The user's actions, from the widget ----
  // A left press; true when the calculator wants the focus (not on a
  // drop-down, which keeps the keyboard of its owner).
  bool MouseDown(int x, int y);
  // A left release; true when it clicked a key (the widget then fires its
  // click event).
  bool MouseUp(int x, int y);
  void MouseMove(int x, int y) { SetOverArea(KeyAt(x, y)); }
  void MouseLeave() { SetOverArea(kCalcDisplay); }
  // A key: the numeric pad's digits and decimal key by key, Enter, and every
  // other key by the character it types. True when it acted.
  bool KeyDown(int key, Qt::KeyboardModifiers modifiers, char32_t typed);
  void Enter();
  void Exit();

  // ---- Painting ----
  void Paint(Canvas& canvas) const override;
  virtual void DrawDisplay(Canvas& canvas, const Rect& rect, TColor frameColor) const;
  virtual void DrawButton(Canvas& canvas, const Rect& rect, int index) const;
  // Face and caption colours of a key by its class.
  TColor KeyFaceColor(int index) const;
  TColor KeyFontColor(int index) const;

 protected:
  friend class TScCalculatorColors;
  virtual void DoChange() { Fire(OnChange, Sender); }
  virtual void DoSetBtnClick() {
    if (isPopup_) Fire(OnSetBtnClick, Sender);
  }

 private:
  void StartEntry() {
    firstDigit_ = true;
    decimalPlaces_ = 0;
  }
  void SetDisplayMode(bool showResult);
  void Reset(long double value);
  // Stores value into target, or enters the error state when it lies beyond
  // what the calculator can show; false then.
  bool Store(long double& target, long double value);

  int pressedArea_ = kCalcDisplay;
  int overArea_ = kCalcDisplay;
  bool isPopup_ = false;
  Size charSize_{6, 13};
  long double number_ = 0;
  int decimalPlaces_ = 0;
  TScCalcOperation operation_ = opNone;
  long double result_ = 0;
  bool firstDigit_ = true;
  bool firstNumber_ = true;
  bool showResult_ = true;
  bool error_ = false;
  bool boldButtons_ = false;
  TScCalculatorColors colors_{this};
  bool themeAware_ = true;
  bool autoSize_ = true;
  bool focused_ = false;
  NumberFormat format_ = LocaleNumberFormat();
};

}  // namespace vandrel
