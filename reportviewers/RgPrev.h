#pragma once

// TRgStandardPreview: the window in which a report printer's pages are shown,
// also while the run still generates them: zoom, page navigation (buttons,
// keys, the wheel, a page-number prompt, thumbnails), text search, copy,
// printer setup, print, load and save of page files and export through every
// registered filter, cancel and close. The report can take over each action
// through its OnStandPrevEvent.

#include <QPointer>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/forms/Form.h"
#include "platform/forms/Menus.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/StatusBar.h"
#include "platform/forms/StdControls.h"
#include "platform/forms/StdDialogs.h"
#include "reports/RgPreview.h"
#include "reports/RgPrinter.h"
#include "reports/RgReport.h"
#include "reports/RgViewerRegistry.h"
#include "reportviewers/PreviewParts.h"

class QGroupBox;
class QPainter;

namespace vandrel::reportviewers {

// The page number an answer to the go-to prompt names: read from its start
// (blanks and a sign first, "$" or "0x" for hexadecimal) up to the first
// character that does not fit; 0 without digits or when it does not fit in
// an int.
int PageNumberFromAnswer(const QString& answer);

class TRgStandardPreview : public Form {
 public:
  // printer: the run's report printer (not owned); it must outlive the window.
  TRgStandardPreview(QWidget* owner, reports::TRgPrinter& printer);
  ~TRgStandardPreview() override;

  // Shows the window and refreshes the status bar.
  void Show();
  void UpdateInfo();
  void SelectPage(int n);
  void ResizeThumb();
  bool GetTextSearch(bool& caseSensitive, QString& text);

  // The report whose printer this window shows (none for a printer without
  // one), the status text (title or loaded file) and the orientation in use.
  reports::TCustomReport* PreviewReport() const { return previewReport_; }
  const QString& PreviewStatusText() const { return previewStatusText_; }
  reports::TRgPrinter* Printer() const { return printer_; }
  bool PageFileLoaded() const { return pageFileLoaded_; }

  // Handlers, bound to the components.
  void ZoomToFitClick();
  void ZoomToWidthClick();
  void ZoomTo100Click();
  void SpeedButton1Click();
  void N50Click(MenuItem* item);
  void FirstPageClick();
  void PrevPageClick();
  void NextPageClick();
  void LastPageClick();
  void CancelButtonClick();
  void ExitClick();
  void FormKeyDown(QKeyEvent& event);
  void ThumbGridDrawCell(int row, const QRect& cell, QPainter& painter);
  void ThumbGridSelectCell(int row);
  void RgPreviewPageAvailable(int pages);
  void RgPreviewProgressUpdate(int percent);
  // One wheel step: up (true) or down.
  void RgPreviewMouseWheel(bool up);
  void RgPreviewHyperlink(const QString& link);
  // The commands over the pages as a whole.
  void GotoPageButtonClick();
  void FindButtonClick();
  void SearchResultBoxClick();
  void copybuttonClick();
  void PrintClick();
  void PrintSetupClick();
  void SaveClick();
  void LoadClick();

  QToolBar* ToolBar1;
  QToolButton* ZoomFit;
  QToolButton* ZoomToWidth;
  QToolButton* Zoom100;
  QToolButton* SpeedButton1;
  QToolButton* FirstPage;
  QToolButton* PreviousPage;
  QToolButton* nextPage;
  QToolButton* LastPage;
  QToolButton* GotoPageButton;
  QToolButton* FindButton;
  QToolButton* copybutton;
  QToolButton* PrintSetup;
  QToolButton* Print;
  QToolButton* LoadReport;
  QToolButton* SaveReport;
  QToolButton* CancelButton;
  QToolButton* ExitButton;
  reports::TRgPreview* RgPreview;
  QSplitter* Splitter1;
  QSplitter* Splitter2;
  PageControl* Tabs;
  TabSheet* TabThumbs;
  TabSheet* TabSearchResult;
  TResizeGrid* ThumbGrid;
  QGroupBox* GroupBox1;
  Label* SearchTextLabel;
  ListBox* SearchResultBox;
  vandrel::StatusBar* StatusBar;
  PrintDialog* PrintDialog1;
  PopupMenu* Zoommenu;

  // The thumbnail metrics of the last ResizeThumb.
  int ThumbTextHeight = 0;
  int ThumbPageWidth = 0;
  int ThumbPageHeight = 0;
  int ThumbLeft = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Calls the report's hook; true when it handled the action.
  bool Hook(reports::TStandPrevEventType kind, const QString& contName);
  void FormClose();
  // The steps of building the window.
  void AddToolBarButtons();
  void BuildZoomMenu();
  void BuildPanels(QVBoxLayout& layout);
  void ConnectHandlers();
  void TakeReportSettings();
  void ShowSidePanelTabs();
  void ApplyInitialZoom();
  void SetCommandsEnabled(bool on);
  void ShowError(const QString& text);
  // Exports through the filter of extension (upper case, without dot).
  void ExportTo(const QString& fileName, const QString& extension);

  reports::TRgPrinter* printer_;
  reports::TCustomReport* previewReport_ = nullptr;
  QString previewStatusText_;
  reports::TRgOrientation orientation_ = reports::TRgOrientation::poPortrait;
  bool showThumbs_ = true;
  bool showSearch_ = true;
  reports::TRgZoomState zoomState_ = reports::TRgZoomState::rgZoomToFit;
  int lastProgress_ = 0;
  bool selectingPageRow_ = false;
  bool changingPageByKey_ = false;
  bool pageFileLoaded_ = false;
  bool closed_ = false;
};

// The preview interface the viewers register for the report engine.
class TRgStandardPreviewInterface : public reports::TRgPreviewInterface {
 public:
  QWidget* Show(reports::TRgReportPrinter& printer) override;
  QWidget* ShowModal(reports::TRgReportPrinter& printer) override;
};

}  // namespace vandrel::reportviewers
