/*
 * Runs the database commands on two shared objects: the folders object, whose list alternates
 * display names and folder entries, and the file-operation component, which does the bulk copying
 * and deleting. Create, Rename and Delete change the list in memory, save it, and put the old
 * lines back when the save fails. Backup and Restore build a complete copy in a dot-named working
 * folder, then swap it in by renames within the database folder. The working folders a killed run
 * leaves show how far it got, and FinishInterruptedBackupOrRestore reads them to go on or clear
 * up. Backup, Restore and BackupOf therefore call it before they look at the backup.
 */
#include "database/DatabaseCommands.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <system_error>

#include "engine/StringTable.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/KillPoint.h"
#include "platform/os/Paths.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// The commands' working folders inside a database folder. They start with a
// dot so that no list of the folder's tables takes them, and are removed
// before a command ends.
constexpr const char* kBackupStage = ".Backup.new";
constexpr const char* kBackupRetired = ".Backup.old";
constexpr const char* kRestoreStage = ".Restore.new";
constexpr const char* kRestoreRetired = ".Restore.old";

// Backup makes its stage inside the folder it is about to copy, so SourceEntries needs this test
// to keep the stage from being copied into itself.
bool IsWorkingFolder(const std::string& name) {
  return name == kBackupStage || name == kBackupRetired || name == kRestoreStage || name == kRestoreRetired;
}

