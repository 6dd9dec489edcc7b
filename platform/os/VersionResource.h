#pragma once

// The version resource of an executable: ten texts and the fixed numbers,
// kept in an ELF section of its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The build writes every executable's version resource into the section
// kSectionName (cmake/VandrelVersion.cmake); ReadFileVersionResource finds it
// again in any ELF file.
//
// Section layout, little-endian:
//   0   8 bytes  magic "VNDRVER" and a NUL
//   8   u16 × 4  major, minor, release, build
//   16  u32      file flags (bit 0 debug, 1 pre-release, 3 private, 5 special build)
//   20  u16      item count (10), u16 reserved
//   24  count × (u32 offset, u32 length) of each text, from the section's start
//   then one NUL, then the texts, each followed by a NUL
// The NUL between the table and the texts keeps the texts apart from the
// binary header in a string dump of the section.
namespace vandrel::versionresource {

inline constexpr char kSectionName[] = ".vandrel.version";
inline constexpr std::size_t kItemCount = 10;
inline constexpr std::array<std::string_view, kItemCount> kItemNames = {
    "CompanyName",     "FileDescription",  "FileVersion", "InternalName",   "LegalCopyright",
    "LegalTrademarks", "OriginalFilename", "ProductName", "ProductVersion", "Comments"};
inline constexpr std::array<unsigned char, 8> kMagic = {'V', 'N', 'D', 'R', 'V', 'E', 'R', 0};
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kEntrySize = 8;
inline constexpr std::size_t kTextsStart = kHeaderSize + kEntrySize * kItemCount + 1;
// Sections larger than this are not taken as version resources.
inline constexpr std::uint64_t kMaxSectionSize = 1 << 20;

struct FixedInfo {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t release = 0;
  std::uint16_t build = 0;
  std::uint32_t fileFlags = 0;
  bool operator==(const FixedInfo&) const = default;
};

struct VersionResource {
  FixedInfo fixed;
  std::array<std::string, kItemCount> items;
  bool operator==(const VersionResource&) const = default;
};

constexpr std::size_t ImageSize(const std::array<std::string_view, kItemCount>& texts) {
  std::size_t size = kTextsStart;
  for (auto text : texts) size += text.size() + 1;
  return size;
}

// Writes the section image of fixed and texts into out, which holds
// ImageSize(texts) bytes. Texts must not contain a NUL.
constexpr void WriteImage(unsigned char* out, const FixedInfo& fixed,
                          const std::array<std::string_view, kItemCount>& texts) {
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    out[at] = static_cast<unsigned char>(v & 0xFF);
    out[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  for (std::size_t i = 0; i < kMagic.size(); ++i) out[i] = kMagic[i];
  put16(8, fixed.major);
  put16(10, fixed.minor);
  put16(12, fixed.release);
  put16(14, fixed.build);
  put32(16, fixed.fileFlags);
  put16(20, kItemCount);
  put16(22, 0);
  out[kTextsStart - 1] = 0;
  std::size_t at = kTextsStart;
  for (std::size_t i = 0; i < kItemCount; ++i) {
    put32(kHeaderSize + i * kEntrySize, static_cast<std::uint32_t>(at));
    put32(kHeaderSize + i * kEntrySize + 4, static_cast<std::uint32_t>(texts[i].size()));
    for (char c : texts[i]) out[at++] = static_cast<unsigned char>(c);
    out[at++] = 0;
  }
}

// The image of a resource known when compiling (the build's own section).
template <std::size_t Size>
constexpr std::array<unsigned char, Size> MakeImage(const FixedInfo& fixed,
                                                    const std::array<std::string_view, kItemCount>& texts) {
  std::array<unsigned char, Size> image{};
  WriteImage(image.data(), fixed, texts);
  return image;
}

// The image of a resource made at run time (tests, tools).
std::vector<unsigned char> BuildImage(const VersionResource& resource);

// Reads a section image. nullopt when the magic, the count or any offset or
// length does not fit inside the bytes given. A text ends at its first NUL.
std::optional<VersionResource> ParseImage(std::span<const unsigned char> bytes);

// Reads size bytes at offset into out; false when the source has fewer.
using ByteReader = std::function<bool(std::uint64_t offset, std::size_t size, unsigned char* out)>;

enum class SectionStatus { Found, NotElf, NoSection, Malformed };
struct SectionLookup {
  SectionStatus status = SectionStatus::NotElf;
  std::vector<unsigned char> bytes;  // the section's contents when Found
};
// Finds the section called name in an ELF file (32 or 64 bits, either byte
// order) of fileSize bytes read through read. Every table is checked against
// fileSize before it is read.
SectionLookup FindElfSection(const ByteReader& read, std::uint64_t fileSize, std::string_view name);

enum class ReadStatus { Ok, NoFile, NoResource, Malformed };
struct ReadResult {
  ReadStatus status = ReadStatus::NoFile;
  VersionResource resource;  // when Ok
};
// The version resource of the file at path.
ReadResult ReadFileVersionResource(const std::filesystem::path& path);

}  // namespace vandrel::versionresource
