/*
 * Turns canvas calls into metafile records appended to one byte buffer. The constructor writes the
 * header with its totals at zero, drawing calls append their records, and Finish adds the end
 * record and fills the totals in. Before a drawing record is begun, the Sync methods compare what
 * it needs with file_, which mirrors what the records so far have selected, and write only the
 * differences. They have to run first because the writer holds one open record at a time.
 */
#include "platform/canvas/EmfRecorder.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

namespace {

std::uint32_t PenStyleCode(PenStyle style) { return static_cast<std::uint32_t>(style); }

// Hatch codes count from Horizontal, which gives 0, so the hatch styles have to stay consecutive
// in BrushStyle and in the order of the file's codes.
void BrushCodes(const Brush& brush, std::uint32_t& style, std::uint32_t& hatch) {
  hatch = 0;
  switch (brush.style) {
    case BrushStyle::Solid: style = 0; break;
    case BrushStyle::Clear: style = 1; break;
    default:
      style = 2;
      hatch = static_cast<std::uint32_t>(brush.style) - static_cast<std::uint32_t>(BrushStyle::Horizontal);
      break;
  }
}

// Needs at least one point, since the first seeds the result. Right and bottom are the largest
// coordinates themselves, not one beyond: (3,4) and (1,9) give 1,4,3,9.
Rect BoundsOf(const std::vector<Point>& points) {
  Rect r{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const Point& p : points) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

}  // namespace

// A size below 1 becomes 1 and a resolution that is not positive becomes 96, so the divisions
// below are defined. Finish patches some of these fields by fixed offset, so adding or dropping a
// field before them breaks it.
EmfRecorder::EmfRecorder(int width, int height, double dpiX, double dpiY)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      dpiX_(dpiX > 0 ? dpiX : 96),
      dpiY_(dpiY > 0 ? dpiY : 96) {
  Begin(emf::kHeader);
  // Bounds in device units (inclusive) and frame in 0.01 mm.
  RectFields({0, 0, width_ - 1, height_ - 1});
  // 96 units at 96 dpi are one inch: 2540 here, 25 in the rounded millimetre field and 25400 in
  // the micrometre field.
  RectFields({0, 0, static_cast<int>(std::lround(width_ * 2540.0 / dpiX_)),
              static_cast<int>(std::lround(height_ * 2540.0 / dpiY_))});
  w_.U32(emf::kSignature);
  w_.U32(0x10000);  // version
  w_.U32(0);        // total bytes, set by Finish
  w_.U32(0);        // records, set by Finish
  w_.U16(0);        // handles, set by Finish
  w_.U16(0);
  w_.U32(0);  // no description
  w_.U32(0);
  w_.U32(0);  // no palette
  w_.I32(width_);
  w_.I32(height_);
  w_.I32(std::max(1, static_cast<int>(std::lround(width_ * 25.4 / dpiX_))));
  w_.I32(std::max(1, static_cast<int>(std::lround(height_ * 25.4 / dpiY_))));
  w_.U32(0);  // no pixel format
  w_.U32(0);
  w_.U32(0);  // not OpenGL
  w_.I32(static_cast<int>(std::lround(width_ * 25400.0 / dpiX_)));
  w_.I32(static_cast<int>(std::lround(height_ * 25400.0 / dpiY_)));
  End();
}

void EmfRecorder::Begin(std::uint32_t type) { w_.Begin(type); }

void EmfRecorder::End() {
  w_.End();
  ++records_;
}

void EmfRecorder::RectFields(const Rect& r) {
  w_.I32(r.left);
  w_.I32(r.top);
  w_.I32(r.right);
  w_.I32(r.bottom);
}

// The end record is written before the totals are taken, so that both include it. A second call
// returns an empty list.
std::vector<std::uint8_t> EmfRecorder::Finish() {
  if (finished_) return {};
  Begin(emf::kEof);
  w_.U32(0);
  w_.U32(16);
  w_.U32(20);
  End();
  // Takes offsets from the start of the buffer, where the header lies; the writer's PatchU32
  // counts from the record begun last and cannot reach back.
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(48, static_cast<std::uint32_t>(bytes_.size()));
  put32(52, static_cast<std::uint32_t>(records_));
  // Handles start at 1 and entry 0 is reserved, so nextHandle_ is also the table size: after
  // handles 1 to 3 it is 4. The field has 16 bits, hence the cap.
  std::uint32_t handles = std::min<std::uint32_t>(nextHandle_, 0xFFFF);
  bytes_[56] = static_cast<std::uint8_t>(handles);
  bytes_[57] = static_cast<std::uint8_t>(handles >> 8);
  finished_ = true;
  return std::move(bytes_);
}

std::uint32_t EmfRecorder::NewHandle() { return nextHandle_++; }

namespace {
// Distinct objects kept per kind before old ones are deleted, so that the
// handle table stays small whatever a page draws.
constexpr std::size_t kObjectsPerKind = 64;
}  // namespace

// Saved states count as well as the present one: DoRestore can bring back an object selected
// before a save, and deleting it would leave the restored state with a dead handle.
bool EmfRecorder::InUse(std::uint32_t handle) const {
  auto uses = [&](const FileState& s) { return s.pen == handle || s.brush == handle || s.font == handle; };
  if (uses(file_)) return true;
  for (const FileState& s : savedFile_)
    if (uses(s)) return true;
  return false;
}

// Objects are appended as they are created, so the scan from the front meets the oldest first. If
// all of them are in use, a fresh handle is issued and the cache grows past its limit. This may
// write a delete record, so callers take the handle before they begin their create record.
template <typename Cache>
std::uint32_t EmfRecorder::TakeHandle(Cache& cache) {
  if (cache.size() >= kObjectsPerKind) {
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (InUse(it->handle)) continue;
      std::uint32_t handle = it->handle;
      cache.erase(it);
      Begin(emf::kDeleteObject);
      w_.U32(handle);
      End();
      return handle;
    }
  }
  return NewHandle();
}

