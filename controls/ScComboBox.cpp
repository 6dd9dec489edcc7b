/*
 * Keeps the state of a combo box, such as items, selected index, text, caret and drop-down flag,
 * in plain fields and paints it on a canvas. Keys arrive at KeyDown for navigation and at Char for
 * characters; Char passes them to ListChar, to the plain edit routines, or to EditChar when text
 * is completed from the items. The prefix typed so far lives in search_, which both completing
 * paths match against the items. SetItemIndex raises no events itself, so user-driven paths call
 * Click and then Change. TScComboBox keeps values beside the items, matched by index, and silences
 * those events while assigning.
 */
#include "controls/ScComboBox.h"

#include <QString>

#include <algorithm>

#include "controls/ScPainting.h"

namespace vandrel {

// The pause after which a typed list search starts over. ListChar passes the current value on at
// each character it searches for, so a change applies from the next one.
int IncrementalSearchTimeout = 1500;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// An empty prefix matches too, so callers for which nothing typed means no match test for that
// first.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return Q(text).startsWith(Q(prefix), Qt::CaseInsensitive);
}

bool EqualsNoCase(const std::string& a, const std::string& b) { return Q(a).compare(Q(b), Qt::CaseInsensitive) == 0; }

}  // namespace

TScCustomComboBox::TScCustomComboBox() : searchTimer_([this] { SearchTimerExpired(); }) {}

TScCustomComboBox::~TScCustomComboBox() {
  // The items' data is announced once more as the control goes, so whoever
  // owns it can free it; the widget is gone by now, so no sender.
  if (!OnDeleteItem) return;
  for (const Entry& e : items_)
    if (e.data) OnDeleteItem(nullptr, e.data);
}

// ---- Items ----

void TScCustomComboBox::SetItemText(int index, const std::string& text) {
  // An index out of range throws here, unlike in Delete or Insert. In the list style text_ mirrors
  // the selected item and follows the new name; an edit keeps what it shows.
  items_.at(static_cast<size_t>(index)).text = text;
  if (index == itemIndex_ && !EditStyle()) text_ = text;
  Invalidate();
}

int TScCustomComboBox::Add(const std::string& text, void* data) {
  int at = Count();
  if (sorted_) {
    const QString q = Q(text);
    // Walks past equal texts, so a new item lands behind its equals: "b" added to "a", "B", "c"
    // goes to position 2. The result is in order only if the items already were.
    at = 0;
    while (at < Count() && Q(items_[static_cast<size_t>(at)].text).compare(q, Qt::CaseInsensitive) <= 0) ++at;
  }
  Insert(at, text, data);
  return at;
}

void TScCustomComboBox::Insert(int index, const std::string& text, void* data) {
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, Entry{text, data});
  // Keeps the same item selected: with item 2 selected, an insertion at 2 or before makes it 3.
  if (itemIndex_ >= index) ++itemIndex_;
  Invalidate();
}

void TScCustomComboBox::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // Fetched before the erase destroys the entry. The data is announced only after the list and the
  // selection are consistent again, so a handler sees the finished state.
  void* data = items_[static_cast<size_t>(index)].data;
  items_.erase(items_.begin() + index);
  if (itemIndex_ == index) {
    itemIndex_ = -1;
    if (!EditStyle()) text_.clear();
  } else if (itemIndex_ > index) {
    --itemIndex_;
  }
  if (data) DeleteItem(data);
  Invalidate();
}

// Runs from the end, so no remaining item has to shift, and goes through Delete so that the data
// of each item is announced.
void TScCustomComboBox::ClearItems() {
  while (Count() > 0) Delete(Count() - 1);
}

// The target is the position after the item has been taken out: moving 0 to 2 in A, B, C, D gives
// B, C, A, D.
void TScCustomComboBox::Move(int from, int to) {
  if (from < 0 || from >= Count()) return;
  to = std::clamp(to, 0, Count() - 1);
  if (from == to) return;
  Entry e = items_[static_cast<size_t>(from)];
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, e);
  // The selection stays on its item. In that example a selected B goes from 1 to 0; moving 3 to 0
  // instead would push it from 1 to 2.
  if (itemIndex_ == from)
    itemIndex_ = to;
  else if (from < itemIndex_ && to >= itemIndex_)
    --itemIndex_;
  else if (from > itemIndex_ && to <= itemIndex_ && itemIndex_ >= 0)
    ++itemIndex_;
  Invalidate();
}

int TScCustomComboBox::IndexOf(const std::string& text) const {
  for (int i = 0; i < Count(); ++i)
    if (EqualsNoCase(items_[static_cast<size_t>(i)].text, text)) return i;
  return -1;
}

