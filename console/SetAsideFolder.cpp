/*
 * Moves files into numbered folders beside them, and lists, renames and removes those folders. The
 * number lives only in the folder's name: Prefix builds it and NumberOf reads it back, so the two
 * must agree. SetAside takes the number after the highest one and moves the files by rename,
 * undoing the moves when one fails. Finished renames are followed by a sync of the folders
 * concerned, so that they outlast a power loss.
 */
#include "console/SetAsideFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/tables/Dataset.h"

namespace vandrel {

namespace fs = std::filesystem;

namespace {

std::string Prefix(const std::string& stem) { return stem + ".kept-"; }

// The number of a folder set aside; 0 for any other name.
unsigned long NumberOf(const fs::path& folder, const std::string& stem) {
  const std::string name = folder.filename().string(), prefix = Prefix(stem);
  // With the stem "votes", "votes.kept-12" gives 12, while "votes.kept-" has no digits and gives
  // 0.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string digits = name.substr(prefix.size());
  // Nine digits at most, so stoul cannot overflow even where unsigned long has 32 bits.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 9)
    return 0;
  return std::stoul(digits);
}

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::vector<fs::path> SetAsideFolders(const fs::path& parent, const std::string& stem) {
  std::vector<std::pair<unsigned long, fs::path>> found;
  std::error_code error;
  for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error))
    if (const unsigned long number = NumberOf(it->path(), stem); number > 0 && it->is_directory(error))
      found.emplace_back(number, it->path());
  // Sorted by number and not by name, so 2 comes before 10 and the last folder is the highest, as
  // SetAside expects.
  std::sort(found.begin(), found.end());
  std::vector<fs::path> folders;
  for (auto& [number, folder] : found) folders.push_back(std::move(folder));
  return folders;
}

std::error_code SetAside(const fs::path& parent, const std::string& stem, const std::vector<std::string>& files,
                         fs::path& folder) {
  const std::vector<fs::path> earlier = SetAsideFolders(parent, stem);
  // Gaps are not filled: with folders 1 and 4 the next is 5.
  unsigned long number = earlier.empty() ? 1 : NumberOf(earlier.back(), stem) + 1;
  for (;; ++number) {
    folder = parent / (Prefix(stem) + std::to_string(number));
    // mkdir fails on a name already taken, so a folder made by someone else meanwhile is not
    // shared; the next number is tried.
    if (::mkdir(folder.c_str(), 0750) == 0) break;
    if (errno != EEXIST) return {errno, std::generic_category()};
  }
  std::vector<std::string> moved;
  std::error_code error;
  // Each file moves with its journal. Either may be missing (ENOENT), which is no failure.
  for (const std::string& file : files)
    for (const std::string& name : {file, file + "-journal"}) {
      // Leaves only the inner loop, but error stays set, so the files that follow stop here too.
      if (error) break;
      if (::rename((parent / name).c_str(), (folder / name).c_str()) == 0)
        moved.push_back(name);
      else if (errno != ENOENT)
        error = {errno, std::generic_category()};
    }
  if (error) {
    // rmdir removes only an empty folder, so a file that could not be moved back is not lost with
    // it.
    for (const std::string& name : moved) ::rename((folder / name).c_str(), (parent / name).c_str());
    ::rmdir(folder.c_str());
    folder.clear();
    return error;
  }
  SyncFolder(folder);
  SyncFolder(parent);
  return {};
}

std::error_code SetApart(const fs::path& folder, fs::path& apart) {
  const std::string base = folder.filename().string() + ".unreadable";
  // "votes.kept-3" becomes "votes.kept-3.unreadable", then "votes.kept-3.unreadable-2" and so on.
  // NumberOf gives 0 for these names, so SetAsideFolders no longer lists them.
  for (int n = 1; n < 1000; ++n) {
    apart = folder.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
    // Never onto a folder of that name, even an empty one (which a plain
    // rename would replace).
    int done = ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, apart.c_str(), RENAME_NOREPLACE);
    // Where the kernel or file system does not know the flag, the name is looked up first and a
    // plain rename follows.
    if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
      struct stat st;
      if (::lstat(apart.c_str(), &st) == 0) continue;
      done = ::rename(folder.c_str(), apart.c_str());
    }
    if (done == 0) {
      SyncFolder(folder.parent_path());
      return {};
    }
    // Only a name already taken leads to the next one; another error would meet every name alike.
    if (errno != EEXIST && errno != ENOTEMPTY) break;
  }
  const std::error_code error(errno, std::generic_category());
  apart.clear();
  return error;
}

UnreadPlace PlaceUnread(const fs::path& readFrom, const fs::path& setAside, bool damaged) {
  UnreadPlace place{readFrom, setAside.empty() ? readFrom : setAside};
  fs::path apart;
  // An error code that tests false means success, so the place changes only when the rename was
  // done; otherwise it stays at setAside.
  if (damaged && !setAside.empty() && !SetApart(setAside, apart)) {
    place.folder = apart;
    place.setApart = true;
  }
  return place;
}

// The kind of failure is found by throwing it again, so failure must hold an exception.
bool ContentCannotBeRead(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const DatabaseError& error) {
    // A lock or a disk that refused may pass later; only a file missing or
    // damaged says its content cannot be read.
    return error.Failure() == DatabaseFailure::Missing || error.Failure() == DatabaseFailure::Damaged;
  } catch (...) {
    return false;
  }
}

void DropSetAside(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  SyncFolder(folder.parent_path());
}

}  // namespace vandrel
