/*
 * Runs a report's pages either straight into a system print job or into metafiles kept in
 * PageList, from which they are previewed, exported, saved or printed later. A run goes through
 * DoBeginDoc, DoNewPage for each page, and DoEndDoc or DoAbortDoc; in between canvas_ points at
 * the open page, owned by the recorder or the job. Stored pages can be read while the status is
 * busy or finished, and loading a file leads to that same finished state. Progress and finished
 * pages are posted to the client under a lock, and Cleanup drops everything and returns to ready.
 */
#include "reports/RgPrinter.h"

#include <QCoreApplication>
#include <cmath>

#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/EmfRecords.h"
#include "platform/os/MainThread.h"
#include "reports/Rg5const.h"
#include "reports/RgExport.h"
#include "reports/RgPage.h"
#include "reports/RgReport.h"
#include "reports/RgViewerRegistry.h"

namespace vandrel::reports {

// Read anew for each recorded page, so a change during a run gives the following pages another
// pixel size.
int MetafileDPI = 96;
bool PrintMetafileFromPreview = false;

namespace {

constexpr double kScreenFactor = kRgScreenPixelsPerInch / 254;

// Converts pixels per inch to pixels per 0.1 mm: 600 gives about 2.36. Below 25.4 pixels per inch,
// as with a resolution of 0, the screen's factor stands in, which also keeps later divisions off
// zero.
double FactorOf(int pixelsPerInch) {
  const double factor = pixelsPerInch / 254.0;
  return factor < 0.1 ? kScreenFactor : factor;
}

// Handlers run inside this call, so a Cancel click can take effect in the middle of a print.
// Without an application object there is no event queue to serve.
void ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// The named paper sizes a loaded page is matched against: Letter to E sheet.
constexpr int kFirstMatchedPaper = 1;
constexpr int kLastMatchedPaper = 26;

}  // namespace

TRgPrinter::TRgPrinter(TCustomReport* owner, TRgSystemPrinter* system)
    : parentReport_(owner), system_(system ? system : TCustomReport::DefaultSystemPrinter) {
  // A snapshot of whether there is a printer; SetPrinterIndex takes it again.
  printersInstalled_ = system_ != nullptr && system_->PrinterCount() > 0;
  if (owner) {
    PrinterSettings.UseStandardPrinter = owner->PrinterSettings.UseStandardprinter;
    PrinterSettings.MemoryLimit = owner->PrinterSettings.MemoryLimit;
  }
  if (printersInstalled_) PrinterSettings.SetPrinter(system_);
  topWaste_ = PrinterSettings.GetTopOffset();
  leftWaste_ = PrinterSettings.GetLeftOffset();
}

// A busy run is cancelled and its open job aborted before the members go.
TRgPrinter::~TRgPrinter() {
  if (Status() != TRgPrinterStatus::mpReady) Cleanup();
}

// The unprintable margin counts for paper alone; pages for other destinations are measured from
// the sheet's edge.
int TRgPrinter::GetLeftWaste() const {
  return destination_ == TRgPrinterDestination::rgdPrinter ? PrinterSettings.GetLeftOffset() : 0;
}

int TRgPrinter::GetTopWaste() const {
  return destination_ == TRgPrinterDestination::rgdPrinter ? PrinterSettings.GetTopOffset() : 0;
}

double TRgPrinter::DevicePixelsPerInchX() const {
  return destination_ == TRgPrinterDestination::rgdPrinter ? PrinterSettings.GetPixelsPerX() : kRgScreenPixelsPerInch;
}

double TRgPrinter::DevicePixelsPerInchY() const {
  return destination_ == TRgPrinterDestination::rgdPrinter ? PrinterSettings.GetPixelsPerY() : kRgScreenPixelsPerInch;
}

// Takes the pointer member by reference so that it is read under the lock; a copy made by the
// caller would be read before it.
void TRgPrinter::Post(const QPointer<QObject>& target, int message, std::intptr_t wParam, std::intptr_t lParam) {
  // Only ever to the object named: an untargeted post would reach the
  // program's own handler of the message number. Under the lock, so the
  // target cannot go between the check and the post.
  std::lock_guard guard(targetLock_);
  if (QObject* object = target.data()) PostAppMessage(message, wParam, lParam, object);
}

void TRgPrinter::SetClient(QObject* client) {
  std::lock_guard guard(targetLock_);
  client_ = client;
}

// The lock ends with the return, so the pointer says nothing about how long the object stays
// alive.
QObject* TRgPrinter::Client() const {
  std::lock_guard guard(targetLock_);
  return client_.data();
}

void TRgPrinter::SetMessageTarget(QObject* target) {
  std::lock_guard guard(targetLock_);
  messageTarget_ = target;
}

QObject* TRgPrinter::MessageTarget() const {
  std::lock_guard guard(targetLock_);
  return messageTarget_.data();
}

void TRgPrinter::SetProgress(int percent) {
  TRgReportPrinter::SetProgress(percent);
  Post(client_, CM_RGPROGRESSUPDATE, percent, 0);
}

// Counts pages that are complete: DoNewPage reports the page before the one it opens, and DoEndDoc
// the last.
void TRgPrinter::SetAvailablePages(int n) {
  availablePages_ = n;
  Post(client_, CM_RGPAGEAVAILABLE, n, 0);
}

void TRgPrinter::SetPageNumber(int n) {
  if (pageNumber_ >= 1 && pageNumber_ <= PageCount()) pageNumber_ = n;
}

// Acts just on the change from on to off; switching off twice does not call AfterPreview again.
// The flag is still on while that handler runs.
void TRgPrinter::SetShowingPreview(bool on) {
  if (showingPreview_ && !on) {
    if (Status() == TRgPrinterStatus::mpBusy) Cancel();
    if (AfterPreview) AfterPreview(*this);
  }
  showingPreview_ = on;
}

void TRgPrinter::ClosePreview() {
  SetShowingPreview(false);
  Post(messageTarget_, CM_RGPREVIEWCLOSE, 0, reinterpret_cast<std::intptr_t>(this));
}

// --- the run -----------------------------------------------------------------

int TRgPrinter::PaperWidthValue() const {
  // Width and length are held for the upright sheet, so landscape swaps them: 2100 by 2970 is laid
  // out as 2970 wide.
  return GetOrientation() == TRgOrientation::poLandscape ? GetPaperLength() : GetPaperWidth();
}

int TRgPrinter::PaperLengthValue() const {
  return GetOrientation() == TRgOrientation::poLandscape ? GetPaperWidth() : GetPaperLength();
}

void TRgPrinter::TakeWaste() {
  leftWaste_ = GetLeftWaste();
  topWaste_ = GetTopWaste();
}

void TRgPrinter::PrinterFactors() {
  SetFactors(FactorOf(PrinterSettings.GetPixelsPerX()), FactorOf(PrinterSettings.GetPixelsPerY()));
}

void TRgPrinter::ApplyToSystemPrinter() {
  if (!printersInstalled_) return;
  // The report's wishes (copied into Settings before the run) and the
  // paper of its page.
  if (Settings.PrinterIndex != -1) SetPrinterIndex(Settings.PrinterIndex);
  PrinterSettings.SetCopies(Settings.Copies);
  PrinterSettings.SetDuplex(Settings.Duplex);
  PrinterSettings.SetOutputBin(Settings.OutputBin);
  PrinterSettings.PrintQuality = Settings.PrintQuality != 0 ? Settings.PrintQuality : PrinterSettings.PrintQuality;
  PrinterSettings.SetPaperSize(GetPaperSize());
  PrinterSettings.SetPaperWidth(GetPaperWidth());
  PrinterSettings.SetPaperLength(GetPaperLength());
  PrinterSettings.SetOrientation(GetOrientation());
  PrinterSettings.SetTitle(Title());
  PrinterSettings.ApplySettings();
  // The offsets and resolution of the paper as now laid out.
  const auto paper = PrinterSettings.PaperSize;
  // Reading the settings back can replace the measures. A custom or default paper has no named
  // size to recover them from, so they are saved here and restored below; a named size keeps what
  // the printer reports.
  const int width = PrinterSettings.PaperWidth, length = PrinterSettings.PaperLength;
  PrinterSettings.GetPrinterSettings();
  if (paper == TRgPaperSize::Custom || paper == TRgPaperSize::Default) {
    PrinterSettings.PaperWidth = width;
    PrinterSettings.PaperLength = length;
  }
}

void TRgPrinter::DoBeginDoc() {
  canvas_ = nullptr;
  pageMetafile_.reset();
  hyperlinks_.reset();
  availablePages_ = 0;
  // Zero means that no page is open yet, which keeps the first DoNewPage from closing and
  // announcing one.
  pageNumber_ = 0;
  // A limit of 0 in Settings leaves the one already set on the printer.
  if (Settings.FirstPage != 0) FirstPage = Settings.FirstPage;
  if (Settings.LastPage != 0) LastPage = Settings.LastPage;
  if (destination_ == TRgPrinterDestination::rgdPrinter) {
    // Fails before a job exists. The job itself opens later, with the first page inside the
    // printed range.
    if (!printersInstalled_) {
      const QString why = system_ ? system_->Unavailable() : QString();
      throw ERgPrintError(why.isEmpty() ? QStringLiteral("No printer is installed to print on") : why);
    }
    // Margins and factors depend on the chosen printer and paper, so the settings have to be
    // applied before either is taken.
    ApplyToSystemPrinter();
    TakeWaste();
    PrinterFactors();
  } else {
    TakeWaste();
    PageList.SetStream(std::make_unique<TRgStream>(PrinterSettings.MemoryLimit));
    PageList.Clear();
    PageList.Compression = Compression();
    SetFactors(kScreenFactor, kScreenFactor);
  }
}

// A limit below 1 is open: 2 and 0 accept page counts from 2 up, 2 and 4 accept 2, 3 and 4.
bool TRgPrinter::CurrentPageOK() const {
  return (FirstPage < 1 || PageCount() >= FirstPage) && (LastPage < 1 || PageCount() <= LastPage);
}

// At 96 pixels per inch the factor is 0.378, so a sheet 2100 wide in 0.1 mm is about 794 pixels.
// Printer runs come here too for pages outside the range: the report still needs a canvas to draw
// on.
void TRgPrinter::CreateMetafileCanvas() {
  SetFactors(MetafileDPI / 254.0, MetafileDPI / 254.0);
  pageMetafile_ =
      std::make_unique<EmfRecorder>(XSize(PaperWidthValue()), YSize(PaperLengthValue()), MetafileDPI, MetafileDPI);
  canvas_ = pageMetafile_.get();
  hyperlinks_.emplace();
}

// BeginJob brings the first page with it, so NewJobPage is for the pages after that.
void TRgPrinter::CreatePrinterCanvas() {
  if (system_->JobOpen()) {
    system_->NewJobPage();
  } else if (!system_->BeginJob(Title())) {
    ThrowJobError();
  }
  canvas_ = system_->JobCanvas();
  // Set for each page, since a skipped page before this one has left the metafile's factors in
  // place.
  PrinterFactors();
}

void TRgPrinter::CloseMetafilePage(bool store) {
  // Cleared first, as it may point into the recorder destroyed below. With no recording open
  // nothing else happens, so callers need not check.
  canvas_ = nullptr;
  if (!pageMetafile_) return;
  const TRgPageImage page = pageMetafile_->Finish();
  pageMetafile_.reset();
  hyperlinks_.reset();
  if (store) PageList.AddPage(page);
}

// The previous page has to be closed before the next canvas replaces it. Pages dropped from a
// printer run are counted as available too.
void TRgPrinter::DoNewPage(int number) {
  if (pageNumber_ > 0) {
    // A metafile page is stored, or dropped when it lay outside the printed
    // range; a printer page stays with the job.
    if (pageMetafile_) CloseMetafilePage(destination_ == TRgPrinterDestination::rgdMetafile);
    canvas_ = nullptr;
    SetAvailablePages(availablePages_ + 1);
  }
  pageNumber_ = number;
  if (destination_ == TRgPrinterDestination::rgdPrinter && CurrentPageOK())
    CreatePrinterCanvas();
  else
    CreateMetafileCanvas();
}

void TRgPrinter::DoEndDoc() {
  if (destination_ == TRgPrinterDestination::rgdPrinter) {
    // A recording still open here belongs to a last page outside the range.
    if (pageMetafile_) CloseMetafilePage(false);
    if (system_ && system_->JobOpen()) {
      system_->EndJob();
      // A job the printer did not take is no print.
      if (!system_->JobError().isEmpty()) throw ERgPrintError(system_->JobError());
    }
  } else if (PageCount() > 0) {
    CloseMetafilePage(true);
  }
  canvas_ = nullptr;
  SetAvailablePages(availablePages_ + 1);
  // Pending events are handled before the page list is finished or AfterPrint is called. A job
  // error thrown above skips all of this.
  ProcessMessages();
  if (destination_ == TRgPrinterDestination::rgdMetafile)
    PageList.Finish();
  else if (AfterPrint)
    AfterPrint(*this);
}

void TRgPrinter::DoAbortDoc() {
  if (destination_ == TRgPrinterDestination::rgdPrinter) {
    if (system_ && system_->JobOpen()) system_->AbortJob();
    // Needed even without a recording, because it clears canvas_, which may still point into the
    // aborted job.
    CloseMetafilePage(false);
  } else {
    // An export keeps no half page; a printed run keeps what it drew.
    CloseMetafilePage(!(parentReport_ && parentReport_->Exporting()));
  }
}

// The job is aborted while the status still says busy; ready comes last, and from then on GetPage
// returns nothing.
void TRgPrinter::Cleanup() {
  if (Status() == TRgPrinterStatus::mpBusy) {
    Cancel();
    if (destination_ == TRgPrinterDestination::rgdPrinter && system_ && system_->JobOpen()) system_->AbortJob();
  }
  canvas_ = nullptr;
  pageMetafile_.reset();
  hyperlinks_.reset();
  PageList.SetStream(nullptr);
  PageList.Clear();
  SetStatus(TRgPrinterStatus::mpReady);
}

// Pages count from 1. They can be fetched during the run, which lets a preview follow it.
std::optional<TRgPageImage> TRgPrinter::GetPage(int n) {
  const bool running = Status() == TRgPrinterStatus::mpBusy || Status() == TRgPrinterStatus::mpFinished;
  if (!running || n < 1 || n > PageCount()) return std::nullopt;
  return PageList.GetPage(n);
}

// Links are collected while a page is being recorded; on a page drawn straight to the printer they
// are dropped.
void TRgPrinter::AddHyperlink(const Rect& area, const QString& link) {
  if (hyperlinks_) hyperlinks_->emplace_back(area, link);
}

void TRgPrinter::AddOutline(int level, const QString& title, const Rect& area) {
  if (Status() == TRgPrinterStatus::mpBusy) PageList.AddOutline(level, title, area, pageNumber_);
}

void TRgPrinter::SetOutline(TRgOutlineTree* tree) { PageList.Outline().SetTreeNodes(tree); }

QWidget* TRgPrinter::Preview() {
  // The handler replaces the registered preview altogether. What is returned is whatever
  // previewForm_ holds afterwards, null included.
  if (OnPreview) {
    OnPreview(*this);
    return previewForm_;
  }
  if (TRgPreviewInterface* preview = RgViewerRegistry().PreviewInterface(TRgPreviewKind::Standard))
    previewForm_ = preview->Show(*this);
  return previewForm_;
}

QWidget* TRgPrinter::PreviewModal() {
  if (OnPreview) {
    OnPreview(*this);
    return previewForm_;
  }
  if (TRgPreviewInterface* preview = RgViewerRegistry().PreviewInterface(TRgPreviewKind::Standard))
    previewForm_ = preview->ShowModal(*this);
  return previewForm_;
}

void TRgPrinter::ExportToFilter(TRgExportFilter& filter) {
  if (OnExportToFilter) OnExportToFilter(*this, filter);
}

// In device pixels. A custom width of 2100 at 600 pixels per inch gives 2100 * 600 / 254, about
// 4961, in place of the device's own page width.
void TRgPrinter::PrinterPageSize(double& width, double& height) {
  const TRgSystemPrinter::DeviceCaps caps = system_->GetDeviceCaps();
  width = caps.pageWidth;
  height = caps.pageHeight;
  if (PrinterSettings.GetPaperSize() == TRgPaperSize::Custom) {
    width = PrinterSettings.PaperWidth * caps.logPixelsX / 254.0;
    height = PrinterSettings.PaperLength * caps.logPixelsY / 254.0;
  }
}

bool TRgPrinter::ExportMetafile(const QString& fileName, int from, int to) {
  if (Status() != TRgPrinterStatus::mpFinished) return false;
  std::unique_ptr<TRgExportFilter> filter = RgViewerRegistry().CreateDocumentWriter(QStringLiteral("PDF"), fileName);
  if (!filter) return false;
  // No report runs this export: the pictures are in this printer's pixels.
  filter->Owner = nullptr;
  filter->ReportRgPrinter = this;
  // A filter's paper is in 0.1 mm, whatever the printer's resolution.
  filter->Start(PaperWidthValue(), PaperLengthValue(), nullptr);
  try {
    for (int i = from; i <= to; ++i) {
      std::optional<TRgPageImage> page = GetPage(i);
      if (!page) continue;
      // As in a report run, each page opens with NewPage.
      filter->NewPage();
      TRgGraphic picture;
      picture.kind = TRgGraphicKind::rgkPicture;
      // The header's bounds include their last pixel, so a right bound of 793 means a width of
      // 794.
      if (const std::optional<emf::Header> header = emf::ReadHeader(*page))
        picture.bounds = Rect{0, 0, header->boundsRight + 1, header->boundsBottom + 1};
      // This constructor copies the bytes, so the picture does not depend on the page, which goes
      // at the end of the round.
      picture.emf = QByteArray(reinterpret_cast<const char*>(page->data()), static_cast<qsizetype>(page->size()));
      picture.stretch = true;
      filter->AcceptGraphic(0, 0, picture);
    }
  } catch (...) {
    // An earlier file of that name stays as it was.
    filter->Discard();
    throw;
  }
  filter->Finish();
  return true;
}

// --- stored pages ------------------------------------------------------------

bool TRgPrinter::Print() {
  // A finished run with a message target hands the printing over to it: true then means that the
  // request was posted, not that paper came out. Loaded pages, or PrintMetafile, take the way
  // below and print from the store.
  if (MessageTarget() && !loadedFromFile_ && !PrinterSettings.PrintMetafile &&
      Status() == TRgPrinterStatus::mpFinished) {
    Post(messageTarget_, CM_RGPRINT, 0, 0);
    return true;
  }
  if (Status() != TRgPrinterStatus::mpFinished || !printersInstalled_) return false;
  ClearCancelled();
  const bool showProgress = parentReport_ && parentReport_->ShowProgress && parentReport_->ProgressFactory;

  // Clears away a job left open, so that BeginJob starts a new one.
  system_->AbortJob();
  PrinterSettings.SetTitle(Title());
  PrinterSettings.ApplySettings();
  PrinterSettings.GetPrinterSettings();
  if (!system_->BeginJob(Title())) ThrowJobError();

  // A limit of 0 stands for the first or the last stored page.
  const int first = FirstPage != 0 ? FirstPage : 1;
  const int last = LastPage != 0 ? LastPage : PageCount();

  std::unique_ptr<TRgProgressWindow> window;
  if (showProgress) window = parentReport_->ProgressFactory();
  // The window goes and the job ends on every way out.
  struct Finally {
    TRgPrinter& printer;
    std::unique_ptr<TRgProgressWindow>& window;
    // Does its work when an exception leaves the function; after a normal end the window is
    // already reset and the job closed. It is declared after the window, so it runs while the
    // window still exists.
    ~Finally() {
      if (window) {
        printer.SetProgressWindow(nullptr);
        window->Close();
      }
      if (printer.system_->JobOpen()) printer.system_->EndJob();
    }
  } finally{*this, window};
  if (window) {
    window->OnCancel = [this] { Cancel(); };
    window->Show(RgLoadStr(srgPrintingProgress));
    SetProgressWindow(window.get());
  }

  const TRgSystemPrinter::DeviceCaps caps = system_->GetDeviceCaps();
  for (int i = first; i <= last; ++i) {
    // Lets a click on Cancel through; the flag it sets is tested once this page is drawn.
    ProcessMessages();
    // For pages 2 to 5, page 3 gives 2 / 4 * 100 = 50 percent.
    if (window) SetProgress(RgRound(static_cast<double>(i - first + 1) / (last - first + 1) * 100));
    SetPageNumber(i);
    if (std::optional<TRgPageImage> page = GetPage(i)) {
      if (parentReport_) {
        const double width = parentReport_->Page.Stored(TRgPage::kWidth);
        const double length = parentReport_->Page.Stored(TRgPage::kLength);
        const double px = PrinterSettings.GetPixelsPerX() / 254.0, py = PrinterSettings.GetPixelsPerY() / 254.0;
        const double lo = PrinterSettings.GetLeftOffset(), to = PrinterSettings.GetTopOffset();
        // The device's origin lies inside the paper's edge, so the page is shifted back by the
        // margins. At 600 pixels per inch with a left margin of 42 (4.2 mm), a width of 2100 runs
        // from -99 to 4861, the full 4960 pixels of the sheet.
        system_->DrawMetafile(*page, -RgRound(lo * px), -RgRound(to * py), RgRound((width - lo) * px),
                              RgRound((length - to) * py));
      } else {
        system_->DrawMetafile(*page, 0, 0, caps.pageWidth, caps.pageHeight);
      }
    }
    if (Cancelled()) {
      system_->AbortJob();
      break;
    }
    // No new page after the last one, which would add a blank sheet.
    if (i < last) system_->NewJobPage();
  }
  if (system_->JobOpen()) {
    system_->EndJob();
    if (!system_->JobError().isEmpty()) throw ERgPrintError(system_->JobError());
  }
  // The window is gone before AfterPrint runs, and the reset leaves the guard above nothing to
  // close.
  if (window) {
    SetProgressWindow(nullptr);
    window->Close();
    window.reset();
  }
  if (parentReport_ && parentReport_->AfterPrint) parentReport_->AfterPrint(*parentReport_);
  return true;
}

bool TRgPrinter::PrintMetafileDirect(const QString& fileName, int from, int to) {
  (void)fileName;  // the pages come from the store, not from the file
  if (Status() != TRgPrinterStatus::mpFinished || !printersInstalled_) return false;
  if (!system_->BeginJob(Title())) ThrowJobError();
  double width = 0, height = 0;
  PrinterPageSize(width, height);
  for (int i = from; i <= to; ++i) {
    if (std::optional<TRgPageImage> page = GetPage(i))
      system_->DrawMetafile(*page, 0, 0, RgRound(width), RgRound(height));
    // A number without a stored page still takes up a sheet, so the printed count follows the
    // range asked for.
    if (i < to) system_->NewJobPage();
  }
  system_->EndJob();
  if (!system_->JobError().isEmpty()) throw ERgPrintError(system_->JobError());
  return true;
}

void TRgPrinter::Save(const QString& fileName) {
  if (Status() == TRgPrinterStatus::mpFinished) PageList.SaveToFile(fileName);
}

void TRgPrinter::Load(const QString& fileName) {
  // A file is matched to the nearest paper size, a stream to exact steps of 4 mm.
  LoadPages([&] { PageList.LoadFromFile(fileName); }, false);
}

void TRgPrinter::LoadFromStream(const QByteArray& bytes) {
  LoadPages([&] { PageList.LoadFromStream(bytes); }, true);
}

void TRgPrinter::LoadPages(const std::function<void()>& readPages, bool fourMillimetreSteps) {
  if (Status() != TRgPrinterStatus::mpReady) Cleanup();
  try {
    readPages();
  } catch (...) {
    // A damaged file leaves no half-read store behind; the caller gets the error.
    PageList.SetStream(nullptr);
    PageList.Clear();
    throw;
  }
  SetPageCount(PageList.PageCount());
  // Has to come before the paper is picked, since that divides the page's pixels by this factor.
  SetFactors(kScreenFactor, kScreenFactor);
  if (PageCount() > 0) PickPaperFromFirstPage(fourMillimetreSteps);
  SetStatus(TRgPrinterStatus::mpFinished);
  // PrintSetup does nothing for loaded pages from here on, and loadedFromFile_ makes Print draw
  // the stored pages instead of posting a request.
  OnPrintSetup = nullptr;
  loadedFromFile_ = true;
  PrintMetafileFromPreview = true;
}

// Works out paper size and orientation from the first page's bounds. An unreadable page or header
// leaves both as they are.
void TRgPrinter::PickPaperFromFirstPage(bool fourMillimetreSteps) {
  const std::optional<TRgPageImage> page = PageList.GetPage(1);
  if (!page) return;
  const std::optional<emf::Header> header = emf::ReadHeader(*page);
  if (!header) return;
  const double width = header->boundsRight - header->boundsLeft + 1;
  const double height = header->boundsBottom - header->boundsTop + 1;
  // With no printer chosen, every size counts as supported.
  auto supported = [this](TRgPaperSize size) {
    return PrinterSettings.GetPrinter() == nullptr || PrinterSettings.GetPaperSizeSupported(size);
  };
  if (!fourMillimetreSteps) {
    // The nearest size in whole millimetres; the first of equals.
    int w = static_cast<int>(std::trunc(width / XFactor() / 10));
    int l = static_cast<int>(std::trunc(height / XFactor() / 10));
    // The paper table is matched upright, so the shorter side has to be w. At 96 pixels per inch,
    // 1123 by 794 pixels give 297 by 210 mm, swapped to 210 by 297 and marked landscape.
    if (l < w) {
      SetOrientation(TRgOrientation::poLandscape);
      std::swap(w, l);
    } else {
      SetOrientation(TRgOrientation::poPortrait);
    }
    int best = 32000;
    std::optional<TRgPaperSize> chosen;
    for (int i = kFirstMatchedPaper; i <= kLastMatchedPaper; ++i) {
      const auto size = static_cast<TRgPaperSize>(i);
      const auto metrics = cRgPaperSizeMetrics(size);
      if (!metrics) continue;
      // Both differences add up: for 210 by 297, Letter at 215.9 by 279.4 mm scores 5 + 18 = 23
      // and A4 scores 0.
      const int distance = std::abs(static_cast<int>(std::trunc(metrics->width)) - w) +
                           std::abs(static_cast<int>(std::trunc(metrics->length)) - l);
      if (distance < best) {
        best = distance;
        chosen = size;
      }
    }
    // An unsupported nearest size is not replaced by the next best: the paper stays, while the
    // orientation is already set.
    if (chosen && supported(*chosen)) SetPaperSize(*chosen);
    return;
  }
  // Exact matches in steps of 4 mm, either way round; a later match wins.
  const int a = RgRound(std::trunc(width / XFactor() / 40));
  // At 96 pixels per inch, 794 by 1123 pixels give 52 and 74 steps, which is also what A4 gives:
  // 210 / 4 and 297 / 4, cut to whole numbers.
  const int b = RgRound(std::trunc(height / XFactor() / 40));
  bool matched = false;
  for (int i = kFirstMatchedPaper; i <= kLastMatchedPaper; ++i) {
    const auto size = static_cast<TRgPaperSize>(i);
    const auto metrics = cRgPaperSizeMetrics(size);
    if (!metrics) continue;
    const int ta = RgRound(std::trunc(metrics->width / 4)), tb = RgRound(std::trunc(metrics->length / 4));
    if (a == ta && b == tb) {
      // A match with an unsupported size still decides the orientation.
      if (supported(size)) SetPaperSize(size);
      SetOrientation(TRgOrientation::poPortrait);
      matched = true;
    } else if (a == tb && b == ta) {
      if (supported(size)) SetPaperSize(size);
      SetOrientation(TRgOrientation::poLandscape);
      matched = true;
    }
  }
  // Without a match the shape alone decides, and the paper size stays.
  if (!matched) SetOrientation(b < a ? TRgOrientation::poLandscape : TRgOrientation::poPortrait);
}

// The printer's own reason comes first; the general text fills in when it gives none.
void TRgPrinter::ThrowJobError() const {
  const QString reason = system_->JobError();
  throw ERgPrintError(reason.isEmpty() ? QStringLiteral("The printer cannot start the print job \"%1\"").arg(Title())
                                       : reason);
}

void TRgPrinter::PrintSetup() {
  if (OnPrintSetup) OnPrintSetup(*this);
}

// --- printer choice and settings --------------------------------------------

int TRgPrinter::GetPrinterIndex() const { return system_ ? system_->PrinterIndex() : -1; }

QStringList TRgPrinter::GetPrinters() const { return system_ ? system_->PrinterNames() : QStringList(); }

void TRgPrinter::SetPrinterIndex(int index) {
  // Printers may have come or gone since construction, so this is looked up before the index is
  // judged. The standard printer setting blocks any choice.
  printersInstalled_ = system_ != nullptr && system_->PrinterCount() > 0;
  if (!printersInstalled_ || PrinterSettings.UseStandardPrinter || index == -1 || index == GetPrinterIndex()) return;
  system_->SelectPrinter(index);
  PrinterSettings.GetPrinterSettings();
}

// Written in two places, here and in the setters below: a run takes the base class's values, while
// printing stored pages applies PrinterSettings directly.
void TRgPrinter::SetPaperSize(TRgPaperSize size) {
  TRgReportPrinter::SetPaperSize(size);
  PrinterSettings.SetPaperSize(size);
}

void TRgPrinter::SetOrientation(TRgOrientation orientation) {
  TRgReportPrinter::SetOrientation(orientation);
  PrinterSettings.SetOrientation(orientation);
}

void TRgPrinter::SetTitle(const QString& title) {
  TRgReportPrinter::SetTitle(title);
  PrinterSettings.SetTitle(title);
}

void TRgPrinter::SetPaperWidth(int width) {
  TRgReportPrinter::SetPaperWidth(width);
  PrinterSettings.SetPaperWidth(width);
}

void TRgPrinter::SetPaperLength(int length) {
  TRgReportPrinter::SetPaperLength(length);
  PrinterSettings.SetPaperLength(length);
}

// Kept in PrinterSettings alone; a run to the printer overwrites it with Settings.Copies.
void TRgPrinter::SetCopies(int copies) { PrinterSettings.SetCopies(copies); }
void TRgPrinter::SetDuplex(bool duplex) { PrinterSettings.SetDuplex(duplex); }
void TRgPrinter::SetOutputBin(TRgBin bin) { PrinterSettings.SetOutputBin(bin); }

TRgPrinter& RgPrinter() {
  // Built on the first call and kept until the program ends. The constructor looks at the system
  // printer at that moment, so one has to be in place by then.
  static const std::unique_ptr<TRgPrinter> printer = std::make_unique<TRgPrinter>();
  return *printer;
}

}  // namespace vandrel::reports
