#pragma once

// The zip format's records and constants; TDirItem, one directory entry.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/ByteOrder.h"

// The bytes of a zip archive: signatures, header layouts and the in-memory
// record of one entry.
namespace vandrel::zip {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kDataDescriptorSignature = 0x08074B50;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kZip64LocatorSize = 20;
constexpr uint32_t kSaturated32 = 0xFFFFFFFF;
constexpr uint16_t kSaturated16 = 0xFFFF;

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagFolder = 0x0002;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kFlagUtf8 = 0x0800;

constexpr uint16_t kVersionOem = 20;        // names in the OEM code page, host MS-DOS
constexpr uint16_t kVersionNoOem = 0x0B14;  // host NTFS: names taken as they are
constexpr uint16_t kVersionZip64 = 45;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kMethodAes = 99;

constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kAesExtraId = 0x9901;

enum class TZaProcessOperation : uint8_t {
  poAdd,
  poMove,
  poDelete,
  poUpdate,
  poExtract,
  poTest,
  poRename,
  poChangeAttr,
  poChangeComment,
  poMakeSFX,
  poMerge
};

struct ZipExtraField {
  uint16_t id = 0;
  std::vector<uint8_t> data;
};

// One directory entry while an archive is open.
struct TDirItem {
  // The central header, kept current while the entry is processed.
  uint16_t versionMadeBy = 0;
  uint16_t versionNeeded = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t crc32 = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;
  uint16_t commentLength = 0;
  uint16_t diskNumberStart = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint32_t localHeaderOffset = 0;

  std::string Name;          // stored name, "/" separators, UTF-8
  std::string PreviousName;  // the name before a rename
  // The name bytes as read from an existing archive, written back unchanged
  // while the entry keeps its name and data, so that its local and central
  // headers go on agreeing.
  std::string HeaderName;
  std::string Comment;
  std::vector<ZipExtraField> ExtraFields;  // all but the Zip64 field, in recorded order
  uint8_t EncryptionKind = 0;              // 0 traditional, 1..3 AES-128/192/256
  bool IsZip64 = false;
  uint64_t UncompressedSize64 = 0;
  uint64_t CompressedSize64 = 0;
  uint64_t LocalHeaderOffset64 = 0;
  uint32_t DiskNumberStart32 = 0;
  bool Modified = false;
  std::string Password;
  std::string SourceFileName;  // full path of the file on disk
  uint16_t ActualMethod = 0;   // the real method (differs from method for AES)
  uint8_t CompressionLevel = 0;
  TZaProcessOperation Operation = TZaProcessOperation::poAdd;

  bool IsFolder() const { return (externalAttributes & 0x10) != 0; }
  uint64_t Uncompressed() const { return uncompressedSize == kSaturated32 ? UncompressedSize64 : uncompressedSize; }
  uint64_t Compressed() const { return compressedSize == kSaturated32 ? CompressedSize64 : compressedSize; }
  uint64_t LocalOffset() const { return localHeaderOffset == kSaturated32 ? LocalHeaderOffset64 : localHeaderOffset; }
};

// Little-endian appenders.
inline void Put16(std::string& out, uint16_t v) {
  out.push_back(char(v));
  out.push_back(char(v >> 8));
}
inline void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}
inline void Put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(char(v >> (8 * i)));
}
inline void PutExtra(std::string& out, const ZipExtraField& field) {
  Put16(out, field.id);
  Put16(out, uint16_t(field.data.size()));
  out.append(field.data.begin(), field.data.end());
}

}  // namespace vandrel::zip
