// The preview's commands over the pages: search, go to page, copy, save and
// export (each file read back by its outside reader), load, print to a PDF
// printer; and the text search over a page's records.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPrinter>
#include <filesystem>

#include "platform/canvas/EmfRecorder.h"
#include "platform/forms/FormSeams.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "reports/RgExport.h"
#include "reports/RgPageList.h"
#include "reports/RgQtSystemPrinter.h"
#include "reportviewers/ReportViewers.h"
#include "reportviewers/RgExtra.h"
#include "reportviewers/RgPrev.h"
#include "reportviewers/RgSearchDlg.h"
#include "tests/reportviewers/PreviewFixtures.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reportviewers::previewtest::LinesReport;
namespace fs = std::filesystem;

namespace {

TRgPageImage TwoTexts(const std::string& first, const std::string& second) {
  EmfRecorder page(794, 1123);
  page.TextOut(10, 10, first);
  page.TextOut(10, 40, second);
  return page.Finish();
}

TEST(StrInMetafile, WithinOneRecordOnly) {
  const TRgPageImage page = TwoTexts("Grand total", "Zählung über 40 €");
  struct Case {
    const char* text;
    bool caseSensitive;
    bool found;
  } cases[] = {
      {"Grand", true, true},     {"grand", true, false},
      {"grand", false, true},    {"total Zä", false, false},  // split over two records
      {"", false, false},                                     // an empty text finds nothing
      {"über 40 €", true, true},                              // whole characters, not their low bytes
      {"ÜBER", false, true},     {"|ber", false, false},      // 'ü' is not '|' (0xFC) nor ü's low byte
  };
  for (const Case& c : cases)
    EXPECT_EQ(StrInMetafile(QString::fromUtf8(c.text), page, c.caseSensitive), c.found) << c.text;
  // A damaged record list gives nothing, never a read past the end.
  TRgPageImage cut(page.begin(), page.begin() + static_cast<long>(page.size() / 2));
  EXPECT_FALSE(StrInMetafile(QStringLiteral("Zählung"), cut, false));
}

TEST(PageNumberFromAnswer, ReadsFromTheStart) {
  struct Case {
    const char* answer;
    int page;
  } cases[] = {
      {"7", 7},
      {"  12", 12},
      {"+3", 3},
      {"-2", -2},
      {"$10", 16},
      {"0x0A", 10},
      {"0X1f", 31},
      {"2abc", 2},
      {"abc", 0},
      {"", 0},
      {"0", 0},
      {"$", 0},
      {"12 3", 12},
      {"1e3", 1},
      {"$1g", 1},
      {"0x", 0},
      {"99999999999999999999999999999999999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PageNumberFromAnswer(QString::fromUtf8(c.answer)), c.page) << c.answer;
}

class PreviewCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    MetafileDPI = 96;
    RegisterReportViewers();
    folder = vandrel::test::MakeTempFolder("preview");
    r = std::make_unique<LinesReport>(LinesReport::kLinesPerPage * 3);
    r->report.Preview();
    window = dynamic_cast<TRgStandardPreview*>(r->report.PreviewPrinter()->PreviewForm());
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(window->Print->isEnabled());
  }
  void TearDown() override {
    if (window) window->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    r.reset();
    UnregisterReportViewers();
  }
  // Runs the search with the dialog answered: text, or cancelled.
  void Search(const QString& text, bool matchCase = false, bool cancel = false) {
    dialogseam::ScopedFormAnswerer answerer([&](QWidget& form) -> std::optional<int> {
      auto* dialog = dynamic_cast<TSearchDlg*>(&form);
      if (!dialog) return 2;
      dialog->Edit1->SetText(text);
      dialog->CheckBox1->SetChecked(matchCase);
      dialog->CancelFlag = cancel;
      return cancel ? 2 : 1;
    });
    window->FindButtonClick();
  }
  void GoTo(const QString& answer) {
    dialogseam::ScopedFormAnswerer answerer([&](QWidget& form) -> std::optional<int> {
      if (auto* value = form.findChild<Edit*>(QStringLiteral("Value"))) value->SetText(answer);
      return 1;
    });
    window->GotoPageButtonClick();
  }
  // Saves through the dialog answered with the name and filter entry.
  void Save(const fs::path& file, int filterIndex) {
    dialogseam::ScopedStdDialogAnswerer answerer([&](const dialogseam::StdDialogRequest& request) {
      EXPECT_EQ(request.title, QStringLiteral("Save report"));
      dialogseam::StdDialogAnswer answer;
      answer.accepted = true;
      answer.fileName = QString::fromStdString(file.string());
      answer.filterIndex = filterIndex;
      return std::optional<dialogseam::StdDialogAnswer>(answer);
    });
    window->SaveClick();
  }
  void Load(const fs::path& file) {
    dialogseam::ScopedStdDialogAnswerer answerer([&](const dialogseam::StdDialogRequest& request) {
      EXPECT_EQ(request.title, QStringLiteral("Load report"));
      dialogseam::StdDialogAnswer answer;
      answer.accepted = true;
      answer.fileName = QString::fromStdString(file.string());
      return std::optional<dialogseam::StdDialogAnswer>(answer);
    });
    window->LoadClick();
  }
  // The save dialog's entry of a filter extension (entries 1 and 2 are the
  // default type and the page file).
  static int EntryOf(const QString& extension) {
    const auto& list = RgExportFilterLibrary().FilterList();
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].Extension.compare(extension, Qt::CaseInsensitive) == 0) return static_cast<int>(i) + 3;
    return -1;
  }
  QStringList Results() const { return window->SearchResultBox->Items(); }

  fs::path folder;
  std::unique_ptr<LinesReport> r;
  QPointer<TRgStandardPreview> window;
  std::vector<QString> boxes;
  dialogseam::ScopedAnswerer boxAnswerer{[this](const dialogseam::BoxQuestion& q) {
    boxes.push_back(q.text);
    return q.DefaultResult();
  }};
};

