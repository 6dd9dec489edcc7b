/*
 * Checks the version resource both as a binary image and as a named section of an ELF file. A
 * resource is built into an image and parsed back, and MakeElf wraps such images in small ELF
 * files in memory, which Find searches through a bounds-checked reader. The damage tests change
 * one field at a time with Put, in a fresh copy of good bytes, and expect a refusal. The last test
 * reads real files instead, starting with the running program's own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/os/Paths.h"
#include "platform/os/VersionResource.h"
#include "tests/support/TestSupport.h"

namespace vandrel::versionresource {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Two items break the pattern: item 2 spells out the four numbers of fixed, and item 5 is empty,
// so that an empty text has to survive the round trip too.
VersionResource SampleResource() {
  VersionResource resource;
  resource.fixed = {3, 1, 0, 12, 0x21};
  for (std::size_t i = 0; i < kItemCount; ++i) resource.items[i] = std::string(kItemNames[i]) + " text";
  resource.items[2] = "3.1.0.12";
  resource.items[5] = "";
  return resource;
}

// Writes the low width bytes of value in the given byte order: 0x0102 with width 2 becomes 02 01
// when little and 01 02 when big. It neither grows the vector nor checks bounds, so the bytes must
// already be there.
void Put(Bytes& bytes, std::size_t at, std::uint64_t value, std::size_t width, bool little) {
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t shift = 8 * (little ? i : width - 1 - i);
    bytes[at + i] = static_cast<unsigned char>((value >> shift) & 0xFF);
  }
}

struct ElfSection {
  std::string name;
  Bytes bytes;
  std::uint32_t type = 1;  // program data
};

// A minimal ELF file: header, the sections' bytes, the name table, then the
// section headers (index 0 empty, the sections, the name table last).
Bytes MakeElf(const std::vector<ElfSection>& sections, bool is64 = true, bool little = true) {
  const std::size_t headerSize = is64 ? 64 : 52, shSize = is64 ? 64 : 40, word = is64 ? 8 : 4;
  Bytes file(headerSize, 0);
  const unsigned char ident[] = {
      0x7F, 'E', 'L', 'F', static_cast<unsigned char>(is64 ? 2 : 1), static_cast<unsigned char>(little ? 1 : 2), 1};
  std::memcpy(file.data(), ident, sizeof ident);
  std::vector<std::pair<std::size_t, std::size_t>> placed;  // offset, size
  // The leading NUL makes name offset 0 the empty name, which is what the zeroed header 0 refers
  // to.
  std::string names(1, '\0');
  std::vector<std::size_t> nameAt;
  for (const ElfSection& s : sections) {
    placed.push_back({file.size(), s.bytes.size()});
    file.insert(file.end(), s.bytes.begin(), s.bytes.end());
    nameAt.push_back(names.size());
    names += s.name + '\0';
  }
  nameAt.push_back(names.size());
  names += std::string(".shstrtab") + '\0';
  placed.push_back({file.size(), names.size()});
  file.insert(file.end(), names.begin(), names.end());
  const std::size_t shoff = file.size();
  // Two headers more than there are sections: the empty one at index 0 and the name table's at the
  // end. Header i therefore describes placed[i - 1]; a single section gives headers 0 to 2.
  const std::size_t count = sections.size() + 2;
  file.resize(shoff + count * shSize, 0);
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t at = shoff + i * shSize;
    Put(file, at, nameAt[i - 1], 4, little);
    Put(file, at + 4, i - 1 < sections.size() ? sections[i - 1].type : 3, 4, little);
    Put(file, at + (is64 ? 24 : 16), placed[i - 1].first, word, little);
    Put(file, at + (is64 ? 32 : 20), placed[i - 1].second, word, little);
  }
  // The file header is completed last, because the place of the section headers is known only once
  // all the bytes before them are laid down. The final field, count - 1, is the name table's
  // index.
  Put(file, is64 ? 0x28 : 0x20, shoff, word, little);
  Put(file, is64 ? 0x3A : 0x2E, shSize, 2, little);
  Put(file, is64 ? 0x3C : 0x30, count, 2, little);
  Put(file, is64 ? 0x3E : 0x32, count - 1, 2, little);
  return file;
}

// The reader only refers to bytes, so the vector must outlive it. The size is compared with what
// is left after offset because offset + size could wrap around for a damaged file and seem to fit;
// testing offset first keeps that subtraction from going below zero.
ByteReader MemoryReader(const Bytes& bytes) {
  return [&bytes](std::uint64_t offset, std::size_t size, unsigned char* out) {
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    std::memcpy(out, bytes.data() + offset, size);
    return true;
  };
}

SectionLookup Find(const Bytes& file) { return FindElfSection(MemoryReader(file), file.size(), kSectionName); }

TEST(VersionResource, ImageRoundTripsAndEveryShorterImageIsRefused) {
  const VersionResource resource = SampleResource();
  const Bytes image = BuildImage(resource);
  auto parsed = ParseImage(image);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, resource);
  // The last text reaches the end, so every cut reaches into some text or
  // the table: none may read past the bytes given.
  for (std::size_t size = 0; size < image.size() - 1; ++size)
    EXPECT_FALSE(ParseImage(std::span(image.data(), size))) << size;
}

TEST(VersionResource, TheCompiledImageEqualsTheRuntimeOne) {
  constexpr std::array<std::string_view, kItemCount> texts = {"a", "b", "5.0.0.7", "d", "e", "f", "g", "h", "i", "j"};
  constexpr auto image = MakeImage<ImageSize(texts)>({5, 0, 0, 7, 1}, texts);
  VersionResource resource;
  resource.fixed = {5, 0, 0, 7, 1};
  for (std::size_t i = 0; i < kItemCount; ++i) resource.items[i] = std::string(texts[i]);
  EXPECT_EQ(Bytes(image.begin(), image.end()), BuildImage(resource));
}

TEST(VersionResource, DamagedImagesAreRefused) {
  const Bytes good = BuildImage(SampleResource());
  // A table entry holds a 4-byte offset and then a 4-byte length, so + 4 reaches the length. The
  // wrapping case sets item 0's length to 0xFFFFFFFF: with an offset of 100, a 32-bit sum would
  // come to 99 and look in range.
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    std::size_t width;
  } cases[] = {
      {"magic", 0, 'X', 1},
      {"item count", 20, 9, 2},
      {"offset past the end", kHeaderSize + 3 * kEntrySize, static_cast<std::uint32_t>(good.size()), 4},
      {"length past the end", kHeaderSize + 9 * kEntrySize + 4, 1000, 4},
      {"offset plus length wraps", kHeaderSize + 4, 0xFFFFFFFF, 4},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    Put(bad, c.at, c.value, c.width, true);
    EXPECT_FALSE(ParseImage(bad)) << c.what;
  }
  // A text ends at its first NUL even when its length says more.
  Bytes longer = good;
  // The text has 16 characters, so a length of 20 takes in its NUL and bytes beyond it.
  Put(longer, kHeaderSize + 0 * kEntrySize + 4, 20, 4, true);
  auto parsed = ParseImage(longer);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->items[0], "CompanyName text");
}

TEST(VersionResource, FindsTheSectionInEveryElfShape) {
  const Bytes image = BuildImage(SampleResource());
  const std::vector<ElfSection> sections = {{".text", Bytes(40, 0x90)}, {kSectionName, image}, {".data", Bytes(8)}};
  for (bool is64 : {true, false})
    for (bool little : {true, false}) {
      const SectionLookup lookup = Find(MakeElf(sections, is64, little));
      ASSERT_EQ(lookup.status, SectionStatus::Found) << is64 << little;
      EXPECT_EQ(lookup.bytes, image);
    }
  EXPECT_EQ(Find(MakeElf({{".text", Bytes(4)}})).status, SectionStatus::NoSection);
  EXPECT_EQ(Find(Bytes{'#', '!', '/', 'b', 'i', 'n'}).status, SectionStatus::NotElf);
  EXPECT_EQ(Find(Bytes(100, 0)).status, SectionStatus::NotElf);
}

TEST(VersionResource, DamagedElfTablesAreRefusedNotFollowed) {
  const Bytes good = MakeElf({{kSectionName, BuildImage(SampleResource())}});
  // One section makes three headers of 64 bytes at the end of the file: the section's own at shoff
  // + 64 and the name table's at shoff + 128. Within a header the type is at 4, the file offset at
  // 24 and the size at 32.
  const std::size_t shoff = good.size() - 3 * 64;
  struct Case {
    const char* what;
    std::size_t at;
    std::uint64_t value;
    std::size_t width;
  } cases[] = {
      {"section headers past the end", 0x28, good.size() - 10, 8},
      {"section header size too small", 0x3A, 10, 2},
      {"name table index out of range", 0x3E, 7, 2},
      {"section count past the end", 0x3C, 500, 2},
      {"section offset past the end", shoff + 64 + 24, good.size(), 8},
      {"section size past the end", shoff + 64 + 32, 0xFFFFFFFFFFFFFF00ull, 8},
      {"section without file bytes", shoff + 64 + 4, 8, 4},
      {"name table size past the end", shoff + 128 + 32, good.size() * 2, 8},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    Put(bad, c.at, c.value, c.width, true);
    EXPECT_EQ(Find(bad).status, SectionStatus::Malformed) << c.what;
  }
  // A name offset outside the name table names nothing.
  Bytes farName = good;
  Put(farName, shoff + 64, 100000, 4, true);
  EXPECT_EQ(Find(farName).status, SectionStatus::NoSection);
  // Every cut of the file is refused or misses the section; none reads past its end.
  for (std::size_t size = 0; size < good.size(); ++size) {
    // The section headers come last in the file, so even a cut of one byte damages the name
    // table's header.
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_NE(Find(cut).status, SectionStatus::Found) << size;
  }
}

TEST(VersionResource, ReadsTheRunningExecutableAndRefusesItsTruncatedCopy) {
  const fs::path self = paths::ProgramFile();
  const ReadResult own = ReadFileVersionResource(self);
  ASSERT_EQ(own.status, ReadStatus::Ok);
  EXPECT_EQ(own.resource.items[7], "Vandrel Control");
  // The expected text is the name the program runs under, so a renamed copy of this test program
  // fails here.
  EXPECT_EQ(own.resource.items[3], self.filename().string());

  const std::string bytes = test::ReadFileText(self);
  const fs::path folder = test::MakeTempFolder("version");
  for (std::size_t size : {std::size_t{0}, std::size_t{12}, std::size_t{64}, bytes.size() / 2, bytes.size() - 1}) {
    const fs::path cut = folder / ("cut" + std::to_string(size));
    test::WriteFileText(cut, bytes.substr(0, size));
    // Either status will do, as it depends on what the cut leaves standing.
    const ReadStatus status = ReadFileVersionResource(cut).status;
    EXPECT_TRUE(status == ReadStatus::NoResource || status == ReadStatus::Malformed) << size;
  }
  EXPECT_EQ(ReadFileVersionResource(folder / "missing").status, ReadStatus::NoFile);
  EXPECT_EQ(ReadFileVersionResource(folder).status, ReadStatus::NoFile);
}

}  // namespace
}  // namespace vandrel::versionresource
