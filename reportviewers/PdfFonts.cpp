/*
 * Turns a report font into the widths, metrics and encoding a PDF font object needs, in
 * thousandths of an em, and converts text to the single-byte codes those widths are indexed by.
 * MeasureFont leads the path: fontconfig resolves face and style to a file, the file is read
 * whole, and MeasureFontData parses its tables using the code page of the character set.
 * Fontconfig answers, file bytes and measurements are kept in one process-wide FontAnswers. Its
 * lock is free while an answer is being made; the fontconfig calls run under a separate lock.
 */
#include "reportviewers/PdfFonts.h"

#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <QFile>
#include <QRawFont>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "platform/canvas/Canvas.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/os/ByteOrder.h"
#include "reports/RgReportPrinter.h"
#include "reportviewers/Pdfconst.h"

namespace vandrel::reportviewers {

using reports::ERgReportError;

// Courier New in bold italic gives "CourierNew,BoldItalic". MeasureFont and MeasureFontData look
// up the width and encoding overrides by this name, so a change here changes which overrides
// apply.
QString TPDFFontKey::BaseName() const {
  QString base = Face.trimmed();
  base.remove(QLatin1Char(' '));
  if (Bold || Italic) base += QLatin1Char(',');
  if (Bold) base += QStringLiteral("Bold");
  if (Italic) base += QStringLiteral("Italic");
  return base;
}

// Bold Arial with character set 204 gives "Arial", "B", "204" and "Arial,Bold" between tabs.
// FromKey reads the first three fields by position, so the two must change together.
QString TPDFFontKey::Key() const {
  QString style;
  if (Bold) style += QLatin1Char('B');
  if (Italic) style += QLatin1Char('I');
  return Face.trimmed() + QLatin1Char('\t') + style + QLatin1Char('\t') + QString::number(CharSet) + QLatin1Char('\t') +
         BaseName();
}

// The base name field is not read, since BaseName derives it again. QStringList::value gives an
// empty string for a missing field, so a short key yields no style and character set 0.
TPDFFontKey TPDFFontKey::FromKey(const QString& key) {
  const QStringList fields = key.split(QLatin1Char('\t'));
  TPDFFontKey k;
  k.Face = fields.value(0);
  k.Bold = fields.value(1).contains(QLatin1Char('B'));
  k.Italic = fields.value(1).contains(QLatin1Char('I'));
  k.CharSet = fields.value(2).toInt();
  return k;
}

// IconvName turns the result into a converter name. If iconv does not know that name,
// CodePageCharacters returns nothing and MeasureFontData falls back to WinAnsiEncoding.
int CodePageOfCharset(int charSet) {
  switch (charSet) {
    case 128: return 932;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 850;  // the OEM code page
    default: return 1252;
  }
}

namespace {

// One character through iconv: its bytes in the code page, or nothing.
class CodePageConverter {
 public:
  // iconv_open reports failure as -1, not null, so Valid compares with that value. Callers check
  // Valid before they call Convert.
  CodePageConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~CodePageConverter() {
    if (Valid()) iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts all of in; false when any of it does not convert.
  bool Convert(const char* in, std::size_t inSize, std::string& out) {
    // Returns the converter to its initial state, so a conversion that failed halfway does not
    // affect this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // One UTF-16 unit, two bytes, gets a buffer of 16 bytes, ample for a single character in the
    // code pages used here.
    out.assign(inSize * 4 + 8, '\0');
    char* src = const_cast<char*>(in);
    char* dst = out.data();
    std::size_t inLeft = inSize, outLeft = out.size();
    // Only -1 is a failure: invalid input, input cut off in the middle of a character, or a full
    // buffer.
    if (iconv(cd_, &src, &inLeft, &dst, &outLeft) == static_cast<std::size_t>(-1)) return false;
    // A null input makes iconv write out what a stateful encoding still holds back, so this must
    // come before the size is taken.
    if (iconv(cd_, nullptr, nullptr, &dst, &outLeft) == static_cast<std::size_t>(-1)) return false;
    // outLeft is the unused tail: 15 left of 16 means one byte was written.
    out.resize(out.size() - outLeft);
    return true;
  }

 private:
  iconv_t cd_;
};

QByteArray IconvName(int codePage) {
  if (codePage == 950) return "BIG5";
  return "CP" + QByteArray::number(codePage);
}

// An offset of -1 marks a table that is not there; the metrics code tests for it before reading.
struct TableRef {
  qsizetype offset = -1;
  qsizetype length = 0;
};

// The tables of the font file's directory by tag; only those lying wholly in
// the file.
std::map<QByteArray, TableRef> TableDirectory(const QByteArray& file) {
  std::map<QByteArray, TableRef> tables;
  // The table count is at byte 4. The records start at byte 12 and take 16 bytes each: tag,
  // checksum, offset, length. The second record is therefore at byte 28.
  const int count = BigEndianU16(file, 4);
  for (int i = 0; i < count; ++i) {
    const qsizetype entry = 12 + 16 * static_cast<qsizetype>(i);
    if (entry + 16 > file.size()) break;
    const qsizetype offset = BigEndianU32(file, entry + 8);
    const qsizetype length = BigEndianU32(file, entry + 12);
    // A table that runs past the end of the file is left out, so callers treat it like a missing
    // one.
    if (offset + length > file.size()) continue;
    tables[file.mid(entry, 4)] = TableRef{offset, length};
  }
  return tables;
}

// With 2048 units per em, 1409 becomes 688 and -431 becomes -210. unitsPerEm must not be zero;
// MeasureFontData checks that first.
int Thousandths(double designUnits, int unitsPerEm) {
  return static_cast<int>(std::lround(designUnits * 1000.0 / unitsPerEm));
}

}  // namespace

namespace {

// The text in the code page; lost (when given) counts the characters that
// became "?".
QByteArray ConvertToCodePage(const QString& text, int codePage, int* lost) {
  QByteArray out;
  out.reserve(text.size());
  // Most texts are plain ASCII: the converter is opened at the first other character.
  std::unique_ptr<CodePageConverter> converter;
  std::string bytes;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < 0x80) {
      out.append(static_cast<char>(c));
      continue;
    }
    // A surrogate pair converts as one character.
    const qsizetype units = (QChar::isHighSurrogate(c) && i + 1 < text.size()) ? 2 : 1;
    const char* in = reinterpret_cast<const char*>(text.constData() + i);
    if (!converter) converter = std::make_unique<CodePageConverter>(IconvName(codePage).constData(), "UTF-16LE");
    // The result must be exactly one byte, because the font has one-byte codes. In a double-byte
    // page such as 932 a kanji converts to two bytes and so becomes "?".
    if (converter->Valid() && converter->Convert(in, static_cast<std::size_t>(units) * 2, bytes) && bytes.size() == 1) {
      out.append(bytes[0]);
    } else {
      out.append('?');
      if (lost) ++*lost;
    }
    // The loop itself steps over one unit; this adds the second unit of a pair, which thus yields
    // one "?" at most.
    i += units - 1;
  }
  return out;
}

}  // namespace

