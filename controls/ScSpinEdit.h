#pragma once

// TScCustomSpinEdit: the numeric field with spin buttons inside its right
// edge (state and rules); TScSpinEdit: its widget.

#include <functional>
#include <memory>

#include "controls/ScEdit.h"
#include "controls/ScEditWidget.h"
#include "controls/ScSpinButtons.h"

namespace vandrel {

enum TSpinButtonType : int { sbUp = 0, sbDown = 1 };
using SpinChangingEvent = std::function<void(QObject* sender, long double newValue, bool& allowChange)>;
using SpinButtonEvent = std::function<void(QObject* sender, TSpinButtonType button)>;

// An extended value shown with Decimals decimals (fixed notation, 18
// significant digits, halves to even), kept within Min and Max when they
// differ or CheckRange is set, stepped by the buttons, the arrow and page
// keys and the wheel; typed only with AllowKeyEdit. OnChanging can veto a
// step; a value set from code is not asked about.
class TScCustomSpinEdit : public TScCustomEdit {
 public:
  TScCustomSpinEdit();

  TScSpinButtons& Buttons() { return buttons_; }

  long double Value() const;
  void SetValue(long double value);
  // Value rounded to the nearest integer, halves to even.
  int IntValue() const;
  void SetIntValue(int value) { SetValue(value); }
  long double CheckValue(long double value) const;
  void IncValue(long double amount);
  void DecValue(long double amount);

  bool AllowKeyEdit() const { return allowKeyEdit_; }
  void SetAllowKeyEdit(bool value) { allowKeyEdit_ = value; }
  bool AllowBlank() const { return allowBlank_; }
  void SetAllowBlank(bool value) { allowBlank_ = value; }
  long double BlankValue() const { return blankValue_; }
  void SetBlankValue(long double value) { blankValue_ = value; }
  bool CheckRange() const { return checkRange_; }
  void SetCheckRange(bool value);
  int Decimals() const { return decimals_; }
  void SetDecimals(int value);
  bool IntegersOnly() const { return integersOnly_; }
  void SetIntegersOnly(bool value);
  long double Min() const { return min_; }
  void SetMin(long double value);
  long double Max() const { return max_; }
  void SetMax(long double value);
  long double Increment() const { return increment_; }
  void SetIncrement(long double value) { increment_ = value; }
  long double PageSize() const { return pageSize_; }
  void SetPageSize(long double value) { pageSize_ = value; }
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int value);

  bool IsValidChar(char32_t key) const;
  bool KeyPress(char32_t& key) override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  bool MouseWheel(bool down, bool ctrl);
  void Enter() override;
  void Exit() override;
  Rect EditRect(int width, int height) const override;
  bool ClipboardEditAllowed() const override { return allowKeyEdit_ && !ReadOnly(); }
  // Where the buttons go in a field of that size.
  Rect ButtonsRect(int width, int height) const;

  SpinChangingEvent OnChanging;
  SpinButtonEvent OnButtonClick;

 protected:
  void ReadOnlyChanged() override;
  bool CanChange(long double value);

 private:
  TScSpinButtons buttons_;
  bool allowKeyEdit_ = false;
  bool allowBlank_ = false;
  long double blankValue_ = 0;
  int buttonWidth_ = 17;
  bool checkRange_ = false;
  int decimals_ = 0;
  long double increment_ = 1;
  bool integersOnly_ = true;
  long double min_ = 0;
  long double max_ = 100;
  long double pageSize_ = 10;
};

// The spin edit's widget: the framed edit with the spin buttons inside.
class TScSpinEdit : public TScEdit {
 public:
  TScSpinEdit(QWidget* parent, const QString& name);

  TScCustomSpinEdit& State() { return static_cast<TScCustomSpinEdit&>(TScEdit::State()); }
  TScSpinButtonsWidget& ButtonsWidget() { return *buttons_; }
  long double Value() { return State().Value(); }
  void SetValue(long double value) { State().SetValue(value); }

  AutomationResult SetValue(const QString& value) override;
  AutomationResult Get(const QString& property) override;

 protected:
  void Invalidate() override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  TScSpinButtonsWidget* buttons_ = nullptr;
};

}  // namespace vandrel
