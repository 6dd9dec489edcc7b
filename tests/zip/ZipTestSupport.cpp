/*
 * Gives the zip tests a view of an archive that does not depend on the archiver being tested,
 * along with repeatable content and a way to run Python scripts. ParseArchive starts at the end
 * record, follows the central directory and visits each local header from there, keeping both sets
 * of fields so that tests can compare them. The content makers depend only on size and seed.
 */
#include "tests/zip/ZipTestSupport.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace vandrel::zip::test {
namespace fs = std::filesystem;

namespace {
// Little-endian: the bytes 50 4B give 0x4B50. The casts to uint8_t keep a char of 0x80 or more
// from being sign-extended. Nothing is bounds-checked here, so callers must make sure the bytes
// exist.
uint16_t U16(const std::string& b, uint64_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
uint32_t U32(const std::string& b, uint64_t at) { return uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16; }
}  // namespace

// On a failure ok stays false, error says why, and the entries read before it remain.
RawArchive ParseArchive(const std::string& b) {
  RawArchive a;
  if (b.size() < 22) {
    a.error = "too short";
    return a;
  }
  // The end record takes 22 bytes without its comment, so the search begins there and steps back
  // over a comment, if there is one.
  size_t end = b.size() - 22;
  while (end > 0 && U32(b, end) != 0x06054B50) --end;
  if (U32(b, end) != 0x06054B50) {
    a.error = "no end record";
    return a;
  }
  a.endOffset = end;
  a.endCount = U16(b, end + 10);
  // The Zip64 locator is 20 bytes long and stands directly before the end record.
  a.zip64Records = end >= 20 && U32(b, end - 20) == 0x07064B50;
  uint64_t at = U32(b, end + 16);
  // Goes by signatures instead of endCount, which cannot tell more than 0xFFFF entries.
  while (at + 46 <= end && U32(b, at) == 0x02014B50) {
    RawEntry e;
    e.madeBy = U16(b, at + 4);
    e.needed = U16(b, at + 6);
    e.flags = U16(b, at + 8);
    e.method = U16(b, at + 10);
    e.time = U16(b, at + 12);
    e.date = U16(b, at + 14);
    e.crc = U32(b, at + 16);
    e.compressed = U32(b, at + 20);
    e.uncompressed = U32(b, at + 24);
    uint16_t n = U16(b, at + 28), x = U16(b, at + 30), c = U16(b, at + 32);
    e.externalAttributes = U32(b, at + 38);
    e.localOffset = U32(b, at + 42);
    e.name = b.substr(at + 46, n);
    e.extra = b.substr(at + 46 + n, x);
    uint64_t l = e.localOffset;
    if (l == 0xFFFFFFFF) {
      // The real offset is in the Zip64 field, after the sizes that are saturated.
      for (size_t p = 0; p + 4 <= e.extra.size(); p += 4 + U16(e.extra, p + 2)) {
        if (U16(e.extra, p) != 1) continue;
        // The field holds 8-byte values only for what is saturated, the uncompressed size first:
        // with both sizes saturated the offset starts 16 bytes into the data.
        size_t v = p + 4 + (e.uncompressed == 0xFFFFFFFF ? 8 : 0) + (e.compressed == 0xFFFFFFFF ? 8 : 0);
        l = U32(e.extra, v) | uint64_t(U32(e.extra, v + 4)) << 32;
      }
    }
    if (l + 30 > b.size() || U32(b, l) != 0x04034B50) {
      a.error = "bad local header for " + e.name;
      return a;
    }
    e.localNeeded = U16(b, l + 4);
    e.localFlags = U16(b, l + 6);
    e.localMethod = U16(b, l + 8);
    e.localCrc = U32(b, l + 14);
    e.localCompressed = U32(b, l + 18);
    e.localUncompressed = U32(b, l + 22);
    uint16_t ln = U16(b, l + 26), lx = U16(b, l + 28);
    e.localName = b.substr(l + 30, ln);
    e.localExtra = b.substr(l + 30 + ln, lx);
    // Uses the local lengths, because the local extra field may differ in size from the central
    // one.
    e.dataOffset = l + 30 + ln + lx;
    a.entries.push_back(e);
    at += 46 + n + x + c;
  }
  a.ok = true;
  return a;
}

std::vector<uint16_t> ExtraIds(const std::string& extra) {
  std::vector<uint16_t> ids;
  for (size_t at = 0; at + 4 <= extra.size();) {
    ids.push_back(U16(extra, at));
    // The stored size leaves out the field's own 4-byte header.
    at += 4 + U16(extra, at + 2);
  }
  return ids;
}

std::string TextContent(size_t size, unsigned seed) {
  static const char* words[] = {"delegate ", "vote ", "agenda ", "speaker ", "seat ", "yes ", "no ", "abstain\n"};
  std::mt19937 rng(seed);
  std::string s;
  s.reserve(size + 16);
  while (s.size() < size) s += words[rng() % 8];
  s.resize(size);
  return s;
}

std::string NoiseContent(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = char(rng());
  return s;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  // A single quote closes the quoting, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ScriptResult RunPython(const std::string& script, const std::vector<std::string>& args) {
  fs::path file = vandrel::test::MakeTempFolder("py") / "script.py";
  test::WriteFileText(file, script);
  std::string cmd = "python3 ";
  cmd.append(Quote(file.string()));
  for (const auto& a : args) cmd.append(" ").append(Quote(a));
  cmd.append(" 2>&1");
  auto r = vandrel::test::RunCommand(cmd);
  return {r.exitCode, r.output};
}

std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), root).string();
    if (it->is_directory())
      files.emplace_back(rel + "/", "");
    else
      files.emplace_back(rel, test::ReadFileText(it->path()));
  }
  // Directory iteration has no fixed order; sorting makes two snapshots comparable.
  std::sort(files.begin(), files.end());
  return files;
}

bool HasLeftovers(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (const std::string name = e.path().filename().string();
        name.rfind(".", 0) == 0 || name.find(".tmp.") != std::string::npos)
      return true;
  return false;
}

}  // namespace vandrel::zip::test
