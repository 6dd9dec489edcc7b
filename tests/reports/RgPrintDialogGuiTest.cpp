// The print dialogs: the flags they open with, what they take back through
// the seam, and how the flags map onto Qt's print dialog and back.
#include "reports/RgPrintDialog.h"

#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>

#include "tests/reports/FakeSystemPrinter.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::printdlg;

namespace {

using DevModePrinter = test::FakeSystemPrinter;

dialogseam::StdDialogAnswer Accepted() {
  dialogseam::StdDialogAnswer answer;
  answer.accepted = true;
  return answer;
}

// Requests are kept in the order the dialogs were opened, so back() is the latest one.
struct SeamLog {
  std::vector<dialogseam::StdDialogRequest> requests;
};

// The result must be kept in a variable, because the answer applies only while that object lives.
// The log is captured by reference and has to outlive it; the answer is copied, so changing the
// caller's own copy later has no effect on it.
dialogseam::ScopedStdDialogAnswerer Answer(SeamLog& log, dialogseam::StdDialogAnswer answer) {
  return dialogseam::ScopedStdDialogAnswerer([&log, answer](const dialogseam::StdDialogRequest& request) {
    log.requests.push_back(request);
    return std::optional<dialogseam::StdDialogAnswer>(answer);
  });
}

TEST(TRgPrintDialog, OpensWithTheFlagsOfItsOptions) {
  DevModePrinter printer;
  SeamLog log;
  auto answerer = Answer(log, {});  // cancelled
  TRgPrintDialog dialog(&printer);
  struct Case {
    unsigned options;
    TPrintRange range;
    int collate;
    bool toFile;
    unsigned flags;
  };
  // Both hook flags are expected in each row, whatever the options are.
  const unsigned hooks = kEnablePrintHook | kEnableSetupHook;
  // An option left out turns into a flag that hides or forbids something: no options at all give
  // the four hide and no flags. The second row sets every permission, so only the range, collate
  // and file flags remain. In the third, disabling print to file without offering it gives both
  // the hide and the disable flag.
  const Case cases[] = {
      {0, TPrintRange::prAllPages, 0, false, hooks | kHidePrintToFile | kNoPageNums | kNoSelection | kNoWarning},
      {poPrintToFile | poPageNums | poSelection | poWarning, TPrintRange::prPageNums, 1, true,
       hooks | kPageNums | kCollate | kPrintToFile},
      {poDisablePrintToFile | poHelp | poSelection, TPrintRange::prSelection, 0, false,
       hooks | kSelection | kHidePrintToFile | kDisablePrintToFile | kNoPageNums | kShowHelp | kNoWarning},
  };
  // One dialog serves all rows, so each round sets all four fields and nothing carries over from
  // the row before.
  for (const auto& c : cases) {
    dialog.Options = c.options;
    dialog.PrintRange = c.range;
    dialog.Collate = c.collate;
    dialog.PrintToFile = c.toFile;
    EXPECT_FALSE(dialog.Execute());
    // Stops the test here if no request came, since back() on an empty vector is undefined.
    ASSERT_FALSE(log.requests.empty());
    EXPECT_EQ(log.requests.back().printFlags, c.flags) << std::hex << c.options;
    EXPECT_EQ(log.requests.back().kind, dialogseam::StdDialogKind::Print);
  }
  // A cancelled dialog hands nothing back to the printer.
  EXPECT_EQ(printer.applied, 0);
}

TEST(TRgPrintDialog, TakesTheAnswerAndTheDeviceMode) {
  DevModePrinter printer;
  // The paper size and the source are not listed in these field bits, yet the dialog is expected
  // to take over their values too.
  printer.devMode.dmFields = DM_COPIES | DM_ORIENTATION | DM_DUPLEX;
  printer.devMode.dmCopies = 3;
  printer.devMode.dmOrientation = 2;
  printer.devMode.dmDuplex = 2;
  printer.devMode.dmPaperSize = 9;
  printer.devMode.dmDefaultSource = 7;
  SeamLog log;
  dialogseam::StdDialogAnswer answer;
  answer.accepted = true;
  // A count of 1 does not override the device mode, so the 3 copies set above must win.
  answer.copies = 1;
  answer.printFlags = kPageNums | kPrintToFile;
  answer.fromPage = 2;
  answer.toPage = 4;
  TRgPrintDialog dialog(&printer);
  {
    // The block ends the answerer's life, so the second half can install its own with a changed
    // answer.
    auto answerer = Answer(log, answer);
    ASSERT_TRUE(dialog.Execute());
  }
  // One copy in the answer: the printer's own count.
  EXPECT_EQ(dialog.GetCopies(), 3);
  EXPECT_EQ(dialog.PrintRange, TPrintRange::prPageNums);
  EXPECT_TRUE(dialog.PrintToFile);
  EXPECT_EQ(dialog.FromPage, 2);
  EXPECT_EQ(dialog.ToPage, 4);
  EXPECT_EQ(dialog.Orientation, 2);
  EXPECT_EQ(dialog.PaperSize, 9);
  EXPECT_EQ(dialog.OutputBin, 7);
  EXPECT_EQ(dialog.DuplexCode, 2);
  // Derived from the duplex code: 2 counts as two-sided.
  EXPECT_TRUE(dialog.Duplex);
  EXPECT_EQ(dialog.Fields, DM_COPIES | DM_ORIENTATION | DM_DUPLEX);

  // More copies in the answer go to the printer as well.
  answer.copies = 5;
  // The new flags replace the old result completely: the page range turns into a selection, and
  // PrintToFile goes back to false because its flag is absent.
  answer.printFlags = kSelection;
  {
    auto answerer = Answer(log, answer);
    ASSERT_TRUE(dialog.Execute());
  }
  EXPECT_EQ(dialog.GetCopies(), 5);
  EXPECT_EQ(printer.devMode.dmCopies, 5);
  EXPECT_EQ(dialog.PrintRange, TPrintRange::prSelection);
  EXPECT_FALSE(dialog.PrintToFile);
}

TEST(TRgPrintDialog, WithoutAPrinterNothingIsShown) {
  DevModePrinter printer;
  // The printer object exists but reports no installed printers; the setup dialog below has no
  // printer object at all. Both must return false before a request is made, although the answerer
  // would accept one.
  printer.printers = 0;
  SeamLog log;
  auto answerer = Answer(log, Accepted());
  TRgPrintDialog dialog(&printer);
  EXPECT_FALSE(dialog.Execute());
  TRgPrinterSetupDialog setup(nullptr);
  EXPECT_FALSE(setup.Execute());
  EXPECT_TRUE(log.requests.empty());
}

TEST(TRgPrinterSetupDialog, HandsTheDeviceModeBackOnOk) {
  DevModePrinter printer;
  SeamLog log;
  int shown = 0, closed = 0;
  TRgPrinterSetupDialog dialog(&printer);
  // Both events fire for a cancelled dialog as well as an accepted one, hence two of each after
  // two calls, while the device mode is applied once.
  dialog.OnShow = [&](TRgCommonDialog&) { ++shown; };
  dialog.OnClose = [&](TRgCommonDialog&) { ++closed; };
  {
    auto answerer = Answer(log, {});
    EXPECT_FALSE(dialog.Execute());
  }
  EXPECT_EQ(printer.applied, 0);
  {
    auto answerer = Answer(log, Accepted());
    EXPECT_TRUE(dialog.Execute());
  }
  EXPECT_EQ(printer.applied, 1);
  EXPECT_EQ(log.requests.back().kind, dialogseam::StdDialogKind::PrintSetup);
  EXPECT_EQ(log.requests.back().printFlags, kPrintSetup | kEnableSetupHook);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(closed, 2);
}

// The flags on Qt's own dialog, and what it gives back.
TEST(PrintDialogFlags, MapOntoQtsDialogAndBack) {
  // The three blocks share this printer, and a file name set on it counts as printing to file.
  // That is why the block that sets one comes last: the flags read back in the earlier blocks
  // would otherwise include kPrintToFile.
  QPrinter printer(QPrinter::HighResolution);
  {
    QPrintDialog dialog(&printer);
    // The four zeros are the from, to, minimum and maximum page. Printing all pages has no flag of
    // its own, so the way back gives 0.
    ApplyPrintDialogFlags(dialog, printer, kHidePrintToFile | kNoPageNums | kNoSelection | kNoWarning, 0, 0, 0, 0);
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintToFile));
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
    EXPECT_EQ(dialog.printRange(), QAbstractPrintDialog::AllPages);
    EXPECT_EQ(PrintDialogFlagsOf(dialog, printer), 0u);
  }
  {
    QPrintDialog dialog(&printer);
    // Without the hide and no flags, all three options are offered. Pages 2 to 5 within 1 to 9
    // must arrive in their own fields, and both flags must survive the round trip.
    ApplyPrintDialogFlags(dialog, printer, kPageNums | kCollate, 2, 5, 1, 9);
    EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintToFile));
    EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
    EXPECT_EQ(dialog.printRange(), QAbstractPrintDialog::PageRange);
    EXPECT_EQ(dialog.fromPage(), 2);
    EXPECT_EQ(dialog.toPage(), 5);
    EXPECT_EQ(dialog.minPage(), 1);
    EXPECT_EQ(dialog.maxPage(), 9);
    EXPECT_EQ(PrintDialogFlagsOf(dialog, printer), kPageNums | kCollate);
  }
  {
    QPrintDialog dialog(&printer);
    // The disable flag alone is enough to remove the option, without the hide flag.
    ApplyPrintDialogFlags(dialog, printer, kSelection | kDisablePrintToFile, 0, 0, 0, 0);
    EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintToFile));
    // The flag read back comes from the printer's file name, not from the option that was switched
    // off above.
    printer.setOutputFileName("/tmp/out.pdf");
    EXPECT_EQ(PrintDialogFlagsOf(dialog, printer), kSelection | kPrintToFile);
  }
}

}  // namespace
