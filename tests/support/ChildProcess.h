#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace vandrel::test {

// A program of the build run as a child for end-to-end tests: we write its
// standard input, read its standard output line by line with bounded waits,
// and it never outlives the object, nor the test process: should that end
// without a stop (killed at its time-out), the child gets deathSignal. The
// signal goes when the thread that started the child ends, so a child is
// started from the test's own thread.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Stop(std::chrono::seconds(5)); }

  // False with error set when the program cannot be started. The child leads
  // a process group of its own: a kill reaches what it started in that group.
  // A child that must end what it started in sessions of their own is given
  // a signal it handles (SIGTERM) rather than SIGKILL.
  bool Start(const std::string& program, const std::vector<std::string>& arguments, std::string& error,
             int deathSignal = SIGKILL);
  bool Running() const { return pid_ > 0; }
  // The child's process id (its /proc entry); -1 when none runs.
  pid_t Pid() const { return pid_; }

  bool Send(const std::string& line);
  // The next whole line of output; false when none came within bound or the output ended.
  bool ReadLine(std::string& line, std::chrono::milliseconds bound);

  void CloseInput();
  // We read no more: the child's writes to its output fail from here on, as
  // when the terminal it wrote to has gone.
  void CloseOutput();
  void Signal(int signal);
  // The exit status (128 + signal for a signalled end) once it has ended, -1 when still running after bound.
  int Reap(std::chrono::milliseconds bound);
  // Closes the input, waits up to bound for the end, then kills. The exit
  // status, or -1 when it had to be killed.
  int Stop(std::chrono::milliseconds bound);
  // The child goes away at once.
  void Kill();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

// Starts child as a process that holds an exclusive advisory lock (flock) on
// file, as a writer in another process holds its temporary file. The lock is
// held once this returns true, and until the child ends (Stop).
bool HoldFileLock(ChildProcess& child, const std::filesystem::path& file, std::string& error);

// The id of a process that has ended: a child started, ended and reaped here.
// No live process holds it (until the system hands the id out again).
pid_t EndedProcessId();

inline std::chrono::milliseconds TimeLeft(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

}  // namespace vandrel::test
