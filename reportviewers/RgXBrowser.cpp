/*
 * Shows a report document in a preview window and connects that window to the report engine.
 * Buttons, page keys, thumbnails and search results lead to SelectPage or a zoom method, which ask
 * the document to change page or scale and then refresh the status bar. SetDocument must come
 * first: without a document the handlers do nothing. The window refers to the document without
 * owning it, and the closing flag ensures that the two are separated once. The preview interface
 * owns the window, which may also free itself when closed, and the registration functions install
 * the factories for both.
 */
#include "reportviewers/RgXBrowser.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "reportviewers/RgXSearchFrm.h"

namespace vandrel::reportviewers {

using reports::TPrevEventType;
using reports::TRgZoomState;

namespace {

// The number at the start of an answer ("12abc" reads 12); 0 when it does
// not start with digits or does not fit.
int LeadingNumber(const QString& text) {
  // A sign counts only in first place: "-3x" reads -3, while "+" alone fails to convert and gives
  // 0.
  const QString trimmed = text.trimmed();
  qsizetype n = 0;
  while (n < trimmed.size() && (trimmed[n].isDigit() || (n == 0 && (trimmed[n] == u'-' || trimmed[n] == u'+')))) ++n;
  bool ok = false;
  const int value = trimmed.left(n).toInt(&ok);
  return ok ? value : 0;
}

}  // namespace

// Builds the controls in the order in which they appear, then connects them. No document is
// attached yet; SetDocument later decides which buttons and tabs show.
TRgXStandardViewer::TRgXStandardViewer(QWidget* owner) : Form(owner, QStringLiteral("RgXStandardViewer")) {
  SetCaption(QStringLiteral("Report Preview : "));
  SetPosition(Position::ScreenCenter);
  setGeometry(81, 121, 780, 580);
  // Makes it a window of its own even when it has an owner widget.
  setWindowFlags(Qt::Window);

  QVBoxLayout* layout = AddPreviewToolBar(*this, ToolBar1);
  const auto button = [this](PreviewCommand command, const char* name) {
    return AddPreviewButton(*ToolBar1, command, name);
  };
  ZoomFit = button(PreviewCommand::ZoomFit, "ZoomFit");
  ZoomToWidth = button(PreviewCommand::ZoomToWidth, "ZoomToWidth");
  Zoom100 = button(PreviewCommand::Zoom100, "Zoom100");
  ToolBar1->addSeparator()->setObjectName(QStringLiteral("Spacer3"));
  FirstPage = button(PreviewCommand::FirstPage, "FirstPage");
  PreviousPage = button(PreviewCommand::PreviousPage, "PreviousPage");
  nextpage = button(PreviewCommand::NextPage, "nextpage");
  LastPage = button(PreviewCommand::LastPage, "LastPage");
  ToolBar1->addSeparator()->setObjectName(QStringLiteral("Spacer2"));
  GotoPageButton = button(PreviewCommand::GotoPage, "GotoPageButton");
  FindButton = button(PreviewCommand::Find, "FindButton");
  ToolBar1->addSeparator()->setObjectName(QStringLiteral("Spacer1"));
  PrintSetup = button(PreviewCommand::PrintSetup, "PrintSetup");
  Print = button(PreviewCommand::Print, "Print");
  ToolBar1->addSeparator()->setObjectName(QStringLiteral("Spacer4"));
  SaveReport = button(PreviewCommand::Save, "SaveReport");
  LoadReport = button(PreviewCommand::Load, "LoadReport");
  ToolBar1->addSeparator()->setObjectName(QStringLiteral("Spacer5"));
  copybutton = button(PreviewCommand::Copy, "copybutton");
  cancelbutton = button(PreviewCommand::Cancel, "cancelbutton");
  cancelbutton->setEnabled(false);
  cancelbutton->setVisible(false);
  // In a tool bar the action decides whether its widget shows, so hiding the button alone would
  // not last.
  for (QAction* action : ToolBar1->actions())
    if (ToolBar1->widgetForAction(action) == cancelbutton) action->setVisible(false);
  ExitButton = button(PreviewCommand::Close, "ExitButton");
  ExitButton->setAutoRaise(true);
  ExitButton->setFixedSize(69, 22);

  // Has to precede the lines below, which use the tabs and the splitter of the side panel.
  AddPreviewSidePanel(*this, *layout, QColor(Qt::white));
  Tabs->setMinimumWidth(140);
  ScrollBox1 = new QScrollArea(Splitter2);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setBackgroundRole(QPalette::Dark);
  Image1 = new vandrel::Image(ScrollBox1, QStringLiteral("Image1"));
  // Without tracking, move events arrive only while a button is held, and the hints for controls
  // under the mouse would not appear.
  Image1->setMouseTracking(true);
  ScrollBox1->setWidget(Image1);
  // Extra width goes to the page area at index 1, not to the side panel.
  Splitter2->setStretchFactor(1, 1);
  Splitter2->setSizes({140, 640});
  // The panels hold, from 0 to 3, the zoom or progress, the page number, the report title and the
  // hint of the control under the mouse.
  StatusBar1 = new StatusBar(this, QStringLiteral("StatusBar"));
  StatusBar1->AddPanel(100);
  StatusBar1->AddPanel(120);
  StatusBar1->AddPanel(200);
  StatusBar1->AddPanel(200);
  StatusBar1->SetPanelText(0, QStringLiteral("0%"));
  StatusBar1->SetPanelText(1, QStringLiteral("Page"));
  layout->addWidget(StatusBar1);
  Open1 = new OpenDialog(this, QStringLiteral("Open1"));
  PrintDialog1 = new PrintDialog(this, QStringLiteral("PrintDialog1"));

  // The button is also the context object of its connection, so the handler is disconnected when
  // the button is destroyed.
  const auto bind = [](QToolButton* b, auto handler) { QObject::connect(b, &QToolButton::clicked, b, handler); };
  bind(ZoomFit, [this] { ZoomFitClick(); });
  bind(ZoomToWidth, [this] { ZoomToWidthClick(); });
  bind(Zoom100, [this] { Zoom100Click(); });
  bind(FirstPage, [this] { FirstPageClick(); });
  bind(PreviousPage, [this] { PreviousPageClick(); });
  bind(nextpage, [this] { NextPageClick(); });
  bind(LastPage, [this] { LastPageClick(); });
  bind(GotoPageButton, [this] { GotoPageButtonClick(); });
  bind(FindButton, [this] { FindButtonClick(); });
  bind(PrintSetup, [this] { PrintSetupClick(); });
  bind(Print, [this] { PrintClick(); });
  bind(SaveReport, [this] { SaveReportClick(); });
  bind(LoadReport, [this] { LoadReportClick(); });
  bind(copybutton, [this] { CopyButtonClick(); });
  bind(ExitButton, [this] { ExitButtonClick(); });
  BindPreviewSidePanel(*this);
  OnResize = [this](QObject*) { FormResize(); };
  // The window frees itself on close.
  OnClose = [this](QObject*, CloseAction& action) {
    FormClose();
    action = CloseAction::Free;
  };

  // Key preview: the page keys reach the window whichever control has the focus.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  ScrollBox1->viewport()->installEventFilter(this);
}

TRgXStandardViewer::~TRgXStandardViewer() { ReleaseDocument(); }

// Separates window and document without calling ViewerClosed, unlike FormClose. Both test and set
// closing_, so whichever runs first does the work and the destructor's later call has no effect.
void TRgXStandardViewer::ReleaseDocument() {
  if (closing_) return;
  closing_ = true;
  if (document_ && document_->ViewedReport()) document_->ViewedReport()->PreviewShown = false;
  document_ = nullptr;
}

// Attaches a document and adapts the whole window to it; null only detaches. LoadReportClick calls
// it again for the same document, so each step has to work on a window already in use.
void TRgXStandardViewer::SetDocument(TRgXDocument* document) {
  document_ = document;
  if (!document_) return;
  thumbsOn_ = document_->Showthumbs;
  searchOn_ = document_->ShowSearch;
  Tabs->setVisible(thumbsOn_ || searchOn_);
  // Asks whether the tabs would show once the window does; isVisible would still be false before
  // the window is first shown.
  if (Tabs->isVisibleTo(this)) {
    // While this flag is set, ThumbGridSelectCell ignores row changes, so filling the grid does
    // not select a page.
    selectingRow_ = true;
    ThumbGrid->setRowCount(std::max(0, document_->Pagecount()));
    if (ThumbGrid->rowCount() > 0) ThumbGrid->setCurrentCell(0, 0);
    selectingRow_ = false;
    TabThumbs->SetTabVisible(thumbsOn_);
    TabSearchResult->SetTabVisible(searchOn_);
    if (thumbsOn_)
      Tabs->SetActivePage(TabThumbs);
    else if (searchOn_)
      Tabs->SetActivePage(TabSearchResult);
  }
  // With the search tab on, the index is built ahead; otherwise FindButtonClick builds it at the
  // first search.
  if (searchOn_) document_->MakeTextIndex();
  CaptionTitle = document_->ReportTitle;
  SetCaption(QStringLiteral("Report Preview : ") + CaptionTitle);
  ToolBar1->setVisible(document_->ShowToolbar);
  for (QAction* action : ToolBar1->actions()) {
    QWidget* w = ToolBar1->widgetForAction(action);
    if (w == Print || w == PrintSetup) action->setVisible(document_->ShowPrintButtons);
    if (w == LoadReport) action->setVisible(document_->ShowLoadButton);
    if (w == SaveReport) action->setVisible(document_->ShowSaveButton);
    if (w == FindButton) action->setVisible(document_->ShowSearch);
  }
  // Size and window state come before the zoom, because both fitting modes calculate from the size
  // of the scroll box.
  setGeometry(document_->InitViewerLeft, document_->InitViewerTop, document_->InitViewerWidth,
              document_->InitViewerHeight);
  setWindowState(document_->InitViewerState);
  pageNo_ = 1;
  switch (document_->InitViewerZoomState) {
    case TRgZoomState::rgZoomToFit: ZoomFitClick(); break;
    case TRgZoomState::rgZoomToWidth: ZoomToWidthClick(); break;
    case TRgZoomState::rgZoom100: Zoom100Click(); break;
    // Mode 2 keeps the factor the document already has. The other modes are 0 for fit to height, 1
    // for fit to width and 3 for 100 percent.
    case TRgZoomState::rgZoomOther: zoomMode_ = 2; break;
  }
  // Also applies the fitting zoom again or selects the page. It returns early while no document is
  // loaded, so UpdateInfo follows separately.
  ResizeThumb();
  UpdateInfo();
}

void TRgXStandardViewer::UpdateInfo() {
  if (!document_) return;
  // The number is left-aligned in four places, so 75 gives "Zoom: 75   %".
  StatusBar1->SetPanelText(0, QString::asprintf("Zoom: %-4.0f %%", document_->ZoomFactor()));
  StatusBar1->SetPanelText(1, QStringLiteral("Page: %1 of %2").arg(pageNo_).arg(document_->Pagecount()));
  StatusBar1->SetPanelText(2, CaptionTitle);
}

void TRgXStandardViewer::RgPreviewProgressUpdate(int percent) {
  ShowPreviewProgress(*StatusBar1, lastProgress_, percent);
}

// The common path for changing page, with n counted from 1. The number is not limited here, so
// callers keep it in range; only the grid row, counted from 0, is guarded. The flag stops the row
// change from calling back into this method.
void TRgXStandardViewer::SelectPage(int n) {
  if (!document_) return;
  document_->SetCurrentPage(n);
  pageNo_ = n;
  UpdateInfo();
  if (n >= 1 && n <= document_->Pagecount() && thumbsOn_) {
    selectingRow_ = true;
    ThumbGrid->setCurrentCell(n - 1, 0);
    selectingRow_ = false;
  }
}

// Recalculates only the fitting modes, whose factor depends on the window size; 100 percent and a
// factor of the document's own stay as they are.
void TRgXStandardViewer::ApplyZoom() {
  if (!document_) return;
  const int saved = zoomMode_;
  if (saved == 0)
    ZoomFitClick();
  else if (saved == 1)
    ZoomToWidthClick();
}

void TRgXStandardViewer::ZoomFitClick() {
  zoomMode_ = 0;
  ZoomFit->setChecked(true);
  if (!document_) return;
  // The page gets 30 px less than the scroll box: a box 500 px high fits the page to 470.
  document_->ZoomToHeight(ScrollBox1->height() - 30);
  UpdateInfo();
}

void TRgXStandardViewer::ZoomToWidthClick() {
  zoomMode_ = 1;
  ZoomToWidth->setChecked(true);
  if (!document_) return;
  document_->ZoomToWidth(ScrollBox1->width() - 25);
  UpdateInfo();
}

void TRgXStandardViewer::Zoom100Click() {
  zoomMode_ = 3;
  Zoom100->setChecked(true);
  if (!document_) return;
  document_->SetZoomFactor(100);
  UpdateInfo();
}

void TRgXStandardViewer::FormResize() { ApplyZoom(); }

void TRgXStandardViewer::FirstPageClick() { SelectPage(1); }

void TRgXStandardViewer::PreviousPageClick() { SelectPage(std::max(1, pageNo_ - 1)); }

void TRgXStandardViewer::NextPageClick() {
  if (!document_) return;
  // Page 0 counts as page 1, so Next leads to page 2. On the last page of 5 the result is min(6,
  // 5), which stays there; a document without pages gives 1.
  const int from = pageNo_ == 0 ? 1 : pageNo_;
  SelectPage(std::min(from + 1, std::max(1, document_->Pagecount())));
}

void TRgXStandardViewer::LastPageClick() {
  if (document_) SelectPage(std::max(1, document_->Pagecount()));
}

void TRgXStandardViewer::GotoPageButtonClick() {
  if (!document_) return;
  QString answer = QString::number(pageNo_);
  if (!InputQuery(this, QStringLiteral("Select Page"), QStringLiteral("Go to page >>"), answer)) {
    SelectPage(pageNo_);
    return;
  }
  const int n = LeadingNumber(answer);
  // An answer out of range leads to page 1 and not to the nearest page: in a report of 5 pages
  // "3rd" opens page 3, but "9" opens page 1.
  SelectPage(n >= 1 && n <= document_->Pagecount() ? n : 1);
}

// Returns false when the dialog is given up, and then leaves both arguments untouched.
bool TRgXStandardViewer::GetTextSearch(bool& matchCase, QString& text) {
  TRgXSearchDlg dialog(this);
  if (!dialog.Execute()) return false;
  matchCase = dialog.GetCase();
  text = dialog.GetText();
  return true;
}

void TRgXStandardViewer::FindButtonClick() {
  if (!document_) return;
  bool matchCase = false;
  QString text;
  if (!GetTextSearch(matchCase, text)) return;
  if (searchOn_) Tabs->SetActivePage(TabSearchResult);
  SearchResultBox->setEnabled(true);
  SearchResultBox->clear();
  // results_ runs parallel to the list: row i of the box belongs to results_[i], the position of
  // the match in the document's text index. Both have to be cleared and filled together.
  results_.clear();
  SearchTextLabel->SetCaption(text);
  // Set before any page is drawn, so the drawing that follows works with the new text.
  document_->SetSearchText(text);
  if (document_->TextIndex().empty()) document_->MakeTextIndex();
  std::vector<std::pair<QString, int>> found;
  document_->FindText(text, matchCase, found);
  QStringList lines;
  for (const auto& [line, entry] : found) {
    lines << line;
    results_.push_back(entry);
  }
  if (!lines.isEmpty()) {
    SearchResultBox->SetItems(lines);
    SearchResultBox->SetItemIndex(0);
    // Called directly to open the first match at once, without waiting for a click.
    SearchResultBoxClick();
  } else {
    // This line is a message, not a match: results_ is empty, so SearchResultBoxClick would find
    // no entry for it. The box is also disabled.
    SearchResultBox->SetItems({QStringLiteral("No matching text")});
    SearchResultBox->setEnabled(false);
    document_->RenderPage(pageNo_);
  }
  // The grid paints on its viewport, so the update has to go there to redraw the thumbnails.
  ThumbGrid->viewport()->update();
}

void TRgXStandardViewer::SearchResultBoxClick() {
  if (!document_) return;
  const int row = SearchResultBox->ItemIndex();
  // Guards against no selection and the message line; the check on entry below covers an index
  // that has since become shorter.
  if (row < 0 || row >= static_cast<int>(results_.size())) return;
  const auto& index = document_->TextIndex();
  const int entry = results_[static_cast<std::size_t>(row)];
  if (entry < 0 || entry >= static_cast<int>(index.size())) return;
  const TPageItem& item = index[static_cast<std::size_t>(entry)];
  // The page is drawn again so the match is framed.
  document_->SetCurrentPage(item.RecordNo + 1);
  document_->RenderPage(item.RecordNo + 1);
  pageNo_ = item.RecordNo + 1;
  SelectPage(pageNo_);
  // The match a third of the way down the visible part.
  const int top = static_cast<int>(std::lround(item.Top * document_->ZoomFactor() / 100));
  QScrollBar* bar = ScrollBox1->verticalScrollBar();
  // Top is scaled from 100 percent to the current zoom: 600 at 150 percent is 900, and a visible
  // part 450 px high scrolls to 900 - 150 = 750. Near either end the value is held within the
  // bar's range.
  bar->setValue(std::clamp(top - ScrollBox1->viewport()->height() / 3, bar->minimum(), bar->maximum()));
}

// This button, like Print and Save, only raises an event on the document; the window itself
// neither prints nor saves.
void TRgXStandardViewer::PrintSetupClick() {
  if (document_) document_->FireEvent(TPrevEventType::etPrintSetup, QString(), QString(), 0);
}

void TRgXStandardViewer::PrintClick() {
  if (document_) document_->FireEvent(TPrevEventType::etPrintButton, QString(), QString(), 0);
}

void TRgXStandardViewer::SaveReportClick() {
  if (document_) document_->FireEvent(TPrevEventType::etSaveButton, QString(), QString(), 0);
}

void TRgXStandardViewer::LoadReportClick() {
  if (!document_) return;
  Open1->SetFilter(QStringLiteral("XML and RGX files|*.xml;*.rgx"));
  if (!Open1->Execute()) return;
  document_->LoadFromFile(Open1->FileName());
  document_->SetCurrentPage(0);
  // Run again for the same document, because row count, title, text index and zoom depend on the
  // content just loaded.
  SetDocument(document_);
  SelectPage(1);
}

void TRgXStandardViewer::CopyButtonClick() {
  if (!document_) return;
  Bitmap bitmap;
  // RenderPageToBM takes the page counted from 0, whereas RenderPage counts from 1. An empty
  // bitmap leaves the clipboard as it was.
  document_->RenderPageToBM(bitmap, pageNo_ - 1);
  if (!bitmap.IsEmpty()) QApplication::clipboard()->setImage(bitmap.Image());
}

void TRgXStandardViewer::ExitButtonClick() { close(); }

// Runs from OnClose, before the window is freed. The flag is set first, so if ViewerClosed leads
// back here or to ReleaseDocument, nothing happens twice.
void TRgXStandardViewer::FormClose() {
  if (closing_) return;
  closing_ = true;
  selectingRow_ = true;
  if (ThumbGrid->rowCount() > 0) ThumbGrid->setCurrentCell(0, 0);
  selectingRow_ = false;
  if (document_) document_->ViewerClosed();
  document_ = nullptr;
}

// Escape closes the window and the page keys move through the report. Other keys are marked as
// ignored, which makes keyPressEvent pass them on to Form.
void TRgXStandardViewer::FormKeyDown(QKeyEvent& event) {
  if (event.key() == Qt::Key_Escape) {
    close();
  } else if (!RunPageKey(event, {[this] { FirstPageClick(); }, [this] { PreviousPageClick(); },
                                 [this] { NextPageClick(); }, [this] { LastPageClick(); }})) {
    event.ignore();
    return;
  }
  event.accept();
}

void TRgXStandardViewer::keyPressEvent(QKeyEvent* event) {
  FormKeyDown(*event);
  if (!event->isAccepted()) Form::keyPressEvent(event);
}

// Catches the keys before a child control such as the list or the scroll area uses them for
// itself, and swallows them. Mouse events on the image are only observed: they go on to the base
// class, and the image still gets them.
bool TRgXStandardViewer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Escape:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End:
        // The input and search windows have their own keys.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
          FormKeyDown(*key);
          return true;
        }
        break;
      default: break;
    }
  }
  if (watched == Image1) {
    if (event->type() == QEvent::MouseButtonPress) {
      const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
      Image1MouseDown(p.x(), p.y());
    } else if (event->type() == QEvent::MouseMove) {
      const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
      Image1MouseMove(p.x(), p.y());
    }
  }
  return Form::eventFilter(watched, event);
}

