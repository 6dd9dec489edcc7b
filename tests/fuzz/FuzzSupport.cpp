/*
 * Ends the process with a printed message when a property fails, and gives targets real files
 * below one folder per process, owned by a static object whose destructor removes it.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace vandrel::fuzz {
namespace fs = std::filesystem;

void PropertyFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

namespace {

struct Scratch {
  fs::path path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "vandrel-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, which then holds the
    // real name.
    if (!mkdtemp(pattern.data())) PropertyFailed("a scratch folder can be made", __FILE__, __LINE__);
    path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

const fs::path& ScratchFolder() {
  static Scratch scratch;
  return scratch.path;
}

fs::path WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  fs::path path = ScratchFolder() / name;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // Tested after close(), which flushes, so an error in the last buffered bytes or a failed open
  // ends the run too.
  if (!out) PropertyFailed("a scratch file can be written", __FILE__, __LINE__);
  return path;
}

}  // namespace vandrel::fuzz
