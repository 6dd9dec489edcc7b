#pragma once

// TCustomReport and TReport: the banded report, its fonts and its bands.

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/tables/Dataset.h"
#include "reports/RgBand.h"
#include "reports/RgComponent.h"
#include "reports/RgController.h"
#include "reports/RgCtrls.h"
#include "reports/RgExport.h"
#include "reports/RgExprEnv.h"
#include "reports/RgPage.h"
#include "reports/RgPrnSu.h"
#include "reports/RgReportPrinter.h"
#include "reports/RgViewerRegistry.h"

class QWidget;

namespace vandrel::reports {

class TCustomReport;
class TRgCompositeReport;
class TRgCreateReportThread;
class TRgPrinter;

// What the standard preview window tells a report's OnStandPrevEvent.
enum class TStandPrevEventType { spOpen, spClose, spCopy, spPrint, spPrintSetup, spLoad, spSave, spCancel };
// (Sender: the preview window, the action, its control's name, var Handled):
// Handled left true skips the window's own action (open and close only
// notify).
using TRgStandPrevEvent =
    std::function<void(QObject* sender, TStandPrevEventType kind, const QString& contName, bool& handled)>;
enum class TRgFormStyle { fsNormal, fsStayOnTop };
enum class TRgWindowState { wsNormal, wsMinimized, wsMaximized };

// What the page-document viewer passes a report's OnPrevXEvent.
enum class TPrevEventType {
  etPrintButton = 0,
  etSaveButton = 1,
  etControlClick = 2,
  etLoadButton = 3,
  etPrintSetup = 4,
  etMouseOver = 5,
  etMouseOut = 6,
  etBandClick = 7,
};
// (Sender: the viewer component, the kind, control name, control text, record number).
using TRgPreviewXEvent = std::function<void(QObject* sender, TPrevEventType kind, const QString& controlName,
                                            const QString& controlText, int recordNumber)>;

enum TRgReportOption : unsigned { FirstPageHeader = 1, LastPageFooter = 2, Compression = 4 };

struct TRgReportFont {
  QString Name = QStringLiteral("Arial");
  double size = 10;  // points
};

// The switches for the standard bands; each creates or frees the report's
// first band of its type.
class TReportBands {
 public:
  explicit TReportBands(TCustomReport& report) : report_(report) {}
  // Indexes 1..7 map to Title, Page Header, Column Header, Detail, (none),
  // Page Footer, Summary.
  bool GetHasBand(int index) const;
  TRgCustomBand* GetBand(int index) const;
  void SetHasBand(int index, bool on);

  bool HasTitle() const { return GetHasBand(1); }
  bool HasPageHeader() const { return GetHasBand(2); }
  bool HasColumnHeader() const { return GetHasBand(3); }
  bool HasDetail() const { return GetHasBand(4); }
  bool HasPageFooter() const { return GetHasBand(6); }
  bool HasSummary() const { return GetHasBand(7); }
  void SetHasTitle(bool on) { SetHasBand(1, on); }
  void SetHasPageHeader(bool on) { SetHasBand(2, on); }
  void SetHasColumnHeader(bool on) { SetHasBand(3, on); }
  void SetHasDetail(bool on) { SetHasBand(4, on); }
  void SetHasPageFooter(bool on) { SetHasBand(6, on); }
  void SetHasSummary(bool on) { SetHasBand(7, on); }

 private:
  TCustomReport& report_;
};

// The report: bands and printables, a page setup, printer settings, an
// expression environment and a controller, turned into pages by a run.
// All lengths during a run are in 0.1 mm from the paper's top-left corner.
class TCustomReport : public TRgComponent {
 public:
  using ReportEvent = std::function<void(TCustomReport&)>;
  using BeforePrintEvent = std::function<void(TCustomReport&, bool&)>;

  TCustomReport();
  ~TCustomReport() override;

  TRgPage Page{this};
  TReportBands Bands{*this};
  TRgReportFont Font;
  QStringList Description;
  // The report's expression environment: PAGENUMBER, COLUMNNUMBER, REPORTTITLE.
  TRgEvEnvironment Functions;
  unsigned Options = FirstPageHeader | LastPageFooter;
  TRgPrinterSettings PrinterSettings;
  QString ReportTitle;
  bool ShowProgress = true;
  Color BackgroundColor = 0xFFFFFF;
  // Above 0: the detail loop stops once the printer's page passes it.
  int PagesInPreview = 0;
  TRgFrame Frame;
  // The most columns one band may continue over before the run gives up on
  // it (a control that never finishes would otherwise page forever).
  int MaxContinuationColumns = 10000;

