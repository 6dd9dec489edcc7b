/*
 * Replays a recorded list of EMF drawing records on a canvas. The first PlayEmf checks the header,
 * then passes each record from the reader to a Player, which reads its fields and makes the
 * matching canvas calls until the list ends or a record proves damaged. The other two overloads
 * fit the recorded bounds into a target rectangle and then call the first: one sets a transform on
 * a QPainter, the other maps coordinates through a ScaledCanvas. Each overload saves the state of
 * its surface before drawing and restores it afterwards, so nothing the list sets stays behind.
 */
#include "platform/canvas/EmfPlayer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "platform/canvas/EmfRecords.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

namespace {

using emf::Record;

// Bounds the object table, whose size follows the largest handle used. Without it a damaged handle
// could ask for billions of slots.
constexpr std::uint32_t kMaxHandles = 0xFFFF;
// Coordinates of a damaged list are held to a range where sizes and sums of
// them cannot overflow.
constexpr std::int32_t kMaxCoord = 1 << 24;

std::int32_t Coord(std::int32_t v) { return std::clamp(v, -kMaxCoord, kMaxCoord); }
// An empty value passes through, so callers can clamp each field as they read it and test them all
// together afterwards.
std::optional<std::int32_t> Coord(std::optional<std::int32_t> v) {
  if (!v) return v;
  return Coord(*v);
}

using Object = std::variant<std::monostate, Pen, Brush, Font>;

// Plays the records of one list and keeps what outlasts a single record: the object table and the
// count of open saves. Handlers read and test their fields before touching the canvas, so a record
// that returns false has drawn nothing.
class Player {
 public:
  explicit Player(Canvas& canvas) : canvas_(canvas) {}

  // False when the record is damaged.
  bool Play(const Record& r, EmfPlayResult& result);
  // The canvas's save depth when playing began.
  void SetBaseDepth(int depth) { baseDepth_ = depth; }

 private:
  std::optional<Rect> RectAt(const Record& r, std::size_t offset) const;
  bool PointsAt(const Record& r, std::size_t countOffset, std::vector<Point>& points) const;
  // Damaged ends the playing of the list; Unsupported only skips the one record, because its data
  // is well formed but of a kind not decoded here.
  enum class DibResult { Ok, Unsupported, Damaged };
  DibResult Bitmap(const Record& r, std::size_t bmiField, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                   vandrel::Bitmap& bitmap, Rect& source) const;
  Object* Slot(std::uint32_t handle);
  void SelectObject(std::uint32_t handle);

  // One record kind each; false when the record is damaged.
  bool PlayPoly(const Record& r);
  bool PlaySetPixel(const Record& r);
  bool PlaySetting(const Record& r);
  bool PlayLine(const Record& r);
  bool PlayRect(const Record& r);
  bool PlayRoundRect(const Record& r);
  bool PlayRestoreDC(const Record& r, EmfPlayResult& result);
  bool PlaySelectObject(const Record& r);
  bool PlayDeleteObject(const Record& r);
  bool CreatePen(const Record& r);
  bool CreateBrush(const Record& r);
  bool CreateFont(const Record& r);
  bool PlayText(const Record& r);
  bool PlayClipRegion(const Record& r, EmfPlayResult& result);
  bool PlayStretchDIBits(const Record& r, EmfPlayResult& result);
  bool PlayTransparentBlt(const Record& r, EmfPlayResult& result);