int TScCustomComboBox::FindClosest(const std::string& text) const {
  for (int i = 0; i < Count(); ++i)
    if (StartsWithNoCase(items_[static_cast<size_t>(i)].text, text)) return i;
  return -1;
}

// Without a match the selection stays as it was and the result is false.
bool TScCustomComboBox::FindItem(const std::string& text) {
  const int i = IndexOf(text);
  if (i >= 0) SetItemIndex(i);
  return i >= 0;
}

bool TScCustomComboBox::FindClosestItem(const std::string& text) {
  const int i = FindClosest(text);
  if (i >= 0) SetItemIndex(i);
  return i >= 0;
}

void TScCustomComboBox::SetSorted(bool value) {
  if (!StoreChanged(sorted_, value) || !value) return;
  // Sorting changes the positions, so the selection is carried over by its text. Turning sorting
  // off returns above and leaves the order as it is.
  const std::string selectedText = itemIndex_ >= 0 ? Item(itemIndex_) : std::string();
  std::stable_sort(items_.begin(), items_.end(), [](const Entry& a, const Entry& b) {
    return Q(a.text).compare(Q(b.text), Qt::CaseInsensitive) < 0;
  });
  if (itemIndex_ >= 0) itemIndex_ = IndexOf(selectedText);
  Invalidate();
}

// ---- Selection and text ----

void TScCustomComboBox::SetStyle(TComboBoxStyle value) {
  if (!StoreChanged(style_, value)) return;
  // Leaving the edit style drops typed text: a list style shows its selected item or nothing.
  if (!EditStyle()) text_ = itemIndex_ >= 0 ? Item(itemIndex_) : std::string();
  Invalidate();
}

void TScCustomComboBox::SetItemIndex(int index) {
  // An index out of range deselects instead of failing, which also clears the text.
  if (index < -1 || index >= Count()) index = -1;
  itemIndex_ = index;
  text_ = index >= 0 ? Item(index) : std::string();
  selStart_ = 0;
  // The whole text is selected in an edit, so the next typed character replaces it. Caret and
  // length count characters, not the bytes of the UTF-8 text.
  selLength_ = EditStyle() ? CharLength(text_) : 0;
  Invalidate();
}

void TScCustomComboBox::SetText(const std::string& text) {
  if (!EditStyle()) {
    // Without an edit the text can only be that of an item; an unknown text deselects.
    SetItemIndex(IndexOf(text));
    return;
  }
  text_ = text;
  selStart_ = CharLength(text_);
  selLength_ = 0;
  // Completion is for texts set from outside. While typing, the key routines have done their own
  // search, and a second one here would overwrite the caret and selection they manage.
  if (autoComplete_ && !typing_ && !droppedDown_) UpdateSearchStr();
  typing_ = false;
  Invalidate();
}

// The raised flag makes SetText store the text as it is, without completing it.
void TScCustomComboBox::SetTextTyping(const std::string& text) {
  typing_ = true;
  SetText(text);
  typing_ = false;
}

void TScCustomComboBox::ForceText(const std::string& text) {
  // An unchanged text returns early, which leaves caret and selection where the user has them.
  if (text_ == text) return;
  const bool autoComplete = autoComplete_;
  autoComplete_ = false;
  // The destructor puts autoComplete_ back even if SetText throws.
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{autoComplete_, autoComplete};
  SetText(text);
}

void TScCustomComboBox::UpdateSearchStr() {
  if (style_ != csDropDown) return;
  // After Enter, one search runs with the prefix as typed, not with the completed text.
  if (enterPressed_)
    enterPressed_ = false;
  else
    search_ = text_;
  const int i = FindClosest(search_);
  if (i >= 0 && !search_.empty()) {
    // Typed "ap" with an item "Apple" shows "Apple" with the caret at 2 and the remaining 3
    // characters selected, ready to be typed over.
    itemIndex_ = i;
    text_ = Item(i);
    selStart_ = CharLength(search_);
    selLength_ = CharLength(text_) - selStart_;
  }
}

void TScCustomComboBox::SetSel(int start, int length) {
  const int n = CharLength(text_);
  selStart_ = std::clamp(start, 0, n);
  // The length is limited by the start already clamped: in a text of 5, a start of 3 and a length
  // of 9 give 3 and 2.
  selLength_ = std::clamp(length, 0, n - selStart_);
  Invalidate();
}

void TScCustomComboBox::SetReadOnly(bool value) {
  if (!StoreChanged(readOnly_, value)) return;
  UpdateColors();
  Invalidate();
}

void TScCustomComboBox::SetTextHint(const std::string& value) {
  if (StoreChanged(textHint_, value) && !IsLoading()) Invalidate();
}

