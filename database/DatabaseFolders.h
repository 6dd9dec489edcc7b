#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "database/FsFileOp.h"
#include "engine/Regstri.h"

namespace vandrel {

class SettingsStore;

// Fixed names of the database layout.
inline constexpr const char* DATABASE_LIST_FILE = "qvdbconf2";
inline constexpr const char* OLD_DATABASE_LIST_FILE = "qvdbconf";
inline constexpr const char* DATABASE_TEMPLATE_FOLDER = "DBTemplates";
inline constexpr const char* ROOT_TEMPLATE_FOLDER = "DBTemplates2";
inline constexpr const char* WORK_TABLE_TEMPLATE_FOLDER = "DBWork";
inline constexpr const char* BACKUP_FOLDER = "\\Backup";
// The settings value that names the database to open at the next start is
// SelectedDatabaseValueName, one of the program's value names in Regstri.h.
// A table's file is its name with this extension, unless the table's own
// definition spells it otherwise (WorkTableFileName).
inline constexpr const char* kTableFileExtension = ".db";

// The run-time tables replaced from the work-table templates at every start.
const std::vector<std::string>& StartupWorkTables();
// The canonical file name of a run-time table ("SeatInformation" ->
// "SeatInformation.DB"), as its definition writes it; file names are
// case-sensitive here, so every copy and check goes through this.
std::string WorkTableFileName(const std::string& table);

// The file-operation options of the database commands (copy, backup,
// restore, delete, first start): only the files directly in a folder.
constexpr TFsFileOpOptions kDatabaseCommandOptions =
    TFsFileOpOption::foFilesOnly | TFsFileOpOption::foNoConfirmation | TFsFileOpOption::foSimpleProgress;
// The import of an earlier data root: everything, sub-folders included.
constexpr TFsFileOpOptions kImportOptions = TFsFileOpOption::foNoConfirmation | TFsFileOpOption::foNoConfirmMkDir |
                                            TFsFileOpOption::foNoErrorUI | TFsFileOpOption::foSimpleProgress;

// Where the layout starts from: the program's folder (parent of the template
// folders), the application-data folder and the personal folder. An empty
// folder stands for one the system could not give.
struct DatabaseLocations {
  std::filesystem::path programFolder;
  std::filesystem::path appDataFolder;
  std::filesystem::path personalFolder;
  static DatabaseLocations FromSystem();
};

// Something the set-up met that the operator should learn of: a clear text
// that names the file or folder concerned. Errors leave the database as it
// was; warnings say what was done instead.
struct DatabaseSetupProblem {
  bool error = true;
  std::string text;
  std::filesystem::path path;
  // A warning the operator must see all the same: what opens is not the
  // database he chose (its folder is gone).
  bool tell = false;
};

// The name of the lock a running program holds beside the data root's tables,
// so that a second copy on the same data root, from whatever session, sees it.
inline constexpr char kDataRootLockName[] = "vandrel-control";

// The folders of the databases and the database list, as the main window
// holds them: the data root with its list file, one folder per database, the
// shared and run-time tables in the data root, the template folders beside
// the program. Lives on the main thread.
class DatabaseFolders {
 public:
  explicit DatabaseFolders(DatabaseLocations locations = DatabaseLocations::FromSystem());

  std::filesystem::path ProgramFolder;
  std::filesystem::path DataRoot;
  std::filesystem::path OldDataRoot;
  std::filesystem::path EnginePrivateFolder;
  std::filesystem::path PersonalFolder;
  // The list file's lines: display name and folder entry ("\DB_Standard")
  // of each database, in display order.
  std::vector<std::string> DatabaseList;
  std::int32_t SelectedDatabaseIndex = 0;
  std::filesystem::path DatabaseFolder;

  // Program folder and data root (first two start-up steps). Folders that
  // the system gives but that are missing are created.
  void SetUpDataRoot();

  // The list file and the database folders, from the conversion of an older
  // list file to the choice of the database to open. fileOperation is the
  // main window's component; each command sets all of its properties.
  // settings (may be null) holds SelectedDatabase in its current key.
  // Returns the problems met; an empty list when all went as planned.
  std::vector<DatabaseSetupProblem> SetUpDatabases(TFsCustomFileOperation& fileOperation, SettingsStore* settings);

  // Replaces the named run-time tables in the data root by the empty ones of
  // the work-table templates. A table whose template cannot be copied is
  // removed, so that no row outlives a run; the one who opens it then reports
  // it missing.
  std::vector<DatabaseSetupProblem> ReplaceWorkTables(
      const std::vector<std::string>& tables = StartupWorkTables()) const;

  // Writes DatabaseList whole to the list file: the old file or the new one,
  // never a mix.
  std::error_code SaveDatabaseList() const;
  // Reads a list file; a stray last line is dropped and reported.
  std::error_code LoadDatabaseList(const std::filesystem::path& file, std::vector<std::string>& lines,
                                   std::vector<DatabaseSetupProblem>& problems) const;

  std::filesystem::path DatabaseListFile() const;
  std::int32_t DatabaseCount() const;
  std::string DisplayName(std::int32_t index) const;
  // The folder of database index; empty when there is no such pair or its
  // entry would lead out of the data root.
  std::filesystem::path FolderOf(std::int32_t index) const;

 private:
  // The steps of SetUpDatabases; those giving bool are false when the set-up
  // stops there.
  bool ConvertOldList(std::vector<DatabaseSetupProblem>& problems, bool& firstStart);
  bool ImportOldDataRoot(TFsCustomFileOperation& fileOperation, std::vector<DatabaseSetupProblem>& problems);
  void CreateStandardDatabase(TFsCustomFileOperation& fileOperation, SettingsStore* settings,
                              std::vector<DatabaseSetupProblem>& problems);
  void SelectListedDatabase(SettingsStore* settings, std::vector<DatabaseSetupProblem>& problems);

  DatabaseLocations locations_;
};

// The list-file codec: lines in the single-byte code page of the files,
// ended by CR LF. Text in memory is UTF-8.
std::string EncodeListFile(const std::vector<std::string>& lines, std::error_code& error);
std::vector<std::string> DecodeListFile(const std::string& bytes);

}  // namespace vandrel
