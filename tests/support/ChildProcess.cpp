#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vandrel::test {

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments, std::string& error,
                         int deathSignal) {
  ::signal(SIGPIPE, SIG_IGN);  // a child that died must not take the test with it
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    error = "pipe failed";
    return false;
  }
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    error = "pipe failed";
    return false;
  }
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // An exec that fails says so on a pipe of its own (closed by a good exec).
  int failed[2];
  if (::pipe2(failed, O_CLOEXEC) != 0) {
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    error = "pipe failed";
    return false;
  }
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to the exec: the test process
    // may have other threads. The child leads a process group of its own, so
    // that a stop reaches what it started in turn, and it goes with the test
    // process however that ends (a test killed at its time-out included).
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, deathSignal);
    if (::getppid() != parent) ::_exit(127);
    if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0) ::_exit(127);
    ::execv(program.c_str(), argv.data());
    const int code = errno;
    [[maybe_unused]] const ssize_t n = ::write(failed[1], &code, sizeof code);
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(failed[1]);
  input_ = in[1];
  output_ = out[0];
  int code = 0;
  ssize_t n = -1;
  if (pid_ > 0) {
    ::setpgid(pid_, pid_);  // also here, so a stop right after the start finds the group
    do n = ::read(failed[0], &code, sizeof code);
    while (n < 0 && errno == EINTR);
  }
  ::close(failed[0]);
  if (pid_ < 0 || n > 0) {
    if (pid_ > 0) Reap(std::chrono::seconds(5));
    pid_ = -1;
    CloseInput();
    ::close(output_);
    output_ = -1;
    error = "cannot start " + program;
    return false;
  }
  return true;
}

bool ChildProcess::Send(const std::string& line) {
  std::string text = line + "\n";
  return input_ >= 0 && ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool ChildProcess::ReadLine(std::string& line, std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return true;
    }
    auto left = TimeLeft(deadline);
    if (left.count() <= 0 || output_ < 0) return false;
    pollfd p{output_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    ssize_t n = ::read(output_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void ChildProcess::CloseOutput() {
  if (output_ >= 0) ::close(output_);
  output_ = -1;
  buffer_.clear();
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

int ChildProcess::Reap(std::chrono::milliseconds bound) {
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

int ChildProcess::Stop(std::chrono::milliseconds bound) {
  CloseInput();
  int status = Reap(bound);
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    Reap(std::chrono::seconds(5));
    status = -1;
  }
  CloseOutput();
  return status;
}

void ChildProcess::Kill() {
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
  Reap(std::chrono::seconds(5));
}

bool HoldFileLock(ChildProcess& child, const std::filesystem::path& file, std::string& error) {
  if (!child.Start("/usr/bin/flock", {file.string(), "/bin/sh", "-c", "echo held; exec cat"}, error)) return false;
  std::string line;
  if (child.ReadLine(line, std::chrono::seconds(10)) && line == "held") return true;
  error = "flock did not take the lock on " + file.string();
  return false;
}

pid_t EndedProcessId() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return pid;
}

}  // namespace vandrel::test
