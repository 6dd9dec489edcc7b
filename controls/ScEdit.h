#pragma once

// TScCustomEdit: the framed single-line edit's state, geometry and painting.

#include <QObject>
#include <Qt>

#include <functional>
#include <string>

#include "controls/ScStateColors.h"
#include "platform/forms/Events.h"

namespace vandrel {

// A key typed (a character; 0 after a handler swallowed it) and a key pressed
// (a Qt key code; 0 once consumed).
using KeyPressEvent = std::function<void(QObject* sender, char32_t& key)>;
using KeyDownEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;

// Characters of a UTF-8 text (code points, not bytes), and parts by character.
int CharLength(const std::string& utf8);
std::string CharMid(const std::string& utf8, int start, int count = -1);
std::string CharsToUtf8(const std::u32string& text);
std::u32string Utf8ToChars(const std::string& utf8);

// The state of a framed edit: text and selection (by character), colours by
// state, the custom frame, a drop-down button in a strip at the right edge
// (inside the widget: the text keeps clear of it), Enter as Tab.
class TScCustomEdit : public TScStateColoredControl {
 public:
  TScCustomEdit();

  // ---- Text ----
  const std::string& Text() const { return text_; }
  // A new text fires OnChange; the caret goes to its end.
  virtual void SetText(const std::string& text);
  int SelStart() const { return selStart_; }
  int SelLength() const { return selLength_; }
  void SetSel(int start, int length);
  std::string SelText() const { return CharMid(text_, selStart_, selLength_); }
  void SelectAll() { SetSel(0, CharLength(text_)); }
  // 0: no limit of our own (the classic edit's 32767 characters).
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value) {
    maxLength_ = value < 0 ? 0 : value;
    Invalidate();
  }
  int EffectiveMaxLength() const { return maxLength_ > 0 ? maxLength_ : kDefaultTextLimit; }
  static constexpr int kDefaultTextLimit = 32767;
  // The user's typing and pasting: the selection replaced by text, cut at the
  // first line break and at the length limit; false (and a beep) when nothing
  // fits or the edit is read-only.
  bool ReplaceSelection(const std::string& text);

  // ---- Properties ----
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool IsReadOnly() const override { return readOnly_; }
  bool TabOnEnter() const { return tabOnEnter_; }
  void SetTabOnEnter(bool value) { tabOnEnter_ = value; }
  const std::string& TextHint() const { return textHint_; }
  void SetTextHint(const std::string& value);
  bool TextHintVisibleOnFocus() const { return textHintVisibleOnFocus_; }
  void SetTextHintVisibleOnFocus(bool value);
  // The hint shows while the text is empty (and, unless visible on focus,
  // the edit is not focused).
  bool HintShown() const;
  bool BeepOnInvalidKey() const { return beepOnInvalidKey_; }
  void SetBeepOnInvalidKey(bool value) { beepOnInvalidKey_ = value; }
  bool DropButtonVisible() const { return dropButtonVisible_; }
  void SetDropButtonVisible(bool value);
  bool ShowDropButton() const { return showDropButton_; }
  void SetShowDropButton(bool value);
  void HideDropButton();
  void RestoreDropButton();
  bool ButtonDown() const { return buttonDown_; }
  bool DroppedDown() const { return droppedDown_; }

  // ---- Geometry and painting ----
  // The text area inside the frame and the button strip.
  virtual Rect EditRect(int width, int height) const;
  // Pasting and cutting may change the text.
  virtual bool ClipboardEditAllowed() const { return !readOnly_; }
  Rect ButtonRect(int width, int height) const;
  bool OverButton(int x, int y, int width, int height) const;
  // Frame and button, and the background when fillInterior; the text is
  // the widget's.
  void PaintFrame(Canvas& canvas, int width, int height, bool fillInterior = true) const;

  // ---- The user's actions, from the widget ----
  // A character typed; true when the edit may insert what is left of it.
  virtual bool KeyPress(char32_t& key);
  virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
  // A press on the drop button (focused first by the widget).
  void DropDownClick();
  void InvalidKeyPressed() const;

  // The edit asks its widget to move the focus on (Enter as Tab).
  std::function<void()> FocusNext;

  QObject* Sender = nullptr;
  NotifyEvent OnChange;
  KeyPressEvent OnKeyPress;
  KeyDownEvent OnKeyDown;
  NotifyEvent OnDropDown;
  NotifyEvent OnCloseUp;

 protected:
  virtual void Change() { Fire(OnChange, Sender); }
  virtual void DropDown() { Fire(OnDropDown, Sender); }
  virtual void CloseUp() { Fire(OnCloseUp, Sender); }
  virtual void ReadOnlyChanged();
  void SetTextSilently(const std::string& text) { text_ = text; }

 private:
  std::string text_;
  int selStart_ = 0;
  int selLength_ = 0;
  int maxLength_ = 0;
  TAlignment alignment_ = taLeftJustify;
  bool readOnly_ = false;
  bool tabOnEnter_ = false;
  std::string textHint_;
  bool textHintVisibleOnFocus_ = false;
  bool beepOnInvalidKey_ = true;
  bool dropButtonVisible_ = false;
  bool showDropButton_ = false;
  bool buttonDown_ = false;
  bool droppedDown_ = false;
};

// Paints a combo-style drop button (classic or flat) into rect.
void PaintDropButton(Canvas& canvas, const Rect& rect, const TScStateColoredControl& control, bool down);

}  // namespace vandrel
