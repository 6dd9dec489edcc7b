#pragma once

// TScCustomComboBox: the styled combo boxes' state (items, selection, the
// edit part, colours, keyboard search and completion, drop-down width,
// wheel, painting); TScComboBox adds a value per item.

#include <QObject>
#include <Qt>

#include <functional>
#include <string>
#include <vector>

#include "controls/ScEdit.h"
#include "controls/ScStateColors.h"
#include "controls/ScTimer.h"
#include "platform/forms/Events.h"

namespace vandrel {

enum TComboBoxStyle : int { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// The search string is forgotten this long after the last typed character
// (list styles), in milliseconds.
extern int IncrementalSearchTimeout;

using DeleteComboItemEvent = std::function<void(QObject* sender, void* item)>;
// Measures a text as the list draws it, in pixels.
using TextWidthFn = std::function<int(const std::string& text)>;

// Items are texts with an optional data pointer that the control does not
// own. Texts, search and lengths count characters. List styles
// (csDropDownList and the owner-draw styles) collect typed characters into a
// search string and select the first item beginning with it; edit styles
// (csDropDown, csSimple) complete the typed text with the first matching item
// and select the completed tail. OnKeyPress fires once per typed character.
class TScCustomComboBox : public TScStateColoredControl {
 public:
  TScCustomComboBox();
  ~TScCustomComboBox() override;

  // ---- Items ----
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Item(int index) const { return items_.at(static_cast<size_t>(index)).text; }
  void* ItemData(int index) const { return items_.at(static_cast<size_t>(index)).data; }
  void SetItemData(int index, void* data) { items_.at(static_cast<size_t>(index)).data = data; }
  // Renames an item; the selection stays.
  void SetItemText(int index, const std::string& text);
  // Appended, or put in order while Sorted; returns the position.
  int Add(const std::string& text, void* data = nullptr);
  void Insert(int index, const std::string& text, void* data = nullptr);
  // An item that carries data is announced through DeleteItem first.
  void Delete(int index);
  virtual void ClearItems();
  // Moves an item (the selection follows it); no deletion is announced.
  void Move(int from, int to);
  // The first item of exactly that text, no case distinction; -1.
  virtual int IndexOf(const std::string& text) const;
  // The first item beginning with text, no case distinction; -1.
  virtual int FindClosest(const std::string& text) const;
  bool FindItem(const std::string& text);
  bool FindClosestItem(const std::string& text);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);

  // ---- Selection and text ----
  TComboBoxStyle Style() const { return style_; }
  virtual void SetStyle(TComboBoxStyle value);
  bool EditStyle() const { return style_ == csDropDown || style_ == csSimple; }
  int ItemIndex() const { return itemIndex_; }
  // Selects an item (-1: none); an edit style shows its text, all selected.
  virtual void SetItemIndex(int index);
  const std::string& Text() const { return text_; }
  // The text set from code: a list style selects the item of that text; an
  // edit style shows it and, with AutoComplete, completes it.
  void SetText(const std::string& text);
  // Sets the text with no search, completion or beep.
  void ForceText(const std::string& text);
  int SelStart() const { return selStart_; }
  int SelLength() const { return selLength_; }
  void SetSel(int start, int length);
  std::string SelText() const { return CharMid(text_, selStart_, selLength_); }
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value) { maxLength_ = value < 0 ? 0 : value; }
  const std::string& SearchString() const { return search_; }
  void ClearSearchString() { search_.clear(); }

