#pragma once

// Runs tools/engine-harness against a cu-sim child for end-to-end tests: the
// commands go down a pipe, every answer and notice line is read back with
// bounded waits, and neither process outlives the test.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/CuSimProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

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
      if (reply.rfind("notify ", 0) == 0) {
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
      if (reply.rfind("notify ", 0) == 0) {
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

// The frames of a cu-sim log: direction ("in", "out"), seconds of the day, and the bytes.
struct LoggedFrame {
  std::string direction;
  double seconds = 0;
  std::vector<int> bytes;
  std::uint32_t Address() const {
    return bytes.size() > 5 ? static_cast<std::uint32_t>(bytes[2] << 16 | bytes[3] << 8 | bytes[4]) : 0;
  }
  int Code() const { return bytes.size() > 5 ? bytes[5] : -1; }
  int Data(std::size_t i) const { return bytes.size() > 6 + i + 1 ? bytes[6 + i] : -1; }
};

inline std::vector<LoggedFrame> ReadSimLog(const std::filesystem::path& file) {
  std::vector<LoggedFrame> frames;
  std::istringstream in(ReadFileText(file));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    std::istringstream words(line.substr(0, line.find(" ; ")));
    std::string date, time, direction, byte;
    words >> date >> time >> direction;
    LoggedFrame f;
    f.direction = direction;
    int h = 0, m = 0;
    double s = 0;
    if (std::sscanf(time.c_str(), "%d:%d:%lf", &h, &m, &s) == 3) f.seconds = h * 3600 + m * 60 + s;
    while (words >> byte) f.bytes.push_back(std::stoi(byte, nullptr, 16));
    frames.push_back(f);
  }
  return frames;
}

}  // namespace vandrel::test