void TScCustomComboBox::SetItemHeight(int value) {
  if (value == itemHeight_ || value < 1) return;
  itemHeight_ = value;
  Invalidate();
}

// ---- The list ----

void TScCustomComboBox::DropDown(const TextWidthFn& textWidth) {
  // The event comes before the measuring, so items a handler adds count for the width and the top
  // item.
  Fire(OnDropDown, Sender);
  droppedDown_ = true;
  int width = dropDownWidth_;
  if (width <= 0) {
    width = 0;
    // Without a measuring function the texts count as 0 wide, and the control's own width decides.
    // A positive dropDownWidth_ is used unchanged.
    for (const Entry& e : items_) width = std::max(width, textWidth ? textWidth(e.text) + ItemLeftMargin() : 0);
    if (Count() > dropDownCount_) width += kScScrollBarWidth;
    width = std::max(width + 8, width_);
  }
  actualDropDownWidth_ = width;
  // Brings the selected item to the top as far as the list allows: of 20 items with 8 shown, item
  // 15 gives 12, the last full page; no selection gives 0.
  topIndex_ = std::clamp(itemIndex_, 0, std::max(0, Count() - dropDownCount_));
}

void TScCustomComboBox::CloseUp(bool accepted) {
  if (!droppedDown_) return;
  // Cleared before the events, so a handler that calls CloseUp again returns at once.
  droppedDown_ = false;
  if (accepted) {
    // A text the handler sets now is not completed, since SetText sees typing_.
    typing_ = true;
    Fire(OnSelEndOk, Sender);
    typing_ = false;
  } else {
    Fire(OnSelEndCancel, Sender);
  }
  Fire(OnCloseUp, Sender);
  Invalidate();
}

void TScCustomComboBox::SelectFromList(int index) {
  if (index < 0 || index >= Count()) return;
  typing_ = true;
  SetItemIndex(index);
  typing_ = false;
  // A choice from the list ends the typed search; the next character starts a new prefix.
  search_.clear();
  Click();
  Change();
}

// ---- Keys ----

void TScCustomComboBox::InvalidKeyPressed() const {
  if (beepOnInvalidKey_) ScBeep();
}

// Several paths reach this more than once for a single character, as EditChar does before and
// inside FindListItem. The flag lets KeyPress run once; Char lowers it for the next character.
void TScCustomComboBox::DoKeyPress(char32_t& key) {
  if (keyPressDone_) return;
  keyPressDone_ = true;
  KeyPress(key);
}

void TScCustomComboBox::KeyPress(char32_t& key) {
  if (tabOnEnter_ && key == U'\r' && !droppedDown_) {
    // The key goes by reference; 0 tells the caller that it has been used up.
    key = 0;
    if (FocusNext) FocusNext();
    return;
  }
  // With a selection the character replaces text, so the limit does not refuse it. A limit below 1
  // means none here.
  if (style_ == csDropDown && key >= 32 && maxLength_ >= 1 && CharLength(text_) >= maxLength_ && selLength_ == 0) {
    InvalidKeyPressed();
    key = 0;
  }
  if (OnKeyPress) GuardedCall(Sender, [&] { OnKeyPress(Sender, key); });
  // Backspace and Escape do not open the list; Tab closes an open one without accepting.
  if (!autoDropDown_ || key == U'\b' || key == 27) return;
  if (key == U'\t') {
    if (droppedDown_) CloseUp(false);
  } else if (!droppedDown_ && RequestDropDown) {
    RequestDropDown();
  }
}

void TScCustomComboBox::Char(char32_t ch) {
  keyPressDone_ = false;
  if (readOnly_) {
    // Only Enter as Tab gets through (Ctrl+C is the widget's copy).
    if (EditStyle() && ch == U'\r' && tabOnEnter_ && !droppedDown_ && FocusNext) FocusNext();
    return;
  }
  if (!EditStyle()) {
    ListChar(ch);
    return;
  }
  if (!autoComplete_) {
    // The handler may replace or zero ch, so the tests below act on what it leaves: 0 inserts
    // nothing.
    DoKeyPress(ch);
    if (ch == U'\b')
      EditBackspace();
    else if (ch >= 32)
      EditInsert(std::u32string(1, ch));
    else if (ch == 27 && droppedDown_)
      CloseUp(false);
    return;
  }
  EditChar(ch);
}

// Selects the first item starting with the prefix. Without a match both selection and search_
// stay, so after "ap" a stray "x" does not lose the prefix; the key handler runs only after a
// match.
void TScCustomComboBox::UpdateIndex(const std::string& search, char32_t& key) {
  const int i = FindClosest(search);
  if (i < 0) {
    InvalidKeyPressed();
    return;
  }
  SetItemIndex(i);
  search_ = search;
  Click();
  Change();
  DoKeyPress(key);
}

