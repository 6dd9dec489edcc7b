#pragma once

// DatabaseCommands: create, copy, rename, delete, back up and restore the
// databases of the list, keeping the list file in step with the folders.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "database/DatabaseFolders.h"
#include "database/FsFileOp.h"

namespace vandrel {

// The folder inside a database folder that holds its backup, and the empty
// marker file in it whose time is the time of the backup.
inline constexpr const char* kBackupFolderName = "Backup";
inline constexpr const char* kBackupTimeFile = "BT";

// What a command ended with. Success, or a clear text naming what failed;
// a failed command leaves the list file and every database as they were.
struct DatabaseCommandResult {
  bool ok = true;
  std::string error;
  explicit operator bool() const { return ok; }
  static DatabaseCommandResult Failed(std::string text) { return {false, std::move(text)}; }
};

// The backup of one database as the management window shows it.
struct DatabaseBackupState {
  bool exists = false;
  // The time of the last backup; nothing when the backup folder has no
  // marker (a backup of unknown time, which can still be restored).
  std::optional<std::filesystem::file_time_type> time;
};

// Finishes what a backup or a restore killed half-way left in a database
// folder, so that the backup and the database are each whole again: as before
// the command, or as after it where its new state was complete on disk. The
// commands run it first; the program's start runs it on the database it opens.
void FinishInterruptedBackupOrRestore(const std::filesystem::path& folder);

// The commands of the database management window, without any window: the
// file work goes through the main window's file-operation component (its
// progress window and its current options), the list through the folders.
class DatabaseCommands {
 public:
  enum class NameCheck { Free, Used, Invalid };

  DatabaseCommands(DatabaseFolders& folders, TFsCustomFileOperation& fileOperation);

  // Exactly equal display names clash (case counts); any other name is free.
  bool IsNameFree(const std::string& name) const;
  // A display name is one line of the list file and is shown as a folder's
  // name: line breaks, other control characters, separators, the names "."
  // and "..", and characters the list file's code page lacks are refused.
  // The text says why, naming the character; empty for a sound name.
  static std::string NameFault(const std::string& name);
  static bool IsNameValid(const std::string& name);
  NameCheck CheckName(const std::string& name) const;
  // "\DB_n" for the smallest n from 1 whose folder does not exist.
  std::string NextFreeFolderName() const;

  // A new database named name, with the template tables (source < 0) or the
  // tables of database source. The folder is made and filled before the list
  // names it; when either fails, neither stays.
  DatabaseCommandResult Create(const std::string& name, std::int32_t source = -1);
  DatabaseCommandResult Rename(std::int32_t index, const std::string& name);
  // Removes the database from the list (saved first), then its files and its
  // folder when nothing else is left in it.
  DatabaseCommandResult Delete(std::int32_t index);
  // Copies the database's files into a new backup and stamps the time. The
  // new backup is made beside the old one and takes its place as a whole only
  // when complete, so a failure leaves the previous backup whole, and nothing
  // of the previous backup stays in the new one.
  DatabaseCommandResult Backup(std::int32_t index);
  // Puts the backup's files back into the database. The files are first
  // copied beside the database, then swapped in; a failure on the way puts
  // the database back as it was.
  DatabaseCommandResult Restore(std::int32_t index);

  DatabaseBackupState BackupOf(std::int32_t index) const;

 private:
  // The entries of a folder that a "*.*" source takes under the component's
  // options (files only, or files and folders), less the backup folder and
  // the commands' own working folders.
  std::vector<std::string> SourceEntries(const std::filesystem::path& folder, bool skipBackup) const;
  // Runs one copy of sources into destination; false with the error text set.
  bool CopyInto(const std::vector<std::string>& sources, const std::filesystem::path& destination,
                const std::string& title, std::string& error);

  DatabaseFolders& folders_;
  TFsCustomFileOperation& fileOperation_;
};

}  // namespace vandrel
