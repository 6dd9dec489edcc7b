#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/ScButton.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

// Buttons of one parent: each finds the others through Siblings.
struct Group {
  std::vector<std::unique_ptr<TScButton>> buttons;
  std::vector<int> clicks;
  explicit Group(int n) : clicks(n) {
    for (int i = 0; i < n; ++i) {
      buttons.push_back(std::make_unique<TScButton>());
      buttons.back()->OnClick = [this, i](QObject*) { ++clicks[i]; };
      buttons.back()->Siblings = [this] {
        std::vector<TScButton*> all;
        for (auto& b : buttons) all.push_back(b.get());
        return all;
      };
    }
  }
  TScButton& operator[](int i) { return *buttons[i]; }
  void Click(int i) {
    buttons[i]->MouseDown(true);
    buttons[i]->MouseUp(true, true);
  }
};

TEST(TScButtonTest, LatchingInAGroup) {
  Group g(3);
  // Without a group a button never stays down.
  g[0].SetDown(true);
  EXPECT_FALSE(g[0].Down());
  g.Click(0);
  EXPECT_FALSE(g[0].Down());
  EXPECT_EQ(g.clicks[0], 1);

  for (int i = 0; i < 3; ++i) g[i].SetGroupIndex(1);
  g.Click(0);
  EXPECT_TRUE(g[0].Down());
  EXPECT_EQ(g[0].State(), TScButton::bsExclusive);
  // Clicking the latched one keeps it latched, its OnClick still fires.
  g.Click(0);
  EXPECT_TRUE(g[0].Down());
  EXPECT_EQ(g.clicks[0], 3);
  // Another one of the group releases it without its click.
  g.Click(1);
  EXPECT_TRUE(g[1].Down());
  EXPECT_FALSE(g[0].Down());
  EXPECT_EQ(g.clicks[0], 3);
  EXPECT_EQ(g.clicks[1], 1);
  // Setting Down in code releases the sibling too.
  g[2].SetDown(true);
  EXPECT_FALSE(g[1].Down());
  EXPECT_EQ(g.clicks[1], 1);

  // AllowAllUp set on one spreads to the group, and the latched one can be released.
  g[0].SetAllowAllUp(true);
  EXPECT_TRUE(g[1].AllowAllUp());
  EXPECT_TRUE(g[2].AllowAllUp());
  g.Click(2);
  EXPECT_FALSE(g[2].Down());
  // A button of another group is not touched.
  g[1].SetGroupIndex(2);
  g[1].SetDown(true);
  g[0].SetDown(true);
  EXPECT_TRUE(g[1].Down());
}

TEST(TScButtonTest, EnterAndEscapeReachDefaultAndCancel) {
  Group g(3);
  TScButton& ok = g[0];
  TScButton& cancel = g[1];
  ok.SetDefault(true);
  cancel.SetCancel(true);
  EXPECT_TRUE(ok.Active());
  struct Case {
    bool escape, mods;
    int okClicks, cancelClicks;
  } cases[] = {{false, false, 1, 0}, {true, false, 0, 1}, {false, true, 0, 0}, {true, true, 0, 0}};
  for (const Case& c : cases) {
    g.clicks = {0, 0, 0};
    for (auto& b : g.buttons) b->DialogKey(c.escape, c.mods);
    EXPECT_EQ(g.clicks[0], c.okClicks) << c.escape << c.mods;
    EXPECT_EQ(g.clicks[1], c.cancelClicks) << c.escape << c.mods;
    EXPECT_EQ(g.clicks[2], 0);
  }
  // Focus on another push button: that one answers Enter, the default does not.
  for (int i = 0; i < 3; ++i) g[i].FocusChanged(true, i == 2);
  EXPECT_FALSE(ok.Active());
  g.clicks = {0, 0, 0};
  for (auto& b : g.buttons) b->DialogKey(false, false);
  EXPECT_EQ(g.clicks, (std::vector<int>{0, 0, 1}));
  // Focus elsewhere: the default button again.
  for (int i = 0; i < 3; ++i) g[i].FocusChanged(false, false);
  EXPECT_TRUE(ok.Active());
  EXPECT_FALSE(g[2].Active());
  // A disabled default button does not answer.
  ok.SetEnabled(false);
  EXPECT_FALSE(ok.DialogKey(false, false));
}

TEST(TScButtonTest, PressLeaveReleaseGivesNoClickAndAcceleratorsClick) {
  Group g(1);
  TScButton& b = g[0];
  b.MouseDown(true);
  EXPECT_TRUE(b.PressedLook());
  b.MouseMove(false);
  EXPECT_FALSE(b.PressedLook());
  b.MouseMove(true);  // back inside before the release: pressed again
  EXPECT_TRUE(b.PressedLook());
  b.MouseMove(false);
  b.MouseUp(true, false);
  EXPECT_EQ(g.clicks[0], 0);
  EXPECT_FALSE(b.Dragging());
  // Right button and disabled buttons do nothing.
  b.MouseDown(false);
  b.MouseUp(false, true);
  EXPECT_EQ(g.clicks[0], 0);
  // Space: down shows pressed, up clicks; with Alt nothing.
  EXPECT_FALSE(b.KeyDown(true, true));
  EXPECT_TRUE(b.KeyDown(true, false));
  EXPECT_TRUE(b.PressedLook());
  b.KeyUp(true);
  EXPECT_EQ(g.clicks[0], 1);
  // The caption's accelerator, any case; "&&" is no accelerator.
  b.SetCaption("&Print");
  EXPECT_TRUE(b.DialogChar(U'P'));
  EXPECT_FALSE(b.DialogChar(U'r'));
  EXPECT_EQ(g.clicks[0], 2);
  EXPECT_EQ(AcceleratorOf("Save && &Close"), U'c');
  EXPECT_EQ(AcceleratorOf("A && B"), 0u);
  EXPECT_EQ(AcceleratorOf("trailing&"), 0u);
}