  Canvas& canvas_;
  // Indexed by handle and grown on demand by Slot; std::monostate marks a free or deleted entry.
  std::vector<Object> objects_;
  int saves_ = 0;  // the list's own saves: it may not restore past them
  // Translates the list's absolute save levels into the canvas's: with a base depth of 3, the
  // list's level 1 is the canvas's level 4.
  int baseDepth_ = 0;
};

// Reads four consecutive 32-bit values in the order left, top, right, bottom. The edges are
// clamped but not sorted, so the result may be empty or reversed.
std::optional<Rect> Player::RectAt(const Record& r, std::size_t offset) const {
  auto l = r.I32(offset), t = r.I32(offset + 4), rt = r.I32(offset + 8), b = r.I32(offset + 12);
  if (!l || !t || !rt || !b) return std::nullopt;
  return Rect{Coord(*l), Coord(*t), Coord(*rt), Coord(*b)};
}

bool Player::PointsAt(const Record& r, std::size_t countOffset, std::vector<Point>& points) const {
  auto count = r.U32(countOffset);
  // Tests that all the points, 8 bytes each, lie in the record before the vector is resized. A
  // false count thus cannot cause a huge allocation, and the reads in the loop can be dereferenced
  // unchecked.
  if (!count || !r.Has(countOffset + 4, static_cast<std::size_t>(*count) * 8)) return false;
  points.resize(*count);
  for (std::uint32_t i = 0; i < *count; ++i)
    points[i] = {Coord(*r.I32(countOffset + 4 + 8 * i)), Coord(*r.I32(countOffset + 8 + 8 * i))};
  return true;
}

// The entry for a handle, or nullptr for 0 and for handles out of range; creating or deleting with
// such a handle then has no effect. Use the pointer at once, since a later call may resize the
// table and move its entries.
Object* Player::Slot(std::uint32_t handle) {
  if (handle == 0 || handle >= kMaxHandles) return nullptr;
  if (handle >= objects_.size()) objects_.resize(handle + 1);
  return &objects_[handle];
}

// Copies the object into the canvas state, so deleting or replacing the handle later leaves the
// current pen, brush or font as it is. Stock handles carry a flag bit and never reach the table;
// unlisted ones change nothing.
void Player::SelectObject(std::uint32_t handle) {
  if (handle & emf::kStockObject) {
    switch (handle) {
      case emf::kStockNullPen: canvas_.SetPen({0, 1, PenStyle::Clear}); break;
      case emf::kStockBlackPen: canvas_.SetPen({0, 1, PenStyle::Solid}); break;
      case emf::kStockNullBrush: canvas_.SetBrush({0, BrushStyle::Clear}); break;
      case emf::kStockWhiteBrush: canvas_.SetBrush({0xFFFFFF, BrushStyle::Solid}); break;
      case emf::kStockObject | 4: canvas_.SetBrush({0, BrushStyle::Solid}); break;        // black brush
      case emf::kStockObject | 6: canvas_.SetPen({0xFFFFFF, 1, PenStyle::Solid}); break;  // white pen
      default: break;
    }
    return;
  }
  // Looks the handle up directly instead of through Slot, so selecting an unknown handle does not
  // enlarge the table. A free entry matches none of the three types below and changes nothing.
  if (handle >= objects_.size()) return;
  const Object& o = objects_[handle];
  if (auto* pen = std::get_if<Pen>(&o)) canvas_.SetPen(*pen);
  if (auto* brush = std::get_if<Brush>(&o)) canvas_.SetBrush(*brush);
  if (auto* font = std::get_if<Font>(&o)) {
    Font f = *font;
    f.color = canvas_.GetFont().color;  // the text colour is state of its own
    canvas_.SetFont(f);
  }
}

// Decodes the picture embedded in a record. Four consecutive fields from bmiField give the offset
// and size of the bitmap header, then of the pixels, with offsets counted from the start of the
// record. The result is stored top row first, and source is returned in those same top-down
// coordinates.
Player::DibResult Player::Bitmap(const Record& r, std::size_t bmiField, int sourceX, int sourceY, int sourceWidth,
                                 int sourceHeight, vandrel::Bitmap& bitmap, Rect& source) const {
  auto offBmi = r.U32(bmiField), cbBmi = r.U32(bmiField + 4), offBits = r.U32(bmiField + 8),
       cbBits = r.U32(bmiField + 12);
  if (!offBmi || !cbBmi || !offBits || !cbBits) return DibResult::Damaged;
  // Both blocks must lie inside the record, because the pixel loop below reads through a raw
  // pointer without further checks. 40 bytes is the size of the basic bitmap header.
  if (*cbBmi < 40 || !r.Has(*offBmi, *cbBmi) || !r.Has(*offBits, *cbBits)) return DibResult::Damaged;
  auto size = r.U32(*offBmi);
  auto width = r.I32(*offBmi + 4), height = r.I32(*offBmi + 8);
  auto bitCount = r.U16(*offBmi + 14);
  auto compression = r.U32(*offBmi + 16);
  if (!size || *size < 40 || !width || !height || !bitCount || !compression) return DibResult::Damaged;
  if (*compression != 0 || (*bitCount != 24 && *bitCount != 32)) return DibResult::Unsupported;
  // Bounding the height from below before it is negated also keeps the negation from overflowing.
  // A negative height is legal and means the rows run from the top down.
  if (*width <= 0 || *width > 0x8000 || *height == 0 || *height < -0x8000 || *height > 0x8000)
    return DibResult::Unsupported;
  const int w = *width, h = *height < 0 ? -*height : *height;
  const bool bottomUp = *height > 0;
  const std::size_t bytesPerPixel = *bitCount / 8;
  // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits take 9 bytes and occupy 12.
  const std::size_t stride = (static_cast<std::size_t>(w) * bytesPerPixel + 3) & ~static_cast<std::size_t>(3);
  // Tested before the bitmap is allocated, and keeps every row read below within the pixel block.
  if (stride * static_cast<std::size_t>(h) > *cbBits) return DibResult::Unsupported;
  bitmap = vandrel::Bitmap(w, h);
  const std::uint8_t* bits = r.Data() + *offBits;
  for (int y = 0; y < h; ++y) {
    // In a bottom-up picture the last stored row is the top one, so y = 0 reads row h - 1.
    const std::uint8_t* row = bits + stride * static_cast<std::size_t>(bottomUp ? h - 1 - y : y);
    auto* line = reinterpret_cast<QRgb*>(bitmap.Image().scanLine(y));
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = row + bytesPerPixel * static_cast<std::size_t>(x);
      // Pixels are stored blue, green, red. The fourth byte of a 32-bit pixel is ignored and qRgb
      // sets full alpha, so the picture is opaque.
      line[x] = qRgb(p[2], p[1], p[0]);
    }
  }
  // For a bottom-up picture sourceY counts from the bottom edge. With h = 100, sourceY = 10 and
  // sourceHeight = 30, the part begins at row 60 from the top.
  int top = bottomUp ? h - sourceY - sourceHeight : sourceY;
  source = {sourceX, top, sourceX + sourceWidth, top + sourceHeight};
  return DibResult::Ok;
}

