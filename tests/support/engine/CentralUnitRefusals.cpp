/*
 * Sorts the refusals in a frame log into those a test allowed and those it did not. Unasked goes
 * through the log text line by line, parses each marked line into a frame and puts its payload to
 * Asked; ReportUnaskedRefusals turns the lines left over into test failures.
 */
#include "tests/support/engine/CentralUnitRefusals.h"

#include <algorithm>
#include <sstream>

#include "tests/support/TestSupport.h"
#include "tests/support/engine/SimFrameLog.h"
#include "tools/cu-sim/CommandSet.h"

namespace vandrel::test {

bool CentralUnitRefusals::Asked(const std::vector<int>& payload) const {
  // With {0x7F} allowed, payload 7F 01 matches and an empty payload does not. The size test comes
  // first, or std::equal would read past a shorter payload.
  return std::any_of(allowed_.begin(), allowed_.end(), [&](const std::vector<int>& prefix) {
    return payload.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), payload.begin());
  });
}

std::vector<std::string> CentralUnitRefusals::Unasked(const std::string& logText) const {
  const std::string mark = std::string(" ; ") + cusim::kRefusedWord;
  std::vector<std::string> lines;
  std::istringstream in(logText);
  LoggedFrame frame;
  for (std::string line; std::getline(in, line);) {
    if (line.find(mark) == std::string::npos || !ParseSimLogLine(line, frame)) continue;
    if (!Asked(frame.Payload())) lines.push_back(line);
  }
  return lines;
}

void ReportUnaskedRefusals(const std::string& unit, const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    RigFailure(unit +
               " refused a frame outside the central unit's command set that the test did not ask for "
               "(its sender speaks outside the set; a test that sends it on purpose allows it): " +
               line);
}

}  // namespace vandrel::test
