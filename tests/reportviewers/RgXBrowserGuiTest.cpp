// The page-document viewer offscreen: navigation, keys, go to page, search,
// the status bar, loading, copying, the mouse over the page, closing; and a
// report viewed through the registry entry a report's PreviewXML uses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/forms/FormSeams.h"
#include "platform/forms/StdControls.h"
#include "reports/RgBand.h"
#include "reports/RgReport.h"
#include "reports/RgTextCtrls.h"
#include "reports/RgViewerRegistry.h"
#include "reportviewers/ReportViewers.h"
#include "reportviewers/RgXBrowser.h"
#include "reportviewers/RgXMLSFilt.h"
#include "reportviewers/RgXSearchFrm.h"
#include "tests/reports/ControlFixtures.h"
#include "tests/reportviewers/PageDocFixtures.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using namespace vandrel::reportviewers::pagedoc;

namespace {

// sendEvent delivers on the spot, so the handler has run when this returns and a test can check
// its effect on the next line. It takes no ownership, which is why both events can live on the
// stack.
void KeyClick(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(target, &release);
}

// The button state of a mouse event is the one after the event: the press carries LeftButton as
// held, the release carries NoButton. The global position is worked out from the target, so the
// two coordinate systems agree.
void MouseClick(QWidget* target, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

// Page n holds a text at Y = 20 + n * 10, named Label n with record n, and a second text at Y =
// 200. The second one reads "Grand total" on page 4 and "line" elsewhere, so a search for "total"
// has one hit and one for "Page text" has five. The tests below count on these numbers.
QByteArray FivePages() {
  std::vector<QStringList> pages;
  for (int n = 1; n <= 5; ++n)
    pages.push_back(
        {TextItem(20, 20 + n * 10, QStringLiteral("Page text %1").arg(n), QStringLiteral("Label%1").arg(n), n),
         TextItem(20, 200, n == 4 ? QStringLiteral("Grand total") : QStringLiteral("line"))});
  return Document(pages);
}

// A document in its own viewer, shown modelessly.
struct Viewer {
  // The options, the title and the bytes are in place before ViewDocument opens the window. With
  // false it returns while the window is still open, so the constructor can fetch it through the
  // image control. The cast is unchecked: it holds as long as the top-level window of that control
  // is a TRgXStandardViewer.
  Viewer() {
    doc.Showthumbs = true;
    doc.ShowSearch = true;
    doc.ReportTitle = QStringLiteral("Votes");
    doc.LoadFromBytes(FivePages());
    doc.ViewDocument(false);
    window = static_cast<TRgXStandardViewer*>(doc.ImageControl()->window());
  }
  ~Viewer() = default;
  // Keys go to the scroll box and not to the window, so the tests cover the path from there to the
  // viewer's key handling.
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { KeyClick(window->ScrollBox1, key, mods); }
  // As the tests read them, panel 0 holds the zoom or the progress, 1 the page, 2 the report title
  // and 3 the hint under the mouse.
  QString Panel(int i) const { return window->StatusBar1->PanelText(i); }
  TRgXDocument doc;
  // A borrowed pointer that dangles once the window is closed and deleted. A test that closes the
  // window must watch it through a QPointer instead.
  TRgXStandardViewer* window = nullptr;
};

class TRgXStandardViewerTest : public ::testing::Test {
 protected:
  // The tests that call RgViewerRegistry().CreateXMLViewer() depend on this registration; TearDown
  // takes it back, so no test leaves an entry behind for the next.
  void SetUp() override { RegisterReportViewers(); }
  void TearDown() override { UnregisterReportViewers(); }
};

// Steps past either end leave the page where it is: Previous on page 1 stays on 1, Next on page 5
// stays on 5.
TEST_F(TRgXStandardViewerTest, NavigationAtBothEndsAndTheKeys) {
  Viewer v;
  ASSERT_NE(v.window, nullptr);
  EXPECT_TRUE(v.doc.ViewerOpen());
  EXPECT_EQ(v.window->objectName(), QStringLiteral("RgXStandardViewer"));
  EXPECT_EQ(v.window->Caption(), QStringLiteral("Report Preview : Votes"));
  EXPECT_EQ(v.window->PageNo(), 1);
  EXPECT_EQ(v.Panel(1), QStringLiteral("Page: 1 of 5"));
  EXPECT_EQ(v.Panel(2), QStringLiteral("Votes"));
  v.window->PreviousPage->click();
  EXPECT_EQ(v.window->PageNo(), 1);
  v.window->LastPage->click();
  EXPECT_EQ(v.window->PageNo(), 5);
  v.window->nextpage->click();
  EXPECT_EQ(v.window->PageNo(), 5);
  // The document, the window and the thumbnail grid have to agree on the page. Pages count from 1
  // and grid rows from 0, so page 5 is row 4.
  EXPECT_EQ(v.doc.CurrentPage(), 5);
  EXPECT_EQ(v.window->ThumbGrid->currentRow(), 4);
  v.window->FirstPage->click();
  EXPECT_EQ(v.window->PageNo(), 1);
  // The rows form one walk: each starts on the page the row before it reached. From page 1 it goes
  // 2, 3, then 5 with Ctrl, back to 4, to 1 with Ctrl, to 5 by End and to 1 by Home; the last
  // PageUp has nowhere to go. Inserting or reordering rows changes the expected pages after them.
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    int page;
  } keys[] = {
      {Qt::Key_PageDown, Qt::NoModifier, 2},      {Qt::Key_PageDown, Qt::ShiftModifier, 3},
      {Qt::Key_PageDown, Qt::ControlModifier, 5}, {Qt::Key_PageUp, Qt::NoModifier, 4},
      {Qt::Key_PageUp, Qt::ControlModifier, 1},   {Qt::Key_End, Qt::NoModifier, 5},
      {Qt::Key_Home, Qt::NoModifier, 1},          {Qt::Key_PageUp, Qt::NoModifier, 1},
  };
  for (const auto& k : keys) {
    v.Key(k.key, k.mods);
    EXPECT_EQ(v.window->PageNo(), k.page) << k.key;
  }
  // A thumbnail picked by the user shows its page.
  v.window->ThumbGrid->setCurrentCell(2, 0);
  // No button was clicked here: the change of the grid's current cell alone moves the viewer, row
  // 2 giving page 3.
  EXPECT_EQ(v.window->PageNo(), 3);
  EXPECT_EQ(v.Panel(1), QStringLiteral("Page: 3 of 5"));
}

// A leading number is enough, so "4 pages" goes to page 4. Text without a number, a number too
// long for an integer, and pages outside 1 to 5 lead to page 1.
TEST_F(TRgXStandardViewerTest, GoToPageWithGoodAndBadAnswers) {
  Viewer v;
  v.window->LastPage->click();
  const struct {
    const char* answer;
    bool ok;
    int page;
  } cases[] = {
      {"3", true, 3},
      {"0", true, 1},
      {"-2", true, 1},
      {"abc", true, 1},
      {"4 pages", true, 4},
      {"6", true, 1},
      {"1234567890123456789012345678901234567890", true, 1},
      {"2", false, 1},  // cancelled: the page stays
  };
  for (const auto& c : cases) {
    QString prompt;
    // The answerer has to be installed before the click, because the click opens the dialog and
    // the callback then plays the user: it fills in the value and returns the result, 1 to accept
    // and 2 to cancel. It lasts for one round of the loop.
    dialogseam::ScopedFormAnswerer answerer([&](QWidget& form) -> std::optional<int> {
      prompt = form.findChild<Label*>(QStringLiteral("Prompt"))->Caption();
      form.findChild<Edit*>(QStringLiteral("Value"))->SetText(QString::fromLatin1(c.answer));
      return c.ok ? 1 : 2;
    });
    // Read before the click, since a cancelled dialog is judged against the page of that moment
    // and not against the page column.
    const int before = v.window->PageNo();
    v.window->GotoPageButton->click();
    // The prompt is filled inside the callback, so this check also fails if the dialog did not
    // come up at all.
    EXPECT_EQ(prompt, QStringLiteral("Go to page >>"));
    EXPECT_EQ(v.window->PageNo(), c.ok ? c.page : before) << c.answer;
  }
}

TEST_F(TRgXStandardViewerTest, SearchListsMatchesOrSaysThereAreNone) {
  Viewer v;
  // Plays one search through the real dialog: the callback fills in the text and the match-case
  // box and answers 1, or 2 to cancel. The answerer lives inside the lambda, so it is gone again
  // when the search returns.
  const auto search = [&](const QString& text, bool matchCase, bool cancel = false) {
    dialogseam::ScopedFormAnswerer answerer([&](QWidget& form) -> std::optional<int> {
      // Unchecked cast: the form that opens here must be the search dialog. The caption check
      // after it would point to another form.
      auto& dialog = static_cast<TRgXSearchDlg&>(form);
      EXPECT_EQ(dialog.Caption(), QStringLiteral("RGX Text Search"));
      dialog.Edit1->SetText(text);
      dialog.CheckBox1->SetChecked(matchCase);
      return cancel ? 2 : 1;
    });
    v.window->FindButton->click();
  };
  // Without match case "TOTAL" finds "Grand total". The viewer was on page 1, so page 4 below
  // shows that a search also moves to its first match.
  search(QStringLiteral("TOTAL"), false);
  EXPECT_TRUE(v.window->SearchResultBox->isEnabled());
  EXPECT_EQ(v.window->SearchResultBox->Items(), QStringList{QStringLiteral("Grand total")});
  EXPECT_EQ(v.window->SearchTextLabel->Caption(), QStringLiteral("TOTAL"));
  EXPECT_EQ(v.window->PageNo(), 4);
  EXPECT_EQ(v.doc.SearchText(), QStringLiteral("TOTAL"));
  // With match case the same text has no hit. The list then holds a message in place of matches,
  // and it is disabled so that the message can't be picked as if it were a result.
  search(QStringLiteral("TOTAL"), true);
  EXPECT_EQ(v.window->SearchResultBox->Items(), QStringList{QStringLiteral("No matching text")});
  EXPECT_FALSE(v.window->SearchResultBox->isEnabled());
  search(QStringLiteral("Page text"), false);
  EXPECT_EQ(v.window->SearchResultBox->count(), 5);
  // Selecting a row and clicking it are separate steps here, so the click handler is called
  // directly. The matches stand in page order, so row 1 is the one on page 2.
  v.window->SearchResultBox->setCurrentRow(1);
  v.window->SearchResultBoxClick();
  EXPECT_EQ(v.window->PageNo(), 2);
  // A cancelled search changes nothing.
  search(QStringLiteral("zzz"), false, true);
  // Had the search run, "zzz" would have left the single "No matching text" line; five entries
  // show that the earlier result was kept.
  EXPECT_EQ(v.window->SearchResultBox->count(), 5);
}

// This test builds its own document instead of using Viewer, because the options it changes have
// to be set before the window opens.
TEST_F(TRgXStandardViewerTest, ZoomStatusAndTheOptions) {
  TRgXDocument doc;
  doc.LoadFromBytes(FivePages());
  doc.InitViewerZoomState = TRgZoomState::rgZoom100;
  doc.ShowSearch = false;
  doc.ShowPrintButtons = false;
  doc.ViewDocument(false);
  auto* window = static_cast<TRgXStandardViewer*>(doc.ImageControl()->window());
  // The two blanks come from the format used further down, "%-4.0f %%": 100 is padded to four
  // characters and another blank follows before the sign.
  EXPECT_EQ(window->StatusBar1->PanelText(0), QStringLiteral("Zoom: 100  %"));
  // isVisibleTo asks whether the widget would show if the window did, so the answer doesn't depend
  // on the offscreen window's own state.
  EXPECT_FALSE(window->Tabs->isVisibleTo(window));
  EXPECT_FALSE(window->FindButton->isVisibleTo(window));
  EXPECT_FALSE(window->Print->isVisibleTo(window));
  EXPECT_TRUE(window->LoadReport->isVisibleTo(window));
  // With the search turned off, opening the window leaves the text index empty.
  EXPECT_TRUE(doc.TextIndex().empty());
  // 210 mm at 96 dots per inch is 793.7 pixels, drawn as 794.
  EXPECT_EQ(doc.LastPageImage().width(), 794);
  window->ZoomToWidth->click();
  EXPECT_EQ(window->ZoomMode(), 1);
  // The page is fitted to the scroll box less 25 pixels. A box 425 pixels wide would give 400 *
  // 100 / 793.7, about 50.4 per cent.
  EXPECT_NEAR(doc.ZoomFactor(), (window->ScrollBox1->width() - 25) * 100.0 / (210 * 96 / 25.4), 0.01);
  window->ZoomFit->click();
  // The same for the height, with 30 pixels kept free. 297 mm is 1122.5 pixels, so a box 591
  // pixels high would give about 50 per cent.
  EXPECT_NEAR(doc.ZoomFactor(), (window->ScrollBox1->height() - 30) * 100.0 / (297 * 96 / 25.4), 0.01);
  EXPECT_EQ(window->StatusBar1->PanelText(0), QString::asprintf("Zoom: %-4.0f %%", doc.ZoomFactor()));
  // Progress borrows the zoom panel. The step from 40 to 42 doesn't change the text, and 100
  // clears the panel instead of showing "100%".
  window->RgPreviewProgressUpdate(40);
  EXPECT_EQ(window->StatusBar1->PanelText(0), QStringLiteral("40%"));
  window->RgPreviewProgressUpdate(42);
  EXPECT_EQ(window->StatusBar1->PanelText(0), QStringLiteral("40%"));
  window->RgPreviewProgressUpdate(100);
  EXPECT_EQ(window->StatusBar1->PanelText(0), QString());
}

TEST_F(TRgXStandardViewerTest, LoadingCopyingAndClosing) {
  Viewer v;
  const std::filesystem::path folder = vandrel::test::MakeTempFolder("viewer");
  const QString other = QString::fromStdString((folder / "other.rgx").string());
  // Two pages, the second empty, so the page count after loading can't be mistaken for that of the
  // five-page document shown before.
  vandrel::test::WriteFileText(folder / "other.rgx",
                               Document({{TextItem(10, 10, QStringLiteral("loaded"))}, {}}).toStdString());
  QString filter;
  {
    // The file dialog is answered with the path written above, and its filter is kept for the
    // check after the click. The inner block ends this answerer before the next one is installed.
    dialogseam::ScopedStdDialogAnswerer answerer([&](const dialogseam::StdDialogRequest& r) {
      filter = r.filter;
      dialogseam::StdDialogAnswer a;
      a.accepted = true;
      a.fileName = other;
      return std::optional(a);
    });
    v.window->LoadReport->click();
  }
  EXPECT_EQ(filter, QStringLiteral("XML and RGX files|*.xml;*.rgx"));
  // Loading replaces the document inside the open window, so the page count, the thumbnail rows
  // and the status bar must all follow it.
  EXPECT_EQ(v.doc.Pagecount(), 2);
  EXPECT_EQ(v.window->PageNo(), 1);
  EXPECT_EQ(v.window->ThumbGrid->rowCount(), 2);
  EXPECT_EQ(v.window->StatusBar1->PanelText(1), QStringLiteral("Page: 1 of 2"));
  {
    // An answer left at its default values stands for a cancelled dialog.
    dialogseam::ScopedStdDialogAnswerer answerer(
        [&](const dialogseam::StdDialogRequest&) { return std::optional(dialogseam::StdDialogAnswer{}); });
    v.window->LoadReport->click();  // cancelled: the document stays
  }
  EXPECT_EQ(v.doc.Pagecount(), 2);

  // Cleared first, so that the image found below can have come from the copy button and from
  // nowhere else.
  QApplication::clipboard()->clear();
  v.window->copybutton->click();
  const QImage copied = QApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), QSize(794, 1123));

  // The thumbnail grid paints its pages.
  const QImage grid = v.window->ThumbGrid->grab().toImage();
  EXPECT_FALSE(grid.isNull());

  // A QPointer turns null when its object is destroyed, which makes the deletion visible; v.window
  // would just dangle.
  QPointer<TRgXStandardViewer> window = v.window;
  // KeyClick still sends the key release to the scroll box after the Escape press, so the window
  // has to outlive the press that closes it. It is deleted later, and as no event loop runs here,
  // the pending deletion has to be delivered by hand on the next line.
  KeyClick(v.window->ScrollBox1, Qt::Key_Escape);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_FALSE(v.doc.ViewerOpen());
  // A loaded file's tree goes with its window.
  EXPECT_FALSE(v.doc.DocumentLoaded());
}

