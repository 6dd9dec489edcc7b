// The worksheet file: its exact records, the numeric test, rows carried from
// page to page, the limits of the format; read back by xlrd and converted by
// LibreOffice Calc.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "reports/RgXLSFilter.h"
#include "tests/reports/ExportFixtures.h"
#include "tests/reports/ExportTextPrintable.h"
#include "tests/reports/RecordingPrinter.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

// BOF, CODEPAGE 1252, DIMENSIONS.
const QByteArray kHead = QByteArray::fromHex(
    "0908060000001000 0000"
    "4200 0200 e404"
    "0002 0a00 00000000000000000000");
// Record id 0x000A and a zero length, both low byte first.
const QByteArray kEof = QByteArray::fromHex("0a000000");

// The bytes are read while the filter still lives, so RunFilter must have completed the file by
// the time it returns.
QByteArray Export(const std::vector<Page>& pages, const QString& path = TempPath("out.xls")) {
  TRgXLSFilter filter(path);
  RunFilter(filter, pages);
  return FileBytes(path);
}

// Each cell xlrd reads: [row, column, "n" or "s", value].
QJsonArray ReadWithXlrd(const QString& path) {
  // Cells come out row by row and left to right, whatever order the filter wrote them in, so
  // expected arrays must be listed that way. Empty cells are left out; a gap shows only as a
  // missing index.
  const auto result = RunPython(R"(import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
cells = []
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_NUMBER:
            cells.append([r, c, 'n', cell.value])
        elif cell.ctype == xlrd.XL_CELL_TEXT:
            cells.append([r, c, 's', cell.value])
print(json.dumps({'rows': sheet.nrows, 'cells': cells}))
)",
                                {path});
  // A fatal assertion needs a function that returns void. A failed script still fails the test
  // here and shows its output.
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const QJsonObject sheet = QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).object();
  return sheet.value("cells").toArray();
}

// The type letter is compared too, so a number stored as text fails even when it looks the same.
QJsonArray Cell(int row, int column, double number) { return {row, column, "n", number}; }
QJsonArray Cell(int row, int column, const QString& text) { return {row, column, "s", text}; }

TEST(TRgXLSFilter, AReportWithoutTextIsHeadAndEnd) {
  const QByteArray empty = kHead + kEof;
  // BOF takes 10 bytes, CODEPAGE 6, DIMENSIONS 14 and the end record 4.
  ASSERT_EQ(empty.size(), 34);
  EXPECT_EQ(Export({}), empty);
  EXPECT_EQ(Export({{}, {}}), empty);
  TRgXLSFilter filter("x.xls");
  EXPECT_TRUE(filter.GetStreaming());
  EXPECT_EQ(filter.GetFilterName(), "Excel spreadsheet");
  EXPECT_EQ(filter.GetDescription(), "Excel file format");
  EXPECT_EQ(filter.GetExtension(), "XLS");
}

TEST(TRgXLSFilter, ALongTextIsCutTo255Bytes) {
  // 254 + 2 + 44 makes 300 characters. The 255th is "b", so a cut one byte off would lose the "b"
  // or let the "c" through.
  const QString text = QString(254, QChar('a')) + "bc" + QString(44, QChar('d'));
  // The length 0701, low byte first, is 0x0107 = 263: 2 bytes of row, 2 of column, 3 of
  // attributes, 1 for the text's length and 255 of text.
  const QByteArray label = QByteArray::fromHex(
                               "04000701"
                               "0000"
                               "0000"
                               "000000"
                               "ff") +
                           text.left(255).toLatin1();
  EXPECT_EQ(Export({{{100, 100, text}}}), kHead + label + kEof);
}