void TScCustomComboBox::ListChar(char32_t ch) {
  std::u32string s = Utf8ToChars(search_);
  if (ch == U'\b') {
    if (s.empty()) {
      InvalidKeyPressed();
      // The empty prefix matches the first item, so Backspace with nothing typed goes to the top
      // of the list.
      UpdateIndex(search_, ch);
      return;
    }
    s.pop_back();
    if (s.empty()) {
      // Removing the last typed character also returns to the first item, with its events, and
      // ends the search.
      if (Count() > 0) SetItemIndex(0);
      Click();
      Change();
      search_.clear();
      DoKeyPress(ch);
    } else {
      UpdateIndex(CharsToUtf8(s), ch);
    }
    return;
  }
  if (ch >= 32 && ch != 127) {
    // Click and Change handlers run inside UpdateIndex; a timer expiry during that time is
    // ignored, so it cannot clear the prefix being built.
    timerRestart_ = true;
    s += ch;
    UpdateIndex(CharsToUtf8(s), ch);
    searchTimer_.Stop();
    searchTimer_.Start(IncrementalSearchTimeout);
    timerRestart_ = false;
    return;
  }
  // The key handler comes first, so by changing the character it can keep Escape or Enter from
  // closing the list.
  DoKeyPress(ch);
  if (ch == 27 && droppedDown_) CloseUp(false);
  if (ch == U'\r' && droppedDown_) CloseUp(true);
}

bool TScCustomComboBox::FindListItem(const std::string& search, char32_t& key) {
  // An empty typed text completes to nothing.
  if (search.empty()) return false;
  const int old = itemIndex_;
  const int i = FindClosest(search);
  if (i < 0) return false;
  const std::string& item = Item(i);
  if (keepSearchCase_) {
    const std::u32string typed = Utf8ToChars(search);
    // Keeps the user's letters and takes just the rest from the item: "aP" on "Apple" shows
    // "aPple".
    SetTextTyping(search + CharMid(item, static_cast<int>(typed.size())));
  } else {
    typing_ = true;
    SetItemIndex(i);
    typing_ = false;
  }
  Click();
  Change();
  DoKeyPress(key);
  // Set after SetItemIndex and the handlers, which may move the selection. The completed tail ends
  // up selected, so the next character replaces it: "ap" in "Apple" gives 2 and 3.
  selStart_ = CharLength(search);
  selLength_ = std::max(0, CharLength(text_) - selStart_);
  if (itemIndex_ != old) Match();
  Invalidate();
  return true;
}

// Works on a copy of the typed prefix and writes it back to search_ before searching. A match is
// shown by FindListItem; otherwise the character is edited in as plain text or refused, depending
// on allowEdit_.
void TScCustomComboBox::EditChar(char32_t ch) {
  std::u32string s = Utf8ToChars(search_);
  if (ch == U'\b') {
    if (s.empty()) {
      InvalidKeyPressed();
    } else if (selStart_ < static_cast<int>(s.size())) {
      // The caret stands inside the typed part.
      if (selLength_ > 0 && allowEdit_) {
        // Only the part of the selection that lies in the prefix is cut: with "appl" typed and 4
        // characters selected from 1, end is 4 and "a" remains.
        const int end = std::min(static_cast<int>(s.size()), selStart_ + selLength_);
        s.erase(static_cast<size_t>(selStart_), static_cast<size_t>(end - selStart_));
        itemIndex_ = -1;
      } else if (allowEdit_ && selStart_ > 0) {
        s.erase(static_cast<size_t>(selStart_ - 1), 1);
      }
    } else {
      // The caret is at the end of the prefix, so the last typed character goes, not just the
      // completed tail: "ap" becomes "a" and is completed anew.
      s.pop_back();
    }
    if (s.empty() && !search_.empty()) {
      itemIndex_ = -1;
      if (keepSearchCase_) SetTextTyping(std::string());
      search_.clear();
    }
    search_ = CharsToUtf8(s);
    // An empty or unmatched prefix gets here with false and falls back to an ordinary Backspace in
    // the text, unless the handler changes the key.
    if (FindListItem(search_, ch)) return;
    DoKeyPress(ch);
    if (ch == U'\b') EditBackspace();
    return;
  }
  if (ch == U'\r') {
    if (droppedDown_) CloseUp(true);
    // Tells the next UpdateSearchStr to search for the typed prefix.
    enterPressed_ = true;
    DoKeyPress(ch);
    return;
  }
  if (ch == 27) {
    search_.clear();
    DoKeyPress(ch);
    if (droppedDown_) CloseUp(false);
    return;
  }
  if (ch < 32 || ch == 127) {
    DoKeyPress(ch);
    return;
  }
  // Runs before the search so that a replaced character is the one searched for and inserted.
  DoKeyPress(ch);
  if (ch < 32) return;  // a handler swallowed or replaced it
  // The selected part of the edit leaves the search string.
  const int start = std::min(selStart_, static_cast<int>(s.size()));
  // Both ends are capped at the prefix. With "ap" typed and "ple" of "Apple" selected, start and
  // end are both 2, nothing is erased, and "p" makes "app".
  const int end = std::min(selStart_ + selLength_, static_cast<int>(s.size()));
  if (end > start) s.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
  const std::u32string before = s;
  s.insert(static_cast<size_t>(start), 1, ch);
  search_ = CharsToUtf8(s);
  if (FindListItem(search_, ch)) return;
  if (allowEdit_) {
    // No item fits, but free text is allowed. The completed tail is dropped and the character goes
    // in at the old caret, which SetTextTyping would have moved to the end: "ap" and "z" give
    // "apz".
    const int caret = selStart_;
    SetTextTyping(CharsToUtf8(before));
    selStart_ = std::min(caret, CharLength(text_));
    selLength_ = 0;
    // If the length limit refuses the character, search_ must not contain it either.
    if (!EditInsert(std::u32string(1, ch))) search_ = CharsToUtf8(before);
  } else {
    InvalidKeyPressed();
    search_ = CharsToUtf8(before);
  }
}

