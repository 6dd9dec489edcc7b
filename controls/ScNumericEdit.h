#pragma once

// The numeric edit: TScCustomNumericEdit (the framed edit that holds a
// number: state and rules) and TScNumericEdit (its widget, with the
// calculator drop-down).

#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>
#include <string>

#include "controls/ScCalculator.h"
#include "controls/ScEdit.h"
#include "controls/ScEditWidget.h"
#include "controls/ScNumericText.h"
#include "controls/ScPopups.h"

namespace vandrel {

// Told when leaving finds a value outside Min..Max; clearing autoCorrect keeps
// the entered value and the focus instead of the adjusted one.
using RangeErrorEvent =
    std::function<void(QObject* sender, long double enteredValue, long double adjustedValue, bool& autoCorrect)>;

// An extended value shown through DisplayFormat (",0;(,0)" by default), read
// back from whatever text the edit holds, kept within Min..Max when the
// focus leaves (when they differ or CheckRange is set) and typed through a
// key filter; its drop button (CalculatorVisible) offers a calculator.
class TScCustomNumericEdit : public TScCustomEdit {
 public:
  TScCustomNumericEdit();

  long double Value();
  void SetValue(long double value);
  // Value rounded to the nearest whole number, halves to even, saturating.
  std::int64_t IntegerValue() { return RoundToInt64(Value()); }
  void SetIntegerValue(std::int64_t value) { SetValue(static_cast<long double>(value)); }

  const QString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const QString& value);
  bool IntegersOnly() const { return integersOnly_; }
  void SetIntegersOnly(bool value);
  long double Min() const { return min_; }
  void SetMin(long double value);
  long double Max() const { return max_; }
  void SetMax(long double value);
  bool CheckRange() const { return checkRange_; }
  void SetCheckRange(bool value) { checkRange_ = value; }
  bool AllowBlank() const { return allowBlank_; }
  void SetAllowBlank(bool value) { allowBlank_ = value; }
  long double BlankValue() const { return blankValue_; }
  void SetBlankValue(long double value) { blankValue_ = value; }
  bool AllowScientificNotation() const { return allowScientificNotation_; }
  void SetAllowScientificNotation(bool value) { allowScientificNotation_ = value; }
  // The drop button that opens the calculator.
  bool CalculatorVisible() const { return DropButtonVisible(); }
  void SetCalculatorVisible(bool value) { SetDropButtonVisible(value); }
  bool CalculatorBoldButtons() const { return calculatorBoldButtons_; }
  void SetCalculatorBoldButtons(bool value) { calculatorBoldButtons_ = value; }
  // The calculator's colours (copied in).
  TScCalculatorColors& CalculatorColors() { return calculatorColors_; }
  const TScCalculatorColors& CalculatorColors() const { return calculatorColors_; }
  virtual void SetCalculatorColors(const TScCalculatorColors& value) { calculatorColors_.Assign(value); }
  // The separators of texts; the user's locale unless set (tests pin them).
  const NumberFormat& Separators() const { return format_; }
  void SetSeparators(const NumberFormat& value) { format_ = value; }

  // The value's text in DisplayFormat (the general text when the format
  // cannot take it).
  std::string FormatValue(long double value) const;
  // The number the current text stands for; 0 when it is none.
  long double StrToValue() const;
  // The value kept within the range; refused when an OnRangeError handler
  // cleared autoCorrect (then the value is returned unchanged).
  long double CheckValue(long double value, bool& refused);
  bool IsValidChar(char32_t key) const;

  bool KeyPress(char32_t& key) override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void Enter() override;
  void Exit() override;
  void Loaded() override;

  // The edit asks its widget for the focus back (a refused range).
  std::function<void()> TakeFocusBack;
  // The edit asks its widget to show the calculator (the drop button).
  std::function<void()> ShowCalculator;
  RangeErrorEvent OnRangeError;

 protected:
  void Change() override;
  // The drop button: OnDropDown, then the calculator (not when read-only).
  void DropDown() override;

 private:
  void ApplyText(const std::string& text);

  long double lastValue_ = 0;
  QString displayFormat_ = QStringLiteral(",0;(,0)");
  bool integersOnly_ = true;
  long double min_ = 0;
  long double max_ = 0;
  bool checkRange_ = false;
  bool allowBlank_ = false;
  long double blankValue_ = 0;
  bool allowScientificNotation_ = true;
  bool loadingText_ = false;
  bool decimalKey_ = false;
  bool calculatorBoldButtons_ = false;
  TScCalculatorColors calculatorColors_;
  NumberFormat format_ = LocaleNumberFormat();
};

// The numeric edit's widget: the framed edit over the number's state. A
// refused range takes the focus back once the focus change is over, without
// a second OnEnter (the edit was never left). The drop button, with
// CalculatorVisible, shows a calculator below the edit; setting its value
// there writes Value.
class TScNumericEdit : public TScEdit {
 public:
  TScNumericEdit(QWidget* parent, const QString& name);

  TScCustomNumericEdit& State() { return static_cast<TScCustomNumericEdit&>(TScEdit::State()); }
  const TScCustomNumericEdit& State() const { return static_cast<const TScCustomNumericEdit&>(TScEdit::State()); }

  long double Value() { return State().Value(); }
  void SetValue(long double value) { State().SetValue(value); }
  std::int64_t IntegerValue() { return State().IntegerValue(); }
  void SetIntegerValue(std::int64_t value) { State().SetIntegerValue(value); }
  using TScEdit::SetValue;

  // Shows the calculator in a drop-down below the edit (only with a parent);
  // true when its value was taken over.
  bool ShowCalculator();
  // The drop-down's panel while the calculator shows, else nullptr.
  TScPopupPanel* CalculatorPanel() const { return calculatorPanel_; }

 private:
  TScPopupPanel* calculatorPanel_ = nullptr;
};

}  // namespace vandrel
