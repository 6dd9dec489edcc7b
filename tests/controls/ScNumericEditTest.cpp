/*
 * Drives the numeric edit in both directions: SetValue and SetIntegerValue go in and the formatted
 * text comes out, or SetText goes in and StrToValue, Value or IntegerValue reads it back. Every
 * test builds its own edits, and those whose results depend on decimal or thousands marks set the
 * separators first, so that the machine's locale cannot change them. Focus tests follow the order
 * Enter, SetText, Exit, because leaving is the step at which the range is applied. Handlers are
 * plain callable members, and the tests count their calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "controls/ScNumericEdit.h"
#include "tests/controls/ControlTestSupport.h"

namespace vandrel {
namespace {

// Separators pinned: "." decimal, "," thousands.
void Pin(TScCustomNumericEdit& edit) { edit.SetSeparators(NumberFormat{u'.', u','}); }

// Sends one character through the key handler and, if it is let through, into the text at the
// selection. KeyPress takes the key by reference and may replace it, so the inserted character is
// `key` after the call, not `c`: a keypad '.' can land as ','. False means that KeyPress refused
// the key or that the replacement failed.
bool Typed(TScCustomNumericEdit& edit, char32_t c) {
  char32_t key = c;
  if (!edit.KeyPress(key)) return false;
  return edit.ReplaceSelection(CharsToUtf8(std::u32string(1, key)));
}

TEST(TScCustomNumericEditTest, StartsAtZeroRightAligned) {
  TScCustomNumericEdit edit;
  EXPECT_EQ(edit.Text(), "0");
  EXPECT_EQ(edit.Alignment(), taRightJustify);
  EXPECT_EQ(edit.DisplayFormat(), QStringLiteral(",0;(,0)"));
  EXPECT_EQ(edit.Value(), 0);
}

// Expected texts from Python's decimal (quantize, ROUND_HALF_EVEN, "{:,}",
// negatives in parentheses); the values are exact in binary.
TEST(TScCustomNumericEditTest, FormattedTextsMatchHalfEvenDecimalRounding) {
  struct Case {
    const char* format;
    long double value;
    const char* text;
  };
  // Halves go to the even neighbour, so 0.5 shows "0" while 1.5 and 2.5 both show "2"; with two
  // decimals 0.125 gives "0.12" and -0.375 gives "(0.38)". The largest values need a long double
  // with a 64-bit significand: 12345678901234567 is odd and above 2^53, so a double could not hold
  // it.
  const Case cases[] = {
      {",0;(,0)", 0, "0"},
      {",0;(,0)", 1234, "1,234"},
      {",0;(,0)", -1234, "(1,234)"},
      {",0;(,0)", 0.5L, "0"},
      {",0;(,0)", 1.5L, "2"},
      {",0;(,0)", 2.5L, "2"},
      {",0;(,0)", -2.5L, "(2)"},
      {",0;(,0)", 3.7L, "4"},
      {",0;(,0)", 999.5L, "1,000"},
      {",0;(,0)", -999.5L, "(1,000)"},
      {",0;(,0)", 1234567.5L, "1,234,568"},
      {",0;(,0)", 1000000, "1,000,000"},
      {",0;(,0)", 9223372036854775807.0L, "9,223,372,036,854,775,807"},
      {",0;(,0)", -9223372036854775808.0L, "(9,223,372,036,854,775,808)"},
      {",0;(,0)", 12345678901234567.0L, "12,345,678,901,234,567"},
      {",0;(,0)", 0.125L, "0"},
      {",0;(,0)", 1.625L, "2"},
      {",0.00;(,0.00)", 0, "0.00"},
      {",0.00;(,0.00)", -1234, "(1,234.00)"},
      {",0.00;(,0.00)", 0.5L, "0.50"},
      {",0.00;(,0.00)", 1234567.5L, "1,234,567.50"},
      {",0.00;(,0.00)", 9223372036854775807.0L, "9,223,372,036,854,775,807.00"},
      {",0.00;(,0.00)", 0.125L, "0.12"},
      {",0.00;(,0.00)", -0.375L, "(0.38)"},
      {",0.00;(,0.00)", 1.625L, "1.62"},
  };
  for (const Case& c : cases) {
    TScCustomNumericEdit edit;
    Pin(edit);
    edit.SetIntegersOnly(false);
    edit.SetDisplayFormat(QString::fromLatin1(c.format));
    edit.SetValue(c.value);
    // The cast serves only the failure message, which may therefore show fewer digits than the
    // value under test.
    EXPECT_EQ(edit.Text(), c.text) << c.format << " " << static_cast<double>(c.value);
  }
}

TEST(TScCustomNumericEditTest, ParsesWhatTheTextHolds) {
  struct Case {
    const char* text;
    bool scientific;
    long double value;
  };
  // A trailing minus depends on the flag: "5-" reads as 5 with scientific notation on and as 0
  // with it off. Empty text and text without digits read as 0 instead of raising an error.
  const Case cases[] = {
      {"(1,234)", true, -1234}, {"1,234", true, 1234}, {"-5", true, -5}, {"5-", true, 5},
      {"5-", false, 0},         {"", true, 0},         {"abc", true, 0}, {"1.5E3", true, 1500},
  };
  for (const Case& c : cases) {
    TScCustomNumericEdit edit;
    Pin(edit);
    edit.SetAllowScientificNotation(c.scientific);
    edit.SetText(c.text);
    EXPECT_EQ(edit.StrToValue(), c.value) << c.text << " scientific " << c.scientific;
  }
}

TEST(TScCustomNumericEditTest, WholeNumbersRoundTripAndRoundHalvesToEven) {
  TScCustomNumericEdit edit;
  Pin(edit);
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot represent; a detour
  // through double would return it one lower. The two limits likewise need all 64 bits to survive
  // the trip through the text.
  for (std::int64_t v : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                         std::int64_t{0}, std::int64_t{-1}, std::int64_t{9007199254740993}}) {
    edit.SetIntegerValue(v);
    EXPECT_EQ(edit.IntegerValue(), v) << edit.Text();
  }
  edit.SetIntegersOnly(false);
  // One decimal place keeps the .5 visible, so the rounding happens in IntegerValue and not in the
  // format. Half-up rounding would turn 2.5 into 3; the expected 2 rules that out.
  edit.SetDisplayFormat(QStringLiteral("0.0"));
  edit.SetText("2.5");
  EXPECT_EQ(edit.IntegerValue(), 2);
  edit.SetText("3.5");
  EXPECT_EQ(edit.IntegerValue(), 4);
  // Shown rounded, and read back as shown.
  TScCustomNumericEdit plain;
  Pin(plain);
  plain.SetValue(3.7L);
  EXPECT_EQ(plain.Text(), "4");
  EXPECT_EQ(plain.Value(), 4);
}

TEST(TScCustomNumericEditTest, AnEmptyEditReadsAsMinOrBlankValue) {
  TScCustomNumericEdit edit;
  Pin(edit);
  edit.SetMax(100);
  edit.SetMin(7);
  edit.SetText("");
  EXPECT_EQ(edit.Value(), 7);
  EXPECT_EQ(edit.Text(), "7");
  edit.SetAllowBlank(true);
  // -1 lies below the minimum of 7 and still comes back unchanged, so the blank value is not
  // subject to the range.
  edit.SetBlankValue(-1);
  edit.SetText("");
  EXPECT_EQ(edit.Value(), -1);
  EXPECT_EQ(edit.Text(), "");
  // A value written into an empty edit shows, even one equal to its parse.
  edit.SetAllowBlank(false);
  // The text is still empty here, and empty text parses as 0. A setter that skipped the write when
  // the new value equals the parsed one would leave the edit blank. The 0 also stays below the
  // minimum of 7, so setting a value does not clamp it.
  edit.SetValue(0);
  EXPECT_EQ(edit.Text(), "0");
  EXPECT_EQ(edit.Value(), 0);
}

TEST(TScCustomNumericEditTest, MinAndMaxKeepEachOtherInOrder) {
  TScCustomNumericEdit edit;
  edit.SetMin(5);
  EXPECT_EQ(edit.Max(), 5);
  // The bound set last wins: 3 is below the current minimum of 5, so the minimum is pulled down to
  // 3 instead of the new maximum being refused.
  edit.SetMax(3);
  EXPECT_EQ(edit.Min(), 3);
  EXPECT_EQ(edit.Text(), "0");  // the value is not touched
}

TEST(TScCustomNumericEditTest, LeavingAppliesTheRange) {
  struct Case {
    long double min, max;
    bool checkRange;
    const char* typed;
    const char* shown;
  };
  // With bounds 1 and 10, 25 becomes 10, and "(1,000)", which is -1000, becomes 1. Equal bounds of
  // 0 and 0 mean no range unless CheckRange is on; then 0 is the one value allowed, so both 123
  // and -5 end as "0".
  const Case cases[] = {
      {1, 10, false, "25", "10"},  {1, 10, false, "-3", "1"}, {1, 10, false, "(1,000)", "1"}, {1, 10, false, "7", "7"},
      {0, 0, false, "123", "123"}, {0, 0, true, "123", "0"},  {0, 0, true, "-5", "0"},
  };
  for (const Case& c : cases) {
    TScCustomNumericEdit edit;
    Pin(edit);
    edit.SetMax(c.max);
    edit.SetMin(c.min);
    edit.SetCheckRange(c.checkRange);
    edit.Enter();
    edit.SetText(c.typed);
    edit.Exit();
    EXPECT_EQ(edit.Text(), c.shown) << c.typed << " in " << static_cast<double>(c.min) << ".."
                                    << static_cast<double>(c.max) << " check " << c.checkRange;
    EXPECT_FALSE(edit.Focused());
  }
}

TEST(TScCustomNumericEditTest, ARangeHandlerCanKeepTheEntryAndTheFocus) {
  TScCustomNumericEdit edit;
  Pin(edit);
  edit.SetMax(10);
  edit.SetMin(1);
  long double entered = 0, adjusted = 0;
  int refocus = 0, exits = 0;
  edit.OnRangeError = [&](QObject*, long double e, long double a, bool& autoCorrect) {
    entered = e;
    adjusted = a;
    // Clearing the flag rejects the correction: the text stays "25" although 10 was offered, the
    // edit still counts as focused, and TakeFocusBack is called once.
    autoCorrect = false;
  };
  edit.TakeFocusBack = [&] { ++refocus; };
  edit.Enter();
  edit.SetText("25");
  edit.Exit();
  EXPECT_EQ(edit.Text(), "25");
  EXPECT_TRUE(edit.Focused());
  EXPECT_EQ(refocus, 1);
  EXPECT_EQ(entered, 25);
  EXPECT_EQ(adjusted, 10);
  (void)exits;

  // A handler that throws: the value falls back to Min and the edit is left.
  edit.OnRangeError = [](QObject*, long double, long double, bool&) { throw std::runtime_error("no"); };
  // No new Enter is needed, since the refused exit left the edit focused with "25" in it. The
  // fallback is Min, 1, and not the nearest bound, 10.
  edit.Exit();
  EXPECT_EQ(edit.Text(), "1");
  EXPECT_FALSE(edit.Focused());
}

TEST(TScCustomNumericEditTest, EnteringRewritesTheTextUnlessBlankAllowed) {
  TScCustomNumericEdit edit;
  Pin(edit);
  edit.SetText("1234");
  edit.Enter();
  EXPECT_EQ(edit.Text(), "1,234");
  edit.Exit();
  edit.SetAllowBlank(true);
  edit.SetText("");
  edit.Enter();
  EXPECT_EQ(edit.Text(), "");
  edit.Exit();
  EXPECT_EQ(edit.Text(), "");
}

TEST(TScCustomNumericEditTest, TheKeyFilter) {
  struct Case {
    bool integersOnly;
    const char* text;
    int selStart, selLength;
    char32_t key;
    bool accepted;
  };
  // The filter judges the key together with the selection it would replace. In "-12" a '+' is
  // accepted once the old sign is selected, and a '3' in front of the sign is refused. A second
  // '.' in "1.5" is refused unless the first is selected. A '-' inside "12" is refused for whole
  // numbers but accepted when fractions are allowed.
  const Case cases[] = {
      {true, "12", 2, 0, U'5', true},   {true, "12", 2, 0, U'a', false},  {true, "12", 2, 0, U'.', false},
      {true, "12", 0, 0, U'-', true},   {true, "-12", 0, 0, U'-', false}, {true, "-12", 0, 3, U'+', true},
      {true, "-12", 0, 1, U'+', true},  {true, "12", 1, 0, U'-', false},  {true, "-12", 0, 0, U'3', false},
      {true, "12", 2, 0, U'\r', false}, {true, "12", 2, 0, U'\b', true},  {false, "1.5", 3, 0, U'.', false},
      {false, "1.5", 1, 1, U'.', true}, {false, "12", 2, 0, U'.', true},  {false, "12", 2, 0, U'e', true},
      {false, "12", 1, 0, U'-', true},
  };
  for (const Case& c : cases) {
    TScCustomNumericEdit edit;
    Pin(edit);
    edit.SetIntegersOnly(c.integersOnly);
    edit.SetText(c.text);
    edit.SetSel(c.selStart, c.selLength);
    EXPECT_EQ(edit.IsValidChar(c.key), c.accepted)
        << c.text << " sel " << c.selStart << "+" << c.selLength << " key " << static_cast<int>(c.key);
  }
  // Switching scientific notation off is enough to refuse the exponent mark, which the table above
  // accepts under the default setting.
  TScCustomNumericEdit noSci;
  noSci.SetIntegersOnly(false);
  noSci.SetAllowScientificNotation(false);
  EXPECT_FALSE(noSci.IsValidChar(U'E'));
}

TEST(TScCustomNumericEditTest, TypingFiltersBeepsAndMapsTheKeypadDecimal) {
  test::BeepCounter beeps;
  TScCustomNumericEdit edit;
  edit.SetSeparators(NumberFormat{u',', u'.'});
  edit.SetIntegersOnly(false);
  edit.SetText("");
  int seen = 0;
  edit.OnKeyPress = [&](QObject*, char32_t&) { ++seen; };
  EXPECT_TRUE(Typed(edit, U'1'));
  // KeyDown must come before the key press: it is what tells the edit that the '.' is from the
  // keypad. Here '.' is the thousands mark, yet the key lands as ',' and the text becomes "1,5".
  int key = Qt::Key_Period;
  edit.KeyDown(key, Qt::KeypadModifier);
  EXPECT_TRUE(Typed(edit, U'.'));
  EXPECT_TRUE(Typed(edit, U'5'));
  EXPECT_EQ(edit.Text(), "1,5");
  EXPECT_EQ(edit.Value(), 1.5L);
  EXPECT_FALSE(Typed(edit, U'x'));
  EXPECT_EQ(beeps.count, 1);
  EXPECT_EQ(seen, 4);  // the handler sees every key before the filter

  // The beep count runs on across both edits. Whole numbers are the default, so the keypad decimal
  // is refused here and brings the count from 1 to 2.
  TScCustomNumericEdit whole;
  whole.SetSeparators(NumberFormat{u'.', u','});
  key = Qt::Key_Period;
  whole.KeyDown(key, Qt::KeypadModifier);
  EXPECT_FALSE(Typed(whole, U'.'));
  EXPECT_EQ(beeps.count, 2);
  EXPECT_FALSE(Typed(whole, U'\r'));  // Enter beeps unless it moves on
  EXPECT_EQ(beeps.count, 3);
}

TEST(TScCustomNumericEditTest, LoadingRewritesTheTextWithoutChangeEvents) {
  TScCustomNumericEdit edit;
  Pin(edit);
  int changes = 0;
  edit.OnChange = [&](QObject*) { ++changes; };
  edit.BeginLoading();
  edit.SetText("1234567");
  // The format changes twice before Loaded, and the text ends up in the last one set. None of
  // these steps may raise OnChange; the first event comes from SetValue after loading.
  edit.SetDisplayFormat(QStringLiteral("0"));
  edit.SetDisplayFormat(QStringLiteral(",0;(,0)"));
  edit.Loaded();
  EXPECT_EQ(edit.Text(), "1,234,567");
  EXPECT_EQ(changes, 0);
  edit.SetValue(5);
  EXPECT_EQ(changes, 1);
}

TEST(TScCustomNumericEditTest, TheDropButtonOpensTheCalculatorUnlessReadOnly) {
  TScCustomNumericEdit edit;
  EXPECT_FALSE(edit.CalculatorVisible());
  edit.SetCalculatorVisible(true);
  EXPECT_TRUE(edit.DropButtonVisible());
  int dropDowns = 0, shown = 0;
  edit.OnDropDown = [&](QObject*) { ++dropDowns; };
  edit.ShowCalculator = [&] {
    ++shown;
    throw std::runtime_error("no calculator");  // swallowed: the edit goes on
  };
  edit.DropDownClick();
  EXPECT_EQ(dropDowns, 1);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(edit.DroppedDown());
  // Read-only blocks both ways in, the button and F4, before either handler runs, so both counters
  // stay at 1.
  edit.SetReadOnly(true);
  edit.DropDownClick();
  int key = Qt::Key_F4;
  edit.KeyDown(key, Qt::NoModifier);
  EXPECT_EQ(dropDowns, 1);
  EXPECT_EQ(shown, 1);
  // The calculator's colours are the edit's own copy.
  TScCalculatorColors colors;
  colors.SetOperatorBtns(0x00FFFF);
  edit.SetCalculatorColors(colors);
  colors.SetOperatorBtns(0x000000);
  EXPECT_EQ(edit.CalculatorColors().OperatorBtns(), TColor{0x00FFFF});
}

}  // namespace
}  // namespace vandrel