void TScCustomComboBox::EditTextChangedByUser(const std::u32string& chars, int caret) {
  const std::string updated = CharsToUtf8(chars);
  const bool changed = updated != text_;
  text_ = updated;
  selStart_ = caret;
  selLength_ = 0;
  // Editing leaves the list without a selected item.
  if (changed) itemIndex_ = -1;
  Invalidate();
  if (changed) Change();
}

bool TScCustomComboBox::EditInsert(const std::u32string& text) {
  std::u32string insert = text;
  // The edit holds one line, so a pasted text ends at its first line break.
  const size_t lineEnd = insert.find_first_of(U"\r\n");
  if (lineEnd != std::u32string::npos) insert.resize(lineEnd);
  std::u32string chars = Utf8ToChars(text_);
  const int limit = maxLength_ > 0 ? maxLength_ : TScCustomEdit::kDefaultTextLimit;
  // Selected characters are about to be replaced and count as free: a limit of 10 with 8
  // characters, 3 of them selected, leaves room for 5. Longer input is cut to fit.
  const int room = limit - (static_cast<int>(chars.size()) - selLength_);
  if (room < static_cast<int>(insert.size())) insert.resize(static_cast<size_t>(std::max(0, room)));
  // False tells the caller that the text has not changed; EditChar then takes back its prefix.
  if (insert.empty()) {
    if (!text.empty()) InvalidKeyPressed();
    return false;
  }
  chars.replace(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_), insert);
  EditTextChangedByUser(chars, selStart_ + static_cast<int>(insert.size()));
  return true;
}

void TScCustomComboBox::EditBackspace() {
  std::u32string chars = Utf8ToChars(text_);
  if (selLength_ > 0) {
    chars.erase(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_));
    EditTextChangedByUser(chars, selStart_);
  } else if (selStart_ > 0) {
    chars.erase(static_cast<size_t>(selStart_ - 1), 1);
    EditTextChangedByUser(chars, selStart_ - 1);
  }
}

void TScCustomComboBox::EditDelete() {
  std::u32string chars = Utf8ToChars(text_);
  if (selLength_ > 0) {
    chars.erase(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_));
    EditTextChangedByUser(chars, selStart_);
  } else if (selStart_ < static_cast<int>(chars.size())) {
    chars.erase(static_cast<size_t>(selStart_), 1);
    EditTextChangedByUser(chars, selStart_);
  }
}

bool TScCustomComboBox::Paste(const std::string& text) {
  // Completion without free editing admits just texts of items, so pasting is refused there.
  if (readOnly_ || !EditStyle() || (autoComplete_ && !allowEdit_)) return false;
  const bool done = EditInsert(Utf8ToChars(text));
  if (done && autoComplete_ && allowEdit_) {
    // The whole text becomes the prefix, so the pasted result is completed as if typed.
    search_ = text_;
    char32_t none = 0;
    keyPressDone_ = true;  // a paste is no typed character
    FindListItem(search_, none);
  }
  return done;
}

