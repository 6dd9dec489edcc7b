/*
 * Holds one picture at a time, either pixels in bitmap_ or raw metafile records in records_, with
 * kind_ telling which one counts. Setting or loading clears the old picture first and sets kind_
 * last, so refused input leaves the picture empty. Loading chooses a reader by signature and
 * brings pixels to 32-bit RGB, while metafile records are kept as they came and played at each
 * Draw.
 */
#include "platform/canvas/Picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "platform/canvas/EmfPlayer.h"
#include "platform/canvas/EmfRecords.h"
#include "platform/canvas/JpegImage.h"

namespace vandrel {

namespace {

bool StartsWith(const QByteArray& bytes, std::initializer_list<unsigned char> signature) {
  if (bytes.size() < static_cast<qsizetype>(signature.size())) return false;
  qsizetype i = 0;
  // Compared as unsigned: where char is signed, a byte such as 0x89 would be negative and never
  // match.
  for (unsigned char c : signature)
    if (static_cast<unsigned char>(bytes[i++]) != c) return false;
  return true;
}

QImage ReadWithQt(const QByteArray& bytes, const char* format) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setAutoTransform(false);
  // Asked before decoding, so an oversized claim costs no pixel memory. A size the reader cannot
  // tell passes here and is checked after decoding.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > Picture::kMaxSide || size.height() > Picture::kMaxSide)) return {};
  return reader.read();
}

// Inclusive bounds as a size, held to what a drawing can use.
int Extent(std::int32_t from, std::int32_t to) {
  // Widened first, since the difference of two 32-bit bounds can overflow. Bounds 0 to 99 give
  // 100; reversed bounds 10 to 5 give -4, held to 0.
  const long long extent = static_cast<long long>(to) - from + 1;
  return static_cast<int>(std::clamp<long long>(extent, 0, 1 << 24));
}

}  // namespace

Picture::Picture(const Bitmap& bitmap) { SetBitmap(bitmap); }

void Picture::Clear() {
  kind_ = Kind::None;
  bitmap_ = Bitmap();
  records_.clear();
}

void Picture::SetBitmap(const Bitmap& bitmap) {
  Clear();
  if (bitmap.IsEmpty()) return;
  bitmap_ = bitmap;
  kind_ = Kind::Bitmap;
}

void Picture::SetMetafile(std::vector<std::uint8_t> records) {
  Clear();
  if (!emf::ReadHeader(records)) return;
  records_ = std::move(records);
  kind_ = Kind::Metafile;
}

bool Picture::LoadFromBytes(const QByteArray& bytes) {
  Clear();
  QImage image;
  Kind kind = Kind::Bitmap;
  if (StartsWith(bytes, {'B', 'M'})) {
    image = ReadWithQt(bytes, "bmp");
  } else if (StartsWith(bytes, {0x89, 'P', 'N', 'G'})) {
    image = ReadWithQt(bytes, "png");
  } else if (StartsWith(bytes, {0, 0, 1, 0})) {
    image = ReadWithQt(bytes, "ico");
    kind = Kind::Icon;
  } else if (JpegImage::HasSignature(bytes)) {
    image = JpegImage::Decode(bytes);
  } else if (bytes.size() >= 44 && bytes.mid(40, 4) == " EMF") {
    SetMetafile(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // The signature alone is not enough: SetMetafile stays empty if the header is refused.
    return !IsEmpty();
  } else {
    return false;
  }
  // JpegImage limits the pixel count, not the sides: 40000 by 1000 passes there and is refused
  // here.
  if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide) return false;
  if (kind == Kind::Icon && image.hasAlphaChannel()) {
    // An icon's transparent parts show white, as on a sheet of paper.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    image = flat;
  }
  // RGB32 carries no alpha, so icons had to be flattened before this.
  bitmap_ = Bitmap(image.convertToFormat(QImage::Format_RGB32));
  kind_ = kind;
  return true;
}

int Picture::Width() const {
  if (IsBitmap()) return bitmap_.Width();
  if (IsMetafile()) {
    auto header = emf::ReadHeader(records_);
    return header ? Extent(header->boundsLeft, header->boundsRight) : 0;
  }
  return 0;
}

int Picture::Height() const {
  if (IsBitmap()) return bitmap_.Height();
  if (IsMetafile()) {
    auto header = emf::ReadHeader(records_);
    return header ? Extent(header->boundsTop, header->boundsBottom) : 0;
  }
  return 0;
}

void Picture::Draw(Canvas& canvas, const Rect& rect) const {
  if (IsBitmap())
    canvas.StretchDraw(rect, bitmap_);
  else if (IsMetafile())
    PlayEmf(records_, canvas, rect);
}

}  // namespace vandrel
