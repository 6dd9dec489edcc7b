/*
 * Drives the edit control's state object directly, without a widget or event loop. Each test
 * builds its own TScCustomEdit, sets it up through setters, calls the methods that stand for user
 * input, such as Enter, MouseEnter, KeyPress and KeyDown, and reads the outcome from getters or
 * from Frame(). Callbacks are lambdas that count calls or look at the state while the call is
 * still running. Tests do not depend on one another, but within a test the steps do: each starts
 * from the state the last one left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ScEdit.h"
#include "tests/controls/ControlTestSupport.h"

namespace vandrel {
namespace {

// The setters run between BeginLoading and Loaded, as when a form is read in. Returning to the
// unfocused colour after Exit and after enabling again shows that the focus and disabled colours
// do not overwrite the normal one.
TEST(TScCustomEditTest, ColourFollowsTheStateAsTheFormSetsIt) {
  constexpr TColor clYellow = 0x00FFFF;
  struct Case {
    const char* name;
    TColor color;       // set by the form (clNone: left alone)
    TColor focusColor;  // set by the form after Color (clNone: left alone)
    bool readOnly;
    bool readOnlyColorOnFocus;
    TColor unfocused, focused, disabled;
  };
  // In the second row only Color is set, and the focused colour is expected to follow it. In the
  // read-only rows the edit turns clInfoBk by itself; focus then shows clYellow, unless
  // readOnlyColorOnFocus keeps clInfoBk.
  const std::vector<Case> cases = {
      {"defaults", clNone, clNone, false, false, clWindow, clWindow, clBtnFace},
      {"only Color clBtnFace", clBtnFace, clNone, false, false, clBtnFace, clBtnFace, clBtnFace},
      {"FocusColor differs", clWindow, clYellow, false, false, clWindow, clYellow, clBtnFace},
      {"read-only", clNone, clYellow, true, false, clInfoBk, clYellow, clBtnFace},
      {"read-only colour on focus", clNone, clYellow, true, true, clInfoBk, clInfoBk, clBtnFace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScCustomEdit edit;
    edit.BeginLoading();
    if (c.color != clNone) edit.SetColor(c.color);
    if (c.focusColor != clNone) edit.SetFocusColor(c.focusColor);
    edit.SetReadOnly(c.readOnly);
    edit.SetReadOnlyColorOnFocus(c.readOnlyColorOnFocus);
    edit.Loaded();
    EXPECT_EQ(edit.Color(), c.unfocused);
    edit.Enter();
    EXPECT_EQ(edit.Color(), c.focused);
    edit.Exit();
    EXPECT_EQ(edit.Color(), c.unfocused);
    edit.SetEnabled(false);
    EXPECT_EQ(edit.Color(), c.disabled);
    edit.SetEnabled(true);
    EXPECT_EQ(edit.Color(), c.unfocused);
  }
}

TEST(TScCustomEditTest, ColourSetFromOutsideTakesAnUnchangedFocusColourAlong) {
  TScCustomEdit edit;
  // There is no BeginLoading here, so this counts as a change from outside. Both colours were
  // equal until now, which is why FocusColor moves along.
  edit.SetColor(0x00FFFF);
  EXPECT_EQ(edit.Frame().FocusColor, 0x00FFFFu);
  edit.SetFocusColor(clWindow);
  edit.SetColor(clBtnFace);
  EXPECT_EQ(edit.Frame().FocusColor, clWindow);  // chosen apart: stays
  EXPECT_EQ(edit.NormalColor(), clBtnFace);
}

TEST(TScCustomEditTest, FrameHotTrackFramesAllSidesAndSwitchesStyleWhileHot) {
  TScCustomEdit edit;
  // Narrowed to one side first, so that kAllSides below can only come from SetFrameHotTrack.
  edit.SetFrameSides(sdLeft);
  edit.SetFrameHotTrack(true);
  EXPECT_TRUE(edit.Frame().FrameVisible);
  EXPECT_EQ(edit.Frame().FrameSides, kAllSides);
  EXPECT_EQ(edit.CurrentFrameStyle(), fsFlat);
  edit.MouseEnter();
  EXPECT_EQ(edit.CurrentFrameStyle(), fsFlatBold);
  // The mouse leaves before Enter, so the bold style that follows is owed to the focus alone.
  edit.MouseLeave();
  edit.Enter();
  EXPECT_EQ(edit.CurrentFrameStyle(), fsFlatBold);

  // While loading the sides stay as the form gives them.
  TScCustomEdit loading;
  loading.BeginLoading();
  loading.SetFrameSides(sdTop);
  loading.SetFrameHotTrack(true);
  loading.Loaded();
  EXPECT_EQ(loading.Frame().FrameSides, sdTop);
}

TEST(TScCustomEditTest, RetiredFrameFlatPropertyBecomesHotTracking) {
  TScCustomEdit edit;
  EXPECT_TRUE(edit.ReadRetiredProperty("FrameFlat", "True"));
  EXPECT_TRUE(edit.Frame().FrameHotTrack);
  EXPECT_EQ(edit.Frame().FrameStyle, fsStatus);
  EXPECT_EQ(edit.Frame().FrameHotStyle, fsLowered);
  // Overwrites the fsLowered that FrameFlat has just set, so of the two names the one read later
  // decides the hot style.
  EXPECT_TRUE(edit.ReadRetiredProperty("FrameFocusStyle", "fsRaised"));
  EXPECT_EQ(edit.Frame().FrameHotStyle, fsRaised);
  EXPECT_TRUE(edit.ReadRetiredProperty("FrameFlatStyle", "fsFlat"));
  EXPECT_FALSE(edit.ReadRetiredProperty("Other", "1"));
}

TEST(TScCustomEditTest, TabOnEnterMovesTheFocusWithoutOnKeyPress) {
  TScCustomEdit edit;
  int moved = 0;
  std::u32string pressed;
  edit.FocusNext = [&] { ++moved; };
  edit.OnKeyPress = [&](QObject*, char32_t& key) { pressed += key; };
  char32_t key = U'\r';
  EXPECT_TRUE(edit.KeyPress(key));  // without TabOnEnter Enter goes to the edit
  EXPECT_EQ(pressed, U"\r");
  edit.SetTabOnEnter(true);
  // The key is set afresh for each press because KeyPress takes it by reference and sets it to
  // zero when it uses up Enter.
  key = U'\r';
  EXPECT_FALSE(edit.KeyPress(key));
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(pressed, U"\r");
  key = U'a';
  EXPECT_TRUE(edit.KeyPress(key));
  EXPECT_EQ(pressed, U"\ra");
}

TEST(TScCustomEditTest, ReadOnlyHidesTheDropButtonAndAltDownOrF4OpenItOnlyWhenShown) {
  TScCustomEdit edit;
  int drops = 0, closes = 0;
  // The checks inside the handler pin the order: both flags are set before OnDropDown runs, and
  // they are clear again once KeyDown has returned.
  edit.OnDropDown = [&](QObject*) {
    ++drops;
    EXPECT_TRUE(edit.DroppedDown());
    EXPECT_TRUE(edit.ButtonDown());
  };
  edit.OnCloseUp = [&](QObject*) { ++closes; };
  struct Press {
    int key;
    Qt::KeyboardModifiers shift;
  };
  const std::vector<Press> opening = {{Qt::Key_Down, Qt::AltModifier}, {Qt::Key_F4, Qt::NoModifier}};
  const std::vector<Press> others = {{Qt::Key_Down, Qt::NoModifier},
                                     {Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier},
                                     {Qt::Key_F4, Qt::ControlModifier}};
  // Returns the key as KeyDown leaves it: 0 when it opened the drop-down, the unchanged code when
  // it was not used.
  auto press = [&](const Press& p) {
    int key = p.key;
    edit.KeyDown(key, p.shift);
    return key;
  };
  for (const Press& p : opening) EXPECT_EQ(press(p), p.key);  // no button yet
  EXPECT_EQ(drops, 0);

  edit.SetDropButtonVisible(true);
  EXPECT_TRUE(edit.ShowDropButton());
  for (const Press& p : opening) EXPECT_EQ(press(p), 0);
  for (const Press& p : others) EXPECT_EQ(press(p), p.key);
  // Two opening presses give two drops and two closes, so one KeyDown covers the whole cycle. The
  // three other presses add nothing.
  EXPECT_EQ(drops, 2);
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(edit.DroppedDown());
  EXPECT_FALSE(edit.ButtonDown());

  edit.SetReadOnly(true);
  EXPECT_FALSE(edit.ShowDropButton());
  // Of the 100 pixels, 2 stay free at the right, which gives 98. With the button shown the edge
  // moves in by a further kScScrollBarWidth.
  EXPECT_EQ(edit.EditRect(100, 21).right, 98);
  for (const Press& p : opening) EXPECT_EQ(press(p), p.key);
  edit.SetReadOnly(false);
  // SetDropButtonVisible is not called again: read-only merely hides the button, and the earlier
  // choice is kept.
  EXPECT_TRUE(edit.ShowDropButton());
  EXPECT_EQ(edit.EditRect(100, 21).right, 98 - kScScrollBarWidth);
  EXPECT_EQ(drops, 2);
}

TEST(TScCustomEditTest, DropDownThatThrowsStillReleasesTheButton) {
  TScCustomEdit edit;
  edit.SetDropButtonVisible(true);
  edit.OnDropDown = [](QObject*) { throw std::runtime_error("no popup"); };
  // The application's hook swallows the error of a handler; the state is
  // released in any case.
  try {
    edit.DropDownClick();
  } catch (const std::exception&) {
  }
  EXPECT_FALSE(edit.DroppedDown());
  EXPECT_FALSE(edit.ButtonDown());
}

TEST(TScCustomEditTest, TypingAndPastingCountCharactersAndKeepTheLimit) {
  test::BeepCounter beeps;
  TScCustomEdit edit;
  int changes = 0;
  edit.OnChange = [&](QObject*) { ++changes; };
  edit.SetMaxLength(3);
  EXPECT_TRUE(edit.ReplaceSelection("Öl"));
  EXPECT_TRUE(edit.ReplaceSelection("b"));  // three characters, five bytes
  EXPECT_EQ(edit.Text(), "Ölb");
  // At the limit a further character is refused: the result is false, there is one beep and
  // OnChange stays silent, so changes remains at the two accepted insertions.
  EXPECT_FALSE(edit.ReplaceSelection("a"));
  EXPECT_EQ(beeps.count, 1);
  EXPECT_EQ(changes, 2);

  // A megabyte pasted is cut at the limit and at the first line break.
  TScCustomEdit big;
  // The text is 1,048,576 characters long; the line break at index 10 leaves the ten before it.
  std::string clip(1 << 20, 'x');
  clip[10] = '\n';
  EXPECT_TRUE(big.ReplaceSelection(clip));
  EXPECT_EQ(big.Text(), std::string(10, 'x'));
  // The edit already holds ten characters, so only part of this fits. A paste that is shortened
  // still returns true, unlike the one above that found no room at all.
  EXPECT_TRUE(big.ReplaceSelection(std::string(1 << 20, 'y')));
  EXPECT_EQ(CharLength(big.Text()), TScCustomEdit::kDefaultTextLimit);

  TScCustomEdit readOnly;
  readOnly.SetReadOnly(true);
  EXPECT_FALSE(readOnly.ReplaceSelection("a"));
  EXPECT_EQ(readOnly.Text(), "");
}

}  // namespace
}  // namespace vandrel