TEST_F(TRgXStandardViewerTest, MouseOverThePageRaisesTheReportsEvents) {
  // Declared before the viewer, so it is destroyed after it: the viewer's document keeps a pointer
  // to this report until the end of the test.
  TReport report;
  std::vector<std::pair<TPrevEventType, int>> seen;
  report.OnPrevXEvent = [&](QObject*, TPrevEventType kind, const QString&, const QString&, int record) {
    seen.emplace_back(kind, record);
  };
  Viewer v;
  v.doc.SetViewedReport(&report);
  // Hints are looked up by control name, and Label1 is the named text on page 1, the page now
  // showing.
  v.doc.AddHint(QStringLiteral("Label1"), QStringLiteral("The first page"));
  // Sets a known scale before the areas are read, because they are given in pixels of the drawn
  // page.
  v.window->Zoom100->click();
  // Taken as a copy, so later drawing can't change it under the test. Two pixels are added to its
  // corner below because a point on the border counts as outside.
  const TPageItem area = v.doc.ControlAreas().at(0);
  v.window->Image1MouseMove(area.Left + 2, area.Top + 2);
  EXPECT_EQ(v.window->StatusBar1->PanelText(3), QStringLiteral("The first page"));
  // A point clear of the texts, which begin 20 mm from the left and at most 200 mm down (about 756
  // pixels). Leaving the control empties the hint panel and raises one mouse-out event with record
  // 0.
  v.window->Image1MouseMove(700, 1000);
  EXPECT_EQ(v.window->StatusBar1->PanelText(3), QString());
  MouseClick(v.window->Image1, QPoint(area.Left + 2, area.Top + 2));
  v.window->Print->click();
  v.window->PrintSetup->click();
  v.window->SaveReport->click();
  // Stops the test here if the number differs, as the lines below index into the list. It also
  // shows that nothing beyond the six expected events was raised.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0], std::make_pair(TPrevEventType::etMouseOver, 2));  // record 1 plus 1
  EXPECT_EQ(seen[1], std::make_pair(TPrevEventType::etMouseOut, 0));
  EXPECT_EQ(seen[2], std::make_pair(TPrevEventType::etControlClick, 2));
  EXPECT_EQ(seen[3].first, TPrevEventType::etPrintButton);
  EXPECT_EQ(seen[4].first, TPrevEventType::etPrintSetup);
  EXPECT_EQ(seen[5].first, TPrevEventType::etSaveButton);
  v.window->close();
  // The window is deleted later, so the pending deletion is carried out here before the preview
  // flag is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(report.PreviewShown);
  // A viewed report's document stays.
  EXPECT_TRUE(v.doc.DocumentLoaded());
}

