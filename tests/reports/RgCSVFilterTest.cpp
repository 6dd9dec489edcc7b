// The grid of a page (columns and lines numbered from the texts' positions,
// the first text of a cell winning) and the CSV file written from it, read
// back by Python's csv module.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <csignal>

#include "reports/RgCSVFilter.h"
#include "tests/reports/ExportFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

using Rows = std::vector<QStringList>;

// Every CSV file starts with UTF-8's byte-order mark.
const QByteArray kBom = "\xEF\xBB\xBF";

// The rows Python's csv module reads from the file (UTF-8, its mark skipped).
Rows ReadWithPython(const QString& path, char separator = ',') {
  // newline='' keeps Python from turning \r\n inside a quoted cell into \n; without it the round
  // trip of a text with a line break would fail.
  const auto result = RunPython(R"(import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))
)",
                                {path, QString(QChar(separator))});
  // ASSERT_EQ cannot stand in a function that returns a value, so after a failure the parsing goes
  // on; output that is not JSON gives no rows.
  EXPECT_EQ(result.exitCode, 0) << result.output;
  Rows rows;
  for (const QJsonValue& row : QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).array()) {
    QStringList cells;
    for (const QJsonValue& cell : row.toArray()) cells << cell.toString();
    rows.push_back(cells);
  }
  return rows;
}

// Runs the pages through a new filter and returns the file's bytes after the mark, so that the
// expected strings in the tests can leave the mark out.
QByteArray Export(const std::vector<Page>& pages, double fontPoints = 10) {
  const QString path = TempPath("out.csv");
  TRgCommaSeparatedFilter filter(path);
  RunFilter(filter, pages, fontPoints);
  const QByteArray bytes = FileBytes(path);
  EXPECT_TRUE(bytes.startsWith(kBom));
  return bytes.mid(kBom.size());
}

// Numbers follow the sorted positions, but a lookup takes the entry added first among those within
// reach. With 100 and 103 added, looking up 103 gives 1, because 100 came first and is only 3
// away. A distance of 4 still matches (196 finds 200), one of 4.5 does not (104.5 passes over 100
// and finds 103, number 2).
TEST(TRgPositions, NumbersFromTheSmallestAndLooksUpTheFirstArrival) {
  struct Case {
    const char* name;
    std::vector<double> positions;  // in the order added
    // Index 0 means no number: the answer for positions of zero or less and for those too far from
    // every entry.
    std::vector<std::pair<double, int>> lookups;
    // Can exceed the count of positive positions: -5, 100 and 200 give 3, since 200 gets number 3
    // and number 2 stays unused.
    int maxIndex;
  };
  const std::vector<Case> cases = {
      {"ascending numbers whatever the order", {300, 100, 200}, {{100, 1}, {200, 2}, {300, 3}}, 3},
      {"0.3 mm to the right takes the earlier one's number", {100, 103}, {{103, 1}, {100, 1}, {104.5, 2}}, 2},
      {"within the tolerance of a later entry only", {200, 100}, {{196, 2}, {104, 1}}, 2},
      {"equal after rounding is one entry", {100.2, 99.8}, {{99.8, 1}}, 1},
      {"a position of zero or less raises the greatest", {-5, 100, 200}, {{-5, 0}, {100, 1}, {200, 3}}, 3},
      {"no positive position numbers nothing", {0, -20}, {{0, 0}, {-20, 0}}, 0},
      {"far from every entry", {100}, {{500, 0}}, 1},
  };
  for (const Case& c : cases) {
    TRgPositions positions;
    positions.Add(1);  // before the update: no effect
    positions.BeginUpdate();
    for (double p : c.positions) positions.Add(p);
    positions.EndUpdate();
    for (const auto& [position, index] : c.lookups) EXPECT_EQ(positions.IndexOf(position), index) << c.name;
    EXPECT_EQ(positions.MaxIndex(), c.maxIndex) << c.name;
  }
}