TEST_F(PreviewCommands, SearchListsThePagesThatHoldTheText) {
  Search(QStringLiteral("Line 30"));
  EXPECT_EQ(Results(), QStringList{QStringLiteral("Page 2")});
  EXPECT_TRUE(window->SearchResultBox->isEnabled());
  EXPECT_EQ(window->SearchTextLabel->Caption(), QStringLiteral("Line 30"));
  EXPECT_EQ(window->Tabs->ActivePage(), window->TabSearchResult);
  window->SearchResultBox->SetItemIndex(0);
  window->SearchResultBoxClick();
  EXPECT_EQ(window->RgPreview->PageNumber(), 2);
  EXPECT_EQ(window->ThumbGrid->currentRow(), 1);

  Search(QStringLiteral("line 1"));  // Line 1, Line 10..19 on page 1; no case: every page has none else
  EXPECT_EQ(Results(), QStringList{QStringLiteral("Page 1")});
  Search(QStringLiteral("line 1"), true);
  EXPECT_EQ(Results(), QStringList{QStringLiteral("No matching text")});
  EXPECT_FALSE(window->SearchResultBox->isEnabled());
  Search(QStringLiteral("Line"));
  EXPECT_EQ(Results().size(), 3);
  // An empty text finds nothing.
  Search(QString());
  EXPECT_EQ(Results(), QStringList{QStringLiteral("No matching text")});
  // A cancelled dialog leaves the list as it was.
  Search(QStringLiteral("Line"));
  Search(QStringLiteral("Line 3"), false, true);
  EXPECT_EQ(Results().size(), 3);
  EXPECT_EQ(window->SearchTextLabel->Caption(), QStringLiteral("Line"));
}

TEST_F(PreviewCommands, GoToPageReadsTheAnswerAsATable) {
  struct Case {
    const char* answer;
    int page;
  } cases[] = {{"2", 2},    {"$3", 3},  {"0x02", 2},
               {"2abc", 2}, {"abc", 1}, {"0", 1},
               {"4", 1},    {"3", 3},   {"1234567890123456789012345678901234567890", 1}};
  for (const Case& c : cases) {
    window->SelectPage(3);
    GoTo(QString::fromUtf8(c.answer));
    EXPECT_EQ(window->RgPreview->PageNumber(), c.page) << c.answer;
  }
}

TEST_F(PreviewCommands, CopyPutsThePageAsImageAndMetafile) {
  window->SelectPage(2);
  window->copybuttonClick();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QByteArray emf = data->data(QStringLiteral("image/x-emf"));
  ASSERT_GT(emf.size(), 100);
  EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
  const TRgPageImage page(emf.begin(), emf.end());
  EXPECT_TRUE(StrInMetafile(QStringLiteral("Line 26"), page, true));
  const QImage image = qvariant_cast<QImage>(data->imageData());
  EXPECT_EQ(image.size(), QSize(794, 1123));
  // A hook that handles the copy leaves the clipboard alone.
  QApplication::clipboard()->clear();
  r->report.OnStandPrevEvent = [](QObject*, TStandPrevEventType kind, const QString&, bool& handled) {
    handled = kind == TStandPrevEventType::spCopy;
  };
  window->copybuttonClick();
  const QMimeData* after = QApplication::clipboard()->mimeData();
  EXPECT_TRUE(!after || !after->hasFormat(QStringLiteral("image/x-emf")));
}

