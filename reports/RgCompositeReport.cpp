/*
 * Runs a list of reports back to back through one shared printer, so that they come out as a
 * single document or a single export. The entry points for printing, previewing, exporting and
 * preparing first put a printer in printer_ and then go through RunReports, which asks
 * OnAddReports for the list again and hands position, column and page number from one report to
 * the next. generating_ marks a run in progress and turns away a second one, while current_ names
 * the report that a cancel must reach. Messages from a preview's printer come back through a small
 * QObject that the composite owns.
 */
#include "reports/RgCompositeReport.h"

#include <QWidget>
#include <cmath>

#include "platform/os/MainThread.h"
#include "reports/RgExport.h"
#include "reports/RgMessages.h"
#include "reports/RgPrintDialog.h"
#include "reports/RgPrinter.h"
#include "reports/RgReport.h"
#include "reports/RgViewerRegistry.h"

namespace vandrel::reports {

// Receives the composite's printers' messages on its behalf.
class TRgCompositeReport::TRgCompositeWinControl : public QObject {
 public:
  explicit TRgCompositeWinControl(TRgCompositeReport& owner) : owner_(owner) {}

 protected:
  // An application message is consumed here even when its code is none of the three; other event
  // types go on to QObject. The type test also makes the cast below it valid.
  bool event(QEvent* e) override {
    if (e->type() != AppMessageEvent::EventType()) return QObject::event(e);
    const int message = static_cast<AppMessageEvent*>(e)->Message();
    mainthread::RunGuarded([&] {
      if (message == CM_RGPRINT) owner_.CMPrint();
      if (message == CM_RGPREVIEWCLOSE) owner_.CMPreviewClose();
      if (message == CM_RGPREVIEW) owner_.CMPreview();
    });
    return true;
  }