bool Player::Play(const Record& r, EmfPlayResult& result) {
  // Counted in advance; the default case below takes the count back for an unknown record, and
  // PlayEmf does so for a damaged one.
  ++result.played;
  switch (r.Type()) {
    case emf::kHeader:
    case emf::kEof: return true;
    case emf::kPolygon:
    case emf::kPolyline: return PlayPoly(r);
    case emf::kSetPixelV: return PlaySetPixel(r);
    case emf::kSetBkMode:
    case emf::kSetPolyFillMode:
    case emf::kSetTextAlign:
    case emf::kSetTextColor:
    case emf::kSetBkColor: return PlaySetting(r);
    case emf::kMoveToEx:
    case emf::kLineTo: return PlayLine(r);
    case emf::kExcludeClipRect:
    case emf::kIntersectClipRect:
    case emf::kRectangle:
    case emf::kEllipse: return PlayRect(r);
    case emf::kRoundRect: return PlayRoundRect(r);
    case emf::kSaveDC:
      canvas_.Save();
      // Kept in step with the canvas so that PlayRestoreDC can tell the list's own saves from
      // those made before it.
      ++saves_;
      return true;
    case emf::kRestoreDC: return PlayRestoreDC(r, result);
    case emf::kSelectObject: return PlaySelectObject(r);
    case emf::kDeleteObject: return PlayDeleteObject(r);
    case emf::kCreatePen: return CreatePen(r);
    case emf::kCreateBrushIndirect: return CreateBrush(r);
    case emf::kExtCreateFontIndirectW: return CreateFont(r);
    case emf::kExtTextOutW: return PlayText(r);
    case emf::kExtSelectClipRgn: return PlayClipRegion(r, result);
    case emf::kStretchDIBits: return PlayStretchDIBits(r, result);
    case emf::kTransparentBlt: return PlayTransparentBlt(r, result);
    default:
      --result.played;
      ++result.skipped;
      return true;
  }
}

// A polygon or a polyline through the record's points.
bool Player::PlayPoly(const Record& r) {
  std::vector<Point> points;
  // The point count stands at byte 24, with the points directly after it from byte 28.
  if (!PointsAt(r, 24, points)) return false;
  if (r.Type() == emf::kPolygon) {
    canvas_.Polygon(points);
  } else {
    canvas_.Polyline(points);
  }
  return true;
}

bool Player::PlaySetPixel(const Record& r) {
  auto x = Coord(r.I32(8)), y = Coord(r.I32(12));
  auto c = r.U32(16);
  if (!x || !y || !c) return false;
  canvas_.SetPixel(*x, *y, *c & 0xFFFFFF);
  return true;
}

