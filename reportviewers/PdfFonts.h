#pragma once

// The PDF writer's fonts: the key of a report font, the code page of its
// character set, and the measurement of a TrueType font (widths, metrics,
// encoding and file) from the font file fontconfig resolves its face to.

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace vandrel::reportviewers {

class TDictionary;

// The key of one distinct font: face (outer blanks trimmed), style letters
// ("B", "I", "BI" or nothing), character set and base name, joined by tabs.
struct TPDFFontKey {
  QString Face;
  bool Bold = false;
  bool Italic = false;
  int CharSet = 0;

  // The face without blanks, then ",Bold", ",Italic" or ",BoldItalic".
  QString BaseName() const;
  QString Key() const;
  static TPDFFontKey FromKey(const QString& key);
};

// The Windows code page of a character set (1252 for the Western and unknown
// sets, 850 for the OEM set).
int CodePageOfCharset(int charSet);

// The text in the code page, one byte per character; characters the page lacks
// become "?".
QByteArray TextToCodePage(const QString& text, int codePage);

// The text in the code page, one byte per character; nothing when the page
// lacks any of its characters.
std::optional<QByteArray> TextInCodePage(const QString& text, int codePage);

// The characters of bytes 0..255 in the code page; a byte the page leaves
// undefined stands for the character of its own value. Nothing when the
// system cannot convert the code page at all.
std::optional<std::array<char16_t, 256>> CodePageCharacters(int codePage);

// What the font objects need of one font. Widths and metrics are thousandths
// of an em; the italic angle is in degrees.
struct TTFontrec {
  int FirstChar = 0;
  int LastChar = 255;
  std::array<int, 256> Widths{};
  int Flags = 34;
  std::array<int, 4> BBox{};
  int Ascent = 0;
  int Descent = 0;
  double ItalicAngle = 0;
  // Where the lines of underlined and struck-out text lie above the
  // baseline, and how thick they are.
  int UnderlinePosition = -100;
  int UnderlineThickness = 50;
  int StrikeoutPosition = 250;
  int StrikeoutThickness = 50;
  QByteArray FontFile;
  QByteArray Encoding;  // the /Encoding value
};

// The file fontconfig chooses for the face and style, after the program's
// substitutions (Arial, Times New Roman, Courier New, MS Sans Serif to the
// Liberation faces); empty when there is none.
QString FontFileFor(const QString& face, bool bold, bool italic);

// One face of a font file as fontconfig names it.
struct TFontFace {
  QString File;
  int Index = 0;  // the face's number in a collection
  QByteArray PostScriptName;
};

// The bytes of a font file, read once for the process; empty when it cannot
// be read.
QByteArray FontFileBytes(const QString& path);

// The face fontconfig chooses for the face name and style, as FontFileFor.
std::optional<TFontFace> FontFaceFor(const QString& face, bool bold, bool italic);

// A TrueType face (outlines in glyf) of the style that has the character,
// the named face's family preferred; nothing when no installed one has it.
std::optional<TFontFace> FallbackFaceFor(char32_t character, const QString& face, bool bold, bool italic);

// Measures the font of key. Width and encoding overrides are keyed by base
// name. Throws ERgReportError "GetFontData error" when the font file cannot be
// read or is no font, "Not enough Custom widths (%d < 256) for font "%s"  "
// for a short width list.
TTFontrec MeasureFont(const TPDFFontKey& key, const TDictionary& widthOverrides, const TDictionary& encodingOverrides);

// The same for the bytes of a font file already read.
TTFontrec MeasureFontData(QByteArray fontFile, const TPDFFontKey& key, const TDictionary& widthOverrides,
                          const TDictionary& encodingOverrides);

// The width of the text in points, measured with the font's widths.
double TextWidthPoints(const TTFontrec& font, const QByteArray& codes, double pointSize);

}  // namespace vandrel::reportviewers