 private:
  TRgCompositeReport& owner_;
};

TRgCompositeReport::TRgCompositeReport() : messageWindow_(std::make_unique<TRgCompositeWinControl>(*this)) {}

// The printer goes first, while messageWindow_ still exists, because the printer may hold that
// object as its message target.
TRgCompositeReport::~TRgCompositeReport() { FreePrinter(); }

// A null report is ignored. A report added twice stays in the list twice and runs twice.
void TRgCompositeReport::AddReport(TCustomReport* report) {
  if (report) reports_.push_back(report);
}

// The order matters: the preview form is reached through the printer, and the printer was built on
// the carrier's pointer, so the form goes first, then the printer, then the carrier. A printer
// that ownPrinter_ does not hold is only forgotten, not deleted.
void TRgCompositeReport::FreePrinter() {
  if (ownPrinter_) {
    if (QWidget* form = ownPrinter_->PreviewForm()) delete form;
    ownPrinter_.reset();
  }
  printer_ = nullptr;
  carrier_.reset();
}

void TRgCompositeReport::CMPreviewClose() {
  // RunReports is still using the printer at this point, so closing the preview only cancels the
  // current report. The loop notices the cancel and frees the printer itself.
  if (generating_) {
    if (current_) current_->Cancel();
    return;
  }
  FreePrinter();
}

void TRgCompositeReport::SetPrinterValues() {
  if (!printer_) return;
  const TRgCompositePrinterSettings& s = PrinterSettings;
  printer_->SetPrinterIndex(s.PrinterIndex);
  printer_->SetPaperSize(s.PaperSize);
  printer_->SetOrientation(s.Orientation);
  printer_->SetCopies(s.Copies);
  printer_->SetOutputBin(s.OutputBin);
  printer_->FirstPage = s.FirstPage;
  printer_->LastPage = s.LastPage;
  printer_->SetTitle(ReportTitle);
  printer_->SetUseStandardPrinter(s.UseStandardprinter);
  printer_->SetPrintMetafile(s.PrintMetaFile);
  printer_->SetUseCustomBinCode(s.UseCustomBinCode);
  printer_->SetCustomBinCode(s.CustomBinCode);
  printer_->SetUseCustomPaperCode(s.UseCustomPaperCode);
  printer_->SetCustomPaperCode(s.CustomPaperCode);
  printer_->SetExtendedDuplex(s.ExtendedDuplex);
  printer_->SetDuplex(s.Duplex);
  printer_->SetPrintQuality(s.PrintQuality);
  printer_->SetCollate(s.Collate);
  printer_->SetColorOption(s.ColorOption);
  // The reports' own wishes are not asked: the composite's are the job's.
  printer_->Settings = s;
}

// Returns true only when the reports ran through and the document was closed. An empty list, no
// printer, an unavailable report or a cancel gives false. Availability is checked for the whole
// list before BeginDoc, so a refusal leaves no document open.
bool TRgCompositeReport::RunReports(TRgExportFilter* filter) {
  reports_.clear();
  if (OnAddReports) OnAddReports(*this);
  if (reports_.empty() || !printer_) return false;
  for (TCustomReport* report : reports_)
    if (!report->Available()) return false;
  SetPrinterValues();
  if (filter) printer_->SetDestination(TRgPrinterDestination::rgdMetafile);
  TCustomReport* first = reports_.front();
  // The first report's paper and orientation replace the values that SetPrinterValues has just
  // set, and they hold for the whole document.
  printer_->SetOrientation(first->Page.Orientation());
  printer_->SetPaperSize(first->Page.PaperSize());
  printer_->BeginDoc();
  // The units are switched before the page length is read, so that currentY starts as a native
  // value.
  first->SetUnits(TRgUnit::Native);
  // The starting state is that of a used-up page: Y at the page length and, in a printer run, the
  // last column. With three columns, column starts at 3; an export starts at 0.
  double currentY = std::round(first->Page.Stored(TRgPage::kLength));
  int pageNumber = 0;
  int column = filter ? 0 : first->Page.Columns();
  generating_ = true;
  bool cancelled = false;
  // Clears the run state on every way out, exceptions included; otherwise the composite would
  // refuse later runs.
  struct Done {
    bool& generating;
    TCustomReport*& current;
    ~Done() {
      generating = false;
      current = nullptr;
    }
  } done{generating_, current_};
  try {
    for (std::size_t i = 0; i < reports_.size(); ++i) {
      TCustomReport* report = reports_[i];
      current_ = report;
      TRgReportPrinter* previous = report->Printer();
      report->SetReportPrinter(printer_);
      report->CurrentY = currentY;
      report->PageNumber = pageNumber;
      report->CurrentColumn = column;
      if (filter) report->CurrentX = std::round(report->Page.Stored(TRgPage::kLeftMargin));
      const int tag = report->Tag;
      // The last report closes the last page and finishes the export.
      if (i + 1 == reports_.size()) report->Tag = 999;
      // Gives the report its own Tag and printer back at the end of its turn, also after a break
      // or an exception. This happens before the cancel path frees the shared printer, so the
      // report is not left pointing at it.
      struct Restore {
        TCustomReport* report;
        TRgReportPrinter* previous;
        int tag;
        ~Restore() {
          report->Tag = tag;
          report->SetReportPrinter(previous);
        }
      } restore{report, previous, tag};
      if (OnStartReport) OnStartReport(*this, *report, static_cast<int>(i));
      if (filter)
        report->ExportComposite(*filter, *printer_);
      else
        report->CreateReport(true);
      // Called before the cancel test, so a cancelled report still gets its AfterPrint, but not
      // the composite's OnFinished.
      if (report->AfterPrint) report->AfterPrint(*report);
      if (report->Cancelled() || printer_->Cancelled()) {
        cancelled = true;
        break;
      }
      if (OnFinished) OnFinished(*this, report);
      // The next report takes over where this one stopped. If it ends on page 3, column 1, at Y
      // 1200, the next starts with exactly these values.
      column = report->CurrentColumn;
      currentY = report->CurrentY;
      pageNumber = report->PageNumber;
    }
  } catch (...) {
    // No half job goes to the printer, no cut file stays.
    printer_->Cancel();
    printer_->AbortDoc();
    if (filter && filter->Active()) filter->Discard();
    throw;
  }
  if (cancelled) {
    printer_->Cancel();
    printer_->AbortDoc();
    if (filter && filter->Active()) filter->Discard();
    // This also clears printer_. During Print the job's printer is a local of that method and a
    // preview's printer has been set aside, so neither is deleted here.
    FreePrinter();
    return false;
  }
  printer_->EndDoc();
  return true;
}

void TRgCompositeReport::CreateComposite() {
  RunReports(nullptr);
  // This closing call comes after a cancelled or empty run too; only an exception skips it.
  if (OnFinished) OnFinished(*this, nullptr);
}

void TRgCompositeReport::Print() {
  if (generating_) return;
  // The list is filled here just to read the first report's page; RunReports empties it and calls
  // OnAddReports again, so the handler must be able to run twice for one job.
  reports_.clear();
  if (OnAddReports) OnAddReports(*this);
  if (reports_.empty()) return;
  TCustomReport* first = reports_.front();
  // Declared before the printer so that it is destroyed after it.
  auto carrier = std::make_unique<TReport>();
  carrier->Page.SetOrientation(first->Page.Orientation());
  carrier->Page.SetPaperSize(first->Page.PaperSize());
  carrier->PrinterSettings.FirstPage = PrinterSettings.FirstPage;
  carrier->PrinterSettings.LastPage = PrinterSettings.LastPage;
  std::unique_ptr<TRgPrinter> printer;
  if (PrinterFactory)
    printer = PrinterFactory(*carrier);
  else if (TCustomReport::DefaultSystemPrinter)
    printer = std::make_unique<TRgPrinter>(carrier.get());
  if (!printer) return;
  printer->SetDestination(TRgPrinterDestination::rgdPrinter);
  // These values are written to the composite's public settings and stay there after the job.
  PrinterSettings.Orientation = first->Page.Orientation();
  PrinterSettings.PaperSize = first->Page.PaperSize();
  PrinterSettings.Title = ReportTitle;
  // A preview's printer stays as it is while the job runs.
  std::unique_ptr<TRgPrinter> keptPrinter = std::move(ownPrinter_);
  std::unique_ptr<TReport> keptCarrier = std::move(carrier_);
  TRgPrinter* kept = printer_;
  struct Restore {
    TRgCompositeReport& c;
    std::unique_ptr<TRgPrinter>& keptPrinter;
    std::unique_ptr<TReport>& keptCarrier;
    TRgPrinter* kept;
    // Also runs when the job throws, so an open preview gets its printer and carrier back.
    ~Restore() {
      c.ownPrinter_ = std::move(keptPrinter);
      c.carrier_ = std::move(keptCarrier);
      c.printer_ = kept;
    }
  } restore{*this, keptPrinter, keptCarrier, kept};
  printer_ = printer.get();
  CreateComposite();
  printer_ = nullptr;
}

void TRgCompositeReport::Preview() {
  if (generating_ || (ownPrinter_ && ownPrinter_->ShowingPreview())) return;
  reports_.clear();
  if (OnAddReports) OnAddReports(*this);
  if (reports_.empty()) return;
  FreePrinter();
  TCustomReport* first = reports_.front();
  // The carrier stands in for a single report: it takes the window settings from the first report
  // and the title from the composite, if that has one.
  carrier_ = std::make_unique<TReport>();
  TReport& c = *carrier_;
  c.Page.SetOrientation(first->Page.Orientation());
  c.Page.SetPaperSize(first->Page.PaperSize());
  c.PreviewWidth = first->PreviewWidth;
  c.PreviewHeight = first->PreviewHeight;
  c.PrevFormStyle = first->PrevFormStyle;
  c.PreviewInitialState = first->PreviewInitialState;
  c.PrevInitialZoom = first->PrevInitialZoom;
  c.PrevShowThumbs = first->PrevShowThumbs;
  c.PreviewTop = first->PreviewTop;
  c.PreviewLeft = first->PreviewLeft;
  c.PrevShowSearch = first->PrevShowSearch;
  c.ReportTitle = ReportTitle.isEmpty() ? first->ReportTitle : ReportTitle;
  c.PrinterSettings.FirstPage = PrinterSettings.FirstPage;
  c.PrinterSettings.LastPage = PrinterSettings.LastPage;
  c.CompositeReport = this;
  c.OnStandPrevEvent = first->OnStandPrevEvent;
  ownPrinter_ = std::make_unique<TRgPrinter>(carrier_.get());
  printer_ = ownPrinter_.get();
  printer_->SetDestination(TRgPrinterDestination::rgdMetafile);
  printer_->SetOrientation(first->Page.Orientation());
  printer_->OnPrintSetup = [this](TRgPrinter&) { PrinterSetup(); };
  // Exporting from the preview runs the reports again into the filter instead of reading the pages
  // already shown.
  printer_->OnExportToFilter = [this](TRgPrinter&, TRgExportFilter& filter) { ExportToFilter(filter); };
  printer_->SetMessageTarget(messageWindow_.get());
  printer_->SetTitle(c.ReportTitle);
  // The handler keeps a plain pointer, so the first report must live as long as the preview's
  // printer.
  if (first->OnPreview) printer_->OnPreview = [first](TRgPrinter& p) { first->OnPreview(p); };
  // The preview is opened before the reports run, which is why a close message can arrive in the
  // middle of the run.
  printer_->Preview();
  try {
    CreateComposite();
  } catch (...) {
    FreePrinter();
    throw;
  }
}

bool TRgCompositeReport::ExportToFilter(TRgExportFilter& filter) {
  if (generating_) return false;
  // The preview's printer may be the caller, through OnExportToFilter, so it is set aside rather
  // than freed while the export uses a printer of its own.
  std::unique_ptr<TRgPrinter> keptPrinter = std::move(ownPrinter_);
  std::unique_ptr<TReport> keptCarrier = std::move(carrier_);
  TRgPrinter* kept = printer_;
  struct Restore {
    TRgCompositeReport& c;
    std::unique_ptr<TRgPrinter>& keptPrinter;
    std::unique_ptr<TReport>& keptCarrier;
    TRgPrinter* kept;
    ~Restore() {
      c.ownPrinter_.reset();
      c.ownPrinter_ = std::move(keptPrinter);
      c.carrier_ = std::move(keptCarrier);
      c.printer_ = kept;
    }
  } restore{*this, keptPrinter, keptCarrier, kept};
  ownPrinter_ = std::make_unique<TRgPrinter>();
  printer_ = ownPrinter_.get();
  const bool done = RunReports(&filter);
  if (OnFinished) OnFinished(*this, nullptr);
  return done;
}

// After a completed run the printer stays in place, so ReportPrinter() still reaches it; after a
// cancel it is null.
void TRgCompositeReport::Prepare() {
  if (generating_) return;
  FreePrinter();
  ownPrinter_ = std::make_unique<TRgPrinter>();
  printer_ = ownPrinter_.get();
  printer_->SetMessageTarget(messageWindow_.get());
  CreateComposite();
}

void TRgCompositeReport::PreviewXML() {
  std::unique_ptr<TRgXMLViewer> viewer = RgViewerRegistry().CreateXMLViewer();
  if (!viewer) return;
  reports_.clear();
  if (OnAddReports) OnAddReports(*this);
  if (reports_.empty()) return;
  TCustomReport* first = reports_.front();
  TRgXMLViewerOptions options;
  options.ShowThumbs = first->PrevShowThumbs;
  options.ShowSearch = first->PrevShowSearch;
  // A width or height of zero or less becomes 500, while 640 stays 640.
  options.Width = first->PreviewWidth > 0 ? first->PreviewWidth : 500;
  options.Height = first->PreviewHeight > 0 ? first->PreviewHeight : 500;
  options.Left = first->PreviewLeft;
  options.Top = first->PreviewTop;
  options.Zoom = first->Zoom();
  options.ZoomState = first->PrevInitialZoom;
  viewer->SetWindowOptions(options);
  viewer->ViewExport([this](TRgExportFilter& filter) { return ExportToFilter(filter); }, first,
                     ReportTitle.isEmpty() ? first->ReportTitle : ReportTitle, true);
}

void TRgCompositeReport::PrinterSetup() {
  TRgSystemPrinter* system = TCustomReport::DefaultSystemPrinter;
  TRgPrintDialog dialog(system);
  // An index outside the system's list leaves the current printer selected.
  if (system && PrinterSettings.PrinterIndex >= 0 && PrinterSettings.PrinterIndex < system->PrinterCount())
    system->SelectPrinter(PrinterSettings.PrinterIndex);
  dialog.MinPage = 0;
  dialog.MaxPage = 9999;
  // The real page count is known only once a document is finished: with 12 pages the dialog offers
  // 1 to 12, otherwise 0 to 9999.
  if (ownPrinter_ && ownPrinter_->Status() == TRgPrinterStatus::mpFinished) {
    dialog.MinPage = 1;
    dialog.MaxPage = ownPrinter_->PageCount();
    dialog.FromPage = 1;
    dialog.ToPage = ownPrinter_->PageCount();
  }
  dialog.Options = poPageNums | poWarning;
  dialog.SetCopies(PrinterSettings.Copies);
  // Having no system printer counts as a cancelled dialog, and the settings stay unchanged.
  if (!system || !dialog.Execute()) {
    Tag = 1;
    return;
  }
  PrinterSettings.Copies = dialog.GetCopies();
  PrinterSettings.PrinterIndex = system->PrinterIndex();
  CompositePrinterIndex = PrinterSettings.PrinterIndex;
  PrinterSettings.CustomBinCode = dialog.OutputBin;
  PrinterSettings.ExtendedDuplex = dialog.DuplexCode;
  // A code without a matching bin keeps the earlier OutputBin; the raw code is held in
  // CustomBinCode either way.
  PrinterSettings.OutputBin = RgBinOfCode(dialog.OutputBin).value_or(PrinterSettings.OutputBin);
  if (dialog.PrintRange == TPrintRange::prPageNums) {
    PrinterSettings.FirstPage = dialog.FromPage;
    PrinterSettings.LastPage = dialog.ToPage;
  } else {
    // Clears an earlier range, such as 2 to 5, which would otherwise carry over into the next job.
    PrinterSettings.FirstPage = PrinterSettings.LastPage = 0;
  }
  Tag = 0;
}

}  // namespace vandrel::reports
