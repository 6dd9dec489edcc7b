/*
 * Tests the logic of the spin edit without a window: stepping, limits, rounding, typing, vetoes,
 * blank and read-only fields. Keys go through two helpers that act as the widget around it, and a
 * counter records the beeps given for refused input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ScSpinEdit.h"
#include "tests/controls/ControlTestSupport.h"

namespace vandrel {
namespace {

// The character replaces the selection only if KeyPress accepts it, so a refused key leaves the
// text as it was.
void Typed(TScCustomSpinEdit& edit, char32_t c) {
  char32_t key = c;
  if (edit.KeyPress(key)) edit.ReplaceSelection(CharsToUtf8(std::u32string(1, key)));
}

// KeyDown can change the key it is given, and the changed value is returned: 0 means that the edit
// has used up or refused the key.
int Pressed(TScCustomSpinEdit& edit, int key, Qt::KeyboardModifiers shift = Qt::NoModifier) {
  edit.KeyDown(key, shift);
  return key;
}

TEST(TScCustomSpinEditTest, StepsRangesAndFormat) {
  struct Case {
    const char* name;
    long double min, max;
    bool checkRange;
    int decimals;
    bool integersOnly;
    long double increment;
    const char* start;
    int action;  // 0 up button, 1 Page Up, 2 Page Down, 3 leave with start
    const char* text;
  };
  // A page is ten increments: 0 goes to 10, while 5 - 10 = -5 stops at Min 0. Equal bounds limit
  // nothing unless checkRange is set, so 0 to 0 still lets a page up reach 10. On leaving, 250 and
  // 1e300 become Max, and text that is no number becomes Min.
  const std::vector<Case> cases = {
      {"defaults, up", 0, 100, false, 0, true, 1, "0", 0, "1"},
      {"page up", 0, 100, false, 0, true, 1, "0", 1, "10"},
      {"page down limited by Min", 0, 100, false, 0, true, 1, "5", 2, "0"},
      {"equal bounds unchecked", 0, 0, false, 0, true, 1, "0", 1, "10"},
      {"equal bounds checked", 0, 0, true, 0, true, 1, "0", 1, "0"},
      {"half steps", 0, 100, false, 1, false, 0.5L, "1.0", 0, "1.5"},
      {"leaving with 250", 0, 100, false, 0, true, 1, "250", 3, "100"},
      {"leaving with letters", 5, 100, false, 0, true, 1, "abc", 3, "5"},
      {"far outside", 0, 100, false, 0, true, 1, "1e300", 3, "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScCustomSpinEdit edit;
    edit.SetMin(c.min);
    edit.SetMax(c.max);
    edit.SetCheckRange(c.checkRange);
    // Comes before SetDecimals, since turning it on sets the decimals to 0.
    edit.SetIntegersOnly(c.integersOnly);
    edit.SetDecimals(c.decimals);
    edit.SetIncrement(c.increment);
    edit.SetText(c.start);
    switch (c.action) {
      case 0: edit.Buttons().UpRightButton().Click(); break;
      case 1: EXPECT_EQ(Pressed(edit, Qt::Key_PageUp), 0); break;
      case 2: Pressed(edit, Qt::Key_PageDown); break;
      default: edit.Exit(); break;
    }
    EXPECT_EQ(edit.Text(), c.text);
  }
}

TEST(TScCustomSpinEditTest, IntegersOnlyAndIntValueRoundHalvesToEven) {
  // 2.5 is the telling case: rounding halves up would give 3, while 3.5 gives 4 either way.
  for (const auto& [value, expected] : std::vector<std::pair<long double, int>>{{2.5L, 2}, {3.5L, 4}}) {
    TScCustomSpinEdit edit;
    edit.SetIntegersOnly(false);
    edit.SetDecimals(1);
    edit.SetValue(value);
    EXPECT_EQ(edit.IntValue(), expected);
    // Switching to integers rewrites the text that is already there, with the same rounding.
    edit.SetIntegersOnly(true);
    EXPECT_EQ(edit.Decimals(), 0);
    EXPECT_EQ(edit.Text(), std::to_string(expected));
  }
}

TEST(TScCustomSpinEditTest, TypingIsRefusedWithoutAllowKeyEdit) {
  test::BeepCounter beeps;
  TScCustomSpinEdit edit;
  Typed(edit, U'5');
  Typed(edit, U'\b');
  EXPECT_EQ(Pressed(edit, Qt::Key_Delete), 0);
  EXPECT_EQ(edit.Text(), "0");
  // One beep for each refusal: the digit, the backspace and Delete.
  EXPECT_EQ(beeps.count, 3);
  EXPECT_FALSE(edit.ClipboardEditAllowed());

  edit.SetAllowKeyEdit(true);
  edit.SetIntegersOnly(false);
  edit.SetDecimals(1);
  edit.SetText("1");
  Typed(edit, U'.');
  Typed(edit, U'5');
  Typed(edit, U'.');  // a second separator
  Typed(edit, U'x');  // a letter
  Typed(edit, U'-');  // a sign after the first character
  EXPECT_EQ(edit.Text(), "1.5");
  // Three more beeps, for the second separator, the letter and the late sign; the accepted
  // characters are silent.
  EXPECT_EQ(beeps.count, 6);
  edit.SelectAll();
  Typed(edit, U'-');  // the whole text selected: allowed
  EXPECT_EQ(edit.Text(), "-");
}

TEST(TScCustomSpinEditTest, ChangingVetoesStepsButNotCode) {
  TScCustomSpinEdit edit;
  int asked = 0, changes = 0, clicks = 0;
  bool allow = false;
  // The last parameter is a reference: setting it to false stops the step before the text changes
  // and before OnButtonClick.
  edit.OnChanging = [&](QObject*, long double, bool& a) {
    ++asked;
    a = allow;
  };
  edit.OnChange = [&](QObject*) { ++changes; };
  edit.OnButtonClick = [&](QObject*, TSpinButtonType) { ++clicks; };
  edit.Buttons().UpRightButton().Click();
  EXPECT_EQ(edit.Text(), "0");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(clicks, 0);
  edit.SetValue(42);  // code is not asked, OnChange follows the text
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(changes, 1);
  allow = true;
  // The wheel goes the way of the buttons: it steps from 42 to 52 and reports one click.
  edit.MouseWheel(false, true);
  EXPECT_EQ(edit.Text(), "52");
  EXPECT_EQ(clicks, 1);
}

TEST(TScCustomSpinEditTest, BlankReadOnlyAndBounds) {
  TScCustomSpinEdit blank;
  blank.SetAllowBlank(true);
  blank.SetBlankValue(7);
  blank.SetText("");
  // With blanks allowed, leaving keeps the field empty and Value gives the blank value; without
  // them the text becomes Min, here 3.
  blank.Exit();
  EXPECT_EQ(blank.Text(), "");
  EXPECT_EQ(blank.Value(), 7.0L);
  TScCustomSpinEdit noBlank;
  noBlank.SetMin(3);
  noBlank.SetText("");
  noBlank.Exit();
  EXPECT_EQ(noBlank.Text(), "3");

  test::BeepCounter beeps;
  TScCustomSpinEdit readOnly;
  // The right edge with the buttons shown. Read-only takes them away, so the text area must then
  // reach further.
  const int full = readOnly.EditRect(47, 21).right;
  readOnly.SetReadOnly(true);
  EXPECT_GT(readOnly.EditRect(47, 21).right, full);
  Pressed(readOnly, Qt::Key_Up);
  readOnly.MouseWheel(false, false);
  EXPECT_EQ(readOnly.Text(), "0");
  // The key and the wheel turn are each refused with a beep.
  EXPECT_EQ(beeps.count, 2);

  TScCustomSpinEdit bounds;
  // Setting Min to 200 takes Max along to 200, so the range never turns upside down here.
  bounds.SetMin(200);
  EXPECT_EQ(bounds.Max(), 200.0L);
  EXPECT_EQ(bounds.Text(), "0");  // equal bounds without CheckRange limit nothing
}

}  // namespace
}  // namespace vandrel
