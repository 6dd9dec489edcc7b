#include "platform/os/TemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vandrel {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInfix = ".tmp.";

// The file names of the temporaries the writers of this process hold now.
// Keyed by name alone, whatever the folder: a name held in one folder keeps
// the same name safe in every other, which errs on the side of keeping.
std::mutex g_mutex;
std::set<std::string, std::less<>> g_claimed;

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

// Whether the process pid has certainly ended. A process of another user
// (EPERM) or any other doubt counts as alive.
bool ProcessHasEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Holds g_mutex.
int RemoveStaleLocked(const fs::path& target) {
  const std::string targetName = target.filename().string();
  if (targetName.empty()) return 0;
  const fs::path folder = target.parent_path();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  std::vector<std::pair<std::string, pid_t>> found;
  while (dirent* entry = ::readdir(dir)) {
    if (pid_t pid = TemporaryFileOwner(entry->d_name, targetName)) found.emplace_back(entry->d_name, pid);
  }
  const pid_t self = ::getpid();
  int removed = 0;
  for (const auto& [name, pid] : found) {
    // This process's own id: a writer here holds it, or an earlier process
    // with the same id (a start after a power cut) left it.
    const bool stale = pid == self ? g_claimed.count(name) == 0 : ProcessHasEnded(pid);
    if (!stale) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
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

TemporaryFile::TemporaryFile(const fs::path& target) {
  std::lock_guard lock(g_mutex);
  RemoveStaleLocked(target);
  const std::string base = target.filename().string() + std::string(kInfix) + std::to_string(::getpid());
  std::string name = base;
  for (int n = 2; g_claimed.count(name) != 0; ++n) name = base + "." + std::to_string(n);
  g_claimed.insert(name);
  path_ = target;
  path_ += name.substr(target.filename().string().size());
}

TemporaryFile::~TemporaryFile() {
  std::lock_guard lock(g_mutex);
  g_claimed.erase(path_.filename().string());
}

}  // namespace vandrel