// One of the settings a record gives as a single value.
bool Player::PlaySetting(const Record& r) {
  auto v = r.U32(8);
  if (!v) return false;
  // Only 1 means transparent and any other value counts as opaque. In the same way only 2 selects
  // winding below, and everything else alternate.
  if (r.Type() == emf::kSetBkMode) canvas_.SetBkMode(*v == 1 ? BkMode::Transparent : BkMode::Opaque);
  if (r.Type() == emf::kSetPolyFillMode)
    canvas_.SetPolyFillMode(*v == 2 ? PolyFillMode::Winding : PolyFillMode::Alternate);
  if (r.Type() == emf::kSetTextAlign) canvas_.SetTextAlign(static_cast<int>(*v));
  if (r.Type() == emf::kSetBkColor) canvas_.SetBkColor(*v & 0xFFFFFF);
  if (r.Type() == emf::kSetTextColor) {
    // The canvas keeps the text colour inside its font, so the colour is changed on a copy and the
    // rest of the font is set back unaltered.
    Font f = canvas_.GetFont();
    f.color = *v & 0xFFFFFF;
    canvas_.SetFont(f);
  }
  return true;
}

bool Player::PlayLine(const Record& r) {
  auto x = Coord(r.I32(8)), y = Coord(r.I32(12));
  if (!x || !y) return false;
  if (r.Type() == emf::kMoveToEx) {
    canvas_.MoveTo(*x, *y);
  } else {
    canvas_.LineTo(*x, *y);
  }
  return true;
}

// A clip rectangle, a rectangle or an ellipse.
bool Player::PlayRect(const Record& r) {
  auto rect = RectAt(r, 8);
  if (!rect) return false;
  if (r.Type() == emf::kExcludeClipRect) canvas_.ExcludeClipRect(*rect);
  if (r.Type() == emf::kIntersectClipRect) canvas_.IntersectClipRect(*rect);
  if (r.Type() == emf::kRectangle) canvas_.Rectangle(*rect);
  if (r.Type() == emf::kEllipse) canvas_.Ellipse(*rect);
  return true;
}

bool Player::PlayRoundRect(const Record& r) {
  auto rect = RectAt(r, 8);
  // The corner width and height follow the rectangle, which takes bytes 8 to 23.
  auto cx = Coord(r.I32(24)), cy = Coord(r.I32(28));
  if (!rect || !cx || !cy) return false;
  canvas_.RoundRect(*rect, *cx, *cy);
  return true;
}

// A negative argument counts back from the latest save, a positive one names a level counted from
// the list's first save. Zero, or a level the list has not saved, is skipped; otherwise the list
// could undo the save PlayEmf made around it.
bool Player::PlayRestoreDC(const Record& r, EmfPlayResult& result) {
  auto v = r.I32(8);
  if (!v) return false;
  // Compared without negating: the argument may be the smallest integer.
  if (*v < 0 && *v >= -saves_) {
    canvas_.Restore(*v);
    // With three saves open, -2 drops two of them and leaves one.
    saves_ += *v;
  } else if (*v > 0 && *v <= saves_) {
    canvas_.Restore(baseDepth_ + *v);
    // Restoring a level also removes it: with three saves open, level 2 leaves only level 1, so
    // the count becomes 1.
    saves_ = *v - 1;
  } else {
    ++result.skipped;
  }
  return true;
}

bool Player::PlaySelectObject(const Record& r) {
  auto h = r.U32(8);
  if (!h) return false;
  SelectObject(*h);
  return true;
}

bool Player::PlayDeleteObject(const Record& r) {
  auto h = r.U32(8);
  if (!h) return false;
  if (Object* o = Slot(*h)) *o = std::monostate{};
  return true;
}

bool Player::CreatePen(const Record& r) {
  auto h = r.U32(8), style = r.U32(12), color = r.U32(24);
  auto width = r.I32(16);
  if (!h || !style || !width || !color) return false;
  Pen pen;
  // The low four bits hold the line style and higher bits are dropped. Values above 6 have no
  // PenStyle, so they become solid instead of being cast to an unnamed value.
  pen.style = (*style & 0xF) <= 6 ? static_cast<PenStyle>(*style & 0xF) : PenStyle::Solid;
  pen.width = std::clamp(*width, 0, 0x7FFF);
  pen.color = *color & 0xFFFFFF;
  // A handle already in use is simply overwritten, whatever type of object it held.
  if (Object* o = Slot(*h)) *o = pen;
  return true;
}

bool Player::CreateBrush(const Record& r) {
  auto h = r.U32(8), style = r.U32(12), color = r.U32(16), hatch = r.U32(20);
  if (!h || !style || !color || !hatch) return false;
  Brush brush;
  brush.color = *color & 0xFFFFFF;
  // Style 1 is an empty brush and style 2 a hatched one. The hatch numbers 0 to 5 follow the order
  // of BrushStyle from Horizontal on, so hatch 3 gives BDiagonal; reordering that enum would break
  // this. Any other style is drawn solid.
  if (*style == 1) {
    brush.style = BrushStyle::Clear;
  } else if (*style == 2 && *hatch <= 5) {
    brush.style = static_cast<BrushStyle>(static_cast<int>(BrushStyle::Horizontal) + static_cast<int>(*hatch));
  } else {
    brush.style = BrushStyle::Solid;
  }
  if (Object* o = Slot(*h)) *o = brush;
  return true;
}

