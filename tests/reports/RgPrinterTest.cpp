/*
 * Takes TRgPrinter through whole runs without a real printer and compares what it stores, posts
 * and prints with values worked out separately. Most tests call RunPages to open a run, draw one
 * distinct line per page and close it; ExpectedPage records the same line on its own, so pages can
 * be compared byte for byte. Posted messages reach MessageCatcher only once sendPostedEvents has
 * run, while print jobs are read from the fake printer's log. The viewer registry,
 * PrintMetafileFromPreview and the TMPDIR variable are shared by the whole process, so tests that
 * touch them set or reset them.
 */
#include "reports/RgPrinter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <filesystem>

#include "platform/canvas/EmfRecorder.h"
#include "platform/os/MainThread.h"
#include "reports/RgExport.h"
#include "reports/RgReport.h"
#include "reports/RgViewerRegistry.h"
#include "tests/reports/FakeSystemPrinter.h"
#include "tests/reports/PageFixtures.h"
#include "tests/support/TestSupport.h"

namespace vandrel::reports {
namespace {

namespace fs = std::filesystem;
using test::FakeSystemPrinter;

// Collects the report messages posted to it.
class MessageCatcher : public QObject {
 public:
  // Message number and its two parameters, in order of arrival.
  std::vector<std::tuple<int, std::intptr_t, std::intptr_t>> messages;
  // The first parameters of one kind of message, with all others left out.
  std::vector<std::intptr_t> Params(int message) const {
    std::vector<std::intptr_t> out;
    for (const auto& [m, w, l] : messages)
      if (m == message) out.push_back(w);
    return out;
  }

 protected:
  bool event(QEvent* e) override {
    // Other events keep their normal handling; a report message is noted and marked as handled.
    if (e->type() != AppMessageEvent::EventType()) return QObject::event(e);
    auto* m = static_cast<AppMessageEvent*>(e);
    messages.emplace_back(m->Message(), m->WParam(), m->LParam());
    return true;
  }
};

// Counts the report messages the application object itself receives.
class ApplicationWatch : public QObject {
 public:
  // A filter on the application object sees the events of other objects too, which is why the
  // receiver is compared before counting.
  ApplicationWatch() { QCoreApplication::instance()->installEventFilter(this); }
  ~ApplicationWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  int seen = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == QCoreApplication::instance() && e->type() == AppMessageEvent::EventType()) ++seen;
    // Lets the event continue, so watching does not change delivery.
    return false;
  }
};

// What a page of the printer's canvas holds after DrawPage(n), recorded apart.
void DrawPage(Canvas& canvas, int n) {
  // The line from (n, 0) to (0, n) differs for each n, which makes every page's bytes distinct.
  canvas.MoveTo(n, 0);
  canvas.LineTo(0, n);
}

// The size must match the printer's own page, since it is part of the recording and the bytes are
// compared.
std::vector<std::uint8_t> ExpectedPage(int n) {
  EmfRecorder page(794, 1123);  // A4 at 96 per inch
  DrawPage(page, n);
  return page.Finish();
}

// Returns void because ASSERT_NE needs that. The canvas is fetched again after each NewPage, and
// every page must have one, even a page outside the printed range.
void RunPages(TRgPrinter& printer, int count) {
  printer.BeginDoc();
  for (int i = 1; i <= count; ++i) {
    printer.NewPage();
    ASSERT_NE(printer.GetCanvas(), nullptr);
    DrawPage(*printer.GetCanvas(), i);
  }
  printer.EndDoc();
}

// Reads the page count that the store itself wrote, bytes 8 to 11 of the stream, independently of
// PageCount. It moves the stream to position 12.
std::int32_t HeaderCount(TRgPrinter& printer) {
  QByteArray bytes(12, '\0');
  printer.PageList.Stream()->SetPosition(0);
  printer.PageList.Stream()->ReadBuffer(bytes.data(), 12);
  std::int32_t count;
  std::memcpy(&count, bytes.constData() + 8, 4);
  return count;
}

