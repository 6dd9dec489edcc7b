// The standard preview window offscreen, over a report that generates in the
// background and after: enable states, keys, the wheel, zoom, thumbnails,
// the hook, cancel, the refused close; and the report's preview runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/forms/FormSeams.h"
#include "platform/os/MainThread.h"
#include "reports/RgViewerRegistry.h"
#include "reportviewers/ReportViewers.h"
#include "reportviewers/RgPrev.h"
#include "reportviewers/RgXBrowser.h"
#include "tests/reportviewers/PreviewFixtures.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reportviewers::previewtest::LinesReport;

namespace {

void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(target, &press);
}

void Wheel(QWidget* target, int delta) {
  QWheelEvent wheel(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &wheel);
}

bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
  return WaitProcessingEvents(done, nullptr, std::chrono::milliseconds(ms)) == WaitResult::Done;
}

TRgStandardPreview* WindowOf(TCustomReport& report) {
  TRgPrinter* printer = report.PreviewPrinter();
  return printer ? dynamic_cast<TRgStandardPreview*>(printer->PreviewForm()) : nullptr;
}

void CloseAndSettle(QWidget* window) {
  window->close();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

class TRgStandardPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MetafileDPI = 96;
    RegisterReportViewers();
  }
  void TearDown() override {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UnregisterReportViewers();
  }
};

// The run held on page 4: the window already shows the first pages and is
// busy; once the run goes on it ends finished.
TEST_F(TRgStandardPreviewTest, ABackgroundRunShowsItsFirstPagesBeforeItEnds) {
  LinesReport r(LinesReport::kLinesPerPage * 6);
  r.report.CreateInBGThread = true;
  r.holdAt = LinesReport::kLinesPerPage * 3 + 5;
  std::vector<TStandPrevEventType> hooks;
  r.report.OnStandPrevEvent = [&](QObject*, TStandPrevEventType kind, const QString&, bool&) { hooks.push_back(kind); };
  r.report.Preview();
  TRgStandardPreview* w = WindowOf(r.report);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->objectName(), QStringLiteral("RgStandardPreview"));
  ASSERT_TRUE(WaitUntil([&] { return r.held && w->ThumbGrid->rowCount() >= 3; }));
  TRgPrinter* printer = r.report.PreviewPrinter();
  EXPECT_EQ(printer->Status(), TRgPrinterStatus::mpBusy);
  EXPECT_FALSE(r.report.Available());
  // Busy: cancel and zoom, no commands; the page being drawn has no thumbnail.
  EXPECT_TRUE(w->CancelButton->isEnabled());
  for (QToolButton* b : {w->Print, w->SaveReport, w->FindButton, w->GotoPageButton, w->nextPage, w->copybutton})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_TRUE(w->ZoomFit->isEnabled());
  EXPECT_EQ(w->ThumbGrid->rowCount(), printer->PageCount() - 1);
  EXPECT_EQ(w->StatusBar->PanelText(2), QStringLiteral("Lines"));
  // End and Ctrl+Page Down stop before the page being drawn.
  Key(w->RgPreview, Qt::Key_End);
  EXPECT_EQ(w->RgPreview->PageNumber(), printer->PageCount() - 1);
  Key(w->RgPreview, Qt::Key_Home);
  Key(w->RgPreview, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(w->RgPreview->PageNumber(), printer->PageCount() - 1);
  // Shift+Ctrl+Page Up is not Ctrl alone: one page back.
  const int before = w->RgPreview->PageNumber();
  Key(w->RgPreview, Qt::Key_PageUp, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(w->RgPreview->PageNumber(), before - 1);
  EXPECT_EQ(w->StatusBar->PanelText(1), QStringLiteral("Page %1 of %2").arg(before - 1).arg(printer->PageCount()));
  // The window refuses to close, and a search does nothing, while it generates.
  int dialogs = 0;
  dialogseam::ScopedFormAnswerer answerer([&](QWidget&) -> std::optional<int> {
    ++dialogs;
    return 2;
  });
  w->FindButtonClick();
  EXPECT_EQ(dialogs, 0);
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());

  r.open = true;
  ASSERT_TRUE(r.report.WaitForBackgroundRun(20000));
  ASSERT_TRUE(WaitUntil([&] { return w->Print->isEnabled(); }));
  EXPECT_EQ(printer->Status(), TRgPrinterStatus::mpFinished);
  EXPECT_EQ(printer->PageCount(), 6);
  EXPECT_EQ(w->ThumbGrid->rowCount(), 6);
  EXPECT_FALSE(w->CancelButton->isEnabled());
  for (QToolButton* b : {w->Print, w->SaveReport, w->FindButton, w->GotoPageButton, w->nextPage, w->copybutton,
                         w->LoadReport, w->PrintSetup, w->SpeedButton1})
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  Key(w->RgPreview, Qt::Key_End);
  EXPECT_EQ(w->RgPreview->PageNumber(), 6);
  // Page Down on the last page keeps it.
  Key(w->RgPreview, Qt::Key_PageDown);
  EXPECT_EQ(w->RgPreview->PageNumber(), 6);

  QPointer<TRgStandardPreview> window = w;
  CloseAndSettle(w);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(r.report.PreviewPrinter(), nullptr);
  EXPECT_TRUE(r.report.Available());
  EXPECT_EQ(hooks, (std::vector<TStandPrevEventType>{TStandPrevEventType::spOpen, TStandPrevEventType::spClose}));
}

