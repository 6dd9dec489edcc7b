/*
 * Drives the calculator control through its three inputs: typed characters via KeyDown, key codes
 * via PressKey and mouse positions. The tests then read back the display text, the result, the
 * colours and the callbacks. Entry, pending operation and error state carry over from call to
 * call, so table cases build a fresh calculator, while longer tests rely on what earlier keys left
 * behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ScCalculator.h"

namespace vandrel {
namespace {

// Separators pinned: "." decimal.
struct Calc : TScCalculator {
  Calc() { SetSeparators(NumberFormat{u'.', u','}); }
  // Types the keys as characters ("/" divides); returns the display.
  std::string Type(const std::u32string& keys) {
    // Key code 0 leaves the typed character as the sole clue to which key is meant. Nothing is
    // reset first, so a second call continues the entry the first one left.
    for (char32_t k : keys) KeyDown(0, Qt::NoModifier, k);
    return DisplayText();
  }
};

TEST(TScCalculatorTest, KeySequencesShowWhatAPocketCalculatorShows) {
  struct Case {
    const char32_t* keys;
    const char* shown;
  };
  // Whole numbers are shown with a trailing point and results are cut to 15 significant digits.
  // Operators apply from left to right as they arrive: in "12*3-6=" the "-" first finishes 36,
  // then "=" gives 30. In "5+3==" the first "=" gives 8 and the second adds 3 again, for 11.
  const Case cases[] = {
      {U"", "0."},         {U"1.50", "1.50"},  // typed zeros stay while typing
      {U"1.50+1=", "2.5"}, {U"5+3==", "11."},  // "=" again repeats the operation
      {U"5++", "10."},                         // a second operator applies the first to the shown number again
      {U"5+3", "3."},      {U"12*3-6=", "30."},  {U"7/0=", "E"},
      {U"7/0=5+", "E"},                                             // everything but "C" is ignored
      {U"7/0=C", "0."},    {U"7/0=C2+2=", "4."}, {U"1..5", "1.5"},  // a second point changes nothing
      {U"1.5.2", "1.52"},  {U".5", "0.5"},       {U"1/3=", "0.333333333333333"},
      {U"2-5=", "-3."},    {U"0.1+0.2=", "0.3"}, {U"9223372036854775807", "9.22337203685478E18"},
  };
  for (const Case& c : cases) {
    Calc calc;
    // The failure text narrows the char32_t keys one by one, which works because the keys in the
    // table are plain ASCII.
    EXPECT_EQ(calc.Type(c.keys), c.shown) << std::string(c.keys, c.keys + std::char_traits<char32_t>::length(c.keys));
  }
}

// A double has 53 significant bits and cannot tell 2^63 - 1 from 2^63, so these sums must stay in
// long double throughout. The comparisons are exact on purpose.
TEST(TScCalculatorTest, ExtendedArithmeticKeepsSixtyFourBitWholeNumbers) {
  Calc calc;
  calc.Type(U"9223372036854775806+1=");
  EXPECT_EQ(calc.Result(), 9223372036854775807.0L);
  Calc negative;
  negative.SetResult(-9223372036854775807.0L);
  // Starting with an operator makes the value from SetResult the left operand: -(2^63 - 1) - 1 =
  // -2^63.
  negative.Type(U"-1=");
  EXPECT_EQ(negative.Result(), -9223372036854775808.0L);
}

TEST(TScCalculatorTest, ResultsBeyondTheDisplayableRangeAreErrors) {
  Calc calc;
  // This value fits an extended long double but not the display, so the error comes from a range
  // check and not from an infinity.
  calc.SetResult(1E4000L);
  EXPECT_TRUE(calc.Error());
  EXPECT_EQ(calc.DisplayText(), "E");
  EXPECT_EQ(calc.Type(U"5"), "E");
  EXPECT_EQ(calc.Type(U"C"), "0.");

  // After "C" the calculator is usable again, and the value set here becomes the left operand of
  // the multiplication.
  calc.SetResult(1E200L);
  EXPECT_EQ(calc.Type(U"*"), "1E200.");
  calc.Type(U"1");
  // Together with the "1" this types 1E200 digit by digit, so "=" computes 1E200 * 1E200.
  for (int i = 0; i < 200; ++i) calc.Type(U"0");
  EXPECT_EQ(calc.Type(U"="), "E");  // 1E400
  EXPECT_EQ(calc.Result(), 1E200L) << "the accumulator keeps its last good value";

  Calc digits;
  // Typing alone can leave the range: 400 nines are about 1E400, with no operator involved.
  for (int i = 0; i < 400; ++i) digits.Type(U"9");
  EXPECT_TRUE(digits.Error());

  Calc tiny;
  // The quotient would be 1E17, well within the displayable range, so the error can come only from
  // the divisor.
  tiny.Type(U"1/0.00000000000000001=");  // 1E-17 counts as zero
  EXPECT_EQ(tiny.DisplayText(), "E");
}

TEST(TScCalculatorTest, SetKeyHandsBackWhatTheUserMeans) {
  struct Case {
    const char32_t* keys;
    long double handedBack;
  };
  const Case cases[] = {
      {U"5+3", 8},   // a pending operation is finished first
      {U"5+3=", 8},  // after "=" the result, without repeating the operation
      {U"5+", 10},   // the operator applied to the shown number
      {U"", 42},     // untouched: the value it was given
      {U"7", 7},     // a number typed without operator or "=" is taken over
      {U"5+3=7", 7}, {U"2.5", 2.5L},
  };
  for (const Case& c : cases) {
    Calc calc;
    // The set key works on a drop-down alone; the plain calculator further down refuses it.
    calc.SetIsPopup(true);
    // 42 differs from the other expected values, so the untouched case cannot pass by accident.
    calc.SetResult(42);
    int sets = 0;
    calc.OnSetBtnClick = [&](QObject*) { ++sets; };
    calc.Type(c.keys);
    EXPECT_TRUE(calc.PressKey(kCalcKeySet));
    EXPECT_EQ(calc.Result(), c.handedBack) << std::string(c.keys, c.keys + std::char_traits<char32_t>::length(c.keys));
    EXPECT_EQ(sets, 1);
  }
  // Enter is the set key on a drop-down, "=" elsewhere.
  Calc popup;
  popup.SetIsPopup(true);
  int sets = 0, changes = 0;
  popup.OnSetBtnClick = [&](QObject*) { ++sets; };
  popup.OnChange = [&](QObject*) { ++changes; };
  popup.Type(U"6*7");
  // Return finishes 6*7 before handing the value back, and reports it through OnSetBtnClick
  // without firing OnChange.
  popup.KeyDown(Qt::Key_Return, Qt::NoModifier, U'\r');
  EXPECT_EQ(popup.Result(), 42);
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(changes, 0);
  Calc plain;
  // Both calculators count into the same variables: sets must stay at the 1 left by the drop-down,
  // and changes can rise only through this one.
  plain.OnSetBtnClick = [&](QObject*) { ++sets; };
  plain.OnChange = [&](QObject*) { ++changes; };
  plain.Type(U"6*7");
  // The refused key also leaves the entry alone, since Enter can still finish 6*7 afterwards.
  EXPECT_FALSE(plain.PressKey(kCalcKeySet));
  plain.KeyDown(Qt::Key_Enter, Qt::KeypadModifier, U'\r');
  EXPECT_EQ(plain.DisplayText(), "42.");
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(changes, 1);
}

TEST(TScCalculatorTest, KeysAreReadByTheCharacterTheyType) {
  struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    char32_t typed;
  };
  struct Case {
    const char* what;
    std::vector<Key> keys;
    const char* shown;
  };
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier, pad = Qt::KeypadModifier, none = Qt::NoModifier;
  // The typed character decides, not the key code: Ctrl+C carries Key_C but types U'\x03', so it
  // does not clear. The comma from the pad counts as the decimal point although the separator here
  // is ".".
  const Case cases[] = {
      {"Shift+8 typing * multiplies",
       {{Qt::Key_6, none, U'6'}, {Qt::Key_Asterisk, shift, U'*'}, {Qt::Key_7, none, U'7'}, {Qt::Key_Equal, none, U'='}},
       "42."},
      {"Shift+= typing + adds",
       {{Qt::Key_6, none, U'6'}, {Qt::Key_Plus, shift, U'+'}, {Qt::Key_7, none, U'7'}, {Qt::Key_Equal, none, U'='}},
       "13."},
      {"Shift+8 typing 8 is a digit", {{Qt::Key_6, none, U'6'}, {Qt::Key_8, shift, U'8'}}, "68."},
      {"numeric pad without Shift",
       {{Qt::Key_9, pad, U'9'},
        {Qt::Key_Period, pad, U'.'},
        {Qt::Key_5, pad, U'5'},
        {Qt::Key_Slash, pad, U'/'},
        {Qt::Key_3, pad, U'3'},
        {Qt::Key_Enter, pad, U'\r'}},
       "3.16666666666667"},
      {"the pad's decimal key types the locale's separator",
       {{Qt::Key_1, pad, U'1'}, {Qt::Key_Comma, pad, U','}, {Qt::Key_5, pad, U'5'}},
       "1.5"},
      {"c clears", {{Qt::Key_4, none, U'4'}, {Qt::Key_C, none, U'c'}}, "0."},
      {"Ctrl+C is no clear", {{Qt::Key_4, none, U'4'}, {Qt::Key_C, Qt::ControlModifier, U'\x03'}}, "4."},
      {"letters do nothing", {{Qt::Key_4, none, U'4'}, {Qt::Key_X, none, U'x'}}, "4."},
  };
  for (const Case& c : cases) {
    Calc calc;
    for (const Key& k : c.keys) calc.KeyDown(k.key, k.modifiers, k.typed);
    EXPECT_EQ(calc.DisplayText(), c.shown) << c.what;
  }
  // Under a comma locale the comma is the point and "." nothing.
  TScCalculator comma;
  // Uses the control directly because Calc would set "." as the decimal separator.
  comma.SetSeparators(NumberFormat{u',', u'.'});
  for (char32_t k : std::u32string(U"1.2,5")) comma.KeyDown(0, Qt::NoModifier, k);
  EXPECT_EQ(comma.DisplayText(), "12,5");
}

TEST(TScCalculatorTest, SettingAResultResetsTheEntry) {
  Calc calc;
  // Leaves an addition pending and a number half typed, so SetResult has both to discard.
  calc.Type(U"5+3");
  calc.SetResult(12.25L);
  EXPECT_EQ(calc.DisplayText(), "12.25");
  EXPECT_EQ(calc.Operation(), opNone);
  EXPECT_TRUE(calc.FirstDigit());
  EXPECT_TRUE(calc.FirstNumber());
  EXPECT_EQ(calc.Type(U"+1="), "13.25");
  calc.SetResult(-0.5L);
  EXPECT_EQ(calc.DisplayText(), "-0.5");
}

TEST(TScCalculatorTest, KeyLayoutAndHitTesting) {
  TScCalculator calc;
  calc.SetCharSize({6, 13});
  const Size natural = calc.NaturalSize();
  // With keys of 25 and gaps of 4, columns start at 6, 35, 64, 93 and 122, and the last ends at
  // 147, just inside the 2 pixel frame.
  EXPECT_EQ(natural, (Size{149, 149}));
  calc.SetSize(natural.cx, natural.cy);
  // Lowered frame: 2 pixels, so keys of (145 - 24) / 5 + 1 = 25 from 2 + 4.
  EXPECT_EQ(calc.KeyRect(7), (Rect{6, 35, 31, 60}));
  // A double key covers two cells and the gap between them: 25 + 4 + 25 = 54, so 6 to 60.
  EXPECT_EQ(calc.KeyRect(0), (Rect{6, 122, 60, 147}));
  EXPECT_EQ(calc.KeyRect(kCalcKeyClear), (Rect{122, 35, 147, 89}));
  EXPECT_EQ(calc.KeyRect(kCalcKeyEquals), (Rect{122, 93, 147, 147}));
  EXPECT_EQ(calc.KeyRect(kCalcDisplay), (Rect{6, 6, 147, 31}));
  EXPECT_TRUE(calc.KeyRect(kCalcKeySet).IsEmpty());
  calc.SetIsPopup(true);
  // The display gives up the fifth column, where the set key appears.
  EXPECT_EQ(calc.KeyRect(kCalcDisplay), (Rect{6, 6, 118, 31}));
  EXPECT_EQ(calc.KeyRect(kCalcKeySet), (Rect{122, 6, 147, 31}));
  EXPECT_EQ(calc.KeyAt(130, 10), kCalcKeySet);
  EXPECT_EQ(calc.KeyAt(10, 130), 0);
  // Right edges are exclusive: x = 59 still hits the key that ends at 60.
  EXPECT_EQ(calc.KeyAt(59, 130), 0);
  EXPECT_EQ(calc.KeyAt(60, 130), kCalcDisplay);  // the gap between keys
  EXPECT_EQ(calc.KeyAt(130, 140), kCalcKeyEquals);
  // Without the lowered frame's inset the keys start 4 pixels in.
  calc.SetBorderOuter(fsFlat);
  EXPECT_EQ(calc.KeyRect(7).left, 4);
}

TEST(TScCalculatorTest, MouseClicksAKeyOnlyWhenReleasedOverIt) {
  Calc calc;
  calc.SetSize(149, 149);
  const Rect one = calc.KeyRect(1);
  const Rect two = calc.KeyRect(2);
  EXPECT_TRUE(calc.MouseDown(one.left + 2, one.top + 2));  // wants the focus
  EXPECT_EQ(calc.PressedArea(), 1);
  EXPECT_TRUE(calc.MouseUp(one.left + 3, one.top + 3));
  calc.MouseDown(one.left + 2, one.top + 2);
  calc.MouseMove(two.left + 2, two.top + 2);
  EXPECT_FALSE(calc.MouseUp(two.left + 2, two.top + 2));  // slid off: nothing
  EXPECT_EQ(calc.PressedArea(), kCalcDisplay);
  calc.MouseDown(one.left + 2, one.top + 2);
  EXPECT_TRUE(calc.MouseUp(one.left + 2, one.top + 2));
  // Two completed clicks typed two ones; the press that slid off added nothing.
  EXPECT_EQ(calc.DisplayText(), "11.");
  const Rect display = calc.KeyRect(kCalcDisplay);
  calc.MouseDown(display.left + 2, display.top + 2);
  EXPECT_FALSE(calc.MouseUp(display.left + 2, display.top + 2));
  calc.SetIsPopup(true);
  EXPECT_FALSE(calc.MouseDown(one.left + 2, one.top + 2));  // a drop-down keeps the owner's keyboard
}

TEST(TScCalculatorTest, ColoursByIndexAndByKeyClass) {
  TScCalculator calc;
  TScCalculatorColors& colors = calc.CalculatorColors();
  EXPECT_EQ(colors.GetColor(-1), clNone);
  EXPECT_EQ(colors.GetColor(8), clNone);
  EXPECT_EQ(colors.Display(), clWindow);
  colors.SetColor(8, clRed);  // ignored
  TScCalculatorColors mine;
  mine.SetNumberBtns(TColor{0x00FFFF});
  mine.SetOperatorBtns(TColor{0xFFFF00});
  mine.SetCommandFont(clRed);
  // Later changes to mine must not reach the control, which the last check of this test relies on.
  calc.SetCalculatorColors(mine);
  EXPECT_EQ(calc.KeyFaceColor(5), TColor{0x00FFFF});
  EXPECT_EQ(calc.KeyFaceColor(kCalcKeyPoint), TColor{0x00FFFF});
  EXPECT_EQ(calc.KeyFaceColor(kCalcKeyDivide), TColor{0xFFFF00});
  EXPECT_EQ(calc.KeyFontColor(kCalcKeySet), clRed);
  EXPECT_EQ(calc.KeyFaceColor(kCalcDisplay), clBtnFace);
  mine.SetNumberBtns(TColor{0x00FF00});  // a copy, not a share
  EXPECT_EQ(calc.KeyFaceColor(5), TColor{0x00FFFF});
}

}  // namespace
}  // namespace vandrel