TEST(TRgPrinter, ThreePagesIntoTheStore) {
  TRgPrinter printer(nullptr, nullptr);
  MessageCatcher client;
  ApplicationWatch application;
  // Set before the run, so the messages of the first page are not missed.
  printer.SetClient(&client);
  printer.SetPaperSize(TRgPaperSize::A4);
  RunPages(printer, 3);
  // The messages are posted, not sent, and arrive only here.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(printer.Status(), TRgPrinterStatus::mpFinished);
  EXPECT_EQ(client.Params(CM_RGPAGEAVAILABLE), (std::vector<std::intptr_t>{1, 2, 3}));
  EXPECT_EQ(application.seen, 0) << "report messages go to their target only";
  EXPECT_EQ(HeaderCount(printer), 3);
  EXPECT_EQ(printer.PageCount(), 3);
  // Pages are read out of order and page 3 twice, so reading one must not depend on the one read
  // before. Numbers outside 1 to 3 give an empty result instead of an error.
  for (int n : {3, 1, 2, 3}) EXPECT_EQ(printer.GetPage(n), ExpectedPage(n)) << n;
  for (int n : {0, -1, 4}) EXPECT_FALSE(printer.GetPage(n)) << n;
}

TEST(TRgPrinter, StateErrorsLeaveTheRunAlone) {
  TRgPrinter printer;
  try {
    // A page needs an open run, so this throws before BeginDoc.
    printer.NewPage();
    FAIL();
  } catch (const ERgReportError& e) {
    EXPECT_STREQ(e.what(), "Illegal call to NewPage");
  }
  printer.BeginDoc();
  printer.NewPage();
  try {
    // A second BeginDoc throws, but the run already open keeps its status, its page and its
    // canvas, and can still be ended normally.
    printer.BeginDoc();
    FAIL();
  } catch (const ERgReportError& e) {
    EXPECT_STREQ(e.what(), "RgPrinter not ready");
  }
  EXPECT_EQ(printer.Status(), TRgPrinterStatus::mpBusy);
  EXPECT_EQ(printer.PageCount(), 1);
  EXPECT_NE(printer.GetCanvas(), nullptr);
  printer.EndDoc();
  EXPECT_EQ(printer.PageList.PageCount(), 1);
  printer.EndDoc();  // outside a busy run: nothing
  EXPECT_EQ(printer.PageList.PageCount(), 1);
}

TEST(TRgPrinter, CoordinatesWithTheWasteOfThePrinter) {
  FakeSystemPrinter system;
  system.caps.physicalOffsetX = 19;  // 19 / 96 * 254 = 50.3: a left waste of 50
  TRgPrinter printer(nullptr, &system);
  printer.SetDestination(TRgPrinterDestination::rgdPrinter);
  printer.BeginDoc();
  EXPECT_EQ(printer.LeftWaste(), 50);
  EXPECT_NEAR(printer.XFactor(), 0.37795, 1e-5);
  // The waste is taken off first: (100 - 50) * 0.37795 = 18.9, so 19. A size has no waste to lose
  // and gives 37.8, so 38; the vertical position gives the same, as there is no waste at the top.
  EXPECT_EQ(printer.XPos(100), 19);
  EXPECT_EQ(printer.XSize(100), 38);
  EXPECT_EQ(printer.YPos(100), 38);
  printer.AbortDoc();
  // Into the store there is no waste.
  TRgPrinter store(nullptr, &system);
  store.BeginDoc();
  EXPECT_EQ(store.XPos(100), 38);
}

TEST(TRgPrinter, PrinterPagesOnlyInsideTheRange) {
  FakeSystemPrinter system;
  TRgPrinter printer(nullptr, &system);
  printer.SetDestination(TRgPrinterDestination::rgdPrinter);
  printer.SetTitle("Votes");
  // All five pages are run and counted, but only 2 and 3 reach the job. "page" marks the break
  // between two sheets, so two printed pages log it once.
  printer.FirstPage = 2;
  printer.LastPage = 3;
  int afterPrint = 0;
  printer.AfterPrint = [&](TRgPrinter&) { ++afterPrint; };
  RunPages(printer, 5);
  EXPECT_EQ(system.job, (std::vector<std::string>{"begin Votes", "page", "end"}));
  EXPECT_EQ(printer.PageCount(), 5);
  EXPECT_EQ(afterPrint, 1);
}

