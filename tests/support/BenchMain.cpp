#include "tests/support/BenchMain.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace vandrel::test {

int RunNamedBench(std::span<const BenchEntry> entries, int argc, char** argv) {
  const std::string self = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : std::string();
  for (const auto& entry : entries)
    if (self == std::string("bench-") + entry.name) return entry.run(argc, argv);
  if (argc > 1) {
    for (const auto& entry : entries) {
      if (std::string(argv[1]) != entry.name) continue;
      // The benchmark sees the program and the arguments after its name.
      argv[1] = argv[0];
      return entry.run(argc - 1, argv + 1);
    }
  }
  std::fprintf(stderr,
               "%s: %s (usage: %s NAME [ARGUMENTS...], or bin/bench-NAME [ARGUMENTS...]; its benchmarks:", self.c_str(),
               argc > 1 ? "no such benchmark" : "no benchmark named", self.c_str());
  for (const auto& entry : entries) std::fprintf(stderr, " %s", entry.name);
  std::fprintf(stderr, ")\n");
  return 2;
}

}  // namespace vandrel::test
