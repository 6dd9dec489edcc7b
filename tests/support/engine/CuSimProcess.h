#pragma once

// Runs tools/cu-sim as a child process for end-to-end tests and benchmarks.
// cu-sim answers only the central unit's command set and logs every frame
// outside it as REFUSED. Every run keeps a frame log (its own in a fresh test
// folder unless the options name one with --log); when the process object
// goes, each refusal in those logs that the test did not ask for fails the
// test. A test that sends such frames on purpose asks for them:
//
//   CuSimProcess sim;
//   sim.AllowRefusal({0x7F});            // an unknown code, sent on purpose
//   sim.Start({"--lenient"}, error);     // or: the unit answers what it can

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/SimProcess.h"
#include "tests/support/engine/CentralUnitRefusals.h"

namespace vandrel::test {

class CuSimProcess : public SimProcess {
 public:
  CuSimProcess() : SimProcess("cu-sim", true) {}
  // Stops cu-sim, then fails the test once for each refusal not asked for.
  ~CuSimProcess() override;

  bool Start(const std::vector<std::string>& options, std::string& error) override;
  // A refused frame whose code and data begin with these bytes is one the
  // test asked for.
  void AllowRefusal(std::vector<int> payloadPrefix) { refusals_.Allow(std::move(payloadPrefix)); }
  // The log lines of the refusals so far that the test did not ask for.
  std::vector<std::string> UnaskedRefusals() const;
  // Fails the running test once for each refusal not asked for that no
  // earlier check reported. The destructor checks; a simulator that outlives
  // its tests (one shared by a process's walks) is checked before the run ends.
  void CheckRefusals();
  // The frame log of the last start (empty before the first).
  std::filesystem::path LogFile() const { return logs_.empty() ? std::filesystem::path() : logs_.back(); }

 private:
  CentralUnitRefusals refusals_;
  std::vector<std::filesystem::path> logs_;  // of every start, each once
  std::size_t reported_ = 0;                 // unasked refusals already reported
};

}  // namespace vandrel::test
