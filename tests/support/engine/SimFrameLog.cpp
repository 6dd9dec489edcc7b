/*
 * Turns the simulator's log text into frames, either the whole file at once or, through
 * SimLogTail, only what was added since the last call. Both ways share ParseSimLogLine, which
 * skips notes and empty lines.
 */
#include "tests/support/engine/SimFrameLog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace vandrel::test {

std::vector<int> LoggedFrame::Payload() const {
  if (bytes.size() < 7) return {};
  return std::vector<int>(bytes.begin() + 5, bytes.end() - 1);
}

bool LoggedFrame::StartsWith(const std::vector<int>& prefix) const {
  // The size is compared first, as std::equal would otherwise read past a short frame.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

double SecondsOfDay(const std::string& time) {
  int h = 0, m = 0;
  double s = 0;
  // "08:46:35.5" gives 28800 + 2760 + 35.5 = 31595.5.
  if (std::sscanf(time.c_str(), "%d:%d:%lf", &h, &m, &s) != 3) return -1;
  return h * 3600 + m * 60 + s;
}

bool ParseSimLogLine(const std::string& line, LoggedFrame& f) {
  if (line.empty() || line[0] == ';') return false;
  // The note is cut off first, since a word in it such as "be" would pass for a hex byte.
  std::istringstream words(line.substr(0, line.find(" ; ")));
  std::string date, time;
  // Callers reuse one frame for line after line, so it must start empty or bytes would pile up.
  f = LoggedFrame();
  words >> date >> time >> f.direction;
  f.seconds = SecondsOfDay(time);
  // A line the simulator is still writing may end in the middle: the bytes
  // stop at the first word that is no hex byte.
  for (std::string byte; words >> byte;) {
    if (byte.size() != 2 || !std::isxdigit(static_cast<unsigned char>(byte[0])) ||
        !std::isxdigit(static_cast<unsigned char>(byte[1])))
      break;
    f.bytes.push_back(std::stoi(byte, nullptr, 16));
  }
  return true;
}

std::vector<LoggedFrame> ReadSimLog(const std::filesystem::path& file) {
  std::vector<LoggedFrame> frames;
  std::istringstream in(ReadFileText(file));
  LoggedFrame f;
  for (std::string line; std::getline(in, line);)
    if (ParseSimLogLine(line, f)) frames.push_back(std::move(f));
  return frames;
}

std::vector<LoggedFrame> SimLogTail::Next() {
  std::vector<LoggedFrame> frames;
  // Binary, so that offset_ counts the file's own bytes.
  std::ifstream in(file_, std::ios::binary);
  if (!in) return frames;
  in.seekg(static_cast<std::streamoff>(offset_));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A line still being written waits for the next call.
  const std::size_t end = text.rfind('\n');
  if (end == std::string::npos) return frames;
  // Moves past the last newline only: of 100 new bytes with that newline at index 79, 80 are
  // consumed and 20 are read again next time.
  offset_ += end + 1;
  std::istringstream lines(text.substr(0, end + 1));
  LoggedFrame f;
  for (std::string line; std::getline(lines, line);)
    if (ParseSimLogLine(line, f)) frames.push_back(std::move(f));
  return frames;
}

std::vector<LoggedFrame> FramesReceived(const std::filesystem::path& file) {
  std::vector<LoggedFrame> received;
  for (LoggedFrame& f : ReadSimLog(file))
    if (f.In()) received.push_back(std::move(f));
  return received;
}

}  // namespace vandrel::test