// Cancel stops the run after the current record; the pages so far stay.
// With the hook handling it, nothing stops.
TEST_F(TRgStandardPreviewTest, CancelStopsTheRunUnlessTheHookHandlesIt) {
  LinesReport r(LinesReport::kLinesPerPage * 8);
  r.report.CreateInBGThread = true;
  r.holdAt = LinesReport::kLinesPerPage * 2 + 3;
  bool handle = true;
  int cancels = 0;
  r.report.OnStandPrevEvent = [&](QObject* sender, TStandPrevEventType kind, const QString& name, bool& handled) {
    if (kind != TStandPrevEventType::spCancel) return;
    EXPECT_EQ(sender, WindowOf(r.report));
    EXPECT_EQ(name, QStringLiteral("Cancel"));
    ++cancels;
    handled = handle;
  };
  r.report.Preview();
  TRgStandardPreview* w = WindowOf(r.report);
  ASSERT_TRUE(WaitUntil([&] { return r.held && w->CancelButton->isEnabled(); }));
  w->CancelButton->click();
  EXPECT_FALSE(r.report.StopRequested);
  handle = false;
  w->CancelButton->click();
  EXPECT_TRUE(r.report.StopRequested);
  EXPECT_EQ(cancels, 2);
  r.open = true;
  ASSERT_TRUE(r.report.WaitForBackgroundRun(20000));
  ASSERT_TRUE(WaitUntil([&] { return w->Print->isEnabled(); }));
  EXPECT_EQ(r.report.PreviewPrinter()->PageCount(), 3);
  EXPECT_FALSE(r.report.PreviewPrinter()->Cancelled());
  CloseAndSettle(w);
}

// A report generated on the main thread: a second Preview does nothing;
// closing frees the printer and fires AfterPreview once.
TEST_F(TRgStandardPreviewTest, ASecondPreviewDoesNothingAndCloseFreesThePrinter) {
  LinesReport r(60);
  int afterPreview = 0;
  r.report.AfterPreview = [&](TCustomReport&) { ++afterPreview; };
  r.report.Preview();
  TRgStandardPreview* w = WindowOf(r.report);
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  TRgPrinter* printer = r.report.PreviewPrinter();
  EXPECT_EQ(printer->PageCount(), 3);
  r.report.Preview();
  EXPECT_EQ(r.report.PreviewPrinter(), printer);
  EXPECT_EQ(WindowOf(r.report), w);
  EXPECT_EQ(QApplication::topLevelWidgets().count(w), 1);
  EXPECT_EQ(afterPreview, 0);
  CloseAndSettle(w);
  EXPECT_EQ(afterPreview, 1);
  EXPECT_EQ(r.report.PreviewPrinter(), nullptr);
  // The report previews again.
  r.report.Preview();
  ASSERT_NE(WindowOf(r.report), nullptr);
  CloseAndSettle(WindowOf(r.report));
  EXPECT_EQ(afterPreview, 2);
}