// The entry a report's PreviewXML takes: the registry's viewer runs the
// report and shows it; a second view frees the first window.
TEST_F(TRgXStandardViewerTest, AReportViewedThroughTheRegistry) {
  reports::test::ControlReport r;
  r.report.ReportTitle = QStringLiteral("Agenda");
  TRgBand* title = r.Band(rbTitle, 300);
  r.Place<TRgLabel>(title, 100, 100, 600, 60)->SetCaption(QStringLiteral("Opening"));
  // The factory returns an owning pointer. It is null when no viewer is registered, hence the
  // check before it is used.
  std::unique_ptr<TRgXMLViewer> viewer = RgViewerRegistry().CreateXMLViewer();
  ASSERT_NE(viewer, nullptr);
  TRgXMLViewerOptions options;
  options.ShowThumbs = true;
  options.ShowSearch = true;
  options.ZoomState = TRgZoomState::rgZoom100;
  viewer->SetWindowOptions(options);
  viewer->ViewReport(r.report, false);
  EXPECT_TRUE(viewer->ViewerOpen());
  EXPECT_TRUE(r.report.PreviewShown);
  // A borrowed view of the same object, needed for members the TRgXMLViewer interface doesn't
  // offer. It is valid until viewer is reset.
  auto* doc = static_cast<TRgXDocument*>(viewer.get());
  QPointer<QWidget> first = doc->ImageControl()->window();
  EXPECT_EQ(static_cast<TRgXStandardViewer*>(first.data())->Caption(), QStringLiteral("Report Preview : Agenda"));
  EXPECT_EQ(doc->Pagecount(), 1);
  // No pending events are delivered between this call and the next check, so the first window must
  // be gone by the time ViewReport returns.
  viewer->ViewReport(r.report, false);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(viewer->ViewerOpen());
  // Modally, the seam answers at once where nobody can see the window.
  viewer->ViewReport(r.report, true);
  // A modal view returns after its window has closed, so both the open state and the report's
  // preview flag are already down.
  EXPECT_FALSE(viewer->ViewerOpen());
  EXPECT_FALSE(r.report.PreviewShown);
  viewer->ViewReport(r.report, false);
  // Destroys the viewer while its window is still open; that has to end the preview too, or the
  // report would stay marked as shown.
  viewer.reset();
  EXPECT_FALSE(r.report.PreviewShown);
}