  BeforePrintEvent BeforePrint;
  ReportEvent AfterPrint;
  // The page-document viewer's buttons and mouse over the report's controls.
  TRgPreviewXEvent OnPrevXEvent;
  // Set by the page-document viewer while it shows this report.
  bool PreviewShown = false;
  ReportEvent OnStartPage;
  ReportEvent OnEndPage;
  // Lets pending window messages run once per record; by default the Qt
  // event loop of the thread when there is an application object.
  std::function<void()> ProcessMessages;
  // Makes the printer a Print runs into; without one Print prints on
  // DefaultSystemPrinter, and with neither it does nothing.
  std::function<std::unique_ptr<TRgReportPrinter>()> PrinterFactory;
  // Makes the progress window Print and ExportToFilter show while ShowProgress
  // is on; without one no window is shown.
  std::function<std::unique_ptr<TRgProgressWindow>()> ProgressFactory;
  // The system printer whose paper every new report starts with; set once by
  // the program (none: the page keeps A4 or Letter). Not owned.
  static TRgSystemPrinter* DefaultSystemPrinter;
  // The name of the picture control placed directly on the report that is
  // stretched over its rectangle on every page as the page's background.
  QString BackImageControl;
  // In a composite run: the report starts on a new page instead of where the
  // previous report stopped.
  bool StartNewPageInComposite = false;

  // --- the preview window's settings ---
  TRgFormStyle PrevFormStyle = TRgFormStyle::fsNormal;
  TRgWindowState PreviewInitialState = TRgWindowState::wsNormal;
  bool PrevShowThumbs = true;
  bool PrevShowSearch = true;
  TRgZoomState PrevInitialZoom = TRgZoomState::rgZoomToFit;
  int PreviewLeft = 10;
  int PreviewTop = 10;
  // Not above 0 means 500.
  int PreviewWidth = 500;
  int PreviewHeight = 500;
  TPrevSaveType PreviewDefaultSaveType = TPrevSaveType::stRgP;
  TRgStandPrevEvent OnStandPrevEvent;
  // Preview and PreviewModal generate on a background thread while the
  // window already shows the first pages.
  bool CreateInBGThread = false;
  ReportEvent AfterPreview;
  ReportEvent AfterPrepare;
  // Replaces the standard preview window for this report's previews.
  std::function<void(TRgPrinter&)> OnPreview;
  // The last choices of PrinterSetup's dialog.
  TRgPrinterSettings DialogPrinterSettings;
  // The composite report this one runs in as its preview's carrier; none.
  TRgCompositeReport* CompositeReport = nullptr;

  // --- the form's components: bands, groups, controller bands (owned) ---
  template <typename T, typename... Args>
  T* Add(Args&&... args) {
    auto band = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = band.get();
    AdoptBand(std::move(band));
    return raw;
  }
  TRgBand* CreateBand(TRgBandType type);
  // base followed by the smallest number from 1 that no component here has.
  QString UniqueName(const QString& base) const;
  void AdoptBand(std::unique_ptr<TRgCustomBand> band);
  // Frees the band (and forgets every link to it).
  void RemoveBand(TRgCustomBand* band);
  const std::vector<std::unique_ptr<TRgCustomBand>>& Components() const { return components_; }
  // Printables placed directly on the report (page background controls).
  template <typename T, typename... Args>
  T* AddPrintable(Args&&... args) {
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = control.get();
    control->SetParent(this, nullptr);
    printables_.push_back(std::move(control));
    return raw;
  }
  const std::vector<std::unique_ptr<TRgPrintable>>& Printables() const { return printables_; }

  // Controllers placed on the report as components of their own (not owned by
  // a controller band); each hangs below its Master (the report when none is
  // set here) and runs its own header, detail and footer bands there.
  template <typename T = TRgController, typename... Args>
  T* AddController(Args&&... args) {
    auto controller = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = controller.get();
    AdoptController(std::move(controller));
    return raw;
  }
  void AdoptController(std::unique_ptr<TRgCustomController> controller);
  // Frees the controller and clears every Master link to it.
  void RemoveController(TRgCustomController* controller);
  const std::vector<std::unique_ptr<TRgCustomController>>& Controllers() const { return controllers_; }

  // The datasets the report's expressions may name: an explicit registry.
  void RegisterDataSet(const QString& name, Dataset* dataset);
  void UnregisterDataSet(Dataset* dataset);
  // What is registered, in the order of registration.
  const TRgDataSetList& RegisteredDataSets() const { return registry_; }
  // The list of the current run (none outside a run).
  TRgDataSetList* DataSetList() const { return datasetList_.get(); }

