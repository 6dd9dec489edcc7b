// Report units, paper and column settings.
#include <gtest/gtest.h>

#include "reports/RgLabelReport.h"
#include "reports/RgReport.h"

using namespace vandrel::reports;

TEST(RgPage, UnitsRoundTripAndKnownLengths) {
  TRgBandSize size;  // no report: characters at 10 points
  struct Case {
    TRgUnit unit;
    bool horizontal;
    double stored;  // 0.1 mm
    double shown;
    double tolerance = 1e-9;
  };
  // Stored values are tenths of a millimetre, so 254 is 25.4 mm, one inch, and 96 pixels at the
  // initial zoom. Characters depend on the direction: ten of them take 315 horizontally but about
  // 572 vertically.
  const Case cases[] = {
      {TRgUnit::MM, true, 315, 31.5},        {TRgUnit::Inches, false, 254, 1},
      {TRgUnit::Pixels, false, 254, 96},     {TRgUnit::Characters, true, 315, 10, 0.05},
      {TRgUnit::Native, true, 123.4, 123.4}, {TRgUnit::Characters, false, 1453.0 / 2.54 * 10 / 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.unit));
    // 10 characters at 10 points are 31.5 mm to the tenth of a millimetre.
    EXPECT_NEAR(size.LoadUnit(c.unit, c.horizontal, c.stored), c.shown, c.tolerance);
    // The tolerance grows tenfold because the result is in tenths of a millimetre: an error of
    // 1e-9 mm shown is 1e-8 stored.
    EXPECT_NEAR(size.SaveUnit(c.unit, c.horizontal, c.shown), c.stored, c.tolerance * 10);
    for (double v : {0.0, 1.0, 17.25, 2970.0})
      EXPECT_NEAR(size.SaveUnit(c.unit, c.horizontal, size.LoadUnit(c.unit, c.horizontal, v)), v, 1e-9);
  }
  // Pixels follow the zoom.
  size.Zoom = 200;
  // The zoom is a percentage: 96 pixels per inch times 200 / 100 gives 192.
  EXPECT_NEAR(size.LoadUnit(TRgUnit::Pixels, false, 254), 192, 1e-9);
}

TEST(RgPage, CharactersFollowTheReportFont) {
  TReport report;
  report.Font.size = 20;
  EXPECT_NEAR(report.Page.LoadUnit(TRgUnit::Characters, true, 315), 20, 0.05);
}

TEST(RgPage, PaperSizesOrientationAndColumns) {
  TReport report;
  report.SetUnits(TRgUnit::MM);
  TRgPage& page = report.Page;
  page.SetPaperSize(TRgPaperSize::A4);
  EXPECT_DOUBLE_EQ(page.Width(), 210);
  EXPECT_DOUBLE_EQ(page.Length(), 297);
  page.SetOrientation(TRgOrientation::poLandscape);
  EXPECT_DOUBLE_EQ(page.Width(), 297);
  EXPECT_DOUBLE_EQ(page.Length(), 210);
  // Turning the page also turns the printer settings, so the two cannot disagree.
  EXPECT_EQ(report.PrinterSettings.Orientation, TRgOrientation::poLandscape);
  page.SetOrientation(TRgOrientation::poPortrait);
  EXPECT_DOUBLE_EQ(page.Width(), 210);

  // A named size keeps its dimensions; a custom one takes them.
  page.SetWidth(100);
  EXPECT_DOUBLE_EQ(page.Width(), 210);
  page.SetPaperSize(TRgPaperSize::Custom);
  page.SetWidth(100);
  EXPECT_DOUBLE_EQ(page.Width(), 100);
  page.SetOrientation(TRgOrientation::poLandscape);
  // The custom page was 100 wide and had kept the A4 length of 297; landscape swaps the two.
  EXPECT_DOUBLE_EQ(page.Width(), 297);
  EXPECT_DOUBLE_EQ(page.Length(), 100);

  page.SetColumns(3);
  // Counts below 1 are dropped without an error, leaving the 3 set before.
  for (int bad : {0, -1, -100}) page.SetColumns(bad);
  EXPECT_EQ(page.Columns(), 3);
}

TEST(RgPage, NegativeBandLengthIsRefused) {
  TReport report;
  report.SetUnits(TRgUnit::Native);
  auto* band = report.CreateBand(rbDetail);
  band->Size.SetHeight(120);
  EXPECT_THROW(band->Size.SetHeight(-1), ERgReportError);
  // The height is checked before it is stored, so the exception leaves the old value in place.
  EXPECT_DOUBLE_EQ(band->Size.Height(), 120);
  EXPECT_EQ(band->Name, "DetailBand1");
  EXPECT_EQ(report.CreateBand(rbDetail)->Name, "DetailBand2");
  // The name is assigned directly to the field, so UniqueName has to find "Spare1" among the bands
  // in order to go on to 2.
  report.CreateBand(rbTitle)->Name = "Spare1";
  EXPECT_EQ(report.UniqueName("Spare"), "Spare2");
}

