#include "platform/canvas/WmfWriter.h"

#include <iconv.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "platform/canvas/Canvas.h"
#include "platform/canvas/EmfRecords.h"

namespace vandrel {

namespace {

// 16-bit record functions.
enum WmfFunction : std::uint16_t {
  kMetaEof = 0x0000,
  kMetaSaveDC = 0x001E,
  kMetaSetBkMode = 0x0102,
  kMetaSetPolyFillMode = 0x0106,
  kMetaRestoreDC = 0x0127,
  kMetaSelectClipRegion = 0x012C,
  kMetaSelectObject = 0x012D,
  kMetaSetTextAlign = 0x012E,
  kMetaDeleteObject = 0x01F0,
  kMetaSetBkColor = 0x0201,
  kMetaSetTextColor = 0x0209,
  kMetaSetWindowOrg = 0x020B,
  kMetaSetWindowExt = 0x020C,
  kMetaLineTo = 0x0213,
  kMetaMoveTo = 0x0214,
  kMetaCreatePenIndirect = 0x02FA,
  kMetaCreateFontIndirect = 0x02FB,
  kMetaCreateBrushIndirect = 0x02FC,
  kMetaPolygon = 0x0324,
  kMetaPolyline = 0x0325,
  kMetaExcludeClipRect = 0x0415,
  kMetaIntersectClipRect = 0x0416,
  kMetaEllipse = 0x0418,
  kMetaRectangle = 0x041B,
  kMetaSetPixel = 0x041F,
  kMetaRoundRect = 0x061C,
  kMetaExtTextOut = 0x0A32,
  kMetaStretchDib = 0x0F43,
};

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// Raster operations of a masked copy: the mask and-ed onto the page, then the
// picture or-ed onto it.
constexpr std::uint32_t kSrcAnd = 0x008800C6;
constexpr std::uint32_t kSrcPaint = 0x00EE0086;

// Region modes of a clip region record.
constexpr std::uint32_t kRgnAnd = 1;
constexpr std::uint32_t kRgnDiff = 4;

// The parts of a rectangle that none of the rectangles covers, band by band:
// the edges of all of them cut the rectangle into horizontal bands, and in
// each band the spans left between the covering rectangles are the gaps.
// Bands with the same gaps one under the other are joined.
std::vector<Rect> Uncovered(const Rect& box, const std::vector<Rect>& rects) {
  std::vector<int> edges{box.top, box.bottom};
  for (const Rect& r : rects) {
    edges.push_back(std::clamp(r.top, box.top, box.bottom));
    edges.push_back(std::clamp(r.bottom, box.top, box.bottom));
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<Rect> gaps, open;  // open: the previous band's gaps, still growing
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const int top = edges[i], bottom = edges[i + 1];
    std::vector<std::pair<int, int>> spans;
    for (const Rect& r : rects)
      if (r.top <= top && r.bottom >= bottom && r.left < r.right) spans.emplace_back(r.left, r.right);
    std::sort(spans.begin(), spans.end());
    std::vector<Rect> band;
    int x = box.left;
    for (const auto& [left, right] : spans) {
      if (left > x) band.push_back({x, top, std::min(left, box.right), bottom});
      x = std::max(x, right);
      if (x >= box.right) break;
    }
    if (x < box.right) band.push_back({x, top, box.right, bottom});
    std::erase_if(band, [](const Rect& r) { return r.left >= r.right; });
    const bool same = band.size() == open.size() &&
                      std::equal(band.begin(), band.end(), open.begin(),
                                 [](const Rect& a, const Rect& b) { return a.left == b.left && a.right == b.right; });
    if (same) {
      for (Rect& r : open) r.bottom = bottom;
      continue;
    }
    gaps.insert(gaps.end(), open.begin(), open.end());
    open = band;
  }
  gaps.insert(gaps.end(), open.begin(), open.end());
  return gaps;
}

// Windows-1252 for 0x80..0x9F; the other bytes above 0x7F are Latin-1.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::uint8_t AnsiByte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c && c != 0) return static_cast<std::uint8_t>(0x80 + i);
  return '?';
}

// The Windows code pages a text can be written in, each with the character
// set a font names it by: a text is drawn in the first that holds it, the
// Western European one first.
struct CodePage {
  const char* iconvName;
  std::uint8_t charSet;
};
constexpr std::array<CodePage, 14> kCodePages{{{"CP1252", 0},
                                               {"CP1250", 238},
                                               {"CP1251", 204},
                                               {"CP1253", 161},
                                               {"CP1254", 162},
                                               {"CP1255", 177},
                                               {"CP1256", 178},
                                               {"CP1257", 186},
                                               {"CP1258", 163},
                                               {"CP874", 222},
                                               {"CP932", 128},
                                               {"CP936", 134},
                                               {"CP949", 129},
                                               {"CP950", 136}}};
constexpr std::size_t kWestern = 0;

// A character's bytes in each code page; the converters are opened at the
// first character that needs them.
class CodePageEncoder {
 public:
  CodePageEncoder() = default;
  CodePageEncoder(const CodePageEncoder&) = delete;
  CodePageEncoder& operator=(const CodePageEncoder&) = delete;
  ~CodePageEncoder() {
    for (iconv_t cd : converters_)
      if (cd != kClosed && cd != kMissing) iconv_close(cd);
  }

