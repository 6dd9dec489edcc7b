/*
 * Runs a preview window over a report printer it does not own. The constructor builds the widgets,
 * binds the handlers, attaches the page view to the printer and then applies the report's
 * settings, in that order, because later steps use what earlier ones made. Page messages from the
 * run arrive in RgPreviewPageAvailable, which matches buttons and thumbnail rows to the printer's
 * state. Page buttons, keys and the wheel end in SelectPage, while two flags stop the thumbnail
 * grid from answering a page change with another one. Closing detaches the view from the printer,
 * and closed_ makes messages that arrive later harmless.
 */
#include "reportviewers/RgPrev.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "platform/canvas/QtCanvas.h"
#include "reports/Rg5const.h"

namespace vandrel::reportviewers {

using reports::TRgPrinterStatus;
using reports::TRgZoomState;
using reports::TStandPrevEventType;

namespace {

constexpr int kHorizontalStep = 52;
// Also the distance of one Up or Down key and one wheel event, because FormKeyDown reads the step
// back from the scroll bar.
constexpr int kVerticalStep = 43;

}  // namespace

// Reads like a number prefix: " 12abc" gives 12, "$1F" and "0x1F" give 31, "-3" gives -3 and "abc"
// gives 0. The sign is kept, so the caller must do its own range check.
int PageNumberFromAnswer(const QString& answer) {
  qsizetype at = 0;
  while (at < answer.size() && answer[at].isSpace()) ++at;
  bool negative = false;
  // The index moves past the sign inside the comparison; a plus sign is skipped and leaves
  // negative false.
  if (at < answer.size() && (answer[at] == u'-' || answer[at] == u'+')) negative = answer[at++] == u'-';
  int base = 10;
  if (at < answer.size() && answer[at] == u'$') {
    base = 16;
    ++at;
  } else if (at + 1 < answer.size() && answer[at] == u'0' && (answer[at + 1] == u'x' || answer[at + 1] == u'X')) {
    // The test above needs a character after the zero, so a lone "0" stays a decimal zero.
    base = 16;
    at += 2;
  }
  // Wider than int on purpose: value is at most the int maximum before a step, so times 16 plus 15
  // still fits and the limit check sees the true result.
  long long value = 0;
  bool digits = false;
  for (; at < answer.size(); ++at) {
    // A letter counts as a digit only in base 16, where "C" gives 12. In base 10 it yields -1 and
    // ends the number.
    const int digit = answer[at].isDigit() ? answer[at].digitValue()
                      : base == 16 && answer[at].toLower() >= u'a' && answer[at].toLower() <= u'f'
                          ? answer[at].toLower().unicode() - u'a' + 10
                          : -1;
    if (digit < 0) break;
    value = value * base + digit;
    // Forty digits are no page number.
    if (value > std::numeric_limits<int>::max()) return 0;
    digits = true;
  }
  // A lone sign, "$" or "0x" ends here, since a prefix is not a digit.
  if (!digits) return 0;
  return static_cast<int>(negative ? -value : value);
}

TRgStandardPreview::TRgStandardPreview(QWidget* owner, reports::TRgPrinter& printer)
    : Form(owner, QStringLiteral("RgStandardPreview")), printer_(&printer) {
  // Starts on top of other windows; TakeReportSettings removes the flag when the report's form
  // style is not fsStayOnTop.
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
  resize(778, 560);
  QVBoxLayout* layout = AddPreviewToolBar(*this, ToolBar1);
  AddToolBarButtons();
  BuildZoomMenu();
  BuildPanels(*layout);
  // The view's callbacks are set before the view is bound to the printer below, so a message sent
  // on binding finds its handler.
  ConnectHandlers();

  // Binding makes the printer's preview this window's.
  RgPreview->SetRgPrinter(printer_);
  // Fills in the tab, zoom and orientation settings that the next two steps and ResizeThumb read,
  // so it has to run before them.
  TakeReportSettings();
  ShowSidePanelTabs();
  ApplyInitialZoom();

  // A run generated before the window opened sends no more page messages:
  // the window starts in the finished state.
  if (printer_->Status() == TRgPrinterStatus::mpFinished) {
    Print->setEnabled(true);
    // The handler ignores its argument and asks the printer for count and status itself.
    RgPreviewPageAvailable(printer_->PageCount());
  }

  // Key preview: the page keys reach the window whichever control has the focus.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  // The wheel branch of eventFilter depends on this object being watched. Qt does not call a
  // filter twice when it is installed twice on one object.
  RgPreview->viewport()->installEventFilter(this);
  ResizeThumb();
  // Sent last, so that the report's handler meets a complete window. The result is of no use here,
  // since Hook returns false for spOpen.
  Hook(TStandPrevEventType::spOpen, QString());
}

// Every command button of this toolbar is at least 33 pixels wide.
void TRgStandardPreview::AddToolBarButtons() {
  const auto button = [this](PreviewCommand command, const char* name) {
    QToolButton* b = AddPreviewButton(*ToolBar1, command, name);
    b->setMinimumWidth(33);
    return b;
  };
  // A toolbar gap is an empty widget of fixed width, added between two groups of buttons.
  const auto spacer = [this](const char* name) {
    auto* s = new QWidget(ToolBar1);
    s->setObjectName(QLatin1String(name));
    s->setFixedWidth(26);
    ToolBar1->addWidget(s);
  };
  ZoomFit = button(PreviewCommand::ZoomFit, "ZoomFit");
  ZoomToWidth = button(PreviewCommand::ZoomToWidth, "ZoomToWidth");
  Zoom100 = button(PreviewCommand::Zoom100, "Zoom100");
  SpeedButton1 = button(PreviewCommand::ZoomMenu, "SpeedButton1");
  spacer("Spacer1");
  FirstPage = button(PreviewCommand::FirstPage, "FirstPage");
  PreviousPage = button(PreviewCommand::PreviousPage, "PreviousPage");
  nextPage = button(PreviewCommand::NextPage, "nextPage");
  LastPage = button(PreviewCommand::LastPage, "LastPage");
  spacer("Spacer2");
  GotoPageButton = button(PreviewCommand::GotoPage, "GotoPageButton");
  FindButton = button(PreviewCommand::Find, "FindButton");
  copybutton = button(PreviewCommand::Copy, "copybutton");
  spacer("Spacer3");
  PrintSetup = button(PreviewCommand::PrintSetup, "PrintSetup");
  Print = button(PreviewCommand::Print, "Print");
  LoadReport = button(PreviewCommand::Load, "LoadReport");
  SaveReport = button(PreviewCommand::Save, "SaveReport");
  spacer("Spacer5");
  CancelButton = button(PreviewCommand::Cancel, "CancelButton");
  ExitButton = button(PreviewCommand::Close, "ExitButton");
  ExitButton->setAutoRaise(true);
  ExitButton->setFixedWidth(67);
  // These wait for RgPreviewPageAvailable to enable them. The three plain zoom buttons and
  // ExitButton are left out and work from the start.
  for (QToolButton* b : {FirstPage, PreviousPage, nextPage, LastPage, GotoPageButton, FindButton, copybutton,
                         PrintSetup, Print, LoadReport, SaveReport, CancelButton, SpeedButton1})
    b->setEnabled(false);
}

// Adds 16 items, from 50% to 200% in steps of ten. The item's name carries its value: "N70" is
// shown as "70%", and N50Click reads the 70 back out of the name, so a renamed item loses its
// zoom.
void TRgStandardPreview::BuildZoomMenu() {
  Zoommenu = new PopupMenu(this, QStringLiteral("Zoommenu"));
  for (int percent = 50; percent <= 200; percent += 10) {
    MenuItem* item = Zoommenu->Add(QStringLiteral("N%1").arg(percent), QStringLiteral("%1%").arg(percent));
    item->OnClick = [this, item](QObject*) { N50Click(item); };
  }
}

// The thumbnails and search results beside the page, the status bar below.
void TRgStandardPreview::BuildPanels(QVBoxLayout& layout) {
  // Has to come first, as the lines below use ThumbGrid and Splitter2.
  AddPreviewSidePanel(*this, layout, QColor(192, 192, 192));
  ThumbGrid->setRowCount(1);
  RgPreview = new reports::TRgPreview(Splitter2);
  RgPreview->setObjectName(QStringLiteral("RgPreview"));
  RgPreview->horizontalScrollBar()->setSingleStep(kHorizontalStep);
  RgPreview->verticalScrollBar()->setSingleStep(kVerticalStep);
  // Extra width goes to the splitter's second pane when the window grows.
  Splitter2->setStretchFactor(1, 1);
  // The two widths add up to 778, the width the constructor gives the window.
  Splitter2->setSizes({193, 585});
  StatusBar = new vandrel::StatusBar(this, QStringLiteral("StatusBar"));
  // The order of the panels fixes the indexes that UpdateInfo writes: 0 for the zoom, 1 for the
  // page position, 2 for the status text.
  StatusBar->AddPanel(40);
  StatusBar->AddPanel(120);
  StatusBar->AddPanel(50);
  layout.addWidget(StatusBar);
  PrintDialog1 = new PrintDialog(this, QStringLiteral("PrintDialog1"));
}

void TRgStandardPreview::ConnectHandlers() {
  // The button is sender and context in one, so the connection ends when the button is destroyed.
  const auto bind = [](QToolButton* b, auto handler) { QObject::connect(b, &QToolButton::clicked, b, handler); };
  bind(ZoomFit, [this] { ZoomToFitClick(); });
  bind(ZoomToWidth, [this] { ZoomToWidthClick(); });
  bind(Zoom100, [this] { ZoomTo100Click(); });
  bind(SpeedButton1, [this] { SpeedButton1Click(); });
  bind(FirstPage, [this] { FirstPageClick(); });
  bind(PreviousPage, [this] { PrevPageClick(); });
  bind(nextPage, [this] { NextPageClick(); });
  bind(LastPage, [this] { LastPageClick(); });
  bind(GotoPageButton, [this] { GotoPageButtonClick(); });
  bind(FindButton, [this] { FindButtonClick(); });
  bind(copybutton, [this] { copybuttonClick(); });
  bind(PrintSetup, [this] { PrintSetupClick(); });
  bind(Print, [this] { PrintClick(); });
  bind(LoadReport, [this] { LoadClick(); });
  bind(SaveReport, [this] { SaveClick(); });
  bind(CancelButton, [this] { CancelButtonClick(); });
  bind(ExitButton, [this] { ExitClick(); });
  BindPreviewSidePanel(*this);
  RgPreview->OnPageAvailable = [this](QObject*, int pages) { RgPreviewPageAvailable(pages); };
  RgPreview->OnProgressUpdate = [this](QObject*, int percent) { RgPreviewProgressUpdate(percent); };
  OnResize = [this](QObject*) { RgPreview->UpdateZoom(); };
  // While the run generates pages the window stays.
  OnCloseQuery = [this](QObject*, bool& canClose) { canClose = printer_->Status() != TRgPrinterStatus::mpBusy; };
  // FormClose detaches the printer while the window is still whole; the form is handed over for
  // freeing after that.
  OnClose = [this](QObject*, CloseAction& action) {
    FormClose();
    action = CloseAction::Free;
  };
}

// The report's own settings for its preview.
void TRgStandardPreview::TakeReportSettings() {
  reports::TCustomReport* report = printer_->ParentReport();
  if (report) {
    previewReport_ = report;
    // The constructor set the flag, so it is taken away here rather than added. Without a report
    // this branch is not reached and the window stays on top.
    if (report->PrevFormStyle != reports::TRgFormStyle::fsStayOnTop)
      setWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
    showThumbs_ = report->PrevShowThumbs;
    showSearch_ = report->PrevShowSearch;
    zoomState_ = report->PrevInitialZoom;
    previewStatusText_ = report->ReportTitle;
    // Set before the caption is put together below, which reads the title back from the printer.
    printer_->SetTitle(report->ReportTitle);
    orientation_ = report->Page.Orientation();
    switch (report->PreviewInitialState) {
      case reports::TRgWindowState::wsMaximized: setWindowState(Qt::WindowMaximized); break;
      case reports::TRgWindowState::wsMinimized: setWindowState(Qt::WindowMinimized); break;
      case reports::TRgWindowState::wsNormal: break;
    }
    // A maximized window ignores the stored position. For the other states a width or height of 0
    // or less becomes 500.
    if (report->PreviewInitialState != reports::TRgWindowState::wsMaximized)
      setGeometry(report->PreviewLeft, report->PreviewTop, report->PreviewWidth > 0 ? report->PreviewWidth : 500,
                  report->PreviewHeight > 0 ? report->PreviewHeight : 500);
  } else {
    setWindowState(Qt::WindowMaximized);
    previewStatusText_ = printer_->Title();
    orientation_ = printer_->GetOrientation();
  }
  // With a report, the printer takes over the orientation of the report's page; without one it
  // gets its own value back.
  printer_->SetOrientation(orientation_);
  SetCaption(printer_->Title().isEmpty() ? QStringLiteral("Report Preview : ")
                                         : QStringLiteral("Report Preview : ") + printer_->Title());
}

// The side panel's tabs as the report asks.
void TRgStandardPreview::ShowSidePanelTabs() {
  Tabs->setVisible(showThumbs_ || showSearch_);
  if (showThumbs_ || showSearch_) {
    if (printer_->PageCount() > 0) ThumbGrid->setRowCount(printer_->PageCount());
    TabThumbs->SetTabVisible(showThumbs_);
  }
  // A toolbar shows a plain widget through an action of its own, so the button must be hidden
  // through that action; hiding the widget itself would not hold.
  for (QAction* action : ToolBar1->actions())
    if (ToolBar1->widgetForAction(action) == FindButton) action->setVisible(showSearch_);
  if (!showSearch_) TabSearchResult->SetTabVisible(false);
  // With both tabs allowed, the thumbnails come to the front.
  Tabs->SetActivePage(showThumbs_ ? TabThumbs : TabSearchResult);
}

// The first zoom as the report asks.
void TRgStandardPreview::ApplyInitialZoom() {
  switch (zoomState_) {
    case TRgZoomState::rgZoomToFit:
      RgPreview->ZoomToFit();
      ZoomFit->setChecked(true);
      break;
    case TRgZoomState::rgZoomToWidth:
      RgPreview->ZoomToWidth();
      ZoomToWidth->setChecked(true);
      break;
    case TRgZoomState::rgZoomOther:
    case TRgZoomState::rgZoom100:
      // Both cases use the report's own zoom factor, and 100 when the printer has no report.
      RgPreview->SetZoom(previewReport_ ? previewReport_->Zoom() : 100);
      RgPreview->UpdateZoom();
      Zoom100->setChecked(true);
      break;
  }
}

// The view is a child widget and is still alive in this body, because Qt deletes the children
// later, in the base class destructor.
TRgStandardPreview::~TRgStandardPreview() {
  // Deleted without closing (its owner went): the printer still lets go of it.
  if (!closed_) RgPreview->SetRgPrinter(nullptr);
}

// Callers leave their own action out when this returns true. A handler that sets handled for
// spPrint replaces the printing; for spOpen and spClose the answer is dropped, because those two
// are notices that cannot be refused.
bool TRgStandardPreview::Hook(TStandPrevEventType kind, const QString& contName) {
  bool handled = false;
  if (previewReport_ && previewReport_->OnStandPrevEvent)
    previewReport_->OnStandPrevEvent(this, kind, contName, handled);
  return handled && kind != TStandPrevEventType::spOpen && kind != TStandPrevEventType::spClose;
}

void TRgStandardPreview::Show() {
  show();
  UpdateInfo();
}

void TRgStandardPreview::UpdateInfo() {
  StatusBar->SetPanelText(1, QStringLiteral("Page %1 of %2").arg(RgPreview->PageNumber()).arg(printer_->PageCount()));
  // Writes over a link that RgPreviewHyperlink put into the same panel.
  StatusBar->SetPanelText(2, previewStatusText_);
  StatusBar->SetPanelText(0, QStringLiteral("%1%").arg(RgPreview->Zoom()));
}

void TRgStandardPreview::RgPreviewProgressUpdate(int percent) {
  if (!closed_) ShowPreviewProgress(*StatusBar, lastProgress_, percent);
}

// CancelButton is missing here because it works the other way round: it is enabled while pages are
// generated and disabled when they are finished.
void TRgStandardPreview::SetCommandsEnabled(bool on) {
  for (QToolButton* b : {PrintSetup, Print, SaveReport, LoadReport, FindButton, GotoPageButton, FirstPage, nextPage,
                         PreviousPage, LastPage, copybutton, SpeedButton1})
    b->setEnabled(on);
}

void TRgStandardPreview::RgPreviewPageAvailable(int pages) {
  (void)pages;
  // Messages still queued when the window let go of its printer.
  if (closed_) return;
  // Enabled for a running job; the finished branch below takes it back.
  CancelButton->setEnabled(true);
  UpdateInfo();
  // Asked from the printer, as a queued message may carry an older number than the printer now
  // has.
  const int count = printer_->PageCount();
  // Changing the row count can move the grid's current cell. While the flag is set,
  // ThumbGridSelectCell returns at once and the shown page stays.
  selectingPageRow_ = true;
  if (printer_->Status() == TRgPrinterStatus::mpFinished) {
    SetCommandsEnabled(true);
    ThumbGrid->setRowCount(count);
    CancelButton->setEnabled(false);
  } else {
    // The page being generated has no thumbnail yet.
    ThumbGrid->setRowCount(std::max(0, count - 1));
    SetCommandsEnabled(false);
  }
  selectingPageRow_ = false;
  ResizeThumb();
  ThumbGrid->viewport()->update();
  // PagesInPreview of 0 means no limit. With 10, the message that finds 10 pages asks the run to
  // stop.
  if (previewReport_ && previewReport_->PagesInPreview != 0 && count == previewReport_->PagesInPreview)
    previewReport_->StopRequested = true;
}

void TRgStandardPreview::ZoomToFitClick() {
  // Lets waiting events run first, so that a pending resize is taken in before the page is fitted.
  QCoreApplication::processEvents();
  RgPreview->ZoomToFit();
  ZoomFit->setChecked(true);
}

void TRgStandardPreview::ZoomToWidthClick() {
  QCoreApplication::processEvents();
  RgPreview->ZoomToWidth();
  ZoomToWidth->setChecked(true);
}

void TRgStandardPreview::ZoomTo100Click() {
  QCoreApplication::processEvents();
  // A fixed 100, unlike the first zoom, which takes the report's factor.
  RgPreview->SetZoom(100);
  RgPreview->UpdateZoom();
  Zoom100->setChecked(true);
}

void TRgStandardPreview::SpeedButton1Click() {
  // Opens at the lower left corner of the button, in screen coordinates.
  Zoommenu->Popup(SpeedButton1->mapToGlobal(QPoint(0, SpeedButton1->height())));
}

void TRgStandardPreview::N50Click(MenuItem* item) {
  bool ok = false;
  // Drops the leading letter, so "N120" gives 120. A name without a number leaves the zoom as it
  // is.
  const int percent = item->objectName().mid(1).toInt(&ok);
  if (ok) RgPreview->SetZoom(percent);
  UpdateInfo();
}

// The common end of page navigation: turns the view, refreshes the status bar and lets the
// thumbnails follow.
void TRgStandardPreview::SelectPage(int n) {
  RgPreview->SetPageNumber(n);
  UpdateInfo();
  // Pages count from 1 and rows from 0, so page 3 selects row 2. The row count is checked too,
  // since during a run the grid has fewer rows than the printer has pages.
  if (n >= 1 && n <= printer_->PageCount() && n <= ThumbGrid->rowCount()) {
    // Setting the cell reports a selection, which would otherwise turn the page again.
    selectingPageRow_ = true;
    ThumbGrid->setCurrentCell(n - 1, 0);
    selectingPageRow_ = false;
  }
}

void TRgStandardPreview::FirstPageClick() { SelectPage(1); }
void TRgStandardPreview::PrevPageClick() { SelectPage(RgPreview->PageNumber() - 1); }
void TRgStandardPreview::NextPageClick() { SelectPage(RgPreview->PageNumber() + 1); }

void TRgStandardPreview::LastPageClick() {
  // While the run goes on, the last page is still being drawn.
  SelectPage(printer_->Status() == TRgPrinterStatus::mpFinished ? printer_->PageCount() : printer_->PageCount() - 1);
}

void TRgStandardPreview::ThumbGridSelectCell(int row) {
  // Selections made by SelectPage, by a change of the row count or during a key's page turn are
  // ignored here; what remains is the user's own choice.
  if (selectingPageRow_ || changingPageByKey_ || row < 0) return;
  changingPageByKey_ = true;
  if (RgPreview->PageNumber() != row + 1) RgPreview->SetPageNumber(row + 1);
  UpdateInfo();
  changingPageByKey_ = false;
}

void TRgStandardPreview::CancelButtonClick() {
  if (Hook(TStandPrevEventType::spCancel, QStringLiteral("Cancel"))) return;
  // Just asks the run to stop. The window stays open, and the buttons change with the next page
  // message.
  if (previewReport_) previewReport_->StopRequested = true;
}

void TRgStandardPreview::ExitClick() { close(); }

void TRgStandardPreview::FormClose() {
  if (closed_) return;
  // Set before the hook, so a handler that closes the window again finds nothing left to do.
  closed_ = true;
  Hook(TStandPrevEventType::spClose, QString());
  // The window lets go of the printer before the report may free it.
  RgPreview->SetRgPrinter(nullptr);
  printer_->ClosePreview();
}

// Turned into an arrow key, so that wheel and keyboard share the same rule for scrolling and
// turning pages.
void TRgStandardPreview::RgPreviewMouseWheel(bool up) {
  QKeyEvent key(QEvent::KeyPress, up ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
  FormKeyDown(key);
}

void TRgStandardPreview::RgPreviewHyperlink(const QString& link) { StatusBar->SetPanelText(2, link); }

void TRgStandardPreview::FormKeyDown(QKeyEvent& event) {
  // Tested before the focus, so Escape closes the window from the thumbnail grid as well.
  if (event.key() == Qt::Key_Escape) {
    close();
    event.accept();
    return;
  }
  // The grid moves its own selection with these keys, and the page follows through
  // ThumbGridSelectCell.
  if (QApplication::focusWidget() == ThumbGrid) {
    event.ignore();
    return;
  }
  if (RunPageKey(event, {[this] { FirstPageClick(); }, [this] { PrevPageClick(); }, [this] { NextPageClick(); },
                         [this] { LastPageClick(); }})) {
    event.accept();
    return;
  }
  QScrollBar* bar = RgPreview->verticalScrollBar();
  const int step = bar->singleStep();
  switch (event.key()) {
    case Qt::Key_Up:
      // With a step of 43, a position of 100 scrolls to 57, while 43 or less turns to the page
      // before.
      if (bar->value() - step > 0) {
        bar->setValue(bar->value() - step);
      } else {
        changingPageByKey_ = true;
        // Read before the turn, because the view's page number changes with it. From page 1 the
        // view goes to its top instead.
        const int before = RgPreview->PageNumber();
        PrevPageClick();
        // On the page before, the view starts at its bottom.
        bar->setValue(before > 1 ? bar->maximum() - step : 0);
        changingPageByKey_ = false;
      }
      break;
    case Qt::Key_Down:
      // With a maximum of 500, a position of 400 scrolls to 443, while 457 or more turns to the
      // next page.
      if (bar->value() + step < bar->maximum()) {
        bar->setValue(bar->value() + step);
      } else {
        changingPageByKey_ = true;
        NextPageClick();
        changingPageByKey_ = false;
      }
      break;
    default: event.ignore(); return;
  }
  event.accept();
}

void TRgStandardPreview::keyPressEvent(QKeyEvent* event) {
  // FormKeyDown marks a key it does not use as ignored, and that sends the key on to the base
  // class.
  FormKeyDown(*event);
  if (!event->isAccepted()) Form::keyPressEvent(event);
}

bool TRgStandardPreview::eventFilter(QObject* watched, QEvent* event) {
  // Checks the window as well, so keys typed into another top-level window are left alone.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Escape:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_Up:
      case Qt::Key_Down:
        // Starts from accepted, so that an ignore inside FormKeyDown is what lets the key through
        // to the control, as with arrows in the thumbnail grid.
        key->accept();
        FormKeyDown(*key);
        if (key->isAccepted()) return true;
        break;
      default: break;
    }
  }
  if (event->type() == QEvent::Wheel && watched == RgPreview->viewport()) {
    // One step in the wheel's own direction.
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (delta != 0) RgPreviewMouseWheel(delta > 0);
    // Consumed in either case, or the scroll area would scroll a second time by itself.
    return true;
  }
  return Form::eventFilter(watched, event);
}

