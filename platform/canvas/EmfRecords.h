#pragma once

// The metafile's records: their writer, reader and header.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The enhanced-metafile record subset the program writes and plays: a plain
// byte buffer of little-endian records, each starting with its type and its
// size in bytes (a multiple of 4, at least 8).
namespace vandrel::emf {

enum RecordType : std::uint32_t {
  kHeader = 1,
  kPolygon = 3,
  kPolyline = 4,
  kEof = 14,
  kSetPixelV = 15,
  kSetBkMode = 18,
  kSetPolyFillMode = 19,
  kSetTextAlign = 22,
  kSetTextColor = 24,
  kSetBkColor = 25,
  kMoveToEx = 27,
  kExcludeClipRect = 29,
  kIntersectClipRect = 30,
  kSaveDC = 33,
  kRestoreDC = 34,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrushIndirect = 39,
  kDeleteObject = 40,
  kEllipse = 42,
  kRectangle = 43,
  kRoundRect = 44,
  kLineTo = 54,
  kExtSelectClipRgn = 75,
  kStretchDIBits = 81,
  kExtCreateFontIndirectW = 82,
  kExtTextOutW = 84,
  kTransparentBlt = 116,
};

constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kStockObject = 0x80000000;
constexpr std::uint32_t kStockNullBrush = kStockObject | 5;
constexpr std::uint32_t kStockBlackPen = kStockObject | 7;
constexpr std::uint32_t kStockNullPen = kStockObject | 8;
constexpr std::uint32_t kStockWhiteBrush = kStockObject | 0;
constexpr std::uint32_t kRgnCopy = 5;
constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::size_t kHeaderSize = 108;

// Builds one record at a time; End pads to 4 bytes and writes the size.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  void Begin(std::uint32_t type);
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U16(std::uint16_t v);
  void U8(std::uint8_t v) { out_.push_back(v); }
  void F32(float v);
  void Bytes(const void* data, std::size_t size);
  void Zeros(std::size_t count) { out_.insert(out_.end(), count, 0); }
  void Pad4();
  // Bytes written since Begin.
  std::size_t Offset() const { return out_.size() - start_; }
  // Overwrites a 32-bit value at an offset inside the current record.
  void PatchU32(std::size_t offset, std::uint32_t v);
  void End();

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t start_ = 0;
};

// A view of one record; every read is checked against the record's size.
class Record {
 public:
  Record(std::uint32_t type, const std::uint8_t* data, std::size_t size) : type_(type), data_(data), size_(size) {}
  std::uint32_t Type() const { return type_; }
  std::size_t Size() const { return size_; }
  const std::uint8_t* Data() const { return data_; }
  bool Has(std::size_t offset, std::size_t count) const { return offset <= size_ && count <= size_ - offset; }
  std::optional<std::uint32_t> U32(std::size_t offset) const;
  std::optional<std::int32_t> I32(std::size_t offset) const;
  std::optional<std::uint16_t> U16(std::size_t offset) const;
  std::optional<std::uint8_t> U8(std::size_t offset) const;

 private:
  std::uint32_t type_;
  const std::uint8_t* data_;
  std::size_t size_;
};

// Walks the records of a buffer. Next stops (returns false) at the end record,
// at the end of the buffer or at the first damaged record: a size below 8, not
// a multiple of 4, or running past the end of the buffer.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit Reader(const std::vector<std::uint8_t>& bytes) : Reader(bytes.data(), bytes.size()) {}
  std::optional<Record> Next();
  bool Damaged() const { return damaged_; }
  bool SawEnd() const { return sawEnd_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool damaged_ = false;
  bool sawEnd_ = false;
};

struct Header {
  std::int32_t boundsLeft = 0, boundsTop = 0, boundsRight = 0, boundsBottom = 0;
  std::int32_t frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;  // 0.01 mm
  std::uint32_t bytes = 0;
  std::uint32_t records = 0;
  std::uint16_t handles = 0;
  std::int32_t deviceWidth = 0, deviceHeight = 0;            // reference device, pixels
  std::int32_t millimetresWidth = 0, millimetresHeight = 0;  // reference device, mm
};

// The header of a buffer, or nothing when the first record is not a header
// with the signature.
std::optional<Header> ReadHeader(const std::vector<std::uint8_t>& bytes);

std::u16string Utf8ToUtf16(const std::string& utf8);
std::string Utf16ToUtf8(const std::u16string& utf16);

}  // namespace vandrel::emf