bool Player::CreateFont(const Record& r) {
  auto h = r.U32(8);
  auto height = r.I32(12), escapement = r.I32(20), weight = r.I32(28);
  // The font description occupies the 92 bytes from 12 to 103. Testing them once here lets the
  // single bytes and the face name below be dereferenced without checks.
  if (!h || !height || !escapement || !weight || !r.Has(12, 92)) return false;
  Font font;
  // The clamp is symmetrical because the sign matters: negative is an em height, positive a cell
  // height.
  font.height = std::clamp(*height, -0x7FFF, 0x7FFF);
  font.escapement = *escapement % 3600;
  font.weight = std::clamp(*weight, 0, 1000);
  font.italic = *r.U8(32) != 0;
  font.underline = *r.U8(33) != 0;
  font.strikeOut = *r.U8(34) != 0;
  font.charSet = *r.U8(35);
  // Only the two lowest bits give the pitch; the font family in the higher bits is dropped.
  font.pitch = *r.U8(39) & 3;
  std::u16string face;
  // The name ends at the first zero, or after all 32 units if there is none.
  for (std::size_t i = 0; i < 32; ++i) {
    char16_t c = *r.U16(40 + 2 * i);
    if (c == 0) break;
    face += c;
  }
  font.name = emf::Utf16ToUtf8(face);
  if (Object* o = Slot(*h)) *o = font;
  return true;
}

bool Player::PlayText(const Record& r) {
  auto x = Coord(r.I32(36)), y = Coord(r.I32(40));
  auto count = r.U32(44), offString = r.U32(48), options = r.U32(52);
  auto rect = RectAt(r, 56);
  if (!x || !y || !count || !offString || !options || !rect) return false;
  // The string's offset counts from the start of the record. The test precedes the allocation, so
  // the text is never sized by a count that the record cannot back.
  if (!r.Has(*offString, static_cast<std::size_t>(*count) * 2)) return false;
  std::u16string text(*count, u'\0');
  for (std::uint32_t i = 0; i < *count; ++i) text[i] = *r.U16(*offString + 2 * i);
  if (*options & 2) {  // opaque: the rectangle in the background colour first
    // FillRect paints with the current brush, so the list's brush is set aside and put back;
    // shapes recorded after the text still need it.
    Brush saved = canvas_.GetBrush();
    canvas_.SetBrush({canvas_.BkColor(), BrushStyle::Solid});
    canvas_.FillRect(*rect);
    canvas_.SetBrush(saved);
  }
  canvas_.TextOut(*x, *y, emf::Utf16ToUtf8(text));
  return true;
}

bool Player::PlayClipRegion(const Record& r, EmfPlayResult& result) {
  auto cb = r.U32(8), mode = r.U32(12);
  if (!cb || !mode) return false;
  // No region data together with the copy mode means that the clip is removed. The other modes
  // have nothing to combine and are skipped.
  if (*cb == 0) {
    if (*mode == emf::kRgnCopy) {
      canvas_.ResetClip();
    } else {
      ++result.skipped;
    }
    return true;
  }
  // The region data starts at byte 16 with a header of 32 bytes, so the rectangles begin at byte
  // 48. Requiring 32 here also keeps the subtraction below from wrapping.
  if (!r.Has(16, *cb) || *cb < 32) return false;
  auto count = r.U32(24);
  // The rectangles must fit both the record and the stated data size: a size of 64 leaves 32 bytes
  // after the header, enough for two.
  if (!count || !r.Has(48, static_cast<std::size_t>(*count) * 16) || static_cast<std::size_t>(*count) * 16 > *cb - 32)
    return false;
  Region region;
  for (std::uint32_t i = 0; i < *count; ++i) region.rects.push_back(*RectAt(r, 48 + 16 * i));
  if (*mode == emf::kRgnCopy) {
    canvas_.SelectClipRegion(&region);
  } else if (*mode == 1 && region.rects.size() == 1) {  // and, with one rectangle
    canvas_.IntersectClipRect(region.rects[0]);
  } else if (*mode == 4 && region.rects.size() == 1) {  // diff, with one rectangle
    canvas_.ExcludeClipRect(region.rects[0]);
  } else {
    ++result.skipped;
  }
  return true;
}

