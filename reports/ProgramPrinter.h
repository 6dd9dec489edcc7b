#pragma once

// ProgramPrinter: the printer every print of the program goes to.

#include <QString>
#include <memory>

class QPrinter;

namespace vandrel::reports {

class TRgQtSystemPrinter;

// The program's printer: the queue chosen in the printer settings, else the
// system's default queue, else its first; with no queue installed, a PDF
// file (Qt's print to file), which counts as the one printer there is.
// Installed, it is the report engine's system printer
// (TCustomReport::DefaultSystemPrinter), so every report prints on it.
// Qt's printer (and with it Qt's print support) is made on the first need of
// it, not with this object: until then the report engine is answered the
// count of printers from the queue list alone.
class ProgramPrinter {
 public:
  ProgramPrinter();
  ~ProgramPrinter();
  ProgramPrinter(const ProgramPrinter&) = delete;
  ProgramPrinter& operator=(const ProgramPrinter&) = delete;

  // Makes this the report engine's system printer until it goes.
  void Install();
  // The printers a print can go to: the queues, or 1 (the PDF file) without
  // any, so a window's Print buttons are never greyed for want of a queue.
  static int PrinterCount();
  static bool HasQueues();
  // The queue the next print uses; empty when prints go to a PDF file.
  QString PrinterName() const;
  // Chooses the queue every print uses; false (and no change) when there is
  // no such queue. An empty name goes back to the system's default.
  bool ChoosePrinter(const QString& queue);
  const QString& ChosenPrinter() const { return chosen_; }
  // Readies the printer for a print dialog: the queue of PrinterName(), or,
  // with no queue, the PDF file pdfFile the dialog then offers.
  void PrepareForPrint(const QString& pdfFile);
  // The printer settings: the print dialog over this printer, without
  // printing; the queue, paper and source the operator leaves are what every
  // print uses. False when cancelled.
  bool RunPrinterSettings();

  // Made on first use.
  TRgQtSystemPrinter& System();
  QPrinter& Printer();

 private:
  friend ProgramPrinter* InstalledProgramPrinter();
  class Deferred;
  void MakePrinter();
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<TRgQtSystemPrinter> system_;
  // What the report engine holds: System(), made when it is first needed.
  std::unique_ptr<Deferred> deferred_;
  QString chosen_;
  bool installed_ = false;
};

// The program's printer, made on first use.
ProgramPrinter& TheProgramPrinter();
// The program's printer when it is the installed system printer, else none.
ProgramPrinter* InstalledProgramPrinter();

// The PDF file a print goes to when no queue is installed: name and ending
// (made safe for a file name; "Report" when both are empty) with ".pdf" in
// folder, numbered " (2)", " (3)"... past a file that exists. Where the
// whole is longer than the folder takes, name is cut where a character ends;
// the ending, the number and ".pdf" stay whole.
QString PdfPrintFile(const QString& folder, const QString& name, const QString& ending = {});
// The PDF file a print dialog offers when no queue is installed: current
// (the file the printer names, e.g. the one PrepareForPrint gave it) while
// nothing has that name; else the next free name beside it (PdfPrintFile);
// with none, "Report.pdf" in the home folder.
QString PdfFileToOffer(const QString& current);

}  // namespace vandrel::reports
