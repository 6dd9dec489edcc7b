#include "platform/canvas/WmfWriter.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>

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
      case kSetTextAlign: ok = Simple(kMetaSetTextAlign, r.U32(8)); break;
      case kSetTextColor: ok = Colour(kMetaSetTextColor, r.U32(8)); break;
      case kSetBkColor: ok = Colour(kMetaSetBkColor, r.U32(8)); break;
      case kSaveDC: Record(kMetaSaveDC, {}); break;
      case kRestoreDC: {
        auto level = r.I32(8);
        ok = level.has_value();
        if (ok) Record(kMetaRestoreDC, {Clamp16(*level)});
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
    return true;
  }

  bool Text(const emf::Record& r) {
    auto x = r.I32(36), y = r.I32(40);
    auto count = r.U32(44), offString = r.U32(48), options = r.U32(52), offDx = r.U32(72);
    if (!x || !y || !count || !offString || !options || !offDx) return false;
    if (*count > 32767 || !r.Has(*offString, static_cast<std::size_t>(*count) * 2)) return false;
    std::vector<std::uint8_t> tail;
    for (std::uint32_t i = 0; i < *count; ++i) {
      const char16_t c = *r.U16(*offString + i * 2);
      // A character beyond the first plane is its two halves: one "?".
      if (c >= 0xDC00 && c <= 0xDFFF && i > 0) continue;
      tail.push_back(AnsiByte(c));
    }
    const bool hasDx = *offDx != 0 && r.Has(*offDx, static_cast<std::size_t>(*count) * 4);
    std::vector<std::int64_t> dx;
    if (hasDx) {
      for (std::uint32_t i = 0; i < *count; ++i) {
        const char16_t c = *r.U16(*offString + i * 2);
        const std::int64_t advance = *r.I32(*offDx + i * 4);
        if (c >= 0xDC00 && c <= 0xDFFF && i > 0)
          dx.back() += advance;
        else
          dx.push_back(advance);
      }
    }
    const std::uint16_t opts = Lo(*options) & 0x0006;  // opaque and clipped only
    std::vector<std::uint16_t> params{X(*y), X(*x), static_cast<std::uint16_t>(tail.size()), opts};
    if (opts) {
      auto l = r.I32(56), t = r.I32(60), rt = r.I32(64), b = r.I32(68);
      if (!l || !t || !rt || !b) return false;
      params.insert(params.end(), {X(*l), X(*t), X(*rt), X(*b)});
    }
    if (tail.size() % 2) tail.push_back(0);
    for (std::int64_t advance : dx) {
      const std::uint16_t v = X(advance);
      tail.push_back(static_cast<std::uint8_t>(v));
      tail.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    Record(kMetaExtTextOut, params, tail);
    return true;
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
  // The 16-bit form has no transparent copy: the picture is copied whole.
  bool TransparentBlt(const emf::Record& r) {
    auto x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36), sw = r.I32(100), sh = r.I32(104);
    if (!x || !y || !w || !h || !sw || !sh) return false;
    auto dib = Dib(r, 84);
    if (!dib) return false;
    WriteStretchDib(*x, *y, *w, *h, 0, 0, *sw, *sh, emf::kSrcCopy, *dib);
    return true;
  }

  double scale_ = 1;
  std::uint16_t inch_ = 96;
  std::uint16_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  std::vector<std::uint8_t> records_;
  std::uint32_t maxRecord_ = 0;
  std::vector<bool> slots_;
  std::map<std::uint32_t, int> handles_;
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