// Derives the thumbnail size from the grid's width and the paper's proportions. A grid 150 wide
// gives a column of 146 and a page width of 126; paper of 210 by 297 then gives a height of 178
// upright and 89 in landscape.
void TRgStandardPreview::ResizeThumb() {
  ThumbTextHeight = QFontMetrics(ThumbGrid->font()).height();
  const int columnWidth = std::max(24, ThumbGrid->width() - 4);
  ThumbGrid->setColumnWidth(0, columnWidth);
  ThumbPageWidth = columnWidth - 20;
  const double paperWidth = printer_->GetPaperWidth(), paperLength = printer_->GetPaperLength();
  // Avoids a division by zero and keeps the previous heights.
  if (paperWidth <= 0 || paperLength <= 0) return;
  const bool landscape = orientation_ == reports::TRgOrientation::poLandscape;
  ThumbPageHeight = static_cast<int>(
      std::lround(landscape ? ThumbPageWidth * paperWidth / paperLength : ThumbPageWidth * paperLength / paperWidth));
  // A flat page under a large font could give 0 or less, so the height is held at 1 or more.
  const int rowHeight = std::max(1, ThumbPageHeight - ThumbTextHeight);
  ThumbGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
  for (int r = 0; r < ThumbGrid->rowCount(); ++r) ThumbGrid->setRowHeight(r, rowHeight);
  ThumbLeft = static_cast<int>(std::lround((columnWidth - ThumbPageWidth) / 2.0));
}

