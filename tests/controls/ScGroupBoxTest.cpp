#include <gtest/gtest.h>

#include "controls/ScGroupBox.h"

namespace vandrel {
namespace {

// Records the group box's requests to its children.
struct ChildrenHost : TScControlHost {
  std::string calls;
  void Invalidate() override {}
  void EnableChildren(bool enable) override { calls += enable ? "E" : "D"; }
};

TEST(TScCustomGroupBoxTest, ClientAreaPerGroupStyle) {
  struct Case {
    TScGroupBoxStyle style;
    int borderWidth, bannerHeight;
    const char* caption;
    Rect client;  // of a 185 x 105 box, "Yy" 13 pixels high
  } cases[] = {
      {gsFlat, 0, 0, "", {1, 14, 184, 104}},  // 13 div 2 - 1 = 5 is not below 0: down by 13
      {gsFlat, 6, 0, "", {7, 12, 178, 98}},   // 5 is below 6: down by 5 after the band
      {gsStandard, 0, 0, "", {2, 15, 183, 103}},    {gsCustom, 0, 0, "", {2, 2, 183, 103}},
      {gsCustom, 0, 0, "Audio", {2, 15, 183, 103}}, {gsTopLine, 0, 0, "", {0, 13, 185, 105}},
      {gsBanner, 0, 0, "", {0, 21, 185, 105}},      {gsBanner, 0, 30, "", {0, 30, 185, 105}},
      {gsUnderline, 0, 0, "", {0, 17, 185, 105}},
  };
  for (const Case& c : cases) {
    TScCustomGroupBox box;
    box.SetSize(185, 105);
    box.SetGroupStyle(c.style);
    box.SetBorderWidth(c.borderWidth);
    box.SetBannerHeight(c.bannerHeight);
    box.SetCaption(c.caption);
    EXPECT_EQ(box.ClientRectFor(13), c.client) << c.style << " " << c.borderWidth;
  }
}

TEST(TScCustomGroupBoxTest, CaptionRectanglePerGroupStyle) {
  struct Case {
    TScGroupBoxStyle style;
    bool rightToLeft, checkBox;
    int bannerHeight;
    Rect caption;  // for a 40 x 16 caption text in a 185-pixel box
  } cases[] = {
      {gsStandard, false, false, 0, {8, 0, 48, 16}},  {gsFlat, true, false, 0, {137, 0, 177, 16}},
      {gsFlat, false, true, 0, {8, 0, 65, 16}},       {gsTopLine, false, false, 0, {0, 0, 44, 16}},
      {gsTopLine, true, false, 0, {141, 0, 185, 16}}, {gsBanner, false, false, 0, {0, 0, 185, 22}},
      {gsBanner, false, false, 30, {0, 0, 185, 30}},  {gsUnderline, false, false, 0, {0, 0, 185, 18}},
      {gsCustom, false, false, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TScCustomGroupBox box;
    box.SetSize(185, 105);
    box.SetCaption("&Voting");
    box.SetGroupStyle(c.style);
    box.SetBannerHeight(c.bannerHeight);
    box.SetShowCheckBox(c.checkBox);
    box.RightToLeft = c.rightToLeft;
    EXPECT_EQ(box.CaptionRectFor(Size{40, 16}), c.caption) << c.style;
  }
  TScCustomGroupBox empty;
  EXPECT_TRUE(empty.CaptionRectFor(Size{40, 16}).IsEmpty());
}

TEST(TScCustomGroupBoxTest, CheckedDrivesTheChildrenOnlyWithTheCheckBox) {
  TScCustomGroupBox box;
  ChildrenHost host;
  box.SetHost(&host);
  int clicks = 0;
  box.OnCheckBoxClick = [&] { ++clicks; };
  box.SetChecked(false);  // no check box: children untouched, the event still fires
  EXPECT_EQ(host.calls, "");
  EXPECT_EQ(clicks, 1);
  box.SetShowCheckBox(true);  // unchecked: the children go off at once
  EXPECT_EQ(host.calls, "D");
  EXPECT_TRUE(box.TabStop());
  box.SetChecked(true);
  EXPECT_EQ(host.calls, "DE");
  EXPECT_EQ(clicks, 2);
  box.SetChecked(true);  // unchanged: nothing
  EXPECT_EQ(clicks, 2);
  box.SetEnableControlsOnCheck(false);
  box.SetChecked(false);
  EXPECT_EQ(host.calls, "DE");
  box.SetEnableControlsOnCheck(true);  // follows Checked again
  EXPECT_EQ(host.calls, "DED");
  box.SetShowCheckBox(false);  // hiding the box does not enable the children
  EXPECT_EQ(host.calls, "DED");
  EXPECT_FALSE(box.TabStop());
  box.SetHost(nullptr);
}

TEST(TScCustomGroupBoxTest, CaptionFontFollowsFontUntilSetOnItsOwn) {
  TScCustomGroupBox box;
  Font big;
  big.height = -16;
  box.SetFont(big);
  EXPECT_EQ(box.CaptionFont().height, -16);
  EXPECT_FALSE(box.CaptionFontChanged());
  Font bold = big;
  bold.weight = 700;
  box.SetCaptionFont(bold);
  Font small;
  small.height = -9;
  box.SetFont(small);
  EXPECT_EQ(box.CaptionFont().weight, 700);
  EXPECT_EQ(box.CaptionFont().height, -16);

  // The panel's frame-controller link only works for gsCustom.
  TScFrameController controller;
  controller.SetFrameVisible(true);
  controller.SetFrameStyle(fsFlatBold);
  box.SetFrameController(&controller);
  controller.UpdateAllControls();
  EXPECT_EQ(box.BorderOuter(), fsNone);
  box.SetGroupStyle(gsCustom);
  controller.UpdateAllControls();
  EXPECT_EQ(box.BorderOuter(), fsFlatBold);
}

}  // namespace
}  // namespace vandrel
