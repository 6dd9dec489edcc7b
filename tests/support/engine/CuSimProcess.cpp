/*
 * Runs the simulator with a frame log and fails the test for refusals found there. Start notes the
 * log's path, UnaskedRefusals reads every noted log afresh, and CheckRefusals reports only what
 * lies past the count already reported.
 */
#include "tests/support/engine/CuSimProcess.h"

#include <algorithm>

#include "tests/support/TestSupport.h"

namespace vandrel::test {

CuSimProcess::~CuSimProcess() {
  Stop();
  CheckRefusals();
}

void CuSimProcess::CheckRefusals() {
  const std::vector<std::string> lines = UnaskedRefusals();
  // The count serves as an index into the joined lines: with 2 reported and 3 found, only the
  // third is reported.
  if (lines.size() <= reported_) return;
  ReportUnaskedRefusals("cu-sim",
                        std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(reported_), lines.end()));
  reported_ = lines.size();
}

bool CuSimProcess::Start(const std::vector<std::string>& options, std::string& error) {
  std::vector<std::string> all = options;
  std::filesystem::path log;
  const auto named = std::find(options.begin(), options.end(), "--log");
  if (named != options.end() && named + 1 != options.end()) {
    log = *(named + 1);
  } else {
    log = MakeTempFolder("cu-sim") / "frames.log";
    all.insert(all.end(), {"--log", log.string()});
  }
  // A log of "-" is not noted, so refusals in it go unchecked. A path named by two starts is noted
  // once, or its lines would count twice.
  if (log != "-" && std::find(logs_.begin(), logs_.end(), log) == logs_.end()) logs_.push_back(log);
  return SimProcess::Start(all, error);
}

std::vector<std::string> CuSimProcess::UnaskedRefusals() const {
  std::vector<std::string> lines;
  for (const std::filesystem::path& log : logs_) {
    std::vector<std::string> more = refusals_.Unasked(ReadFileText(log));
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return lines;
}

}  // namespace vandrel::test
