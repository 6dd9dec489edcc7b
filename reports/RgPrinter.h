#pragma once

// TRgPrinter: the report printer of a run, to the system printer or into the page store.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "reports/RgMessages.h"
#include "reports/RgPageList.h"
#include "reports/RgPrnSu.h"
#include "reports/RgReportPrinter.h"

namespace vandrel {
class EmfRecorder;
}

namespace vandrel::reports {

class TCustomReport;
class TRgExportFilter;

enum class TRgPrinterDestination { rgdMetafile, rgdPrinter };

// The resolution of the page metafiles, pixels per inch.
extern int MetafileDPI;
// Set when stored pages were loaded from a page file or a stream.
extern bool PrintMetafileFromPreview;

// The output side of one report run. With the destination printer every page
// in the range FirstPage..LastPage goes to the system printer (the others are
// drawn into a discarded metafile, so numbering stays right); with the
// destination metafile every page is recorded and stored in PageList, from
// where it can be read back, printed later, saved as a page file and loaded
// again. Progress and page availability are posted (CM_RGPROGRESSUPDATE,
// CM_RGPAGEAVAILABLE) to the client object, CM_RGPRINT and CM_RGPREVIEWCLOSE
// to the report's window; with none set nothing is posted.
class TRgPrinter : public TRgReportPrinter, public TRgPrinterSettingsTarget {
 public:
  using TRgNotifyEvent = std::function<void(TRgPrinter&)>;

  // owner: the report whose printer settings (standard printer, memory limit)
  // it takes, or none. system: the system printer, none for the program's
  // (TCustomReport::DefaultSystemPrinter); not owned.
  explicit TRgPrinter(TCustomReport* owner = nullptr, TRgSystemPrinter* system = nullptr);
  ~TRgPrinter() override;

  TCustomReport* ParentReport() const { return parentReport_; }
  TRgSystemPrinter* SystemPrinter() const { return system_; }
  TPrinterSettings PrinterSettings;
  TRgPageList PageList;

  TRgPrinterDestination Destination() const { return destination_; }
  void SetDestination(TRgPrinterDestination destination) { destination_ = destination; }
  int PageNumber() const { return pageNumber_; }
  // Stores n while it lies within 1..PageCount.
  void SetPageNumber(int n);
  int AvailablePages() const { return availablePages_; }
  // 0: from the first page, to the last page.
  int FirstPage = 0;
  int LastPage = 0;
  bool ShowingPreview() const { return showingPreview_; }
  bool LoadedFromFile() const { return loadedFromFile_; }
  bool PrintersInstalled() const { return printersInstalled_; }
  // The unprintable margins in 0.1 mm (destination printer, else 0).
  int LeftWaste() const { return leftWaste_; }
  int TopWaste() const { return topWaste_; }
  int GetLeftWaste() const;
  int GetTopWaste() const;

  // The object that receives progress and page-available messages; not owned.
  // A background run posts to it while the main thread may change it: an
  // object unset here before it goes receives nothing afterwards.
  void SetClient(QObject* client);
  QObject* Client() const;
  // The report's window that receives CM_RGPRINT and CM_RGPREVIEWCLOSE.
  void SetMessageTarget(QObject* target);
  QObject* MessageTarget() const;

  TRgNotifyEvent AfterPrint;
  TRgNotifyEvent AfterPreview;
  TRgNotifyEvent OnPreview;
  TRgNotifyEvent OnPrintSetup;
  std::function<void(TRgPrinter&, TRgExportFilter&)> OnExportToFilter;

  Canvas* GetCanvas() override { return canvas_; }
  void SetProgress(int percent) override;
  void SetAvailablePages(int n);
  void SetShowingPreview(bool on);
  // Ends the preview and tells the report's window (lParam: this printer).
  void ClosePreview();
  // Cancels a busy run, drops the stored pages and the page stream; ready.
  void Cleanup();

