#include "platform/os/TemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vandrel {
namespace fs = std::filesystem;

namespace {

// Serialises the claims and removals of this process, so that no thread here
// sees another's new file before it is locked. Other processes are told
// apart by the lock alone.
std::mutex g_mutex;

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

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
int RemoveStaleLocked(const fs::path& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> found;
  while (dirent* entry = ::readdir(dir)) {
    if (IsTemporaryFileName(entry->d_name)) found.emplace_back(entry->d_name);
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

// A new name: the mark and 16 hexadecimal digits from the system's random
// source (a clock and counter mix where that source fails, which the
// exclusive creation still makes safe).
std::string RandomTemporaryName() {
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
    static std::uint64_t counter = 0;
    value =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15u ^
        (static_cast<std::uint64_t>(::getpid()) << 32) ^ ++counter;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name(kTemporaryFileMark);
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(value >> shift) & 0xf];
  return name;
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

bool IsTemporaryFileName(std::string_view name) {
  if (name.size() != kTemporaryFileNameLength || name.substr(0, kTemporaryFileMark.size()) != kTemporaryFileMark)
    return false;
  for (char c : name.substr(kTemporaryFileMark.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

int RemoveStaleTemporaryFiles(const fs::path& folder) {
  std::lock_guard lock(g_mutex);
  return RemoveStaleLocked(folder);
}

TemporaryFile::TemporaryFile(const fs::path& target, unsigned mode) {
  std::lock_guard lock(g_mutex);
  const fs::path folder = target.parent_path();
  RemoveStaleLocked(folder);
  // A name taken (by chance, or by a forger) is skipped; a new file lost to
  // a remover of another process is made again. Both are bounded.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    path_ = folder / RandomTemporaryName();
    error_.clear();
    fd_ = CreateLocked(path_, mode, error_);
    if (fd_ >= 0) return;
    if (error_ != std::errc::file_exists && error_ != std::errc::resource_unavailable_try_again) return;
  }
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);  // and with it the lock
}

}  // namespace vandrel
