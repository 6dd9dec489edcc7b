// The program's start as an operator sees it, from its process's start to
// its automation's answer that the main window is up ("ok MainForm", the
// start-up query answered by a simulated central unit without the line's
// pace), beside the same figure of the smallest Qt program with one window
// (qt-one-window), in alternating rounds on the same machine: medians of each
// and of the ratio round by round.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/console/ProgramRunRig.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace vandrel;
using Steady = std::chrono::steady_clock;

using vandrel::test::Ms;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One start of the one-window program, through the shell and env as the
// program is started; its time to the answer, negative when none came.
double OneWindowStart(const std::filesystem::path& folder, int round) {
  const std::filesystem::path reply = folder / ("reply" + std::to_string(round));
  const std::string line = "exec env 'VANDREL_AUTOMATION_OUT=" + reply.string() + "' QT_QPA_PLATFORM=offscreen '" +
                           (test::BinDir() / "qt-one-window").string() + "' </dev/null >/dev/null 2>&1";
  test::ChildProcess child;
  std::string error;
  const Steady::time_point start = Steady::now();
  if (!child.Start("/bin/sh", {"-c", line}, error)) return -1;
  const Steady::time_point bound = start + std::chrono::seconds(30);
  while (test::ReadFileText(reply).rfind("ok MainForm", 0) != 0) {
    if (Steady::now() >= bound) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double ms = Ms(Steady::now() - start);
  child.Kill();
  return ms;
}

}  // namespace

int main() {
  test::PrepareTestEnvironment();
  const int kRounds = test::BenchCount(9, 1);
  test::ProgramRun run;
  // A home with its first database made and 48 seats, as a meeting starts.
  if (!run.Prepare(48)) {
    std::fprintf(stderr, "bench-programstart: %s\n", run.Error().c_str());
    return 1;
  }
  const std::filesystem::path folder = test::MakeTempFolder("onewindow");
  std::vector<double> program, peer, ratio;
  // The first round of each warms the file cache and is not counted.
  for (int round = 0; round <= kRounds; ++round) {
    const Steady::time_point start = Steady::now();
    if (!run.Launch()) {
      std::fprintf(stderr, "bench-programstart: %s\n", run.Error().c_str());
      return 1;
    }
    const double programMs = Ms(Steady::now() - start);
    if (!run.Close()) {
      std::fprintf(stderr, "bench-programstart: %s\n", run.Error().c_str());
      return 1;
    }
    const double peerMs = OneWindowStart(folder, round);
    if (peerMs < 0) {
      std::fprintf(stderr, "bench-programstart: the one-window program did not answer\n");
      return 1;
    }
    if (round == 0) continue;
    program.push_back(programMs);
    peer.push_back(peerMs);
    ratio.push_back(programMs / peerMs);
  }
  std::printf("program_start_to_ready_ms %.1f ms\n", Median(program));
  std::printf("program_start_one_window_qt_ms %.1f ms\n", Median(peer));
  std::printf("program_start_ratio_to_one_window_qt %.2f x\n", Median(ratio));
  return 0;
}