TEST(TRgPrinter, SettingForwardersReachThePrinter) {
  FakeSystemPrinter system;
  TRgPrinter printer(nullptr, &system);
  int got = 0, applied = 0;
  printer.SetOnGetPrinterSettings([&](TPrinterSettings&, bool&, TRgDevMode&) { ++got; });
  printer.SetOnApplyPrinterSettings([&](TPrinterSettings&, bool&, TRgDevMode& mode) {
    ++applied;
    // The copies set later in this test are 2; the event runs after they are applied, so its 4 is
    // what stays in the device mode.
    mode.dmCopies = 4;
  });
  EXPECT_EQ(printer.GetPrinters(), (QStringList{"one", "two"}));
  // A real change of printer selects it and reads its settings once. Repeating the index or
  // passing -1 does neither, so the count stays at 1.
  printer.SetPrinterIndex(1);
  EXPECT_EQ(system.selected, 1);
  EXPECT_EQ(got, 1);
  printer.SetPrinterIndex(1);  // the current one: nothing
  printer.SetPrinterIndex(-1);
  EXPECT_EQ(got, 1);
  printer.SetDestination(TRgPrinterDestination::rgdPrinter);
  printer.SetCopies(2);
  printer.BeginDoc();
  // At least one call is required; the exact number is left open.
  EXPECT_GE(applied, 1);
  EXPECT_EQ(system.devMode.dmCopies, 4) << "the event may change the device mode";
  printer.AbortDoc();
  // From here a chosen index no longer reaches the system printer, so its last selection remains.
  printer.SetUseStandardPrinter(true);
  printer.SetPrinterIndex(0);
  EXPECT_EQ(system.selected, 1) << "the standard printer is forced";
}

TEST(TRgPrinter, PrintingStoredPagesWithoutAPrinterTellsTheCaller) {
  FakeSystemPrinter none;
  none.printers = 0;
  TRgPrinter printer(nullptr, &none);
  // Printing stored pages fails with a plain false, first because no run has finished and then
  // because no printer exists. Storing pages needs no printer, so the run between the two works.
  EXPECT_FALSE(printer.PrintersInstalled());
  EXPECT_FALSE(printer.Print()) << "not finished";
  RunPages(printer, 2);
  EXPECT_FALSE(printer.Print());
  EXPECT_FALSE(printer.PrintMetafileDirect("x", 1, 2));
  EXPECT_TRUE(none.job.empty());
  // To the printer itself a run cannot even begin.
  TRgPrinter direct(nullptr, &none);
  direct.SetDestination(TRgPrinterDestination::rgdPrinter);
  EXPECT_THROW(direct.BeginDoc(), ERgReportError);
}

TEST(TRgPrinter, PrintPostsToTheReportWindowWhenTheReportCanPrintAgain) {
  FakeSystemPrinter system;
  TRgPrinter printer(nullptr, &system);
  MessageCatcher window;
  // With a report window set, Print only asks that window to print again: it returns true, posts
  // one message and starts no job.
  printer.SetMessageTarget(&window);
  RunPages(printer, 2);
  EXPECT_TRUE(printer.Print());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(window.Params(CM_RGPRINT).size(), 1u);
  EXPECT_TRUE(system.job.empty());
  // With PrintMetafile the stored pages print instead, each on its page.
  printer.SetPrintMetafile(true);
  EXPECT_TRUE(printer.Print());
  // The title is empty, hence "begin " with nothing after it. Each stored page is drawn at its
  // full size of 794 by 1123, with one page break between the two.
  EXPECT_EQ(system.job, (std::vector<std::string>{"begin ", "draw 0,0,794,1123", "page", "draw 0,0,794,1123", "end"}));
}

