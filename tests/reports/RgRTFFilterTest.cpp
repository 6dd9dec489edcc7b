// The RTF document: its head, font and colour tables, the paragraph of each
// occupied one-point slot with its tab stops, fonts and colours, the page
// breaks; converted to text by LibreOffice Writer.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "reports/RgRTFFilter.h"
#include "reports/RgReport.h"
#include "tests/reports/ExportFixtures.h"
#include "tests/reports/WorldNames.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

TRgExportFont ArialBold10() {
  TRgExportFont font;
  font.Name = "Arial";
  font.Points = 10;
  font.Style = fsBold;
  return font;
}

// The colour has red in its lowest byte, so 0x0000FF is pure red. The font name stays at its
// default, which the paragraph cases expect to be Arial.
TRgExportFont Colored(vandrel::Color color, double points = 10) {
  TRgExportFont font;
  font.Points = points;
  font.Color = color;
  return font;
}

// Accepts both line endings. The empty piece after a final line break is dropped, so the last
// element is the last real line.
QList<QByteArray> Lines(const QByteArray& bytes) {
  QList<QByteArray> lines = bytes.split('\n');
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

// The document's lines after the three head lines. The report gives the
// margins (20 mm left, 10 mm top) unless there is none.
QList<QByteArray> Body(const std::vector<Page>& pages, TCustomReport* owner = nullptr) {
  // Exports the pages and strips the fixed parts: the font table line, the colour table line, the
  // language line and the closing "\par }". An export without text has exactly these four lines
  // and gives an empty list. The checks are EXPECTs because an ASSERT cannot be used in a function
  // that returns a value.
  const QString path = TempPath("out.rtf");
  TRgRTFExportFilter filter(path);
  filter.Owner = owner;
  RunFilter(filter, pages);
  const QList<QByteArray> lines = Lines(FileBytes(path));
  EXPECT_GE(lines.size(), 4);
  EXPECT_EQ(lines.back(), "\\par }");
  return lines.mid(3, lines.size() - 4);
}

// The font table is the one the last export wrote; a test that asks before any
// export in its process runs an empty one first.
int FontNumber(const char* name) {
  // The index in the list is the number written after \f. It depends on which fonts are listed, so
  // the tests look it up instead of fixing it; -1 means the font is not there.
  if (TRgRTFExportFilter::FontList().empty()) Body({});
  const auto& list = TRgRTFExportFilter::FontList();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].Name == name) return static_cast<int>(i);
  return -1;
}

class RTFReport : public ::testing::Test {
 protected:
  // Native units are tenths of a millimetre, so 200 is 20 mm on the left and 100 is 10 mm at the
  // top. The numbers expected in the paragraph cases are counted from these margins.
  void SetUp() override {
    report.SetUnits(TRgUnit::Native);
    report.Page.SetPaperSize(TRgPaperSize::A4);
    report.Page.SetValue(TRgPage::kLeftMargin, 200);
    report.Page.SetValue(TRgPage::kTopMargin, 100);
  }
  TReport report;
};

