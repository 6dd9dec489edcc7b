/*
 * Checks the combo box model without a window: characters, wheel steps, pastes and choices go in
 * as method calls, and the tests read back text, selection, item index and event counts. Most
 * tests build a Combo, which fills its list before it hooks the events, so the setup adds nothing
 * to the counters. Type sends one character at a time through Char, so search, completion and
 * OnKeyPress run for each in turn. Tests that depend on the search pause move a ManualClock by
 * hand through ScSteppedTimers, so no real time passes.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "controls/ScComboBox.h"
#include "platform/os/Clock.h"
#include "tests/controls/ControlTestSupport.h"

namespace vandrel {
namespace {

// A combo box with items and counters of its events.
struct Combo {
  TScComboBox box;
  int changes = 0, clicks = 0, matches = 0, notInList = 0;
  std::u32string pressed;
  explicit Combo(TComboBoxStyle style, std::vector<std::string> items = {"Apple", "Apricot", "Banana"}) {
    box.SetStyle(style);
    for (const std::string& item : items) box.Add(item);
    // The handlers hold the address of this Combo, so it must stay where it was built; a copy
    // would still count into the first one.
    box.OnChange = [this](QObject*) { ++changes; };
    box.OnClick = [this](QObject*) { ++clicks; };
    box.OnMatch = [this](QObject*) { ++matches; };
    box.OnNotInList = [this](QObject*) { ++notInList; };
    // Appending the key records the order as well as the number of events, so one comparison shows
    // a key that was doubled, dropped or swapped.
    box.OnKeyPress = [this](QObject*, char32_t& key) { pressed += key; };
  }
  void Type(const std::u32string& text) {
    for (char32_t c : text) box.Char(c);
  }
};

TEST(TScCustomComboBoxTest, ColourStatesAsTheControlSeesThem) {
  TScComboBox box;
  // On a fresh box the focus colour goes along with SetColor; once it was set apart, as on the
  // second box, a later SetColor leaves it alone.
  box.SetColor(0x00FFFF);
  EXPECT_EQ(box.Frame().FocusColor, 0x00FFFFu);
  TScComboBox apart;
  apart.SetFocusColor(clBtnFace);
  apart.SetColor(0x00FFFF);
  EXPECT_EQ(apart.Frame().FocusColor, clBtnFace);
  // Disabling only covers the colour that was set: Color reads clBtnFace meanwhile and gives
  // 0x00FFFF again once the box is enabled.
  apart.SetEnabled(false);
  EXPECT_EQ(apart.Color(), clBtnFace);
  apart.SetEnabled(true);
  EXPECT_EQ(apart.Color(), 0x00FFFFu);

  TScComboBox readOnly;
  readOnly.SetReadOnly(true);
  EXPECT_EQ(readOnly.Color(), clInfoBk);
  // Focus lifts the read-only colour, unless SetReadOnlyColorOnFocus asks for it to stay.
  readOnly.Enter();
  EXPECT_EQ(readOnly.Color(), clWindow);
  readOnly.SetReadOnlyColorOnFocus(true);
  readOnly.UpdateColors();
  EXPECT_EQ(readOnly.Color(), clInfoBk);

  TScComboBox hot;
  hot.SetFrameHotTrack(true);
  EXPECT_TRUE(hot.Frame().FrameVisible);
  EXPECT_EQ(hot.Frame().FrameSides, kAllSides);
}

TEST(TScCustomComboBoxTest, DropDownWidthFitsTheLongestItem) {
  const std::map<std::string, int> widths = {{"a", 40}, {"b", 120}, {"c", 90}};
  // A text without an entry, such as the filler x, measures 10, so b with 120 stays the longest
  // item however many rows are added.
  auto measure = [&](const std::string& text) { return widths.count(text) ? widths.at(text) : 10; };
  struct Case {
    int controlWidth, items, fixed, expected;
  };
  // The longest item gives 120 + 8 = 128. Eight rows still fit, and the ninth adds the scroll
  // bar's width. A control of 200 is wider than 128 and wins, while a fixed width of 50 beats both
  // the items and the control's own 100.
  const std::vector<Case> cases = {
      {100, 3, 0, 128}, {100, 8, 0, 128}, {100, 9, 0, 128 + kScScrollBarWidth}, {200, 3, 0, 200}, {100, 3, 50, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    TScComboBox box;
    box.SetWidth(c.controlWidth);
    box.SetDropDownWidth(c.fixed);
    box.Add("a");
    box.Add("b");
    box.Add("c");
    for (int i = 3; i < c.items; ++i) box.Add("x");
    int opened = 0;
    box.OnDropDown = [&](QObject*) { ++opened; };
    box.DropDown(measure);
    EXPECT_EQ(box.ActualDropDownWidth(), c.expected);
    EXPECT_EQ(opened, 1);
  }
}

TEST(TScCustomComboBoxTest, WheelStepsTheSelectionAndChangesNothingWhileReadOnly) {
  Combo c(csDropDownList);
  // The first argument is true for a step down and false for a step up. With no selection even a
  // step up lands on item 0, and it does so without OnChange or OnClick.
  EXPECT_TRUE(c.box.MouseWheel(false, false));  // up with no selection
  EXPECT_EQ(c.box.ItemIndex(), 0);
  EXPECT_EQ(c.changes + c.clicks, 0);
  EXPECT_TRUE(c.box.MouseWheel(false, false));  // up on the first
  EXPECT_EQ(c.changes + c.clicks, 0);
  c.box.MouseWheel(true, false);
  c.box.MouseWheel(true, false);
  EXPECT_EQ(c.box.ItemIndex(), 2);
  EXPECT_EQ(c.changes, 2);
  EXPECT_EQ(c.clicks, 2);
  c.box.MouseWheel(true, false);  // down on the last
  EXPECT_EQ(c.box.ItemIndex(), 2);
  EXPECT_EQ(c.changes, 2);
  c.box.MouseWheel(false, false);
  EXPECT_EQ(c.box.ItemIndex(), 1);
  EXPECT_EQ(c.box.Text(), "Apricot");

  c.box.SetReadOnly(true);
  // The wheel is still answered with true while read-only, but the index stays at 1 and the count
  // stays at the 3 reached by two steps down and one up.
  EXPECT_TRUE(c.box.MouseWheel(true, false));
  EXPECT_EQ(c.box.ItemIndex(), 1);
  EXPECT_EQ(c.changes, 3);
}

TEST(TScCustomComboBoxTest, DeletedItemsAnnounceOnlyTheirData) {
  TScComboBox box;
  int a = 1, b = 2;
  std::vector<void*> deleted;
  box.OnDeleteItem = [&](QObject*, void* item) { deleted.push_back(item); };
  box.Add("with a", &a);
  box.Add("none");
  box.Add("with b", &b);
  box.SetItemIndex(2);
  // The item at index 1 carries no data, so its removal is silent, and the selected item moves
  // from index 2 to 1.
  box.Delete(1);
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(box.ItemIndex(), 1);  // the selection follows its item
  box.ClearItems();
  // ClearItems announces from the last item to the first, hence b before a.
  EXPECT_EQ(deleted, (std::vector<void*>{&b, &a}));
  EXPECT_EQ(box.Count(), 0);

  // The control's end announces what is left.
  deleted.clear();
  {
    TScComboBox last;
    // This handler runs from the destructor of the box, where no sender is passed any more. What
    // it writes to is declared outside the block and so is still alive then.
    last.OnDeleteItem = [&](QObject* sender, void* item) {
      EXPECT_EQ(sender, nullptr);
      deleted.push_back(item);
    };
    last.Add("with a", &a);
    last.Add("none");
  }
  EXPECT_EQ(deleted, (std::vector<void*>{&a}));
}

TEST(TScCustomComboBoxTest, NotInListOnlyForDropDownWithText) {
  struct Case {
    TComboBoxStyle style;
    std::string text;
    int expected;
  };
  // The third row shows that the lookup ignores case: banana counts as the item Banana, so leaving
  // the box reports nothing.
  const std::vector<Case> cases = {{csDropDown, "Cherry", 1},
                                   {csDropDown, "", 0},
                                   {csDropDown, "banana", 0},
                                   {csSimple, "Cherry", 0},
                                   {csDropDownList, "Cherry", 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Combo c(k.style);
    // Completion is off so that Exit judges the text just as it was set.
    c.box.SetAutoComplete(false);
    c.box.Enter();
    c.box.SetText(k.text);
    c.box.Exit();
    EXPECT_EQ(c.notInList, k.expected);
  }
}

TEST(TScCustomComboBoxTest, ListSearchCollectsCharactersUntilThePause) {
  // The clock comes first because objects are destroyed in reverse order: the combo goes first,
  // then the timers, then the clock they were built on.
  ManualClock clock;
  ScSteppedTimers timers(clock);
  test::BeepCounter beeps;
  Combo c(csDropDownList);
  c.Type(U"a");
  EXPECT_EQ(c.box.Text(), "Apple");
  // Each character starts the wait afresh. The r comes 2000 after the a, longer than the 1501 that
  // clears the search below, yet it still extends ap to apr because only 1000 passed since the p.
  timers.Advance(1000);
  c.Type(U"p");
  timers.Advance(1000);
  c.Type(U"r");
  EXPECT_EQ(c.box.Text(), "Apricot");
  EXPECT_EQ(c.box.SearchString(), "apr");
  // A miss beeps, keeps the selection and the search string.
  c.Type(U"z");
  EXPECT_EQ(beeps.count, 1);
  EXPECT_EQ(c.box.Text(), "Apricot");
  EXPECT_EQ(c.box.SearchString(), "apr");
  timers.Advance(1501);
  EXPECT_EQ(c.box.SearchString(), "");
  c.Type(U"b");
  EXPECT_EQ(c.box.Text(), "Banana");
  // Backspace that empties the search selects item 0, with Click and Change.
  const int changes = c.changes, clicks = c.clicks;
  c.Type(U"\b");
  EXPECT_EQ(c.box.ItemIndex(), 0);
  EXPECT_EQ(c.changes, changes + 1);
  EXPECT_EQ(c.clicks, clicks + 1);
  EXPECT_EQ(c.box.SearchString(), "");
  // One OnKeyPress per character that found an item; the miss fired none.
  EXPECT_EQ(c.pressed, U"aprb\b");
}

TEST(TScCustomComboBoxTest, ListSearchFindsLettersOfAnyLanguage) {
  ManualClock clock;
  ScSteppedTimers timers(clock);
  Combo c(csDropDownList, {"Ärzte", "Öl", "Ölbaum"});
  c.Type(U"ö");
  EXPECT_EQ(c.box.Text(), "Öl");
  // Matching ignores case but the search string keeps the letters as typed: ö, L, B finds Ölbaum,
  // and taking off the B leaves öL, which finds Öl.
  c.Type(U"LB");
  EXPECT_EQ(c.box.Text(), "Ölbaum");
  c.Type(U"\b");  // one character off, not one byte
  EXPECT_EQ(c.box.SearchString(), "öL");
  EXPECT_EQ(c.box.Text(), "Öl");
  // Past the pause the search is empty, so ä starts a new one instead of extending öL.
  timers.Advance(1600);
  c.Type(U"ä");
  EXPECT_EQ(c.box.Text(), "Ärzte");
}

TEST(TScCustomComboBoxTest, EditStyleCompletesAndSelectsTheTail) {
  Combo c(csDropDown);
  c.Type(U"ap");
  EXPECT_EQ(c.box.Text(), "Apple");
  // Two letters are typed and Apple has five, so the selection starts at 2 and covers the three of
  // ple. The next typed letter replaces this tail.
  EXPECT_EQ(c.box.SelStart(), 2);
  EXPECT_EQ(c.box.SelLength(), 3);
  // OnMatch fires when the matched item changes, not for each character that matches.
  EXPECT_EQ(c.matches, 1);  // a, then p: the same item
  c.Type(U"r");
  EXPECT_EQ(c.box.Text(), "Apricot");
  EXPECT_EQ(c.box.SelText(), "icot");
  EXPECT_EQ(c.matches, 2);
  c.Type(U"\b");  // back to Apple's completion
  EXPECT_EQ(c.box.Text(), "Apple");
  EXPECT_EQ(c.matches, 3);
  // Without a match the text falls back to what was typed, so the capital A of the item gives way
  // to the small one and nothing stays selected.
  c.Type(U"x");  // no item begins with apx
  EXPECT_EQ(c.box.Text(), "apx");
  EXPECT_EQ(c.box.SelStart(), 3);
  EXPECT_EQ(c.box.SelLength(), 0);
  EXPECT_EQ(c.box.ItemIndex(), -1);
  // OnKeyPress exactly once per typed character.
  EXPECT_EQ(c.pressed, U"apr\bx");
}

TEST(TScCustomComboBoxTest, EditingKeysKeepTheSearchInStep) {
  Combo c(csDropDown);
  c.Type(U"apr");
  EXPECT_EQ(c.box.Text(), "Apricot");
  // The caret inside the typed part with a selection: the selection goes,
  // then the completion starts again from what is left.
  c.box.SetSel(1, 2);
  // The selection covers the p and the r of Apricot. Only the a in front of it stays in the
  // search, and Apple is the first item that begins with it.
  c.Type(U"\b");
  EXPECT_EQ(c.box.SearchString(), "a");
  EXPECT_EQ(c.box.Text(), "Apple");
  // Home, then typing in front: the search follows the text.
  c.box.KeyDown(Qt::Key_End, Qt::NoModifier);
  // End accepts the completion: the search grows from a to the whole text and the caret stands
  // behind all five letters.
  EXPECT_EQ(c.box.SearchString(), "Apple");
  EXPECT_EQ(c.box.SelStart(), 5);
  c.box.SetSel(0, 5);
  EXPECT_TRUE(c.box.KeyDown(Qt::Key_Delete, Qt::NoModifier));
  EXPECT_EQ(c.box.Text(), "");
  // Down and Up step through the items as choices.
  const int changes = c.changes;
  // From the emptied text the first Down takes item 0, not item 1.
  c.box.KeyDown(Qt::Key_Down, Qt::NoModifier);
  EXPECT_EQ(c.box.Text(), "Apple");
  c.box.KeyDown(Qt::Key_Down, Qt::NoModifier);
  EXPECT_EQ(c.box.Text(), "Apricot");
  c.box.KeyDown(Qt::Key_Up, Qt::NoModifier);
  EXPECT_EQ(c.box.Text(), "Apple");
  // Apple, Apricot and Apple again are three choices with one OnChange each, and a choice leaves
  // no search string behind.
  EXPECT_EQ(c.changes, changes + 3);
  EXPECT_EQ(c.box.SearchString(), "");
}

TEST(TScCustomComboBoxTest, AutoDropDownOpensTheListOnTyping) {
  Combo c(csDropDownList);
  int requests = 0;
  // This handler only counts the request and opens nothing, so the test has to call DropDown
  // itself before Tab has a list to close.
  c.box.RequestDropDown = [&] { ++requests; };
  c.Type(U"b");
  EXPECT_EQ(requests, 0);
  c.box.SetAutoDropDown(true);
  c.Type(U"a");
  EXPECT_EQ(requests, 1);
  c.box.DropDown([](const std::string&) { return 10; });
  c.Type(U"\t");  // Tab closes it
  EXPECT_FALSE(c.box.DroppedDown());
}

TEST(TScCustomComboBoxTest, AllowEditOffRefusesTextThatLeadsNowhere) {
  test::BeepCounter beeps;
  Combo c(csDropDown);
  c.box.SetAllowEdit(false);
  c.Type(U"ap");
  // No item begins with apx, so the x is refused with a beep, and both Apple and its selected tail
  // stay as they were.
  c.Type(U"x");
  EXPECT_EQ(beeps.count, 1);
  EXPECT_EQ(c.box.Text(), "Apple");
  EXPECT_EQ(c.box.SelText(), "ple");
  // True means that the key was dealt with, not that the text changed: deleting ple would leave
  // Ap, which is no item.
  EXPECT_TRUE(c.box.KeyDown(Qt::Key_Delete, Qt::NoModifier));  // partial selection
  EXPECT_EQ(c.box.Text(), "Apple");
  EXPECT_FALSE(c.box.Paste("Cherry"));
  c.box.SetSel(0, 5);
  c.box.KeyDown(Qt::Key_Delete, Qt::NoModifier);  // the whole text may go
  EXPECT_EQ(c.box.Text(), "");
}

TEST(TScCustomComboBoxTest, KeepSearchCaseKeepsTheTypedLetters) {
  Combo keep(csDropDown);
  keep.box.SetKeepSearchCase(true);
  keep.Type(U"AP");
  // The two typed letters stay as AP and only the tail ple comes from the item; without the
  // setting the item's own spelling replaces them.
  EXPECT_EQ(keep.box.Text(), "APple");
  EXPECT_EQ(keep.box.SelText(), "ple");
  Combo plain(csDropDown);
  plain.Type(U"AP");
  EXPECT_EQ(plain.box.Text(), "Apple");
}

TEST(TScCustomComboBoxTest, MaxLengthCountsCharacters) {
  test::BeepCounter beeps;
  // Ölb is three characters but four bytes in UTF-8, so a limit that counted bytes would refuse
  // the b. Both texts just fill the limit, and the a typed after each gives one beep, two in all.
  for (const std::u32string& typed : {std::u32string(U"xyz"), std::u32string(U"Ölb")}) {
    Combo c(csDropDown, {"Ärzte", "Öl", "Ölbaum"});
    c.box.SetAutoComplete(false);
    c.box.SetMaxLength(3);
    c.Type(typed);
    EXPECT_EQ(CharLength(c.box.Text()), 3);
    c.Type(U"a");
    EXPECT_EQ(c.box.Text(), CharsToUtf8(typed));
  }
  EXPECT_EQ(beeps.count, 2);

  // With completion: ö, l, b complete to Ölbaum by characters.
  Combo c(csDropDown, {"Ärzte", "Öl", "Ölbaum"});
  // The limit holds for the typed part only: three letters are allowed and the completed text
  // still has six.
  c.box.SetMaxLength(3);
  c.Type(U"ölb");
  EXPECT_EQ(c.box.Text(), "Ölbaum");
  EXPECT_EQ(c.box.SelStart(), 3);
}

TEST(TScCustomComboBoxTest, TabOnEnterAndReadOnlyKeys) {
  Combo c(csDropDown);
  int moved = 0;
  c.box.FocusNext = [&] { ++moved; };
  c.box.SetTabOnEnter(true);
  c.Type(U"\r");
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(c.pressed, U"");
  c.box.SetReadOnly(true);
  // Enter still moves the focus while read-only, and the a is dropped.
  c.Type(U"\ra");
  EXPECT_EQ(moved, 2);
  EXPECT_EQ(c.box.Text(), "");
  // While read-only, copying is left to the caller with false, but the keys that would open the
  // list or paste are swallowed with true.
  EXPECT_FALSE(c.box.KeyDown(Qt::Key_C, Qt::ControlModifier));
  EXPECT_TRUE(c.box.KeyDown(Qt::Key_Down, Qt::AltModifier));
  EXPECT_TRUE(c.box.KeyDown(Qt::Key_V, Qt::ControlModifier));
  EXPECT_FALSE(c.box.Paste("x"));
}

TEST(TScCustomComboBoxTest, ForceTextNeitherCompletesNorBeeps) {
  test::BeepCounter beeps;
  Combo c(csDropDown);
  c.box.SetText("ap");  // from code, with completion
  EXPECT_EQ(c.box.Text(), "Apple");
  c.box.ForceText("ap");
  EXPECT_EQ(c.box.Text(), "ap");
  c.box.ForceText("zz");
  EXPECT_EQ(c.box.Text(), "zz");
  // ForceText leaves the completion setting as it found it, so later typing completes again.
  EXPECT_TRUE(c.box.AutoComplete());
  EXPECT_EQ(beeps.count, 0);
}

TEST(TScCustomComboBoxTest, PastedTextIsCutAtTheLimit) {
  Combo c(csDropDown);
  // The text is plain ASCII, so its 1048576 bytes are as many characters. Paste shortens such a
  // text and still returns true.
  std::string clip(1 << 20, 'q');
  EXPECT_TRUE(c.box.Paste(clip));
  EXPECT_EQ(CharLength(c.box.Text()), TScCustomEdit::kDefaultTextLimit);
  EXPECT_EQ(c.box.ItemIndex(), -1);
  Combo limited(csDropDown);
  limited.box.SetMaxLength(5);
  EXPECT_TRUE(limited.box.Paste("Bananas and more"));
  // Cut at five characters, then completed like typed text.
  EXPECT_EQ(limited.box.Text(), "Banana");
  EXPECT_EQ(limited.box.SelStart(), 5);
}

TEST(TScComboBoxTest, ValuesStandForItems) {
  struct Case {
    const char* name;
    std::vector<std::string> values;
    std::string set;
    int index;
    std::string value;
  };
  // A value belongs to the item at the same position. In the third row Green has an empty value,
  // and in the fourth Blue has none at all, so both are found by their text and read back as their
  // text.
  const std::vector<Case> cases = {
      {"mapped", {"R", "G", "B"}, "B", 2, "B"},
      {"unknown value", {"R", "G", "B"}, "X", -1, ""},
      {"empty value stands for the text", {"R", "", "B"}, "Green", 1, "Green"},
      {"values shorter than items", {"R"}, "Blue", 2, "Blue"},
      {"duplicate value takes the first", {"R", "G", "G"}, "G", 1, "G"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Combo c(csDropDownList, {"Red", "Green", "Blue"});
    c.box.SetValues(k.values);
    c.box.SetValue(k.set);
    EXPECT_EQ(c.box.ItemIndex(), k.index);
    EXPECT_EQ(c.box.Value(), k.value);
    EXPECT_EQ(c.changes + c.clicks, 0);  // setting Value fires nothing
  }
  Combo picked(csDropDownList, {"Red", "Green", "Blue"});
  picked.box.SetValues({"R", "G", "B"});
  // A choice from the list fires OnChange and OnClick once each, unlike SetValue above.
  picked.box.SelectFromList(1);
  EXPECT_EQ(picked.box.Value(), "G");
  EXPECT_EQ(picked.changes, 1);
  EXPECT_EQ(picked.clicks, 1);
}

TEST(TScComboBoxTest, ValueAfterTypedTextSelectsTheItemAgain) {
  Combo c(csDropDown, {"Red", "Green", "Blue"});
  c.box.SetValues({"R", "G", "B"});
  c.box.SetValue("G");
  EXPECT_EQ(c.box.Text(), "Green");
  c.box.SetSel(0, 5);
  c.Type(U"xyz");
  EXPECT_EQ(c.box.Text(), "xyz");
  EXPECT_EQ(c.box.Value(), "xyz");  // a text that is no item reads as itself
  // The same value as before has to take effect again, because typing has moved the text away from
  // it since.
  c.box.SetValue("G");
  EXPECT_EQ(c.box.Text(), "Green");
  EXPECT_EQ(c.box.ItemIndex(), 1);
  // A new mapping re-applies the value of what the control shows.
  c.box.SetValues({"R", "B", "G"});
  // Green stays selected at index 1 and now reads as B. Looking up its old value G in the new
  // mapping would have moved the selection to Blue at index 2.
  EXPECT_EQ(c.box.ItemIndex(), 1);
  EXPECT_EQ(c.box.Value(), "B");
  EXPECT_EQ(c.changes, 3);  // the three typed characters only
}

}  // namespace
}  // namespace vandrel