// Two reports run into one document (as a composite report's export runs
// its reports) and shown in one window.
TEST_F(TRgXStandardViewerTest, AnyRunIntoTheWriterCanBeViewed) {
  reports::test::ControlReport first, second;
  first.Place<TRgLabel>(first.Band(rbTitle, 300), 100, 100, 600, 60)->SetCaption(QStringLiteral("First report"));
  second.Place<TRgLabel>(second.Band(rbTitle, 300), 100, 100, 600, 60)->SetCaption(QStringLiteral("Second report"));
  std::unique_ptr<TRgXMLViewer> viewer = RgViewerRegistry().CreateXMLViewer();
  // ViewExport hands the callback a filter to write into, then shows the result under the title
  // "Both". The preview flag checked later is that of the report passed as the second argument.
  viewer->ViewExport(
      [&](TRgExportFilter& filter) {
        auto& writer = static_cast<TRgXDocumentFilter&>(filter);
        // Set before the first run, and closed by EndConcat after the last, so that both runs land
        // in one document. EndConcat is reached even if a run fails, in which case && skips the
        // second report.
        writer.ConcatMode = true;
        const bool done = first.report.ExportToFilter(filter) && second.report.ExportToFilter(filter);
        writer.EndConcat();
        return done;
      },
      &first.report, QStringLiteral("Both"), false);
  auto* doc = static_cast<TRgXDocument*>(viewer.get());
  ASSERT_TRUE(doc->DocumentLoaded());
  EXPECT_EQ(doc->Pagecount(), 2);
  EXPECT_TRUE(first.report.PreviewShown);
  // No search option was set for this viewer, so the index is built by hand before it is read.
  doc->MakeTextIndex();
  ASSERT_EQ(doc->TextIndex().size(), 2u);
  EXPECT_EQ(doc->TextIndex()[1].ItemText, QStringLiteral("Second report"));
  EXPECT_EQ(doc->TextIndex()[1].RecordNo, 1);
  EXPECT_EQ(static_cast<TRgXStandardViewer*>(doc->ImageControl()->window())->Caption(),
            QStringLiteral("Report Preview : Both"));
  viewer.reset();
  EXPECT_FALSE(first.report.PreviewShown);
}

