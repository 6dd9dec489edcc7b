// The plain-text export: texts at the character columns and lines their
// positions give, non-empty lines only, a page buffer as long as the page.
#include <gtest/gtest.h>

#include <QDir>

#include "reports/RgTextFilter.h"
#include "tests/reports/ExportFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

// With the 10-point report font a character cell is 35.28 (0.1 mm) high
// and a column 35.28 / 1.7 wide.
constexpr double kCell = 10 * 254 / 72.0;
// Turns a column into a position: column 3 is at 3 * 20.75 = 62.3. Columns count from 1, so a text
// at ColumnX(4) has three columns before it.
double ColumnX(double column) { return column * kCell / 1.7; }

// Runs the pages through a new filter at 10 points on paper 2100 wide and returns the bytes of the
// finished file, so the cases compare line ends and encoding exactly.
QByteArray Export(const std::vector<Page>& pages, int paperLength = 2970) {
  const QString path = TempPath("out.txt");
  TRgAsciiExportFilter filter(path);
  RunFilter(filter, pages, 10, 2100, paperLength);
  return FileBytes(path);
}

TEST(TRgAsciiExportFilter, TextsAtTheirColumnsAndLines) {
  struct Case {
    const char* name;
    std::vector<Page> pages;
    QByteArray expected;
    int paperLength = 2970;
  };
  const std::vector<Case> cases = {
      {"X 350 starts at column 17", {{{350, 0, "Hello"}}}, QByteArray(16, ' ') + "Hello\r\n"},
      {"right-aligned, length 5 at X 350: column 12",
       {{{350, 0, "right", TRgAlignment::taRightJustify}}},
       QByteArray(11, ' ') + "right\r\n"},
      {"a text that would land on another moves right past it with one blank",
       {{{0, 0, "abcdefgh"}, {ColumnX(3), 0, "XY"}, {ColumnX(7), 0, "1234"}}},
       "abcdefgh XY 1234\r\n"},
      {"texts are laid from left to right whatever their order of arrival",
       {{{ColumnX(15), 0, "7", TRgAlignment::taRightJustify}, {0, 0, "Serial number:"}}},
       "Serial number: 7\r\n"},
      {"a last name running into the first name",
       {{{ColumnX(1), 0, "Żółkiewski-Brzęczyszczykiewicz"}, {ColumnX(12), 0, "Łukasz"}}},
       "Żółkiewski-Brzęczyszczykiewicz Łukasz\r\n"},
      // Two texts never read as one: one blank at least between them, counting
      // the columns a reader sees.
      {"texts that would touch keep one blank", {{{0, 0, "abc"}, {ColumnX(4), 0, "def"}}}, "abc def\r\n"},
      {"a first name with a combining mark, then the organisation at its column",
       {{{ColumnX(1), 0, "Stellvertreter-32"}, {ColumnX(19), 0, "Zoe\u0308"}, {ColumnX(23), 0, "Nordic Alliance"}}},
       "Stellvertreter-32 Zoe\u0308 Nordic Alliance\r\n"},
      {"wide characters take two columns each",
       {{{0, 0, "\u5c71\u7530"}, {ColumnX(3), 0, "Tanaka"}, {ColumnX(15), 0, "\u592a\u90ce"}, {ColumnX(20), 0, "|"}}},
       "\u5c71\u7530 Tanaka   \u592a\u90ce |\r\n"},
      {"a right-aligned text ends where a reader sees it end",
       {{{ColumnX(9), 0, "\u5c71\u7530\u592a", TRgAlignment::taRightJustify}}},
       QByteArray(2, ' ') + "\u5c71\u7530\u592a\r\n"},
      {"a text left of the first column goes to the start",
       {{{ColumnX(2), 0, "tail"}, {0, 0, "head", TRgAlignment::taRightJustify}}},
       "head tail\r\n"},
      {"only non-empty lines; pages back to back",
       {{{0, 3 * kCell, "line 3"}}, {}, {{0, 0, "page 3"}, {0, 2 * kCell, "below"}}},
       "line 3\r\npage 3\r\nbelow\r\n"},
      {"line 250 of a long page is kept", {{{0, 250 * kCell, "far down"}}}, "far down\r\n", 10000},
      {"a line break or a NUL inside a text does not break the line",
       {{{0, 0, QString("a\r\nb") + QChar(0) + "c"}}},
       "a  b c\r\n"},
      {"UTF-8, every character kept",
       {{{0, 0, "caf\u00e9 \u20ac \u0436 Dvořák Zoë Παπαδόπουλος 山田太郎"}}},
       "caf\u00e9 \u20ac \u0436 Dvořák Zoë Παπαδόπουλος 山田太郎\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Export(c.pages, c.paperLength), c.expected) << c.name;
}

TEST(TRgAsciiExportFilter, ThePageBufferHoldsThePagesLines) {
  TRgAsciiExportFilter filter(TempPath("lines.txt"));
  TRgExportFont font;
  // A 4-point cell is 4 * 254 / 72 = 14.11 high, and 10000 / 14.11 = 708.7 rounds to 709 lines.
  font.Points = 4;
  filter.Start(2100, 10000, &font);
  EXPECT_EQ(filter.LineCount(), 709);
  EXPECT_GE(filter.BufferLines(), 709);
  // Start opened an export that this test does not finish, so Discard drops it.
  filter.Discard();
  TRgAsciiExportFilter small(TempPath("small.txt"));
  small.Start(2100, 2970, nullptr);
  // Without a font the count matches the 10-point cell: 2970 / 35.28 = 84.2 gives 84 lines. The
  // buffer is longer than the page needs here.
  EXPECT_EQ(small.LineCount(), 84);
  EXPECT_EQ(small.BufferLines(), 201);
  small.Discard();
}

TEST(TRgAsciiExportFilter, AFontWithoutSizeOrAMissingFolderEndsTheExport) {
  const QString folder = QString::fromStdString(vandrel::test::MakeTempFolder("txt-fault").string());
  {
    TRgAsciiExportFilter filter(folder + "/out.txt");
    // The last argument is the font size; with 0 the character cell has no height to divide by, so
    // the export ends with an error.
    EXPECT_THROW(RunFilter(filter, {{{0, 0, "a"}}}, 0), ERgReportError);
  }
  {
    TRgAsciiExportFilter filter(folder + "/missing/out.txt");
    EXPECT_THROW(RunFilter(filter, {{{0, 0, "a"}}}), ERgReportError);
  }
  // Hidden files are listed too, so a partly written file under a temporary name would also fail
  // the check.
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
  // A far-off position is left out instead of filling the memory with blanks.
  EXPECT_EQ(Export({{{1e12, 0, "far"}, {0, 0, "near"}}}), "near\r\n");
}

TEST(TRgTextFilter, RegistersTheFilter) {
  {
    // The component registers the filter when constructed and takes it out when destroyed, so the
    // lookup after the block must find nothing.
    TRgTextFilter component;
    const auto* entry = RgExportFilterLibrary().GetFilterByExtension("txt");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->FilterName, "Text file");
    EXPECT_EQ(entry->ExportFilterClass.Create("x")->GetDescription(), "Text export (ASCII) filter");
  }
  EXPECT_EQ(RgExportFilterLibrary().GetFilterByExtension("txt"), nullptr);
}

}  // namespace
