#pragma once

// cu-sim's frame log read back: one LoggedFrame per frame line
// ("2026-12-12 08:46:35.123456 in  01 07 00 00 00 27 D0 ; note"). Note lines
// (those beginning with ';') are left out.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vandrel::test {

struct LoggedFrame {
  // "in" a frame the simulator received, "out" one it sent, "---" a reply a
  // fault dropped.
  std::string direction;
  double seconds = 0;      // time of day, local
  std::vector<int> bytes;  // the whole frame, start byte to check byte

  bool In() const { return direction == "in"; }
  std::uint32_t Address() const {
    return bytes.size() > 5 ? static_cast<std::uint32_t>(bytes[2] << 16 | bytes[3] << 8 | bytes[4]) : 0;
  }
  int Code() const { return bytes.size() > 5 ? bytes[5] : -1; }
  // Data byte i (after the code), -1 beyond the frame.
  int Data(std::size_t i) const { return bytes.size() > 6 + i + 1 ? bytes[6 + i] : -1; }
  // The code and its data: the frame without start, length, address and check byte.
  std::vector<int> Payload() const;
  // True when the frame begins with these bytes.
  bool StartsWith(const std::vector<int>& prefix) const;
};

std::vector<LoggedFrame> ReadSimLog(const std::filesystem::path& file);

// One line of the log as a frame; false for a note or an empty line.
bool ParseSimLogLine(const std::string& line, LoggedFrame& frame);

// The log read as it grows, for a run too long to read the whole file each
// time: every call returns the frames of the whole lines written since the
// last call, each frame once.
class SimLogTail {
 public:
  explicit SimLogTail(std::filesystem::path file) : file_(std::move(file)) {}
  std::vector<LoggedFrame> Next();

 private:
  std::filesystem::path file_;
  std::uint64_t offset_ = 0;
};

// The frames the simulator received (direction "in"), in order.
std::vector<LoggedFrame> FramesReceived(const std::filesystem::path& file);

// Hour, minute and second of a time of day ("08:46:35.123456") as seconds; -1 when it is none.
double SecondsOfDay(const std::string& time);

}  // namespace vandrel::test