void EmfRecorder::Select(std::uint32_t& current, std::uint32_t handle) {
  if (current == handle) return;
  Begin(emf::kSelectObject);
  w_.U32(handle);
  End();
  current = handle;
}

void EmfRecorder::SyncPen(const Pen& pen) {
  // A clear pen is a stock object, which needs no create record and takes no place in the cache.
  if (pen.style == PenStyle::Clear) return Select(file_.pen, emf::kStockNullPen);
  for (const PenObject& p : pens_)
    if (p.pen == pen) return Select(file_.pen, p.handle);
  std::uint32_t h = TakeHandle(pens_);
  Begin(emf::kCreatePen);
  w_.U32(h);
  w_.U32(PenStyleCode(pen.style));
  w_.I32(std::max(pen.width, 0));
  w_.I32(0);
  w_.U32(ColorToRGB(pen.color) & 0xFFFFFF);
  End();
  pens_.push_back({pen, h});
  Select(file_.pen, h);
}

void EmfRecorder::SyncBrush(const Brush& brush) {
  if (brush.style == BrushStyle::Clear) return Select(file_.brush, emf::kStockNullBrush);
  // The key holds the resolved 24-bit colour, so colours that resolve to the same RGB share one
  // brush object.
  Brush key = brush;
  key.color = ColorToRGB(brush.color) & 0xFFFFFF;
  for (const BrushObject& b : brushes_)
    if (b.brush == key) return Select(file_.brush, b.handle);
  std::uint32_t h = TakeHandle(brushes_);
  std::uint32_t style, hatch;
  BrushCodes(key, style, hatch);
  Begin(emf::kCreateBrushIndirect);
  w_.U32(h);
  w_.U32(style);
  w_.U32(key.color);
  w_.U32(hatch);
  End();
  brushes_.push_back({key, h});
  Select(file_.brush, h);
}

