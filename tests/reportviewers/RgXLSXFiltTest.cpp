// The spreadsheet writer: texts sorted into rows and cells, styles, escaping,
// the encodings and the component; every sheet read back by xmllint and by
// LibreOffice's spreadsheet import.
#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>

#include "reports/RgReportPrinter.h"
#include "reportviewers/RgXLSXFilt.h"
#include "tests/reportviewers/MarkupPeers.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
namespace mp = vandrel::reportviewers::markuppeers;

namespace {

// Feeds hand-made text records to the spreadsheet writer and checks both the raw XML and the grid
// that LibreOffice reads from it. Records are built by Rec and At, grouped into a Sheet and sent
// by Write through the call order Start, NewPage, TextOutRec, EndPage, Finish. Later tests drive a
// writer directly to pin down styles, encodings, failures, concatenation and registration. The
// XMLSSSettings object and the filter library are shared by the whole process, so tests that set
// an author or add a filter take it out again at their end.
QByteArray ReadAll(const std::filesystem::path& file) {
  QFile f(QString::fromStdString(file.string()));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// X is fixed at 100, so records of one row and column tie on it too and only their arrival can
// order them; At sets another X where the reading order matters.
TExportInfoRec Rec(double y, int column, const QString& text, const QString& name = QStringLiteral("Label1"),
                   TExportType as = TExportType::exptText) {
  TExportInfoRec r;
  r.X = 100;
  r.Y = y;
  r.XLColumn = column;
  r.Text = text;
  r.Name = name;
  r.ExportAs = as;
  return r;
}

TExportInfoRec At(double x, TExportInfoRec r) {
  r.X = x;
  return r;
}

// A sheet with its records, written to a file of the folder.
struct Sheet {
  std::string name;
  std::vector<TExportInfoRec> records;
  // The default of -1 matches no index, so the sheet stays on one page.
  int newPageBefore = -1;  // index of the record the second page starts with
};

std::filesystem::path Write(const std::filesystem::path& folder, const Sheet& sheet) {
  const auto file = folder / (sheet.name + ".xml");
  TRgXMLSSDocumentFilter writer(QString::fromStdString(file.string()));
  writer.Start(2100, 2970, nullptr);
  // This page ends before it has received a record, and the expected grids show that it must add
  // no row.
  writer.EndPage();
  writer.NewPage();
  for (std::size_t i = 0; i < sheet.records.size(); ++i) {
    if (static_cast<int>(i) == sheet.newPageBefore) {
      writer.EndPage();
      writer.NewPage();
    }
    writer.TextOutRec(sheet.records[i]);
  }
  writer.EndPage();
  // The file is read back only after Write returns, so the document has to be finished here.
  writer.Finish();
  return file;
}

mp::Grid G(std::initializer_list<std::vector<QString>> rows) { return mp::Grid(rows); }

// Every case of the grid in one LibreOffice call.
TEST(TRgXMLSSDocumentFilter, SheetsReadBackAsTheExpectedGrid) {
  const auto folder = test::MakeTempFolder("xmlss");
  // Quotes, ampersands and angle brackets in the settings show that document properties are
  // escaped like cell texts.
  XMLSSSettings().Author = QStringLiteral("Ann & \"Bob\" <ab>");
  XMLSSSettings().Company = QStringLiteral("R&D 'Lab'");
  std::vector<TExportInfoRec> many;
  // Records arrive bottom up: the first has Y 60000 and text 6000, the last Y 10 and text 1. The
  // sheet must come out as 1 to 6000, so the writer has to sort by position.
  for (int i = 0; i < 6000; ++i) many.push_back(Rec(10.0 * (6000 - i), 1, QString::number(6000 - i)));
  TExportInfoRec fancyFont = Rec(10, 1, QStringLiteral("font"), QStringLiteral("Odd\"Name<&>"));
  fancyFont.Font.Name = QStringLiteral("Sans \"Quoted\" & <Co>");
  struct Case {
    Sheet sheet;
    // Left empty for "many" and "empty", which the comparison loop skips and which are checked on
    // their own below.
    mp::Grid grid;
  };
  // In "rows", 100.9 and 100.2 both truncate to 100, so b and a share a row and column order puts
  // a first. 300 and 300.5 also fall together, but both texts ask for column 1, so the second
  // moves on to the next cell. Shorter rows are padded with empty strings to the width of the
  // grid. In "farpositions", the negative column lands in the first one.
  const std::vector<Case> cases = {
      // Same truncated position, one row, by column; a first text in column 3
      // gets two fillers; equal position and column keep their arrival.
      {{"rows",
        {Rec(100.9, 2, "b"), Rec(100.2, 1, "a"), Rec(200, 3, "c3"), Rec(300, 1, "first"), Rec(300.5, 1, "second")}},
       G({{"a", "b", ""}, {"  ", "  ", "c3"}, {"first", "second", ""}})},
      {{"escaping",
        {Rec(10, 1, "a<b & \"c\" 'd' >"), Rec(20, 1, QString::fromUtf8("caf\u00e9 \u20ac \u2603 \U0001F600"))}},
       G({{"a<b & \"c\" 'd' >"}, {QString::fromUtf8("caf\u00e9 \u20ac \u2603 \U0001F600")}})},
      // Control characters XML does not allow are dropped, the rest kept.
      {{"control",
        {Rec(10, 1,
             QStringLiteral("a\x01"
                            "b\x1f"
                            "c"))}},
       G({{"abc"}})},
      // Beyond any fixed table, positions past 99999 and negative ones.
      {{"many", many}, {}},
      {{"farpositions", {Rec(150000, 1, "far"), Rec(-20, 1, "above"), Rec(99999, 1, "near"), Rec(5, -3, "neg")}},
       G({{"above"}, {"neg"}, {"near"}, {"far"}})},
      // Numbers only when the text reads as one.
      {{"numbers",
        {Rec(10, 1, "007", "N", TExportType::exptNumeric), Rec(10, 2, "-12.50", "N", TExportType::exptNumeric),
         Rec(10, 3, "1,5", "N", TExportType::exptNumeric), Rec(10, 4, "12.", "N", TExportType::exptNumeric),
         Rec(10, 5, "1e3", "N", TExportType::exptNumeric), Rec(10, 6, "42", "T")}},
       G({{"7", "-12.5", "1,5", "12.", "1e3", "42"}})},
      // Cells of a row in reading order, whatever order they came in.
      {{"reading", {At(300, Rec(10, 0, "1", "PageNumber")), At(100, Rec(10, 0, "Page:", "PageCaption"))}},
       G({{"Page:", "1"}})},
      // The second page continues below the first.
      {{"pages", {Rec(500, 1, "p1"), Rec(100, 1, "p2")}, 1}, G({{"p1"}, {"p2"}})},
      {{"styles", {fancyFont}}, G({{"font"}})},
      {{"empty", {}}, {}},
  };
  std::vector<std::filesystem::path> files;
  for (const Case& c : cases) {
    files.push_back(Write(folder, c.sheet));
    std::string report;
    EXPECT_TRUE(mp::XmllintClean(files.back(), false, &report)) << c.sheet.name << ": " << report;
  }
  // The result is keyed by file name without extension, which is the name of the sheet; two cases
  // of the same name would overwrite each other's file.
  const std::map<std::string, mp::Grid> grids = mp::ConvertToGrids(files);
  for (const Case& c : cases) {
    if (c.sheet.name == "many" || c.sheet.name == "empty") continue;
    // Stops the test before at() would throw for a missing sheet.
    ASSERT_TRUE(grids.count(c.sheet.name)) << c.sheet.name << " not read by LibreOffice";
    EXPECT_EQ(grids.at(c.sheet.name), c.grid) << c.sheet.name;
  }
  ASSERT_TRUE(grids.count("many"));
  const mp::Grid& many6000 = grids.at("many");
  // The loop below indexes up to 5999, so a wrong size has to stop the test first.
  ASSERT_EQ(many6000.size(), 6000u);
  for (int i = 0; i < 6000; ++i)
    ASSERT_EQ(many6000[static_cast<std::size_t>(i)], std::vector<QString>{QString::number(i + 1)});
  ASSERT_TRUE(grids.count("empty"));
  // Blank rows or cells are accepted for an empty sheet, as long as none holds text.
  for (const auto& row : grids.at("empty"))
    for (const QString& cell : row) EXPECT_TRUE(cell.isEmpty()) << "the empty sheet holds " << cell.toStdString();

  // The grid shows 007 as 7, so only the raw file tells that the digits are written unchanged and
  // which type each cell was given.
  const QByteArray numbers = ReadAll(folder / "numbers.xml");
  EXPECT_TRUE(numbers.contains("<Data ss:Type=\"Number\">007</Data>"));
  EXPECT_TRUE(numbers.contains("<Data ss:Type=\"String\">1,5</Data>"));
  EXPECT_TRUE(numbers.contains("<Data ss:Type=\"Number\">42</Data>")) << "a text control's number is a number too";
  const QByteArray empty = ReadAll(folder / "empty.xml");
  // Without records both counts are zero and no row element is written, not even an empty one.
  EXPECT_TRUE(empty.contains("ss:ExpandedColumnCount=\"0\" ss:ExpandedRowCount=\"0\""));
  EXPECT_FALSE(empty.contains("<Row>"));
  const QByteArray rows = ReadAll(folder / "rows.xml");
  EXPECT_TRUE(rows.contains("ss:ExpandedColumnCount=\"3\" ss:ExpandedRowCount=\"3\""));
  EXPECT_TRUE(
      rows.contains("<Author xmlns=\"urn:schemas-microsoft-com:office:office\">Ann &amp; &quot;Bob&quot; "
                    "&lt;ab&gt;</Author>"));
  EXPECT_TRUE(rows.contains("R&amp;D &apos;Lab&apos;"));
  // Windows-1252 bytes; characters outside it as references.
  const QByteArray escaping = ReadAll(folder / "escaping.xml");
  EXPECT_TRUE(escaping.startsWith("<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n"));
  // In Windows-1252 the e with acute is byte E9 and the euro sign byte 80. The snowman U+2603
  // becomes 9731 and the emoji U+1F600 becomes 128512: one reference for the whole character,
  // although QString holds it as two surrogates.
  EXPECT_TRUE(escaping.contains("caf\xe9 \x80 &#9731; &#128512;"));
  EXPECT_TRUE(escaping.contains("a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;"));
  const QByteArray styles = ReadAll(folder / "styles.xml");
  EXPECT_TRUE(
      styles.contains("<Style ss:ID=\"Odd&quot;Name&lt;&amp;&gt;\" >\r\n<ss:Font ss:FontName=\"Sans "
                      "&quot;Quoted&quot; &amp; &lt;Co&gt;\""));
  // The settings outlive the writers, so the author and company would otherwise show up in later
  // documents.
  XMLSSSettings().Author.clear();
  XMLSSSettings().Company.clear();
}

// Exact comparison of the styles written after the default one: they follow the first appearance
// of each control name, with attributes only for the font styles that are set.
TEST(TRgXMLSSDocumentFilter, StylesAreOnePerControlInTheStylesElement) {
  TRgXMLSSDocumentFilter writer;
  writer.Start(2100, 2970, nullptr);
  TExportInfoRec red = Rec(10, 1, "one", "Red");
  red.Font.Color = MakeRGB(255, 0, 0);
  red.Font.Style = fsBold | fsItalic;
  red.Font.Points = 12;
  writer.TextOutRec(red);
  red.Text = QStringLiteral("two");
  red.Y = 20;
  red.Font.Points = 30;  // a control keeps the style of its first text
  writer.TextOutRec(red);
  TExportInfoRec system = Rec(30, 1, "three", "System");
  // A system colour has to be resolved to a real one, here #000000, because the sheet can hold
  // only RGB values.
  system.Font.Color = syscolor::Value(syscolor::kWindowText);
  writer.TextOutRec(system);
  TExportInfoRec same = Rec(40, 1, "four", "Same");  // same font as System: a style of its own
  same.Font.Color = system.Font.Color;
  writer.TextOutRec(same);
  writer.Finish();
  const QString doc = QString::fromLatin1(writer.MemoryOutput());
  const QString defaultEnd = QStringLiteral("<Protection />\r\n</Style>\r\n");
  // The default style ends with this text, so what lies between it and the closing Styles tag is
  // the controls' own styles.
  const qsizetype at = doc.indexOf(defaultEnd);
  ASSERT_GE(at, 0);
  EXPECT_EQ(doc.mid(at + defaultEnd.size()).section(QStringLiteral("</Styles>"), 0, 0),
            QStringLiteral("<Style ss:ID=\"Red\" >\r\n"
                           "<ss:Font ss:FontName=\"Arial\" ss:Size=\"12\" ss:Color=\"#FF0000\" ss:Bold=\"1\" "
                           "ss:Italic=\"1\" />\r\n</Style>\r\n"
                           "<Style ss:ID=\"System\" >\r\n"
                           "<ss:Font ss:FontName=\"Arial\" ss:Size=\"10\" ss:Color=\"#000000\" />\r\n</Style>\r\n"
                           "<Style ss:ID=\"Same\" >\r\n"
                           "<ss:Font ss:FontName=\"Arial\" ss:Size=\"10\" ss:Color=\"#000000\" />\r\n</Style>\r\n"));
  // Both texts of Red point to the one style, including the second, whose font size of 30 was
  // ignored in favour of 12.
  EXPECT_EQ(doc.count(QStringLiteral("ss:StyleID=\"Red\"")), 2);
  EXPECT_TRUE(doc.endsWith(QStringLiteral("</Worksheet>\r\n</Workbook>\r\n")));
}

TEST(TRgXMLSSDocumentFilter, EncodingFollowsTheDeclaration) {
  {
    TRgXMLSSDocumentFilter writer;
    // Start is where an unusable encoding is refused, so the name has to be in the settings before
    // that call.
    XMLSSSettings().TextEncoding = QStringLiteral("UTF-8");
    writer.Start(2100, 2970, nullptr);
    writer.TextOutRec(Rec(10, 1, QString::fromUtf8("\u00e9\u2603")));
    writer.Finish();
    EXPECT_TRUE(writer.MemoryOutput().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The two characters take two and three bytes in UTF-8, and neither becomes a character
    // reference.
    EXPECT_TRUE(writer.MemoryOutput().contains("\xc3\xa9\xe2\x98\x83"));
  }
  const auto folder = test::MakeTempFolder("xmlssenc");
  const auto file = folder / "refused.xml";
  TRgXMLSSDocumentFilter writer(QString::fromStdString(file.string()));
  XMLSSSettings().TextEncoding = QStringLiteral("ISO-2022-JP");
  try {
    writer.Start(2100, 2970, nullptr);
    FAIL() << "an encoding the writer cannot produce is refused";
  } catch (const ERgReportError& e) {
    EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("ISO-2022-JP")), -1) << e.what();
  }
  // The refusal comes before any output is opened; the next check also rules out a leftover under
  // another name.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(TRgXMLSSDocumentFilter, AFolderThatCannotBeWrittenNamesTheFile) {
  const auto folder = test::MakeTempFolder("xmlssro");
  // The folder "missing" is never created, so the file cannot be opened. Start has to report that,
  // before any records are sent, with the full path in the message.
  const QString file = QString::fromStdString((folder / "missing" / "out.xml").string());
  TRgXMLSSDocumentFilter writer(file);
  try {
    writer.Start(2100, 2970, nullptr);
    FAIL() << "no error";
  } catch (const ERgReportError& e) {
    EXPECT_NE(QString::fromUtf8(e.what()).indexOf(file), -1) << e.what();
  }
}

// With Concatenating set, Finish keeps the records and writes nothing. The second text is accepted
// after Finish without another Start, and EndConcat writes both as two rows.
TEST(TRgXMLSSDocumentFilter, ConcatenationWritesOnceAtEndConcat) {
  TRgXMLSSDocumentFilter writer;
  writer.Concatenating = true;
  writer.Start(2100, 2970, nullptr);
  writer.TextOutRec(Rec(10, 1, "first"));
  writer.Finish();
  EXPECT_TRUE(writer.MemoryOutput().isEmpty());
  writer.TextOutRec(Rec(20, 1, "second"));
  writer.EndConcat();
  EXPECT_TRUE(writer.MemoryOutput().contains("ss:ExpandedRowCount=\"2\""));
}

TEST(TRgXMLSSFilter, ComponentRegistersByClassAndSettingsResetPerWriter) {
  auto component = std::make_unique<TRgXMLSSFilter>();
  const auto* entry = RgExportFilterLibrary().GetFilterByExtension(QStringLiteral("XML"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->FilterName, QStringLiteral("RGX document (XML)"));
  // Another writer of the same filter name stays when this one goes.
  struct PageDocument : TRgExportFilter {
    using TRgExportFilter::TRgExportFilter;
    QString GetFilterName() const override { return QStringLiteral("RGX document (XML)"); }
    QString GetExtension() const override { return QStringLiteral("RGX"); }
  };
  RgExportFilterLibrary().AddFilter(TRgExportFilterClass::Of<PageDocument>(QStringLiteral("TPageDocument")));
  // The sheet name set before the writer exists is back at its default in the output, while the
  // author set beside it is kept.
  component->Settings().WorkSheetName = QStringLiteral("Mine");
  component->Settings().Author = QStringLiteral("Me");
  TRgXMLSSDocumentFilter writer;
  writer.Start(2100, 2970, nullptr);
  writer.Finish();
  EXPECT_TRUE(writer.MemoryOutput().contains("<Worksheet ss:Name=\"Sheet 1\">"));
  EXPECT_TRUE(writer.MemoryOutput().contains(">Me</Author>"));
  // Destroying the component removes its entry from the library.
  component.reset();
  EXPECT_EQ(RgExportFilterLibrary().GetFilterByExtension(QStringLiteral("XML")), nullptr);
  EXPECT_NE(RgExportFilterLibrary().GetFilterByExtension(QStringLiteral("RGX")), nullptr);
  // The library is shared, and this entry has no component whose destruction would remove it.
  RgExportFilterLibrary().RemoveFilter(TRgExportFilterClass::Of<PageDocument>(QStringLiteral("TPageDocument")));
  XMLSSSettings().Author.clear();
}

}  // namespace