// Derives the thumbnail size from the grid: a grid 144 px wide gives a column of 140, a thumbnail
// of 120 and a left margin of 10. The height follows from the proportions of the page.
void TRgXStandardViewer::ResizeThumb() {
  if (!document_ || !document_->DocumentLoaded() || document_->Pagewidth() <= 0) return;
  const int columnWidth = std::max(20, ThumbGrid->width() - 4);
  ThumbGrid->horizontalHeader()->setDefaultSectionSize(columnWidth);
  ThumbGrid->setColumnWidth(0, columnWidth);
  ThumbWidth = columnWidth - 20;
  ThumbHeight = static_cast<int>(std::lround(ThumbWidth / document_->Pagewidth() * document_->Pageheight()));
  // The default size serves rows added later, the loop those already there. At least 1 px is kept,
  // as a very narrow grid makes the thumbnail size 0.
  ThumbGrid->verticalHeader()->setDefaultSectionSize(std::max(1, ThumbHeight));
  for (int r = 0; r < ThumbGrid->rowCount(); ++r) ThumbGrid->setRowHeight(r, std::max(1, ThumbHeight));
  ThumbLeftMargin = (columnWidth - ThumbWidth) / 2;
  ThumbTopMargin = 0;
  if (zoomMode_ == 0 || zoomMode_ == 1)
    ApplyZoom();
  else
    SelectPage(pageNo_);
}