TEST(RgPage, TextCannotBeMeasuredWithoutAFontSystem) {
  TReport report;  // this program has no GUI application object
  EXPECT_EQ(report.TextWidth(report.Font, "text"), 0);
  EXPECT_EQ(report.TextHeight(report.Font, "text"), 0);
}

TEST(RgPage, ZoomOutsideItsRangeIsIgnored) {
  TReport report;
  auto* band = report.CreateBand(rbTitle);
  report.SetZoom(150);
  for (int bad : {0, 301, -5}) report.SetZoom(bad);
  EXPECT_EQ(report.Zoom(), 150);
  // The band was created before the zoom changed, so SetZoom passes the value on to existing
  // bands, and the refused values do not reach them either.
  EXPECT_EQ(band->Size.Zoom, 150);
}

TEST(RgPage, BandWidthsFollowTheColumns) {
  TReport report;
  report.SetUnits(TRgUnit::Native);
  report.Page.SetPaperSize(TRgPaperSize::A4);
  for (int i : {TRgPage::kLeftMargin, TRgPage::kRightMargin}) report.Page.SetValue(i, 100);
  report.Page.SetColumnSpace(50);
  report.Page.SetColumns(2);
  auto* title = report.CreateBand(rbTitle);
  auto* detail = report.CreateBand(rbDetail);
  // A4 is 2100 wide in tenths of a millimetre; less two margins of 100 that leaves 1900. The title
  // spans both columns, while a detail band gets one: (1900 - 50) / 2 = 925.
  EXPECT_DOUBLE_EQ(title->Size.Width(), 1900);
  EXPECT_DOUBLE_EQ(detail->Size.Width(), 925);
  EXPECT_EQ(report.ColumnWidth(), 925);
}

TEST(RgLabelReport, LabelsAreCentredAndPitchMakesASpacer) {
  TLabelReport labels;
  labels.SetUnits(TRgUnit::MM);
  labels.Page.SetPaperSize(TRgPaperSize::A4);
  TRgLabelSetup& setup = labels.LabelSetup;
  ASSERT_TRUE(labels.Bands.HasDetail());
  TRgCustomBand* detail = labels.Bands.GetBand(4);
  EXPECT_FALSE(detail->HasChild());
  // Without a spacer band below the detail band, the pitch is just the label height.
  EXPECT_DOUBLE_EQ(setup.VerticalPitch(), setup.LabelHeight());

  setup.SetNumberAcross(3);
  labels.Page.SetColumnSpace(5);
  setup.SetLabelWidth(60);
  // The labels set the margins: three of 60 and two gaps of 5 take 190 of the 210 mm, and the
  // remaining 20 is split between both sides.
  EXPECT_NEAR(setup.SideMargin(), 10, 1e-9);
  EXPECT_NEAR(labels.Page.RightMargin(), 10, 1e-9);
  EXPECT_NEAR(setup.LabelWidth(), 60, 1e-9);
  EXPECT_NEAR(setup.HorizontalPitch(), 65, 1e-9);

  // Wider margins narrow the labels (whole 0.1 mm); the horizontal pitch then
  // recomputes the space so that the labels fill the page between the margins.
  setup.SetSideMargin(15);
  // 210 - 2 * 15 - 2 * 5 = 170, and a third of that is 56.67, cut down to 56.6.
  EXPECT_NEAR(setup.LabelWidth(), 56.6, 1e-9);
  setup.SetHorizontalPitch(0);
  // The 0 passed in does not become the pitch. The space is what three labels leave over, shared
  // by two gaps: (180 - 3 * 56.6) / 2 = 5.1.
  EXPECT_NEAR(labels.Page.ColumnSpace(), 5.1, 1e-9);
  setup.SetNumberAcross(1);
  setup.SetHorizontalPitch(0);
  // One label across has no gap, so the division by number across less one must not take place.
  EXPECT_NEAR(labels.Page.ColumnSpace(), 0, 1e-9);

  setup.SetLabelHeight(30);
  setup.SetVerticalPitch(35);
  ASSERT_TRUE(detail->HasChild());
  // The pitch is made up by a child band of the detail band, as high as the difference: 35 - 30 =
  // 5.
  EXPECT_NEAR(detail->GetChild()->Size.Height(), 5, 1e-9);
  EXPECT_NEAR(setup.VerticalPitch(), 35, 1e-9);
  // A new label height keeps the pitch; one above it makes it the pitch.
  setup.SetLabelHeight(25);
  EXPECT_NEAR(setup.VerticalPitch(), 35, 1e-9);
  // The spacer grows to 35 - 25 = 10 to hold the pitch.
  EXPECT_NEAR(detail->GetChild()->Size.Height(), 10, 1e-9);
  setup.SetLabelHeight(40);
  // 40 is above the old pitch of 35, which leaves no room for a spacer, so the child band goes.
  EXPECT_FALSE(detail->HasChild());
  EXPECT_NEAR(setup.VerticalPitch(), 40, 1e-9);
  setup.SetVerticalPitch(45);
  // 45 brings back a spacer of 5; a pitch equal to the label height removes it again instead of
  // leaving a band of height 0.
  setup.SetVerticalPitch(40);
  EXPECT_FALSE(detail->HasChild());
}