bool Player::PlayStretchDIBits(const Record& r, EmfPlayResult& result) {
  auto xd = Coord(r.I32(24)), yd = Coord(r.I32(28)), xs = Coord(r.I32(32)), ys = Coord(r.I32(36)),
       cxs = Coord(r.I32(40)), cys = Coord(r.I32(44)), cxd = Coord(r.I32(72)), cyd = Coord(r.I32(76));
  auto rop = r.U32(68);
  if (!xd || !yd || !xs || !ys || !cxs || !cys || !cxd || !cyd || !rop) return false;
  vandrel::Bitmap bitmap;
  Rect source;
  // Decoded before the raster operation is looked at, so damaged picture data is reported even in
  // a record that would be skipped.
  DibResult dib = Bitmap(r, 48, *xs, *ys, *cxs, *cys, bitmap, source);
  if (dib == DibResult::Damaged) return false;
  if (*rop != emf::kSrcCopy || dib == DibResult::Unsupported) {
    ++result.skipped;
    return true;
  }
  // Position and size are each clamped to 1 << 24, so their sum stays far inside the range of int.
  canvas_.StretchDraw({*xd, *yd, *xd + *cxd, *yd + *cyd}, bitmap, source);
  return true;
}

bool Player::PlayTransparentBlt(const Record& r, EmfPlayResult& result) {
  auto xd = Coord(r.I32(24)), yd = Coord(r.I32(28)), cxd = Coord(r.I32(32)), cyd = Coord(r.I32(36)),
       xs = Coord(r.I32(44)), ys = Coord(r.I32(48)), cxs = Coord(r.I32(100)), cys = Coord(r.I32(104));
  auto color = r.U32(40);
  if (!xd || !yd || !cxd || !cyd || !xs || !ys || !cxs || !cys || !color) return false;
  vandrel::Bitmap bitmap;
  Rect source;
  // The picture's four offset and size fields start at byte 84 in this record, and the size of the
  // source part follows them at 100 and 104.
  DibResult dib = Bitmap(r, 84, *xs, *ys, *cxs, *cys, bitmap, source);
  if (dib == DibResult::Damaged) return false;
  if (dib == DibResult::Unsupported) {
    ++result.skipped;
    return true;
  }
  canvas_.DrawTransparent({*xd, *yd, *xd + *cxd, *yd + *cyd}, bitmap, source, *color & 0xFFFFFF);
  return true;
}

}  // namespace

EmfPlayResult PlayEmf(const std::vector<std::uint8_t>& bytes, Canvas& canvas) {
  EmfPlayResult result;
  if (!emf::ReadHeader(bytes)) return result;
  result.validHeader = true;
  Player player(canvas);
  emf::Reader reader(bytes);
  const int depth = canvas.Save();  // the list's own saves and clips end with it
  player.SetBaseDepth(depth);
  while (auto record = reader.Next()) {
    if (!player.Play(*record, result)) {
      // Play had already counted the failing record. What was drawn before it stays on the canvas.
      --result.played;
      result.damaged = true;
      break;
    }
  }
  // The loop also ends when the reader gives no further record, so the reader is asked whether it
  // stopped because of damage.
  if (reader.Damaged()) result.damaged = true;
  // Restoring by absolute level also drops saves the list left open: with depth 1 and two unclosed
  // saves, the canvas goes from level 3 back to its state before level 1.
  canvas.Restore(depth);
  return result;
}

EmfPlayResult PlayEmf(const std::vector<std::uint8_t>& bytes, QPainter& painter, const QRectF& target) {
  auto header = emf::ReadHeader(bytes);
  if (!header) return {};
  // The bounds include their last row and column, hence the 1: from 0 to 99 is 100 units.
  // Converting to double first keeps extreme bounds from overflowing.
  const double sourceWidth = static_cast<double>(header->boundsRight) - header->boundsLeft + 1;
  const double sourceHeight = static_cast<double>(header->boundsBottom) - header->boundsTop + 1;
  if (sourceWidth <= 0 || sourceHeight <= 0 || target.isEmpty()) return {true, false, 0, 0};
  painter.save();
  painter.setClipRect(target, Qt::IntersectClip);
  // Painter transforms act on a point in reverse order of these calls. With bounds from 10 to 109
  // and a target 200 wide at 50, x = 60 becomes 50 after the last call's shift, 100 when scaled,
  // and 150 on the page.
  painter.translate(target.left(), target.top());
  painter.scale(target.width() / sourceWidth, target.height() / sourceHeight);
  painter.translate(-static_cast<double>(header->boundsLeft), -static_cast<double>(header->boundsTop));
  EmfPlayResult result;
  {
    // Pixels per inch from the recording device's size in pixels and millimetres: 1920 pixels over
    // 508 mm give 96. The same 96 stands in when the millimetres are not positive.
    double dpiX = header->millimetresWidth > 0 ? header->deviceWidth * 25.4 / header->millimetresWidth : 96;
    double dpiY = header->millimetresHeight > 0 ? header->deviceHeight * 25.4 / header->millimetresHeight : 96;
    QtCanvas canvas(&painter, dpiX, dpiY);
    result = PlayEmf(bytes, canvas);
  }
  painter.restore();
  return result;
}

