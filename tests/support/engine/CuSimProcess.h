#pragma once

// Runs tools/cu-sim as a child process for end-to-end tests and benchmarks.

#include "tests/support/SimProcess.h"

namespace vandrel::test {

class CuSimProcess : public SimProcess {
 public:
  CuSimProcess() : SimProcess("cu-sim", true) {}
};

}  // namespace vandrel::test