TEST(TRgXLSFilter, NumbersAndTextsAsReadersSeeThem) {
  // One text per line in the first column, a second column for the other
  // cases; the fourth line holds no text and stays an empty row.
  const QStringList texts = {"1,234.50", "12 %", "2008-05-01",       "",      "E5", "-3", "1e3", "   ",
                             ",,,",      "+",    "caf\u00e9 \u20ac", "\u0436"};
  Page page;
  // The second number is the height on the page. Steps of 50 put each text on a line of its own,
  // so index i in the list is row i in the sheet.
  for (int i = 0; i < texts.size(); ++i) page.push_back({100, 100.0 + 50 * i, texts[i]});
  page.push_back({600, 100, "second column"});
  const QString path = TempPath("numbers.xls");
  Export({page}, path);

  // "1,234.50" loses its comma and "1e3" becomes 1000. "E5" stays a text although IsNumeric
  // accepts it, so passing that test alone does not make a number cell. The euro sign exists in
  // code page 1252; the Cyrillic letter does not and turns into "?".
  const QJsonArray expected = {Cell(0, 0, 1234.5),
                               Cell(0, 1, "second column"),
                               Cell(1, 0, "12 %"),
                               Cell(2, 0, "2008-05-01"),
                               Cell(4, 0, "E5"),
                               Cell(5, 0, -3),
                               Cell(6, 0, 1000),
                               Cell(7, 0, "   "),
                               Cell(8, 0, ",,,"),
                               Cell(9, 0, "+"),
                               Cell(10, 0, "caf\u00e9 \u20ac"),
                               Cell(11, 0, "?")};
  EXPECT_EQ(ReadWithXlrd(path), expected);

  // LibreOffice Calc reads the same cells (written out as UTF-8 CSV).
  std::string log;
  const QString csv = LibreOfficeConvert(path, "csv:Text - txt - csv (StarCalc):44,34,76,1", log);
  ASSERT_FALSE(csv.isEmpty()) << log;
  const auto rows = RunPython(R"(import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps(list(csv.reader(f))))
)",
                              {csv});
  ASSERT_EQ(rows.exitCode, 0) << rows.output;
  // CSV carries no cell types, so numbers appear as plain digits. The sheet is two columns wide,
  // which gives each row two fields, and the line without text shows as a row of two empty ones.
  const QJsonArray expectedRows = {QJsonArray{"1234.5", "second column"},
                                   QJsonArray{"12 %", ""},
                                   QJsonArray{"2008-05-01", ""},
                                   QJsonArray{"", ""},
                                   QJsonArray{"E5", ""},
                                   QJsonArray{"-3", ""},
                                   QJsonArray{"1000", ""},
                                   QJsonArray{"   ", ""},
                                   QJsonArray{",,,", ""},
                                   QJsonArray{"+", ""},
                                   QJsonArray{"caf\u00e9 \u20ac", ""},
                                   QJsonArray{"?", ""}};
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(rows.output)).array(), expectedRows) << rows.output;
}

TEST(TRgXLSFilter, TheNumericTest) {
  struct Case {
    const char* text;
    bool numeric;
  };
  // The test judges the shape, not whether a value comes out: "" and "-" pass without a digit, the
  // mantissa may be missing ("E5") and exponents may follow one another ("1e5e5"). An "e" with
  // nothing after it fails, as does a digit outside ASCII.
  const Case cases[] = {{"12", true},    {" -1.5 ", true}, {"", true},       {"-", true},     {"1.2.3", false},
                        {"1e", false},   {"1e+5", true},   {"E5", true},     {"1e5e5", true}, {"12 %", false},
                        {"0x10", false}, {"inf", false},   {"\u0663", false}};
  for (const Case& c : cases) EXPECT_EQ(TRgXLSFilter::IsNumeric(c.text), c.numeric) << c.text;
  // A long chain of exponents is no trouble for the stack.
  QString chain;
  // The chain ends in a bare "e" and so fails; the "1" added below completes its last exponent.
  for (int i = 0; i < 50000; ++i) chain += "1e";
  EXPECT_FALSE(TRgXLSFilter::IsNumeric(chain));
  EXPECT_TRUE(TRgXLSFilter::IsNumeric(chain + "1"));
}

TEST(TRgXLSFilter, PagesGoOnBelowOneAnother) {
  // Without a report the filter counts its own rows; an empty page adds none.
  const QString path = TempPath("pages.xls");
  // "c" has the same height as "a" yet lands in row 2: heights order texts within their page, and
  // each page starts below the rows already written.
  Export({{{100, 100, "a"}, {100, 200, "b"}}, {}, {{100, 100, "c"}}}, path);
  EXPECT_EQ(ReadWithXlrd(path), (QJsonArray{Cell(0, 0, "a"), Cell(1, 0, "b"), Cell(2, 0, "c")}));
}

