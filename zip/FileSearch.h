#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zip/ZipErrors.h"

// Finds the files and folders that masks name, the way an archive adds them:
// wildcards in the last part of a mask, recursion into sub-folders, DOS
// attribute bits, exclusion masks, link loops and special files passed over.
// It knows no archive: what it finds goes to the caller's events.
namespace vandrel::zip {

struct FileSearchOptions {
  // Relative masks and masks with a relative path start here (absolute).
  std::string baseFolder;
  // The DOS attribute bits a file needs to be found (any of 0x01, 0x20 for
  // read-only and other files); 0x10 finds the folders that match as well.
  int searchAttr = 0x28BF;
  bool recurse = true;
  // Masks of files and folders passed over (a folder's contents with it).
  std::vector<std::string> exclusions;
  // Put in front of the failures' messages.
  std::string componentName;
};

struct FileSearchEvents {
  // A match, by its full name; a folder without a trailing "/".
  std::function<void(const std::string& fullName, bool isFolder)> found;
  // A name passed over (a device, a socket, a folder met again through a
  // link, a file that cannot be read), with the reason.
  std::function<void(const std::string& fullName, const std::string& reason)> skipped;
  // A folder that cannot be listed, a name longer than the system allows.
  // Returning true stops the search, which then throws the failure;
  // otherwise it goes on without that name.
  std::function<bool(const std::string& name, const EZaException& failure)> failed;
};

class FileSearch {
 public:
  FileSearch(FileSearchOptions options, FileSearchEvents events);

  // Searches each mask in turn. Matches come in name order within a folder
  // (files before the sub-folders), so the same tree gives the same order.
  void Run(const std::vector<std::string>& masks);

 private:
  void SearchMask(const std::string& folder, const std::string& mask, bool recurse);
  // False when the name is excluded.
  bool Take(const std::string& fullName, bool isFolder);
  void ResolveMaskPath(const std::string& mask, const std::string& folder, std::string& path, bool& isRelative) const;
  bool Fail(const std::string& name, const EZaException& failure);
  void Skip(const std::string& name, const std::string& reason);

  FileSearchOptions options_;
  FileSearchEvents events_;
  std::vector<std::pair<dev_t, ino_t>> chain_;  // folders being searched, to stop at link loops
};

// Whether a path matches a mask: a bare name mask matches the last part of
// the path ignoring case, a mask with a relative path the part under
// baseFolder, a full path the path itself (names are case-sensitive there);
// "*.*" matches everything.
bool MatchesFileMask(const std::string& path, const std::string& mask, const std::string& baseFolder);

}  // namespace vandrel::zip
