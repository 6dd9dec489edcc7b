// A theme's index.theme: any bytes parse without harm; every folder kept has
// values a theme can mean, and measuring it against any size stays within
// the numbers (the sanitizers of the fuzz build catch an overflow).
#include <climits>

#include "platform/os/IconTheme.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace vandrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const IconThemeIndex index = ParseIconThemeIndex(text);
  for (const IconThemeDir& dir : index.dirs) {
    FUZZ_CHECK(dir.size >= 1 && dir.size <= kLargestIconSize);
    FUZZ_CHECK(dir.scale >= 1 && dir.scale <= kLargestIconScale);
    FUZZ_CHECK(dir.minSize >= 1 && dir.minSize <= kLargestIconSize);
    FUZZ_CHECK(dir.maxSize >= 1 && dir.maxSize <= kLargestIconSize);
    FUZZ_CHECK(dir.threshold >= 0 && dir.threshold <= kLargestIconSize);
    for (int wanted : {1, 16, 32, 48, 256, kLargestIconSize}) {
      IconThemeDirMatchesSize(dir, wanted);
      FUZZ_CHECK(IconThemeDirSizeDistance(dir, wanted) >= 0 || dir.kind == IconThemeDir::Threshold);
    }
  }
  return 0;
}
