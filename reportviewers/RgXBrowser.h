#pragma once

// TRgXStandardViewer: the window that shows a page document: a toolbar
// (zoom, page navigation, go to page, search, print, save, load, copy,
// close), the page image in a scroll box, a side panel with page thumbnails
// and search results, and a status bar. The document (TRgXDocument) drives it
// through TRgXMLStandardPreviewInterface, the interface the viewers register
// as GlobalXMLPreviewInterface. Print, printer setup and save only raise the
// viewed report's OnPrevXEvent, which does the work.

#include <QPointer>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include "platform/forms/Form.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/StatusBar.h"
#include "platform/forms/StdControls.h"
#include "platform/forms/StdDialogs.h"
#include "reportviewers/PreviewParts.h"
#include "reportviewers/RgXDocument.h"

class QGroupBox;
class QScrollArea;

namespace vandrel::reportviewers {

class TRgXStandardViewer;

class TRgXStandardViewer : public Form {
 public:
  explicit TRgXStandardViewer(QWidget* owner = nullptr);
  ~TRgXStandardViewer() override;

  void SetDocument(TRgXDocument* document);
  // Lets go of the document without closing it as the user would: a viewed
  // report's shown mark is cleared, a loaded document's tree stays.
  void ReleaseDocument();
  TRgXDocument* ShownDocument() const { return document_; }
  vandrel::Image* GetImage() const { return Image1; }
  void UpdateInfo();
  void SelectPage(int n);
  void ResizeThumb();
  // Asks for the search text; false when the dialog was cancelled.
  bool GetTextSearch(bool& matchCase, QString& text);
  void RgPreviewProgressUpdate(int percent);
  void RgPreviewPageAvailable() {}

  // The handlers, bound to the components.
  void ZoomFitClick();
  void ZoomToWidthClick();
  void Zoom100Click();
  void FirstPageClick();
  void PreviousPageClick();
  void NextPageClick();
  void LastPageClick();
  void GotoPageButtonClick();
  void FindButtonClick();
  void PrintSetupClick();
  void PrintClick();
  void SaveReportClick();
  void LoadReportClick();
  void CopyButtonClick();
  void ExitButtonClick();
  void FormKeyDown(QKeyEvent& event);
  void ThumbGridDrawCell(int row, const QRect& cell, QPainter& painter);
  void ThumbGridSelectCell(int row);
  void SearchResultBoxClick();
  void Image1MouseDown(int x, int y);
  void Image1MouseMove(int x, int y);

  int PageNo() const { return pageNo_; }
  int ZoomMode() const { return zoomMode_; }
  QString CaptionTitle;
  int ThumbWidth = 0;
  int ThumbHeight = 0;
  int ThumbLeftMargin = 0;
  int ThumbTopMargin = 0;

  QToolBar* ToolBar1;
  QToolButton* ZoomFit;
  QToolButton* ZoomToWidth;
  QToolButton* Zoom100;
  QToolButton* FirstPage;
  QToolButton* PreviousPage;
  QToolButton* nextpage;
  QToolButton* LastPage;
  QToolButton* GotoPageButton;
  QToolButton* FindButton;
  QToolButton* PrintSetup;
  QToolButton* Print;
  QToolButton* SaveReport;
  QToolButton* LoadReport;
  QToolButton* copybutton;
  QToolButton* cancelbutton;
  QToolButton* ExitButton;
  StatusBar* StatusBar1;
  QSplitter* Splitter1;
  QSplitter* Splitter2;
  PageControl* Tabs;
  TabSheet* TabThumbs;
  TabSheet* TabSearchResult;
  TResizeGrid* ThumbGrid;
  QGroupBox* GroupBox1;
  Label* SearchTextLabel;
  ListBox* SearchResultBox;
  QScrollArea* ScrollBox1;
  vandrel::Image* Image1;
  OpenDialog* Open1;
  PrintDialog* PrintDialog1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormResize();
  void FormClose();
  void ApplyZoom();

  TRgXDocument* document_ = nullptr;
  int zoomMode_ = 0;
  bool thumbsOn_ = false;
  bool searchOn_ = false;
  int pageNo_ = 1;
  int lastProgress_ = 0;
  bool selectingRow_ = false;
  bool closing_ = false;
  // The index entries the result list shows, by row.
  std::vector<int> results_;
};

// The interface the document drives its window through: one viewer, made
// with the interface, which closes and frees it if it is still open when the
// interface goes.
class TRgXMLStandardPreviewInterface : public TRgXMLPreviewInterface {
 public:
  TRgXMLStandardPreviewInterface();
  ~TRgXMLStandardPreviewInterface() override;
  void Show() override;
  void ShowModal() override;
  vandrel::Image* GetImageControl() override;
  void SetDocument(TRgXDocument* document) override;
  bool IsOpen() const override;
  TRgXStandardViewer* ViewerForm() const { return viewer_; }

 private:
  QPointer<TRgXStandardViewer> viewer_;
};

// The viewer's start-up registration: the standard window as the document's
// window, and the document as the viewer a report's PreviewXML opens.
void RegisterXMLDocumentViewer();
void UnregisterXMLDocumentViewer();

}  // namespace vandrel::reportviewers
