#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

// Shared helpers of the zip tests: a small, independent reader of the
// archive bytes, tree builders and the outside readers.
namespace vandrel::zip::test {

// The archive tests read and write files, make folders and run the outside
// tools through the shared helpers.
using vandrel::test::MakeTempFolder;
using vandrel::test::ReadFileText;
using vandrel::test::RunCommand;
using vandrel::test::WriteFileText;

struct RawEntry {
  // Central header.
  uint16_t madeBy = 0, needed = 0, flags = 0, method = 0, time = 0, date = 0;
  uint32_t crc = 0, compressed = 0, uncompressed = 0;
  uint32_t externalAttributes = 0, localOffset = 0;
  std::string name;   // header bytes
  std::string extra;  // central extra bytes
  // Local header at localOffset.
  uint16_t localNeeded = 0, localFlags = 0, localMethod = 0;
  uint32_t localCrc = 0, localCompressed = 0, localUncompressed = 0;
  std::string localName, localExtra;
  uint64_t dataOffset = 0;
};

struct RawArchive {
  bool ok = false;
  std::string error;
  std::vector<RawEntry> entries;
  uint16_t endCount = 0;
  bool zip64Records = false;
  uint64_t endOffset = 0;
};

RawArchive ParseArchive(const std::string& bytes);
std::vector<uint16_t> ExtraIds(const std::string& extra);

// Deterministic content of a given size: text that compresses, or noise that does not.
std::string TextContent(size_t size, unsigned seed = 1);
std::string NoiseContent(size_t size, unsigned seed = 1);

// Runs a Python script (given as text) with arguments; output and exit code.
struct ScriptResult {
  int exitCode = -1;
  std::string output;
};
ScriptResult RunPython(const std::string& script, const std::vector<std::string>& args);
std::string Quote(const std::string& s);

// Files under root, relative names mapped to contents; folders as "name/".
std::vector<std::pair<std::string, std::string>> Snapshot(const std::filesystem::path& root);

// Whether a temporary file was left in a folder: a writer's (".vandrel.tmp.<random>"),
// or any other hidden name (what an older writer used).
bool HasLeftovers(const std::filesystem::path& folder);

}  // namespace vandrel::zip::test