// "U+0417": a character as the operator can look it up.
std::string CodePointText(char32_t c) {
  // The longest code point, U+10FFFF, takes 8 characters and the terminator, so 16 bytes are
  // enough. Short values are padded to four digits: a tab gives "U+0009".
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// A missing path, a plain file and a path that cannot be examined all give false, and nothing is
// thrown.
bool IsDirectoryAt(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// Gives "what path: reason"; the reason is left off when the error code is clear.
std::string DescribeFailure(const std::string& what, const fs::path& path, const std::error_code& error) {
  std::string text = what + " " + path.string();
  if (error) text += ": " + error.message();
  return text;
}

// Meant for cleanup, where the command already has its result: a path that is not there is no
// error, and a failed removal is not reported.
void RemoveQuietly(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
}

// Makes an empty working folder (a leftover of an interrupted run is removed first).
bool MakeWorkingFolder(const fs::path& folder, std::string& error) {
  RemoveQuietly(folder);
  std::error_code ec;
  if (!paths::CreateFolder(folder, ec)) {
    error = DescribeFailure("Cannot create the folder", folder, ec);
    return false;
  }
  return true;
}

}  // namespace

// Works only from which folders exist, so it can run at any time no command is busy in this
// folder; with no working folders present it changes nothing.
void FinishInterruptedBackupOrRestore(const fs::path& folder) {
  const fs::path backup = folder / kBackupFolderName;
  const fs::path backupStage = folder / kBackupStage;
  const fs::path backupRetired = folder / kBackupRetired;
  std::error_code ec;
  if (!IsDirectoryAt(backup) && IsDirectoryAt(backupRetired)) {
    // Killed between the two renames: the old backup was set aside only once
    // the new one was complete, so the new one takes its place.
    if (IsDirectoryAt(backupStage))
      fs::rename(backupStage, backup, ec);
    else
      fs::rename(backupRetired, backup, ec);
  }
  // The retired backup is dropped only once a backup stands in its place. If the rename above
  // failed, it may be the last good copy and has to stay for the next run.
  if (IsDirectoryAt(backup)) RemoveQuietly(backupRetired);
  // Without a retired folder beside it, nothing shows whether a stage was fully copied, so it is
  // thrown away. That also drops a finished first backup killed just before its rename.
  RemoveQuietly(backupStage);

  const fs::path restoreStage = folder / kRestoreStage;
  const fs::path restoreRetired = folder / kRestoreRetired;
  // Restore makes the retired folder only after the staged copy has succeeded, so its presence
  // means the stage can be used. If the kill came during the final cleanup, the stage is empty or
  // gone and the loop below moves nothing.
  if (IsDirectoryAt(restoreRetired)) {
    // The swap had begun, and the staged copy was complete before it did:
    // the rest of the staged entries go in, as the restore would have done.
    std::vector<std::string> names;
    // The names are gathered first because the renames below take entries out of the folder being
    // listed.
    for (fs::directory_iterator it(restoreStage, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    for (const std::string& name : names) {
      const fs::path target = folder / name;
      std::error_code step;
      // A target still here is an old entry not yet set aside, and it must go before the staged
      // one can take its name. Entries swapped before the kill are no longer in the stage, so they
      // are not touched.
      if (fs::symlink_status(target, step).type() != fs::file_type::not_found) fs::remove_all(target, step);
      fs::rename(restoreStage / name, target, step);
    }
    RemoveQuietly(restoreStage);
    RemoveQuietly(restoreRetired);
    fs::remove(folder / kBackupTimeFile, ec);
  }
  // Reached with a stage still present when the kill came before the swap, during copying; the
  // database was not changed yet, so dropping the copy is enough.
  RemoveQuietly(restoreStage);
}

DatabaseCommands::DatabaseCommands(DatabaseFolders& folders, TFsCustomFileOperation& fileOperation)
    : folders_(folders), fileOperation_(fileOperation) {}

// Names sit at even positions and folder entries at odd ones, hence the step of 2. A database's
// own current name counts as used too, so renaming it to the same name is refused.
bool DatabaseCommands::IsNameFree(const std::string& name) const {
  for (size_t i = 0; i < folders_.DatabaseList.size(); i += 2)
    if (folders_.DatabaseList[i] == name) return false;
  return true;
}

std::string DatabaseCommands::NameFault(const std::string& name) {
  if (name == "." || name == "..") return "A database name cannot be \"" + name + "\".";
  const QString text = QString::fromUtf8(name);
  // Decoding replaces malformed bytes with U+FFFD, so text that was not UTF-8 does not come back
  // the same.
  if (text.toUtf8().toStdString() != name) return "A database name must be UTF-8 text; this one is not.";
  const std::u32string characters = text.toStdU32String();
  for (char32_t c : characters) {
    if (c == '\r' || c == '\n') return "A database name cannot hold a line break.";
    if (c < 0x20 || c == 0x7F) return "A database name cannot hold a control character (" + CodePointText(c) + ").";
    if (c == '\\' || c == '/')
      return std::string("A database name cannot hold the character \"") + static_cast<char>(c) + "\".";
  }
  // The list file holds single-byte text: a name it cannot hold would make
  // the list unsavable.
  std::error_code error;
  // The real encoder is tried on the whole name, so this check cannot drift from what saving the
  // list accepts. Only when it refuses does the loop below try the characters one by one to name
  // the culprit.
  EncodeListFile({name}, error);
  if (!error) return {};
  for (char32_t c : characters) {
    const std::string one = QString::fromStdU32String(std::u32string(1, c)).toStdString();
    EncodeListFile({one}, error);
    if (error)
      return "A database name can hold only the Western European characters (code page 1252) the database list "
             "is written in: \"" +
             one + "\" (" + CodePointText(c) + ") is not one of them.";
  }
  // Reached when each character encodes alone but the name as a whole does not.
  return "The database list cannot hold this name.";
}

bool DatabaseCommands::IsNameValid(const std::string& name) { return NameFault(name).empty(); }

DatabaseCommands::NameCheck DatabaseCommands::CheckName(const std::string& name) const {
  if (!IsNameValid(name)) return NameCheck::Invalid;
  return IsNameFree(name) ? NameCheck::Free : NameCheck::Used;
}

// Looks at the disk and not at the list, so a folder left over from a deleted database is not
// reused. With \DB_1 and \DB_2 present and \DB_3 absent it returns "\DB_3". A number whose check
// reports an error is passed over.
std::string DatabaseCommands::NextFreeFolderName() const {
  for (int n = 1;; ++n) {
    std::string name = "\\DB_" + std::to_string(n);
    std::error_code error;
    if (!fs::exists(paths::JoinStored(folders_.DataRoot, name), error) && !error) return name;
  }
}

// Gives full paths in sorted order, since a directory listing has no fixed order. With foFilesOnly
// set no subfolder is taken, so backups and copies made under that option hold the top-level files
// only.
std::vector<std::string> DatabaseCommands::SourceEntries(const fs::path& folder, bool skipBackup) const {
  const bool filesOnly = fileOperation_.Options().Has(TFsFileOpOption::foFilesOnly);
  std::vector<std::string> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const bool isFolder = IsDirectoryAt(it->path());
    if (isFolder && (filesOnly || IsWorkingFolder(name) || (skipBackup && name == kBackupFolderName))) continue;
    entries.push_back(it->path().string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The component is shared and keeps its settings between calls, so sources, destination and
// operation are all set anew; after a Delete it would otherwise still stand on fopDelete.
bool DatabaseCommands::CopyInto(const std::vector<std::string>& sources, const fs::path& destination,
                                const std::string& title, std::string& error) {
  if (sources.empty()) return true;  // an empty folder: nothing to copy
  fileOperation_.SetSimpleText(title);
  fileOperation_.SourceFiles().clear();
  fileOperation_.SetSourceFiles(sources);
  fileOperation_.SetDestination(destination.string());
  fileOperation_.SetOperation(TFsFileOp::fopCopy);
  try {
    if (fileOperation_.Execute()) return true;
    error = fileOperation_.ErrorText();
    if (!fileOperation_.ErrorPath().empty()) error += " (" + fileOperation_.ErrorPath().string() + ")";
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Callers show this text to the operator, so a failure that brought no text of its own still
  // gets one.
  if (error.empty()) error = "The copy into " + destination.string() + " did not complete.";
  return false;
}

DatabaseCommandResult DatabaseCommands::Create(const std::string& name, std::int32_t source) {
  switch (CheckName(name)) {
    case NameCheck::Used: return DatabaseCommandResult::Failed(LoadStr(strDatabaseNameUsed).toStdString());
    case NameCheck::Invalid: return DatabaseCommandResult::Failed(NameFault(name));
    case NameCheck::Free: break;
  }
  fs::path from;
  if (source < 0) {
    from = folders_.ProgramFolder / DATABASE_TEMPLATE_FOLDER;
  } else {
    from = folders_.FolderOf(source);
    if (from.empty()) return DatabaseCommandResult::Failed("The database to copy is not in the list.");
  }
  if (!IsDirectoryAt(from)) return DatabaseCommandResult::Failed("The folder " + from.string() + " does not exist.");
  // Leaves out the source's backup, so a copied database starts without one.
  const std::vector<std::string> sources = SourceEntries(from, true);

  const std::string entry = NextFreeFolderName();
  const fs::path folder = paths::JoinStored(folders_.DataRoot, entry);
  std::error_code ec;
  if (!paths::CreateFolder(folder, ec))
    return DatabaseCommandResult::Failed(DescribeFailure("Cannot create", folder, ec));
  std::string error;
  if (!CopyInto(sources, folder, LoadStr(strCreatingDatabase).toStdString(), error)) {
    RemoveQuietly(folder);
    return DatabaseCommandResult::Failed(error);
  }
  // The two lines must be added together, name first, to keep the list in pairs; a failed save
  // takes both off again and removes the new folder.
  folders_.DatabaseList.push_back(name);
  folders_.DatabaseList.push_back(entry);
  if (std::error_code saveError = folders_.SaveDatabaseList()) {
    folders_.DatabaseList.resize(folders_.DatabaseList.size() - 2);
    RemoveQuietly(folder);
    return DatabaseCommandResult::Failed(
        DescribeFailure("Cannot save the database list", folders_.DatabaseListFile(), saveError));
  }
  return {};
}

DatabaseCommandResult DatabaseCommands::Rename(std::int32_t index, const std::string& name) {
  if (index < 0 || index >= folders_.DatabaseCount())
    return DatabaseCommandResult::Failed("The database is not in the list.");
  switch (CheckName(name)) {
    case NameCheck::Used: return DatabaseCommandResult::Failed(LoadStr(strDatabaseNameUsed).toStdString());
    case NameCheck::Invalid: return DatabaseCommandResult::Failed(NameFault(name));
    case NameCheck::Free: break;
  }
  std::string& line = folders_.DatabaseList[static_cast<size_t>(index) * 2];
  const std::string old = line;
  line = name;
  if (std::error_code saveError = folders_.SaveDatabaseList()) {
    line = old;
    return DatabaseCommandResult::Failed(
        DescribeFailure("Cannot save the database list", folders_.DatabaseListFile(), saveError));
  }
  return {};
}

DatabaseCommandResult DatabaseCommands::Delete(std::int32_t index) {
  if (index < 0 || index >= folders_.DatabaseCount())
    return DatabaseCommandResult::Failed("The database is not in the list.");
  // The folder is looked up before the erase, because afterwards the same index means the next
  // database or none.
  const fs::path folder = folders_.FolderOf(index);
  const auto first = folders_.DatabaseList.begin() + static_cast<std::ptrdiff_t>(index) * 2;
  const std::vector<std::string> removed(first, first + 2);
  folders_.DatabaseList.erase(first, first + 2);
  // The list goes first: should the files then resist, the database has left
  // the list and its folder is only left over, never the other way round.
  if (std::error_code saveError = folders_.SaveDatabaseList()) {
    // The position is worked out again because the erase made the earlier iterator invalid.
    folders_.DatabaseList.insert(folders_.DatabaseList.begin() + static_cast<std::ptrdiff_t>(index) * 2,
                                 removed.begin(), removed.end());
    return DatabaseCommandResult::Failed(
        DescribeFailure("Cannot save the database list", folders_.DatabaseListFile(), saveError));
  }
  // An entry pointing out of the data root, or a folder already gone, leaves
  // nothing to delete.
  if (folder.empty() || !IsDirectoryAt(folder)) return {};
  fileOperation_.SetSimpleText(LoadStr(strDeletingDatabase).toStdString());
  fileOperation_.SourceFiles().clear();
  fileOperation_.SetSourceFiles({(folder / "*.*").string()});
  fileOperation_.SetOperation(TFsFileOp::fopDelete);
  std::string error;
  try {
    if (!fileOperation_.Execute()) error = fileOperation_.ErrorText();
  } catch (const std::exception& e) {
    error = e.what();
  }
  std::error_code ec;
  fs::remove(folder, ec);  // only when empty
  if (!error.empty())
    return DatabaseCommandResult::Failed("The database left the list, but some of its files remain in " +
                                         folder.string() + ": " + error);
  return {};
}

DatabaseCommandResult DatabaseCommands::Backup(std::int32_t index) {
  const fs::path folder = folders_.FolderOf(index);
  if (folder.empty()) return DatabaseCommandResult::Failed("The database is not in the list.");
  if (!IsDirectoryAt(folder))
    return DatabaseCommandResult::Failed("The database folder " + folder.string() + " does not exist.");
  // Must come before the stage is made: otherwise a finished backup waiting in the stage after a
  // kill would be wiped as a leftover.
  FinishInterruptedBackupOrRestore(folder);
  const fs::path backup = folder / kBackupFolderName;
  const fs::path stage = folder / kBackupStage;
  const fs::path retired = folder / kBackupRetired;
  std::string error;
  // The new backup is the database as it is now and nothing else: the stage
  // starts empty, so no name can clash there, whatever the component's
  // collision option, and nothing of the old backup is carried over.
  if (!MakeWorkingFolder(stage, error)) return DatabaseCommandResult::Failed(error);
  if (!CopyInto(SourceEntries(folder, true), stage, LoadStr(strMakingBackup).toStdString(), error)) {
    RemoveQuietly(stage);
    return DatabaseCommandResult::Failed(error);
  }
  // A fresh marker (the database may hold a stray one of its own).
  const fs::path marker = stage / kBackupTimeFile;
  std::error_code ec;
  fs::remove(marker, ec);
  // The marker is written while the backup is still staged, so a stage promoted later by the
  // recovery already carries its time.
  if ((ec = WriteFileAtomically(marker, {}))) {
    RemoveQuietly(stage);
    return DatabaseCommandResult::Failed(DescribeFailure("Cannot write", marker, ec));
  }
  // A leftover folder of this name would get in the way of the rename that sets the old backup
  // aside.
  RemoveQuietly(retired);
  const bool hadBackup = IsDirectoryAt(backup);
  if (hadBackup) {
    fs::rename(backup, retired, ec);
    // At this point no Backup folder exists, but the stage is complete and the old backup is in
    // the retired folder; a run ended here is finished by the recovery, which promotes the stage.
    if (!ec) VANDREL_KILL_POINT("backup.old-set-aside");
    if (ec) {
      RemoveQuietly(stage);
      return DatabaseCommandResult::Failed(DescribeFailure("Cannot replace the backup", backup, ec));
    }
  }
  fs::rename(stage, backup, ec);
  if (ec) {
    std::error_code back;
    // Should this rename fail as well, the old backup stays in the retired folder. With the stage
    // removed, the next recovery moves it back.
    if (hadBackup) fs::rename(retired, backup, back);
    RemoveQuietly(stage);
    return DatabaseCommandResult::Failed(DescribeFailure("Cannot replace the backup", backup, ec));
  }
  RemoveQuietly(retired);
  return {};
}

DatabaseCommandResult DatabaseCommands::Restore(std::int32_t index) {
  const fs::path folder = folders_.FolderOf(index);
  if (folder.empty()) return DatabaseCommandResult::Failed("The database is not in the list.");
  FinishInterruptedBackupOrRestore(folder);
  const fs::path backup = folder / kBackupFolderName;
  if (!IsDirectoryAt(backup))
    return DatabaseCommandResult::Failed("No backup of the database exists in " + backup.string() + ".");
  const fs::path stage = folder / kRestoreStage;
  const fs::path retired = folder / kRestoreRetired;
  std::string error;
  if (!MakeWorkingFolder(stage, error)) return DatabaseCommandResult::Failed(error);
  // The marker stays with the backup; the database never gets one.
  std::vector<std::string> sources = SourceEntries(backup, false);
  std::erase_if(sources, [](const std::string& s) { return fs::path(s).filename() == kBackupTimeFile; });
  if (!CopyInto(sources, stage, LoadStr(strRestoringDatabase).toStdString(), error)) {
    RemoveQuietly(stage);
    return DatabaseCommandResult::Failed(error);
  }
  // Creating this folder is the turning point: from here on a killed restore is carried forward,
  // before it the staged copy is discarded. It must not exist until the copy has succeeded.
  if (!MakeWorkingFolder(retired, error)) {
    RemoveQuietly(stage);
    return DatabaseCommandResult::Failed(error);
  }
  // Every restored entry replaces the database's by two renames; the entries
  // replaced wait in the retired folder until all are in place.
  struct Swapped {
    std::string name;
    bool hadOld;
  };
  std::vector<Swapped> done;
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(stage, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  // Only names found in the backup are swapped. If the database holds A, B and C and the backup A
  // and B, then C stays as it is.
  for (const std::string& name : names) {
    // Catches an error from listing the stage, before the first entry is moved.
    if (ec) break;
    const fs::path target = folder / name;
    // symlink_status looks at the entry itself, so a link with a missing target still counts as
    // present. A missing entry may also set ec, which is normal here and is cleared so it is not
    // taken for a failure.
    bool hadOld = fs::symlink_status(target, ec).type() != fs::file_type::not_found;
    ec.clear();
    if (hadOld) {
      fs::rename(target, retired / name, ec);
      if (ec) {
        error = DescribeFailure("Cannot replace", target, ec);
        break;
      }
    }
    fs::rename(stage / name, target, ec);
    if (ec) {
      error = DescribeFailure("Cannot restore", target, ec);
      std::error_code back;
      // This entry is not in done yet, so the rollback below would miss it; its old version is put
      // back here.
      if (hadOld) fs::rename(retired / name, target, back);
      break;
    }
    done.push_back({name, hadOld});
    VANDREL_KILL_POINT("restore.entry-swapped");
  }
  // Undoes the finished swaps, last one first: the restored entry is removed, then the old one is
  // moved back if there was one. An entry the database did not have before simply disappears
  // again.
  if (ec || !error.empty()) {
    if (error.empty()) error = DescribeFailure("Cannot read", stage, ec);
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      std::error_code back;
      fs::remove_all(folder / it->name, back);
      if (it->hadOld) fs::rename(retired / it->name, folder / it->name, back);
    }
    RemoveQuietly(stage);
    RemoveQuietly(retired);
    return DatabaseCommandResult::Failed(error);
  }
  // By now the stage is empty. It goes before the retired folder, so a kill between the two leaves
  // the recovery nothing to move.
  RemoveQuietly(stage);
  RemoveQuietly(retired);
  fs::remove(folder / kBackupTimeFile, ec);
  return {};
}

// Although const, this can change the disk: it finishes an interrupted command first, so the state
// shown is that of the settled backup.
DatabaseBackupState DatabaseCommands::BackupOf(std::int32_t index) const {
  DatabaseBackupState state;
  const fs::path folder = folders_.FolderOf(index);
  if (folder.empty()) return state;
  FinishInterruptedBackupOrRestore(folder);
  const fs::path backup = folder / kBackupFolderName;
  state.exists = IsDirectoryAt(backup);
  if (!state.exists) return state;
  std::error_code error;
  auto time = fs::last_write_time(backup / kBackupTimeFile, error);
  // An unreadable or absent marker leaves the time unset while exists stays true.
  if (!error) state.time = time;
  return state;
}

}  // namespace vandrel
