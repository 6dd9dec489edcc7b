/*
 * Writes text with TrueType fonts as two-byte codes and builds the PDF objects that embed the
 * glyphs used. Runs picks a face for each character, gives the character a code in that font and
 * collects the codes into runs; the lookups are cached by style, by file and by missing character.
 * Objects then builds the subset from the characters collected so far, so it has to follow the
 * last Runs call whose text uses the font.
 */
#include "reportviewers/PdfCompositeFonts.h"

#include <QFile>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "reports/RgReportPrinter.h"

namespace vandrel::reportviewers {

using reports::ERgReportError;

namespace {

QByteArray Int(qint64 value) { return QByteArray::number(value); }

QByteArray Hex4(unsigned value) { return QByteArray::number(value, 16).toUpper().rightJustified(4, '0'); }

// A stream object's text: its dictionary (with the length and, compressed,
// the filter) and its bytes.
QByteArray StreamObject(const QByteArray& entries, const QByteArray& bytes, bool compress) {
  // /Length must count the bytes as written, so compression comes before the dictionary.
  const QByteArray data = compress ? FlateEncode(bytes) : bytes;
  QByteArray dictionary = "<< /Length " + Int(data.size());
  if (compress) dictionary += " /Filter /FlateDecode";
  if (!entries.isEmpty()) dictionary += " " + entries;
  return dictionary + " >>\r\nstream\r\n" + data + "\r\nendstream";
}

// A PDF name's characters: letters, digits and a few signs; others dropped.
QByteArray NameText(const QByteArray& text) {
  QByteArray out;
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '+')
      out.append(c);
  return out.isEmpty() ? QByteArray("Font") : out;
}

QByteArray ToUnicodeMap(const std::vector<char32_t>& characters) {
  QByteArray map =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // A bfchar block may hold at most 100 entries; 250 characters give blocks of 100, 100 and 50.
  for (std::size_t start = 0; start < characters.size(); start += 100) {
    const std::size_t end = std::min(characters.size(), start + 100);
    map += Int(static_cast<qint64>(end - start)) + " beginbfchar\n";
    for (std::size_t i = start; i < end; ++i) {
      const char32_t c = characters[i];
      QByteArray target;
      // Targets are UTF-16, so a character above U+FFFF becomes a surrogate pair: U+1F600 gives
      // D83DDE00.
      if (c > 0xFFFF)
        target = Hex4(0xD800 + ((c - 0x10000) >> 10)) + Hex4(0xDC00 + ((c - 0x10000) & 0x3FF));
      else
        target = Hex4(c);
      // Codes start at 1, hence i + 1; code 0 is the missing glyph and gets no text.
      map += "<" + Hex4(static_cast<unsigned>(i + 1)) + "> <" + target + ">\n";
    }
    map += "endbfchar\n";
  }
  map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return map;
}

}  // namespace

QByteArray FlateEncode(const QByteArray& bytes) {
  // qCompress writes the length before a zlib stream.
  return qCompress(bytes, 9).mid(4);
}

// Index 0 gives "U01" and index 99 "U100"; the padding never shortens a number.
QByteArray TPDFCompositeFonts::ResourceName(int index) { return "U" + Int(index + 1).rightJustified(2, '0'); }

int TPDFCompositeFonts::FontOf(const TFontFace& face, const QByteArray& fallbackName) {
  // Styles that lead to the same file and face index share one font and so one subset, named by
  // the first request.
  const auto key = std::make_pair(face.File, face.Index);
  if (const auto it = byFile_.find(key); it != byFile_.end()) return it->second;
  int index = -1;
  {
    if (std::optional<TrueTypeFace> read = TrueTypeFace::Read(FontFileBytes(face.File), face.Index)) {
      auto font = std::make_unique<Font>(
          Font{std::move(*read), NameText(face.PostScriptName.isEmpty() ? fallbackName : face.PostScriptName), {}, {}});
      fonts_.push_back(std::move(font));
      index = static_cast<int>(fonts_.size() - 1);
    }
  }
  // A failed read is remembered as -1 too, so the file is not read again.
  byFile_[key] = index;
  return index;
}