void EmfRecorder::SyncFont(const Font& font) {
  // Text colour has its own record and is no part of the font object, so the key leaves it out:
  // the same font in red and in blue uses one handle.
  Font key = font;
  key.color = 0;
  std::uint32_t handle = 0;
  for (const FontObject& f : fonts_)
    if (f.font == key) handle = f.handle;
  if (handle == 0) {
    handle = TakeHandle(fonts_);
    Begin(emf::kExtCreateFontIndirectW);
    w_.U32(handle);
    w_.I32(key.height);
    w_.I32(0);  // width
    w_.I32(key.escapement);
    w_.I32(key.escapement);  // orientation
    w_.I32(key.weight);
    w_.U8(key.italic ? 1 : 0);
    w_.U8(key.underline ? 1 : 0);
    w_.U8(key.strikeOut ? 1 : 0);
    w_.U8(static_cast<std::uint8_t>(key.charSet));
    w_.U8(0);  // output precision
    w_.U8(0);  // clip precision
    w_.U8(0);  // quality
    w_.U8(static_cast<std::uint8_t>(key.pitch));
    std::u16string face = emf::Utf8ToUtf16(key.name);
    // The name field is 32 UTF-16 units and has to end in a zero, which leaves 31 for the name.
    // "Arial" writes 5 units, then 27 zero units, which are 54 bytes.
    face.resize(std::min<std::size_t>(face.size(), 31));
    for (char16_t c : face) w_.U16(c);
    w_.Zeros((32 - face.size()) * 2);
    End();
    fonts_.push_back({key, handle});
  }
  Select(file_.font, handle);
  Color textColor = ColorToRGB(font.color) & 0xFFFFFF;
  if (file_.textColor != textColor) {
    Begin(emf::kSetTextColor);
    w_.U32(textColor);
    End();
    file_.textColor = textColor;
  }
  if (file_.textAlign != CurrentState().textAlign) {
    Begin(emf::kSetTextAlign);
    w_.U32(static_cast<std::uint32_t>(CurrentState().textAlign));
    End();
    file_.textAlign = CurrentState().textAlign;
  }
}

void EmfRecorder::SyncBackground() {
  const State& s = CurrentState();
  if (file_.bkMode != s.bkMode) {
    Begin(emf::kSetBkMode);
    w_.U32(static_cast<std::uint32_t>(s.bkMode));
    End();
    file_.bkMode = s.bkMode;
  }
  Color bk = ColorToRGB(s.bkColor) & 0xFFFFFF;
  if (file_.bkColor != bk) {
    Begin(emf::kSetBkColor);
    w_.U32(bk);
    End();
    file_.bkColor = bk;
  }
}

void EmfRecorder::SyncPolyFill() {
  if (file_.polyFillMode == CurrentState().polyFillMode) return;
  Begin(emf::kSetPolyFillMode);
  w_.U32(static_cast<std::uint32_t>(CurrentState().polyFillMode));
  End();
  file_.polyFillMode = CurrentState().polyFillMode;
}

// Records hold no pixels to read back, so the answer is the same for any position.
Color EmfRecorder::GetPixel(int, int) const { return kColorNone; }

Size EmfRecorder::TextExtent(const std::string& utf8) const { return MeasureText(CurrentState().font, utf8); }

FontMetrics EmfRecorder::GetFontMetrics() const { return MeasureFont(CurrentState().font); }

// Clip changes are written at once and are not mirrored in file_; the save and restore records
// carry the clip along.
void EmfRecorder::IntersectClipRect(const Rect& rect) {
  if (finished_) return;
  Begin(emf::kIntersectClipRect);
  RectFields(rect.Normalized());
  End();
}

void EmfRecorder::ExcludeClipRect(const Rect& rect) {
  if (finished_) return;
  Begin(emf::kExcludeClipRect);
  RectFields(rect.Normalized());
  End();
}

