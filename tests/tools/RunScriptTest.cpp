// scripts/run without set-up: a meeting runs by itself on the simulated
// central unit, its steps on the terminal, and the session's end (SIGTERM)
// stops it at once.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

TEST(RunScript, AMeetingStartsNamedDelegatesSpeakAVoteEndsAndSigtermStopsItAtOnce) {
  // The demo's bounds (first vote, end on SIGTERM) are the program's at full
  // speed; the normal pass holds it to them.
  if (vandrel::test::kSanitized) GTEST_SKIP() << "timing bounds are for the normal build";
  // bash cannot trap a signal it was started with ignored or blocked: the
  // script starts with SIGTERM as a terminal's shell would have it.
  ::signal(SIGTERM, SIG_DFL);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
  // Should this process end without the stop below, the script is sent what
  // a session's end sends it, and ends the program and the simulator it
  // started in sessions of their own (a killed script would leave them running).
  test::ChildProcess run;
  std::string error;
  ASSERT_TRUE(run.Start("/usr/bin/env",
                        {"VANDREL_BIN_DIR=" + test::BinDir().string(), "QT_QPA_PLATFORM=offscreen", "bash",
                         (test::SourceDir() / "scripts" / "run").string(), "--no-setup", "--for", "25"},
                        error, SIGTERM))
      << error;
  const auto begun = std::chrono::steady_clock::now();
  std::vector<std::string> lines;
  bool started = false, namedSpeaker = false, voted = false;
  // A speaker as the demo names them: a first and a last name. The first vote
  // starts a few seconds after the conference; on a busy machine its vote mode
  // takes a while to reach every unit, so its result is waited for a little
  // beyond the demo's 25 seconds.
  const std::regex speaking("^run: speaking: [A-Z][a-z]+ [A-Z][a-z]+");
  const std::regex result("^run: vote 1: [0-9]+ yes, [0-9]+ no, [0-9]+ abstain$");
  for (std::string line; !voted && run.ReadLine(line, test::TimeLeft(begun + 27s));) {
    lines.push_back(line);
    started = started || line.rfind("run: conference started at ", 0) == 0;
    namedSpeaker = namedSpeaker || std::regex_search(line, speaking);
    voted = std::regex_search(line, result);
  }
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

  EXPECT_EQ(status, 0);
  EXPECT_LT(ended - signalled, 5s);
}

}  // namespace
}  // namespace vandrel