bool TScCustomComboBox::Cut(std::string& cut) {
  if (readOnly_ || !EditStyle() || (autoComplete_ && !allowEdit_) || selLength_ == 0) return false;
  // Taken before the deletion; when the cut is refused, the caller's string is left untouched.
  cut = SelText();
  EditDelete();
  search_ = text_;
  return true;
}

void TScCustomComboBox::Navigate(int delta) {
  if (Count() == 0) return;
  // Stops at both ends instead of wrapping; without a selection either direction goes to the first
  // item. A move that leads nowhere raises no events.
  const int next = std::clamp(itemIndex_ < 0 ? (delta > 0 ? 0 : 0) : itemIndex_ + delta, 0, Count() - 1);
  if (next == itemIndex_) return;
  SelectFromList(next);
}

// True means the key is used up; false lets it go on, so that Escape and Backspace reach Char as
// characters.
bool TScCustomComboBox::KeyDown(int key, Qt::KeyboardModifiers shift) {
  const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (readOnly_) {
    // Copying and closing the window stay possible.
    if (EditStyle() && key == Qt::Key_C && mods == Qt::ControlModifier) return false;
    if (key == Qt::Key_F4 && mods == Qt::AltModifier) return false;
    // Read-only swallows the remaining keys but leaves Tab to move the focus.
    return key != Qt::Key_Tab && key != Qt::Key_Backtab;
  }
  const bool dropKey = (key == Qt::Key_F4 && mods == Qt::NoModifier) ||
                       ((key == Qt::Key_Down || key == Qt::Key_Up) && mods == Qt::AltModifier);
  if (dropKey) {
    if (droppedDown_)
      CloseUp(true);
    else if (RequestDropDown)
      RequestDropDown();
    return true;
  }
  switch (key) {
    case Qt::Key_Escape: search_.clear(); return false;  // the character follows
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      search_.clear();
      const int step = key == Qt::Key_Up       ? -1
                       : key == Qt::Key_Down   ? 1
                       : key == Qt::Key_PageUp ? -dropDownCount_
                                               : dropDownCount_;
      typing_ = true;
      Navigate(step);
      typing_ = false;
      return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right: {
      if (!EditStyle()) {
        search_.clear();
        // A step of the full count is clamped by Navigate to the first or last item. Left and
        // Right are used up without effect in this style.
        if (key == Qt::Key_Home) Navigate(-Count());
        if (key == Qt::Key_End) Navigate(Count());
        return true;
      }
      // Moving the caret accepts the completed text as typed.
      search_ = text_;
      const int n = CharLength(text_);
      // A selection collapses to the side of the arrow without a further step: with "ple" of
      // "Apple" selected, Left gives 2 and Right gives 5.
      int caret = selStart_ + (key == Qt::Key_Right ? selLength_ : 0);
      if (key == Qt::Key_Home) caret = 0;
      if (key == Qt::Key_End) caret = n;
      if (key == Qt::Key_Left && selLength_ == 0) caret = std::max(0, caret - 1);
      if (key == Qt::Key_Right && selLength_ == 0) caret = std::min(n, caret + 1);
      SetSel(caret, 0);
      return true;
    }
    case Qt::Key_Delete: {
      if (!EditStyle()) return true;
      if (autoComplete_) {
        search_ = text_;
        std::u32string s = Utf8ToChars(search_);
        // Without a selection, Delete removes the one character behind the caret.
        const int count = std::max(1, selLength_);
        if (selStart_ < static_cast<int>(s.size()))
          s.erase(static_cast<size_t>(selStart_),
                  static_cast<size_t>(std::min<int>(count, static_cast<int>(s.size()) - selStart_)));
        search_ = CharsToUtf8(s);
        // Only a fully selected text can be deleted.
        if (!allowEdit_ && selLength_ < CharLength(text_)) return true;
      }
      EditDelete();
      return true;
    }
    case Qt::Key_Backspace: return false;  // the character follows
    default: return false;
  }
}

bool TScCustomComboBox::MouseWheel(bool down, bool ctrl) {
  (void)ctrl;
  // The wheel counts as handled in every case, even when nothing moves.
  if (readOnly_) return true;
  if (droppedDown_) {
    // An open list scrolls without changing the selection; a closed one moves the selection by one
    // item.
    topIndex_ = std::clamp(topIndex_ + (down ? kScWheelScrollLines : -kScWheelScrollLines), 0,
                           std::max(0, Count() - dropDownCount_));
    Invalidate();
    return true;
  }
  if (down) {
    if (itemIndex_ + 1 < Count()) {
      SetItemIndex(itemIndex_ + 1);
      Click();
      Change();
    }
  } else if (itemIndex_ < 1) {
    // With the first item or none selected there is nothing above, so the first item is shown
    // without Click or Change.
    if (Count() > 0) SetItemIndex(0);
  } else {
    SetItemIndex(itemIndex_ - 1);
    Click();
    Change();
  }
  return true;
}

