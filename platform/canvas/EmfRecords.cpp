/*
 * Writes and reads little-endian metafile records byte by byte, independent of the machine's byte
 * order. The writer appends to a shared buffer and remembers where the open record starts, so
 * records cannot nest and Begin has to be matched by End before the next one. The reader steps
 * through a buffer by the stored sizes and hands out views into it, so the buffer has to outlive
 * them.
 */
#include "platform/canvas/EmfRecords.h"

#include <QString>

#include <cstring>

namespace vandrel::emf {

void Writer::Begin(std::uint32_t type) {
  start_ = out_.size();
  U32(type);
  U32(0);  // size, written by End
}

void Writer::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Writer::U16(std::uint16_t v) {
  out_.push_back(static_cast<std::uint8_t>(v));
  out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Stores the float's bit pattern, copied with memcpy because a pointer cast would break the
// aliasing rules.
void Writer::F32(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  U32(bits);
}

void Writer::Bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  out_.insert(out_.end(), p, p + size);
}

void Writer::Pad4() {
  while ((out_.size() - start_) % 4 != 0) out_.push_back(0);
}

// The four bytes must already have been written; nothing is appended or checked here.
void Writer::PatchU32(std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_[start_ + offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Padding comes first so that the stored size includes it: 82 bytes become 84.
void Writer::End() {
  Pad4();
  PatchU32(4, static_cast<std::uint32_t>(out_.size() - start_));
}

std::optional<std::uint32_t> Record::U32(std::size_t offset) const {
  if (!Has(offset, 4)) return std::nullopt;
  const std::uint8_t* p = data_ + offset;
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::optional<std::int32_t> Record::I32(std::size_t offset) const {
  auto v = U32(offset);
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

std::optional<std::uint16_t> Record::U16(std::size_t offset) const {
  if (!Has(offset, 2)) return std::nullopt;
  return static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
}

std::optional<std::uint8_t> Record::U8(std::size_t offset) const {
  if (!Has(offset, 1)) return std::nullopt;
  return data_[offset];
}

// The end record is itself returned, and the call after it gives nothing. Damage is also final:
// pos_ stays put and later calls give nothing.
std::optional<Record> Reader::Next() {
  if (sawEnd_ || damaged_ || pos_ >= size_) return std::nullopt;
  if (size_ - pos_ < 8) {
    damaged_ = true;
    return std::nullopt;
  }
  const std::uint8_t* p = data_ + pos_;
  std::uint32_t type = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  std::uint32_t size = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<std::uint32_t>(p[7]) << 24);
  // Comparing with the bytes left, not adding size to pos_, avoids overflow with a huge size.
  if (size < 8 || size % 4 != 0 || size > size_ - pos_) {
    damaged_ = true;
    return std::nullopt;
  }
  pos_ += size;
  if (type == kEof) sawEnd_ = true;
  return Record(type, p, size);
}

std::optional<Header> ReadHeader(const std::vector<std::uint8_t>& bytes) {
  Reader reader(bytes);
  auto first = reader.Next();
  // The last field read below ends at byte 88, so this size check is what allows the reads to be
  // dereferenced unchecked.
  if (!first || first->Type() != kHeader || first->Size() < 88 || first->U32(40) != kSignature) return std::nullopt;
  const Record& r = *first;
  Header h;
  h.boundsLeft = *r.I32(8);
  h.boundsTop = *r.I32(12);
  h.boundsRight = *r.I32(16);
  h.boundsBottom = *r.I32(20);
  h.frameLeft = *r.I32(24);
  h.frameTop = *r.I32(28);
  h.frameRight = *r.I32(32);
  h.frameBottom = *r.I32(36);
  h.bytes = *r.U32(48);
  h.records = *r.U32(52);
  h.handles = *r.U16(56);
  h.deviceWidth = *r.I32(72);
  h.deviceHeight = *r.I32(76);
  h.millimetresWidth = *r.I32(80);
  h.millimetresHeight = *r.I32(84);
  return h;
}

// Passing the length keeps embedded zero characters; Qt puts replacement characters in place of
// invalid UTF-8.
std::u16string Utf8ToUtf16(const std::string& utf8) {
  QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  return s.toStdU16String();
}

std::string Utf16ToUtf8(const std::u16string& utf16) { return QString::fromStdU16String(utf16).toStdString(); }

}  // namespace vandrel::emf
