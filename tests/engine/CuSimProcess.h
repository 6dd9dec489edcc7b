#pragma once

// Runs tools/cu-sim as a child process for end-to-end tests and benchmarks:
// its script comes from our pipe, its stdout (first line "pty <path>", then
// the echo markers) is read with bounded waits, and it never outlives us.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace vandrel::test {

class CuSimProcess {
 public:
  CuSimProcess() = default;
  CuSimProcess(const CuSimProcess&) = delete;
  CuSimProcess& operator=(const CuSimProcess&) = delete;
  ~CuSimProcess() { Stop(); }

  // Starts cu-sim with the given options plus "--script -". False with error set
  // when it cannot be started or does not name its pseudo-terminal in time.
  bool Start(const std::vector<std::string>& options, std::string& error) {
    std::string program = (BinDir() / "cu-sim").string();
    ::signal(SIGPIPE, SIG_IGN);  // a peer that died must not take the test with it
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
    args.push_back("--script");
    args.push_back("-");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toSim_ = in[1];
    fromSim_ = out[0];
    if (rc != 0) {
      pid_ = -1;
      error = "cannot start " + program;
      return false;
    }
    std::string first;
    if (!ReadLine(first, std::chrono::seconds(10)) || first.rfind("pty ", 0) != 0) {
      error = "cu-sim did not name its pseudo-terminal (got '" + first + "')";
      return false;
    }
    slave_ = first.substr(4);
    return true;
  }

  const std::string& SlavePath() const { return slave_; }
  bool Running() const { return pid_ > 0; }

  bool Send(const std::string& line) {
    std::string text = line + "\n";
    return toSim_ >= 0 && ::write(toSim_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // Sends the script lines, then waits until cu-sim has run them all.
  bool Script(const std::vector<std::string>& lines, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    for (const std::string& l : lines)
      if (!Send(l)) return false;
    std::string marker = "done " + std::to_string(++markers_);
    if (!Send("echo " + marker)) return false;
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (!ReadLine(line, left)) return false;
      if (line == marker) return true;
    }
    return false;
  }

  // Ends the script (cu-sim exits by itself), then makes sure it is gone.
  // Returns the exit status, or -1 when it had to be killed.
  int Stop() {
    if (toSim_ >= 0) ::close(toSim_);
    toSim_ = -1;
    int status = Reap(std::chrono::seconds(5));
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Reap(std::chrono::seconds(5));
      status = -1;
    }
    if (fromSim_ >= 0) ::close(fromSim_);
    fromSim_ = -1;
    return status;
  }

  // The peer goes away at once.
  void Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    Reap(std::chrono::seconds(5));
  }
  void Signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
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

  bool ReadLine(std::string& line, std::chrono::milliseconds bound) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || fromSim_ < 0) return false;
      pollfd p{fromSim_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[512];
      ssize_t n = ::read(fromSim_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int toSim_ = -1;
  int fromSim_ = -1;
  int markers_ = 0;
  std::string slave_;
  std::string buffer_;
};

}  // namespace vandrel::test