// A null region removes the clip and is written as copy mode without region data. A region whose
// rectangles are all empty is a different case: it is written with its data header and a count of
// 0.
void EmfRecorder::SelectClipRegion(const Region* region) {
  if (finished_) return;
  Begin(emf::kExtSelectClipRgn);
  if (!region) {
    w_.U32(0);
    w_.U32(emf::kRgnCopy);
    End();
    return;
  }
  std::vector<Rect> rects;
  Rect bound;
  for (const Rect& r : region->rects) {
    Rect n = r.Normalized();
    if (n.IsEmpty()) continue;
    bound = rects.empty() ? n
                          : Rect{std::min(bound.left, n.left), std::min(bound.top, n.top),
                                 std::max(bound.right, n.right), std::max(bound.bottom, n.bottom)};
    rects.push_back(n);
  }
  // The data header takes 32 bytes and a rectangle 16, so two rectangles give 64.
  w_.U32(static_cast<std::uint32_t>(32 + 16 * rects.size()));
  w_.U32(emf::kRgnCopy);
  w_.U32(32);  // region data header
  w_.U32(1);   // rectangles
  w_.U32(static_cast<std::uint32_t>(rects.size()));
  w_.U32(static_cast<std::uint32_t>(16 * rects.size()));
  RectFields(bound);
  for (const Rect& r : rects) RectFields(r);
  End();
}

void EmfRecorder::DoSave() {
  if (finished_) return;
  savedFile_.push_back(file_);
  Begin(emf::kSaveDC);
  End();
}

// Undoing 2 of 3 levels gives target 1: file_ becomes savedFile_[1] and one saved entry remains. A
// level count outside the saved range writes nothing. The negative number in the record counts
// back from the latest save.
void EmfRecorder::DoRestore(int levels) {
  if (finished_ || levels <= 0 || levels > static_cast<int>(savedFile_.size())) return;
  std::size_t target = savedFile_.size() - static_cast<std::size_t>(levels);
  file_ = savedFile_[target];  // a restore brings back the objects and the current position
  savedFile_.resize(target);
  Begin(emf::kRestoreDC);
  w_.I32(-levels);
  End();
}

// The move is left out when a line starts where the last one ended: after (0,0) to (10,0), a line
// from (10,0) to (10,5) needs only the LineTo record.
void EmfRecorder::DoLine(Point from, Point to) {
  if (finished_) return;
  SyncPen(CurrentState().pen);
  if (!(file_.position == from)) {
    Begin(emf::kMoveToEx);
    w_.I32(from.x);
    w_.I32(from.y);
    End();
  }
  Begin(emf::kLineTo);
  w_.I32(to.x);
  w_.I32(to.y);
  End();
  file_.position = to;
}

// Leaves file_.position alone, because a polyline record neither uses nor moves the current
// position.
void EmfRecorder::DoPolyline(const std::vector<Point>& points) {
  if (finished_) return;
  SyncPen(CurrentState().pen);
  Begin(emf::kPolyline);
  RectFields(BoundsOf(points));
  w_.U32(static_cast<std::uint32_t>(points.size()));
  for (const Point& p : points) {
    w_.I32(p.x);
    w_.I32(p.y);
  }
  End();
}

void EmfRecorder::DoPolygon(const std::vector<Point>& points) {
  if (finished_) return;
  SyncPen(CurrentState().pen);
  SyncBrush(CurrentState().brush);
  SyncPolyFill();
  // The gaps of a hatch are painted by background mode and colour, so these have to be in the file
  // before the shape. A solid brush has no gaps and skips the records.
  if (CurrentState().brush.style != BrushStyle::Solid) SyncBackground();
  Begin(emf::kPolygon);
  RectFields(BoundsOf(points));
  w_.U32(static_cast<std::uint32_t>(points.size()));
  for (const Point& p : points) {
    w_.I32(p.x);
    w_.I32(p.y);
  }
  End();
}

void EmfRecorder::DoRectangle(const Rect& rect) {
  if (finished_) return;
  SyncPen(CurrentState().pen);
  SyncBrush(CurrentState().brush);
  if (CurrentState().brush.style != BrushStyle::Solid) SyncBackground();
  Begin(emf::kRectangle);
  RectFields(rect);
  End();
}