QByteArray TextToCodePage(const QString& text, int codePage) { return ConvertToCodePage(text, codePage, nullptr); }

// Losses are counted rather than looked for in the result, since a "?" in the text itself is no
// loss.
std::optional<QByteArray> TextInCodePage(const QString& text, int codePage) {
  int lost = 0;
  QByteArray bytes = ConvertToCodePage(text, codePage, &lost);
  if (lost > 0) return std::nullopt;
  return bytes;
}

std::optional<std::array<char16_t, 256>> CodePageCharacters(int codePage) {
  // Naming the byte order keeps iconv from writing a byte order mark, which would spoil the
  // two-byte size test below.
  CodePageConverter converter("UTF-16LE", IconvName(codePage).constData());
  if (!converter.Valid()) return std::nullopt;
  std::array<char16_t, 256> characters{};
  std::string out;
  for (int byte = 0; byte < 256; ++byte) {
    const char in = static_cast<char>(byte);
    // Two bytes are one UTF-16 unit, low byte first: 0xC0 in page 1251 gives 10 04, which is
    // U+0410. The lead byte of a double-byte page does not convert alone and keeps its own value.
    if (converter.Convert(&in, 1, out) && out.size() == 2)
      characters[byte] =
          static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
    else
      characters[byte] = static_cast<char16_t>(byte);
  }
  return characters;
}