// A file loaded and viewed, then viewed again: the second window replaces the
// first, and the document stays loaded.
TEST_F(TRgXStandardViewerTest, ViewingAgainKeepsTheDocument) {
  const std::filesystem::path file = vandrel::test::MakeTempFolder("again") / "doc.rgx";
  vandrel::test::WriteFileText(file, FivePages().toStdString());
  TRgXDocument doc;
  doc.LoadAndViewXML(QString::fromStdString(file.string()), nullptr, false);
  ASSERT_TRUE(doc.ViewerOpen());
  QPointer<QWidget> first = doc.ImageControl()->window();
  // Closing the window of a loaded file drops its tree, as an earlier test shows. Here the old
  // window goes while a document is being loaded and shown, and its end must not take the new tree
  // along.
  doc.LoadAndViewXML(QString::fromStdString(file.string()), nullptr, false);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(doc.DocumentLoaded());
  EXPECT_EQ(doc.Pagecount(), 5);
  EXPECT_EQ(doc.LastPageImage().width() > 0, true);
  // A missing file must not cost the user the viewer: the window is still open afterwards.
  doc.LoadAndViewXML(QStringLiteral("/no/such/file.rgx"), nullptr, false);
  EXPECT_TRUE(doc.ViewerOpen());
}

}  // namespace
