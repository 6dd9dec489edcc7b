// The database list file: any bytes decode to lines that encode back to a
// file decoding to the same lines, and every folder an entry gives lies
// strictly inside the data root.
#include <string>
#include <vector>

#include "database/DatabaseFolders.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = vandrel::DecodeListFile(bytes);
  std::error_code error;
  const std::string written = vandrel::EncodeListFile(lines, error);
  FUZZ_CHECK(!error);
  FUZZ_CHECK(vandrel::DecodeListFile(written) == lines);

  vandrel::DatabaseFolders folders{vandrel::DatabaseLocations{}};
  folders.DataRoot = "/srv/vandrel/data";
  folders.DatabaseList = lines;
  for (std::int32_t i = -1; i <= folders.DatabaseCount(); ++i) {
    const fs::path folder = folders.FolderOf(i);
    if (folder.empty()) continue;
    FUZZ_CHECK(i >= 0 && i < folders.DatabaseCount());
    const fs::path relative = folder.lexically_normal().lexically_relative(folders.DataRoot);
    FUZZ_CHECK(!relative.empty() && relative != "." && relative != "./");
    for (const auto& part : relative) FUZZ_CHECK(part != ".." && part != ".");
  }
  return 0;
}