TEST(TRgCommaSeparatedFilter, WritesEveryCellOfTheGrid) {
  // Three lines, two columns, the middle line's second cell empty.
  const QByteArray bytes =
      Export({{{100, 100, "a"}, {800, 100, "b"}, {100, 200, "c"}, {100, 300, "e"}, {800, 300, "f"}}});
  // The cell without a text is written as an empty pair of quotes, so each row has the same number
  // of fields.
  EXPECT_EQ(bytes, "\"a\",\"b\"\r\n\"c\",\"\"\r\n\"e\",\"f\"\r\n");
  const QString path = TempPath("grid.csv");
  {
    // The inner block closes the file, which flushes it, before Python opens it. Export has cut
    // the mark off, and utf-8-sig reads a file with or without one.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  EXPECT_EQ(ReadWithPython(path), (Rows{{"a", "b"}, {"c", ""}, {"e", "f"}}));
}

// In the first case 100, 103 and 500 make three columns. The lookup of 103 finds 100 first, so
// "second" falls into column 1, which is taken; column 2 stays empty and "x" stands in column 3.
TEST(TRgCommaSeparatedFilter, PagesAndClustersAsTheGridNumbersThem) {
  struct Case {
    const char* name;
    // Columns are numbered for each page by itself: the page of "p3" has one cell in its row, the
    // next page has two.
    std::vector<Page> pages;
    QByteArray expected;
  };
  const std::vector<Case> cases = {
      {"the first of two labels 0.3 mm apart wins; the other position still counts",
       {{{100, 100, "first"}, {103, 100, "second"}, {500, 100, "x"}}},
       "\"first\",\"\",\"x\"\r\n"},
      {"a later text in the same cell is not written; its own positions still count",
       {{{100, 100, "one"}, {100, 100, "two"}, {101, 101, "three"}}},
       "\"one\",\"\"\r\n\"\",\"\"\r\n"},
      {"a line without text is a row of empty cells",
       {{{100, 100, "a"}, {500, 100, "b"}, {300, 300, ""}, {100, 500, "c"}}},
       "\"a\",\"\",\"b\"\r\n\"\",\"\",\"\"\r\n\"c\",\"\",\"\"\r\n"},
      {"texts all at X 0 or less write nothing; an empty page adds nothing; pages follow directly",
       {{{0, 100, "left edge"}, {-5, 200, "outside"}}, {}, {{100, 100, "p3"}}, {{100, 100, "p4"}, {400, 100, "q"}}},
       "\"p3\"\r\n\"p4\",\"q\"\r\n"},
      {"a text at X 0 leaves an empty column before the rightmost",
       {{{0, 100, "gone"}, {100, 100, "a"}, {200, 100, "b"}}},
       "\"a\",\"\",\"b\"\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Export(c.pages), c.expected) << c.name;
}

TEST(TRgCommaSeparatedFilter, QuotesSeparatorsAndLineBreaksRoundTrip) {
  const QString path = TempPath("quotes.csv");
  TRgCommaSeparatedFilter filter(path);
  const QStringList texts = {"say \"hi\"",       "a,b", "line1\r\nline2", "\"", "caf\u00e9 \u20ac5", "\u0436\U0001F600",
                             "Łukasz Żółkiewski"};
  Page page;
  // Steps of 300 are far beyond the reach of a lookup, so each text gets a column of its own.
  for (int i = 0; i < texts.size(); ++i) page.push_back({100.0 + 300 * i, 100, texts[i]});
  RunFilter(filter, {page});
  // A quote inside a cell is doubled, so the cell holding a single quote becomes four. Separators
  // and line breaks stand unchanged between the enclosing quotes.
  EXPECT_TRUE(FileBytes(path).startsWith(kBom + "\"say \"\"hi\"\"\",\"a,b\",\"line1\r\nline2\",\"\"\"\""));
  // Every character is kept.
  const Rows expected = {
      {"say \"hi\"", "a,b", "line1\r\nline2", "\"", "caf\u00e9 \u20ac5", "\u0436\U0001F600", "Łukasz Żółkiewski"}};
  EXPECT_EQ(ReadWithPython(path), expected);
}

TEST(TRgCSVFilter, RegistersTheFilterAndSetsTheSeparatorForEveryFilter) {
  const QByteArray cells = "\"a\";\"b\"\r\n";
  {
    // The entry exists only as long as this component: the inner block ends its life, and the
    // lookup after the block must then find nothing. The entry pointer is not used past that
    // point.
    TRgCSVFilter component;
    const auto* entry = RgExportFilterLibrary().GetFilterByExtension("csv");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->FilterName, "Comma Separated");
    EXPECT_EQ(component.GetSeparator(), ',');
    component.SetSeparator(';');
    // A filter made anywhere else, by the library among others, separates
    // with the semicolon.
    const QString path = TempPath("semi.csv");
    std::unique_ptr<TRgExportFilter> filter = entry->ExportFilterClass.Create(path);
    EXPECT_EQ(filter->GetDescription(), "Comma separated text file");
    RunFilter(*filter, {{{100, 100, "a"}, {500, 100, "b"}}});
    EXPECT_EQ(FileBytes(path), kBom + cells);
    EXPECT_EQ(ReadWithPython(path, ';'), (Rows{{"a", "b"}}));
    // The separator belongs to the class, not to one filter, so it is put back to the comma that
    // the other tests expect.
    TRgCommaSeparatedFilter::SetSeparator(',');
  }
  EXPECT_EQ(RgExportFilterLibrary().GetFilterByExtension("csv"), nullptr);
}

// --- bad input -----------------------------------------------------------------

TEST(TRgCommaSeparatedFilter, OddTextsAndFontsAreWrittenAsTheFormatAllows) {
  // A report font of no size, a text of 100,000 characters, 10,000 texts in
  // one cell, a NUL inside a text.
  const QString longText(100000, QChar('x'));
  Page crowded;
  for (int i = 0; i < 10000; ++i) crowded.push_back({100, 100, QString::number(i)});
  crowded.push_back({500, 100, QString("nul") + QChar(0) + "here"});
  crowded.push_back({100, 200, longText});
  const QByteArray bytes = Export({crowded}, 0);
  // Of the 10,000 texts in the first cell only the first, "0", is written. The NUL is dropped,
  // which joins "nul" and "here", and the long text arrives whole.
  EXPECT_EQ(bytes, "\"0\",\"nulhere\"\r\n\"" + longText.toLatin1() + "\",\"\"\r\n");
}

TEST(TRgCommaSeparatedFilter, AFileThatCannotBeWrittenEndsTheExportAndKeepsTheEarlierOne) {
  const QString folder = QString::fromStdString(vandrel::test::MakeTempFolder("csv-fault").string());
  {
    TRgCommaSeparatedFilter filter(folder + "/missing/out.csv");
    EXPECT_THROW(RunFilter(filter, {{{100, 100, "a"}}}), ERgReportError);
  }
  // A read-only folder.
  QDir(folder).mkdir("ro");
  QFile::setPermissions(folder + "/ro", QFile::ReadOwner | QFile::ExeOwner);
  // Root may write into the folder whatever its permissions say, so the check would fail there and
  // is left out.
  if (::geteuid() != 0) {
    TRgCommaSeparatedFilter filter(folder + "/ro/out.csv");
    EXPECT_THROW(RunFilter(filter, {{{100, 100, "a"}}}), ERgReportError);
  }
  // The disk fills up in the middle of the file: the earlier export stays,
  // and no temporary file is left beside it.
  const QString target = folder + "/out.csv";
  // The temporary filter is freed at the end of this statement, before another filter opens the
  // same target.
  RunFilter(*std::make_unique<TRgCommaSeparatedFilter>(target), {{{100, 100, "earlier"}}});
  Page big;
  for (int i = 0; i < 3000; ++i) big.push_back({100, 100.0 + 10 * i, QString(200, QChar('y'))});
  {
    // By default this signal ends the process when a file outgrows the limit; ignored, the write
    // fails with an error the filter can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards.
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    TRgCommaSeparatedFilter filter(target);
    EXPECT_THROW(RunFilter(filter, {big}), ERgReportError);
    filter.Discard();
    // The limit holds for the whole process, so later tests would run into it too. EXPECT_THROW
    // lets the test go on after a failure, so this line is still reached.
    setrlimit(RLIMIT_FSIZE, &saved);
  }
  EXPECT_EQ(FileBytes(target), kBom + "\"earlier\"\r\n");
  // Hidden files are listed too, so a temporary file with a leading dot would show up. The folder
  // "ro" does not count, as only files are asked for.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});
}

}  // namespace