namespace {

// Fontconfig's configuration is process-wide and not safe to load twice at once.
std::mutex& FontconfigLock() {
  static std::mutex lock;
  return lock;
}

// A pattern for the face and style after the program's substitutions.
FcPattern* StylePattern(const QString& face, bool bold, bool italic) {
  // QtFontFor's substitutions are applied here, before fontconfig adds its own. The caller owns
  // the returned pattern and must destroy it.
  const QString family = QtFontFor(Font{face.trimmed().toStdString()}).family();
  FcPattern* pattern = FcPatternCreate();
  const QByteArray familyBytes = family.toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyBytes.constData()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  return pattern;
}

// The strings fontconfig hands out belong to the pattern, so they are copied here before the
// caller destroys it. A property that is missing leaves its field at the default.
TFontFace FaceOfMatch(FcPattern* match) {
  TFontFace face;
  FcChar8* text = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch)
    face.File = QString::fromUtf8(reinterpret_cast<const char*>(text));
  int index = 0;
  // The low 16 bits number the face within the file; the high bits select a named instance of a
  // variable font and are dropped.
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) face.Index = index & 0xFFFF;
  if (FcPatternGetString(match, FC_POSTSCRIPT_NAME, 0, &text) == FcResultMatch)
    face.PostScriptName = QByteArray(reinterpret_cast<const char*>(text));
  return face;
}

}  // namespace

static std::optional<TFontFace> MatchFace(const QString& face, bool bold, bool italic) {
  // Held until the return, so that building, matching and freeing the patterns all happen under
  // the lock.
  const std::lock_guard<std::mutex> guard(FontconfigLock());
  FcPattern* pattern = StylePattern(face, bold, italic);
  // FcFontMatch expects both substitutions to have been made: first the configuration's rules,
  // then defaults for what is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::optional<TFontFace> found;
  if (match) {
    found = FaceOfMatch(match);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  if (found && found->File.isEmpty()) found.reset();
  return found;
}

QString FontFileFor(const QString& face, bool bold, bool italic) {
  const std::optional<TFontFace> found = FontFaceFor(face, bold, italic);
  return found ? found->File : QString();
}

static std::optional<TFontFace> MatchFallbackFace(char32_t character, const QString& face, bool bold, bool italic) {
  const std::lock_guard<std::mutex> guard(FontconfigLock());
  FcPattern* pattern = StylePattern(face, bold, italic);
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, character);
  // The pattern keeps its own reference to the set, so wanted is still destroyed separately below.
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  // The sort is asked not to trim. Trimming drops a face whose characters earlier faces already
  // cover, yet the earlier face may be of a format the loop below refuses.
  FcResult result = FcResultNoMatch;
  // The faces in order of preference, those without the character left out.
  FcFontSet* faces = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  std::optional<TFontFace> found;
  for (int i = 0; faces && i < faces->nfont && !found; ++i) {
    FcPattern* candidate = faces->fonts[i];
    FcCharSet* characters = nullptr;
    FcChar8* format = nullptr;
    if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &characters) != FcResultMatch ||
        !FcCharSetHasChar(characters, character))
      continue;
    // The writer embeds TrueType outlines only.
    if (FcPatternGetString(candidate, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        QByteArray(reinterpret_cast<const char*>(format)) != "TrueType")
      continue;
    // Copied out of the candidate, which belongs to the font set and goes away with it.
    TFontFace match = FaceOfMatch(candidate);
    if (!match.File.isEmpty()) found = match;
  }
  if (faces) FcFontSetDestroy(faces);
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return found;
}

