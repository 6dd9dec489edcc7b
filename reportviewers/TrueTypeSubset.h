#pragma once

// TrueType font files as the PDF writer needs them: one face of a font file
// or collection read (its character map, advance widths and glyph outlines),
// and a subset of it holding only the glyphs a document draws, renumbered
// from 0 in the order given.

#include <QByteArray>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vandrel::reportviewers {

class TrueTypeFace {
 public:
  // The face at faceIndex of a font file or collection; nothing when the
  // bytes are no TrueType face with outlines (glyf), or are damaged.
  static std::optional<TrueTypeFace> Read(QByteArray file, int faceIndex = 0);

  int UnitsPerEm() const { return unitsPerEm_; }
  int GlyphCount() const { return glyphCount_; }
  // The glyph of a character, 0 (the missing glyph) when the face has none.
  std::uint16_t GlyphOf(char32_t character) const;
  // The advance width of a glyph in design units.
  int Advance(std::uint16_t glyph) const;
  // The advance in thousandths of an em.
  int AdvanceThousandths(std::uint16_t glyph) const;
  // The glyphs a compound glyph is built from; none for a simple one.
  std::vector<std::uint16_t> Components(std::uint16_t glyph) const;
  // The glyphs with the parts of their compound glyphs (and of those parts)
  // appended, each glyph once.
  std::vector<std::uint16_t> WithComponents(std::vector<std::uint16_t> glyphs) const;

  // Head's bounding box, the horizontal header's ascent and descent, post's
  // italic angle, in design units and degrees.
  std::array<int, 4> BBox() const;
  int Ascent() const;
  int Descent() const;
  double ItalicAngle() const;

  struct Table {
    qsizetype offset = -1;
    qsizetype length = 0;
  };
  Table TableOf(const char* tag) const;
  const QByteArray& File() const { return file_; }

 private:
  // Where glyph index's range starts in the glyph table (loca's entry).
  qsizetype GlyphOffset(int index) const;
  QByteArray GlyphData(std::uint16_t glyph) const;
  QByteArray TableBytes(const char* tag) const;
  friend QByteArray SubsetTrueType(const TrueTypeFace&, const std::vector<std::uint16_t>&,
                                   const std::map<char32_t, std::uint16_t>&);

  QByteArray file_;
  std::map<QByteArray, Table> tables_;
  int unitsPerEm_ = 1000;
  int glyphCount_ = 0;
  int longLoca_ = 0;
  int hMetricCount_ = 0;
  qsizetype locaOffset_ = -1;
  // The chosen Unicode subtable: its offset in the file and format (4 or 12).
  qsizetype cmapOffset_ = -1;
  int cmapFormat_ = 0;
};

// A font file of the face's glyphs in the order given (glyph 0, the missing
// glyph, should come first), each glyph taking its place in that order as its
// new number. A compound glyph's parts must be among the glyphs. The subset's
// character map maps the characters given (new glyph numbers) so a reader can
// also find the glyphs by character.
QByteArray SubsetTrueType(const TrueTypeFace& face, const std::vector<std::uint16_t>& glyphs,
                          const std::map<char32_t, std::uint16_t>& characters);

// The six capitals and "+" before a subset's font name, drawn from a seed
// (what the subset holds), so different subsets of one face are told apart.
QByteArray SubsetTag(const QByteArray& seed);

}  // namespace vandrel::reportviewers