TEST_F(PreviewCommands, SaveTable) {
  const int pdf = EntryOf(QStringLiteral("PDF"));
  ASSERT_GT(pdf, 2);
  // No extension and the PDF entry: report.PDF through the PDF writer.
  Save(folder / "report", pdf);
  ASSERT_TRUE(fs::exists(folder / "report.PDF"));
  auto check = vandrel::test::RunCommand("qpdf --check '" + (folder / "report.PDF").string() + "'");
  EXPECT_EQ(check.exitCode, 0) << check.output;
  auto info = vandrel::test::RunCommand("pdfinfo '" + (folder / "report.PDF").string() + "'");
  EXPECT_NE(info.output.find("Pages:           3"), std::string::npos) << info.output;
  auto text = vandrel::test::RunCommand("pdftotext -f 2 -l 2 '" + (folder / "report.PDF").string() + "' -");
  EXPECT_NE(text.output.find("Line 26"), std::string::npos);

  // .html goes through the filter of extension HTM.
  Save(folder / "report.html", 1);
  ASSERT_TRUE(fs::exists(folder / "report.html"));
  auto html = vandrel::test::RunCommand(
      "python3 -c \"import html.parser,sys; p=html.parser.HTMLParser(); p.feed(open(sys.argv[1]).read()); "
      "print('ok')\" '" +
      (folder / "report.html").string() + "'");
  EXPECT_EQ(html.output, "ok\n");
  EXPECT_NE(vandrel::test::ReadFileText(folder / "report.html").find("Line&nbsp;75"), std::string::npos);

  // .RGP: the page file, read back by the page store.
  Save(folder / "pages.rgp", 1);
  TRgPageList list;
  list.LoadFromFile(QString::fromStdString((folder / "pages.rgp").string()));
  EXPECT_EQ(list.PageCount(), 3);
  ASSERT_TRUE(list.GetPage(3));
  EXPECT_TRUE(StrInMetafile(QStringLiteral("Line 75"), *list.GetPage(3), true));

  // The XML spreadsheet through its writer, read by xml.etree.
  const int xml = EntryOf(QStringLiteral("XML"));
  if (xml > 0) {
    Save(folder / "sheet.xml", xml);
    auto parsed = vandrel::test::RunCommand(
        "python3 -c \"import xml.etree.ElementTree as E,sys; E.parse(sys.argv[1]); print('ok')\" '" +
        (folder / "sheet.xml").string() + "'");
    EXPECT_EQ(parsed.output, "ok\n");
  }

  // An extension no filter writes is an error naming it; nothing is written.
  ASSERT_TRUE(boxes.empty());
  Save(folder / "report.xyz", 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("XYZ"))) << boxes[0].toStdString();
  EXPECT_FALSE(fs::exists(folder / "report.xyz"));

  // A folder that cannot be written: a message, the window goes on.
  Save(folder / "missing" / "report.pdf", 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(fs::exists(folder / "missing"));
  window->SelectPage(2);
  EXPECT_EQ(window->RgPreview->PageNumber(), 2);
}

TEST_F(PreviewCommands, LoadTakesAPageFileAndRefusesBadOnes) {
  Load(folder / "none.rgp");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], QStringLiteral("File does not exist"));

  // A damaged file: a message, the pages shown stay.
  QFile bad(QString::fromStdString((folder / "bad.rgp").string()));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(QByteArray(300, 'x'));
  bad.close();
  Load(folder / "bad.rgp");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(window->Printer()->PageCount(), 3);
  window->SelectPage(3);
  EXPECT_EQ(window->RgPreview->PageNumber(), 3);

  // Another report's pages, saved and loaded.
  LinesReport other(LinesReport::kLinesPerPage + 2, QStringLiteral("Other"));
  other.report.Prepare();
  ASSERT_NE(other.report.PreviewPrinter(), nullptr);
  other.report.PreviewPrinter()->Save(QString::fromStdString((folder / "other.RGP").string()));
  Load(folder / "other.RGP");
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(window->Printer()->PageCount(), 2);
  EXPECT_EQ(window->RgPreview->PageNumber(), 1);
  EXPECT_EQ(window->ThumbGrid->rowCount(), 2);
  EXPECT_TRUE(window->PageFileLoaded());
  EXPECT_EQ(window->PreviewStatusText(), QString::fromStdString((folder / "other.RGP").string()));
  EXPECT_TRUE(window->Print->isEnabled());
  Search(QStringLiteral("Line 27"));
  EXPECT_EQ(Results(), QStringList{QStringLiteral("Page 2")});
}

// Printing from the preview generates the report again onto the printer;
// a loaded page file prints its stored pages.
TEST_F(PreviewCommands, PrintToAPdfPrinter) {
  const fs::path pdf = folder / "printed.pdf";
  QPrinter qprinter(QPrinter::HighResolution);
  qprinter.setOutputFormat(QPrinter::PdfFormat);
  qprinter.setOutputFileName(QString::fromStdString(pdf.string()));
  qprinter.setPageSize(QPageSize(QPageSize::A4));
  TRgQtSystemPrinter system(qprinter);
  TRgSystemPrinter* saved = TCustomReport::DefaultSystemPrinter;
  TCustomReport::DefaultSystemPrinter = &system;
  window->PrintClick();
  TCustomReport::DefaultSystemPrinter = saved;
  ASSERT_TRUE(fs::exists(pdf));
  auto info = vandrel::test::RunCommand("pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.output.find("Pages:           3"), std::string::npos) << info.output;
  auto text = vandrel::test::RunCommand("pdftotext -f 3 -l 3 '" + pdf.string() + "' -");
  EXPECT_NE(text.output.find("Line 60"), std::string::npos) << text.output;
  // The preview goes on showing its own pages.
  EXPECT_EQ(window->Printer()->PageCount(), 3);
}

}  // namespace
