// The main of the replay program: `replay TARGET CORPUS...` feeds every file
// of the folders (or the files) named after the target to that target's entry
// point, in name order, once each. An unknown target or an empty or missing
// corpus fails, so a misnamed target or folder cannot pass unnoticed.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzReplayTargets.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

const vandrel::fuzz::ReplayTarget* FindTarget(const char* name) {
  for (const auto& target : vandrel::fuzz::ReplayTargets())
    if (std::strcmp(target.name, name) == 0) return &target;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const auto* target = argc > 1 ? FindTarget(argv[1]) : nullptr;
  if (target == nullptr) {
    std::fprintf(stderr, "replay: %s (usage: replay TARGET CORPUS-FOLDER-OR-FILE...; targets:",
                 argc > 1 ? "no such target" : "no target");
    for (const auto& known : vandrel::fuzz::ReplayTargets()) std::fprintf(stderr, " %s", known.name);
    std::fprintf(stderr, ")\n");
    return 2;
  }
  if (target->initialize) target->initialize(&argc, &argv);
  std::vector<fs::path> inputs;
  for (int i = 2; i < argc; ++i) {
    fs::path arg = argv[i];
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      for (const auto& entry : fs::directory_iterator(arg, ec))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    } else if (fs::is_regular_file(arg, ec)) {
      inputs.push_back(arg);
    } else {
      std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", argv[i]);
      return 2;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: no inputs for %s\n", target->name);
    return 2;
  }
  std::sort(inputs.begin(), inputs.end());
  for (const auto& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
      std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
      return 2;
    }
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", input.filename().c_str(), bytes.size());
    // A copy of its own, so a read past the end is caught by the sanitizer.
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    std::uint8_t* start = data.empty() ? nullptr : data.data();
    target->testOneInput(start, data.size());
  }
  std::printf("replay: %zu inputs passed\n", inputs.size());
  return 0;
}