// Two previews keep their own report, title and hook.
TEST_F(TRgStandardPreviewTest, TwoPreviewsNeverActOnEachOthersReport) {
  LinesReport a(30, QStringLiteral("First")), b(30, QStringLiteral("Second"));
  int hooksA = 0, hooksB = 0;
  a.report.OnStandPrevEvent = [&](QObject*, TStandPrevEventType, const QString&, bool&) { ++hooksA; };
  b.report.OnStandPrevEvent = [&](QObject*, TStandPrevEventType, const QString&, bool&) { ++hooksB; };
  a.report.Preview();
  b.report.Preview();
  TRgStandardPreview* wa = WindowOf(a.report);
  TRgStandardPreview* wb = WindowOf(b.report);
  ASSERT_TRUE(wa && wb && wa != wb);
  EXPECT_EQ(wa->PreviewReport(), &a.report);
  EXPECT_EQ(wb->PreviewReport(), &b.report);
  wa->UpdateInfo();
  EXPECT_EQ(wa->StatusBar->PanelText(2), QStringLiteral("First"));
  EXPECT_EQ(wb->StatusBar->PanelText(2), QStringLiteral("Second"));
  EXPECT_EQ(wa->windowTitle(), QStringLiteral("Report Preview : First"));
  hooksA = hooksB = 0;
  wa->CancelButtonClick();
  EXPECT_EQ(hooksA, 1);
  EXPECT_EQ(hooksB, 0);
  CloseAndSettle(wa);
  EXPECT_EQ(a.report.PreviewPrinter(), nullptr);
  EXPECT_NE(b.report.PreviewPrinter(), nullptr);
  CloseAndSettle(wb);
}

TEST_F(TRgStandardPreviewTest, ZoomStatesMenuAndWheel) {
  LinesReport r(LinesReport::kLinesPerPage * 3);
  r.report.PrevInitialZoom = TRgZoomState::rgZoom100;
  r.report.SetZoom(80);
  r.report.PreviewWidth = 700;
  r.report.PreviewHeight = 600;
  r.report.Preview();
  TRgStandardPreview* w = WindowOf(r.report);
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  // The 100 % state opens at the report's zoom.
  EXPECT_EQ(w->RgPreview->Zoom(), 80);
  EXPECT_TRUE(w->Zoom100->isChecked());
  EXPECT_EQ(w->StatusBar->PanelText(0), QStringLiteral("80%"));
  // The menu's items take their percentage from their names.
  auto items = w->Zoommenu->actions();
  ASSERT_EQ(items.size(), 16);
  EXPECT_EQ(items.front()->objectName(), QStringLiteral("N50"));
  EXPECT_EQ(items.back()->text(), QStringLiteral("200%"));
  items[10]->trigger();
  EXPECT_EQ(w->RgPreview->Zoom(), 150);
  EXPECT_EQ(w->StatusBar->PanelText(0), QStringLiteral("150%"));
  w->ZoomFit->click();
  EXPECT_EQ(w->RgPreview->ZoomState(), TRgZoomState::rgZoomToFit);
  w->Zoom100->click();
  EXPECT_EQ(w->RgPreview->Zoom(), 100);

  // At 150 % the page scrolls: the wheel moves one step in its own direction.
  items[10]->trigger();
  QScrollBar* bar = w->RgPreview->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 200);
  w->SelectPage(2);
  Wheel(w->RgPreview->viewport(), -120);
  EXPECT_EQ(bar->value(), 43);
  EXPECT_EQ(w->RgPreview->PageNumber(), 2);
  Wheel(w->RgPreview->viewport(), -120);
  EXPECT_EQ(bar->value(), 86);
  Wheel(w->RgPreview->viewport(), 120);
  EXPECT_EQ(bar->value(), 43);
  EXPECT_EQ(w->RgPreview->PageNumber(), 2);
  // A step up that would reach the top shows the bottom of page 1.
  Wheel(w->RgPreview->viewport(), 120);
  EXPECT_EQ(w->RgPreview->PageNumber(), 1);
  EXPECT_EQ(bar->value(), bar->maximum() - 43);
  // Up at the top of page 1 keeps page 1 and the top.
  bar->setValue(0);
  Key(w->RgPreview, Qt::Key_Up);
  EXPECT_EQ(w->RgPreview->PageNumber(), 1);
  EXPECT_EQ(bar->value(), 0);
  // Down at the bottom of a page goes on to the next.
  bar->setValue(bar->maximum());
  Key(w->RgPreview, Qt::Key_Down);
  EXPECT_EQ(w->RgPreview->PageNumber(), 2);
  CloseAndSettle(w);
}