namespace {

// What fontconfig answered and what font files held, kept for the process:
// every document asks the same questions, and the installed fonts do not
// change while it runs.
class FontAnswers {
 public:
  static FontAnswers& Instance() {
    static FontAnswers answers;
    return answers;
  }
  // Looks the key up, makes the value without the lock, then stores it. The lock must be free
  // during make, because MeasureFont's maker calls FontFileFor and FontFileBytes, which come back
  // here, and the mutex is not recursive. Two threads may both make the same value; emplace keeps
  // the first and both return that one.
  template <typename Map, typename Key, typename Make>
  auto Remembered(Map& map, const Key& key, Make make) {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      if (const auto it = map.find(key); it != map.end()) return it->second;
    }
    auto value = make();
    const std::lock_guard<std::mutex> guard(lock_);
    return map.emplace(key, std::move(value)).first->second;
  }
  // An empty optional is stored like any other answer, so a style without a face is not looked up
  // again.
  std::map<QString, std::optional<TFontFace>> faces;
  std::map<std::pair<QString, char32_t>, std::optional<TFontFace>> fallbacks;
  std::map<QString, QByteArray> files;
  // Held by pointer, so that returning an answer under the lock does not copy the whole record.
  std::map<QString, std::shared_ptr<const TTFontrec>> measured;

 private:
  std::mutex lock_;
};

// Lower case lets "Arial" and "ARIAL" share one answer; bold italic Arial gives "arial,b,i".
QString StyleKey(const QString& face, bool bold, bool italic) {
  return face.trimmed().toLower() + (bold ? QStringLiteral(",b") : QString()) +
         (italic ? QStringLiteral(",i") : QString());
}

}  // namespace

std::optional<TFontFace> FontFaceFor(const QString& face, bool bold, bool italic) {
  FontAnswers& answers = FontAnswers::Instance();
  return answers.Remembered(answers.faces, StyleKey(face, bold, italic), [&] { return MatchFace(face, bold, italic); });
}

std::optional<TFontFace> FallbackFaceFor(char32_t character, const QString& face, bool bold, bool italic) {
  FontAnswers& answers = FontAnswers::Instance();
  return answers.Remembered(answers.fallbacks, std::make_pair(StyleKey(face, bold, italic), character),
                            [&] { return MatchFallbackFace(character, face, bold, italic); });
}

// A failed read is remembered as empty bytes, so the file is not tried again while the process
// runs.
QByteArray FontFileBytes(const QString& path) {
  FontAnswers& answers = FontAnswers::Instance();
  return answers.Remembered(answers.files, path, [&] {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  });
}

TTFontrec MeasureFont(const TPDFFontKey& key, const TDictionary& widthOverrides, const TDictionary& encodingOverrides) {
  const QString base = key.BaseName();
  // The overrides are part of the key because documents can pass different ones for the same font.
  // The closing flags tell an override with an empty value from no override, as Value returns an
  // empty string for both.
  const QString cacheKey = key.Key() + QLatin1Char('\n') + widthOverrides.Value(base) + QLatin1Char('\n') +
                           encodingOverrides.Value(base) + QLatin1Char('\n') +
                           (widthOverrides.KeyExists(base) ? u'w' : u'-') +
                           (encodingOverrides.KeyExists(base) ? u'e' : u'-');
  FontAnswers& answers = FontAnswers::Instance();
  // A font that cannot be measured throws here, and nothing is kept.
  const std::shared_ptr<const TTFontrec> measured = answers.Remembered(answers.measured, cacheKey, [&] {
    const QString path = FontFileFor(key.Face, key.Bold, key.Italic);
    const QByteArray bytes = path.isEmpty() ? QByteArray() : FontFileBytes(path);
    if (bytes.isEmpty()) throw ERgReportError(QStringLiteral("GetFontData error"));
    return std::make_shared<const TTFontrec>(MeasureFontData(bytes, key, widthOverrides, encodingOverrides));
  });
  // The caller gets a copy of its own; the remembered record stays const.
  return *measured;
}

