// The preview's printer setup: the bin the dialog leaves reaches the window's
// printer and the report's own settings, the standard bins by their bin, any
// code from 13 on as the driver's own code.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/forms/FormSeams.h"
#include "reportviewers/ReportViewers.h"
#include "reportviewers/RgPrev.h"
#include "tests/reports/FakeSystemPrinter.h"
#include "tests/reportviewers/PreviewFixtures.h"

namespace vandrel::reportviewers::printsetuptest {
namespace {

using namespace vandrel::reports;

// One window over a finished report and a system printer whose device mode
// the dialog's answer leaves as it is: the bin chosen is the device mode's.
class PreviewPrintSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    MetafileDPI = 96;
    RegisterReportViewers();
    saved = TCustomReport::DefaultSystemPrinter;
    TCustomReport::DefaultSystemPrinter = &system;
    r = std::make_unique<previewtest::LinesReport>(previewtest::LinesReport::kLinesPerPage * 2);
    r->report.Preview();
    window = dynamic_cast<TRgStandardPreview*>(r->report.PreviewPrinter()->PreviewForm());
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
  }
  void TearDown() override {
    if (window) window->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    r.reset();
    TCustomReport::DefaultSystemPrinter = saved;
    UnregisterReportViewers();
  }
  // Clicks the window's printer-setup button with the print dialog confirmed
  // (or cancelled) over a device mode that names the bin code.
  void SetUpWithBin(int binCode, bool accepted = true) {
    system.devMode.dmDefaultSource = binCode;
    dialogseam::ScopedStdDialogAnswerer answerer([&](const dialogseam::StdDialogRequest& request) {
      EXPECT_EQ(request.kind, dialogseam::StdDialogKind::Print);
      dialogseam::StdDialogAnswer answer;
      answer.accepted = accepted;
      return std::optional<dialogseam::StdDialogAnswer>(answer);
    });
    window->PrintSetup->click();
  }

  vandrel::reports::test::FakeSystemPrinter system;
  TRgSystemPrinter* saved = nullptr;
  std::unique_ptr<previewtest::LinesReport> r;
  QPointer<TRgStandardPreview> window;
};

TEST_F(PreviewPrintSetup, BinsBelowThirteenAreStandardBinsTheRestTheDriversCodes) {
  struct Case {
    int code;
    bool custom;                // taken as the driver's own code
    std::optional<TRgBin> bin;  // the report's bin afterwards (standard codes)
  } cases[] = {
      {4, false, TRgBin::Manual},
      {1, false, TRgBin::First},
      {11, false, TRgBin::LargeCapacity},
      {12, false, TRgBin::LargeCapacity},  // no bin has code 12: the bin before stays
      {13, true, {}},                      // the first code a driver may own
      {14, true, {}},                      // the cassette's code, yet from 13 on every code is the driver's
      {259, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SetUpWithBin(c.code);
    ASSERT_EQ(r->report.Tag, 0);
    const TRgPrinterSettings& report = r->report.PrinterSettings;
    const TPrinterSettings& printer = r->report.PreviewPrinter()->PrinterSettings;
    EXPECT_EQ(r->report.DialogPrinterSettings.CustomBinCode, c.code);
    EXPECT_EQ(report.UseCustomBinCode, c.custom);
    EXPECT_EQ(printer.UseCustomBinCode, c.custom);
    if (c.custom) {
      EXPECT_EQ(report.CustomBinCode, c.code);
      EXPECT_EQ(printer.CustomBinCode, c.code);
    } else {
      EXPECT_EQ(report.OutputBin, *c.bin);
    }
  }
  // Back to a standard bin: the driver's code is no longer used, the bin is.
  SetUpWithBin(5);
  EXPECT_FALSE(r->report.PrinterSettings.UseCustomBinCode);
  EXPECT_FALSE(r->report.PreviewPrinter()->PrinterSettings.UseCustomBinCode);
  EXPECT_EQ(r->report.PrinterSettings.OutputBin, TRgBin::Envelope);
}

TEST_F(PreviewPrintSetup, ACancelledDialogChangesNothing) {
  SetUpWithBin(300);
  ASSERT_TRUE(r->report.PrinterSettings.UseCustomBinCode);
  SetUpWithBin(3, false);
  EXPECT_EQ(r->report.Tag, 1);
  EXPECT_TRUE(r->report.PrinterSettings.UseCustomBinCode);
  EXPECT_EQ(r->report.PrinterSettings.CustomBinCode, 300);
  EXPECT_TRUE(r->report.PreviewPrinter()->PrinterSettings.UseCustomBinCode);
  // The window goes on.
  EXPECT_TRUE(window->Print->isEnabled());
}

}  // namespace
}  // namespace vandrel::reportviewers::printsetuptest
