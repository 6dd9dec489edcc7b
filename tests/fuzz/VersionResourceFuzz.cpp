// Version resources: the input is read both as a whole ELF file (every table
// checked against the file's size) and as a section image. Whatever parses
// survives a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/os/VersionResource.h"
#include "tests/fuzz/FuzzSupport.h"

namespace vr = vandrel::versionresource;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  const vr::ByteReader read = [bytes](std::uint64_t offset, std::size_t count, unsigned char* out) {
    if (offset > bytes.size() || count > bytes.size() - offset) return false;
    std::memcpy(out, bytes.data() + offset, count);
    return true;
  };
  const vr::SectionLookup lookup = vr::FindElfSection(read, size, vr::kSectionName);
  FUZZ_CHECK(lookup.status != vr::SectionStatus::Found || lookup.bytes.size() <= size);
  for (std::span<const unsigned char> image : {bytes, std::span<const unsigned char>(lookup.bytes)}) {
    const auto parsed = vr::ParseImage(image);
    if (!parsed) continue;
    const auto again = vr::ParseImage(vr::BuildImage(*parsed));
    FUZZ_CHECK(again && *again == *parsed);
  }
  return 0;
}
