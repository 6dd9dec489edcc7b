#pragma once

// TScNumericEdit: the framed edit that holds a number (state and rules).

#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>
#include <string>

#include "controls/ScEdit.h"
#include "controls/ScNumericText.h"

namespace vandrel {

// Told when leaving finds a value outside Min..Max; clearing autoCorrect keeps
// the entered value and the focus instead of the adjusted one.
using RangeErrorEvent =
    std::function<void(QObject* sender, long double enteredValue, long double adjustedValue, bool& autoCorrect)>;

// An extended value shown through DisplayFormat (",0;(,0)" by default), read
// back from whatever text the edit holds, kept within Min..Max when the
// focus leaves (when they differ or CheckRange is set), and typed through a
// key filter. The calculator drop-down is not offered yet.
class TScNumericEdit : public TScCustomEdit {
 public:
  TScNumericEdit();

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
  RangeErrorEvent OnRangeError;

 protected:
  void Change() override;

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
  NumberFormat format_ = LocaleNumberFormat();
};

}  // namespace vandrel
