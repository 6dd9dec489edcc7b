// TCustomReport's preview runs: the preview printer, the report's window
// messages, background generation, the page-document viewer and the print
// dialog.

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "platform/os/MainThread.h"
#include "reports/RgCreateReportThread.h"
#include "reports/RgMessages.h"
#include "reports/RgPrintDialog.h"
#include "reports/RgPrinter.h"
#include "reports/RgReport.h"
#include "reports/RgViewerRegistry.h"

namespace vandrel::reports {

// Receives the preview printer's messages on the report's behalf.
class TCustomReport::TRgReportWindow : public QObject {
 public:
  explicit TRgReportWindow(TCustomReport& report) : report_(report) {}

 protected:
  bool event(QEvent* e) override {
    if (e->type() != AppMessageEvent::EventType()) return QObject::event(e);
    auto* message = static_cast<AppMessageEvent*>(e);
    mainthread::RunGuarded(
        [&] { report_.ProcessReportMessage(message->Message(), message->WParam(), message->LParam()); });
    return true;
  }

 private:
  TCustomReport& report_;
};

namespace {
// The background run's end, posted to the report's window.
constexpr int kRunEnded = kRgWmUser + 6;
}  // namespace

QObject* TCustomReport::MessageWindow() {
  if (!messageWindow_) messageWindow_ = std::make_unique<TRgReportWindow>(*this);
  return messageWindow_.get();
}

void TCustomReport::ProcessReportMessage(int message, std::intptr_t wParam, std::intptr_t lParam) {
  (void)wParam;
  switch (message) {
    case CM_RGPRINT: Print(); break;
    case CM_RGPREVIEWCLOSE: CMPreviewClose(lParam); break;
    case CM_RGPREVIEW: Preview(); break;
    case kRunEnded: BackgroundRunEnded(); break;
    default: break;
  }
}

bool TCustomReport::PreparePreviewPrinter() {
  if (previewPrinter_ && previewPrinter_->ShowingPreview()) return false;
  if (!Available()) return false;
  if (previewPrinter_) FreePreviewPrinter();
  auto printer = std::make_unique<TRgPrinter>(this);
  printer->SetDestination(TRgPrinterDestination::rgdMetafile);
  printer->SetMessageTarget(MessageWindow());
  printer->OnPrintSetup = [this](TRgPrinter&) { PrinterSetup(); };
  printer->OnExportToFilter = [this](TRgPrinter&, TRgExportFilter& filter) { ExportToFilter(filter); };
  printer->SetTitle(ReportTitle);
  if (OnPreview) printer->OnPreview = [this](TRgPrinter& p) { OnPreview(p); };
  printer->AfterPreview = [this](TRgPrinter&) {
    if (AfterPreview) AfterPreview(*this);
  };
  printerBeforePreview_ = Printer();
  previewPrinter_ = std::move(printer);
  SetReportPrinter(previewPrinter_.get());
  return true;
}

void TCustomReport::FreePreviewPrinter() {
  if (!previewPrinter_) return;
  // The window goes first: it lets go of the printer as it closes (and is
  // freed by its own close); one that refuses is freed here.
  if (QPointer<QWidget> form = previewPrinter_->PreviewForm()) {
    form->close();
    if (form && form->isVisible()) delete form.data();
  }
  if (Printer() == previewPrinter_.get()) SetReportPrinter(printerBeforePreview_);
  printerBeforePreview_ = nullptr;
  previewPrinter_.reset();
}

void TCustomReport::CMPreviewClose(std::intptr_t printer) {
  // A message of a printer freed since does not touch its successor.
  if (!previewPrinter_ || printer != reinterpret_cast<std::intptr_t>(previewPrinter_.get())) return;
  if (backgroundRun_) {
    // The printer goes once the run has let go of it.
    previewClosedDuringRun_ = true;
    Cancel();
    return;
  }
  if (previewPrinter_->ShowingPreview()) previewPrinter_->SetShowingPreview(false);
  FreePreviewPrinter();
}

void TCustomReport::StopBackgroundRun() {
  if (!thread_) return;
  // The run stops at its next record and is joined.
  Cancel();
  if (previewPrinter_) previewPrinter_->Cancel();
  thread_.reset();
  backgroundRun_ = false;
}

void TCustomReport::Prepare() {
  if (PreparePreviewPrinter()) {
    try {
      CreateReport(false);
    } catch (...) {
      FreePreviewPrinter();
      if (AfterPrepare) AfterPrepare(*this);
      throw;
    }
  }
  if (AfterPrepare) AfterPrepare(*this);
}

void TCustomReport::Preview() {
  if (previewPrinter_ && previewPrinter_->ShowingPreview()) return;
  if (CreateInBGThread) {
    PreviewIt(false);
    return;
  }
  if (!PreparePreviewPrinter()) return;
  TRgPrinter* printer = previewPrinter_.get();
  printer->Preview();
  try {
    CreateReport(false);
  } catch (...) {
    // The error ends here: the window and the printer go.
    FreePreviewPrinter();
    return;
  }
  if (Cancelled() || printer->Cancelled()) FreePreviewPrinter();
  // The window stays open on its own; the report keeps the printer until the
  // window's close message.
}

void TCustomReport::PreviewModal() {
  if (previewPrinter_ && previewPrinter_->ShowingPreview()) return;
  if (CreateInBGThread) {
    PreviewIt(true);
    return;
  }
  if (!PreparePreviewPrinter()) return;
  try {
    CreateReport(false);
  } catch (...) {
    FreePreviewPrinter();
    return;
  }
  if (Cancelled() || previewPrinter_->Cancelled()) {
    FreePreviewPrinter();
    return;
  }
  previewPrinter_->PreviewModal();
}

bool TCustomReport::StartBackgroundRun() {
  if (thread_ || !previewPrinter_) return false;
  QObject* window = MessageWindow();
  previewClosedDuringRun_ = false;
  backgroundRun_ = true;
  // The window outlives the thread (the report's destructor joins the
  // thread first); a post it has not handled by then goes with it.
  thread_ = std::make_unique<TRgCreateReportThread>(*this, [window] { PostAppMessage(kRunEnded, 0, 0, window); });
  thread_->Start();
  return true;
}

void TCustomReport::PreviewIt(bool modal) {
  if (!PreparePreviewPrinter()) return;
  TRgPrinter* printer = previewPrinter_.get();
  if (modal) {
    // The run starts from inside the modal window's loop, once the window
    // is bound to the printer and hears of every page.
    QPointer<QObject> window = MessageWindow();
    mainthread::Queue([this, window, printer] {
      if (window && previewPrinter_.get() == printer && printer->ShowingPreview()) StartBackgroundRun();
    });
    printer->PreviewModal();
  } else {
    printer->Preview();
    StartBackgroundRun();
  }
}

void TCustomReport::PrintBackground() {
  if (!Available() || (previewPrinter_ && previewPrinter_->ShowingPreview())) return;
  if (!PreparePreviewPrinter()) return;
  if (!previewPrinter_->PrintersInstalled()) {
    FreePreviewPrinter();
    return;
  }
  previewPrinter_->SetDestination(TRgPrinterDestination::rgdPrinter);
  StartBackgroundRun();
}

void TCustomReport::BackgroundRunEnded() {
  if (!thread_) return;
  // The thread has run its last line (the hand-off); the join is immediate.
  thread_->WaitFor(std::chrono::seconds(5));
  std::exception_ptr error = thread_->Error();
  thread_.reset();
  backgroundRun_ = false;
  TRgPrinter* printer = previewPrinter_.get();
  const bool cancelled = Cancelled() || (printer && printer->Cancelled());
  const bool windowGone = !printer || !printer->ShowingPreview() || previewClosedDuringRun_;
  if (!printer) return;
  if (printer->Destination() == TRgPrinterDestination::rgdPrinter || error || cancelled || windowGone) {
    FreePreviewPrinter();
  } else {
    // The window learns the final state even when the last page message
    // crossed the end of the run.
    printer->SetAvailablePages(printer->AvailablePages());
  }
  if (error) mainthread::RunGuarded([&] { std::rethrow_exception(error); });
}

bool TCustomReport::WaitForBackgroundRun(int boundMs) {
  const WaitResult result =
      WaitProcessingEvents([this] { return !backgroundRun_; }, nullptr, std::chrono::milliseconds(boundMs));
  return result == WaitResult::Done;
}

void TCustomReport::PreviewXML() {
  std::unique_ptr<TRgXMLViewer> viewer = RgViewerRegistry().CreateXMLViewer();
  if (!viewer || !Available()) return;
  TRgXMLViewerOptions options;
  options.ShowThumbs = PrevShowThumbs;
  options.ShowSearch = PrevShowSearch;
  options.Width = PreviewWidth > 0 ? PreviewWidth : 500;
  options.Height = PreviewHeight > 0 ? PreviewHeight : 500;
  options.Left = 1;
  options.Top = 1;
  options.Zoom = Zoom();
  options.ZoomState = PrevInitialZoom;
  viewer->SetWindowOptions(options);
  // Modal: the window's own loop is the wait while it is open.
  viewer->ViewReport(*this, true);
}

void TCustomReport::PrinterSetup() {
  TRgPrintDialog dialog(DefaultSystemPrinter);
  if (DefaultSystemPrinter && PrinterSettings.PrinterIndex >= 0 &&
      PrinterSettings.PrinterIndex < DefaultSystemPrinter->PrinterCount())
    DefaultSystemPrinter->SelectPrinter(PrinterSettings.PrinterIndex);
  CompositePrinterIndex = -999;
  dialog.MinPage = 0;
  dialog.MaxPage = 9999;
  if (previewPrinter_ && previewPrinter_->Status() == TRgPrinterStatus::mpFinished) {
    dialog.MinPage = 1;
    dialog.MaxPage = previewPrinter_->PageCount();
    dialog.FromPage = 1;
    dialog.ToPage = previewPrinter_->PageCount();
  }
  dialog.Options = poPageNums | poWarning;
  dialog.Orientation = Page.Orientation() == TRgOrientation::poLandscape ? 2 : 1;
  dialog.SetCopies(PrinterSettings.Copies);
  if (!DefaultSystemPrinter || !dialog.Execute()) {
    Tag = 1;
    return;
  }
  PrinterSettings.Copies = dialog.GetCopies();
  PrinterSettings.PrinterIndex = DefaultSystemPrinter->PrinterIndex();
  if (dialog.PrintRange == TPrintRange::prPageNums) {
    PrinterSettings.FirstPage = dialog.FromPage;
    PrinterSettings.LastPage = dialog.ToPage;
  } else {
    PrinterSettings.FirstPage = PrinterSettings.LastPage = 0;
  }
  const TRgOrientation orientation = dialog.Orientation == 2 ? TRgOrientation::poLandscape : TRgOrientation::poPortrait;
  Page.SetOrientation(orientation);

  TRgPrinterSettings& d = DialogPrinterSettings;
  d.CustomBinCode = dialog.OutputBin;
  d.ExtendedDuplex = dialog.DuplexCode;
  d.PrintQuality = dialog.PrintQuality;
  d.Collate = dialog.Collate;
  d.ColorOption = dialog.ColorOption;
  d.Copies = dialog.GetCopies();
  d.Orientation = orientation;
  d.FirstPage = PrinterSettings.FirstPage;
  d.LastPage = PrinterSettings.LastPage;
  d.OutputBin = RgBinOfCode(dialog.OutputBin).value_or(PrinterSettings.OutputBin);
  d.CustomPaperCode = dialog.PaperSize;
  d.PrinterIndex = PrinterSettings.PrinterIndex;
  d.Duplex = dialog.Duplex;
  Tag = 0;
}

int CompositePrinterIndex = -1;

}  // namespace vandrel::reports
