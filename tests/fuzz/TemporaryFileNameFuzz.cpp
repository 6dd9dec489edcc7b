// The names of the writers' temporaries: whatever a folder holds, a name is a
// temporary only when it is exactly what a writer makes (the mark and 16
// lowercase hexadecimal digits), and every name a writer can make is one.
// Input: the file name.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/TemporaryFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string mark(vandrel::kTemporaryFileMark);
  if (vandrel::IsTemporaryFileName(name)) {
    FUZZ_CHECK(name.size() == vandrel::kTemporaryFileNameLength && name.rfind(mark, 0) == 0);
    for (char c : name.substr(mark.size())) FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  }
  // The name a writer would make from these bytes is one.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string made = mark;
  for (std::size_t i = 0; i < 16; ++i) made += kDigits[(i < size ? data[i] : 0) & 0xf];
  FUZZ_CHECK(vandrel::IsTemporaryFileName(made));
  return 0;
}
