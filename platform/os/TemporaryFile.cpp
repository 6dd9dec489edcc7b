#include "platform/os/TemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace vandrel {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInfix = ".tmp.";

// Serialises the claims and removals of this process, so that no thread here
// sees another's new file before it is locked. Other processes are told
// apart by the lock alone.
std::mutex g_mutex;

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

// A decimal number as the writers write it: digits only, no leading zero,
// within pid_t. 0 for anything else.
long ReadNumber(std::string_view text) {
  if (text.empty() || text.size() > 10 || text[0] == '0') return 0;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value <= std::numeric_limits<pid_t>::max() ? value : 0;
}

// Takes the lock without waiting; false when another open file holds it or
// it cannot be tried.
bool TryLock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether the name in the folder still names the file open as fd.
bool StillNamed(int dirFd, const char* name, int fd) {
  struct stat named, open;
  return ::fstat(fd, &open) == 0 && open.st_nlink > 0 && ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Holds g_mutex.
int RemoveStaleLocked(const fs::path& target) {
  const std::string targetName = target.filename().string();
  if (targetName.empty()) return 0;
  const fs::path folder = target.parent_path();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> found;
  while (dirent* entry = ::readdir(dir)) {
    if (TemporaryFileOwner(entry->d_name, targetName) != 0) found.emplace_back(entry->d_name);
  }
  int removed = 0;
  for (const std::string& name : found) {
    const int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // Holding the lock, the file is removed only while the name is still
    // its own: a writer that got the name since then keeps it.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && TryLock(fd) && StillNamed(::dirfd(dir), name.c_str(), fd) &&
        ::unlinkat(::dirfd(dir), name.c_str(), 0) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

// Creates the temporary at path and locks it; -1 with error set when the name
// is taken (EEXIST) or the file cannot be made. A remover of another process
// may take the new file between its creation and the lock: the file is then
// gone, and the caller tries again.
int CreateLocked(const fs::path& path, unsigned mode, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    error = LastError();
    return -1;
  }
  // A file system without locks cannot have the file taken by a remover
  // either: the writer goes on without the lock.
  const bool locked = TryLock(fd);
  const bool lockHeld = !locked && errno == EWOULDBLOCK;
  const int dirFd =
      ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool named = dirFd >= 0 && StillNamed(dirFd, path.filename().c_str(), fd);
  if (dirFd >= 0) ::close(dirFd);
  if (!lockHeld && named) return fd;
  ::close(fd);
  error = std::make_error_code(std::errc::resource_unavailable_try_again);
  return -1;
}

}  // namespace

pid_t TemporaryFileOwner(std::string_view name, std::string_view targetName) {
  if (targetName.empty() || name.size() <= targetName.size() + kInfix.size()) return 0;
  if (name.substr(0, targetName.size()) != targetName) return 0;
  name.remove_prefix(targetName.size());
  if (name.substr(0, kInfix.size()) != kInfix) return 0;
  name.remove_prefix(kInfix.size());
  const size_t dot = name.find('.');
  const long pid = ReadNumber(name.substr(0, dot));
  if (pid == 0) return 0;
  if (dot != std::string_view::npos && ReadNumber(name.substr(dot + 1)) < 2) return 0;
  return static_cast<pid_t>(pid);
}

int RemoveStaleTemporaryFiles(const fs::path& target) {
  std::lock_guard lock(g_mutex);
  return RemoveStaleLocked(target);
}

TemporaryFile::TemporaryFile(const fs::path& target, unsigned mode) {
  std::lock_guard lock(g_mutex);
  RemoveStaleLocked(target);
  const std::string base = target.filename().string() + std::string(kInfix) + std::to_string(::getpid());
  // A name held by another writer of this process is skipped; a new file
  // lost to a remover of another process is made again. Both are bounded.
  int n = 1;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    path_ = target;
    path_ += (n == 1 ? base : base + "." + std::to_string(n)).substr(target.filename().string().size());
    error_.clear();
    fd_ = CreateLocked(path_, mode, error_);
    if (fd_ >= 0) return;
    if (error_ == std::errc::file_exists)
      ++n;
    else if (error_ != std::errc::resource_unavailable_try_again)
      return;
  }
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);  // and with it the lock
}

}  // namespace vandrel
