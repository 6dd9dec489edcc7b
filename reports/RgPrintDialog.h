#pragma once

// The print and printer-setup dialogs of the report engine: Qt's print and
// page-setup dialogs over the system printer, behind the dialog seam. The
// dialogs speak the platform's print-dialog flags, which map onto the Qt
// dialog's options and back.

#include <QAbstractPrintDialog>
#include <QString>
#include <functional>

#include "platform/forms/FormSeams.h"
#include "reports/RgPrnSu.h"

class QPrintDialog;
class QPrinter;

namespace vandrel::reports {

// The flags of the platform's print-dialog record.
namespace printdlg {
constexpr unsigned kSelection = 0x1, kPageNums = 0x2, kNoSelection = 0x4, kNoPageNums = 0x8, kCollate = 0x10,
                   kPrintToFile = 0x20, kPrintSetup = 0x40, kNoWarning = 0x80, kShowHelp = 0x800,
                   kEnablePrintHook = 0x1000, kEnableSetupHook = 0x2000, kDisablePrintToFile = 0x80000,
                   kHidePrintToFile = 0x100000;
}  // namespace printdlg

// The flags' counterparts on Qt's print dialog: what it offers, its range,
// page numbers and collation. Flags without a counterpart (no warning, help,
// the hooks) have no effect.
void ApplyPrintDialogFlags(QPrintDialog& dialog, QPrinter& printer, unsigned flags, int fromPage, int toPage,
                           int minPage, int maxPage);
// The flags a confirmed Qt print dialog leaves: its range, print to file and
// collation.
unsigned PrintDialogFlagsOf(const QPrintDialog& dialog, const QPrinter& printer);

// With prints going to a PDF file (no queue), readies a print dialog to offer
// the file chosen: flags show print to file and have it checked, and
// fileName (also the printer's) is the file the printer names, or a fresh one
// (PdfFileToOffer). Else nothing changes.
void OfferPdfFile(TRgSystemPrinter* system, unsigned& flags, QString& fileName);

// The common part of the dialogs: help context and the events around showing.
class TRgCommonDialog {
 public:
  virtual ~TRgCommonDialog() = default;
  bool Ctl3D = true;
  int HelpContext = 0;
  std::function<void(TRgCommonDialog&)> OnShow;
  std::function<void(TRgCommonDialog&)> OnClose;
  // True when the user confirmed.
  virtual bool Execute() = 0;

 protected:
  void DoShow() {
    if (OnShow) OnShow(*this);
  }
  void DoClose() {
    if (OnClose) OnClose(*this);
  }
};

// A dialog over the system printer (not owned; taken at construction).
class TRgBasePrintDialog : public TRgCommonDialog {
 public:
  explicit TRgBasePrintDialog(TRgSystemPrinter* printer) : printer_(printer) {}
  TRgSystemPrinter* Printer() const { return printer_; }

 protected:
  // Runs the dialog through the seam, else as Qt's dialog over the printer;
  // on OK devMode holds the chosen values and answer the flags and range.
  bool Run(dialogseam::StdDialogRequest request, TRgDevMode& devMode, dialogseam::StdDialogAnswer& answer);
  bool GetPrinter(TRgDevMode& devMode);
  void SetPrinter(const TRgDevMode& devMode);

  TRgSystemPrinter* printer_;
  QString device_, driver_, port_;
};

class TRgPrinterSetupDialog : public TRgBasePrintDialog {
 public:
  using TRgBasePrintDialog::TRgBasePrintDialog;
  bool Execute() override;
};

enum TPrintDialogOption : unsigned {
  poPrintToFile = 1,
  poPageNums = 2,
  poSelection = 4,
  poWarning = 8,
  poHelp = 16,
  poDisablePrintToFile = 32,
};
enum class TPrintRange { prAllPages, prSelection, prPageNums };

class TRgPrintDialog : public TRgBasePrintDialog {
 public:
  using TRgBasePrintDialog::TRgBasePrintDialog;
  bool Execute() override;

  int GetCopies() const { return Copies; }
  // Also the system printer's copy count.
  void SetCopies(int copies);

  int Collate = 0;
  int FromPage = 0;
  int ToPage = 0;
  int MinPage = 0;
  int MaxPage = 0;
  unsigned Options = 0;  // TPrintDialogOption bits
  bool PrintToFile = false;
  TPrintRange PrintRange = TPrintRange::prAllPages;
  bool Duplex = false;
  int DuplexCode = 0;
  int OutputBin = 0;
  int PaperSize = 0;
  int PrintQuality = 0;
  int ColorOption = 0;
  double Paperwidth = 0;  // 0.1 mm
  double Paperlength = 0;
  std::int16_t Orientation = 1;
  // The device mode's field mask after the last confirmed dialog.
  std::uint32_t Fields = 0;
  // The flags the last dialog was opened with.
  unsigned LastFlags() const { return lastFlags_; }

 private:
  int Copies = 1;
  unsigned lastFlags_ = 0;
};

}  // namespace vandrel::reports
