#pragma once

// What a start could not recover is set aside whole, for the next start to
// try again: the files it was made from are moved (renamed, so that a full
// disk does not stop it) into a folder of their own beside them,
// "<stem>.kept-<n>". A table's rollback journal goes with its table, so the
// table opens there as it was left. What cannot be read there is set apart
// under a name no start takes again, never deleted; what failed to be read
// for a cause that may pass stays for the next start.

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vandrel {

// The folders set aside in parent under stem, oldest first.
std::vector<std::filesystem::path> SetAsideFolders(const std::filesystem::path& parent, const std::string& stem);

// Moves the files named that exist in parent into a new folder set aside
// (owner and group only) and syncs both folders: the folder, or the error
// with every file back in place and no folder.
std::error_code SetAside(const std::filesystem::path& parent, const std::string& stem,
                         const std::vector<std::string>& files, std::filesystem::path& folder);

// A folder set aside whose contents were recovered goes.
void DropSetAside(const std::filesystem::path& folder);

// A folder set aside whose contents cannot be read is renamed out of the
// way of every later start, kept whole: "<name>.unreadable" beside it
// (numbered "-2", "-3"... past a name that is taken), a name SetAsideFolders
// never lists. The new folder, or the error with the folder left in place.
std::error_code SetApart(const std::filesystem::path& folder, std::filesystem::path& apart);

// Where something a start could not read lies once the start has dealt
// with it: the folder it was read from, and the folder that holds it now (a
// folder set aside, the same folder set apart, or the one it was read from
// where it could not be moved). The box names the folder that holds it.
struct UnreadPlace {
  std::filesystem::path readFrom;
  std::filesystem::path folder;
  bool setApart = false;
  // Moved since it was read: kept for the next start (unless set apart).
  bool Moved() const { return folder != readFrom; }
};

// What could not be read from readFrom lies set aside in setAside (by an
// earlier start, or just now by this one; empty: it could not be moved and
// stays in readFrom). Content that cannot be read (damaged) is set apart at
// once, out of every later start's way.
UnreadPlace PlaceUnread(const std::filesystem::path& readFrom, const std::filesystem::path& setAside, bool damaged);

// Whether a failure to read what was set aside says its content cannot be
// read (a table missing, not a database, damaged, or not the table's): it is
// then set apart. Any other failure (an I/O error, too many open files, a
// lock, a permission, anything not the table layer's) may pass.
bool ContentCannotBeRead(std::exception_ptr failure);

}  // namespace vandrel
