#pragma once

// Runs tools/engine-harness against a cu-sim child for end-to-end tests: the
// commands go down a pipe, every answer and notice line is read back with
// bounded waits, and neither process outlives the test.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/CuSimProcess.h"
#include "tests/support/TestSupport.h"

namespace vandrel::test {

class HarnessProcess {
 public:
  HarnessProcess() = default;
  HarnessProcess(const HarnessProcess&) = delete;
  HarnessProcess& operator=(const HarnessProcess&) = delete;
  ~HarnessProcess() { Stop(); }

  bool Start(const std::vector<std::string>& options, std::string& error) {
    std::string program = (BinDir() / "engine-harness").string();
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
      error = "pipe failed";
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> args{program};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toHarness_ = in[1];
    fromHarness_ = out[0];
    if (rc != 0) {
      pid_ = -1;
      error = "cannot start " + program;
      return false;
    }
    return true;
  }

  bool Send(const std::string& line) {
    std::string text = line + "\n";
    return toHarness_ >= 0 && ::write(toHarness_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // Sends a command and returns its answer line ("ok ...", "refused",
  // "error ..."); notices met on the way are kept in Notices().
  std::string Command(const std::string& line, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    if (!Send(line)) return "<not sent>";
    std::string reply;
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (ReadLine(reply, Left(deadline))) {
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
    while (ReadLine(reply, Left(deadline))) {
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
  int Stop() {
    if (toHarness_ >= 0) ::close(toHarness_);
    toHarness_ = -1;
    int status = Reap(std::chrono::seconds(15));
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Reap(std::chrono::seconds(5));
      status = -1;
    }
    if (fromHarness_ >= 0) ::close(fromHarness_);
    fromHarness_ = -1;
    return status;
  }

  bool ReadLine(std::string& line, std::chrono::milliseconds bound) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      auto left = Left(deadline);
      if (left.count() <= 0 || fromHarness_ < 0) return false;
      pollfd p{fromHarness_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      ssize_t n = ::read(fromHarness_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  static std::chrono::milliseconds Left(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  }
  int Reap(std::chrono::milliseconds bound) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (pid_ > 0) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      ::usleep(2000);
    }
    return -1;
  }

  pid_t pid_ = -1;
  int toHarness_ = -1;
  int fromHarness_ = -1;
  std::string buffer_;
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