void TScCustomComboBox::Enter() { TScStateColoredControl::Enter(); }

void TScCustomComboBox::Exit() {
  TScStateColoredControl::Exit();
  search_.clear();
  // Leaving with a typed text that equals no item, ignoring case, reports it; an empty text does
  // not count.
  if (style_ == csDropDown && !text_.empty() && IndexOf(text_) < 0) NotInList();
}

void TScCustomComboBox::SearchTimerExpired() {
  if (timerRestart_) return;
  searchTimer_.Stop();
  search_.clear();
}

void TScCustomComboBox::DeleteItem(void* data) {
  if (OnDeleteItem) GuardedCall(Sender, [&] { OnDeleteItem(Sender, data); });
}

// ---- Geometry and painting ----

Rect TScCustomComboBox::ButtonRect(int width, int height) const {
  return Rect{width - kScScrollBarWidth - 2, 2, width - 2, height - 2};
}

Rect TScCustomComboBox::TextRect(int width, int height) const {
  const Rect b = ButtonRect(width, height);
  // The maximum keeps the right edge from passing the left one in a very narrow control.
  return Rect{3, 3, std::max(3, b.left - 1), height - 3};
}

void TScCustomComboBox::DrawItem(Canvas& canvas, int index, const Rect& rect, bool, bool) const {
  if (index < 0 || index >= Count()) return;
  canvas.FillRect(rect);
  // Centred by the height of a fixed sample, so items line up whatever letters they contain. The
  // background uses the brush the caller has set.
  const int top = rect.top + (rect.Height() - canvas.TextHeight("Yy")) / 2;
  canvas.Save();
  canvas.IntersectClipRect(rect);
  canvas.SetBkMode(BkMode::Transparent);
  canvas.TextOut(rect.left + 2, top, Item(index));
  canvas.Restore();
}

void TScCustomComboBox::Paint(Canvas& canvas, int width, int height) const {
  const Rect client{0, 0, width, height};
  canvas.SetBrush(Brush{Color()});
  canvas.FillRect(client);
  if (!CustomFrame()) PaintCtl3DBorder(canvas, client, true);
  // The text or the selected item.
  const Rect text = TextRect(width, height);
  // While the list is open the control itself shows no highlight or focus frame.
  const bool focused = Focused() && !DroppedDown();
  Font font = canvas.GetFont();
  const bool highlight = focused && !EditStyle();
  font.color = !Enabled() ? clBtnShadow : highlight ? syscolor::Value(syscolor::kHighlightText) : clBlack;
  canvas.SetFont(font);
  canvas.SetBrush(Brush{highlight ? clHighlight : Color()});
  if (EditStyle()) {
    canvas.FillRect(text);
    const int top = text.top + (text.Height() - canvas.TextHeight("Yy")) / 2;
    // The hint gives way as soon as the control has the focus, so the caret does not stand in it.
    if (text_.empty() && !textHint_.empty() && !Focused()) {
      Font hint = font;
      hint.color = clBtnShadow;
      canvas.SetFont(hint);
      canvas.TextOut(text.left + 1, top, textHint_);
      canvas.SetFont(font);
    } else {
      canvas.Save();
      canvas.IntersectClipRect(text);
      canvas.SetBkMode(BkMode::Transparent);
      const std::string before = CharMid(text_, 0, selStart_);
      const std::string selected = SelText();
      const int x0 = text.left + 1 + canvas.TextWidth(before);
      if (Focused() && !selected.empty()) {
        canvas.SetBrush(Brush{clHighlight});
        canvas.FillRect(Rect{x0, top, x0 + canvas.TextWidth(selected), top + canvas.TextHeight("Yy")});
      }
      canvas.TextOut(text.left + 1, top, text_);
      if (Focused() && !selected.empty()) {
        Font light = font;
        light.color = syscolor::Value(syscolor::kHighlightText);
        canvas.SetFont(light);
        // The selected part is drawn a second time over the full text, at the measured width of
        // what precedes it, to change its colour on the highlight bar.
        canvas.TextOut(x0, top, selected);
        canvas.SetFont(font);
      }
      if (Focused() && selected.empty()) {
        canvas.SetPen(Pen{clBlack});
        canvas.MoveTo(x0, top);
        canvas.LineTo(x0, top + canvas.TextHeight("Yy"));
      }
      canvas.Restore();
    }
  } else if (itemIndex_ >= 0) {
    Rect item = text;
    item.left += ItemLeftMargin();
    // Fills the whole text area, including the left margin that the item's own rectangle leaves
    // out.
    canvas.FillRect(text);
    DrawItem(canvas, itemIndex_, item, highlight, true);
  } else {
    canvas.FillRect(text);
  }
  if (highlight && ShowFocus) PaintDottedFrame(canvas, text);
  // The button: flat, classic, or painted over while read-only.
  const Rect button = ButtonRect(width, height);
  if (readOnly_ && style_ != csDropDownList) {
    canvas.SetBrush(Brush{Color()});
    canvas.FillRect(button);
  } else {
    PaintDropButton(canvas, button, *this, droppedDown_);
  }
  if (CustomFrame()) {
    const TFrameStyle style = CurrentFrameStyle();
    const TColor color = CurrentFrameColor();
    const TSides sides = Frame().FrameSides;
    // The border is first covered in the control's colour, so sides missing from FrameSides appear
    // blank.
    PaintBevel(canvas, client, Color(), Color(), 2, kAllSides);
    if (style == fsFlat)
      PaintSides(canvas, client, color, color, sides);
    else if (style == fsFlatBold)
      PaintBevel(canvas, client, color, color, 2, sides);
    else if (Color() == clWindow)
      PaintBorderSides(canvas, client, style, sides);
    else
      PaintColorBorderSides(canvas, client, Color(), style, sides);
  }
}

