// The export filter base (what a filter that overrides nothing does, the
// output written beside the target and renamed at the end) and the filter
// library.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "reports/RgExport.h"

using namespace vandrel;
using namespace vandrel::reports;

namespace {

// Lists hidden files as well, so a temporary file left behind is noticed even if its name starts
// with a dot.
QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// The marker keeps a file that cannot be opened apart from an empty one.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed ASSERT_TRUE leaves only this function, not the calling test. The file is closed on
// return, so the content is on disk for the next step.
void WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

// A writer of one line per page.
class PageLineFilter : public TRgExportFilter {
 public:
  using TRgExportFilter::TRgExportFilter;
  // The base's Start makes the filter active; OpenOutput then creates the file that Output() hands
  // to NewPage. A page before Start would have no output to write to.
  void Start(int width, int length, const TRgExportFont* font) override {
    TRgExportFilter::Start(width, length, font);
    OpenOutput();
  }
  void NewPage() override { Output()->write("page\n"); }
};

TEST(TRgExportFilter, OverridingNothingWritesNothing) {
  QTemporaryDir dir;
  const QString target = dir.filePath("out.txt");
  TRgExportFilter filter(target);
  EXPECT_EQ(filter.FileName(), target);
  EXPECT_EQ(filter.GetDescription(), "Abstract non-working export filter");
  EXPECT_EQ(filter.GetFilterName(), "Abstract filter");
  EXPECT_EQ(filter.GetExtension(), "");
  EXPECT_FALSE(filter.GetStreaming());
  EXPECT_FALSE(filter.TakesTextOutRec());
  EXPECT_FALSE(filter.Active());

  const TRgExportFont font;
  filter.Start(2100, 2970, &font);
  EXPECT_TRUE(filter.Active());
  // EndPage comes here before any NewPage: the base accepts the calls without a page having been
  // started.
  filter.EndPage();
  filter.NewPage();
  filter.AcceptGraphic(10, 20, TRgGraphic{});
  filter.TextOut(1, 2, font, 0xFFFFFF, TRgAlignment::taLeftJustify, "text");
  filter.TextOutRec(TExportInfoRec{});
  filter.EndPage();
  filter.Finish();
  EXPECT_FALSE(filter.Active());
  // Nothing called OpenOutput, so not even a temporary file may exist.
  EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

TEST(TRgExportFilter, OutputAppearsOnlyAtFinish) {
  QTemporaryDir dir;
  const QString target = dir.filePath("out.txt");
  PageLineFilter filter(target);
  filter.Start(2100, 2970, nullptr);
  filter.NewPage();
  filter.NewPage();
  // While the run goes on, the target does not exist yet.
  EXPECT_FALSE(QFile::exists(target));
  filter.Finish();
  EXPECT_EQ(Contents(target), "page\npage\n");
  // The target is the only file left, so the temporary one was renamed, not copied.
  EXPECT_EQ(FilesIn(dir.path()), QStringList{"out.txt"});
}

TEST(TRgExportFilter, DiscardKeepsTheEarlierFile) {
  QTemporaryDir dir;
  const QString target = dir.filePath("out.txt");
  WriteFile(target, "earlier export\n");
  {
    PageLineFilter filter(target);
    filter.Start(2100, 2970, nullptr);
    filter.NewPage();
    // Discard ends the run as Finish does, but drops what was written instead of putting it in the
    // target's place.
    filter.Discard();
    EXPECT_FALSE(filter.Active());
  }
  EXPECT_EQ(Contents(target), "earlier export\n");
  EXPECT_EQ(FilesIn(dir.path()), QStringList{"out.txt"});

  // A filter freed in the middle of a run leaves no temporary file either.
  {
    PageLineFilter filter(dir.filePath("other.txt"));
    filter.Start(2100, 2970, nullptr);
    filter.NewPage();
  }
  // Neither other.txt nor a temporary file may be there: freeing an active filter counts as a
  // discard, not as a finish.
  EXPECT_EQ(FilesIn(dir.path()), QStringList{"out.txt"});
}

TEST(TRgExportFilter, AnOutputThatCannotBeCreatedNamesTheFile) {
  QTemporaryDir dir;
  const QString target = dir.filePath("missing-folder/out.txt");
  PageLineFilter filter(target);
  // The message itself is examined, so the exception is caught by hand. It already comes from
  // Start, where PageLineFilter opens its output, and must contain the full path.
  try {
    filter.Start(2100, 2970, nullptr);
    FAIL() << "no error";
  } catch (const ERgReportError& error) {
    EXPECT_NE(QString::fromUtf8(error.what()).indexOf(target), -1) << error.what();
  }
}

// --- the library ------------------------------------------------------------

template <int N>
class NamedFilter : public TRgExportFilter {
 public:
  using TRgExportFilter::TRgExportFilter;
  // Each value of N makes a class of its own with its own two strings, so the three aliases can be
  // named separately. SetUp fills them before each test.
  static inline QString name, extension;
  QString GetFilterName() const override { return name; }
  QString GetExtension() const override { return extension; }
};
using CsvFilter = NamedFilter<1>;
using XlsFilter = NamedFilter<2>;
using OtherFilter = NamedFilter<3>;

// Each test gets a new fixture and with it an empty library, apart from the shared one that
// RgExportFilterLibrary() returns. CsvFilter and OtherFilter carry the same filter name on purpose
// but differ in extension, which shows the entry a removal has taken.
class FilterLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    CsvFilter::name = "Comma Separated";
    CsvFilter::extension = "CSV";
    XlsFilter::name = "Excel spreadsheet";
    XlsFilter::extension = "XLS";
    OtherFilter::name = "Comma Separated";
    OtherFilter::extension = "TXT";
  }
  TRgExportFilterLibrary library;
  const TRgExportFilterClass csv = TRgExportFilterClass::Of<CsvFilter>("TRgCommaSeparatedFilter");
  const TRgExportFilterClass xls = TRgExportFilterClass::Of<XlsFilter>("TRgXLSFilter");
  const TRgExportFilterClass other = TRgExportFilterClass::Of<OtherFilter>("TOtherFilter");
};

