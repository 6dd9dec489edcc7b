#pragma once

// Runs one of the simulated peers of tools/ (cu-sim, camera-sim) as a child
// process for end-to-end tests and benchmarks: its script comes from our
// pipe, its stdout (first line "pty <path>", then what it reports and the
// echo markers) is read with bounded waits, and it never outlives us.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace vandrel::test {

class SimProcess {
 public:
  // With linksItsLine the peer is started with a link of its own (--link, in a
  // fresh test folder) unless the options name one, and SlavePath is that
  // link, removed before the peer is stopped or killed: a console that keeps
  // reopening the path after the peer went away (as the engine does when its
  // line is down) then finds nothing there, rather than the pseudo-terminal
  // of another test that was given the freed number meanwhile.
  explicit SimProcess(std::string program, bool linksItsLine = false)
      : program_(std::move(program)), linksItsLine_(linksItsLine) {}
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  virtual ~SimProcess() { Stop(); }

  // Starts the program with the given options plus "--script -" (unless the
  // options name a script of their own). False with error set when it cannot
  // be started or does not name its pseudo-terminal in time.
  virtual bool Start(const std::vector<std::string>& options, std::string& error) {
    std::vector<std::string> args = options;
    RemoveLink();
    if (linksItsLine_ && std::find(options.begin(), options.end(), "--link") == options.end()) {
      link_ = (MakeTempFolder("line") / "pty").string();
      args.push_back("--link");
      args.push_back(link_);
    }
    scriptFromUs_ = std::find(options.begin(), options.end(), "--script") == options.end();
    if (scriptFromUs_) {
      args.push_back("--script");
      args.push_back("-");
    }
    if (!child_.Start((BinDir() / program_).string(), args, error)) return false;
    std::string first;
    if (!child_.ReadLine(first, std::chrono::seconds(10)) || first.rfind("pty ", 0) != 0) {
      error = program_ + " did not name its pseudo-terminal (got '" + first + "')";
      return false;
    }
    slave_ = link_.empty() ? first.substr(4) : link_;
    return true;
  }

  const std::string& SlavePath() const { return slave_; }
  bool Running() const { return child_.Running(); }
  bool Send(const std::string& line) { return child_.Send(line); }

  // Sends the script lines, then waits until the program has run them all.
  // What it printed meanwhile is kept for NextLine.
  bool Script(const std::vector<std::string>& lines, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    for (const std::string& l : lines)
      if (!Send(l)) return false;
    std::string marker = "done " + std::to_string(++markers_);
    if (!Send("echo " + marker)) return false;
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!child_.ReadLine(line, TimeLeft(deadline))) return false;
      if (line == marker) return true;
      printed_.push_back(line);
    }
    return false;
  }

  // The next line the program printed (other than the markers), waiting up
  // to bound; false when none came.
  bool ReadLine(std::string& line, std::chrono::milliseconds bound) {
    if (!printed_.empty()) {
      line = printed_.front();
      printed_.pop_front();
      return true;
    }
    return child_.ReadLine(line, bound);
  }

  // Ends the script (the program exits by itself; one running its own script
  // is told to end), then makes sure it is gone. Returns the exit status, or
  // -1 when it had to be killed.
  int Stop() {
    RemoveLink();
    child_.CloseInput();
    if (!scriptFromUs_) child_.Signal(SIGTERM);
    return child_.Stop(std::chrono::seconds(5));
  }

  // The peer goes away at once.
  void Kill() {
    RemoveLink();
    child_.Kill();
  }
  void Signal(int sig) { child_.Signal(sig); }
  int Reap(std::chrono::milliseconds bound) { return child_.Reap(bound); }

 private:
  void RemoveLink() {
    if (link_.empty()) return;
    std::error_code ec;
    std::filesystem::remove(link_, ec);
    link_.clear();
  }

  std::string program_;
  bool linksItsLine_ = false;
  std::string link_;  // the link we made for the peer, until it is removed
  ChildProcess child_;
  int markers_ = 0;
  bool scriptFromUs_ = true;
  std::string slave_;
  std::deque<std::string> printed_;
};

}  // namespace vandrel::test
