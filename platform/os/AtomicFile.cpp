#include "platform/os/AtomicFile.h"
#include "platform/os/FileWriter.h"
#include "platform/os/KillPoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vandrel {
namespace fs = std::filesystem;

namespace {
std::mutex g_hookMutex;
FileFaultHook g_hook;
ReadFaultHook g_readHook;
// Whether a read hook is set: the table engine asks at every page it reads,
// and a run without faults should not queue on the lock for that.
std::atomic<bool> g_readHookSet{false};

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

// Whether a fault's NAME names target: its file name, or, with the folders
// above it ("DelegateLog.kept-1/DelegateLog.DB"), the end of its path.
bool NamedBy(const fs::path& target, const fs::path& name) {
  auto t = target.end();
  for (auto n = name.end(); n != name.begin();)
    if (t == target.begin() || *--t != *--n) return false;
  return true;
}

// One fault of a child process's environment (VANDREL_FILE_FAULT), read
// once at start as the kill points are: KIND:NAME, from the start or from a
// pass through a kill point (KIND:NAME@POINT#n) on.
struct EnvironmentFault {
  FileFault fault = FileFault::None;  // of the writes; None for a read fault
  fs::path name;
  std::shared_ptr<std::atomic<bool>> begun;
  bool Names(const fs::path& target) const { return begun->load() && NamedBy(target, name); }
};

std::optional<EnvironmentFault> FaultOfSpec(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return std::nullopt;
  const std::string kind = text.substr(0, colon);
  std::string name = text.substr(colon + 1), point;
  if (const std::size_t at = name.find('@'); at != std::string::npos) {
    point = name.substr(at + 1);
    name.resize(at);
  }
  FileFault fault = FileFault::None;
  if (kind == "write") fault = FileFault::WriteError;
  if (kind == "full") fault = FileFault::DiskFull;
  if (kind == "flush") fault = FileFault::FlushError;
  if (kind == "sync") fault = FileFault::SyncError;
  if ((fault == FileFault::None && kind != "read") || name.empty()) return std::nullopt;
  auto begun = std::make_shared<std::atomic<bool>>(point.empty());
  if (!point.empty()) AtKillPoint(point, [begun] { begun->store(true); });
  return EnvironmentFault{fault, name, begun};
}

// The faults the environment arms, separated by commas: the hook of the
// writes (a file the first of them names fails as it says) and the hook of
// the reads.
std::pair<FileFaultHook, ReadFaultHook> FaultsOfEnvironment() {
  const char* spec = std::getenv("VANDREL_FILE_FAULT");
  if (!spec || !*spec) return {};
  std::vector<EnvironmentFault> writes, reads;
  const std::string text = spec;
  for (std::size_t begin = 0; begin <= text.size();) {
    std::size_t end = text.find(',', begin);
    if (end == std::string::npos) end = text.size();
    if (std::optional<EnvironmentFault> fault = FaultOfSpec(text.substr(begin, end - begin)))
      (fault->fault == FileFault::None ? reads : writes).push_back(std::move(*fault));
    begin = end + 1;
  }
  std::pair<FileFaultHook, ReadFaultHook> hooks;
  if (!writes.empty())
    hooks.first = [writes](const fs::path& target) {
      for (const EnvironmentFault& fault : writes)
        if (fault.Names(target)) return fault.fault;
      return FileFault::None;
    };
  if (!reads.empty())
    hooks.second = [reads](const fs::path& target) {
      return std::any_of(reads.begin(), reads.end(),
                         [&](const EnvironmentFault& fault) { return fault.Names(target); });
    };
  return hooks;
}

void SetHooks(std::pair<FileFaultHook, ReadFaultHook> hooks) {
  std::lock_guard lock(g_hookMutex);
  g_hook = std::move(hooks.first);
  g_readHook = std::move(hooks.second);
  g_readHookSet = bool(g_readHook);
}

const bool g_fileFaultReadAtStart = (SetHooks(FaultsOfEnvironment()), true);

// Copies one file so that target is either its old self or the whole copy.
std::error_code CopyFileWhole(const fs::path& source, const fs::path& target, unsigned mode) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return LastError();
  struct stat st;
  if (::fstat(in, &st) != 0) {
    const std::error_code error = LastError();
    ::close(in);
    return error;
  }
  // The copy gets the mode asked for, never its source's.
  FileWriter out(target, mode);
  std::error_code error = out.Error();
  char buffer[65536];
  while (!error) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = LastError();
      break;
    }
    if (n == 0) break;
    error = out.Write(buffer, static_cast<std::size_t>(n));
  }
  ::close(in);
  if (error) return error;
  // A copy keeps the time of its source's last write.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out.Descriptor(), times);
  if (const std::error_code synced = out.Sync()) return synced;
  VANDREL_KILL_POINT("file-copy.written");
  return out.Commit();
}

}  // namespace

std::error_code WriteUnderFault(int fd, std::string_view data, FileFault fault) {
  if (fault == FileFault::WriteError) return std::make_error_code(std::errc::io_error);
  const size_t limit = fault == FileFault::DiskFull ? data.size() / 2 : data.size();
  size_t done = 0;
  while (done < limit) {
    ssize_t n = ::write(fd, data.data() + done, limit - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    done += static_cast<size_t>(n);
  }
  if (fault == FileFault::DiskFull) return std::make_error_code(std::errc::no_space_on_device);
  return {};
}

bool SyncFailsUnder(FileFault fault) { return fault == FileFault::SyncError; }

std::error_code SyncUnderFault(int fd, FileFault fault) {
  if (SyncFailsUnder(fault)) return std::make_error_code(std::errc::io_error);
  return ::fsync(fd) == 0 ? std::error_code() : LastError();
}

void SetFileFaultHook(FileFaultHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_hook = std::move(hook);
}

void SetReadFaultHook(ReadFaultHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_readHook = std::move(hook);
  g_readHookSet = bool(g_readHook);
}

void ReadFileFaultFromEnvironment() { SetHooks(FaultsOfEnvironment()); }

FileFault InjectedFileFault(const fs::path& target) {
  std::lock_guard lock(g_hookMutex);
  return g_hook ? g_hook(target) : FileFault::None;
}

bool ReadFailsFor(const fs::path& target) {
  if (!g_readHookSet.load()) return false;
  std::lock_guard lock(g_hookMutex);
  return g_readHook && g_readHook(target);
}

std::error_code WriteFileAtomically(const fs::path& target, std::string_view content, unsigned mode) {
  FileWriter file(target, mode);
  if (const std::error_code error = file.Write(content)) return error;
  if (const std::error_code error = file.Sync()) return error;
  VANDREL_KILL_POINT("atomic-file.written");
  if (const std::error_code error = file.Commit()) return error;
  VANDREL_KILL_POINT("atomic-file.renamed");
  return {};
}

std::error_code CopyFileAtomically(const fs::path& source, const fs::path& target, unsigned mode) {
  return CopyFileWhole(source, target, mode);
}

bool ReadWholeFile(const fs::path& path, std::string& content, std::error_code& error) {
  error.clear();
  content.clear();
  if (ReadFailsFor(path)) {
    error = std::make_error_code(std::errc::io_error);
    return false;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = LastError();
    return false;
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = LastError();
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

FileLock::FileLock(const fs::path& lockFile, Mode mode) {
  fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  if (fd_ < 0) {
    error_ = LastError();
    return;
  }
  int op = mode == Mode::Exclusive ? LOCK_EX : LOCK_SH;
  while (::flock(fd_, op) != 0) {
    if (errno == EINTR) continue;
    error_ = LastError();
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace vandrel
