#include "platform/os/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/Paths.h"

namespace vandrel {

std::filesystem::path InstanceLock::DefaultFile(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::filesystem::path(runtime) / (name + ".lock");
  return paths::TempFolder() / (name + "-" + std::to_string(::getuid()) + ".lock");
}

std::filesystem::path InstanceLock::FolderFile(const std::filesystem::path& folder, const std::string& name) {
  // A folder that cannot be made leaves the lock to fail when it is taken,
  // with the reason.
  std::error_code error;
  paths::CreateFolder(folder, error);
  return folder / (name + ".lock");
}

InstanceLock::InstanceLock(std::filesystem::path file) : file_(std::move(file)) {}

InstanceLock::~InstanceLock() {
  // Closing the descriptor releases the lock; the file stays, an unlocked
  // file blocks nobody.
  if (fd_ >= 0) ::close(fd_);
}

InstanceLock::Result InstanceLock::TryAcquire() {
  if (fd_ >= 0) return Result::Acquired;
  int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = file_.string() + ": " + std::strerror(errno);
    return Result::Failed;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int cause = errno;
    ::close(fd);
    if (cause == EWOULDBLOCK) return Result::HeldElsewhere;
    error_ = file_.string() + ": " + std::strerror(cause);
    return Result::Failed;
  }
  fd_ = fd;
  return Result::Acquired;
}

}  // namespace vandrel