void TRgXStandardViewer::ThumbGridDrawCell(int row, const QRect& cell, QPainter& painter) {
  if (!document_ || !document_->DocumentLoaded()) return;
  // QRect's right and bottom lie one pixel inside the edge, hence the + 1. Taking off 10 leaves 5
  // px on each side, matching the offset used for drawing: a cell 140 px wide holds a picture area
  // of 130.
  const Rect rect{cell.left(), cell.top(), cell.right() + 1 - 10, cell.bottom() + 1 - 10};
  const QImage thumb = document_->RenderThumbnail(row + 1, rect);
  if (!thumb.isNull()) painter.drawImage(cell.topLeft() + QPoint(5, 5), thumb);
}

void TRgXStandardViewer::ThumbGridSelectCell(int row) {
  // Row changes made by the window itself are skipped, as is a negative row, which means that no
  // cell is current.
  if (selectingRow_ || row < 0) return;
  SelectPage(row + 1);
}

void TRgXStandardViewer::Image1MouseDown(int x, int y) {
  if (!document_) return;
  QString name, text;
  int record = 0;
  // A control is tried before the band, since controls lie on bands and a band hit would hide
  // them. The control event passes the record counted from 1, the band event passes it as found.
  if (document_->GetControlFromPosition(x, y, name, record, text))
    document_->FireEvent(TPrevEventType::etControlClick, name, text, record + 1);
  else if (document_->GetBandFromPosition(x, y, name, record, text))
    document_->FireEvent(TPrevEventType::etBandClick, name, QStringLiteral("band"), record);
}

