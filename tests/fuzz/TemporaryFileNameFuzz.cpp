// The names of a target's temporaries: whatever a folder holds, a name has an
// owner only when it is exactly what a writer makes ("<target>.tmp.<pid>" or
// "<target>.tmp.<pid>.<n>", n from 2), and every name a writer makes is read
// back with its owner. Input: the target's name, a line feed, the file name.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/TemporaryFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  const std::string target(split == std::string_view::npos ? std::string_view("x") : input.substr(0, split));
  const std::string name(split == std::string_view::npos ? input : input.substr(split + 1));

  const pid_t owner = vandrel::TemporaryFileOwner(name, target);
  if (owner != 0) {
    FUZZ_CHECK(owner > 0 && !target.empty());
    const std::string made = target + ".tmp." + std::to_string(owner);
    FUZZ_CHECK(name.rfind(made, 0) == 0);
    const std::string rest = name.substr(made.size());
    if (!rest.empty()) {
      FUZZ_CHECK(rest.size() >= 2 && rest.size() <= 11 && rest[0] == '.');
      const long n = std::stol(rest.substr(1));
      FUZZ_CHECK(n >= 2 && "." + std::to_string(n) == rest);
    }
  }
  if (!target.empty()) {
    std::uint32_t hash = 1;
    for (unsigned char c : name) hash = hash * 31 + c;
    const pid_t pid = static_cast<pid_t>(hash & 0x3fffffff) | 1;
    FUZZ_CHECK(vandrel::TemporaryFileOwner(target + ".tmp." + std::to_string(pid), target) == pid);
    FUZZ_CHECK(vandrel::TemporaryFileOwner(target + ".tmp." + std::to_string(pid) + ".2", target) == pid);
  }
  return 0;
}
