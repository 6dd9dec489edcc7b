/*
 * Reads the switch from the environment at each call and keeps one failure flag, set by BenchCheck
 * and read by BenchExitCode.
 */
#include "tests/support/BenchPass.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vandrel::test {

bool BenchSmallPass() {
  const char* value = std::getenv("VANDREL_BENCH_SMALL");
  // Unset, empty and "0" mean a full run.
  return value && *value && std::strcmp(value, "0") != 0;
}

int BenchCount(int full, int small) { return BenchSmallPass() ? small : full; }

namespace {
bool checkFailed = false;
}

bool BenchCheck(const char* figure, bool passed) {
  std::printf("%s %s\n", figure, passed ? "ok" : "FAILED");
  checkFailed = checkFailed || !passed;
  return passed;
}

int BenchExitCode() { return checkFailed ? 1 : 0; }

}  // namespace vandrel::test