void TRgXStandardViewer::Image1MouseMove(int x, int y) {
  if (!document_) return;
  QString name, text;
  int record = 0;
  if (document_->GetControlFromPosition(x, y, name, record, text)) {
    StatusBar1->SetPanelText(3, document_->GetHint(name));
    document_->FireEvent(TPrevEventType::etMouseOver, name, text, record + 1);
  } else {
    StatusBar1->SetPanelText(3, QString());
    // Sent on each move over a place without a control, not just on leaving one, so a handler must
    // cope with repeats.
    document_->FireEvent(TPrevEventType::etMouseOut, QString(), QString(), 0);
  }
}

// --- the preview interface -------------------------------------------------------

TRgXMLStandardPreviewInterface::TRgXMLStandardPreviewInterface() : viewer_(new TRgXStandardViewer(nullptr)) {}

// The window may already have freed itself on closing, hence the test. Releasing the document
// before the delete keeps ViewerClosed from being called.
TRgXMLStandardPreviewInterface::~TRgXMLStandardPreviewInterface() {
  if (!viewer_) return;
  // The document stays as it is: only its window goes.
  viewer_->ReleaseDocument();
  delete viewer_.data();
}

void TRgXMLStandardPreviewInterface::Show() {
  if (!viewer_) return;
  viewer_->show();
  viewer_->UpdateInfo();
}

