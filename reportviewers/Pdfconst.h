#pragma once

// The PDF writer's vocabulary: the item record that carries one drawing item
// to the writer, the item and shape kinds, a small key/value dictionary and
// the glyph names of Unicode characters.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vandrel::reportviewers {

enum class TPDFItemType : std::uint8_t { IT_INVALID, IT_TEXT, IT_NEWPAGE, IT_GRAPHIC, IT_IMAGE };

enum class TPDFShapeType : std::uint8_t {
  S_BOX,
  S_CIRCLE,
  S_HLINE,
  S_VLINE,
  S_OBLIQUE,
  S_TOPBOTTOM,
  S_LEFTRIGHT,
  S_RIGHTDIAG,
  S_LEFTDIAG,
};

struct TPDFColor {
  std::uint8_t Red = 0, Green = 0, Blue = 0;
};

// One drawing item. Positions and sizes are PDF points; PosY counts from the
// top of the page (text: the baseline; graphic: the top of its box; image:
// its bottom edge).
struct TPDFItemRec {
  TPDFItemType ItemType = TPDFItemType::IT_INVALID;
  double PosX = 0;
  double PosY = 0;
  QString FaceName;
  QString ItemText;
  std::uint8_t CharsetNo = 0;
  std::int32_t PointSize = 0;
  bool IsBold = false;
  bool IsItalic = false;
  bool IsUnderline = false;
  bool IsStrikeOut = false;
  bool Filled = false;
  double BoxWidth = 0;
  double BoxHeight = 0;
  double LineWidth = 0;
  double ScaleX = 1;
  double ScaleY = 1;
  QByteArray ImageData;
  // The filters that decode ImageData, in decoding order, one blank apart.
  QByteArray ImageFilters;
  TPDFShapeType ShapeKind = TPDFShapeType::S_BOX;
  std::int32_t ImageWidth = 0;
  std::int32_t ImageHeight = 0;
  TPDFColor PenColor;
  TPDFColor FillColor;  // a graphic's fill; a text's colour
  double Angle = 0;     // text rotation, degrees counter-clockwise
};

// Keys with values, position for position, in the order added. Keys compare
// without regard to case; a key may occur more than once and look-ups find
// the first.
class TDictionary {
 public:
  void Add(const QString& key, const QString& value);
  // The first matching key's value; empty when there is none.
  QString Value(const QString& key) const;
  bool KeyExists(const QString& key) const;
  // Deletes the first matching key and its value.
  void RemoveKey(const QString& key);
  QString Key(int index) const { return KeyList.at(index); }
  int GetCount() const { return static_cast<int>(KeyList.size()); }
  void Clear();

  QStringList KeyList;
  QStringList ValueList;

 private:
  int IndexOf(const QString& key) const;
};

// One row of the glyph-name table.
struct UniGlyph {
  char16_t Code;
  const char* Name;
};

// The table, ordered by glyph name (generated from the Adobe Glyph List).
std::span<const UniGlyph> UniGlyphs();
// The name of the first row with the code point, or nothing.
std::optional<std::string_view> GlyphName(char16_t code);

}  // namespace vandrel::reportviewers
