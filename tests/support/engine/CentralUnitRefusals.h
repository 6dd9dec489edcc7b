#pragma once

// The frames a simulated central unit refused as outside its command set
// (cu-sim's frame log marks each REFUSED), set against the refusals the test
// asked for. A refusal nobody asked for is a fault of the frame's sender: the
// rig that ran the central unit fails the test with it (RigFailure).
//
//   sim.AllowRefusal({0x7F});  // this test sends an unknown code on purpose

#include <string>
#include <vector>

namespace vandrel::test {

class CentralUnitRefusals {
 public:
  // A refused frame whose code and data begin with these bytes, to any
  // address, is one the test asked for.
  void Allow(std::vector<int> payloadPrefix) { allowed_.push_back(std::move(payloadPrefix)); }
  bool Asked(const std::vector<int>& payload) const;
  // The lines of a frame log that mark refusals nobody asked for.
  std::vector<std::string> Unasked(const std::string& logText) const;

 private:
  std::vector<std::vector<int>> allowed_;
};

// Fails the test once for each line, saying which central unit refused it.
void ReportUnaskedRefusals(const std::string& unit, const std::vector<std::string>& lines);

}  // namespace vandrel::test
