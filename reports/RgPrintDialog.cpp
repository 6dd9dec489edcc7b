/*
 * Shows the print and setup dialogs over the system printer and carries the choices back to it.
 * Execute reads the device mode, packs a request, lets Run show the dialog and on OK writes the
 * mode back; the print dialog then reads it again to fill its own fields. Run asks the dialog seam
 * first and falls back on Qt's dialogs, where flags become Qt options and a confirmed dialog
 * becomes flags again. The names read with the mode stay in the base class for the later write, so
 * GetPrinter has to come first.
 */
#include "reports/RgPrintDialog.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <optional>

#include "platform/forms/DialogOnScreen.h"
#include "reports/ProgramPrinter.h"
#include "reports/RgQtSystemPrinter.h"

namespace vandrel::reports {

using namespace printdlg;

void ApplyPrintDialogFlags(QPrintDialog& dialog, QPrinter& printer, unsigned flags, int fromPage, int toPage,
                           int minPage, int maxPage) {
  QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
  // Qt cannot show print-to-file greyed out: disabled means hidden.
  options.setFlag(QAbstractPrintDialog::PrintToFile, !(flags & (kHidePrintToFile | kDisablePrintToFile)));
  options.setFlag(QAbstractPrintDialog::PrintSelection, !(flags & kNoSelection));
  options.setFlag(QAbstractPrintDialog::PrintPageRange, !(flags & kNoPageNums));
  options.setFlag(QAbstractPrintDialog::PrintCurrentPage, false);
  options.setFlag(QAbstractPrintDialog::PrintCollateCopies, true);
  dialog.setOptions(options);
  // The default limits 0 and 0 fail this test, so the dialog then keeps its own; 1 and 12 pass.
  if (maxPage >= minPage && maxPage > 0) dialog.setMinMax(minPage, maxPage);
  // Selection wins when both range bits are set: flags 0x3 open the dialog on the selection, and
  // Execute reads an answer in the same order.
  if (flags & kSelection) {
    dialog.setPrintRange(QAbstractPrintDialog::Selection);
  } else if (flags & kPageNums) {
    dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    if (fromPage > 0 && toPage >= fromPage) dialog.setFromTo(fromPage, toPage);
  } else {
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
  }
  printer.setCollateCopies((flags & kCollate) != 0);
}

unsigned PrintDialogFlagsOf(const QPrintDialog& dialog, const QPrinter& printer) {
  unsigned flags = 0;
  switch (dialog.printRange()) {
    case QAbstractPrintDialog::Selection: flags |= kSelection; break;
    case QAbstractPrintDialog::PageRange: flags |= kPageNums; break;
    default: break;
  }
  // The output file name is the sign of printing to file, so a name set before the dialog and left
  // alone there counts as well.
  if (!printer.outputFileName().isEmpty()) flags |= kPrintToFile;
  if (printer.collateCopies()) flags |= kCollate;
  return flags;
}

void OfferPdfFile(TRgSystemPrinter* system, unsigned& flags, QString& fileName) {
  TRgQtSystemPrinter* qtSystem = system ? system->QtSystem() : nullptr;
  if (!qtSystem || !qtSystem->IsPdf()) return;
  // Without a queue the file is the one printer there is, whatever the
  // window asked of the dialog.
  flags &= ~(kHidePrintToFile | kDisablePrintToFile);
  // Works on the finished flag word, since it takes back the hide and disable bits that Execute
  // derives from Options.
  flags |= kPrintToFile;
  QPrinter& printer = qtSystem->QtPrinter();
  fileName = PdfFileToOffer(printer.outputFileName());
  printer.setOutputFileName(fileName);
}

bool TRgBasePrintDialog::GetPrinter(TRgDevMode& devMode) {
  return printer_ && printer_->GetPrinter(device_, driver_, port_, devMode);
}

void TRgBasePrintDialog::SetPrinter(const TRgDevMode& devMode) {
  if (printer_) printer_->SetPrinter(device_, driver_, port_, devMode);
}

// OnShow and OnClose frame both the seam's answer and Qt's dialog, on OK and on cancel alike. A
// seam answer leaves devMode as it came in.
bool TRgBasePrintDialog::Run(dialogseam::StdDialogRequest request, TRgDevMode& devMode,
                             dialogseam::StdDialogAnswer& answer) {
  DoShow();
  TRgQtSystemPrinter* qtSystem = printer_ ? printer_->QtSystem() : nullptr;
  if (auto seamAnswer = dialogseam::InterceptStdDialog(request)) {
    answer = *seamAnswer;
    // A print confirmed with a file name prints into that PDF file.
    if (answer.accepted && request.kind == dialogseam::StdDialogKind::Print && !answer.fileName.isEmpty() && qtSystem) {
      // The format is set outright, so a file name without a .pdf ending gives a PDF too.
      qtSystem->QtPrinter().setOutputFormat(QPrinter::PdfFormat);
      qtSystem->QtPrinter().setOutputFileName(answer.fileName);
    }
    DoClose();
    return answer.accepted;
  }
  // The dialog runs over the system printer's own Qt printer, else over one
  // that takes the device mode for the time of the dialog.
  std::optional<QPrinter> own;
  // The optional lives in this scope because the dialogs keep a pointer to the printer until they
  // are done.
  QPrinter* printer = qtSystem ? &qtSystem->QtPrinter() : &own.emplace();
  if (!qtSystem) TRgQtSystemPrinter(*printer).SetPrinter(device_, driver_, port_, devMode);
  QWidget* parent = QApplication::activeWindow();
  bool accepted = false;
  if (request.kind == dialogseam::StdDialogKind::PrintSetup) {
    QPageSetupDialog dialog(printer, parent);
    accepted = ExecWithinScreen(dialog) == QDialog::Accepted;
    // Page setup has no range or collation to read back, so the request's flags are returned
    // unchanged.
    answer.printFlags = request.printFlags;
  } else {
    QPrintDialog dialog(printer, parent);
    ApplyPrintDialogFlags(dialog, *printer, request.printFlags, request.fromPage, request.toPage, request.minPage,
                          request.maxPage);
    accepted = ExecWithinScreen(dialog) == QDialog::Accepted;
    if (accepted) {
      answer.printFlags = PrintDialogFlagsOf(dialog, *printer);
      answer.fromPage = dialog.fromPage();
      answer.toPage = dialog.toPage();
      answer.copies = printer->copyCount();
    }
  }
  // A cancelled dialog leaves devMode untouched; a confirmed one is read from whichever printer it
  // ran over.
  if (accepted) {
    QString device, driver, port;
    TRgQtSystemPrinter(*printer).GetPrinter(device, driver, port, devMode);
  }
  answer.accepted = accepted;
  DoClose();
  return accepted;
}

bool TRgPrinterSetupDialog::Execute() {
  TRgDevMode devMode;
  if (!GetPrinter(devMode)) return false;
  dialogseam::StdDialogRequest request;
  request.kind = dialogseam::StdDialogKind::PrintSetup;
  request.printFlags = kPrintSetup | kEnableSetupHook;
  request.copies = devMode.dmCopies;
  dialogseam::StdDialogAnswer answer;
  if (!Run(request, devMode, answer)) return false;
  SetPrinter(devMode);
  return true;
}

// The count is kept in Copies even without a printer. With one, the DM_COPIES bit marks dmCopies
// as a field that is set.
void TRgPrintDialog::SetCopies(int copies) {
  Copies = copies;
  TRgDevMode devMode;
  if (!GetPrinter(devMode)) return;
  devMode.dmCopies = copies;
  devMode.dmFields |= DM_COPIES;
  SetPrinter(devMode);
}

bool TRgPrintDialog::Execute() {
  TRgDevMode devMode;
  if (!GetPrinter(devMode)) return false;
  // With Options at poPageNums and poSelection, a page range and nothing else set, the word
  // becomes 0x3000 + 0x2 + 0x100000 + 0x80 = 0x103082, before any PDF offer.
  unsigned flags = kEnablePrintHook | kEnableSetupHook;
  if (PrintRange == TPrintRange::prSelection) flags |= kSelection;
  if (PrintRange == TPrintRange::prPageNums) flags |= kPageNums;
  if (Collate != 0) flags |= kCollate;
  if (!(Options & poPrintToFile)) flags |= kHidePrintToFile;
  if (!(Options & poPageNums)) flags |= kNoPageNums;
  if (!(Options & poSelection)) flags |= kNoSelection;
  if (Options & poDisablePrintToFile) flags |= kDisablePrintToFile;
  if (PrintToFile) flags |= kPrintToFile;
  if (Options & poHelp) flags |= kShowHelp;
  if (!(Options & poWarning)) flags |= kNoWarning;
  dialogseam::StdDialogRequest request;
  request.kind = dialogseam::StdDialogKind::Print;
  OfferPdfFile(printer_, flags, request.fileName);
  // Recorded after the PDF offer and before the dialog, so LastFlags also tells of a dialog that
  // was cancelled.
  lastFlags_ = flags;

  request.printFlags = flags;
  request.fromPage = FromPage;
  request.toPage = ToPage;
  request.minPage = MinPage;
  request.maxPage = MaxPage;
  request.copies = Copies;
  dialogseam::StdDialogAnswer answer;
  if (!Run(request, devMode, answer)) return false;

  SetPrinter(devMode);
  PrintToFile = (answer.printFlags & kPrintToFile) != 0;
  PrintRange = answer.printFlags & kSelection  ? TPrintRange::prSelection
               : answer.printFlags & kPageNums ? TPrintRange::prPageNums
                                               : TPrintRange::prAllPages;
  FromPage = answer.fromPage;
  ToPage = answer.toPage;
  // One copy in the answer leaves the count to the printer's own setting.
  TRgDevMode chosen = devMode;
  GetPrinter(chosen);
  // An answer of 3 gives 3 copies; an answer of 1 with dmCopies at 2 gives 2. The mode is read
  // again afterwards so that Fields includes the copies bit SetCopies has just written.
  SetCopies(answer.copies == 1 ? chosen.dmCopies : answer.copies);
  GetPrinter(chosen);
  Fields = chosen.dmFields;
  OutputBin = chosen.dmDefaultSource;
  PaperSize = chosen.dmPaperSize;
  Paperwidth = chosen.dmPaperWidth;
  Paperlength = chosen.dmPaperLength;
  Orientation = static_cast<std::int16_t>(chosen.dmOrientation);
  PrintQuality = chosen.dmPrintQuality;
  ColorOption = chosen.dmColor;
  DuplexCode = chosen.dmDuplex;
  Duplex = DuplexCode != 1;
  Collate = chosen.dmCollate;
  return true;
}

}  // namespace vandrel::reports
