/*
 * Expands masks into files and folders and reports them through the caller's events. Run resolves
 * each mask against the base folder; SearchMask then lists one folder, offers its files, and calls
 * itself for the sub-folders. Take applies the exclusions before anything is reported as found.
 * The chain of device and inode pairs is shared by the recursion and holds the folders currently
 * open above the one being searched.
 */
#include "zip/FileSearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "zip/ZaUClasses.h"

namespace vandrel::zip {
namespace {

// One name of a folder with its stat result; st has meaning only when statOk is set, statError
// only when it is not.
struct FolderEntry {
  std::string name;
  struct stat st;
  bool statOk;
  int statError;
};

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry{name, {}, false, 0};
    // stat follows links, so a link to a folder counts as a folder here, and a dangling link shows
    // up as a failed stat. That is why SearchMask needs its loop check.
    entry.statOk = ::stat((AddTrailingDelimiter(folder) + name).c_str(), &entry.st) == 0;
    if (!entry.statOk) entry.statError = errno;
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  // Sorted by bytes, so that the same tree always gives the same archive.
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

}  // namespace

bool MatchesFileMask(const std::string& path, const std::string& mask, const std::string& baseFolder) {
  if (mask == "*.*") return true;
  std::string p = RemoveTrailingDelimiter(path);
  std::string m = RemoveTrailingDelimiter(mask);
  if (m.empty()) return false;
  if (m[0] == '/') {
    // A full path: names on this system are case-sensitive.
    if (ExtractFilePath(p) == ExtractFilePath(m)) return WildcardMatch(p, m, false);
    return ExtractFileName(m) == "*.*" && p.rfind(ExtractFilePath(m), 0) == 0;
  }
  if (m.find('/') == std::string::npos) return WildcardMatch(ExtractFileName(p), m, true);
  std::string relative = std::filesystem::path(p).lexically_relative(baseFolder).string();
  return WildcardMatch(relative, m, true);
}

FileSearch::FileSearch(FileSearchOptions options, FileSearchEvents events)
    : options_(std::move(options)), events_(std::move(events)) {}

void FileSearch::Run(const std::vector<std::string>& masks) {
  // A failure thrown out of SearchMask leaves its folders on the chain, so each run starts by
  // clearing it.
  chain_.clear();
  struct stat st;
  if (::stat(options_.baseFolder.c_str(), &st) == 0) chain_.emplace_back(st.st_dev, st.st_ino);
  for (const auto& mask : masks) SearchMask(options_.baseFolder, mask, options_.recurse);
}

bool FileSearch::Fail(const std::string& name, const EZaException& failure) {
  return events_.failed && events_.failed(name, failure);
}

void FileSearch::Skip(const std::string& name, const std::string& reason) {
  if (events_.skipped) events_.skipped(name, reason);
}

bool FileSearch::Take(const std::string& fullName, bool isFolder) {
  for (const auto& x : options_.exclusions)
    if (MatchesFileMask(fullName, x, options_.baseFolder)) return false;
  if (events_.found) events_.found(fullName, isFolder);
  return true;
}

// Turns a mask into the full path to search, with folder as the starting point. An empty mask
// leaves path as it was; "/" alone means the folder itself, and "./" is cut off before joining.
void FileSearch::ResolveMaskPath(const std::string& mask, const std::string& folder, std::string& path,
                                 bool& isRelative) const {
  if (mask.empty()) return;
  const std::string f = AddTrailingDelimiter(ExpandPath(options_.baseFolder, folder));
  if (mask[0] == '/') {
    isRelative = false;
    path = mask.size() == 1 ? RemoveTrailingDelimiter(f) : mask;
  } else if (mask.rfind("./", 0) == 0) {
    isRelative = false;
    path = f + mask.substr(2);
  } else if (mask.find("../") != std::string::npos || mask == "..") {
    isRelative = false;
    path = ExpandPath(f, mask);
  } else {
    isRelative = true;
    path = f + mask;
  }
}

void FileSearch::SearchMask(const std::string& folder, const std::string& mask, bool recurse) {
  const int searchAttr = options_.searchAttr;
  std::string p;
  bool isRelative = false;
  ResolveMaskPath(mask, folder, p, isRelative);
  // Only a mask that was a full path already comes out unchanged. An empty one gets here too, with
  // p still empty; its stat fails and nothing is found.
  if (mask == p && !HasWildcards(mask)) {
    // One named file or folder.
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      if (searchAttr & 0x10) Take(p, true);
    } else if (S_ISREG(st.st_mode)) {
      Take(p, false);
    } else {
      Skip(p, "not a regular file");
    }
    return;
  }
  const std::string dirPart = ExtractFilePath(p);
  const std::string filePart = ExtractFileName(p);
  std::vector<FolderEntry> entries;
  if (!ListFolder(dirPart, entries)) {
    // Saved at once, because building the message may change errno.
    const int saved = errno;
    EZaException failure(zerr::kCannotOpenFile, options_.componentName, {dirPart + " (" + std::strerror(saved) + ")"});
    if (Fail(dirPart, failure)) throw failure;
    return;
  }
  const int fileAttr = searchAttr & ~0x10;
  for (const auto& e : entries) {
    // Folders wait for the second loop, so the files of a folder are reported before anything
    // below it.
    if (e.statOk && S_ISDIR(e.st.st_mode)) continue;
    // The name is tested before the error checks, so unreadable or special files are reported only
    // when the mask asks for them.
    if (!WildcardMatch(e.name, filePart, true)) continue;
    const std::string full = dirPart + e.name;
    if (!e.statOk && e.statError == ENAMETOOLONG) {
      // Longer than the system allows: a failure of that file, as when it is opened.
      EZaException failure(zerr::kNameTooLong, options_.componentName, {full});
      if (Fail(full, failure)) throw failure;
      continue;
    }
    if (!e.statOk) {
      Skip(full, std::string("cannot be read: ") + std::strerror(e.statError));
      continue;
    }
    if (!S_ISREG(e.st.st_mode)) {
      Skip(full, "not a regular file");
      continue;
    }
    const int attr = AttributesFromMode(e.st.st_mode);
    // A file without any attribute bit can't pass the first test, so it is found when the low bits
    // 0x27 are all requested. The default 0x28BF does so.
    if ((attr & fileAttr) || (attr == 0 && (fileAttr & 0x27) == 0x27)) Take(full, false);
  }
  if (!(searchAttr & 0x10) && !recurse) return;
  for (const auto& e : entries) {
    if (!e.statOk || !S_ISDIR(e.st.st_mode)) continue;
    const std::string full = dirPart + e.name;
    const auto id = std::make_pair(e.st.st_dev, e.st.st_ino);
    // Only folders above this one are on the chain. A link back to one of them would recurse
    // forever, while a folder reached through two sibling links is searched both times.
    if (std::find(chain_.begin(), chain_.end(), id) != chain_.end()) {
      Skip(full, "a link back to a folder being archived");
      continue;
    }
    bool excluded = false;
    for (const auto& x : options_.exclusions) excluded = excluded || MatchesFileMask(full, x, options_.baseFolder);
    if (excluded) continue;
    chain_.push_back(id);
    // The added "." lets a mask that asks for a dot, such as "*.*", match a folder name that has
    // none.
    if ((searchAttr & 0x10) && (WildcardMatch(full, p, true) || WildcardMatch(full + ".", p, true))) {
      // A folder that matches is taken with its contents: the search goes on inside it with
      // recursion on, even if the caller's recurse is off.
      if (Take(full, true)) SearchMask(full, ExtractFileName(mask), true);
    } else if (recurse) {
      if (mask.find('/') != std::string::npos) {
        if (HasWildcards(mask)) SearchMask(full, filePart, true);
      } else {
        SearchMask(full, mask, true);
      }
    }
    chain_.pop_back();
  }
}

}  // namespace vandrel::zip