TEST_F(TRgStandardPreviewTest, ThumbnailsFollowThePages) {
  LinesReport r(LinesReport::kLinesPerPage * 4);
  r.report.Preview();
  TRgStandardPreview* w = WindowOf(r.report);
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(w->TabThumbs->TabVisible());
  EXPECT_EQ(w->ThumbGrid->rowCount(), 4);
  EXPECT_EQ(w->ThumbLeft, 10);
  // Portrait A4: height = width x 297 / 210.
  EXPECT_EQ(w->ThumbPageHeight, static_cast<int>(std::lround(w->ThumbPageWidth * 2970.0 / 2100)));
  w->ThumbGrid->setCurrentCell(2, 0);
  EXPECT_EQ(w->RgPreview->PageNumber(), 3);
  w->SelectPage(4);
  EXPECT_EQ(w->ThumbGrid->currentRow(), 3);
  // The cell of page 2 shows a white page on the grey cell.
  const QImage grid = w->ThumbGrid->viewport()->grab().toImage();
  bool white = false;
  for (int y = 12; y < std::min(grid.height(), 60) && !white; ++y)
    white = grid.pixelColor(w->ThumbLeft + 5, y) == QColor(Qt::white);
  EXPECT_TRUE(white);
  CloseAndSettle(w);

  // Without thumbnails and search the side panel is hidden.
  LinesReport bare(10);
  bare.report.PrevShowThumbs = false;
  bare.report.PrevShowSearch = false;
  bare.report.Preview();
  TRgStandardPreview* b = WindowOf(bare.report);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->Tabs->isVisibleTo(b));
  EXPECT_FALSE(b->FindButton->isVisibleTo(b));
  CloseAndSettle(b);
}

// PagesInPreview stops the run when the window has that many pages.
TEST_F(TRgStandardPreviewTest, PagesInPreviewStopsTheRun) {
  LinesReport r(LinesReport::kLinesPerPage * 8);
  r.report.PagesInPreview = 3;
  r.report.Preview();
  TRgStandardPreview* w = WindowOf(r.report);
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  EXPECT_LE(r.report.PreviewPrinter()->PageCount(), 4);
  EXPECT_GE(r.report.PreviewPrinter()->PageCount(), 3);
  CloseAndSettle(w);
}

// PreviewModal in the background: the window is modal while pages arrive.
TEST_F(TRgStandardPreviewTest, AModalBackgroundPreview) {
  LinesReport r(LinesReport::kLinesPerPage * 2);
  r.report.CreateInBGThread = true;
  int pagesSeen = 0;
  dialogseam::ScopedFormAnswerer answerer([&](QWidget& form) -> std::optional<int> {
    auto* w = dynamic_cast<TRgStandardPreview*>(&form);
    if (!w) return 2;
    WaitUntil([&] { return w->Print->isEnabled(); });
    pagesSeen = w->ThumbGrid->rowCount();
    return 2;
  });
  r.report.PreviewModal();
  EXPECT_EQ(pagesSeen, 2);
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_EQ(r.report.PreviewPrinter(), nullptr);
  EXPECT_TRUE(r.report.Available());
}

// A report freed while its background preview still generates cancels the
// run and waits for it; nothing is left behind.
TEST_F(TRgStandardPreviewTest, AReportFreedDuringItsRunCancelsIt) {
  auto r = std::make_unique<LinesReport>(LinesReport::kLinesPerPage * 40);
  r->report.CreateInBGThread = true;
  r->holdAt = 30;
  r->report.Preview();
  QPointer<TRgStandardPreview> w = WindowOf(r->report);
  ASSERT_TRUE(WaitUntil([&] { return r->held.load(); }));
  r->open = true;
  r.reset();
  QApplication::processEvents();
  EXPECT_TRUE(w.isNull());
}

}  // namespace
