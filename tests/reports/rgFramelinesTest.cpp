// Frame lines: vertical dividers a band's frame draws, never printed by
// themselves.
#include <gtest/gtest.h>

#include "reports/rgFramelines.h"
#include "tests/reports/ControlFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

// An inch is 254 tenths of a millimetre and 96 pixels here, so a pixel is about 2.646 tenths.
constexpr double kTenthsPerPixel = 254.0 / 96;

TEST(TRgFrameline, SitsAtItsShareOfTheFrame) {
  TRgBand band(rbDetail);
  band.Size.SetUnits(TRgUnit::Native);
  band.Size.SetWidth(600 * kTenthsPerPixel);
  TRgFrameline line;
  line.Size.SetUnits(TRgUnit::Native);
  line.Size.SetLeft(290 * kTenthsPerPixel);
  line.Size.SetWidth(20 * kTenthsPerPixel);
  // The line's middle counts, not its left edge: (290 + 20 / 2) / 600 is half the band, and half
  // of the 2000 wide frame added to its left side gives 100 + 1000 = 1100.
  EXPECT_EQ(RgFramelineX(line, band, Rect{100, 0, 2100, 50}), 1100);
}

TEST(TRgFrameline, DrawnWithTheBandsFrameAndExportedAsAVerticalLine) {
  ControlReport r;
  TRgBand* title = r.Band(rbTitle, 100);
  title->Frame.DrawTop = true;
  auto* line = r.Place<TRgFrameline>(title, 500, 0, 20, 100);
  line->Frame.Width = -1;  // one device pixel
  r.RunReport();
  const auto drawn = Geometry(r.printer.pages.at(0));
  // PrintedRect is read after the run, as the expected x comes from where the band was printed.
  const Rect frame = title->PrintedRect;
  const int x = RgFramelineX(*line, *title, frame);
  EXPECT_NE(std::find(drawn.begin(), drawn.end(),
                      "line " + std::to_string(x) + "," + std::to_string(frame.top) + "-" + std::to_string(x) + "," +
                          std::to_string(frame.bottom)),
            drawn.end())
      << ::testing::PrintToString(drawn);

  LoggingFilter filter;
  r.report.ExportToFilter(filter);
  int lines = 0;
  for (const auto& g : filter.graphics)
    if (g.graphic.kind == TRgGraphicKind::rgkVertLine && g.x == x) ++lines;
  // The export must give the line at the same x as the printer, and only once.
  EXPECT_EQ(lines, 1);
}

TEST(TRgFrameline, PrintsNothingByItself) {
  ControlReport r;
  TRgBand* title = r.Band(rbTitle, 100);
  title->TransparentBand = true;  // no background of its own either
  // Even a side switched on in the line's own frame draws nothing, because the band has no frame
  // side switched on.
  r.Place<TRgFrameline>(title, 500, 0, 20, 100)->Frame.DrawLeft = true;
  r.RunReport();
  EXPECT_TRUE(Geometry(r.printer.pages.at(0)).empty());
  EXPECT_TRUE(r.printer.pageFills.at(0).empty());
}

}  // namespace