std::uint16_t TPDFCompositeFonts::CodeOf(Font& font, char32_t character) {
  if (const auto it = font.codeOf.find(character); it != font.codeOf.end()) return it->second;
  // Every code of the two bytes is taken: the rest share the missing glyph.
  if (font.characters.size() >= 0xFFFE) return 0;
  font.characters.push_back(character);
  // Taken after the append, so the first character gets 1 and characters[code - 1] is the
  // character of a code. Objects and ToUnicodeMap rely on this.
  const auto code = static_cast<std::uint16_t>(font.characters.size());
  font.codeOf[character] = code;
  return code;
}

std::vector<TPDFCompositeFonts::Run> TPDFCompositeFonts::Runs(const TPDFFontKey& key, const QString& text) {
  // Bold italic Arial gives "arial,b,i", whatever the case or outer blanks of the name.
  const QString style = key.Face.trimmed().toLower() + (key.Bold ? QStringLiteral(",b") : QString()) +
                        (key.Italic ? QStringLiteral(",i") : QString());
  auto styleIt = byStyle_.find(style);
  if (styleIt == byStyle_.end()) {
    const std::optional<TFontFace> face = FontFaceFor(key.Face, key.Bold, key.Italic);
    const int index = face ? FontOf(*face, key.BaseName().toLatin1()) : -1;
    styleIt = byStyle_.emplace(style, index).first;
  }
  const int primary = styleIt->second;
  // A style without a readable face fails even for empty text; the cached -1 makes later calls
  // fail without a new search.
  if (primary < 0) throw ERgReportError(QStringLiteral("GetFontData error"));

  std::vector<Run> runs;
  for (const char32_t c : QStringView(text).toUcs4()) {
    int font = primary;
    std::uint16_t glyph = fonts_[static_cast<std::size_t>(primary)]->face.GlyphOf(c);
    // Control characters have no glyph anywhere: the style's face draws them.
    if (glyph == 0 && c >= 0x20) {
      const auto fallbackKey = std::make_pair(style, c);
      auto it = fallback_.find(fallbackKey);
      if (it == fallback_.end()) {
        int other = -1;
        if (const std::optional<TFontFace> face = FallbackFaceFor(c, key.Face, key.Bold, key.Italic))
          other = FontOf(*face, QByteArray("Fallback"));
        // The proposed face is checked for the glyph itself; without it the character stays with
        // the style's face and its missing glyph.
        if (other >= 0 && fonts_[static_cast<std::size_t>(other)]->face.GlyphOf(c) == 0) other = -1;
        it = fallback_.emplace(fallbackKey, other).first;
      }
      if (it->second >= 0) {
        font = it->second;
        glyph = fonts_[static_cast<std::size_t>(font)]->face.GlyphOf(c);
      }
    }
    Font& chosen = *fonts_[static_cast<std::size_t>(font)];
    const std::uint16_t code = CodeOf(chosen, c);
    // A run ends where the font changes: a fallback character between two ordinary ones gives
    // three runs.
    if (runs.empty() || runs.back().Font != font) runs.push_back(Run{font, {}, 0});
    // High byte first, as Identity-H reads the codes: 258 is written as 01 02.
    runs.back().Codes.append(static_cast<char>(code >> 8));
    runs.back().Codes.append(static_cast<char>(code & 0xFF));
    runs.back().Width += chosen.face.AdvanceThousandths(glyph);
  }
  return runs;
}