// The measures are in twips, 1440 to the inch: 297 mm gives 16838, 210 mm gives 11906, the left
// margin of 20 mm gives 1134 and 10 mm gives 567.
TEST_F(RTFReport, TheHeadNamesPaperMarginsFontsAndColours) {
  const QString path = TempPath("head.rtf");
  TRgRTFExportFilter filter(path);
  filter.Owner = &report;
  RunFilter(filter, {});
  const QList<QByteArray> lines = Lines(FileBytes(path));
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(
      lines[0].startsWith("{\\rtf1\\ansi\\deff0\\deftab720\\paperh16838\\paperw11906\\psz9"
                          "\\margl1134\\margr567\\margt567\\margb567{\\fonttbl"))
      << lines[0].left(200).toStdString();
  EXPECT_EQ(lines[2], "\\deflang1033");

  // The font table: numbered from 0, sorted ignoring case, the family words
  // of the fonts the reports use.
  const QRegularExpression entry(R"(\{\\f(\d+)(\\f[a-z]+) ([^;]*);\})");
  const QString head = QString::fromLatin1(lines[0]);
  QStringList names;
  int number = 0;
  for (auto it = entry.globalMatch(head); it.hasNext(); ++number) {
    const auto match = it.next();
    // The numbers must run without a gap, because paragraphs refer to a font by its place in the
    // table.
    EXPECT_EQ(match.captured(1).toInt(), number);
    names << match.captured(3);
    const QString family = match.captured(2);
    const QString name = match.captured(3);
    if (name == "Arial" || name == "MS Sans Serif") {
      EXPECT_EQ(family, "\\fswiss");
    } else if (name == "Times New Roman") {
      EXPECT_EQ(family, "\\froman");
    } else if (name == "Courier New") {
      EXPECT_EQ(family, "\\fmodern");
    }
  }
  for (const char* name : {"Arial", "Courier New", "MS Sans Serif", "Times New Roman"})
    EXPECT_TRUE(names.contains(name)) << name;
  QStringList sorted = names;
  std::sort(sorted.begin(), sorted.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  EXPECT_EQ(names, sorted);
  EXPECT_TRUE(head.endsWith("}"));

  // The colour table: the 18 colours in order.
  const QRegularExpression colour(R"(\\red(\d+)\\green(\d+)\\blue(\d+);)");
  std::vector<vandrel::Color> colours;
  for (auto it = colour.globalMatch(QString::fromLatin1(lines[1])); it.hasNext();) {
    const auto match = it.next();
    // Puts red in the low byte and blue in the third, the layout of RgRTFColors, so the two lists
    // can be compared directly.
    colours.push_back(match.captured(1).toUInt() | (match.captured(2).toUInt() << 8) |
                      (match.captured(3).toUInt() << 16));
  }
  EXPECT_TRUE(lines[1].startsWith("{\\colortbl\\red0\\green0\\blue0;\\red128\\green0\\blue0;"));
  EXPECT_EQ(colours, std::vector<vandrel::Color>(RgRTFColors.begin(), RgRTFColors.end()));
}

// 720 twips are half an inch. The margins follow \deftab720 directly, so without a report no paper
// size is written either.
TEST(TRgRTFExportFilter, WithoutAReportTheMarginsAreHalfAnInch) {
  const QString path = TempPath("plain.rtf");
  TRgRTFExportFilter filter(path);
  RunFilter(filter, {});
  EXPECT_TRUE(FileBytes(path).startsWith("{\\rtf1\\ansi\\deff0\\deftab720\\margl720\\margr720\\margt720\\margb720{"));
}

// Space before a paragraph is the distance from the previous text, or from the top margin, less
// the running font size and 50 twips, and is left out when nothing remains. Hello lies 567 twips
// below the margin with no size running yet: 567 - 50 = 517. Below the 20-point text, 1134 - 400 -
// 50 = 684. The text 5 mm further on gets none, as 283 - 400 - 50 is negative.
TEST_F(RTFReport, ParagraphsOfTheSlots) {
  const int arial = FontNumber("Arial");
  ASSERT_GE(arial, 0);
  // Tab stops are the distance from the left margin plus 20 twips: X 300 is 10 mm inside, 567 + 20
  // = 587. The size after \fs is in half points, so 10 points give 20.
  const QByteArray f = "\\f" + QByteArray::number(arial);
  struct Case {
    const char* name;
    std::vector<Page> pages;
    QList<QByteArray> body;
  };
  // In the one-slot case the Y values 98 to 100 are 27.8 to 28.3 points and round to the same 28,
  // so the four texts form one paragraph. In the escapes case a character beyond 16 bits goes out
  // as its two surrogates, written as signed numbers: 0xD83D is 55357, less 65536 is -10179. In
  // the last case page 2 is the first with text, so only pages 3 and 4 get a break.
  const std::vector<Case> cases = {
      {"bold black Hello at 20 mm, the left margin",
       {{{200, 200, "Hello", TRgAlignment::taLeftJustify, ArialBold10()}}},
       {"\\pard\\plain\\sb517\\tql\\tx20", "{\\plain\\tab\\plain" + f + "\\fs20\\b Hello{\\fs1\\par}}"}},
      {"pure red has its colour word and one blank; black has none",
       {{{300, 100, "Red", {}, Colored(0x0000FF)}, {300, 200, "Black", {}, Colored(0)}}},
       {"\\pard\\plain\\tql\\tx587", "{\\plain\\tab\\plain" + f + "\\fs20\\cf9 Red{\\fs1\\par}}",
        "\\pard\\plain\\sb317\\tql\\tx587", "{\\plain\\tab\\plain" + f + "\\fs20 Black{\\fs1\\par}}"}},
      {"5 mm below a 10-point text: 283 twips less 200 less 50",
       {{{200, 100, "a"}, {200, 150, "b"}}},
       {"\\pard\\plain\\tql\\tx20", "{\\plain\\tab\\plain" + f + "\\fs20 a{\\fs1\\par}}",
        "\\pard\\plain\\sb33\\tql\\tx20", "{\\plain\\tab\\plain" + f + "\\fs20 b{\\fs1\\par}}"}},
      {"the running size is the page's largest so far",
       {{{200, 100, "big", {}, Colored(0, 20)}, {200, 300, "small"}, {200, 350, "next"}}},
       {"\\pard\\plain\\tql\\tx20", "{\\plain\\tab\\plain" + f + "\\fs40 big{\\fs1\\par}}",
        "\\pard\\plain\\sb684\\tql\\tx20", "{\\plain\\tab\\plain" + f + "\\fs20 small{\\fs1\\par}}",
        "\\pard\\plain\\tql\\tx20", "{\\plain\\tab\\plain" + f + "\\fs20 next{\\fs1\\par}}"}},
      {"one slot: X order, equal X in arrival order, the alignments' tab stops",
       {{{600, 98, "right", TRgAlignment::taRightJustify},
         {200, 99.5, "first"},
         {200, 99, "second"},
         {400, 100, "centre", TRgAlignment::taCenter}}},
       {"\\pard\\plain\\tql\\tx20\\tql\\tx20\\tqc\\tx1154\\tqr\\tx2288",
        "{\\plain\\tab\\plain" + f + "\\fs20 first\\tab\\plain" + f + "\\fs20 second\\tab\\plain" + f +
            "\\fs20 centre\\tab\\plain" + f + "\\fs20 right{\\fs1\\par}}"}},
      {"escapes, Windows-1252 bytes and \\u for the rest; a NUL is left out",
       {{{200, 100, QString("a\\b{c}\u00e9\u20ac\u0436\U0001F600 nul") + QChar(0) + "."}}},
       {"\\pard\\plain\\tql\\tx20",
        "{\\plain\\tab\\plain" + f + "\\fs20 a\\\\b\\{c\\}\xe9\x80\\u1078?\\u-10179?\\u-8704? nul.{\\fs1\\par}}"}},
      {"styles, an unknown font, a text outside the page",
       {{{200, 100, "styled", {}, {"No Such Font", 12, fsItalic | fsUnderline | fsStrikeOut, 0}},
         {200, 5000, "below the paper"},
         {200, -20, "above the paper"}}},
       {"\\pard\\plain\\tql\\tx20", "{\\plain\\tab\\plain\\fs24\\i\\ul\\strike styled{\\fs1\\par}}"}},
      {"a page break before every page after the first with text, also an empty one",
       {{}, {{200, 100, "one"}}, {}, {{200, 100, "three"}}},
       {"\\pard\\plain\\tql\\tx20", "{\\plain\\tab\\plain" + f + "\\fs20 one{\\fs1\\par}}", "{\\page }", "{\\page }",
        "\\pard\\plain\\tql\\tx20", "{\\plain\\tab\\plain" + f + "\\fs20 three{\\fs1\\par}}"}},
  };
  // The case's name is printed on failure, since all the cases share this one comparison.
  for (const Case& c : cases) EXPECT_EQ(Body(c.pages, &report), c.body) << c.name;
}

// Lets a real reader open the file, to show that what the byte comparisons expect is also
// understood: alignment, escapes, Unicode and a second page.
TEST_F(RTFReport, WriterReadsEveryTextInOrder) {
  const QString path = TempPath("writer.rtf");
  TRgRTFExportFilter filter(path);
  filter.Owner = &report;
  RunFilter(filter, {{{200, 100, "Vote result", {}, ArialBold10()},
                      {200, 200, "Yes"},
                      {800, 200, "12", TRgAlignment::taRightJustify},
                      {200, 300, "caf\u00e9 {braces} back\\slash"},
                      {200, 400, "\u0416\u0443\u043a \u20ac"}},
                     {{200, 100, "Red page two", {}, Colored(0x0000FF)}}});
  std::string log;
  const QString text = LibreOfficeConvert(path, "txt:Text (encoded):UTF8", log);
  // An empty path means that the conversion failed; the log then says why.
  ASSERT_FALSE(text.isEmpty()) << log;
  const QString content = QString::fromUtf8(FileBytes(text));
  qsizetype at = 0;
  for (const QString& expected : QStringList{"Vote result", "Yes", "12", "caf\u00e9 {braces} back\\slash",
                                             "\u0416\u0443\u043a \u20ac", "Red page two"}) {
    // Searching on from the end of the previous hit checks the order as well as the presence.
    // After a miss the position stays, so one lost text does not make the later ones fail too.
    const qsizetype found = content.indexOf(expected, at);
    EXPECT_GE(found, at) << expected.toStdString() << " in " << content.toStdString();
    if (found >= 0) at = found + expected.size();
  }
  // The colour word takes no blank of its own: one blank before the text.
  EXPECT_FALSE(content.contains(" Red page two"));
}

TEST_F(RTFReport, WriterGivesBackEveryName) {
  const QStringList names = WorldNames() << LongAgendaMatter() << BadNames();
  Page page;
  // The names are 6 mm apart, about 17 points, so each gets its own slot and paragraph.
  for (int i = 0; i < names.size(); ++i) page.push_back({200, 100.0 + 60 * i, names[i]});
  const QString path = TempPath("names.rtf");
  TRgRTFExportFilter filter(path);
  filter.Owner = &report;
  RunFilter(filter, {page});
  std::string log;
  const QString text = LibreOfficeConvert(path, "txt:Text (encoded):UTF8", log);
  ASSERT_FALSE(text.isEmpty()) << log;
  // Runs of white space, line breaks included, shrink to one blank. The names get the same
  // treatment below, so a tab or a doubled blank in a name makes no difference.
  const QString content = QString::fromUtf8(FileBytes(text)).simplified();
  for (const QString& name : names) {
    // Control characters other than the tab are not text.
    QString visible;
    for (QChar c : name)
      if (c == QLatin1Char('\t') || c.unicode() >= 0x20) visible += c;
    EXPECT_TRUE(content.contains(visible.simplified())) << name.toStdString();
  }
}

TEST(TRgRTFFilter, RegistersTheFilter) {
  {
    // The component registers the filter for as long as it lives, so the entry may be used only
    // inside this block; after it the lookup must find nothing.
    TRgRTFFilter component;
    const auto* entry = RgExportFilterLibrary().GetFilterByExtension("rtf");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->FilterName, "RTF File");
  }
  EXPECT_EQ(RgExportFilterLibrary().GetFilterByExtension("rtf"), nullptr);
}

TEST(TRgRTFExportFilter, AFileThatCannotBeCreatedEndsTheExport) {
  const QString folder = QString::fromStdString(vandrel::test::MakeTempFolder("rtf-fault").string());
  // The folder "missing" is never made, so the file cannot be created, and the export has to end
  // with the reports' own error.
  TRgRTFExportFilter filter(folder + "/missing/out.rtf");
  EXPECT_THROW(RunFilter(filter, {{{200, 100, "a"}}}), ERgReportError);
  // A long text and a font of no size are written as they come.
  const QString path = folder + "/long.rtf";
  TRgRTFExportFilter other(path);
  RunFilter(other, {{{2000, 100, QString(100000, QChar('z'))}}}, 0);
  // Finding all 100000 characters in one piece shows that a long text is neither cut nor broken
  // into lines.
  EXPECT_TRUE(FileBytes(path).contains(QByteArray(100000, 'z')));
}

}  // namespace
