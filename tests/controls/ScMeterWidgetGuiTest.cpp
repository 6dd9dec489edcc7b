/*
 * Tests the meter both bare and wrapped in its widget. The bare control is painted onto a
 * recording canvas, which shows what text it draws and where; the widget is driven by automation
 * commands, then grabbed as an image.
 */
#include <gtest/gtest.h>

#include "controls/ScMeterWidget.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

TEST(TScMeterWidgetTest, PercentTextCentredForBarsOnly) {
  TScMeter meter;
  meter.SetMeterType(mtNormal);
  meter.SetValue(42);
  const Rect client = meter.GetClientRect();
  std::vector<test::DrawnText> texts = test::RecordedTexts(150, 30, [&](Canvas& c) { meter.Paint(c); });
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "42%");
  // Measured in the meter's own font, so the expected position holds whatever width that font
  // gives the text.
  const Size extent = MeasureText(meter.GetFont(), "42%");
  // Centred in the client area.
  EXPECT_EQ(texts[0].x, client.left + (client.Width() - extent.cx) / 2);
  EXPECT_EQ(texts[0].y, client.top + (client.Height() - extent.cy) / 2);
  meter.SetMeterType(mtLED);
  EXPECT_TRUE(test::RecordedTexts(150, 30, [&](Canvas& c) { meter.Paint(c); }).empty());
}

TEST(TScMeterWidgetTest, AutomationReadsAndSetsTheValue) {
  TScMeterWidget meter(nullptr, "YesMeter");
  meter.resize(54, 159);
  EXPECT_EQ(meter.State().Width(), 54);
  // 250 is accepted but ends up as 100, which both forms of get then report.
  EXPECT_TRUE(RunAutomationCommand(meter, "value", {"250"}).ok);
  EXPECT_EQ(RunAutomationCommand(meter, "get", {}).text, "100");
  EXPECT_EQ(RunAutomationCommand(meter, "get", {"percent"}).text, "100");
  EXPECT_FALSE(RunAutomationCommand(meter, "value", {"lots"}).ok);
  const QImage image = meter.grab().toImage();
  EXPECT_EQ(image.width(), 54);
}

}  // namespace
}  // namespace vandrel