TEST_F(FilterLibrary, SaveDialogFilterListsTheEntriesInOrder) {
  // The entry for report page files is there even when the library is empty. Each filter adds
  // "|name (*.EXT)|*.EXT" behind it, in the order of the AddFilter calls.
  EXPECT_EQ(library.GetSaveDialogFilter(), "Report page file(*.RGP)|*.RGP");
  library.AddFilter(csv);
  library.AddFilter(xls);
  EXPECT_EQ(library.GetSaveDialogFilter(),
            "Report page file(*.RGP)|*.RGP|Comma Separated (*.CSV)|*.CSV|Excel spreadsheet (*.XLS)|*.XLS");
}

TEST_F(FilterLibrary, AClassIsKeptOnceAndEqualNamesBoth) {
  library.AddFilter(csv);
  // The same class again, its name in other letter case: still one entry.
  library.AddFilter(TRgExportFilterClass::Of<CsvFilter>("TRGCOMMASEPARATEDFILTER"));
  ASSERT_EQ(library.FilterList().size(), 1u);

  library.AddFilter(other);
  library.AddFilter(xls);
  ASSERT_EQ(library.FilterList().size(), 3u);
  // Two classes share a filter name: removing the later one removes its own
  // entry, not the first of that name.
  library.RemoveFilter(other);
  // ASSERT_EQ ends the test on a wrong size, so the indexing below cannot read past the end of the
  // list.
  ASSERT_EQ(library.FilterList().size(), 2u);
  EXPECT_EQ(library.FilterList()[0].Extension, "CSV");
  EXPECT_EQ(library.FilterList()[1].Extension, "XLS");
  // A class nobody registered removes nothing, whatever its filter name.
  library.RemoveFilter(TRgExportFilterClass::Of<OtherFilter>("TNotRegistered"));
  EXPECT_EQ(library.FilterList().size(), 2u);
  library.RemoveFilter(csv);
  ASSERT_EQ(library.FilterList().size(), 1u);
  EXPECT_EQ(library.FilterList()[0].Extension, "XLS");
}

TEST_F(FilterLibrary, ExtensionLookupIgnoresCase) {
  library.AddFilter(csv);
  library.AddFilter(xls);
  const TRgExportFilterLibraryEntry* entry = library.GetFilterByExtension("csv");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->FilterName, "Comma Separated");
  EXPECT_EQ(library.GetFilterByExtension("Xls")->FilterName, "Excel spreadsheet");
  EXPECT_EQ(library.GetFilterByExtension("rtf"), nullptr);
  // An empty extension matches no entry and gives null, just like an unknown one.
  EXPECT_EQ(library.GetFilterByExtension(""), nullptr);
  // The entry makes filters of its class.
  EXPECT_EQ(entry->ExportFilterClass.Create("x.csv")->GetFilterName(), "Comma Separated");
}

// A component such as TRgCSVFilter enters its filter when it is made and takes it out when it is
// freed, so this holds as long as no such component is alive.
TEST(RgExportFilterLibrary, HoldsNoEntryOfItsOwn) { EXPECT_TRUE(RgExportFilterLibrary().FilterList().empty()); }

}  // namespace
