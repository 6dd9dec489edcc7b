#include <gtest/gtest.h>

#include "controls/ScCommon.h"

namespace vandrel {
namespace {

TEST(ScCommonTest, VersionTests) {
  const OsVersion xp{OsPlatform::NT, 5, 1};
  for (int code = 0; code <= 9; ++code) {
    // This version is exactly code 5, so each code up to 5 counts as reached and none above it.
    EXPECT_EQ(IsWindowsVersionAtLeast(code, xp), code <= 5) << code;
    EXPECT_EQ(IsWindowsVersion(code, xp), code == 5) << code;
  }
  EXPECT_TRUE(IsWindowsVersionAtLeast(8, {OsPlatform::NT, 6, 2}));
  EXPECT_TRUE(IsWindowsVersionAtLeast(8, {OsPlatform::NT, 10, 0}));
  // Version 10.0 counts as at least code 8 but not as code 8 itself.
  EXPECT_FALSE(IsWindowsVersion(8, {OsPlatform::NT, 10, 0}));
  const OsVersion me{OsPlatform::Win9x, 4, 90};
  EXPECT_TRUE(IsWindowsVersion(3, me));
  EXPECT_TRUE(IsWindowsVersionAtLeast(2, me));
  // The order is not simply that of the numbers: this version is code 3 and reaches code 2, yet
  // not code 1.
  EXPECT_FALSE(IsWindowsVersionAtLeast(1, me));
  EXPECT_FALSE(IsWindowsVersion(-1, me));
  // The system answers the newest version known.
  EXPECT_TRUE(IsWindowsVersion(8));
  EXPECT_TRUE(IsWindowsVersionAtLeast(7));
}

TEST(ScCommonTest, StringHelpers) {
  // A single ampersand goes and a pair becomes one, read from the left: in &&&x the first two give
  // & and the third is dropped before x. One at the very end has nothing to mark and stays.
  struct Strip {
    const char* in;
    const char* out;
  } strips[] = {{"&Open", "Open"}, {"Fish && Chips", "Fish & Chips"}, {"Save &", "Save &"}, {"", ""}, {"a&&", "a&"},
                {"&&&x", "&x"}};
  for (const Strip& s : strips) EXPECT_EQ(StripAccelChars(s.in), s.out) << s.in;

  // The copy ends with the second backslash included. Asking for a fifth where there are three, or
  // starting past the end, gives the whole text.
  EXPECT_EQ(CopyToNthOccurrence("C:\\Data\\Sub\\", 1, '\\', 2), "C:\\Data\\");
  EXPECT_EQ(CopyToNthOccurrence("C:\\Data\\Sub\\", 1, '\\', 5), "C:\\Data\\Sub\\");
  EXPECT_EQ(CopyToNthOccurrence("abc", 9, 'b', 1), "abc");
  EXPECT_EQ(GetFirstNonBlankChar("   x"), 'x');
  EXPECT_EQ(GetFirstNonBlankChar("\t\r\n y"), 'y');
  EXPECT_EQ(GetFirstNonBlankChar(""), '\0');
  EXPECT_EQ(GetFirstNonBlankChar("   "), '\0');
  EXPECT_EQ(GetLastChar("abc"), 'c');
  EXPECT_EQ(CountCharOccurrences('\\', "C:\\a\\b"), 2);
  std::string s = "a-b-c";
  EXPECT_TRUE(RemoveCharOnce(s, '-'));
  EXPECT_EQ(s, "ab-c");
  EXPECT_FALSE(RemoveCharOnce(s, 'x'));
  // Each character code has one bit. The first word has bits 48 to 57 set, the codes of 0 to 9; a
  // is 97 and falls into the second word, which is zero.
  std::uint64_t digits[4] = {0x03FF000000000000ull, 0, 0, 0};
  EXPECT_TRUE(IsCharInSet('5', digits));
  EXPECT_FALSE(IsCharInSet('a', digits));
  EXPECT_FALSE(IsLeadByteChar('\x81'));
  EXPECT_EQ(PickSmallerInt(3, -2), -2);
  EXPECT_EQ(PickLargerInt(3, -2), 3);
  std::uint16_t a = 1, b = 2;
  SwapWords(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

class Blinker : public TScBlinkingControl {
 public:
  bool blinking = false;
  int queries = 0;
  std::vector<int> states;
  // The list asks this before it passes on a state, so counting the queries shows that a control
  // was visited even if it stayed silent.
  bool QueryBlinking() override {
    ++queries;
    return blinking;
  }
  void BlinkState(int state) override { states.push_back(state); }
};

TEST(ScCommonTest, SharedBlinkList) {
  ASSERT_EQ(BlinkingControlsList, nullptr);
  Blinker on, off;
  on.blinking = true;
  TScBlinkingControlsList& list = AcquireBlinkingControlsList();
  EXPECT_EQ(&AcquireBlinkingControlsList(), &list);
  list.RegisterControl(&on);
  list.RegisterControl(&off);
  list.SetBlinkIntervalOff(300);
  list.SetBlinkIntervalOn(700);
  EXPECT_EQ(list.State(), 1);
  // The state starts at 1 and flips with each tick, and the timer then takes the interval of the
  // new state: 0 with 300, 1 with 700, then 0 again.
  list.Tick();
  EXPECT_EQ(list.TimerInterval(), 300);
  list.Tick();
  EXPECT_EQ(list.TimerInterval(), 700);
  list.Tick();
  EXPECT_EQ(on.states, (std::vector<int>{0, 1, 0}));
  EXPECT_TRUE(off.states.empty());
  EXPECT_EQ(off.queries, 3);
  // Listed twice when registered twice; unregistering removes one entry.
  list.RegisterControl(&on);
  EXPECT_EQ(list.ControlCount(), 3);
  list.UnregisterControl(&on);
  ReleaseBlinkingControlsList();  // still holds controls: kept
  EXPECT_NE(BlinkingControlsList, nullptr);
  list.UnregisterControl(&on);
  list.UnregisterControl(&off);
  ReleaseBlinkingControlsList();
  // The list is gone from here on, so the reference taken above must not be used any more.
  EXPECT_EQ(BlinkingControlsList, nullptr);
  // A new list starts with the default rhythm.
  EXPECT_EQ(AcquireBlinkingControlsList().BlinkIntervalOff(), 500);
  // Leaves no list behind, as the check at the top of this test demands.
  ReleaseBlinkingControlsList();
}

class Form : public TScPositionedForm {
 public:
  TPosition position = poDesigned;
  void SetPosition(TPosition p) override { position = p; }
};

TEST(ScCommonTest, DialogComponent) {
  TScDialogComponent dialog;
  EXPECT_EQ(dialog.GetFont().name, "Tahoma");
  EXPECT_EQ(dialog.CaptionHelp, "&Help");
  EXPECT_EQ(dialog.Position, poScreenCenter);
  dialog.SetCenterToParent(true);
  EXPECT_EQ(dialog.Position, poOwnerFormCenter);
  // SetCenterToParent writes Position directly, so switching it off ends at the screen centre even
  // though another position was set in between.
  dialog.Position = poDesktopCenter;
  dialog.SetCenterToParent(false);
  EXPECT_EQ(dialog.Position, poScreenCenter);
  Form form;
  dialog.ApplyFormPosition(form);
  EXPECT_EQ(form.position, poScreenCenter);
  Font owner;
  owner.name = "Arial";
  // With an owner's font given, the dialog takes that one in place of Tahoma.
  TScDialogComponent owned(&owner);
  EXPECT_EQ(owned.GetFont().name, "Arial");
}

}  // namespace
}  // namespace vandrel