namespace {

// A canvas that hands every call on to another, with coordinates mapped by a
// scale and an offset: the recorded page drawn into a rectangle of a page.
class ScaledCanvas : public Canvas {
 public:
  // Keeps only a reference, so the target must outlive this canvas. SetBounds has to be called
  // before playing, because clip regions are cut to those bounds.
  ScaledCanvas(Canvas& target, double sx, double sy, double ox, double oy)
      : target_(target), sx_(sx), sy_(sy), ox_(ox), oy_(oy) {}

  Color GetPixel(int, int) const override { return kColorNone; }
  Size TextExtent(const std::string& utf8) const override {
    // The target must hold the list's scaled font before it measures; the result is then divided
    // by the scale to return to list units.
    Apply();
    const Size size = target_.TextExtent(utf8);
    return {Unscale(size.cx, sx_), Unscale(size.cy, sy_)};
  }
  FontMetrics GetFontMetrics() const override {
    Apply();
    FontMetrics m = target_.GetFontMetrics();
    m.ascent = Unscale(m.ascent, sy_);
    m.descent = Unscale(m.descent, sy_);
    m.height = Unscale(m.height, sy_);
    m.internalLeading = Unscale(m.internalLeading, sy_);
    m.averageCharWidth = Unscale(m.averageCharWidth, sx_);
    return m;
  }
  void IntersectClipRect(const Rect& rect) override { target_.IntersectClipRect(Map(rect)); }
  void ExcludeClipRect(const Rect& rect) override { target_.ExcludeClipRect(Map(rect)); }
  void SelectClipRegion(const Region* region) override {
    // The list's clip never reaches outside the target rectangle.
    Region mapped;
    if (region)
      for (const Rect& r : region->rects) mapped.rects.push_back(Map(r));
    // With no region this is the whole clip, so removing the clip inside the list still confines
    // drawing to the bounds. With a region, the cut-down one selected below replaces it.
    target_.SelectClipRegion(&outer_);
    if (region) {
      Region inside;
      for (const Rect& r : mapped.rects) {
        Rect c{std::max(r.left, bounds_.left), std::max(r.top, bounds_.top), std::min(r.right, bounds_.right),
               std::min(r.bottom, bounds_.bottom)};
        if (!c.IsEmpty()) inside.rects.push_back(c);
      }
      // When no part lies within the bounds, a rectangle of zero size is passed on, so the target
      // never gets a region without rectangles.
      if (inside.rects.empty()) inside.rects.push_back({bounds_.left, bounds_.top, bounds_.left, bounds_.top});
      target_.SelectClipRegion(&inside);
    }
  }
  // Counts list units per inch: at a scale of 0.5 a 300 dpi target holds 600 of them.
  double PixelsPerInchX() const override { return target_.PixelsPerInchX() / (sx_ > 0 ? sx_ : 1); }
  double PixelsPerInchY() const override { return target_.PixelsPerInchY() / (sy_ > 0 ? sy_ : 1); }

  void SetBounds(const Rect& bounds) {
    bounds_ = bounds;
    outer_.rects = {bounds};
  }

 protected:
  void DoLine(Point from, Point to) override {
    Apply();
    target_.MoveTo(MapX(from.x), MapY(from.y));
    target_.LineTo(MapX(to.x), MapY(to.y));
  }
  void DoPolyline(const std::vector<Point>& points) override {
    Apply();
    target_.Polyline(Map(points));
  }
  void DoPolygon(const std::vector<Point>& points) override {
    Apply();
    target_.Polygon(Map(points));
  }
  void DoRectangle(const Rect& rect) override {
    Apply();
    target_.Rectangle(Map(rect));
  }
  void DoFillRect(const Rect& rect) override {
    Apply();
    target_.FillRect(Map(rect));
  }
  void DoEllipse(const Rect& rect) override {
    Apply();
    target_.Ellipse(Map(rect));
  }
  void DoRoundRect(const Rect& rect, int cornerWidth, int cornerHeight) override {
    Apply();
    target_.RoundRect(Map(rect), Scale(cornerWidth, sx_), Scale(cornerHeight, sy_));
  }
  void DoSetPixel(int x, int y, Color color) override { target_.SetPixel(MapX(x), MapY(y), color); }
  void DoTextOut(int x, int y, const std::string& utf8) override {
    Apply();
    target_.TextOut(MapX(x), MapY(y), utf8);
  }
  // Saves are mirrored because clips are set directly on the target and must be undone there.
  // Pens, fonts and the like are restored in this canvas's own state and reach the target with the
  // next Apply.
  void DoSave() override { target_.Save(); }
  void DoRestore(int levels) override { target_.Restore(-levels); }
  void DoStretchDraw(const Rect& dest, const Bitmap& bitmap, const Rect& source, bool transparent,
                     Color transparentColor) override {
    if (transparent)
      target_.DrawTransparent(Map(dest), bitmap, source, transparentColor);
    else
      target_.StretchDraw(Map(dest), bitmap, source);
  }

