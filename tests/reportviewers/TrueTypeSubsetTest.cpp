// TrueType faces read and subset: fontTools, as an outside reader, finds in
// the subset the same outlines and widths as in the whole face, compound
// glyphs and faces of collections among them; damaged files are refused.
#include "reportviewers/TrueTypeSubset.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <set>

#include "reportviewers/PdfFonts.h"
#include "tests/reports/ExportFixtures.h"

using namespace vandrel::reportviewers;
using vandrel::reports::test::RunPython;
using vandrel::reports::test::TempPath;

namespace {

// A file that can't be opened gives an empty array, just like an empty file. Read refuses empty
// bytes, so the tests notice it there.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TrueTypeFace, SubsetKeepsOutlinesAndWidthsOfTheCharactersDrawn) {
  const struct {
    const char* face;
    bool bold;
    QString text;
  } cases[] = {
      {"Arial", false, QStringLiteral("Łukasz Żółkiewski Åström")},
      {"Times New Roman", true, QStringLiteral("Dvořák Zoë Παπαδόπουλος Соколова")},
      {"WenQuanYi Micro Hei", false, QStringLiteral("山田太郎")},
  };
  // Summed over all faces, since a single text need not use a compound glyph. Without at least
  // one, equal outlines would prove nothing about renumbered parts.
  int compound = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    const std::optional<TFontFace> found = FontFaceFor(QString::fromLatin1(c.face), c.bold, false);
    ASSERT_TRUE(found);
    // The index picks the face within the file, which matters for collections, where one file
    // holds several faces.
    const std::optional<TrueTypeFace> face = TrueTypeFace::Read(FileBytes(found->File), found->Index);
    ASSERT_TRUE(face);
    // Glyph 0, the one for missing characters, must stay first in a TrueType face. The others
    // follow in order of first use, and taken keeps a repeated letter, such as the k in the first
    // text, from being listed twice.
    std::vector<std::uint16_t> glyphs{0};
    std::set<std::uint16_t> taken{0};
    for (const char32_t ch : QStringView(c.text).toUcs4()) {
      const std::uint16_t g = face->GlyphOf(ch);
      // Glyph 0 here would mean that the face lacks the character, and the comparison below would
      // then say nothing about it.
      ASSERT_NE(g, 0) << static_cast<unsigned>(ch);
      if (taken.insert(g).second) glyphs.push_back(g);
    }
    // A compound glyph names its parts by number, so the parts must be in the subset too. This has
    // to come before the character map, which looks up positions in the completed list.
    glyphs = face->WithComponents(glyphs);
    std::map<char32_t, std::uint16_t> characters;
    // A glyph's new number is its position in the list, not its number in the whole face. If a
    // character's glyph is 36 there and stands fourth in the list, the character maps to 3.
    for (const char32_t ch : QStringView(c.text).toUcs4())
      characters[ch] =
          static_cast<std::uint16_t>(std::find(glyphs.begin(), glyphs.end(), face->GlyphOf(ch)) - glyphs.begin());
    const QByteArray subset = SubsetTrueType(*face, glyphs, characters);
    EXPECT_LT(subset.size(), QFile(found->File).size() / 4);
    const QString path = TempPath("subset.ttf");
    {
      // The inner block closes the file, so all bytes are written out before Python opens it.
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(subset);
    }
    // The arguments are the whole face, its index, the subset and the text. Each character is
    // looked up in both character maps, and its outline points and advance width are compared.
    // getCoordinates resolves compound glyphs through the table it is given, so a part with a
    // wrong new number shows up as a different outline.
    const auto result = RunPython(R"(import json, sys
from fontTools.ttLib import TTFont
whole = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]))
part = TTFont(sys.argv[3])
wg, pg = whole['glyf'], part['glyf']
wc, pc = whole.getBestCmap(), part.getBestCmap()
same = []
for ch in sys.argv[4]:
    a, b = wc[ord(ch)], pc[ord(ch)]
    outline = list(wg[a].getCoordinates(wg)[0]) == list(pg[b].getCoordinates(pg)[0])
    same.append(outline and whole['hmtx'][a][0] == part['hmtx'][b][0])
print(json.dumps({'glyphs': part['maxp'].numGlyphs, 'same': all(same),
                  'compound': sum(1 for name in part.getGlyphOrder() if pg[name].isComposite())}))
)",
                                  {found->File, QString::number(found->Index), path, c.text});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const QJsonObject read = QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).object();
    EXPECT_EQ(read.value("glyphs").toInt(), static_cast<int>(glyphs.size()));
    EXPECT_TRUE(read.value("same").toBool()) << result.output;
    compound += read.value("compound").toInt();
  }
  EXPECT_GT(compound, 0) << "compound glyphs' parts renumbered";
}

TEST(TrueTypeFace, DamagedFilesAreRefused) {
  const std::optional<TFontFace> found = FontFaceFor(QStringLiteral("Arial"), false, false);
  ASSERT_TRUE(found);
  const QByteArray whole = FileBytes(found->File);
  const QByteArray collection = FileBytes(FontFaceFor(QStringLiteral("WenQuanYi Micro Hei"), false, false)->File);
  const struct {
    const char* name;
    QByteArray bytes;
    int index;
  } cases[] = {
      {"empty", QByteArray(), 0},
      {"a directory and nothing after it", whole.left(200), 0},
      {"cut in the middle", whole.left(whole.size() / 2), 0},
      {"no font at all", QByteArray(4096, 'x'), 0},
      {"a face the collection does not have", collection, 7},
  };
  for (const auto& c : cases) EXPECT_FALSE(TrueTypeFace::Read(c.bytes, c.index)) << c.name;
  // The undamaged file must be accepted, or a reader that refuses everything would pass the rows
  // above.
  EXPECT_TRUE(TrueTypeFace::Read(whole));
}

