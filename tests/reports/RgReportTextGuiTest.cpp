// Text measuring of the report for its printable controls.
#include <gtest/gtest.h>

#include "reports/RgReport.h"

using namespace vandrel::reports;

TEST(ReportText, WidthAndLineHeightOnTheScreen) {
  TReport report;
  const TRgReportFont arial{"Arial", 10};
  EXPECT_EQ(report.TextWidth(arial, ""), 1);
  EXPECT_GT(report.TextWidth(arial, "WWWW"), report.TextWidth(arial, "iiii"));
  const int line = report.TextHeight(arial, "Ag");
  EXPECT_GE(line, 13);  // a 10-point font is 13 pixels to the em at 96 per inch
  EXPECT_LE(line, 18);
  EXPECT_GT(report.TextHeight(TRgReportFont{"Arial", 20}, "Ag"), line);
}
