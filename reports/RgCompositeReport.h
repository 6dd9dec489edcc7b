#pragma once

// TRgCompositeReport: several reports run one after another into one
// document (one print job, one preview, one export file), page numbers
// running on and each report starting where the one before stopped.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "reports/RgComponent.h"
#include "reports/RgPrnSu.h"

namespace vandrel::reports {

class TCustomReport;
class TReport;
class TRgExportFilter;
class TRgPrinter;

// The report printer settings of a composite, with its paper.
class TRgCompositePrinterSettings : public TRgPrinterSettings {
 public:
  TRgPaperSize PaperSize = TRgPaperSize::A4;
};

class TRgCompositeReport : public TRgComponent {
 public:
  using NotifyEvent = std::function<void(TRgCompositeReport&)>;
  using StartReportEvent = std::function<void(TRgCompositeReport&, TCustomReport& report, int index)>;

  TRgCompositeReport();
  ~TRgCompositeReport() override;

  // Fills the report list (AddReport); called at the start of every run.
  NotifyEvent OnAddReports;
  StartReportEvent OnStartReport;
  // After each report that ran to its end (with that report), and after the
  // whole run (with none).
  std::function<void(TRgCompositeReport&, TCustomReport* report)> OnFinished;
  unsigned Options = 0;
  TRgCompositePrinterSettings PrinterSettings;
  QString ReportTitle;
  // Makes the printer Print runs into (the tests' printers); without one the
  // program's system printer.
  std::function<std::unique_ptr<TRgPrinter>(TCustomReport& carrier)> PrinterFactory;

  // The reports of the run, in order (not owned).
  void AddReport(TCustomReport* report);
  const std::vector<TCustomReport*>& Reports() const { return reports_; }
  bool Generating() const { return generating_; }
  TCustomReport* CurrentReport() const { return current_; }
  TRgPrinter* ReportPrinter() const { return printer_; }

  // Runs every report into the report printer (which the caller has made).
  void CreateComposite();
  // One print job of every report.
  void Print();
  // One preview of every report; returns once the window is open and filled.
  void Preview();
  // One export file of every report; true when the filter finished it.
  bool ExportToFilter(TRgExportFilter& filter);
  // Runs the reports into a page store printer of the composite's own.
  void Prepare();
  // Shows the composite in the page-document viewer.
  void PreviewXML();
  // The print dialog; Tag 0 when confirmed, 1 when cancelled.
  void PrinterSetup();
  void SetPrinterValues();

  void CMPrint() { Print(); }
  void CMPreview() { Preview(); }
  void CMPreviewClose();
  // The object the composite's printers post their messages to.
  QObject* MessageWindow() const { return messageWindow_.get(); }

 private:
  class TRgCompositeWinControl;
  // The common loop: filter none for a printer run.
  bool RunReports(TRgExportFilter* filter);
  void FreePrinter();

  std::vector<TCustomReport*> reports_;
  std::unique_ptr<TRgPrinter> ownPrinter_;
  TRgPrinter* printer_ = nullptr;
  // The carrier report of a preview (its printer's owner).
  std::unique_ptr<TReport> carrier_;
  bool generating_ = false;
  TCustomReport* current_ = nullptr;
  std::unique_ptr<QObject> messageWindow_;
};

}  // namespace vandrel::reports