void TRgXMLStandardPreviewInterface::ShowModal() {
  if (!viewer_) return;
  // The window can be gone when this returns, so the pointer is tested again before it is used.
  viewer_->ShowModal();
  // Ended without the window closing itself (the dialog seam answered for
  // it): it closes now, so the document learns it is no longer shown.
  if (viewer_) viewer_->close();
}

// Null once the window has closed and freed itself, so callers have to test the result.
vandrel::Image* TRgXMLStandardPreviewInterface::GetImageControl() { return viewer_ ? viewer_->Image1 : nullptr; }

void TRgXMLStandardPreviewInterface::SetDocument(TRgXDocument* document) {
  if (viewer_) viewer_->SetDocument(document);
}

bool TRgXMLStandardPreviewInterface::IsOpen() const { return viewer_ && viewer_->isVisible(); }

// Installs two factories: one makes the preview window's interface, the other the document. Each
// call of a factory yields a new object owned by its caller.
void RegisterXMLDocumentViewer() {
  GlobalXMLPreviewInterface() = [] { return std::make_unique<TRgXMLStandardPreviewInterface>(); };
  reports::RgViewerRegistry().SetXMLViewerFactory([] { return std::make_unique<TRgXDocument>(); });
}

// Clears both factories; objects made before stay with their owners.
void UnregisterXMLDocumentViewer() {
  GlobalXMLPreviewInterface() = nullptr;
  reports::RgViewerRegistry().SetXMLViewerFactory(nullptr);
}

}  // namespace vandrel::reportviewers
