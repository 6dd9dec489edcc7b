// scripts/run without set-up: a meeting runs by itself on the simulated
// central unit, its steps on the terminal, and the session's end (SIGTERM)
// stops it at once.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CentralUnitRefusals.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

// Starts scripts/run on the build's programs, ending by itself after seconds;
// with errorsToo, what the script and its programs write to standard error
// comes in the same lines as their output, as a terminal shows both.
bool StartDemo(test::ChildProcess& run, int seconds, std::string& error, bool errorsToo = false) {
  // bash cannot trap a signal it was started with ignored or blocked: the
  // script starts with SIGTERM as a terminal's shell would have it.
  ::signal(SIGTERM, SIG_DFL);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
  // Should this process end without a stop, the script is sent what a
  // session's end sends it, and ends the program and the simulator it
  // started in sessions of their own (a killed script would leave them running).
  std::vector<std::string> arguments{"VANDREL_BIN_DIR=" + test::BinDir().string(), "QT_QPA_PLATFORM=offscreen", "bash"};
  if (errorsToo) arguments.insert(arguments.end(), {"-c", "exec 2>&1; exec bash \"$@\"", "bash"});
  arguments.insert(arguments.end(),
                   {(test::SourceDir() / "scripts" / "run").string(), "--no-setup", "--for", std::to_string(seconds)});
  return run.Start("/usr/bin/env", arguments, error, SIGTERM);
}

TEST(RunScript, AMeetingStartsNamedDelegatesSpeakAVoteEndsAndSigtermStopsItAtOnce) {
  // The demo's bounds (first vote, end on SIGTERM) are the program's at full
  // speed; the normal pass holds it to them.
  if (vandrel::test::kSanitized) GTEST_SKIP() << "timing bounds are for the normal build";
  test::ChildProcess run;
  std::string error;
  ASSERT_TRUE(StartDemo(run, 25, error, true)) << error;
  const auto begun = std::chrono::steady_clock::now();
  std::vector<std::string> lines;
  bool started = false, namedSpeaker = false, voted = false;
  // A speaker as the demo names them: a first and a last name. The first vote
  // starts a few seconds after the conference; on a busy machine its vote mode
  // takes a while to reach every unit, so its result is waited for a little
  // beyond the demo's 25 seconds.
  const std::regex speaking("^run: speaking: [A-Z][a-z]+ [A-Z][a-z]+");
  const std::regex result("^run: vote 1: [0-9]+ yes, [0-9]+ no, [0-9]+ abstain$");
  const std::regex frames("\\(its frames: (.*/cu-sim\\.log)\\)$");
  std::filesystem::path simLog;
  // A quick vote may come before the first speaker is named: both are waited for.
  for (std::string line; !(voted && namedSpeaker) && run.ReadLine(line, test::TimeLeft(begun + 27s));) {
    lines.push_back(line);
    if (std::smatch m; std::regex_search(line, m, frames)) simLog = m[1].str();
    started = started || line.rfind("run: conference started at ", 0) == 0;
    namedSpeaker = namedSpeaker || std::regex_search(line, speaking);
    voted = voted || std::regex_search(line, result);
  }
  // The meeting spoke to the central unit in its command set only (the
  // script removes the log at its end: it is read before).
  EXPECT_FALSE(simLog.empty()) << "the script named no frame log";
  if (!simLog.empty())
    test::ReportUnaskedRefusals("the demo's cu-sim", test::CentralUnitRefusals().Unasked(test::ReadFileText(simLog)));
  // The session's end, whatever was seen: the script ends the program and
  // the simulator it started (a killed script would leave them running).
  const auto signalled = std::chrono::steady_clock::now();
  run.Signal(SIGTERM);
  // Its last lines are read as they come, so that no writer waits on a full pipe.
  for (std::string line; run.ReadLine(line, test::TimeLeft(signalled + 5s));) lines.push_back(line);
  const int status = run.Reap(100ms);
  const auto ended = std::chrono::steady_clock::now();

  auto shown = [&lines] {
    std::string text;
    for (const std::string& l : lines)
      if (l.rfind("run: ", 0) == 0) text += l + "\n";
    return text;
  };
  EXPECT_TRUE(started) << shown();
  EXPECT_TRUE(namedSpeaker) << shown();
  EXPECT_TRUE(voted) << shown();
  // The terminal shows the meeting and nothing of the plugins' own: no sound
  // server runs here, and the program says nothing of it.
  for (const std::string& line : lines) EXPECT_EQ(line.find("pa_context_connect"), std::string::npos) << line;

  EXPECT_EQ(status, 0);
  EXPECT_LT(ended - signalled, 5s);
}

// A closed terminal: the script's output has gone when the session's end
// comes. Its end still runs to the last step (a failing echo must not stop
// it half-way), so the program and the simulator do not stay behind.
TEST(RunScript, WithItsOutputGoneSigtermStillEndsTheProgramAndTheSimulator) {
  if (vandrel::test::kSanitized) GTEST_SKIP() << "the script's own behaviour: the normal pass runs it";
  test::ChildProcess run;
  std::string error;
  ASSERT_TRUE(StartDemo(run, 120, error)) << error;
  // "run: simulated central unit on /dev/pts/N (its frames: WORK/cu-sim.log)"
  const std::regex frames("\\(its frames: (.*)/cu-sim\\.log\\)$");
  std::filesystem::path work;
  bool programStarted = false;
  const auto begun = std::chrono::steady_clock::now();
  for (std::string line; !programStarted && run.ReadLine(line, test::TimeLeft(begun + 30s));) {
    if (std::smatch m; std::regex_search(line, m, frames)) work = m[1].str();
    programStarted = line.rfind("run: vandrel-control on ", 0) == 0;
  }
  ASSERT_TRUE(programStarted);
  ASSERT_FALSE(work.empty());
  ASSERT_TRUE(std::filesystem::exists(work));
  run.CloseOutput();
  run.Signal(SIGTERM);
  // The script gives the program 3.5 seconds to close, then makes it go.
  EXPECT_NE(run.Reap(20s), -1) << "the script did not end";
  // Its work folder goes last, after the program and the simulator.
  EXPECT_FALSE(std::filesystem::exists(work)) << "the script's end stopped before its last step";
}

}  // namespace
}  // namespace vandrel