// ---- TScComboBox ----

std::string TScComboBox::GetItemValue(int index) const {
  // The values may be fewer than the items; a missing or empty one falls back to the item's text.
  if (index >= 0 && index < static_cast<int>(values_.size()) && !values_[static_cast<size_t>(index)].empty())
    return values_[static_cast<size_t>(index)];
  if (index >= 0 && index < Count()) return Item(index);
  return {};
}

// An edit is looked up by its text, not by the selected index, so typing an item's name yields its
// value and other text stands for itself.
std::string TScComboBox::Value() const {
  int index = -1;
  if (EditStyle())
    index = Text().empty() ? -1 : IndexOf(Text());
  else
    index = ItemIndex();
  if (index >= 0 && index < static_cast<int>(values_.size()) && !values_[static_cast<size_t>(index)].empty())
    return values_[static_cast<size_t>(index)];
  return Text();
}

void TScComboBox::SetValue(const std::string& value) {
  // Compared with what the control shows now: a text typed since the last
  // assignment does not make the same value a no-op.
  const bool showsItem = EditStyle() ? !Text().empty() && IndexOf(Text()) >= 0 : ItemIndex() >= 0;
  // Setting the shown value again leaves the control alone, except from SetValues, where the
  // meaning of the values has just changed.
  if (!forceSetValue_ && showsItem && value == Value()) return;
  int found = -1;
  for (int i = 0; i < Count(); ++i)
    if (GetItemValue(i) == value) {
      found = i;
      break;
    }
  // Keeps Click and Change silent during the assignment; the destructor lowers the flag on every
  // way out.
  inSetValue_ = true;
  struct Lower {
    bool& flag;
    ~Lower() { flag = false; }
  } lower{inSetValue_};
  // An unknown value arrives as -1 and clears selection and text.
  SetItemIndex(found);
}

void TScComboBox::SetValues(const std::vector<std::string>& values) {
  values_ = values;
  forceSetValue_ = true;
  struct Lower {
    bool& flag;
    ~Lower() { flag = false; }
  } lower{forceSetValue_};
  // Value already reads the new list: with the second item selected and values "1", "2", it gives
  // "2" and selects that item again. Duplicate values lead to the first.
  SetValue(Value());
}

void TScComboBox::ClearItemsValues() {
  ClearItems();
  values_.clear();
}

void TScComboBox::AddItemValue(const std::string& item, const std::string& value) {
  // Insert at the end rather than Add, which could sort the item elsewhere while its value goes
  // last.
  Insert(Count(), item);
  values_.push_back(value);
}

void TScComboBox::InsertItemValue(int index, const std::string& item, const std::string& value) {
  Insert(index, item);
  // Insert clamps its own copy of the index to the items; the values need their own clamp, as they
  // may be fewer.
  index = std::clamp(index, 0, static_cast<int>(values_.size()));
  values_.insert(values_.begin() + index, value);
}

void TScComboBox::DeleteItemValue(int index) {
  Delete(index);
  // An index out of range changes neither list; an item without a value is removed alone.
  if (index >= 0 && index < static_cast<int>(values_.size())) values_.erase(values_.begin() + index);
}

void TScComboBox::Change() {
  if (inSetValue_ || forceSetValue_) return;
  TScCustomComboBox::Change();
}

void TScComboBox::Click() {
  if (inSetValue_) return;
  TScCustomComboBox::Click();
}

}  // namespace vandrel
