/*
 * Checks how a face, style and charset become a font key, how a font file is found for it, how
 * text maps to a code page, and how widths, metrics and the /Differences encoding are measured.
 * The tests build their keys with Key, pass empty dictionaries unless custom widths or encodings
 * are the subject, and read glyph names back through DifferenceNames. They share no state and can
 * run in any order. The expected file names are those of the Liberation fonts, so these must be
 * installed.
 */
#include "reportviewers/PdfFonts.h"

#include <gtest/gtest.h>

#include <QFile>

#include "reports/RgReportPrinter.h"
#include "reportviewers/Pdfconst.h"

using namespace vandrel::reports;
using namespace vandrel::reportviewers;

namespace {

TPDFFontKey Key(const QString& face, bool bold = false, bool italic = false, int charSet = 0) {
  TPDFFontKey key;
  key.Face = face;
  key.Bold = bold;
  key.Italic = italic;
  key.CharSet = charSet;
  return key;
}

// The names of /Differences after "[ 2 ", one per code from 2.
QStringList DifferenceNames(const QByteArray& encoding) {
  // Skips the four characters of the marker, so the names begin at the first slash. It suits only
  // encodings that start at code 2; a custom one such as "[ 65 /B ]" lacks the marker.
  const qsizetype start = encoding.indexOf("[ 2 ") + 4;
  const QByteArray names = encoding.mid(start, encoding.indexOf(']') - start);
  QStringList list = QString::fromLatin1(names).split(QLatin1Char('/'));
  // The text starts with a slash, so the split yields an empty first piece. With that dropped,
  // index i holds the name of code i + 2.
  list.removeFirst();
  return list;
}

TEST(TPDFFontKey, KeyAndBaseName) {
  // A key is four parts joined by tabs: the trimmed face, the style letters, the charset and the
  // base name, which loses its inner spaces.
  EXPECT_EQ(Key(QStringLiteral(" Times New Roman "), true, true).Key(),
            QStringLiteral("Times New Roman\tBI\t0\tTimesNewRoman,BoldItalic"));
  EXPECT_EQ(Key(QStringLiteral("Arial"), true).BaseName(), QStringLiteral("Arial,Bold"));
  EXPECT_EQ(Key(QStringLiteral("Arial"), false, true, 204).Key(), QStringLiteral("Arial\tI\t204\tArial,Italic"));
  const TPDFFontKey back = TPDFFontKey::FromKey(Key(QStringLiteral("Arial"), true, false, 238).Key());
  EXPECT_TRUE(back.Bold);
  EXPECT_FALSE(back.Italic);
  EXPECT_EQ(back.CharSet, 238);
}

TEST(CodePages, CharsetTableAndConversion) {
  const struct {
    int charSet, codePage;
  } table[] = {{0, 1252}, {1, 1252}, {128, 932}, {161, 1253}, {204, 1251}, {238, 1250}, {255, 850}, {77, 1252}};
  for (const auto& row : table) EXPECT_EQ(CodePageOfCharset(row.charSet), row.codePage) << row.charSet;
  // The backslash and parentheses come through unchanged: escaping them for a PDF string is not
  // part of this conversion.
  EXPECT_EQ(TextToCodePage(QStringLiteral("é€ÿ\\()"), 1252), QByteArray("\xE9\x80\xFF\\()"));
  EXPECT_EQ(TextToCodePage(QStringLiteral("Жж"), 1251), QByteArray("\xC6\xE6"));
  EXPECT_EQ(TextToCodePage(QStringLiteral("aЖ€"), 1250), QByteArray("a?\x80")) << "missing characters become ?";
  EXPECT_EQ(TextToCodePage(QStringLiteral("x😀y"), 1252), QByteArray("x?y")) << "one ? for a surrogate pair";
  const auto cp1252 = CodePageCharacters(1252);
  ASSERT_TRUE(cp1252);
  EXPECT_EQ((*cp1252)[0x80], u'€');
  EXPECT_EQ((*cp1252)[0x81], 0x81) << "an undefined byte stands for itself";
}

TEST(MeasureFont, WesternEncodingNamesEveryCode) {
  const TTFontrec font = MeasureFont(Key(QStringLiteral("Arial")), TDictionary(), TDictionary());
  const QStringList names = DifferenceNames(font.Encoding);
  // Codes 2 to 255 make 254 names, which is why the checks below subtract 2 from the code.
  ASSERT_EQ(names.size(), 254);
  EXPECT_EQ(names.at(0), QStringLiteral("space"));
  EXPECT_EQ(names.at(128 - 2), QStringLiteral("Euro"));
  // Code page 1252 assigns no character to 129, and such a code is named space so that the later
  // names keep their places.
  EXPECT_EQ(names.at(129 - 2), QStringLiteral("space"));
  EXPECT_EQ(names.at(130 - 2), QStringLiteral("quotesinglbase"));
  EXPECT_EQ(names.at(255 - 2), QStringLiteral("ydieresis"));
  EXPECT_TRUE(font.Encoding.startsWith(" <</Type/Encoding /Differences [ 2 /space/"));
  EXPECT_EQ(font.LastChar, 255);
}

TEST(MeasureFont, CodesWithoutAListedNameGetUniNames) {
  // Code page 1250 (Central European) holds T with cedilla, which the list
  // does not name.
  const TTFontrec font = MeasureFont(Key(QStringLiteral("Arial"), false, false, 238), TDictionary(), TDictionary());
  const QStringList names = DifferenceNames(font.Encoding);
  ASSERT_EQ(names.size(), 254) << "every code has its name: none moves";
  EXPECT_EQ(names.at(0xDE - 2), QStringLiteral("uni0162"));
  EXPECT_EQ(names.at(0xDF - 2), QStringLiteral("germandbls")) << "the code after it keeps its own name";
  EXPECT_EQ(names.at(0xFE - 2), QStringLiteral("uni0163"));
}

TEST(MeasureFont, WidthsAndMetricsAreThousandths) {
  const TTFontrec regular = MeasureFont(Key(QStringLiteral("Arial")), TDictionary(), TDictionary());
  EXPECT_EQ(regular.Widths['A'], 667);
  EXPECT_EQ(regular.Widths[' '], 278);
  EXPECT_NEAR(regular.Ascent, 905, 2);
  EXPECT_NEAR(regular.Descent, -212, 2);
  EXPECT_LT(regular.BBox[0], 0);
  EXPECT_GT(regular.BBox[2], 1000);
  EXPECT_LT(regular.BBox[2], 3000) << "design units scaled to thousandths";
  EXPECT_EQ(regular.ItalicAngle, 0);
  EXPECT_EQ(regular.Flags, 32) << "a sans-serif family class";
  EXPECT_GT(regular.FontFile.size(), 10000);
  const TTFontrec italic = MeasureFont(Key(QStringLiteral("Arial"), false, true), TDictionary(), TDictionary());
  EXPECT_EQ(italic.ItalicAngle, -12) << "degrees";
  // Two letters of 667 thousandths at 12 points make 2 * 667 * 12 / 1000 = 16.008 points.
  EXPECT_NEAR(TextWidthPoints(regular, "AA", 12), 2 * 667 * 12 / 1000.0, 1e-9);
}

TEST(MeasureFont, CustomWidthsAndEncodings) {
  TDictionary widths;
  // Custom entries are looked up by base name, here "Arial,Bold". The list has uneven blanks and
  // 300 numbers, so it shows that runs of spaces are skipped and numbers past the 256th do no
  // harm.
  widths.Add(QStringLiteral("Arial,Bold"), QStringLiteral("  7 ").repeated(300));
  TDictionary encodings;
  encodings.Add(QStringLiteral("Arial,Bold"), QStringLiteral("65 /B"));
  const TTFontrec font = MeasureFont(Key(QStringLiteral("Arial"), true), widths, encodings);
  EXPECT_EQ(font.Widths[0], 7);
  EXPECT_EQ(font.Widths[255], 7);
  EXPECT_EQ(font.Encoding, QByteArray(" <</Type/Encoding /Differences [ 65 /B ]>>"));

  TDictionary shortList;
  // One number short of the 256 needed, the smallest shortfall that must be refused. The message
  // quotes the whole key, tabs included, with an empty style part.
  shortList.Add(QStringLiteral("Arial"), QStringLiteral("500 ").repeated(255));
  try {
    MeasureFont(Key(QStringLiteral("Arial")), shortList, TDictionary());
    ADD_FAILURE();
  } catch (const ERgReportError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()),
              QStringLiteral("Not enough Custom widths (255 < 256) for font \"Arial\t\t0\tArial\"  "));
  }
}