TEST(TRgPrinter, ClosingThePreviewCancelsABusyRunAndTellsTheReport) {
  TRgPrinter printer;
  MessageCatcher window;
  printer.SetMessageTarget(&window);
  int afterPreview = 0;
  printer.AfterPreview = [&](TRgPrinter&) { ++afterPreview; };
  printer.BeginDoc();
  // The preview is closed while the run is still open, which is what turns closing into a cancel.
  printer.SetShowingPreview(true);
  printer.ClosePreview();
  EXPECT_TRUE(printer.Cancelled());
  EXPECT_EQ(afterPreview, 1);
  // The event handler has been called directly by now, but the message to the window is still
  // waiting in the queue.
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(std::get<0>(window.messages[0]), CM_RGPREVIEWCLOSE);
  // The second parameter carries the printer's address, so the receiver can tell which printer's
  // preview was closed.
  EXPECT_EQ(std::get<2>(window.messages[0]), reinterpret_cast<std::intptr_t>(&printer));
}

TEST(TRgPrinter, MessageNumbers) {
  // The numbers have a gap: 0x0403 is not used between the last two.
  EXPECT_EQ(CM_RGPROGRESSUPDATE, 0x0400);
  EXPECT_EQ(CM_RGPAGEAVAILABLE, 0x0401);
  EXPECT_EQ(CM_RGPRINT, 0x0402);
  EXPECT_EQ(CM_RGPREVIEWCLOSE, 0x0404);
}

// A finished store of one page of width x height device pixels at 96 per inch.
QByteArray OnePageFile(int width, int height) {
  // The page is added, the list finished and then saved, the same order a printer's run follows.
  // The bytes returned are a complete file for Load and LoadFromStream.
  TRgPageList list;
  list.SetStream(std::make_unique<TRgStream>(250000));
  list.AddPage(test::NumberedPage(1, width, height));
  list.Finish();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  list.SaveToStream(buffer);
  return buffer.data();
}

TEST(TRgPrinter, LoadPicksThePaperFromTheFirstPage) {
  const fs::path folder = vandrel::test::MakeTempFolder("load");
  struct Case {
    int width, height;
    TRgPaperSize paper;
    TRgOrientation orientation;
  };
  // 210 x 297 mm at 96 per inch; A4 (not A4Small, which ties) comes first.
  const Case cases[] = {{794, 1123, TRgPaperSize::A4, TRgOrientation::poPortrait},
                        {1123, 794, TRgPaperSize::A4, TRgOrientation::poLandscape},
                        {816, 1056, TRgPaperSize::Letter, TRgOrientation::poPortrait}};
  for (const Case& c : cases) {
    const fs::path path = folder / "page.rgp";
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(OnePageFile(c.width, c.height));
    // Closing writes out what is buffered, so Load sees the whole file.
    file.close();
    TRgPrinter printer;
    // Starts from a paper that none of the cases expects, so a match proves that Load changed it.
    // 816 by 1056 pixels, for instance, are 8.5 by 11 inches, which is Letter.
    printer.SetPaperSize(TRgPaperSize::Legal);
    // Reset in each round, because Load is expected to set this global to true.
    PrintMetafileFromPreview = false;
    printer.Load(QString::fromStdString(path.string()));
    EXPECT_EQ(printer.GetPaperSize(), c.paper) << c.width;
    EXPECT_EQ(printer.GetOrientation(), c.orientation) << c.width;
    EXPECT_EQ(printer.Status(), TRgPrinterStatus::mpFinished);
    EXPECT_TRUE(printer.LoadedFromFile());
    EXPECT_TRUE(PrintMetafileFromPreview);
    EXPECT_EQ(printer.PageCount(), 1);
  }
}

TEST(TRgPrinter, LoadFromStreamMatchesInFourMillimetreSteps) {
  struct Case {
    int width, height;
    TRgPaperSize paper;
    TRgOrientation orientation;
  };
  const Case cases[] = {
      // A3 crosswise: 420 x 297 mm.
      {1588, 1123, TRgPaperSize::A3, TRgOrientation::poLandscape},
      // 210 x 297 matches A4 and A4Small; the later match wins.
      {794, 1123, TRgPaperSize::A4Small, TRgOrientation::poPortrait},
      // No size: wider than long is landscape, the paper stays.
      {400, 200, TRgPaperSize::Legal, TRgOrientation::poLandscape},
      {200, 400, TRgPaperSize::Legal, TRgOrientation::poPortrait},
  };
  for (const Case& c : cases) {
    TRgPrinter printer;
    // Legal is also what the two cases without a match expect: 400 pixels are about 106 mm and 200
    // about 53 mm, which fits no paper, so only the orientation changes.
    printer.SetPaperSize(TRgPaperSize::Legal);
    // Takes the bytes directly. For 794 by 1123 it ends on A4Small, where Load stops at A4.
    printer.LoadFromStream(OnePageFile(c.width, c.height));
    EXPECT_EQ(printer.GetPaperSize(), c.paper) << c.width;
    EXPECT_EQ(printer.GetOrientation(), c.orientation) << c.width;
  }
}