TEST(TScButtonTest, ClickSetsTheFormsModalResultFirst) {
  TScButton b;
  std::vector<std::string> log;
  b.SetModalResult(6);
  b.SetFormModalResult = [&](int r) { log.push_back("modal " + std::to_string(r)); };
  b.OnClick = [&](QObject*) { log.push_back("click"); };
  b.MouseDown(true);
  b.MouseUp(true, true);
  EXPECT_EQ(log, (std::vector<std::string>{"modal 6", "click"}));
  // A handler that throws: its exception goes to the application's hook
  // instead of out of the click, and the clicking flag is still cleared.
  b.OnClick = [](QObject*) { throw 1; };
  b.MouseDown(true);
  EXPECT_NO_THROW(b.MouseUp(true, true));
  EXPECT_FALSE(b.Clicking());
}

TEST(TScButtonTest, CaptionEffectsAsRecorded) {
  TScButton b;
  b.SetCaption("Vote");
  b.SetKeyboardCues(true, true);
  auto texts = [&] { return test::RecordedTexts(75, 25, [&](Canvas& c) { b.Paint(c); }); };
  // Raised: shadow copy (+1, +1), highlight copy (-1, -1), then the text.
  b.SetTextStyle(tsRaised);
  std::vector<test::DrawnText> t = texts();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].x - t[2].x, 1);
  EXPECT_EQ(t[0].y - t[2].y, 1);
  EXPECT_EQ(t[1].x - t[2].x, -1);
  // Light raised text: only the highlight copy.
  b.SetLightTextStyle(true);
  t = texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].x - t[1].x, -1);
  // Right-aligned: the text sits TextShadowDepth left of where it would, whatever the style.
  b.SetLightTextStyle(false);
  b.SetTextStyle(tsNormal);
  b.SetAlignment(taRightJustify);
  const int normalRight = texts()[0].x;
  b.SetTextShadowDepth(5);
  EXPECT_EQ(texts()[0].x, normalRight - 3);
  b.SetTextStyle(tsShadow);
  t = texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].x, t[1].x + 5);  // the shadow copy moves only down, the text moved left
  EXPECT_EQ(t[0].y, t[1].y + 5);
  // Disabled: no copies; hidden accelerators lose their ampersand.
  b.SetEnabled(false);
  b.SetCaption("&Vote");
  b.SetKeyboardCues(false, false);
  t = texts();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "Vote");
}

TEST(TScButtonTest, DisabledCaptionColourAndDownPattern) {
  TScButton b;
  b.SetCaption("WWWW");
  b.SetEnabled(false);
  auto has = [&](TColor colour) {
    const QImage image = test::PaintImage(75, 25, [&](Canvas& c) { b.Paint(c); });
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 75; ++x)
        if (test::PixelAt(image, x, y) == ColorToRGB(colour)) return true;
    return false;
  };
  EXPECT_TRUE(has(syscolor::Value(syscolor::kGrayText)));
  b.SetColor(0x808080);  // close to the grey text colour
  EXPECT_TRUE(has(cl3DDkShadow));

  TScButton latched;
  latched.SetColor(clSilver);
  const Bitmap pattern = latched.CreateDownPattern();
  EXPECT_EQ(pattern.Pixel(0, 0), 0x808080u);
  EXPECT_EQ(pattern.Pixel(1, 0), clSilver);
  EXPECT_EQ(pattern.Pixel(1, 1), 0x808080u);
  latched.SetColor(clWhite);
  EXPECT_EQ(latched.CreateDownPattern().Pixel(2, 2), clSilver);
}

TEST(TScButtonTest, HotTrackLookPaintsEveryState) {
  // Every look paints without fault at ordinary and degenerate sizes.
  for (bool hot : {false, true}) {
    for (int group : {0, 1}) {
      TScButton b;
      b.SetHotTrack(hot);
      EXPECT_EQ(b.Transparent(), hot);
      b.SetGroupIndex(group);
      b.SetCaption(std::string(10000, 'x'));
      for (int size : {0, 1, 3, 75}) {
        b.SetSize(size, size / 3);
        test::PaintImage(std::max(1, size), std::max(1, size / 3), [&](Canvas& c) { b.Paint(c); });
        b.MouseEnter();
        b.MouseDown(true);
        test::PaintImage(std::max(1, size), std::max(1, size / 3), [&](Canvas& c) { b.Paint(c); });
        b.MouseUp(true, true);
        b.SetEnabled(false);
        test::PaintImage(std::max(1, size), std::max(1, size / 3), [&](Canvas& c) { b.Paint(c); });
        b.SetEnabled(true);
      }
    }
  }
}

}  // namespace
}  // namespace vandrel
