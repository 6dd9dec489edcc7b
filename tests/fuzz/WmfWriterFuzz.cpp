// The 16-bit metafile converter: any record list is converted or refused for
// its header, reading only inside its records (the sanitizers check), and
// what comes out is a placeable metafile whose records add up to its stated
// size and end with the end record.
#include <cstdint>
#include <vector>

#include "platform/canvas/WmfWriter.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto wmf = vandrel::EmfToWmf(bytes);
  if (!wmf) return 0;
  const std::vector<std::uint8_t>& out = wmf->bytes;
  FUZZ_CHECK(out.size() >= 46 && out.size() % 2 == 0);
  FUZZ_CHECK(U32(out, 0) == 0x9AC6CDD7u);
  FUZZ_CHECK(static_cast<std::size_t>(U32(out, 28)) * 2 == out.size() - 22);
  std::size_t at = 40;
  std::uint16_t last = 0xFFFF;
  while (at < out.size()) {
    FUZZ_CHECK(at + 6 <= out.size());
    const std::uint32_t words = U32(out, at);
    FUZZ_CHECK(words >= 3 && words <= (out.size() - at) / 2);
    last = static_cast<std::uint16_t>(out[at + 4] | (out[at + 5] << 8));
    at += static_cast<std::size_t>(words) * 2;
  }
  FUZZ_CHECK(last == 0);
  return 0;
}