TEST(TRgPrinter, SaveWritesTheStoreAndNothingIsLeftBehind) {
  const fs::path tmp = vandrel::test::MakeTempFolder("spill");
  // Has to be set before the store spills, so that its temporary file lands in a folder that holds
  // nothing else.
  setenv("TMPDIR", tmp.c_str(), 1);
  TReport report;
  report.PrinterSettings.MemoryLimit = 400;  // spills on the second page
  const fs::path saved = vandrel::test::MakeTempFolder("saved") / "run.rgp";
  {
    TRgPrinter printer(&report, nullptr);
    // No run has finished yet, so this call writes nothing and raises no error.
    printer.Save(QString::fromStdString(saved.string()));
    EXPECT_FALSE(fs::exists(saved)) << "only a finished run saves";
    RunPages(printer, 3);
    // Makes sure the store really did spill; otherwise the check for an empty folder would prove
    // nothing.
    EXPECT_FALSE(printer.PageList.Stream()->InMemory());
    printer.Save(QString::fromStdString(saved.string()));
    // A second printer reads the saved file, so the page must come from disk and not from the
    // memory of the first.
    TRgPrinter loaded;
    loaded.Load(QString::fromStdString(saved.string()));
    EXPECT_EQ(loaded.GetPage(2), ExpectedPage(2));
  }
  // Checked after the block, when both printers are destroyed and their temporary files have to be
  // gone.
  EXPECT_TRUE(fs::is_empty(tmp));
  EXPECT_TRUE(fs::exists(saved));
  // The variable belongs to the process, so later tests get the usual folder back.
  setenv("TMPDIR", (vandrel::test::TestRoot() / "tmp").c_str(), 1);
}

TEST(TRgPrinter, ADamagedFileLeavesTheOldStateGone) {
  const fs::path path = vandrel::test::MakeTempFolder("bad") / "bad.rgp";
  vandrel::test::WriteFileText(path, std::string(200, 'x'));
  TRgPrinter printer;
  // Gives the printer a finished run to lose. Load drops it before it finds the file unreadable,
  // so afterwards the printer is ready and empty, not back in its old state.
  RunPages(printer, 1);
  EXPECT_THROW(printer.Load(QString::fromStdString(path.string())), EStreamError);
  EXPECT_EQ(printer.Status(), TRgPrinterStatus::mpReady);
  EXPECT_FALSE(printer.GetPage(1));
}

}  // namespace
}  // namespace vandrel::reports

namespace vandrel::reports {
namespace {

// The viewers' side, as the tests stand in for it.
class NotingPreview : public TRgPreviewInterface {
 public:
  // Notes the printer and opens no window. The two pointers are separate so that a test can tell
  // Show from ShowModal.
  QWidget* Show(TRgReportPrinter& printer) override {
    shown = &printer;
    return nullptr;
  }
  QWidget* ShowModal(TRgReportPrinter& printer) override {
    modal = &printer;
    return nullptr;
  }
  TRgReportPrinter* shown = nullptr;
  TRgReportPrinter* modal = nullptr;
};

// Logs its creation, so a test can see when the printer asks for a writer. Start and Finish also
// run the base class; a picture is logged by its byte count and right edge, enough to recognise
// the page.
class NotingWriter : public TRgExportFilter {
 public:
  NotingWriter(const QString& name, std::vector<std::string>& log) : TRgExportFilter(name), log_(log) {
    log_.push_back("writer " + name.toStdString());
  }
  void Start(int width, int length, const TRgExportFont* font) override {
    TRgExportFilter::Start(width, length, font);
    log_.push_back("start " + std::to_string(width) + "x" + std::to_string(length));
  }
  void AcceptGraphic(double, double, const TRgGraphic& graphic) override {
    log_.push_back("picture " + std::to_string(graphic.emf.size()) + " " + std::to_string(graphic.bounds.right));
  }
  void NewPage() override { log_.push_back("page"); }
  void Finish() override {
    log_.push_back("finish");
    TRgExportFilter::Finish();
  }

