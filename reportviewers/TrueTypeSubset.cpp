/*
 * Reads a TrueType face and builds from it a smaller font file holding a chosen list of glyphs.
 * Read takes the file apart and refuses a face whose needed tables are missing or inconsistent;
 * the lookups then work on the offsets it stored. For a subset, GlyphOf maps characters to glyphs,
 * WithComponents adds the parts compound glyphs draw on, and SubsetTrueType writes the font,
 * numbering glyphs by their place in the list. The character map given to SubsetTrueType must
 * already hold those new numbers.
 */
#include "reportviewers/TrueTypeSubset.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/os/ByteOrder.h"

namespace vandrel::reportviewers {

namespace {

void Put16(QByteArray& b, int value) {
  b.append(static_cast<char>((value >> 8) & 0xFF));
  b.append(static_cast<char>(value & 0xFF));
}
void Put32(QByteArray& b, std::uint32_t value) {
  Put16(b, static_cast<int>(value >> 16));
  Put16(b, static_cast<int>(value & 0xFFFF));
}
// Overwrites two bytes in place, high byte first; a position outside the array changes nothing and
// never lengthens it.
void Set16(QByteArray& b, qsizetype at, int value) {
  if (at < 0 || at + 2 > b.size()) return;
  b[at] = static_cast<char>((value >> 8) & 0xFF);
  b[at + 1] = static_cast<char>(value & 0xFF);
}
void Set32(QByteArray& b, qsizetype at, std::uint32_t value) {
  Set16(b, at, static_cast<int>(value >> 16));
  Set16(b, at + 2, static_cast<int>(value & 0xFFFF));
}

// Adds the bytes up as big-endian 32-bit words, wrapping on overflow. A short tail counts as if
// padded with zeros: 01 02 03 04 05 gives 0x01020304 + 0x05000000 = 0x06020304.
std::uint32_t CheckSum(const QByteArray& bytes) {
  std::uint32_t sum = 0;
  for (qsizetype i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = 0;
    for (int k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

// Compound glyph flags.
constexpr int kArgsAreWords = 0x0001;
constexpr int kHaveScale = 0x0008;
constexpr int kMoreComponents = 0x0020;
constexpr int kHaveXYScale = 0x0040;
constexpr int kHaveTwoByTwo = 0x0080;

// Walks a compound glyph's component records: calls visit(offset of the
// glyph index) for each.
template <typename Visit>
void ForEachComponent(const QByteArray& glyph, Visit visit) {
  // A negative contour count marks a compound glyph; simple and empty glyphs have no components.
  // The records start after the 10-byte glyph header.
  if (glyph.size() < 10 || BigEndianS16(glyph, 0) >= 0) return;
  qsizetype at = 10;
  for (int guard = 0; guard < 1024; ++guard) {
    if (at + 4 > glyph.size()) return;
    const int flags = BigEndianU16(glyph, at);
    // The flags are read before the visit, so a visitor may overwrite the glyph index in the same
    // array without disturbing the walk.
    visit(at + 2);
    // Skips flags and index (4 bytes) and the two arguments, as words or bytes; the optional scale
    // follows. Word arguments with a two-by-two matrix make a record of 4 + 4 + 8 = 16 bytes.
    at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
    if (flags & kHaveScale)
      at += 2;
    else if (flags & kHaveXYScale)
      at += 4;
    else if (flags & kHaveTwoByTwo)
      at += 8;
    if (!(flags & kMoreComponents)) return;
  }
}

// A format 4 character map of the characters of the Basic Multilingual
// Plane, one segment per run of characters whose glyphs follow each other.
QByteArray CharacterMapTable(const std::map<char32_t, std::uint16_t>& characters) {
  struct Segment {
    int start, end, delta;
  };
  std::vector<Segment> segments;
  for (const auto& [c, glyph] : characters) {
    // The map is in ascending order, so nothing after this character fits either. 0xFFFF itself is
    // kept for the closing segment.
    if (c >= 0xFFFF) break;
    const int code = static_cast<int>(c);
    // A run grows only while the same delta still yields the glyph. With 65 mapped to glyph 1 the
    // delta is 65472; 66 joins if its glyph is (65472 + 66) % 65536 = 2.
    if (!segments.empty() && segments.back().end + 1 == code && (segments.back().delta + code) % 65536 == glyph)
      segments.back().end = code;
    else
      segments.push_back({code, code, (glyph - code + 65536) % 65536});
  }
  // Format 4 must end with a segment for 0xFFFF; delta 1 wraps it to glyph 0, the missing glyph.
  segments.push_back({0xFFFF, 0xFFFF, 1});
  const int segCount = static_cast<int>(segments.size());
  int searchRange = 2, entrySelector = 0;
  // Finds twice the largest power of two not above segCount, and its exponent, for readers' binary
  // search. Three segments give 4 and 1, with 6 - 4 = 2 left as the range shift.
  while (searchRange * 2 <= segCount * 2) {
    searchRange *= 2;
    ++entrySelector;
  }
  QByteArray sub;
  Put16(sub, 4);
  Put16(sub, 16 + 8 * segCount);
  Put16(sub, 0);  // language
  Put16(sub, segCount * 2);
  Put16(sub, searchRange);
  Put16(sub, entrySelector);
  Put16(sub, segCount * 2 - searchRange);
  for (const Segment& s : segments) Put16(sub, s.end);
  Put16(sub, 0);
  for (const Segment& s : segments) Put16(sub, s.start);
  for (const Segment& s : segments) Put16(sub, s.delta);
  // Zero range offsets tell readers to get the glyph from the delta alone, so no glyph array
  // follows.
  for (int i = 0; i < segCount; ++i) Put16(sub, 0);
  QByteArray table;
  Put16(table, 0);  // version
  Put16(table, 1);  // one subtable: Windows, Unicode BMP
  Put16(table, 3);
  Put16(table, 1);
  Put32(table, 12);
  return table + sub;
}

}  // namespace

std::optional<TrueTypeFace> TrueTypeFace::Read(QByteArray file, int faceIndex) {
  TrueTypeFace face;
  face.file_ = std::move(file);
  const QByteArray& f = face.file_;
  qsizetype directory = 0;
  // A collection holds several faces and lists where each one's table directory starts. For a
  // single-face file faceIndex is ignored and the directory is at 0.
  if (f.startsWith("ttcf")) {
    const std::uint32_t count = BigEndianU32(f, 8);
    if (faceIndex < 0 || static_cast<std::uint32_t>(faceIndex) >= count) return std::nullopt;
    directory = BigEndianU32(f, 12 + 4 * static_cast<qsizetype>(faceIndex));
  }
  const std::uint32_t version = BigEndianU32(f, directory);
  // Fonts with CFF outlines, which begin with "OTTO", are refused here: the subset is built from
  // glyf and loca.
  if (version != 0x00010000 && version != 0x74727565) return std::nullopt;  // 1.0 or 'true'
  const int count = BigEndianU16(f, directory + 4);
  for (int i = 0; i < count; ++i) {
    const qsizetype entry = directory + 12 + 16 * static_cast<qsizetype>(i);
    if (entry + 16 > f.size()) return std::nullopt;
    const qsizetype offset = BigEndianU32(f, entry + 8), length = BigEndianU32(f, entry + 12);
    // A table that runs past the end of the file is treated as absent, so only a required one
    // makes the face fail below.
    if (offset + length > f.size()) continue;
    face.tables_[f.mid(entry, 4)] = Table{offset, length};
  }
  const Table head = face.TableOf("head"), maxp = face.TableOf("maxp"), hhea = face.TableOf("hhea"),
              hmtx = face.TableOf("hmtx"), loca = face.TableOf("loca"), glyf = face.TableOf("glyf"),
              cmap = face.TableOf("cmap");
  if (head.length < 54 || maxp.length < 6 || hhea.length < 36 || hmtx.offset < 0 || loca.offset < 0 ||
      glyf.offset < 0 || cmap.length < 4)
    return std::nullopt;
  face.unitsPerEm_ = BigEndianU16(f, head.offset + 18);
  face.longLoca_ = BigEndianS16(f, head.offset + 50);
  face.glyphCount_ = BigEndianU16(f, maxp.offset + 4);
  face.hMetricCount_ = BigEndianU16(f, hhea.offset + 34);
  face.locaOffset_ = loca.offset;
  // The metrics need 4 bytes per full entry, and loca one entry more than there are glyphs, since
  // the extra one ends the last glyph. A face of 100 glyphs with short offsets needs 202 bytes of
  // loca.
  if (face.unitsPerEm_ <= 0 || face.glyphCount_ <= 0 || face.hMetricCount_ <= 0 ||
      hmtx.length < 4 * static_cast<qsizetype>(face.hMetricCount_) ||
      loca.length < (face.longLoca_ ? 4 : 2) * (static_cast<qsizetype>(face.glyphCount_) + 1))
    return std::nullopt;
  // The glyphs' ranges ascend, each ending where the next starts. A face
  // whose ranges descend or overlap is damaged: its glyphs could each span
  // the whole table, and a subset of them grow with the square of the file.
  for (int g = 0; g < face.glyphCount_; ++g)
    if (face.GlyphOffset(g + 1) < face.GlyphOffset(g)) return std::nullopt;
  // The Unicode subtable: the full repertoire where there is one, else the
  // Basic Multilingual Plane.
  int best = 0;
  const int subtables = BigEndianU16(f, cmap.offset + 2);
  for (int i = 0; i < subtables; ++i) {
    const qsizetype record = cmap.offset + 4 + 8 * static_cast<qsizetype>(i);
    if (record + 8 > cmap.offset + cmap.length) break;
    const int platform = BigEndianU16(f, record), encoding = BigEndianU16(f, record + 2);
    const qsizetype offset = cmap.offset + BigEndianU32(f, record + 4);
    const int format = BigEndianU16(f, offset);
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (!unicode || offset + 16 > cmap.offset + cmap.length) continue;
    // Other formats rank 0 and are never taken. Among subtables of equal rank the first one stays.
    const int rank = format == 12 ? 2 : format == 4 ? 1 : 0;
    if (rank > best) {
      best = rank;
      face.cmapOffset_ = offset;
      face.cmapFormat_ = format;
    }
  }
  if (best == 0) return std::nullopt;
  return face;
}

TrueTypeFace::Table TrueTypeFace::TableOf(const char* tag) const {
  const auto it = tables_.find(QByteArray(tag));
  return it == tables_.end() ? Table{} : it->second;
}

QByteArray TrueTypeFace::TableBytes(const char* tag) const {
  const Table t = TableOf(tag);
  return t.offset < 0 ? QByteArray() : file_.mid(t.offset, t.length);
}

// Looks a character up in the subtable Read chose, by binary search. An unmapped character gives
// glyph 0, the missing glyph.
std::uint16_t TrueTypeFace::GlyphOf(char32_t character) const {
  const QByteArray& f = file_;
  const qsizetype at = cmapOffset_;
  std::uint32_t glyph = 0;
  if (cmapFormat_ == 12) {
    const std::uint32_t groups = BigEndianU32(f, at + 12);
    std::uint32_t low = 0, high = groups;
    while (low < high) {
      const std::uint32_t mid = (low + high) / 2;
      const qsizetype g = at + 16 + 12 * static_cast<qsizetype>(mid);
      const std::uint32_t start = BigEndianU32(f, g), end = BigEndianU32(f, g + 4);
      if (character < start)
        high = mid;
      else if (character > end)
        low = mid + 1;
      else {
        // Glyphs in a group are consecutive: a group from 0x1F600 with first glyph 500 gives 503
        // for 0x1F603.
        glyph = BigEndianU32(f, g + 8) + (character - start);
        break;
      }
    }
  } else if (cmapFormat_ == 4 && character <= 0xFFFF) {
    const int segCount = BigEndianU16(f, at + 6) / 2;
    // Four parallel arrays of segCount words follow the 14-byte header; the extra 2 skips the
    // padding word after the end codes.
    const qsizetype ends = at + 14, starts = ends + 2 * segCount + 2, deltas = starts + 2 * segCount,
                    ranges = deltas + 2 * segCount;
    int low = 0, high = segCount;
    // Finds the first segment whose end is not below the character. The character may still lie in
    // the gap before that segment, hence the check of its start.
    while (low < high) {
      const int mid = (low + high) / 2;
      if (static_cast<std::uint32_t>(BigEndianU16(f, ends + 2 * mid)) < character)
        low = mid + 1;
      else
        high = mid;
    }
    if (low < segCount) {
      const int start = BigEndianU16(f, starts + 2 * low);
      if (character >= static_cast<std::uint32_t>(start)) {
        const int delta = BigEndianU16(f, deltas + 2 * low), range = BigEndianU16(f, ranges + 2 * low);
        if (range == 0) {
          glyph = (character + delta) & 0xFFFF;
        } else {
          // The range offset counts from its own place in the array. With range 4 and the
          // character 3 past the start, the glyph is 4 + 6 = 10 bytes beyond that entry.
          const qsizetype slot = ranges + 2 * low + range + 2 * (static_cast<qsizetype>(character) - start);
          const int g = BigEndianU16(f, slot);
          // A stored 0 means no glyph, so the delta must not be added to it.
          glyph = g == 0 ? 0 : (g + delta) & 0xFFFF;
        }
      }
    }
  }
  // The comparison comes before the narrowing to 16 bits, so an oversized glyph number becomes 0
  // rather than wrapping to some other glyph.
  return glyph < static_cast<std::uint32_t>(glyphCount_) ? static_cast<std::uint16_t>(glyph) : 0;
}

int TrueTypeFace::Advance(std::uint16_t glyph) const {
  const Table hmtx = TableOf("hmtx");
  // Glyphs beyond the full metric entries share the last entry's advance, as in monospaced fonts.
  const int index = std::min<int>(glyph, hMetricCount_ - 1);
  return BigEndianU16(file_, hmtx.offset + 4 * static_cast<qsizetype>(index));
}

int TrueTypeFace::AdvanceThousandths(std::uint16_t glyph) const {
  // Scales font units to a 1000-unit em: an advance of 1229 at 2048 units per em becomes 600.
  return static_cast<int>(std::lround(Advance(glyph) * 1000.0 / unitsPerEm_));
}

// Offset of a glyph within glyf. Short entries store half the offset, so they are doubled. The
// index may equal the glyph count, which gives the end of the last glyph.
qsizetype TrueTypeFace::GlyphOffset(int index) const {
  const qsizetype at = locaOffset_;
  if (longLoca_) return BigEndianU32(file_, at + 4 * static_cast<qsizetype>(index));
  return 2 * static_cast<qsizetype>(BigEndianU16(file_, at + 2 * static_cast<qsizetype>(index)));
}

QByteArray TrueTypeFace::GlyphData(std::uint16_t glyph) const {
  if (glyph >= glyphCount_) return QByteArray();
  const Table glyf = TableOf("glyf");
  const qsizetype start = GlyphOffset(glyph), end = GlyphOffset(glyph + 1);
  // Equal offsets mean a glyph without an outline, such as a space; a range that leaves the glyf
  // table also yields no data.
  if (end <= start || end > glyf.length) return QByteArray();
  return file_.mid(glyf.offset + start, end - start);
}

std::vector<std::uint16_t> TrueTypeFace::Components(std::uint16_t glyph) const {
  std::vector<std::uint16_t> parts;
  const QByteArray data = GlyphData(glyph);
  ForEachComponent(data, [&](qsizetype at) { parts.push_back(static_cast<std::uint16_t>(BigEndianU16(data, at))); });
  return parts;
}

std::vector<std::uint16_t> TrueTypeFace::WithComponents(std::vector<std::uint16_t> glyphs) const {
  std::set<std::uint16_t> taken(glyphs.begin(), glyphs.end());
  // The list grows while it is walked, so parts of parts are found too; it is indexed because
  // push_back may move its storage. The set admits each added glyph once, which also ends the walk
  // if components refer to each other. Additions go to the end, leaving the places of the given
  // glyphs unchanged.
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    for (std::uint16_t part : Components(glyphs[i]))
      if (part < glyphCount_ && taken.insert(part).second) glyphs.push_back(part);
  return glyphs;
}

std::array<int, 4> TrueTypeFace::BBox() const {
  const Table head = TableOf("head");
  return {BigEndianS16(file_, head.offset + 36), BigEndianS16(file_, head.offset + 38),
          BigEndianS16(file_, head.offset + 40), BigEndianS16(file_, head.offset + 42)};
}

int TrueTypeFace::Ascent() const { return BigEndianS16(file_, TableOf("hhea").offset + 4); }
int TrueTypeFace::Descent() const { return BigEndianS16(file_, TableOf("hhea").offset + 6); }

double TrueTypeFace::ItalicAngle() const {
  const Table post = TableOf("post");
  if (post.length < 8) return 0;
  // The angle is a signed 16.16 fixed-point number: 0xFFF40000 reads as -12 degrees.
  return static_cast<std::int32_t>(BigEndianU32(file_, post.offset + 4)) / 65536.0;
}

QByteArray SubsetTrueType(const TrueTypeFace& face, const std::vector<std::uint16_t>& glyphs,
                          const std::map<char32_t, std::uint16_t>& characters) {
  std::map<std::uint16_t, std::uint16_t> renumbered;
  // A glyph's place in the list becomes its new number, so the missing glyph must come first to
  // stay number 0. If a glyph is listed twice, components use its first place.
  for (std::size_t i = 0; i < glyphs.size(); ++i) renumbered.emplace(glyphs[i], static_cast<std::uint16_t>(i));
  const int count = static_cast<int>(glyphs.size());
  const QByteArray& f = face.file_;

  QByteArray glyf, loca, hmtx;
  const TrueTypeFace::Table hmtxTable = face.TableOf("hmtx");
  for (std::uint16_t old : glyphs) {
    Put32(loca, static_cast<std::uint32_t>(glyf.size()));
    QByteArray data = face.GlyphData(old);
    // Component indexes still name glyphs of the full face and must be rewritten to the new
    // numbers. A part not in the list becomes glyph 0, so the list should have gone through
    // WithComponents.
    ForEachComponent(data, [&](qsizetype at) {
      const auto it = renumbered.find(static_cast<std::uint16_t>(BigEndianU16(data, at)));
      Set16(data, at, it == renumbered.end() ? 0 : it->second);
    });
    glyf += data;
    while (glyf.size() % 4) glyf.append('\0');
    Put16(hmtx, face.Advance(old));
    // Past the full entries, hmtx holds only 2-byte side bearings. With 3 full entries, glyph 5
    // has its bearing at 4 * 3 + 2 * 2 = 16.
    const qsizetype lsb = old < face.hMetricCount_ ? hmtxTable.offset + 4 * static_cast<qsizetype>(old) + 2
                                                   : hmtxTable.offset + 4 * static_cast<qsizetype>(face.hMetricCount_) +
                                                         2 * static_cast<qsizetype>(old - face.hMetricCount_);
    Put16(hmtx, lsb < hmtxTable.offset + hmtxTable.length ? BigEndianU16(f, lsb) : 0);
  }
  // The closing entry gives the last glyph its end.
  Put32(loca, static_cast<std::uint32_t>(glyf.size()));

  QByteArray head = face.TableBytes("head").left(54);
  Set32(head, 8, 0);   // the check-sum adjustment, set below
  Set16(head, 50, 1);  // long offsets in loca
  QByteArray hhea = face.TableBytes("hhea").left(36);
  // Each glyph was written with its own advance and bearing, so the full metric entries number the
  // same as the glyphs.
  Set16(hhea, 34, count);
  QByteArray maxp = face.TableBytes("maxp");
  Set16(maxp, 4, count);
  QByteArray post = face.TableBytes("post").left(32);
  // A face without a post table gets a zeroed one of the header's size.
  post.resize(32, '\0');
  Set32(post, 0, 0x00030000);  // no glyph names
  // An empty name table: format 0, no records, and strings that would start after its 6-byte
  // header.
  QByteArray name;
  Put16(name, 0);
  Put16(name, 0);
  Put16(name, 6);

  // The map keeps the tags in ascending byte order, as the font's table directory requires.
  std::map<QByteArray, QByteArray> tables{{"cmap", CharacterMapTable(characters)},
                                          {"glyf", glyf},
                                          {"head", head},
                                          {"hhea", hhea},
                                          {"hmtx", hmtx},
                                          {"loca", loca},
                                          {"maxp", maxp},
                                          {"name", name},
                                          {"post", post}};
  // The hinting programs and tables glyph instructions refer to.
  for (const char* tag : {"OS/2", "cvt ", "fpgm", "prep"})
    if (face.TableOf(tag).offset >= 0) tables[tag] = face.TableBytes(tag);

  const int tableCount = static_cast<int>(tables.size());
  int searchRange = 1, entrySelector = 0;
  // The same search fields as in the character map, here for 16-byte directory entries: 13 tables
  // give 8 * 16 = 128, exponent 3 and a remainder of 208 - 128 = 80.
  while (searchRange * 2 <= tableCount) {
    searchRange *= 2;
    ++entrySelector;
  }
  QByteArray out;
  Put32(out, 0x00010000);
  Put16(out, tableCount);
  Put16(out, searchRange * 16);
  Put16(out, entrySelector);
  Put16(out, tableCount * 16 - searchRange * 16);
  qsizetype offset = 12 + 16 * static_cast<qsizetype>(tableCount);
  QByteArray body;
  qsizetype headAt = -1;
  for (const auto& [tag, bytes] : tables) {
    out += tag;
    Put32(out, CheckSum(bytes));
    // Offsets count from the start of the file, and padding the body keeps each table on a 4-byte
    // boundary. The length written next leaves the padding out.
    Put32(out, static_cast<std::uint32_t>(offset + body.size()));
    Put32(out, static_cast<std::uint32_t>(bytes.size()));
    if (tag == "head") headAt = offset + body.size();
    body += bytes;
    while (body.size() % 4) body.append('\0');
  }
  out += body;
  // The adjustment makes the sum of the whole file 0xB1B0AFBA. It can be computed only once
  // everything is in place and while its own field is still zero; the directory's check-sum for
  // head was also taken with that zero.
  Set32(out, headAt + 8, 0xB1B0AFBAu - CheckSum(out));
  return out;
}

// Hashes the seed with 32-bit FNV-1a and writes the value as six base-26 letters and a plus sign,
// the prefix form PDF uses for subset font names. Equal seeds give equal tags; different seeds can
// occasionally share one.
QByteArray SubsetTag(const QByteArray& seed) {
  std::uint32_t hash = 2166136261u;
  for (char c : seed) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  QByteArray tag;
  for (int i = 0; i < 6; ++i) {
    tag.append(static_cast<char>('A' + hash % 26));
    hash /= 26;
  }
  return tag + '+';
}

}  // namespace vandrel::reportviewers
