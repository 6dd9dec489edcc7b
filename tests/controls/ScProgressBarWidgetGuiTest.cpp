/*
 * Checks the progress bar's text through recorded drawing calls, then the widget's sizing,
 * automation answers and rendering.
 */
#include <gtest/gtest.h>

#include "controls/ScProgressBarWidget.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

TEST(TScProgressBarTest, TextDrawnTwiceSplitWhereTheBarEnds) {
  TScCustomProgressBar bar;
  // One part of four gives the 25% expected below.
  bar.SetTotalParts(4);
  bar.AdvanceParts(1);
  std::vector<test::DrawnText> texts = test::RecordedTexts(200, 24, [&](Canvas& c) { bar.Paint(c); });
  ASSERT_EQ(texts.size(), 2u);  // once clipped to the bar, once to the rest
  EXPECT_EQ(texts[0].text, "25%");
  // The two calls share text and position and differ only in their clipping, so the records are
  // equal.
  EXPECT_EQ(texts[1], texts[0]);
  EXPECT_EQ(texts[0].x, 198 / 2);  // the interior's right edge halved
  bar.SetShowParts(true);
  texts = test::RecordedTexts(200, 24, [&](Canvas& c) { bar.Paint(c); });
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].text, "1 / 4");
  // The part beyond the bar is now empty, so its call drops out.
  bar.SetPercent(100);  // only the bar part remains
  EXPECT_EQ(test::RecordedTexts(200, 24, [&](Canvas& c) { bar.Paint(c); }).size(), 1u);
  bar.SetBarStyle(bsGradient);
  EXPECT_EQ(test::RecordedTexts(200, 24, [&](Canvas& c) { bar.Paint(c); }).size(), 1u);
  // Choosing this style also turns the percent text off.
  bar.SetBarStyle(bsLED);
  EXPECT_TRUE(test::RecordedTexts(200, 24, [&](Canvas& c) { bar.Paint(c); }).empty());
}

TEST(TScProgressBarTest, WidgetFollowsItsSizeAndAnswersAutomation) {
  TScProgressBar bar(nullptr, "SplashProgressBar");
  bar.resize(6, 40);
  // Taller than wide turns the bar vertical, although the widget has not been shown yet.
  EXPECT_EQ(bar.State().Orientation(), orVertical);
  bar.State().SetTotalParts(13);
  bar.State().AdvancePart();
  // 1 of 13 is 7.69 percent, rounded to 8.
  EXPECT_EQ(RunAutomationCommand(bar, "get", {}).text, "8");
  EXPECT_EQ(RunAutomationCommand(bar, "get", {"parts"}).text, "1 / 13");
  EXPECT_EQ(bar.grab().toImage().height(), 40);
}

}  // namespace
}  // namespace vandrel