 private:
  // Clamping to a billion before rounding keeps the result within int.
  static int Scale(int v, double s) { return static_cast<int>(std::lround(std::clamp(v * s, -1e9, 1e9))); }
  static int Unscale(int v, double s) { return s > 0 ? static_cast<int>(std::lround(v / s)) : v; }
  int MapX(int x) const { return static_cast<int>(std::lround(std::clamp(ox_ + x * sx_, -1e9, 1e9))); }
  int MapY(int y) const { return static_cast<int>(std::lround(std::clamp(oy_ + y * sy_, -1e9, 1e9))); }
  // Maps the edges and not the width, so rectangles that touch still touch after rounding. At
  // scale 1.5 without offset, 0 to 3 and 3 to 6 become 0 to 5 and 5 to 9.
  Rect Map(const Rect& r) const { return {MapX(r.left), MapY(r.top), MapX(r.right), MapY(r.bottom)}; }
  std::vector<Point> Map(const std::vector<Point>& points) const {
    std::vector<Point> out;
    out.reserve(points.size());
    for (const Point& p : points) out.push_back({MapX(p.x), MapY(p.y)});
    return out;
  }
  // The drawing state of the list, scaled, on the target.
  void Apply() const {
    const State& s = CurrentState();
    Pen pen = s.pen;
    // Widths 0 and 1 pass unscaled. Wider pens follow the vertical scale but never fall below 1:
    // width 4 at scale 0.1 rounds to 0 and is raised to 1.
    if (pen.width > 1) pen.width = std::max(1, Scale(pen.width, sy_));
    target_.SetPen(pen);
    target_.SetBrush(s.brush);
    Font font = s.font;
    // The sign is kept and the size held to at least 1, because a height rounded to 0 would select
    // the default size. At scale 0.02, -11 becomes -1.
    font.height = font.height == 0 ? 0 : (font.height < 0 ? -1 : 1) * std::max(1, Scale(std::abs(font.height), sy_));
    target_.SetFont(font);
    target_.SetTextAlign(s.textAlign);
    target_.SetBkMode(s.bkMode);
    target_.SetBkColor(s.bkColor);
    target_.SetPolyFillMode(s.polyFillMode);
  }

  Canvas& target_;
  double sx_, sy_, ox_, oy_;
  Rect bounds_;
  Region outer_;
};

}  // namespace

EmfPlayResult PlayEmf(const std::vector<std::uint8_t>& bytes, Canvas& canvas, const Rect& target) {
  auto header = emf::ReadHeader(bytes);
  if (!header) return {};
  const double sourceWidth = static_cast<double>(header->boundsRight) - header->boundsLeft + 1;
  const double sourceHeight = static_cast<double>(header->boundsBottom) - header->boundsTop + 1;
  const Rect rect = target.Normalized();
  if (sourceWidth <= 0 || sourceHeight <= 0 || rect.IsEmpty()) return {true, false, 0, 0};
  const double sx = rect.Width() / sourceWidth;
  const double sy = rect.Height() / sourceHeight;
  // Apply overwrites the caller's pen, brush, font and text settings on this canvas; the matching
  // Restore brings them back along with the clip.
  const int depth = canvas.Save();
  canvas.IntersectClipRect(rect);
  EmfPlayResult result;
  {
    // The offsets make the corner of the recorded bounds land on the corner of the target: with
    // boundsLeft 10, a scale of 2 and rect.left 50, the offset is 30 and x = 10 maps to 50.
    ScaledCanvas scaled(canvas, sx, sy, rect.left - header->boundsLeft * sx, rect.top - header->boundsTop * sy);
    scaled.SetBounds(rect);
    result = PlayEmf(bytes, scaled);
  }
  canvas.Restore(depth);
  return result;
}

}  // namespace vandrel
