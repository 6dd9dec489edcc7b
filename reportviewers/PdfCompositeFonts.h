#pragma once

// The PDF writer's composite fonts: texts a single-byte font encoding cannot
// hold are written through them. Each is a Type0 font over a CIDFontType2
// subset of one TrueType face, encoded Identity-H with one two-byte code per
// distinct character, and a ToUnicode map, so a reader gives back every
// character. A character the style's face lacks comes from another installed
// face that has it; a character no face has is drawn as the face's missing
// glyph and still reads back.

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "reportviewers/PdfFonts.h"
#include "reportviewers/TrueTypeSubset.h"

namespace vandrel::reportviewers {

class TPDFCompositeFonts {
 public:
  // A piece of a text in one face.
  struct Run {
    int Font = 0;      // the composite font's index
    QByteArray Codes;  // two bytes per character, high byte first
    double Width = 0;  // thousandths of an em
  };

  // The text in runs of one face each; gives every new character its code.
  // Throws ERgReportError "GetFontData error" when the style's face cannot
  // be read as TrueType.
  std::vector<Run> Runs(const TPDFFontKey& key, const QString& text);

  int Count() const { return static_cast<int>(fonts_.size()); }
  // The resource name of a composite font ("U01", ...).
  static QByteArray ResourceName(int index);

  static constexpr int kObjectsPerFont = 6;
  // The objects of a font, numbered from first: each the text between its
  // "n 0 obj" line and "endobj". Streams are Flate-compressed when compress.
  std::vector<QByteArray> Objects(int index, int first, bool compress) const;

 private:
  struct Font {
    TrueTypeFace face;
    QByteArray baseName;
    std::vector<char32_t> characters;  // by code - 1
    std::map<char32_t, std::uint16_t> codeOf;
  };
  int FontOf(const TFontFace& face, const QByteArray& fallbackName);
  std::uint16_t CodeOf(Font& font, char32_t character);

  std::vector<std::unique_ptr<Font>> fonts_;
  std::map<std::pair<QString, int>, int> byFile_;
  std::map<QString, int> byStyle_;
  // A style's key with a character: the font that draws it, -1 for none.
  std::map<std::pair<QString, char32_t>, int> fallback_;
};

// Flate (zlib) compression of a stream's bytes.
QByteArray FlateEncode(const QByteArray& bytes);

}  // namespace vandrel::reportviewers