// The clear pen is selected in the file only; the canvas's own pen stays as it is, and the next
// outlined shape selects it again.
void EmfRecorder::DoFillRect(const Rect& rect) {
  if (finished_) return;
  // A rectangle without outline fills one pixel less to the right and bottom.
  SyncPen(Pen{0, 1, PenStyle::Clear});
  SyncBrush(CurrentState().brush);
  if (CurrentState().brush.style != BrushStyle::Solid) SyncBackground();
  Begin(emf::kRectangle);
  RectFields({rect.left, rect.top, rect.right + 1, rect.bottom + 1});
  End();
}

void EmfRecorder::DoEllipse(const Rect& rect) {
  if (finished_) return;
  SyncPen(CurrentState().pen);
  SyncBrush(CurrentState().brush);
  Begin(emf::kEllipse);
  RectFields(rect);
  End();
}

void EmfRecorder::DoRoundRect(const Rect& rect, int cornerWidth, int cornerHeight) {
  if (finished_) return;
  SyncPen(CurrentState().pen);
  SyncBrush(CurrentState().brush);
  Begin(emf::kRoundRect);
  RectFields(rect);
  w_.I32(cornerWidth);
  w_.I32(cornerHeight);
  End();
}

void EmfRecorder::DoSetPixel(int x, int y, Color color) {
  if (finished_) return;
  Begin(emf::kSetPixelV);
  w_.I32(x);
  w_.I32(y);
  w_.U32(ColorToRGB(color) & 0xFFFFFF);
  End();
}

// The measured advances are stored with the text, so that its spacing follows this measurement and
// not the font found where the list is played.
void EmfRecorder::DoTextOut(int x, int y, const std::string& utf8) {
  if (finished_) return;
  const State& s = CurrentState();
  SyncFont(s.font);
  SyncBackground();
  std::u16string text = emf::Utf8ToUtf16(utf8);
  std::vector<int> advances = MeasureAdvances(s.font, text);
  int width = 0;
  for (int a : advances) width += a;
  FontMetrics fm = MeasureFont(s.font);
  Rect bounds{x, y, x + width, y + fm.height};
  Begin(emf::kExtTextOutW);
  RectFields(bounds);
  w_.U32(1);  // compatible graphics mode
  w_.F32(0);
  w_.F32(0);
  w_.I32(x);  // reference point
  w_.I32(y);
  w_.U32(static_cast<std::uint32_t>(text.size()));
  // This field lies at offset 48 and the string starts at 76. Three characters end at 82 and are
  // padded to 84, where the advances start. Both offsets count from the start of the record and
  // are filled in once known.
  const std::size_t stringOffsetField = w_.Offset();
  w_.U32(0);  // string offset, patched below
  w_.U32(0);  // options
  RectFields({0, 0, -1, -1});
  const std::size_t dxOffsetField = w_.Offset();
  w_.U32(0);
  w_.PatchU32(stringOffsetField, static_cast<std::uint32_t>(w_.Offset()));
  for (char16_t c : text) w_.U16(c);
  w_.Pad4();
  w_.PatchU32(dxOffsetField, static_cast<std::uint32_t>(w_.Offset()));
  for (int a : advances) w_.I32(a);
  End();
}

