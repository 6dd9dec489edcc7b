#pragma once

// Runs tools/engine-harness against a cu-sim child for end-to-end tests: the
// commands go down a pipe, every answer and notice line is read back with
// bounded waits, and neither process outlives the test.

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"
#include "tests/support/engine/SimFrameLog.h"

namespace vandrel::test {

class HarnessProcess {
 public:
  HarnessProcess() = default;
  HarnessProcess(const HarnessProcess&) = delete;
  HarnessProcess& operator=(const HarnessProcess&) = delete;
  ~HarnessProcess() { Stop(); }

  bool Start(const std::vector<std::string>& options, std::string& error) {
    return child_.Start((BinDir() / "engine-harness").string(), options, error);
  }

  bool Send(const std::string& line) { return child_.Send(line); }

  // Sends a command and returns its answer line ("ok ...", "refused",
  // "error ..."); notices met on the way are kept in Notices().
  std::string Command(const std::string& line, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    if (!Send(line)) return "<not sent>";
    std::string reply;
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (ReadLine(reply, TimeLeft(deadline))) {
      if (IsNotice(reply)) {
        notices_.push_back(reply);
        continue;
      }
      return reply;
    }
    return "<no answer>";
  }

  // A listing: its rows, then "end" (not included); an error line is returned as the only row.
  std::vector<std::string> Listing(const std::string& line) {
    std::vector<std::string> rows;
    if (!Send(line)) return {"<not sent>"};
    std::string reply;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadLine(reply, TimeLeft(deadline))) {
      if (IsNotice(reply)) {
        notices_.push_back(reply);
      } else if (reply == "end") {
        return rows;
      } else {
        rows.push_back(reply);
        if (reply.rfind("error", 0) == 0) return rows;
      }
    }
    rows.push_back("<no end>");
    return rows;
  }

  // Engine notices and camera events come whenever they are delivered.
  static bool IsNotice(const std::string& line) {
    return line.rfind("notify ", 0) == 0 || line.rfind("camera-", 0) == 0;
  }
  std::vector<std::string>& Notices() { return notices_; }
  bool Noticed(const std::string& line) const {
    for (const std::string& n : notices_)
      if (n == line) return true;
    return false;
  }

  // Ends the input (the harness quits) and returns the exit status; -1 when it had to be killed.
  int Stop() { return child_.Stop(std::chrono::seconds(15)); }

  bool ReadLine(std::string& line, std::chrono::milliseconds bound) { return child_.ReadLine(line, bound); }

 private:
  ChildProcess child_;
  std::vector<std::string> notices_;
};

}  // namespace vandrel::test
