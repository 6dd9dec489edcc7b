/*
 * Turns a version resource into a byte image and back, and finds such an image in an ELF file.
 * Reading a file goes through three steps: a seek-and-read callback over the open stream feeds the
 * section lookup, the lookup returns the bytes of the named section, and the image parser decodes
 * them. The offsets and sizes that the file states are checked against the real size before they
 * are used, because the integer readers do no bounds checks of their own.
 */
#include "platform/os/VersionResource.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace vandrel::versionresource {

namespace {

// Goes from the last byte down, so the first byte ends up lowest: 34 12 reads as 0x1234. The
// caller must have checked that at + width lies within bytes; width is at most 8.
std::uint64_t GetLE(std::span<const unsigned char> bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

std::uint64_t GetBE(std::span<const unsigned char> bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

// True when [offset, offset + size) lies inside [0, limit).
bool Fits(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
  // Subtracts instead of adding, since offset + size could wrap: with offset 10, size 2^64 - 1 and
  // limit 20 the sum would be 9 and pass, while 20 - 10 = 10 refuses it. The first test keeps the
  // subtraction from going below zero.
  return offset <= limit && size <= limit - offset;
}

// The field offsets of one ELF class.
struct ElfShape {
  // The first row lies in the file header, the second describes section headers; wordSize is the
  // width of the offset and size fields, which differs between the classes.
  std::size_t headerSize, shoffAt, wordSize, shentsizeAt, shnumAt, shstrndxAt;
  std::size_t sectionHeaderSize, shOffsetAt, shSizeAt, shLinkAt;
};
constexpr ElfShape kElf32 = {52, 0x20, 4, 0x2E, 0x30, 0x32, 40, 16, 20, 24};
constexpr ElfShape kElf64 = {64, 0x28, 8, 0x3A, 0x3C, 0x3E, 64, 24, 32, 40};
constexpr std::uint32_t kShtNoBits = 8;
constexpr std::uint64_t kShnXIndex = 0xFFFF;
// More section headers than this is not an executable the program made.
constexpr std::uint64_t kMaxSections = 1 << 16;
constexpr std::uint64_t kMaxNameTable = 1 << 24;

}  // namespace

std::vector<unsigned char> BuildImage(const VersionResource& resource) {
  std::array<std::string_view, kItemCount> texts;
  for (std::size_t i = 0; i < kItemCount; ++i) {
    const std::string& item = resource.items[i];
    // Without a NUL, find gives npos and min picks the whole size. The views point into resource,
    // so nothing is copied before WriteImage.
    texts[i] = std::string_view(item.data(), std::min(item.size(), item.find('\0')));
  }
  std::vector<unsigned char> image(ImageSize(texts));
  WriteImage(image.data(), resource.fixed, texts);
  return image;
}

std::optional<VersionResource> ParseImage(std::span<const unsigned char> bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  for (std::size_t i = 0; i < kMagic.size(); ++i)
    if (bytes[i] != kMagic[i]) return std::nullopt;
  VersionResource resource;
  resource.fixed.major = static_cast<std::uint16_t>(GetLE(bytes, 8, 2));
  resource.fixed.minor = static_cast<std::uint16_t>(GetLE(bytes, 10, 2));
  resource.fixed.release = static_cast<std::uint16_t>(GetLE(bytes, 12, 2));
  resource.fixed.build = static_cast<std::uint16_t>(GetLE(bytes, 14, 2));
  resource.fixed.fileFlags = static_cast<std::uint32_t>(GetLE(bytes, 16, 4));
  // The count must match exactly; an image with more or fewer items is refused, not read in part.
  if (GetLE(bytes, 20, 2) != kItemCount) return std::nullopt;
  if (!Fits(kHeaderSize, kEntrySize * kItemCount, bytes.size())) return std::nullopt;
  for (std::size_t i = 0; i < kItemCount; ++i) {
    // Each entry is a 4-byte offset, counted from the start of the image, followed by a 4-byte
    // length.
    const std::uint64_t offset = GetLE(bytes, kHeaderSize + i * kEntrySize, 4);
    const std::uint64_t length = GetLE(bytes, kHeaderSize + i * kEntrySize + 4, 4);
    if (!Fits(offset, length, bytes.size())) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(bytes.data() + offset), static_cast<std::size_t>(length));
    text.resize(std::min(text.size(), text.find('\0')));
    resource.items[i] = std::move(text);
  }
  return resource;
}

SectionLookup FindElfSection(const ByteReader& read, std::uint64_t fileSize, std::string_view name) {
  SectionLookup result;
  unsigned char ident[16];
  if (fileSize < sizeof ident || !read(0, sizeof ident, ident)) return result;
  if (ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F') return result;
  if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2)) return result;
  const ElfShape& shape = ident[4] == 1 ? kElf32 : kElf64;
  const bool little = ident[5] == 1;
  auto get = [little](std::span<const unsigned char> bytes, std::size_t at, std::size_t width) {
    return little ? GetLE(bytes, at, width) : GetBE(bytes, at, width);
  };