// A face's glyph table: where its index (loca) lies, its format, and how
// many glyphs it has.
struct GlyphIndex {
  // loca stays -1 when the directory has no such table, which the test's check for a positive
  // value catches.
  qsizetype loca = -1, glyfLength = 0;
  bool longOffsets = false;
  int glyphs = 0;
};

// Walks the table directory of a single face: the table count is at byte 4, and entries of 16
// bytes start at byte 12, with the tag first, the offset at +8 and the length at +12. The third
// entry (i = 2) starts at 44, so its offset is read at 52 and its length at 56.
GlyphIndex FindGlyphIndex(const QByteArray& font) {
  auto u16 = [&](qsizetype at) {
    // Without the casts a byte above 0x7F could be negative and spoil the bits joined to it.
    return (static_cast<unsigned char>(font[at]) << 8) | static_cast<unsigned char>(font[at + 1]);
  };
  auto u32 = [&](qsizetype at) { return (static_cast<qsizetype>(u16(at)) << 16) | u16(at + 2); };
  GlyphIndex index;
  qsizetype head = -1, maxp = -1;
  for (int i = 0; i < u16(4); ++i) {
    const qsizetype entry = 12 + 16 * i;
    const QByteArray tag = font.mid(entry, 4);
    if (tag == "loca") index.loca = u32(entry + 8);
    if (tag == "glyf") index.glyfLength = u32(entry + 12);
    if (tag == "head") head = u32(entry + 8);
    if (tag == "maxp") maxp = u32(entry + 8);
  }
  index.longOffsets = u16(head + 50) != 0;
  index.glyphs = u16(maxp + 4);
  return index;
}

// Writes one big-endian loca entry, which is the start of this glyph and the end of the one
// before. The short format stores half the offset, so offset must be even there: 0x1234 is written
// as 09 1A, in the long format as 00 00 12 34.
void SetGlyphOffset(QByteArray& font, const GlyphIndex& index, int glyph, qsizetype offset) {
  if (index.longOffsets) {
    for (int k = 0; k < 4; ++k) font[index.loca + 4 * glyph + k] = static_cast<char>(offset >> (24 - 8 * k));
  } else {
    font[index.loca + 2 * glyph] = static_cast<char>((offset / 2) >> 8);
    font[index.loca + 2 * glyph + 1] = static_cast<char>(offset / 2);
  }
}

// Glyph ranges that descend or overlap (a crafted index of start, end,
// start, end ... makes every glyph span the whole table) mark a damaged face:
// it is refused, and the writer falls back as for any unusable font, instead
// of a subset growing with the square of the file.
TEST(TrueTypeFace, GlyphRangesThatDescendOrOverlapAreRefused) {
  const std::optional<TFontFace> found = FontFaceFor(QStringLiteral("Arial"), false, false);
  ASSERT_TRUE(found);
  const QByteArray whole = FileBytes(found->File);
  const GlyphIndex index = FindGlyphIndex(whole);
  ASSERT_GT(index.loca, 0);
  // Makes sure that entry 50, which the first row damages, exists.
  ASSERT_GT(index.glyphs, 100);
  const struct {
    const char* what;
    // Each damage rewrites loca entries and nothing else, so the refusal has to come from checking
    // the offsets. In the first row entry 50 becomes 0, and glyph 49 ends before it starts.
    std::function<void(QByteArray&)> damage;
  } cases[] = {
      {"one range going back", [&](QByteArray& f) { SetGlyphOffset(f, index, 50, 0); }},
      {"start, end, start, end",
       [&](QByteArray& f) {
         // The index has one entry more than there are glyphs, the end of the last one, hence <=.
         // Even glyphs then run from 0 to the table's end, and odd ones run backwards.
         for (int g = 0; g <= index.glyphs; ++g) SetGlyphOffset(f, index, g, g % 2 ? index.glyfLength : 0);
       }},
      {"every glyph the whole table, its end last",
       [&](QByteArray& f) {
         // Here < leaves the closing entry as it was, so a check of the table's end alone would
         // not find the damage.
         for (int g = 0; g < index.glyphs; ++g) SetGlyphOffset(f, index, g, g % 2 ? index.glyfLength - 2 : 2);
       }},
  };
  for (const auto& c : cases) {
    QByteArray bytes = whole;
    c.damage(bytes);
    EXPECT_FALSE(TrueTypeFace::Read(bytes)) << c.what;
  }
  // Ranges that only touch (empty glyphs) are the ordinary case.
  QByteArray empties = whole;
  // Glyphs 1 and 2 now run from 0 to 0, and glyph 3 from 0 to the unchanged entry 4, so no offset
  // descends. This also shows that an edited loca is not refused merely for being edited.
  SetGlyphOffset(empties, index, 1, 0);
  SetGlyphOffset(empties, index, 2, 0);
  SetGlyphOffset(empties, index, 3, 0);
  EXPECT_TRUE(TrueTypeFace::Read(empties));
}

}  // namespace