  // --- the band list ---
  const std::vector<TRgCustomBand*>& BandList() const { return bandList_; }
  void RebuildBandList();
  void RegisterBand(TRgCustomBand* band);
  void SetBandValues();
  // The first band of the type in the band list.
  TRgCustomBand* FindBand(TRgBandType type) const;
  virtual void SetControllerBands() {}
  int RotateBands = 0;

  TRgCustomController* Controller() const { return controller_.get(); }
  void SetController(std::unique_ptr<TRgCustomController> controller);
  bool GetPrintIfEmpty() const { return controller_->PrintIfEmpty; }
  virtual void SetPrintIfEmpty(bool on) { controller_->PrintIfEmpty = on; }
  void AddNotifyClient(TRgPrintable* printable) { controller_->AddNotifyClient(printable); }

  TRgUnit GetUnits() const { return Page.GetUnits(); }
  virtual void SetUnits(TRgUnit unit);
  int Zoom() const { return zoom_; }
  // Accepted from 1 to 300.
  void SetZoom(int percent);

  // --- runs ---
  void Print();

  // --- preview runs ---
  // Generates the report into a page store printer of its own (the preview
  // printer), without a window.
  void Prepare();
  // Opens the preview window and fills it; does nothing while the report's
  // preview is open. With CreateInBGThread as PreviewIt(false).
  void Preview();
  // Generates the whole report and shows it modally (with CreateInBGThread
  // as PreviewIt(true)).
  void PreviewModal();
  void PreviewModeless() { PreviewIt(false); }
  // Generates on a background thread while the window (modal or not) shows
  // the pages as they arrive.
  void PreviewIt(bool modal);
  // Prints on a background thread and returns at once; nothing without a
  // system printer.
  void PrintBackground();
  // Shows the report in the page-document viewer (until its window closes).
  void PreviewXML();
  // The print dialog: its choices go into PrinterSettings and
  // DialogPrinterSettings; Tag 0 when confirmed, 1 when cancelled.
  void PrinterSetup();
  // The preview printer, from its preparation until its preview closes.
  TRgPrinter* PreviewPrinter() const { return previewPrinter_.get(); }
  // True while a background run has the report.
  bool RunningInBackground() const { return backgroundRun_; }
  // The object the preview printer posts CM_RGPRINT, CM_RGPREVIEWCLOSE to.
  QObject* MessageWindow();
  // Bounded: processes events until the background run has ended (true) or
  // the bound passed.
  bool WaitForBackgroundRun(int boundMs);
  // Runs the report into the filter. True when the filter finished its
  // output; false when the run was cancelled or never started, and then the
  // filter discarded what it wrote (an earlier file stays).
  bool ExportToFilter(TRgExportFilter& filter);
  // One report of a composite export: runs into the composite's printer and
  // filter without starting or ending the document; false when cancelled.
  bool ExportComposite(TRgExportFilter& filter, TRgReportPrinter& printer);
  // The run itself into the current printer; composite only inside a
  // composite run.
  virtual void CreateReport(bool composite = false);
  virtual void Execute();
  // When a run is in progress: Cancelled, and the printer cancels.
  void Cancel();
  // Text extents on the screen (96 per inch) for the printable controls: the
  // width plus 1 and the line height, in pixels; 0 when the text cannot be
  // measured (no font system, as in a program without a GUI).
  int TextWidth(const TRgReportFont& font, const QString& text) const;
  int TextHeight(const TRgReportFont& font, const QString& text) const;
  // The same for a control's font, with its style.
  int TextWidth(const TRgExportFont& font, const QString& text) const;
  int TextHeight(const TRgExportFont& font, const QString& text) const;
  // Lets pending window messages run (the detail loop, once per record).
  void ProcessPendingMessages();

  TRgReportPrinter* Printer() const { return printer_; }
  // The printer the next CreateReport runs into; not owned.
  void SetReportPrinter(TRgReportPrinter* printer) { printer_ = printer; }
  // False while a run (also a background one) has the report.
  bool Available() const { return available_ && !backgroundRun_; }
  bool Cancelled() const { return cancelled_; }
  bool Exporting() const { return exportFilter_ != nullptr; }
  TRgExportFilter* ExportFilter() const { return exportFilter_; }
  bool DrawOnCanvas() const { return drawOnCanvas_; }

  // --- the page machinery, used by bands and controllers ---
  void PrintBand(TRgCustomBand* band);
  void NewPage();
  void NewColumn();
  void EndPage();
  int AvailableSpace() const;
  void ForceNewPage();
  void ForceNewColumn();
  void ResetPageFooterSize();
  void PrintPageBackground();
  // Stretches the background picture over its rectangle on the page.
  void PrintBackImage();
  // Whole 0.1 mm of one column.
  int ColumnWidth() const;
  // True while a new page or column is being opened: the bands printed then
  // (page header and footer, column header, reprinted group headers) never
  // open another one, so furniture too tall for its room cannot recurse.
  bool InPageChange() const { return pageChangeDepth_ > 0; }