TEST(MeasureFont, DataThatIsNoFontIsTheFontDataError) {
  QFile real(FontFileFor(QStringLiteral("Arial"), false, false));
  ASSERT_TRUE(real.open(QIODevice::ReadOnly));
  const QByteArray file = real.readAll();
  // Three kinds of bad input: nothing at all, plain text, and a real font cut after 300 bytes,
  // which opens with a valid header but lacks its table data.
  for (const QByteArray& data : {QByteArray(), QByteArray("not a font at all"), file.left(300)}) {
    try {
      MeasureFontData(data, Key(QStringLiteral("Arial")), TDictionary(), TDictionary());
      ADD_FAILURE() << data.size();
    } catch (const ERgReportError& e) {
      EXPECT_STREQ(e.what(), "GetFontData error");
    }
  }
}

TEST(FontFileFor, SubstitutesTheProgramsFaces) {
  // Only the end of the path is compared, because the folder holding the fonts differs between
  // systems.
  EXPECT_TRUE(
      FontFileFor(QStringLiteral("Arial"), false, false).endsWith(QStringLiteral("LiberationSans-Regular.ttf")));
  EXPECT_TRUE(
      FontFileFor(QStringLiteral("Times New Roman"), true, false).endsWith(QStringLiteral("LiberationSerif-Bold.ttf")));
  EXPECT_TRUE(
      FontFileFor(QStringLiteral("Courier New"), false, true).endsWith(QStringLiteral("LiberationMono-Italic.ttf")));
  EXPECT_TRUE(FontFileFor(QStringLiteral("MS Sans Serif"), true, true)
                  .endsWith(QStringLiteral("LiberationSans-BoldItalic.ttf")));
}

}  // namespace
