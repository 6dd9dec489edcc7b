#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace vandrel::test {

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments, std::string& error) {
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
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  output_ = out[0];
  if (rc != 0) {
    pid_ = -1;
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
    ::kill(pid_, SIGKILL);
    Reap(std::chrono::seconds(5));
    status = -1;
  }
  if (output_ >= 0) ::close(output_);
  output_ = -1;
  return status;
}

void ChildProcess::Kill() {
  Signal(SIGKILL);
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