  // Stored page n, the caller's, while busy or finished and 1 <= n <= PageCount.
  std::optional<TRgPageImage> GetPage(int n);
  // Page n and the links stored with it, straight from the page list.
  std::optional<TRgPageImage> GetPageEx(int n, std::vector<THyperlink>& links) { return PageList.GetPageEx(n, links); }
  // Adds a link to the current metafile page (none on a printer page). The
  // store keeps pages without links, so links end with their page.
  void AddHyperlink(const Rect& area, const QString& link);
  // Marks a titled place on the current page, while the run is busy.
  void AddOutline(int level, const QString& title, const Rect& area);
  // Shows the outline in tree (none detaches).
  void SetOutline(TRgOutlineTree* tree);

  // Opens the registered preview on this printer (OnPreview when set); the
  // preview's window, none when there is no preview to show.
  QWidget* Preview();
  QWidget* PreviewModal();
  QWidget* PreviewForm() const { return previewForm_; }
  // The preview interface names its window here as soon as it has made it
  // (a modal window is shown before Preview returns it).
  void SetPreviewForm(QWidget* form) { previewForm_ = form; }
  // Hands the filter to OnExportToFilter (the preview's export).
  void ExportToFilter(TRgExportFilter& filter);
  // Writes stored pages from..to into a PDF document through the registered
  // PDF writer, one picture per page. False when the run is not finished or
  // no PDF writer is registered.
  bool ExportMetafile(const QString& fileName, int from, int to);

  // Prints the stored pages (FirstPage..LastPage) on the system printer, or,
  // for a run that can print itself again, posts CM_RGPRINT to the report's
  // window. False when nothing could be printed: the run is not finished, or
  // there is no printer to print on.
  bool Print();
  // Prints stored pages from..to, each stretched over the printable page.
  // False when there is nothing to print or no printer.
  bool PrintMetafileDirect(const QString& fileName, int from, int to);
  // Saves the stored pages as a page file (finished runs only).
  void Save(const QString& fileName);
  // Replaces the stored pages by a page file's; picks the paper from page 1.
  void Load(const QString& fileName);
  void LoadFromStream(const QByteArray& bytes);
  void PrintSetup();

  bool GetCompression() const { return PageList.Compression; }

  // --- the printer and its settings ---
  int GetPrinterIndex() const override;
  void SetPrinterIndex(int index) override;
  QStringList GetPrinters() const;
  void SetPaperSize(TRgPaperSize size) override;
  void SetCopies(int copies) override;
  void SetDuplex(bool duplex) override;
  void SetOrientation(TRgOrientation orientation) override;
  void SetOutputBin(TRgBin bin) override;
  void SetTitle(const QString& title) override;
  void SetPaperWidth(int width) override;
  void SetPaperLength(int length) override;
  int GetCopies() const { return PrinterSettings.GetCopies(); }
  bool GetDuplex() const { return PrinterSettings.GetDuplex(); }
  TRgBin GetBin() const { return PrinterSettings.GetOutputBin(); }
  void SetBin(TRgBin bin) { SetOutputBin(bin); }
  std::int32_t GetPrintQuality() const { return PrinterSettings.PrintQuality; }
  void SetPrintQuality(std::int32_t value) { PrinterSettings.PrintQuality = value; }
  std::int32_t GetCollate() const { return PrinterSettings.Collate; }
  void SetCollate(std::int32_t value) { PrinterSettings.Collate = value; }
  std::int32_t GetColorOption() const { return PrinterSettings.ColorOption; }
  void SetColorOption(std::int32_t value) { PrinterSettings.ColorOption = value; }
  std::int32_t GetExtendedDuplex() const { return PrinterSettings.ExtendedDuplex; }
  void SetExtendedDuplex(std::int32_t value) { PrinterSettings.ExtendedDuplex = value; }
  bool GetUseExtendedDuplex() const { return PrinterSettings.UseExtendedDuplex; }
  void SetUseExtendedDuplex(bool on) { PrinterSettings.UseExtendedDuplex = on; }
  std::int32_t GetCustomBinCode() const { return PrinterSettings.CustomBinCode; }
  void SetCustomBinCode(std::int32_t value) { PrinterSettings.CustomBinCode = value; }
  bool GetUseCustomBinCode() const { return PrinterSettings.UseCustomBinCode; }
  void SetUseCustomBinCode(bool on) { PrinterSettings.UseCustomBinCode = on; }
  std::int32_t GetCustomPaperCode() const { return PrinterSettings.CustomPaperCode; }
  void SetCustomPaperCode(std::int32_t value) { PrinterSettings.CustomPaperCode = value; }
  bool GetUseCustomPaperCode() const { return PrinterSettings.UseCustomPaperCode; }
  void SetUseCustomPaperCode(bool on) { PrinterSettings.UseCustomPaperCode = on; }
  bool GetUseStandardPrinter() const { return PrinterSettings.UseStandardPrinter; }
  void SetUseStandardPrinter(bool on) { PrinterSettings.UseStandardPrinter = on; }
  bool GetPrintMetafile() const { return PrinterSettings.PrintMetafile; }
  void SetPrintMetafile(bool on) { PrinterSettings.PrintMetafile = on; }
  const TRgPrinterSettingsEvent& GetOnApplyPrinterSettings() const { return PrinterSettings.OnApplyPrinterSettings; }
  void SetOnApplyPrinterSettings(TRgPrinterSettingsEvent event) {
    PrinterSettings.OnApplyPrinterSettings = std::move(event);
  }
  const TRgPrinterSettingsEvent& GetOnGetPrinterSettings() const { return PrinterSettings.OnGetPrinterSettings; }
  void SetOnGetPrinterSettings(TRgPrinterSettingsEvent event) {
    PrinterSettings.OnGetPrinterSettings = std::move(event);
  }