// A bottom-up 24-bit device-independent bitmap of the source part: the info
// header at the offset stored in the field at bmiOffsetField, then the bits.
void EmfRecorder::WriteDib(const Bitmap& bitmap, const Rect& src, std::size_t bmiOffsetField) {
  // The source part must be non-empty and inside the bitmap, since the pixel loop does not check;
  // DoStretchDraw clamps it first. The caller has already written four placeholder fields at
  // bmiOffsetField: header offset, header size, bits offset, bits size.
  const int w = src.Width(), h = src.Height();
  // Rows are padded to 4 bytes: 5 pixels take 15 bytes, the stride is 16, and one zero byte ends
  // the row.
  const std::uint32_t stride = static_cast<std::uint32_t>((w * 3 + 3) & ~3);
  w_.PatchU32(bmiOffsetField, static_cast<std::uint32_t>(w_.Offset()));
  w_.PatchU32(bmiOffsetField + 4, 40);
  w_.U32(40);
  w_.I32(w);
  w_.I32(h);
  w_.U16(1);
  w_.U16(24);
  w_.U32(0);  // uncompressed
  w_.U32(stride * static_cast<std::uint32_t>(h));
  w_.I32(static_cast<int>(std::lround(dpiX_ / 0.0254)));
  w_.I32(static_cast<int>(std::lround(dpiY_ / 0.0254)));
  w_.U32(0);
  w_.U32(0);
  w_.PatchU32(bmiOffsetField + 8, static_cast<std::uint32_t>(w_.Offset()));
  w_.PatchU32(bmiOffsetField + 12, stride * static_cast<std::uint32_t>(h));
  const QImage& image = bitmap.Image();
  for (int row = h - 1; row >= 0; --row) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(src.top + row));
    for (int x = 0; x < w; ++x) {
      QRgb p = line[src.left + x];
      w_.U8(static_cast<std::uint8_t>(qBlue(p)));
      w_.U8(static_cast<std::uint8_t>(qGreen(p)));
      w_.U8(static_cast<std::uint8_t>(qRed(p)));
    }
    w_.Zeros(stride - static_cast<std::uint32_t>(w * 3));
  }
}

void EmfRecorder::DoStretchDraw(const Rect& dest, const Bitmap& bitmap, const Rect& source, bool transparent,
                                Color transparentColor) {
  if (finished_) return;
  Rect src = source.Normalized();
  // Keeps WriteDib's reads inside the bitmap. A source wholly outside it becomes empty and records
  // nothing.
  src.left = std::max(src.left, 0);
  src.top = std::max(src.top, 0);
  src.right = std::min(src.right, bitmap.Width());
  src.bottom = std::min(src.bottom, bitmap.Height());
  if (src.IsEmpty()) return;
  Rect bounds = dest.Normalized();
  // Record bounds include their last column and row, while right and bottom of a Rect lie one
  // beyond.
  bounds.right -= 1;
  bounds.bottom -= 1;
  if (!transparent) {
    Begin(emf::kStretchDIBits);
    RectFields(bounds);
    w_.I32(dest.left);
    w_.I32(dest.top);
    w_.I32(0);  // source x and y (the bitmap holds only the source part)
    w_.I32(0);
    w_.I32(src.Width());
    w_.I32(src.Height());
    const std::size_t bmiField = w_.Offset();
    w_.U32(0);  // offBmiSrc, cbBmiSrc, offBitsSrc, cbBitsSrc
    w_.U32(0);
    w_.U32(0);
    w_.U32(0);
    w_.U32(0);  // RGB colours
    w_.U32(emf::kSrcCopy);
    w_.I32(dest.Width());
    w_.I32(dest.Height());
    WriteDib(bitmap, src, bmiField);
    End();
    return;
  }
  Begin(emf::kTransparentBlt);
  RectFields(bounds);
  w_.I32(dest.left);
  w_.I32(dest.top);
  w_.I32(dest.Width());
  w_.I32(dest.Height());
  w_.U32(transparentColor & 0xFFFFFF);  // the raster-operation field holds the transparent colour
  w_.I32(0);
  w_.I32(0);
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  for (float f : identity) w_.F32(f);
  w_.U32(0);  // background colour of the source
  w_.U32(0);  // RGB colours
  const std::size_t bmiField = w_.Offset();
  w_.U32(0);
  w_.U32(0);
  w_.U32(0);
  w_.U32(0);
  w_.I32(src.Width());
  w_.I32(src.Height());
  WriteDib(bitmap, src, bmiField);
  End();
}

}  // namespace vandrel