// The six objects refer to each other by number, so the caller must number them from first onwards
// in the returned order. An index out of range throws std::out_of_range.
std::vector<QByteArray> TPDFCompositeFonts::Objects(int index, int first, bool compress) const {
  const Font& font = *fonts_.at(static_cast<std::size_t>(index));
  const TrueTypeFace& face = font.face;
  // The subset's glyphs: the missing glyph, each character's, then the
  // parts of compound glyphs.
  std::vector<std::uint16_t> glyphs{0};
  std::set<std::uint16_t> taken{0};
  std::vector<std::uint16_t> glyphOfCode{0};
  for (char32_t c : font.characters) {
    const std::uint16_t g = face.GlyphOf(c);
    glyphOfCode.push_back(g);
    // Several characters may share a glyph; it enters the subset once, while glyphOfCode keeps an
    // entry for each code.
    if (taken.insert(g).second) glyphs.push_back(g);
  }
  glyphs = face.WithComponents(std::move(glyphs));
  std::map<std::uint16_t, std::uint16_t> renumbered;
  // A glyph's new number is its place in the list, so this must wait until the compound parts are
  // in. With glyphs 0, 36 and 68, glyph 68 becomes 2.
  for (std::size_t i = 0; i < glyphs.size(); ++i) renumbered[glyphs[i]] = static_cast<std::uint16_t>(i);
  std::map<char32_t, std::uint16_t> characters;
  QByteArray codeToGlyph;
  QByteArray widths = "[0 [";
  for (std::size_t code = 0; code < glyphOfCode.size(); ++code) {
    // From here g is the subset's number, while the width below is asked from the full face and
    // needs the old one.
    const std::uint16_t g = renumbered[glyphOfCode[code]];
    codeToGlyph.append(static_cast<char>(g >> 8));
    codeToGlyph.append(static_cast<char>(g & 0xFF));
    // Code 0 has no character, and characters without a glyph are left out of the subset's
    // character map.
    if (code > 0 && g != 0) characters.emplace(font.characters[code - 1], g);
    widths += Int(face.AdvanceThousandths(glyphOfCode[code])) + (code + 1 < glyphOfCode.size() ? " " : "");
  }
  widths += "]]";
  const QByteArray fontFile = SubsetTrueType(face, glyphs, characters);

  // The seed covers the characters in code order, so subsets of one font with different characters
  // start from different seeds.
  QByteArray seed = font.baseName + Int(index);
  for (char32_t c : font.characters) seed += Int(c) + ",";
  const QByteArray name = SubsetTag(seed) + font.baseName;
  const auto ref = [first](int offset) { return Int(first + offset) + " 0 R"; };
  // Font units become thousandths of the em: 1024 units at 2048 per em give 500.
  const auto thousandths = [&face](int units) {
    return Int(static_cast<qint64>(std::lround(units * 1000.0 / face.UnitsPerEm())));
  };
  const std::array<int, 4> box = face.BBox();
  const double angle = face.ItalicAngle();
  std::vector<QByteArray> objects;
  objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
                    ref(1) + "] /ToUnicode " + ref(4) + " >>");
  objects.push_back(
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
      "\r\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\r\n/FontDescriptor " + ref(2) +
      " /CIDToGIDMap " + ref(5) + "\r\n/W " + widths + " >>");
  // A slanted face adds 64, the italic flag; CapHeight repeats the ascent.
  objects.push_back("<< /Type /FontDescriptor /FontName /" + name + " /Flags " + Int(angle != 0 ? 4 + 64 : 4) +
                    "\r\n/FontBBox [" + thousandths(box[0]) + " " + thousandths(box[1]) + " " + thousandths(box[2]) +
                    " " + thousandths(box[3]) + "] /ItalicAngle " + QByteArray::number(angle, 'f', 2) + " /Ascent " +
                    thousandths(face.Ascent()) + " /Descent " + thousandths(face.Descent()) + " /CapHeight " +
                    thousandths(face.Ascent()) + " /StemV 80 /FontFile2 " + ref(3) + " >>");
  // /Length1 is the font's size before compression, unlike the /Length that StreamObject adds.
  objects.push_back(StreamObject("/Length1 " + Int(fontFile.size()), fontFile, compress));
  objects.push_back(StreamObject(QByteArray(), ToUnicodeMap(font.characters), compress));
  // Two bytes per code, high byte first: the glyph of code 3 is at offset 6.
  objects.push_back(StreamObject(QByteArray(), codeToGlyph, compress));
  return objects;
}

}  // namespace vandrel::reportviewers