// Row 0 shows page 1. The cell stays blank after closing and for a page the printer does not
// return.
void TRgStandardPreview::ThumbGridDrawCell(int row, const QRect& cell, QPainter& painter) {
  if (closed_) return;
  const std::optional<reports::TRgPageImage> page = printer_->GetPage(row + 1);
  if (!page) return;
  QtCanvas canvas(&painter);
  // QRect's right and bottom lie one pixel inside the edge, hence the added 1. A cell 146 wide
  // starting at 0, with ThumbLeft 10, gets its page from 10 to 116.
  reports::PaintPageToCanvas(
      &*page, canvas, Rect{cell.left() + ThumbLeft, cell.top() + 10, cell.right() + 1 - 30, cell.bottom() + 1 - 10},
      true);
  painter.setPen(Qt::black);
  painter.setBackgroundMode(Qt::TransparentMode);
  // Text is placed by its baseline, so the ascent moves the number down into the cell.
  painter.drawText(cell.topLeft() + QPoint(2, QFontMetrics(painter.font()).ascent()), QString::number(row + 1));
  painter.setBackgroundMode(Qt::OpaqueMode);
}

// --- the preview interface -----------------------------------------------------------

namespace {
TRgStandardPreview* MakeWindow(reports::TRgReportPrinter& printer) {
  // A report printer of another class gets no window, and both Show and ShowModal then return
  // null.
  auto* rgPrinter = dynamic_cast<reports::TRgPrinter*>(&printer);
  if (!rgPrinter) return nullptr;
  auto* window = new TRgStandardPreview(nullptr, *rgPrinter);
  rgPrinter->SetPreviewForm(window);
  return window;
}
}  // namespace

QWidget* TRgStandardPreviewInterface::Show(reports::TRgReportPrinter& printer) {
  TRgStandardPreview* window = MakeWindow(printer);
  if (window) window->Show();
  return window;
}

QWidget* TRgStandardPreviewInterface::ShowModal(reports::TRgReportPrinter& printer) {
  // The window can be freed while it runs modally. The guarded pointer turns null then, which the
  // check below and the returned value rely on.
  QPointer<TRgStandardPreview> window = MakeWindow(printer);
  if (!window) return nullptr;
  window->ShowModal();
  // Ended without the window closing itself (the dialog seam answered for
  // it): it closes now, unless its run still generates pages.
  if (window) window->close();
  return window;
}

}  // namespace vandrel::reportviewers