TEST(TRgXLSFilter, RowsAndColumnsBeyondTheFormatStopTheExport) {
  struct Case {
    const char* name;
    Page page;
  };
  Page tall, wide;
  // Rows run from 0 to 65535 and columns from 0 to 255, so the last text of each page falls one
  // past the end.
  for (int i = 0; i < 65537; ++i) tall.push_back({100, 10.0 + 10 * i, "r"});
  for (int i = 0; i < 257; ++i) wide.push_back({10.0 + 10 * i, 100, "c"});
  const Case cases[] = {{"row 65,537", tall}, {"column 257", wide}};
  for (const Case& c : cases) {
    const QString folder = QString::fromStdString(vandrel::test::MakeTempFolder("xls-limit").string());
    {
      TRgXLSFilter filter(folder + "/big.xls");
      EXPECT_THROW(RunFilter(filter, {c.page}), ERgReportError) << c.name;
      filter.Discard();
    }
    // The filter is destroyed by now, and hidden files are listed too, so a leftover temporary
    // file would also fail this.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.name;
  }
}

TEST(TRgExcelFilter, ColumnModePlacesCellsInTheControlsColumns) {
  const QString path = TempPath("columns.xls");
  {
    TRgExcelFilter component;
    ASSERT_NE(RgExportFilterLibrary().GetFilterByExtension("xls"), nullptr);
    // The filter below is given only a path, so column mode reaches it through state it shares
    // with the component. It is switched off again after the run to keep it from later exports.
    component.SetUseXLColumns(true);
    // The last number is the column counted from 1, and it overrides the position: 3 becomes index
    // 2. Two texts claim column 2 on the second line, and the one listed later replaces "below".
    Page page = {{900, 100, "third", {}, {}, 3},
                 {100, 100, "first", {}, {}, 1},
                 {100, 400, "below", {}, {}, 2},
                 {500, 400, "later wins", {}, {}, 2}};
    TRgXLSFilter filter(path);
    RunFilter(filter, {page});
    component.SetUseXLColumns(false);
  }
  // The "xls" entry lasts only as long as the component.
  EXPECT_EQ(RgExportFilterLibrary().GetFilterByExtension("xls"), nullptr);
  EXPECT_EQ(ReadWithXlrd(path), (QJsonArray{Cell(0, 0, "first"), Cell(0, 2, "third"), Cell(1, 1, "later wins")}));
}

// --- through a report -----------------------------------------------------------

TEST(TRgXLSFilter, AReportForcedOntoPagesGoesOnAtTheNextRow) {
  EventLog log;
  RecordingPrinter printer(log);
  TReport report;
  report.SetUnits(TRgUnit::Native);
  report.Page.SetPaperSize(TRgPaperSize::A4);
  MemoryDataset data({{"Name", FieldType::String, 20}});
  for (int i = 0; i < 6; ++i) data.AppendRow({QString("row %1").arg(i)});
  data.SetActive(true);
  report.SetDataSet(&data);
  report.SetReportPrinter(&printer);
  auto* detail = report.Add<TRgBand>(rbDetail);
  detail->Size.SetHeight(50);
  auto* text = detail->AddPrintable<ExportText>([&] { return data.FieldByName("Name").toString(); });
  text->Size.SetLeft(100);
  // A new page after every row.
  detail->ForceNewPage = true;
  std::vector<int> progress;
  struct Progress : TRgProgressWindow {
    std::vector<int>& steps;
    explicit Progress(std::vector<int>& s) : steps(s) {}
    void Show(const QString&) override {}
    void Step(int percent) override { steps.push_back(percent); }
    void Close() override {}
  };
  // Each export gets a window of its own, but they all append to one vector, so the steps must be
  // checked before the second export adds more.
  report.ProgressFactory = [&] { return std::make_unique<Progress>(progress); };

  const QString path = TempPath("report.xls");
  TRgXLSFilter filter(path);
  ASSERT_TRUE(report.ExportToFilter(filter));
  QJsonArray expected;
  for (int i = 0; i < 6; ++i) expected.append(Cell(i, 0, QString("row %1").arg(i)));
  EXPECT_EQ(ReadWithXlrd(path), expected);
  // The run's own steps by record, and among them the first page's two
  // lines (0 and 50, as its second row starts the next page); the later
  // pages' lines report nothing.
  EXPECT_EQ(progress, (std::vector<int>{16, 33, 0, 50, 50, 66, 83, 100, 100}));
  // The first export leaves this entry in the report, yet the second must not go on from row 6.
  EXPECT_EQ(report.Functions.IndexOf("___XLGLOBROW") >= 0, true);

  // A second export of the same report starts at the first row again.
  const QString again = TempPath("again.xls");
  TRgXLSFilter second(again);
  ASSERT_TRUE(report.ExportToFilter(second));
  EXPECT_EQ(FileBytes(again), FileBytes(path));
}

}  // namespace
