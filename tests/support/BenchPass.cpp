#include "tests/support/BenchPass.h"

#include <cstdlib>
#include <cstring>

namespace vandrel::test {

bool BenchSmallPass() {
  const char* value = std::getenv("VANDREL_BENCH_SMALL");
  return value && *value && std::strcmp(value, "0") != 0;
}

int BenchCount(int full, int small) { return BenchSmallPass() ? small : full; }

}  // namespace vandrel::test
