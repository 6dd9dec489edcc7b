#include "tests/support/BenchMain.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace vandrel::test {

namespace {
// A benchmark that ran clean but whose rig found a fault (a frame the
// central unit refused) has failed.
int WithRigFailures(int status) { return status == 0 && RigFailuresOutsideTests() > 0 ? 1 : status; }
}  // namespace

int RunNamedBench(std::span<const BenchEntry> entries, int argc, char** argv) {
  const std::string self = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : std::string();
  for (const auto& entry : entries)
    if (self == std::string("bench-") + entry.name) return WithRigFailures(entry.run(argc, argv));
  if (argc > 1) {
    for (const auto& entry : entries) {
      if (std::string(argv[1]) != entry.name) continue;
      // The benchmark sees the program and the arguments after its name.
      argv[1] = argv[0];
      return WithRigFailures(entry.run(argc - 1, argv + 1));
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