TTFontrec MeasureFontData(QByteArray fontFile, const TPDFFontKey& key, const TDictionary& widthOverrides,
                          const TDictionary& encodingOverrides) {
  TTFontrec font;
  const QString baseName = key.BaseName();
  // The parameter is empty after the move, so the reads below go to font.FontFile.
  font.FontFile = std::move(fontFile);
  const std::map<QByteArray, TableRef> tables = TableDirectory(font.FontFile);
  const auto table = [&](const char* tag) {
    const auto it = tables.find(QByteArray(tag));
    return it == tables.end() ? TableRef{} : it->second;
  };
  const TableRef head = table("head");
  const TableRef os2 = table("OS/2");
  const TableRef post = table("post");
  const TableRef hhea = table("hhea");
  // head is the one table required here. Its 54 bytes cover the reads at 18 and at 36 to 43;
  // without the other tables the defaults of TTFontrec stand.
  if (head.offset < 0 || head.length < 54) throw ERgReportError(QStringLiteral("GetFontData error"));
  const int unitsPerEm = BigEndianU16(font.FontFile, head.offset + 18);
  if (unitsPerEm <= 0) throw ERgReportError(QStringLiteral("GetFontData error"));

  const int codePage = CodePageOfCharset(key.CharSet);
  const std::optional<std::array<char16_t, 256>> characters = CodePageCharacters(codePage);

  // Widths: a custom list of at least 256, else measured at 1024 pixels per
  // em and written as thousandths.
  if (widthOverrides.KeyExists(baseName)) {
    // Repeated blanks do not count as entries. Numbers after the 256th are ignored, and one that
    // does not parse becomes 0.
    const QStringList numbers = widthOverrides.Value(baseName).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (numbers.size() < 256)
      throw ERgReportError(
          QStringLiteral("Not enough Custom widths (%1 < 256) for font \"%2\"  ").arg(numbers.size()).arg(key.Key()));
    for (int i = 0; i < 256; ++i) font.Widths[static_cast<std::size_t>(i)] = numbers.at(i).toInt();
  } else {
    QRawFont raw(font.FontFile, 1024);
    if (!raw.isValid()) throw ERgReportError(QStringLiteral("GetFontData error"));
    // One character per code, so that position c in the glyph and advance lists is the width of
    // code c.
    QString text(256, QChar(u' '));
    for (int c = 0; c < 256; ++c)
      text[c] = QChar(characters ? (*characters)[static_cast<std::size_t>(c)] : static_cast<char16_t>(c));
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    // Design metrics are the unhinted advances. At 1024 pixels per em, an advance of 569 becomes
    // 556 thousandths.
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    for (int c = 0; c < 256 && c < advances.size(); ++c)
      font.Widths[static_cast<std::size_t>(c)] = static_cast<int>(std::lround(advances[c].x() * 1000.0 / 1024.0));
  }

  // Metrics in design units, scaled to thousandths.
  // The line metrics the screen and printer lay text out with (the
  // horizontal header's), else the typographic ones.
  int ascent = 0, descent = 0;
  // Each length test covers the last byte its branch reads. The descent keeps its sign, negative
  // below the baseline, and with neither table both values stay 0.
  if (hhea.offset >= 0 && hhea.length >= 8) {
    ascent = BigEndianS16(font.FontFile, hhea.offset + 4);
    descent = BigEndianS16(font.FontFile, hhea.offset + 6);
  } else if (os2.offset >= 0 && os2.length >= 72) {
    ascent = BigEndianS16(font.FontFile, os2.offset + 68);
    descent = BigEndianS16(font.FontFile, os2.offset + 70);
  }
  font.Ascent = Thousandths(ascent, unitsPerEm);
  font.Descent = Thousandths(descent, unitsPerEm);
  // The four values are xMin, yMin, xMax and yMax, stored one after another from byte 36 of head.
  for (int i = 0; i < 4; ++i)
    font.BBox[static_cast<std::size_t>(i)] =
        Thousandths(BigEndianS16(font.FontFile, head.offset + 36 + 2 * i), unitsPerEm);
  // The angle is a signed 16.16 fixed-point number: 0xFFF40000 is -786432, which gives -12
  // degrees.
  if (post.offset >= 0 && post.length >= 8)
    font.ItalicAngle = static_cast<std::int32_t>(BigEndianU32(font.FontFile, post.offset + 4)) / 65536.0;
  // The thickness is kept at 1 or more, so that rounding cannot make the line vanish.
  if (post.offset >= 0 && post.length >= 12) {
    font.UnderlinePosition = Thousandths(BigEndianS16(font.FontFile, post.offset + 8), unitsPerEm);
    font.UnderlineThickness = std::max(1, Thousandths(BigEndianS16(font.FontFile, post.offset + 10), unitsPerEm));
  }
  // OS/2 stores thickness before position, the reverse of post.
  if (os2.offset >= 0 && os2.length >= 30) {
    font.StrikeoutThickness = std::max(1, Thousandths(BigEndianS16(font.FontFile, os2.offset + 26), unitsPerEm));
    font.StrikeoutPosition = Thousandths(BigEndianS16(font.FontFile, os2.offset + 28), unitsPerEm);
  }
  // The high byte of the family class holds the class itself. Without it, -1 leads to the default
  // flags.
  const int familyClass =
      (os2.offset >= 0 && os2.length > 31) ? static_cast<unsigned char>(font.FontFile[os2.offset + 30]) : -1;
  // These are the flags of a PDF font descriptor: 2 serif, 4 symbolic, 8 script, 32 nonsymbolic.
  // So 34 is 2 + 32, and 40 is 8 + 32.
  switch (familyClass) {
    case 0: font.Flags = 4; break;
    case 8: font.Flags = 32; break;
    case 10: font.Flags = 40; break;
    case 12: font.Flags = 4; break;
    default: font.Flags = 34; break;
  }

  // Encoding: the custom differences, else a name for every code 2..255 from
  // its character in the font's code page.
  if (encodingOverrides.KeyExists(baseName)) {
    // The override goes in as it stands, so it must already be the inside of a Differences array:
    // codes and /names.
    font.Encoding = " <</Type/Encoding /Differences [ " + encodingOverrides.Value(baseName).toUtf8() + " ]>>";
  } else if (!characters) {
    font.Encoding = " <</Type/Encoding /BaseEncoding /WinAnsiEncoding>>";
  } else {
    QByteArray encoding = " <</Type/Encoding /Differences [ 2 ";
    // The array gives only the starting code 2 and the names count up from there. Each pass must
    // therefore add exactly one name, or the later codes would shift.
    for (int c = 2; c < 256; ++c) {
      const char16_t u = (*characters)[static_cast<std::size_t>(c)];
      encoding += '/';
      // A character without a name in the table becomes "space" below 256, else its hexadecimal
      // value: U+0E01 would be written as "uni0E01".
      if (const std::optional<std::string_view> name = GlyphName(u))
        encoding.append(name->data(), static_cast<qsizetype>(name->size()));
      else if (u < 256)
        encoding += "space";
      else
        encoding += "uni" + QByteArray::number(u, 16).toUpper().rightJustified(4, '0');
    }
    encoding += "]>>";
    font.Encoding = encoding;
  }
  return font;
}

// The codes must be in the code page the font was measured with. They are cast to unsigned because
// char may be signed, and a byte from 0x80 up would give a negative index. Two codes 500 wide at
// 12 points make 12 points.
double TextWidthPoints(const TTFontrec& font, const QByteArray& codes, double pointSize) {
  double thousandths = 0;
  for (char c : codes) thousandths += font.Widths[static_cast<unsigned char>(c)];
  return thousandths * pointSize / 1000.0;
}

}  // namespace vandrel::reportviewers