  // Run state (0.1 mm).
  int PageNumber = 0;
  int CurrentColumn = 1;
  double CurrentX = 0;
  double CurrentY = -1;
  double ColumnTop = 0;
  double PageFooterSpace = 0;
  bool FinalPage = false;
  bool SkipNextForceNewPage = false;
  bool ForceNewColumnArmed = false;
  // Set by the engine's own progress and preview windows on a cancel (from
  // the main thread while a background run reads it).
  std::atomic<bool> StopRequested{false};
  // Set while a band that did not fit, or did not finish, moves on.
  bool DetailOverflow = false;
  bool CompositeRun = false;
  // When true, columns fill from the right-most column leftwards.
  static bool RightToLeftColumns;

 protected:
  void SetPrinterValues();
  // Cancels a background run and joins it: a class derived from this one
  // calls it first thing in its destructor, so the run never sees a report
  // half destroyed.
  void StopBackgroundRun();
  void SetExportFilter(TRgExportFilter* filter) { exportFilter_ = filter; }

 private:
  friend class TRgCreateReportThread;
  struct ExportRestore;
  class TRgReportWindow;
  // A new preview printer unless the current one shows a preview.
  bool PreparePreviewPrinter();
  // Closes the preview window (if any) and frees the preview printer.
  void FreePreviewPrinter();
  bool StartBackgroundRun();
  // On the main thread once the background run has ended.
  void BackgroundRunEnded();
  void CMPreviewClose(std::intptr_t printer);
  void ProcessReportMessage(int message, std::intptr_t wParam, std::intptr_t lParam);

  std::unique_ptr<TRgPrinter> previewPrinter_;
  TRgReportPrinter* printerBeforePreview_ = nullptr;
  std::unique_ptr<TRgCreateReportThread> thread_;
  std::unique_ptr<QObject> messageWindow_;
  std::atomic<bool> backgroundRun_{false};
  // The preview window closed while the background run went on.
  bool previewClosedDuringRun_ = false;
  void SetConstant(TRgEvElement* element, int value);
  // Ends the filter after a run: Finish, or Discard when it was cancelled.
  void EndExport();
  // Shows the progress window for the printer of the run when ShowProgress
  // asks for one; the window's cancel stops the run before its next record.
  std::unique_ptr<TRgProgressWindow> OpenProgress(TRgReportPrinter& printer, const QString* caption);

  std::vector<std::unique_ptr<TRgCustomBand>> components_;
  std::vector<std::unique_ptr<TRgPrintable>> printables_;
  std::vector<std::unique_ptr<TRgCustomController>> controllers_;
  std::vector<TRgCustomBand*> bandList_;
  std::unique_ptr<TRgCustomController> controller_;
  TRgDataSetList registry_;
  std::unique_ptr<TRgDataSetList> datasetList_;
  TRgExportFilter* exportFilter_ = nullptr;
  bool exportFinished_ = false;
  bool drawOnCanvas_ = true;
  TRgReportPrinter* printer_ = nullptr;
  std::atomic<bool> available_{true};
  bool cancelled_ = false;
  bool destroying_ = false;
  int zoom_ = 100;
  int pageChangeDepth_ = 0;
  // The background picture control of the current run, none without one.
  class TRgImage* backImage_ = nullptr;
  TRgEvElement* pageNumberElement_ = nullptr;
  TRgEvElement* columnNumberElement_ = nullptr;
  TRgEvElement* reportTitleElement_ = nullptr;
};

// The printer index a composite report's print dialog chose last; -999 after
// a single report's dialog.
extern int CompositePrinterIndex;

// The report the program's report forms derive from: its controller walks
// DataSet (or asks OnNeedData) with the Title band as header, the Detail band
// as detail and the Summary band as footer.
class TReport : public TCustomReport {
 public:
  TReport();
  ~TReport() override;
  TRgController& ReportController() const { return static_cast<TRgController&>(*Controller()); }
  Dataset* GetDataSet() const { return ReportController().DataSet; }
  void SetDataSet(Dataset* dataset) { ReportController().DataSet = dataset; }
  TRgController::NeedDataEvent OnNeedData;
  // 1 without an active dataset or when the count cannot be had.
  int GetRecordCount() const;
  int GetRecordNumber() const { return ReportController().DetailNumber; }
  void Execute() override;
  void SetControllerBands() override;
};

}  // namespace vandrel::reports
