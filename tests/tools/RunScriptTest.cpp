// scripts/run without set-up: a meeting runs by itself on the simulated
// central unit, its steps on the terminal, and the session's end (SIGTERM)
// stops it at once.

#include <gtest/gtest.h>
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
  test::ChildProcess run;
  std::string error;
  ASSERT_TRUE(run.Start("/usr/bin/env",
                        {"VANDREL_BIN_DIR=" + test::BinDir().string(), "QT_QPA_PLATFORM=offscreen", "bash",
                         (test::SourceDir() / "scripts" / "run").string(), "--no-setup", "--for", "25"},
                        error))
      << error;
  const auto begun = std::chrono::steady_clock::now();
  std::vector<std::string> lines;
  bool started = false, namedSpeaker = false, voted = false;
  // A speaker as the demo names them: a first and a last name.
  const std::regex speaking("^run: speaking: [A-Z][a-z]+ [A-Z][a-z]+");
  const std::regex result("^run: vote 1: [0-9]+ yes, [0-9]+ no, [0-9]+ abstain$");
  for (std::string line; !voted && run.ReadLine(line, test::TimeLeft(begun + 25s));) {
    lines.push_back(line);
    started = started || line.rfind("run: conference started at ", 0) == 0;
    namedSpeaker = namedSpeaker || std::regex_search(line, speaking);
    voted = std::regex_search(line, result);
  }
  // The session's end, whatever was seen: the script ends the program and
  // the simulator it started (a killed script would leave them running).
  const auto signalled = std::chrono::steady_clock::now();
  run.Signal(SIGTERM);
  const int status = run.Reap(5s);
  const auto ended = std::chrono::steady_clock::now();
  for (std::string line; run.ReadLine(line, 0ms);) lines.push_back(line);

  auto shown = [&lines] {
    std::string text;
    for (const std::string& l : lines)
      if (l.rfind("run: ", 0) == 0) text += l + "\n";
    return text;
  };
  EXPECT_TRUE(started) << shown();
  EXPECT_TRUE(namedSpeaker) << shown();
  EXPECT_TRUE(voted) << shown();
  // The event log reaches the terminal too.
  bool logged = false;
  for (const std::string& l : lines) logged = logged || l.find(",Normal,Conference started") != std::string::npos;
  EXPECT_TRUE(logged) << shown();

  EXPECT_EQ(status, 0);
  EXPECT_LT(ended - signalled, 5s);
}

}  // namespace
}  // namespace vandrel