 protected:
  double DevicePixelsPerInchX() const override;
  double DevicePixelsPerInchY() const override;
  double LeftOffset() const override { return leftWaste_; }
  double TopOffset() const override { return topWaste_; }
  void DoBeginDoc() override;
  void DoNewPage(int number) override;
  void DoEndDoc() override;
  void DoAbortDoc() override;

 private:
  bool CurrentPageOK() const;
  void CreateMetafileCanvas();
  void CreatePrinterCanvas();
  // Completes the open metafile page; stores it unless discard.
  void CloseMetafilePage(bool store);
  void PrinterFactors();
  void TakeWaste();
  void ApplyToSystemPrinter();
  // Throws the system printer's reason why the job did not begin.
  [[noreturn]] void ThrowJobError() const;
  void Post(const QPointer<QObject>& target, int message, std::intptr_t wParam, std::intptr_t lParam);
  // Reads the stored pages through readPages and makes them this printer's.
  void LoadPages(const std::function<void()>& readPages, bool fourMillimetreSteps);
  void PickPaperFromFirstPage(bool fourMillimetreSteps);
  // The size stored pages are stretched to on the printer, device pixels.
  void PrinterPageSize(double& width, double& height);
  int PaperWidthValue() const;
  int PaperLengthValue() const;

  TCustomReport* parentReport_ = nullptr;
  TRgSystemPrinter* system_ = nullptr;
  TRgPrinterDestination destination_ = TRgPrinterDestination::rgdMetafile;
  int pageNumber_ = 0;
  std::atomic<int> availablePages_{0};
  bool showingPreview_ = false;
  bool loadedFromFile_ = false;
  bool printersInstalled_ = false;
  int leftWaste_ = 0;
  int topWaste_ = 0;
  Canvas* canvas_ = nullptr;
  std::unique_ptr<EmfRecorder> pageMetafile_;
  std::optional<std::vector<THyperlink>> hyperlinks_;
  QPointer<QWidget> previewForm_;
  mutable std::mutex targetLock_;
  QPointer<QObject> client_;
  QPointer<QObject> messageTarget_;
};

// The printer of reports that have none of their own, made on first use.
TRgPrinter& RgPrinter();

}  // namespace vandrel::reports