  // Set ahead of the checks, so that every early return below reports a malformed file unless it
  // sets another status.
  result.status = SectionStatus::Malformed;
  if (fileSize < shape.headerSize) return result;
  std::vector<unsigned char> header(shape.headerSize);
  if (!read(0, header.size(), header.data())) return result;
  const std::uint64_t shoff = get(header, shape.shoffAt, shape.wordSize);
  const std::uint64_t shentsize = get(header, shape.shentsizeAt, 2);
  std::uint64_t shnum = get(header, shape.shnumAt, 2);
  std::uint64_t shstrndx = get(header, shape.shstrndxAt, 2);
  // An ELF file may have no section table at all. This is tested before the entry size, which may
  // then be zero too.
  if (shoff == 0) {
    result.status = SectionStatus::NoSection;
    return result;
  }
  if (shentsize < shape.sectionHeaderSize) return result;

  auto readSectionHeader = [&](std::uint64_t index, std::vector<unsigned char>& out) {
    // The sum cannot wrap: index 0 adds nothing, and other indexes are used only after the whole
    // table was found to fit the file.
    const std::uint64_t at = shoff + index * shentsize;
    out.resize(shape.sectionHeaderSize);
    return index < kMaxSections && Fits(at, shape.sectionHeaderSize, fileSize) && read(at, out.size(), out.data());
  };
  std::vector<unsigned char> section;
  if (shnum == 0 || shstrndx == kShnXIndex) {
    // Extended numbering: the real values sit in section 0.
    if (!readSectionHeader(0, section)) return result;
    if (shnum == 0) shnum = get(section, shape.shSizeAt, shape.wordSize);
    if (shstrndx == kShnXIndex) shstrndx = get(section, shape.shLinkAt, 4);
  }
  // The count is bounded first, which keeps shnum * shentsize below 2^32.
  if (shnum > kMaxSections || shstrndx >= shnum || !Fits(shoff, shnum * shentsize, fileSize)) return result;

  auto sectionBytes = [&](const std::vector<unsigned char>& sh, std::uint64_t limit, std::vector<unsigned char>& out) {
    if (get(sh, 4, 4) == kShtNoBits) return false;
    const std::uint64_t offset = get(sh, shape.shOffsetAt, shape.wordSize);
    const std::uint64_t size = get(sh, shape.shSizeAt, shape.wordSize);
    // Checked before the resize, so a false size in the file cannot cause a huge allocation.
    if (size > limit || !Fits(offset, size, fileSize)) return false;
    out.resize(static_cast<std::size_t>(size));
    return size == 0 || read(offset, out.size(), out.data());
  };
  std::vector<unsigned char> names;
  if (!readSectionHeader(shstrndx, section) || !sectionBytes(section, kMaxNameTable, names)) return result;

  for (std::uint64_t index = 0; index < shnum; ++index) {
    if (!readSectionHeader(index, section)) return result;
    const std::uint64_t nameAt = get(section, 0, 4);
    // A bad name offset skips only this section, not the whole file.
    if (nameAt >= names.size()) continue;
    const std::string_view rest(reinterpret_cast<const char*>(names.data() + nameAt),
                                names.size() - static_cast<std::size_t>(nameAt));
    const std::string_view candidate = rest.substr(0, rest.find('\0'));
    if (candidate != name) continue;
    // The first section with the name decides: if its bytes cannot be read, the result stays
    // malformed and no later one is tried.
    if (!sectionBytes(section, kMaxSectionSize, result.bytes)) return result;
    result.status = SectionStatus::Found;
    return result;
  }
  result.status = SectionStatus::NoSection;
  return result;
}

ReadResult ReadFileVersionResource(const std::filesystem::path& path) {
  ReadResult result;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return result;
  const std::uint64_t fileSize = std::filesystem::file_size(path, error);
  if (error) return result;
  std::ifstream file(path, std::ios::binary);
  if (!file) return result;
  const ByteReader read = [&file](std::uint64_t offset, std::size_t size, unsigned char* out) {
    // An earlier short read leaves the stream in a failed state, in which the next seek and read
    // would fail as well.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    return file.gcount() == static_cast<std::streamsize>(size);
  };
  const SectionLookup lookup = FindElfSection(read, fileSize, kSectionName);
  switch (lookup.status) {
    case SectionStatus::NotElf:
    case SectionStatus::NoSection: result.status = ReadStatus::NoResource; return result;
    case SectionStatus::Malformed: result.status = ReadStatus::Malformed; return result;
    case SectionStatus::Found: break;
  }
  auto parsed = ParseImage(lookup.bytes);
  if (!parsed) {
    result.status = ReadStatus::Malformed;
    return result;
  }
  result.status = ReadStatus::Ok;
  result.resource = std::move(*parsed);
  return result;
}

}  // namespace vandrel::versionresource
