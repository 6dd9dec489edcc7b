#pragma once

// Runs tools/camera-sim as a child: its script comes from our pipe, its
// stdout (first line "pty <path>", then moves, telemetry lines and echo
// markers) is read with bounded waits, its packet log lands in a file we
// read, and it never outlives the test.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace vandrel::test {

class CameraSimProcess {
 public:
  CameraSimProcess() = default;
  CameraSimProcess(const CameraSimProcess&) = delete;
  CameraSimProcess& operator=(const CameraSimProcess&) = delete;
  ~CameraSimProcess() { Stop(); }

  // Starts camera-sim with the options plus "--script -" and a packet log.
  bool Start(const std::vector<std::string>& options, std::string& error) {
    log_ = MakeTempFolder("camsim") / "packets.log";
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--script", "-", "--log", log_.string()});
    if (!child_.Start((BinDir() / "camera-sim").string(), args, error)) return false;
    std::string first;
    if (!child_.ReadLine(first, std::chrono::seconds(10)) || first.rfind("pty ", 0) != 0) {
      error = "camera-sim did not name its pseudo-terminal (got '" + first + "')";
      return false;
    }
    slave_ = first.substr(4);
    return true;
  }

  const std::string& SlavePath() const { return slave_; }
  const std::filesystem::path& LogPath() const { return log_; }

  // Sends script lines and waits until the simulator has run them; the
  // lines it printed meanwhile are kept.
  bool Script(const std::vector<std::string>& lines, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    for (const std::string& l : lines)
      if (!child_.Send(l)) return false;
    const std::string marker = "done " + std::to_string(++markers_);
    if (!child_.Send("echo " + marker)) return false;
    return WaitPrinted(marker, bound);
  }

  // Waits until the simulator has printed the line (now or before).
  bool WaitPrinted(const std::string& line, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    for (const std::string& p : printed_)
      if (p == line) return true;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::string got;
    while (child_.ReadLine(got, TimeLeft(deadline))) {
      printed_.push_back(got);
      if (got == line) return true;
    }
    return false;
  }
  // What it printed so far, apart from the echo markers.
  std::vector<std::string> Printed() {
    Script({});
    std::vector<std::string> lines;
    for (const std::string& p : printed_)
      if (p.rfind("done ", 0) != 0) lines.push_back(p);
    return lines;
  }
  void ForgetPrinted() {
    Script({});
    printed_.clear();
  }

  // The packets that came in from the console, as upper-case hex ("81 01 06 04 FF").
  std::vector<std::string> PacketsIn() const { return Packets("in"); }
  std::vector<std::string> PacketsOut() const { return Packets("out"); }

  int Stop() {
    child_.CloseInput();
    return child_.Stop(std::chrono::seconds(5));
  }
  void Kill() { child_.Kill(); }

 private:
  std::vector<std::string> Packets(const std::string& direction) const {
    std::vector<std::string> packets;
    std::istringstream in(ReadFileText(log_));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == ';') continue;
      const std::string code = line.substr(0, line.find(" ; "));
      std::istringstream words(code);
      std::string w, hex;
      bool found = false;
      while (words >> w) {
        if (found) {
          for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          hex += (hex.empty() ? "" : " ") + w;
        } else if (w == direction) {
          found = true;
        }
      }
      if (found) packets.push_back(hex);
    }
    return packets;
  }

  ChildProcess child_;
  std::filesystem::path log_;
  std::string slave_;
  std::vector<std::string> printed_;
  int markers_ = 0;
};

}  // namespace vandrel::test