  // ---- Properties ----
  bool AutoComplete() const { return autoComplete_; }
  void SetAutoComplete(bool value) { autoComplete_ = value; }
  bool AllowEdit() const { return allowEdit_; }
  void SetAllowEdit(bool value) { allowEdit_ = value; }
  bool KeepSearchCase() const { return keepSearchCase_; }
  void SetKeepSearchCase(bool value) { keepSearchCase_ = value; }
  bool ReadOnly() const { return readOnly_; }
  virtual void SetReadOnly(bool value);
  bool IsReadOnly() const override { return readOnly_; }
  bool TabOnEnter() const { return tabOnEnter_; }
  void SetTabOnEnter(bool value) { tabOnEnter_ = value; }
  bool AutoDropDown() const { return autoDropDown_; }
  void SetAutoDropDown(bool value) { autoDropDown_ = value; }
  bool BeepOnInvalidKey() const { return beepOnInvalidKey_; }
  void SetBeepOnInvalidKey(bool value) { beepOnInvalidKey_ = value; }
  const std::string& TextHint() const { return textHint_; }
  void SetTextHint(const std::string& value);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int value) { dropDownCount_ = value < 1 ? 1 : value; }
  // 0 or less: the list fits its longest item.
  int DropDownWidth() const { return dropDownWidth_; }
  void SetDropDownWidth(int value) { dropDownWidth_ = value; }
  int ActualDropDownWidth() const { return actualDropDownWidth_; }
  int ItemHeight() const { return itemHeight_; }
  virtual void SetItemHeight(int value);
  // The control's width, from the widget (the list is never narrower).
  int Width() const { return width_; }
  void SetWidth(int value) { width_ = value; }
  bool ShowFocus = true;

  // ---- The list ----
  bool DroppedDown() const { return droppedDown_; }
  int TopIndex() const { return topIndex_; }
  // Opens the list: OnDropDown, then the list width.
  virtual void DropDown(const TextWidthFn& textWidth);
  // Closes it; accepted: closed with a choice (OnSelEndOk), else OnSelEndCancel.
  virtual void CloseUp(bool accepted);
  // A click on an item of the open list: selects it (OnClick, OnChange).
  void SelectFromList(int index);

  // ---- The user's actions, from the widget ----
  // A key pressed; true when the control swallowed or handled it.
  virtual bool KeyDown(int key, Qt::KeyboardModifiers shift);
  // A character typed.
  void Char(char32_t ch);
  // The clipboard: false when refused (AllowEdit off, read-only).
  bool Paste(const std::string& text);
  bool Cut(std::string& cut);
  // The wheel; always handled.
  bool MouseWheel(bool down, bool ctrl);
  void Enter() override;
  void Exit() override;
  void SearchTimerExpired();
  void InvalidKeyPressed() const;

  // ---- Geometry and painting ----
  Rect ButtonRect(int width, int height) const;
  Rect TextRect(int width, int height) const;
  // The closed control: background, border, text or the selected item, button, frame.
  virtual void Paint(Canvas& canvas, int width, int height) const;
  // One item of the list (editPart: the closed control's item). The
  // canvas's brush and font colour are those of the state.
  virtual void DrawItem(Canvas& canvas, int index, const Rect& rect, bool selected, bool editPart) const;
  // The item's rectangle is moved by this before DrawItem (a swatch margin).
  virtual int ItemLeftMargin() const { return 0; }

  QObject* Sender = nullptr;
  NotifyEvent OnChange;
  NotifyEvent OnClick;
  NotifyEvent OnMatch;
  NotifyEvent OnNotInList;
  NotifyEvent OnSelEndOk;
  NotifyEvent OnSelEndCancel;
  NotifyEvent OnDropDown;
  NotifyEvent OnCloseUp;
  KeyPressEvent OnKeyPress;
  DeleteComboItemEvent OnDeleteItem;
  // The control asks its widget to move the focus on, to open its list.
  std::function<void()> FocusNext;
  std::function<void()> RequestDropDown;

 protected:
  virtual void Change() { Fire(OnChange, Sender); }
  virtual void Click() { Fire(OnClick, Sender); }
  virtual void Match() { Fire(OnMatch, Sender); }
  virtual void NotInList() { Fire(OnNotInList, Sender); }
  virtual void DeleteItem(void* data);
  // The key rules of every style, then OnKeyPress.
  virtual void KeyPress(char32_t& key);
  // KeyPress, at most once per typed character.
  void DoKeyPress(char32_t& key);
  bool FindListItem(const std::string& search, char32_t& key);
  void UpdateIndex(const std::string& search, char32_t& key);
  void UpdateSearchStr();
  // Text set by the control itself (no search restarted).
  void SetTextTyping(const std::string& text);
  // The edit part's own editing; each change fires OnChange.
  bool EditInsert(const std::u32string& text);
  void EditBackspace();
  void EditDelete();

 private:
  struct Entry {
    std::string text;
    void* data = nullptr;
  };
  void ListChar(char32_t ch);
  void EditChar(char32_t ch);
  void Navigate(int delta);
  void EditTextChangedByUser(const std::u32string& chars, int caret);

  std::vector<Entry> items_;
  TComboBoxStyle style_ = csDropDown;
  int itemIndex_ = -1;
  std::string text_;
  int selStart_ = 0;
  int selLength_ = 0;
  int maxLength_ = 0;
  std::string search_;
  bool sorted_ = false;
  bool autoComplete_ = true;
  bool allowEdit_ = true;
  bool keepSearchCase_ = false;
  bool readOnly_ = false;
  bool tabOnEnter_ = false;
  bool autoDropDown_ = false;
  bool beepOnInvalidKey_ = true;
  std::string textHint_;
  int dropDownCount_ = 8;
  int dropDownWidth_ = 0;
  int actualDropDownWidth_ = 0;
  int itemHeight_ = 16;
  int width_ = 145;
  bool droppedDown_ = false;
  int topIndex_ = 0;
  bool typing_ = false;
  bool enterPressed_ = false;
  bool timerRestart_ = false;
  bool keyPressDone_ = false;
  TScTimer searchTimer_;
};

// A combo box whose items stand for values: item i shows Item(i) and stands
// for Values[i] (its own text when that is missing or empty). Value is the
// value of the item the control shows, or the text when none matches.
class TScComboBox : public TScCustomComboBox {
 public:
  TScComboBox() = default;

  const std::vector<std::string>& Values() const { return values_; }
  // The selection follows the new mapping of the value shown now.
  void SetValues(const std::vector<std::string>& values);
  std::string GetItemValue(int index) const;
  std::string Value() const;
  // Selects the first item standing for value (none when no item does).
  // Fires nothing.
  void SetValue(const std::string& value);

  void ClearItemsValues();
  void AddItemValue(const std::string& item, const std::string& value);
  void InsertItemValue(int index, const std::string& item, const std::string& value);
  void DeleteItemValue(int index);

 protected:
  void Change() override;
  void Click() override;

 private:
  std::vector<std::string> values_;
  bool inSetValue_ = false;
  bool forceSetValue_ = false;
};

}  // namespace vandrel
