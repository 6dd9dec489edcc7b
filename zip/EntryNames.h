#pragma once

// Entry names: UTF-8 checks and the Unicode extra field.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Entry names in the headers: how a name (UTF-8 inside the program) becomes
// the 8-bit header name, how header bytes are read back, and the "NUCX" extra
// field that carries the exact UTF-16 name.
namespace vandrel::zip {

constexpr size_t kMaxEntryNameBytes = 65535;  // the name-length field's limit

// Encodes a stored name for the headers. With oemNames the name is written in
// the OEM code page, but only when it survives the way through the ANSI and
// the OEM code page unchanged; without, in the ANSI code page when that holds
// it. Every other name is UTF-8 (four-byte sequences outside the basic plane),
// cut at a character boundary only above 65,535 bytes. Returns true when UTF-8
// was used (the entry then carries flag bit 11).
bool EncodeEntryName(std::string_view name, bool oemNames, std::string& headerBytes);

// 0 all bytes below 0x80; 1 some above and well-formed UTF-8; 2 otherwise.
int ClassifyUtf8(std::string_view bytes);
inline bool IsValidUtf8(std::string_view bytes) { return ClassifyUtf8(bytes) == 1; }
// Reads header bytes back: UTF-8 when flag bit 11 is set or the bytes are
// well-formed UTF-8, otherwise the OEM (oemNames) or ANSI code page. Returns
// true when read as UTF-8.
bool DecodeEntryName(std::string_view bytes, bool utf8Flag, bool oemNames, std::string& name);

constexpr uint16_t kNucxHeaderId = 0x554E;
constexpr uint32_t kNucxSignature = 0x5843554E;

class TUnicodeExtendedInfo {
 public:
  std::string Name;  // UTF-8
  int32_t Signature = 0;

  // The field data (after id and size): signature, length, UTF-16LE name.
  static std::vector<uint8_t> MakeFieldData(std::string_view name);
  // Parses field data; false when the signature is wrong or the data is cut
  // short (the name is then left unchanged).
  bool LoadFromBuffer(const uint8_t* buffer, size_t size);
};

}  // namespace vandrel::zip