 private:
  std::vector<std::string>& log_;
};

class TRgPrinterViewers : public ::testing::Test {
 protected:
  // The registry outlives each test, and a registered writer function may refer to a test's local
  // log, so it is emptied every time.
  void TearDown() override { RgViewerRegistry().Clear(); }
};

TEST_F(TRgPrinterViewers, PreviewOpensTheRegisteredPreview) {
  TRgPrinter printer;
  EXPECT_EQ(printer.Preview(), nullptr) << "no viewer registered: nothing opens";
  auto preview = std::make_unique<NotingPreview>();
  // Ownership passes to the registry below; this plain pointer stays usable until the registry is
  // cleared.
  NotingPreview* noting = preview.get();
  RgViewerRegistry().SetPreviewInterface(TRgPreviewKind::Standard, std::move(preview));
  printer.Preview();
  printer.PreviewModal();
  EXPECT_EQ(noting->shown, &printer);
  EXPECT_EQ(noting->modal, &printer);
  int own = 0;
  // A handler of the printer's own takes the place of the registered preview, which must then stay
  // untouched.
  printer.OnPreview = [&](TRgPrinter&) { ++own; };
  noting->shown = nullptr;
  printer.Preview();
  EXPECT_EQ(own, 1);
  EXPECT_EQ(noting->shown, nullptr);
}

TEST_F(TRgPrinterViewers, ExportMetafileWritesOnePicturePerPage) {
  std::vector<std::string> log;
  TRgPrinter printer;
  RunPages(printer, 3);
  // Without a matching writer the export reports false. The same file name works as soon as one is
  // registered under "PDF".
  EXPECT_FALSE(printer.ExportMetafile("out.pdf", 1, 3)) << "no PDF writer registered";
  RgViewerRegistry().RegisterDocumentWriter(
      "PDF", [&](const QString& name) { return std::make_unique<NotingWriter>(name, log); });
  // Pages 2 and 3 share one writer: it is started once with the paper size in tenths of a
  // millimetre, gets a new page before each picture, and is finished once.
  ASSERT_TRUE(printer.ExportMetafile("out.pdf", 2, 3));
  const std::string picture = "picture " + std::to_string(ExpectedPage(2).size()) + " 794";
  EXPECT_EQ(log, (std::vector<std::string>{"writer out.pdf", "start 2100x2970", "page", picture, "page",
                                           "picture " + std::to_string(ExpectedPage(3).size()) + " 794", "finish"}));
}

TEST(TRgPrinter, LinksLiveWithTheirPageAndTheOutlineWithTheRun) {
  TRgPrinter printer;
  printer.AddHyperlink(Rect{0, 0, 1, 1}, "INT:page7");  // no page open: nowhere
  // An outline entry outside a run is dropped, as is "After" below, so only the two made within
  // the run remain.
  printer.AddOutline(0, "Before", Rect{});
  printer.BeginDoc();
  printer.NewPage();
  printer.AddHyperlink(Rect{0, 0, 10, 10}, "INT:page7");
  printer.AddOutline(0, "Votes", Rect{1, 2, 3, 4});
  printer.NewPage();
  // The entry takes the number of the page open at this moment, which is 2.
  printer.AddOutline(1, "Results", Rect{});
  printer.EndDoc();
  printer.AddOutline(0, "After", Rect{});
  const auto& nodes = printer.PageList.Outline().Nodes();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].Title, "Votes");
  EXPECT_EQ(nodes[0].PageNumber, 1);
  EXPECT_EQ(nodes[1].PageNumber, 2);
  EXPECT_TRUE(printer.GetPage(1));
  // The outline is kept after EndDoc and goes only with the stored run.
  printer.Cleanup();
  EXPECT_TRUE(printer.PageList.Outline().Nodes().empty());
}

}  // namespace
}  // namespace vandrel::reports