  // The character (one UTF-16 unit or a pair) in the code page, or nothing
  // when the code page does not hold it.
  std::optional<std::string> Encode(std::size_t page, std::u16string_view character) {
    if (character.size() == 1 && character[0] < 0x80) return std::string(1, static_cast<char>(character[0]));
    if (page == kWestern) {
      if (character.size() != 1) return std::nullopt;
      const std::uint8_t byte = AnsiByte(character[0]);
      if (byte == '?') return std::nullopt;
      return std::string(1, static_cast<char>(byte));
    }
    iconv_t& cd = converters_[page];
    if (cd == kClosed) cd = iconv_open(kCodePages[page].iconvName, "UTF-16LE");
    if (cd == kMissing) return std::nullopt;
    std::string in;
    for (char16_t unit : character) {
      in.push_back(static_cast<char>(unit & 0xFF));
      in.push_back(static_cast<char>(unit >> 8));
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(16, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    if (iconv(cd, &src, &inLeft, &dst, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    if (iconv(cd, nullptr, nullptr, &dst, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    if (out.empty()) return std::nullopt;
    return out;
  }

 private:
  static inline const iconv_t kClosed = nullptr;
  static inline const iconv_t kMissing = reinterpret_cast<iconv_t>(-1);
  std::array<iconv_t, kCodePages.size()> converters_{};
};

// One character of a text: its UTF-16 units, its advance and its bytes in
// each code page (none where the page does not hold it).
struct TextCharacter {
  std::u16string units;
  std::int64_t advance = 0;
  std::array<std::optional<std::string>, kCodePages.size()> bytes;
  bool HeldNowhere() const {
    return std::none_of(bytes.begin(), bytes.end(), [](const auto& b) { return b.has_value(); });
  }
  // Held by the page, or by none (a "?" then in any).
  bool FitsIn(std::size_t page) const { return bytes[page] || HeldNowhere(); }
};

// A part of a text drawn in one code page: characters [begin, end).
struct TextRun {
  std::size_t page = kWestern;
  std::size_t begin = 0, end = 0;
};

// The text cut into runs: from each point on, the code page that holds the
// most characters in a row, the earlier in the list when two hold as many.
// A text one code page holds whole is one run in the first that does.
std::vector<TextRun> SplitIntoRuns(const std::vector<TextCharacter>& text) {
  std::vector<TextRun> runs;
  for (std::size_t at = 0; at < text.size();) {
    TextRun best{kWestern, at, at};
    for (std::size_t page = 0; page < kCodePages.size(); ++page) {
      std::size_t end = at;
      while (end < text.size() && text[end].FitsIn(page)) ++end;
      if (end > best.end) best = {page, at, end};
    }
    if (best.end == at) best.end = at + 1;  // cannot happen: "?" fits anywhere
    runs.push_back(best);
    at = best.end;
  }
  if (runs.empty()) runs.push_back({});
  return runs;
}

// A picture's device-independent bitmap (24 or 32 bits a pixel, not
// compressed; its header, then its pixels) split for a masked copy: a one-bit
// mask, white where the picture has the transparent colour, and the picture
// with those pixels black.
struct MaskedDib {
  std::vector<std::uint8_t> mask;
  std::vector<std::uint8_t> picture;

  static std::optional<MaskedDib> Split(const std::vector<std::uint8_t>& dib, std::size_t headerSize,
                                        std::uint32_t key) {
    auto u32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(dib[at] | (dib[at + 1] << 8) | (dib[at + 2] << 16)) |
             (static_cast<std::uint32_t>(dib[at + 3]) << 24);
    };
    const auto width = static_cast<std::int32_t>(u32(4)), height = static_cast<std::int32_t>(u32(8));
    const std::uint32_t bitCount = u32(14) & 0xFFFF, compression = u32(16);
    if (compression != 0 || (bitCount != 24 && bitCount != 32)) return std::nullopt;
    if (width <= 0 || width > 0x8000 || height == 0 || height < -0x8000 || height > 0x8000) return std::nullopt;
    const std::size_t w = static_cast<std::size_t>(width), rows = static_cast<std::size_t>(std::abs(height));
    const std::size_t bytesPerPixel = bitCount / 8;
    const std::size_t stride = (w * bytesPerPixel + 3) & ~std::size_t{3};
    const std::size_t maskStride = (w + 31) / 32 * 4;
    if (dib.size() < headerSize || (dib.size() - headerSize) / rows < stride) return std::nullopt;

    MaskedDib split;
    split.picture = dib;
    emf::Writer header(split.mask);
    header.U32(40);
    header.I32(width);
    header.I32(height);  // the picture's row order
    header.U16(1);
    header.U16(1);
    header.U32(0);
    header.U32(static_cast<std::uint32_t>(maskStride * rows));
    header.U32(u32(24));  // the picture's resolution
    header.U32(u32(28));
    header.U32(2);
    header.U32(0);
    header.U32(0x000000);  // colour 0 black, colour 1 white
    header.U32(0xFFFFFF);
    const std::size_t maskBits = split.mask.size();
    split.mask.resize(maskBits + maskStride * rows, 0);
    for (std::size_t row = 0; row < rows; ++row) {
      std::uint8_t* pixel = split.picture.data() + headerSize + row * stride;
      std::uint8_t* maskRow = split.mask.data() + maskBits + row * maskStride;
      for (std::size_t x = 0; x < w; ++x, pixel += bytesPerPixel) {
        const std::uint32_t colour = pixel[2] | (pixel[1] << 8) | (static_cast<std::uint32_t>(pixel[0]) << 16);
        if (colour != key) continue;
        maskRow[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        std::fill(pixel, pixel + bytesPerPixel, 0);
      }
    }
    return split;
  }
};

class Converter {
 public:
  explicit Converter(const emf::Header& header) {
    const double width = static_cast<double>(header.boundsRight) - header.boundsLeft + 1;
    const double height = static_cast<double>(header.boundsBottom) - header.boundsTop + 1;
    double dpi = header.frameRight > 0 ? width * 2540.0 / header.frameRight : 96;
    if (!std::isfinite(dpi) || dpi < 1) dpi = 96;
    const double largest =
        std::max({std::abs(static_cast<double>(header.boundsLeft)), std::abs(static_cast<double>(header.boundsTop)),
                  std::abs(static_cast<double>(header.boundsRight)) + 1,
                  std::abs(static_cast<double>(header.boundsBottom)) + 1, 1.0});
    scale_ = largest > 32767 ? 32767 / largest : 1;
    inch_ = static_cast<std::uint16_t>(std::clamp(std::lround(dpi * scale_), 1L, 65535L));
    left_ = X(header.boundsLeft);
    top_ = X(header.boundsTop);
    right_ = X(static_cast<std::int64_t>(header.boundsRight) + 1);
    bottom_ = X(static_cast<std::int64_t>(header.boundsBottom) + 1);
    (void)width;
    (void)height;
  }

  std::size_t converted = 0;
  std::size_t skipped = 0;

  void Convert(const emf::Record& r) {
    using namespace emf;
    bool ok = true;
    switch (r.Type()) {
      case kHeader:
      case kEof: return;
      case kSetBkMode: ok = Simple(kMetaSetBkMode, r.U32(8)); break;
      case kSetPolyFillMode: ok = Simple(kMetaSetPolyFillMode, r.U32(8)); break;
      case kSetTextAlign:
        ok = Simple(kMetaSetTextAlign, r.U32(8));
        if (ok) dc_.textAlign = *r.U32(8);
        break;
      case kSetTextColor: ok = Colour(kMetaSetTextColor, r.U32(8)); break;
      case kSetBkColor: ok = Colour(kMetaSetBkColor, r.U32(8)); break;
      case kSaveDC:
        Record(kMetaSaveDC, {});
        savedDc_.push_back(dc_);
        break;
      case kRestoreDC: {
        auto level = r.I32(8);
        ok = level.has_value();
        if (ok) {
          Record(kMetaRestoreDC, {Clamp16(*level)});
          RestoreState(*level);
        }
        break;
      }
      case kMoveToEx: ok = Point(kMetaMoveTo, r, 8); break;
      case kLineTo: ok = Point(kMetaLineTo, r, 8); break;
      case kRectangle: ok = Box(kMetaRectangle, r, {}); break;
      case kEllipse: ok = Box(kMetaEllipse, r, {}); break;
      case kRoundRect: {
        auto w = r.I32(24), h = r.I32(28);
        ok = w && h && Box(kMetaRoundRect, r, {X(*h), X(*w)});
        break;
      }
      case kExcludeClipRect: ok = Box(kMetaExcludeClipRect, r, {}); break;
      case kIntersectClipRect: ok = Box(kMetaIntersectClipRect, r, {}); break;
      case kExtSelectClipRgn: ok = ClipRegion(r); break;
      case kSetPixelV: {
        auto x = r.I32(8), y = r.I32(12);
        auto c = r.U32(16);
        ok = x && y && c;
        if (ok) Record(kMetaSetPixel, {Lo(*c), Hi(*c), X(*y), X(*x)});
        break;
      }
      case kPolyline:
      case kPolygon: ok = Poly(r.Type() == kPolygon ? kMetaPolygon : kMetaPolyline, r); break;
      case kCreatePen: ok = CreatePen(r); break;
      case kCreateBrushIndirect: ok = CreateBrush(r); break;
      case kExtCreateFontIndirectW: ok = CreateFont(r); break;
      case kSelectObject: ok = Select(r); break;
      case kDeleteObject: ok = Delete(r); break;
      case kExtTextOutW: ok = Text(r); break;
      case kStretchDIBits: ok = StretchDib(r); break;
      case kTransparentBlt: ok = TransparentBlt(r); break;
      default: ok = false; break;
    }
    ok ? ++converted : ++skipped;
  }

  std::vector<std::uint8_t> Finish() {
    Record(kMetaEof, {});
    std::vector<std::uint8_t> out;
    auto u16 = [&](std::uint32_t v) {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    };
    // The placeable header, its checksum the XOR of its first ten words.
    const std::uint16_t words[10] = {static_cast<std::uint16_t>(kPlaceableKey & 0xFFFF),
                                     static_cast<std::uint16_t>(kPlaceableKey >> 16),
                                     0,
                                     left_,
                                     top_,
                                     right_,
                                     bottom_,
                                     inch_,
                                     0,
                                     0};
    std::uint16_t checksum = 0;
    for (std::uint16_t w : words) {
      u16(w);
      checksum ^= w;
    }
    u16(checksum);
    // The metafile header: in memory, 9 words, version 3.
    const std::uint32_t totalWords = 9 + static_cast<std::uint32_t>(records_.size() / 2);
    u16(1);
    u16(9);
    u16(0x0300);
    u32(totalWords);
    u16(static_cast<std::uint32_t>(std::max<std::size_t>(slots_.size(), 1)));
    u32(maxRecord_);
    u16(0);
    out.insert(out.end(), records_.begin(), records_.end());
    return out;
  }

  void Prologue() {
    Record(kMetaSetWindowOrg, {top_, left_});
    Record(kMetaSetWindowExt, {static_cast<std::uint16_t>(bottom_ - top_), static_cast<std::uint16_t>(right_ - left_)});
  }

 private:
  static std::uint16_t Lo(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
  static std::uint16_t Hi(std::uint32_t v) { return static_cast<std::uint16_t>(v >> 16); }
  static std::uint16_t Clamp16(std::int64_t v) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767)));
  }
  // What a text's drawing depends on, saved and restored with the rest of the
  // device context's state.
  struct DcState {
    std::uint32_t textAlign = 0;
    std::optional<std::uint32_t> font;  // the handle of the selected font
  };
  // A font as written: its five words and its bytes (character set, face).
  struct WrittenFont {
    std::vector<std::uint16_t> params;
    std::vector<std::uint8_t> tail;
  };
  static constexpr std::uint32_t kAlignUpdateCp = 1, kAlignRight = 2, kAlignCenter = 6, kAlignHorizontal = 6;
  static constexpr std::uint16_t kTextOpaque = 2;
  static constexpr std::size_t kCharSetByte = 3;

  void RestoreState(std::int32_t level) {
    // Negative: that many saves back; positive: the save of that number.
    std::size_t keep = savedDc_.size();
    if (level < 0)
      keep = static_cast<std::size_t>(-static_cast<std::int64_t>(level)) <= savedDc_.size()
                 ? savedDc_.size() - static_cast<std::size_t>(-static_cast<std::int64_t>(level))
                 : savedDc_.size();
    else if (level > 0 && static_cast<std::size_t>(level) <= savedDc_.size())
      keep = static_cast<std::size_t>(level) - 1;
    if (keep >= savedDc_.size()) return;
    dc_ = savedDc_[keep];
    savedDc_.resize(keep);
  }

  // A coordinate or length in the 16-bit form.
  std::uint16_t X(std::int64_t v) const { return Clamp16(std::llround(static_cast<double>(v) * scale_)); }

  void Record(std::uint16_t function, const std::vector<std::uint16_t>& params,
              const std::vector<std::uint8_t>& tail = {}) {
    const std::size_t bytes = 6 + params.size() * 2 + tail.size() + (tail.size() % 2);
    const std::uint32_t words = static_cast<std::uint32_t>(bytes / 2);
    auto u16 = [&](std::uint16_t v) {
      records_.push_back(static_cast<std::uint8_t>(v));
      records_.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    u16(Lo(words));
    u16(Hi(words));
    u16(function);
    for (std::uint16_t p : params) u16(p);
    records_.insert(records_.end(), tail.begin(), tail.end());
    if (tail.size() % 2) records_.push_back(0);
    maxRecord_ = std::max(maxRecord_, words);
  }

  bool Simple(std::uint16_t function, std::optional<std::uint32_t> value) {
    if (!value) return false;
    Record(function, {Lo(*value)});
    return true;
  }
  bool Colour(std::uint16_t function, std::optional<std::uint32_t> value) {
    if (!value) return false;
    Record(function, {Lo(*value), Hi(*value)});
    return true;
  }
  bool Point(std::uint16_t function, const emf::Record& r, std::size_t at) {
    auto x = r.I32(at), y = r.I32(at + 4);
    if (!x || !y) return false;
    Record(function, {X(*y), X(*x)});
    return true;
  }
  // A rectangle at offset 8 (left, top, right, bottom), written bottom first,
  // after the extra parameters.
  bool Box(std::uint16_t function, const emf::Record& r, std::vector<std::uint16_t> extra) {
    auto l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
    if (!l || !t || !rt || !b) return false;
    extra.insert(extra.end(), {X(*b), X(*rt), X(*t), X(*l)});
    Record(function, extra);
    return true;
  }
  void ClipRect(std::uint16_t function, const Rect& rect) {
    Record(function, {X(rect.bottom), X(rect.right), X(rect.top), X(rect.left)});
  }
  // A region clip as rectangle clips, which every reader of the 16-bit form
  // plays: the region is the rectangle around it less the gaps between its
  // rectangles. A copy first lifts the clip before it; an "and" narrows the
  // clip to the region, a "diff" cuts each of the region's rectangles out of
  // it. "Or" and "xor" widen the clip, which rectangle clips cannot.
  bool ClipRegion(const emf::Record& r) {
    auto cb = r.U32(8), mode = r.U32(12);
    if (!cb || !mode) return false;
    if (*cb == 0) {
      if (*mode != emf::kRgnCopy) return false;
      Record(kMetaSelectClipRegion, {0});
      return true;
    }
    auto count = r.U32(24);
    if (*cb < 32 || !r.Has(16, *cb) || !count || static_cast<std::size_t>(*count) * 16 > *cb - 32) return false;
    std::vector<Rect> rects;
    for (std::uint32_t i = 0; i < *count; ++i) {
      const std::size_t at = 48 + 16 * static_cast<std::size_t>(i);
      Rect rect{*r.I32(at), *r.I32(at + 4), *r.I32(at + 8), *r.I32(at + 12)};
      if (rect.left < rect.right && rect.top < rect.bottom) rects.push_back(rect);
    }
    if (*mode == kRgnDiff) {
      for (const Rect& rect : rects) ClipRect(kMetaExcludeClipRect, rect);
      return true;
    }
    if (*mode != emf::kRgnCopy && *mode != kRgnAnd) return false;
    if (*mode == emf::kRgnCopy) Record(kMetaSelectClipRegion, {0});
    Rect box;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const Rect& n = rects[i];
      box = i == 0 ? n
                   : Rect{std::min(box.left, n.left), std::min(box.top, n.top), std::max(box.right, n.right),
                          std::max(box.bottom, n.bottom)};
    }
    ClipRect(kMetaIntersectClipRect, box);
    for (const Rect& gap : Uncovered(box, rects)) ClipRect(kMetaExcludeClipRect, gap);
    return true;
  }
  bool Poly(std::uint16_t function, const emf::Record& r) {
    auto count = r.U32(24);
    if (!count || *count > 32767 || !r.Has(28, static_cast<std::size_t>(*count) * 8)) return false;
    std::vector<std::uint16_t> params{static_cast<std::uint16_t>(*count)};
    for (std::uint32_t i = 0; i < *count; ++i) {
      params.push_back(X(*r.I32(28 + i * 8)));
      params.push_back(X(*r.I32(32 + i * 8)));
    }
    Record(function, params);
    return true;
  }

  // --- objects: the 16-bit table gives each new object the lowest free slot.
  int TakeSlot() {
    auto free = std::find(slots_.begin(), slots_.end(), false);
    if (free != slots_.end()) {
      *free = true;
      return static_cast<int>(free - slots_.begin());
    }
    slots_.push_back(true);
    return static_cast<int>(slots_.size() - 1);
  }
  void Bind(std::uint32_t handle, int slot) {
    auto old = handles_.find(handle);
    if (old != handles_.end()) {
      // A handle reused without a delete: the earlier object goes first.
      Record(kMetaDeleteObject, {static_cast<std::uint16_t>(old->second)});
      slots_[static_cast<std::size_t>(old->second)] = false;
      fonts_.erase(handle);
    }
    handles_[handle] = slot;
  }
  bool CreatePen(const emf::Record& r) {
    auto h = r.U32(8), style = r.U32(12), colour = r.U32(24);
    auto width = r.I32(16);
    if (!h || !style || !width || !colour || (*h & emf::kStockObject)) return false;
    WritePen(*h, *style, *width, *colour);
    return true;
  }
  void WritePen(std::uint32_t handle, std::uint32_t style, std::int32_t width, std::uint32_t colour) {
    const int slot = TakeSlot();
    Record(kMetaCreatePenIndirect, {Lo(style), X(width), 0, Lo(colour), Hi(colour)});
    Bind(handle, slot);
  }
  bool CreateBrush(const emf::Record& r) {
    auto h = r.U32(8), style = r.U32(12), colour = r.U32(16), hatch = r.U32(20);
    if (!h || !style || !colour || !hatch || (*h & emf::kStockObject)) return false;
    WriteBrush(*h, *style, *colour, *hatch);
    return true;
  }
  void WriteBrush(std::uint32_t handle, std::uint32_t style, std::uint32_t colour, std::uint32_t hatch) {
    const int slot = TakeSlot();
    Record(kMetaCreateBrushIndirect, {Lo(style), Lo(colour), Hi(colour), Lo(hatch)});
    Bind(handle, slot);
  }
  bool CreateFont(const emf::Record& r) {
    auto h = r.U32(8);
    // The logical font: five 32-bit values, eight bytes, 32 UTF-16 units.
    if (!h || (*h & emf::kStockObject) || !r.Has(12, 20 + 8 + 64)) return false;
    std::vector<std::uint16_t> params;
    for (int i = 0; i < 4; ++i) params.push_back(X(*r.I32(12 + 4 * i)));
    params.push_back(Clamp16(*r.I32(28)));  // weight, not a length
    // Escapement and orientation are angles, not lengths.
    params[2] = Clamp16(*r.I32(20));
    params[3] = Clamp16(*r.I32(24));
    std::vector<std::uint8_t> tail;
    for (int i = 0; i < 8; ++i) tail.push_back(*r.U8(32 + i));
    tail[3] = 0;  // the text comes in Windows-1252: the ANSI character set
    for (int i = 0; i < 32; ++i) {
      const char16_t c = *r.U16(40 + 2 * i);
      tail.push_back(c == 0 ? 0 : AnsiByte(c));
    }
    tail.back() = 0;
    const int slot = TakeSlot();
    Record(kMetaCreateFontIndirect, params, tail);
    Bind(*h, slot);
    fonts_[*h] = WrittenFont{params, tail};
    return true;
  }
  bool Select(const emf::Record& r) {
    auto h = r.U32(8);
    if (!h) return false;
    auto found = handles_.find(*h);
    if (found == handles_.end() && (*h & emf::kStockObject)) {
      // The 16-bit form has no stock objects: each is made once and kept.
      switch (*h) {
        case emf::kStockNullBrush: WriteBrush(*h, 1, 0, 0); break;
        case emf::kStockWhiteBrush: WriteBrush(*h, 0, 0xFFFFFF, 0); break;
        case emf::kStockBlackPen: WritePen(*h, 0, 0, 0); break;
        case emf::kStockNullPen: WritePen(*h, 5, 0, 0); break;
        default: return false;
      }
      found = handles_.find(*h);
    }
    if (found == handles_.end()) return false;
    Record(kMetaSelectObject, {static_cast<std::uint16_t>(found->second)});
    if (fonts_.count(*h)) dc_.font = *h;
    return true;
  }
  bool Delete(const emf::Record& r) {
    auto h = r.U32(8);
    if (!h) return false;
    auto found = handles_.find(*h);
    if (found == handles_.end() || (*h & emf::kStockObject)) return false;
    Record(kMetaDeleteObject, {static_cast<std::uint16_t>(found->second)});
    slots_[static_cast<std::size_t>(found->second)] = false;
    handles_.erase(found);
    fonts_.erase(*h);
    if (dc_.font == *h) dc_.font.reset();
    return true;
  }

  // The text's characters, a pair of UTF-16 halves as one, with their
  // advances when the record has them; nothing when the record is short.
  std::optional<std::vector<TextCharacter>> TextCharacters(const emf::Record& r, bool& hasDx) {
    auto count = r.U32(44), offString = r.U32(48), offDx = r.U32(72);
    if (!count || !offString || !offDx) return std::nullopt;
    if (*count > 32767 || !r.Has(*offString, static_cast<std::size_t>(*count) * 2)) return std::nullopt;
    hasDx = *offDx != 0 && r.Has(*offDx, static_cast<std::size_t>(*count) * 4);
    std::vector<TextCharacter> text;
    for (std::uint32_t i = 0; i < *count; ++i) {
      const char16_t c = *r.U16(*offString + i * 2);
      const std::int64_t advance = hasDx ? *r.I32(*offDx + i * 4) : 0;
      if (c >= 0xDC00 && c <= 0xDFFF && i > 0) {
        text.back().units.push_back(c);
        text.back().advance += advance;
        continue;
      }
      text.push_back({std::u16string(1, c), advance, {}});
    }
    // Most texts are Western European: the other code pages are asked only
    // when one is not. A character beyond the 16-bit range (a pair of
    // halves, or a half alone) is in no code page, so it asks none; every
    // other unit may be in one, up to U+FFFF (full-width forms and the like).
    bool western = true;
    for (TextCharacter& c : text) {
      c.bytes[kWestern] = encoder_.Encode(kWestern, c.units);
      const bool half = c.units[0] >= 0xD800 && c.units[0] <= 0xDFFF;
      western = western && (c.bytes[kWestern] || half);
    }
    if (!western)
      for (TextCharacter& c : text)
        for (std::size_t page = kWestern + 1; page < kCodePages.size(); ++page)
          c.bytes[page] = encoder_.Encode(page, c.units);
    return text;
  }

  bool Text(const emf::Record& r) {
    auto x = r.I32(36), y = r.I32(40);
    auto options = r.U32(52);
    bool hasDx = false;
    auto text = TextCharacters(r, hasDx);
    if (!x || !y || !options || !text) return false;
    std::vector<std::uint16_t> rect;
    const std::uint16_t opts = Lo(*options) & 0x0006;  // opaque and clipped only
    if (opts) {
      auto l = r.I32(56), t = r.I32(60), rt = r.I32(64), b = r.I32(68);
      if (!l || !t || !rt || !b) return false;
      rect = {X(*l), X(*t), X(*rt), X(*b)};
    }
    auto font = dc_.font ? fonts_.find(*dc_.font) : fonts_.end();
    std::vector<TextRun> runs = SplitIntoRuns(*text);
    // Runs are placed by their advances; a text without them, or drawn at the
    // current position, or in a font that is not known, stays whole.
    if (runs.size() > 1 && (!hasDx || (dc_.textAlign & kAlignUpdateCp))) runs = {{runs[0].page, 0, text->size()}};
    if (font == fonts_.end()) runs = {{kWestern, 0, text->size()}};
    std::int64_t width = 0;
    for (const TextCharacter& c : *text) width += c.advance;
    const std::uint32_t align = dc_.textAlign & kAlignHorizontal;
    const double lead = align == kAlignCenter ? -width / 2.0 : align == kAlignRight ? -static_cast<double>(width) : 0;
    const double angle =
        font == fonts_.end() ? 0 : static_cast<std::int16_t>(font->second.params[2]) * std::numbers::pi / 1800;
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const TextRun& run = runs[i];
      std::int64_t runWidth = 0;
      for (std::size_t c = run.begin; c < run.end; ++c) runWidth += (*text)[c].advance;
      double along = 0;
      if (runs.size() > 1)
        along = lead + static_cast<double>(offset) +
                (align == kAlignCenter  ? runWidth / 2.0
                 : align == kAlignRight ? static_cast<double>(runWidth)
                                        : 0);
      const auto runX = *x + std::llround(along * std::cos(angle));
      const auto runY = *y - std::llround(along * std::sin(angle));
      // Only the first run fills the opaque box: a later one would wipe it.
      const std::uint16_t runOpts = i == 0 ? opts : static_cast<std::uint16_t>(opts & ~kTextOpaque);
      std::optional<int> charSetFont;
      if (run.page != kWestern) charSetFont = SelectCharSetFont(font->second, run.page);
      WriteTextRun(*text, run, hasDx, runX, runY, runOpts, rect);
      if (charSetFont) DropCharSetFont(*dc_.font, *charSetFont);
      offset += runWidth;
    }
    return true;
  }

  // The selected font again with the code page's character set, selected in
  // its place; its slot.
  int SelectCharSetFont(const WrittenFont& font, std::size_t page) {
    std::vector<std::uint8_t> tail = font.tail;
    tail[kCharSetByte] = kCodePages[page].charSet;
    const int slot = TakeSlot();
    Record(kMetaCreateFontIndirect, font.params, tail);
    Record(kMetaSelectObject, {static_cast<std::uint16_t>(slot)});
    return slot;
  }
  // The text's own font selected back, and the one made for a run deleted.
  void DropCharSetFont(std::uint32_t handle, int slot) {
    Record(kMetaSelectObject, {static_cast<std::uint16_t>(handles_.at(handle))});
    Record(kMetaDeleteObject, {static_cast<std::uint16_t>(slot)});
    slots_[static_cast<std::size_t>(slot)] = false;
  }

  // A run's characters in its code page ("?" for one no code page holds),
  // each character's advance on its first byte.
  void WriteTextRun(const std::vector<TextCharacter>& text, const TextRun& run, bool hasDx, std::int64_t x,
                    std::int64_t y, std::uint16_t opts, const std::vector<std::uint16_t>& rect) {
    std::vector<std::uint8_t> tail;
    std::vector<std::int64_t> dx;
    for (std::size_t i = run.begin; i < run.end; ++i) {
      const std::string bytes = text[i].bytes[run.page].value_or("?");
      tail.insert(tail.end(), bytes.begin(), bytes.end());
      dx.push_back(text[i].advance);
      dx.insert(dx.end(), bytes.size() - 1, 0);
    }
    std::vector<std::uint16_t> params{X(y), X(x), static_cast<std::uint16_t>(tail.size()), opts};
    if (opts) params.insert(params.end(), rect.begin(), rect.end());
    if (tail.size() % 2) tail.push_back(0);
    if (hasDx)
      for (std::int64_t advance : dx) {
        const std::uint16_t v = X(advance);
        tail.push_back(static_cast<std::uint8_t>(v));
        tail.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    Record(kMetaExtTextOut, params, tail);
  }

  // A device-independent bitmap inside the record: info header and bits.
  std::optional<std::vector<std::uint8_t>> Dib(const emf::Record& r, std::size_t fields) const {
    auto offBmi = r.U32(fields), cbBmi = r.U32(fields + 4), offBits = r.U32(fields + 8), cbBits = r.U32(fields + 12);
    if (!offBmi || !cbBmi || !offBits || !cbBits) return std::nullopt;
    if (!r.Has(*offBmi, *cbBmi) || !r.Has(*offBits, *cbBits) || *cbBmi < 40) return std::nullopt;
    std::vector<std::uint8_t> dib(r.Data() + *offBmi, r.Data() + *offBmi + *cbBmi);
    dib.insert(dib.end(), r.Data() + *offBits, r.Data() + *offBits + *cbBits);
    return dib;
  }
  void WriteStretchDib(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t srcX,
                       std::int32_t srcY, std::int32_t srcW, std::int32_t srcH, std::uint32_t rop,
                       const std::vector<std::uint8_t>& dib) {
    Record(kMetaStretchDib,
           {Lo(rop), Hi(rop), 0, Clamp16(srcH), Clamp16(srcW), Clamp16(srcY), Clamp16(srcX), X(h), X(w), X(y), X(x)},
           dib);
  }
  bool StretchDib(const emf::Record& r) {
    auto x = r.I32(24), y = r.I32(28), sx = r.I32(32), sy = r.I32(36), sw = r.I32(40), sh = r.I32(44), w = r.I32(72),
         h = r.I32(76);
    auto rop = r.U32(68);
    if (!x || !y || !sx || !sy || !sw || !sh || !rop || !w || !h) return false;
    auto dib = Dib(r, 48);
    if (!dib) return false;
    WriteStretchDib(*x, *y, *w, *h, *sx, *sy, *sw, *sh, *rop, *dib);
    return true;
  }
  // A transparent copy as the two copies a masked picture is drawn with: a
  // one-bit mask, white where the transparent colour lies and black elsewhere,
  // and-ed onto the page clears the picture's place but for the see-through
  // pixels; the picture with those pixels made black, or-ed over it, fills the
  // cleared place and leaves the rest of the page as it was.
  bool TransparentBlt(const emf::Record& r) {
    auto x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36), sx = r.I32(44), sy = r.I32(48), sw = r.I32(100),
         sh = r.I32(104);
    auto key = r.U32(40);
    if (!x || !y || !w || !h || !key || !sx || !sy || !sw || !sh) return false;
    auto dib = Dib(r, 84);
    if (!dib) return false;
    auto masked = MaskedDib::Split(*dib, *r.U32(88), *key & 0xFFFFFF);
    if (!masked) return false;
    WriteStretchDib(*x, *y, *w, *h, *sx, *sy, *sw, *sh, kSrcAnd, masked->mask);
    WriteStretchDib(*x, *y, *w, *h, *sx, *sy, *sw, *sh, kSrcPaint, masked->picture);
    return true;
  }

  double scale_ = 1;
  std::uint16_t inch_ = 96;
  std::uint16_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  std::vector<std::uint8_t> records_;
  std::uint32_t maxRecord_ = 0;
  std::vector<bool> slots_;
  std::map<std::uint32_t, int> handles_;
  std::map<std::uint32_t, WrittenFont> fonts_;
  DcState dc_;
  std::vector<DcState> savedDc_;
  CodePageEncoder encoder_;
};

}  // namespace

std::optional<WmfConversion> EmfToWmf(const std::vector<std::uint8_t>& emf) {
  const auto header = emf::ReadHeader(emf);
  if (!header) return std::nullopt;
  Converter converter(*header);
  converter.Prologue();
  emf::Reader reader(emf);
  while (auto record = reader.Next()) converter.Convert(*record);
  WmfConversion result;
  result.damaged = reader.Damaged();
  result.converted = converter.converted;
  result.skipped = converter.skipped;
  result.bytes = converter.Finish();
  return result;
}

}  // namespace vandrel
