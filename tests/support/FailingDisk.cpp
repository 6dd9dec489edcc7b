/*
 * Runs a write in a forked child whose disk is full or whose file size is limited, and tells the
 * caller how it went and what the folder then held. RunChild sets up the fault, calls write and
 * packs the outcome with Put; WriteOnAFailingDisk reads the pipe, reaps the child and unpacks with
 * Take, which must follow the same order. Mounts, limits and signal settings change in the child
 * only. A child that crashes, overruns its bound or sends a cut message never gets as far as
 * setting reported.
 */
#include "tests/support/FailingDisk.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>

#include "tests/support/TestSupport.h"

namespace vandrel::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFiller = ".filler";

// Each text goes out as its length in eight bytes, then its bytes, so file contents may hold zeros
// and line breaks. "ab" takes 10 bytes.
void Put(std::string& out, const std::string& text) {
  const std::uint64_t size = text.size();
  out.append(reinterpret_cast<const char*>(&size), sizeof size);
  out += text;
}

bool Take(const std::string& in, std::size_t& at, std::string& text) {
  std::uint64_t size = 0;
  if (in.size() - at < sizeof size) return false;
  std::memcpy(&size, in.data() + at, sizeof size);
  at += sizeof size;
  // Compared with what is left rather than with at + size, which a huge size could overflow.
  if (in.size() - at < size) return false;
  text = in.substr(at, size);
  at += size;
  return true;
}

void WriteAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The folder on a full tmpfs of the child's own, holding what it held; an
// empty text, or why it cannot be made.
std::string MountFullDisk(const fs::path& folder) {
  // Read before the mount, which hides the folder's own files.
  const std::map<std::string, std::string> held = FileTree(folder);
  if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace of its own: ") + std::strerror(errno);
  // Without this, a shared mount would pass the tmpfs on to the parent's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("the mounts cannot be made private: ") + std::strerror(errno);
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
    return std::string("no tmpfs can be mounted: ") + std::strerror(errno);
  // The map's order puts a folder before the files in it, so each parent exists in time.
  for (const auto& [name, bytes] : held)
    if (bytes == "<folder>")
      fs::create_directories(folder / name);
    else
      WriteFileText(folder / name, bytes);
  const int fd = ::open((folder / kFiller).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::string("the small disk cannot be filled: ") + std::strerror(errno);
  static const std::string block(4096, '\0');
  // A failed write halves the chunk, from 4096 down to 1, so filling stops when not even one byte
  // goes in.
  for (std::size_t chunk = block.size(); chunk > 0;)
    if (::write(fd, block.data(), chunk) < 0) chunk /= 2;
  ::close(fd);
  return {};
}

[[noreturn]] void RunChild(int out, const fs::path& folder, DiskFault fault, const std::function<void()>& write) {
  std::string unavailable, written = "0", failure;
  if (fault == DiskFault::FullDisk) unavailable = MountFullDisk(folder);
  if (fault == DiskFault::FileSizeLimit) {
    // By default this signal ends the process; ignored, a write past the limit fails with EFBIG
    // instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(kFileSizeLimit), static_cast<rlim_t>(kFileSizeLimit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
      unavailable = std::string("no file-size limit: ") + std::strerror(errno);
  }
  if (unavailable.empty()) {
    try {
      write();
      written = "1";
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "an exception of no standard kind";
    }
  }
  std::map<std::string, std::string> files = FileTree(folder);
  files.erase(kFiller);
  std::string message;
  Put(message, unavailable);
  Put(message, written);
  Put(message, failure);
  Put(message, std::to_string(files.size()));
  for (const auto& [name, bytes] : files) {
    Put(message, name);
    Put(message, bytes);
  }
  WriteAll(out, message);
  ::close(out);
  ::_exit(0);
}

}  // namespace

const char* DiskFaultName(DiskFault fault) {
  return fault == DiskFault::FullDisk ? "a full disk" : "a file-size limit";
}

ChildWrite WriteOnAFailingDisk(const fs::path& folder, DiskFault fault, const std::function<void()>& write,
                               std::chrono::milliseconds bound) {
  ChildWrite result;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.unavailable = "no pipe";
    return result;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    RunChild(pipeFds[1], folder, fault, write);
  }
  ::close(pipeFds[1]);
  std::string message;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  bool ended = false;
  // Reading goes on while the child runs, since a message larger than the pipe would block its
  // write.
  while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the pipe, reached because this process closed its own write end after the
    // fork.
    if (n <= 0) {
      ended = true;
      break;
    }
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  if (pid > 0) {
    // Needed before waitpid, which would otherwise wait for a hanging child without bound.
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
  }
  std::size_t at = 0;
  std::string written, count;
  if (!Take(message, at, result.unavailable) || !Take(message, at, written) || !Take(message, at, result.failure) ||
      !Take(message, at, count))
    return result;
  for (long i = std::stol(count); i > 0; --i) {
    std::string name, bytes;
    if (!Take(message, at, name) || !Take(message, at, bytes)) return result;
    result.files[name] = bytes;
  }
  result.reported = result.unavailable.empty();
  result.written = written == "1";
  return result;
}

}  // namespace vandrel::test
