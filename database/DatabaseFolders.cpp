/*
 * Lays out the data root, keeps the list of databases in it and settles which database folder is
 * opened. SetUpDataRoot must run first, since the other steps build their paths from the folders
 * it sets. SetUpDatabases then converts an older list, imports an earlier data root or creates a
 * standard database, and otherwise selects from the list on disk. DatabaseList, shared by these
 * steps, holds two lines per database, the name and then the folder entry. What goes wrong is
 * gathered as problems that are passed from step to step and returned to the caller.
 */
#include "database/DatabaseFolders.h"

#include <QString>

#include "database/DatabaseCommands.h"
#include "database/TableDefinitions.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "engine/StringTable.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"
#include "platform/os/SettingsStore.h"

namespace vandrel {
namespace fs = std::filesystem;

namespace {

// Written as the list file stores it, with a leading backslash; paths::JoinStored turns it into a
// path below the data root.
constexpr const char* kStandardFolderEntry = "\\DB_Standard";

// The code points of bytes 0x80..0x9F; the five unassigned bytes stand for
// themselves, as the system's own conversion treats them.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are enough here: the caller passes either a byte value or an entry of kHighControls,
// whose greatest is 0x2122. For example 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Reads one code point; false on a malformed sequence.
bool NextUtf8(const std::string& text, size_t& i, char32_t& c) {
  // The caller must pass an i below text.size(). i moves past the sequence only on success, while
  // c may already be changed when the result is false.
  const unsigned char b = static_cast<unsigned char>(text[i]);
  size_t extra = 0;
  if (b < 0x80) {
    c = b;
  } else if ((b & 0xE0) == 0xC0) {
    extra = 1;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    c = b & 0x07;
  } else {
    return false;
  }
  // The last byte needed is at i + extra: with i = 4 and extra = 2, a text of 6 bytes is one too
  // short and is refused.
  if (i + extra >= text.size()) return false;
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char n = static_cast<unsigned char>(text[i + k]);
    if ((n & 0xC0) != 0x80) return false;
    // Each following byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
    c = (c << 6) | (n & 0x3F);
  }
  i += extra + 1;
  return true;
}

// stat follows symbolic links, so a link to a regular file counts as a file. A path that cannot be
// examined gives false, the same as a missing one.
bool IsFile(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The last component of a stored path, whichever separator it uses and with
// any trailing separator ignored ("D:\Data\Board\" gives "Board").
std::string LastComponent(std::string stored) {
  while (!stored.empty() && (stored.back() == '\\' || stored.back() == '/')) stored.pop_back();
  // Both separators are searched by hand because fs::path does not split at a backslash on this
  // platform.
  size_t cut = stored.find_last_of("\\/");
  std::string last = cut == std::string::npos ? stored : stored.substr(cut + 1);
  if (last.size() == 2 && last[1] == ':') last.clear();  // a bare drive
  return last;
}

// The system's reason is added only when error is set, so the text never ends in a message about
// success.
std::string Message(const std::string& what, const fs::path& path, const std::error_code& error) {
  std::string text = what + " " + path.string();
  if (error) text += ": " + error.message();
  return text;
}

// A missing value is written as 0 at once, so the setting exists from then on. The number read is
// returned unchecked; FolderOf judges whether it fits the list.
std::int32_t ReadSelectedDatabase(SettingsStore* settings) {
  if (!settings) return 0;
  if (!settings->ValueExists(SelectedDatabaseValueName)) {
    settings->WriteInteger(SelectedDatabaseValueName, 0);
    return 0;
  }
  return settings->ReadInteger(SelectedDatabaseValueName);
}

void WriteSelectedDatabase(SettingsStore* settings, std::int32_t index) {
  if (settings) settings->WriteInteger(SelectedDatabaseValueName, index);
}

// Copies with the file operation's progress and questions; a failure is
// added to the problems.
bool CopyFiles(TFsCustomFileOperation& fileOperation, const std::string& title, std::vector<std::string> sources,
               const fs::path& destination, TFsFileOpOptions options, std::vector<DatabaseSetupProblem>& problems) {
  FsFileCommand command;
  command.operation = TFsFileOp::fopCopy;
  command.title = title;
  command.sources = std::move(sources);
  command.destination = destination.string();
  command.options = options;
  // Any false result counts as an error here, and the problem names the path that the file
  // operation reports.
  if (RunFileCommand(fileOperation, command)) return true;
  problems.push_back({true, "Cannot copy " + fileOperation.ErrorPath().string() + ": " + fileOperation.ErrorText(),
                      fileOperation.ErrorPath()});
  return false;
}

// Copies the template tables the destination lacks. Tables already in place
// (a list file lost, a start cut short) are kept, never replaced by empty ones.
bool CopyMissingTables(TFsCustomFileOperation& fileOperation, const std::string& title, const fs::path& templates,
                       const fs::path& destination, std::vector<DatabaseSetupProblem>& problems) {
  std::vector<std::string> names;
  std::error_code listError;
  // If the folder cannot be opened, the range is empty and listError is set. The test after the
  // loop thus tells an unreadable template folder from an empty one.
  for (const auto& entry : fs::directory_iterator(templates, listError))
    if (entry.is_regular_file(listError)) names.push_back(entry.path().filename().string());
  if (listError) {
    problems.push_back({true, Message("Cannot read the template folder", templates, listError), templates});
    return false;
  }
  // Directory order is unspecified; sorting gives the copies and the warnings a fixed order.
  std::sort(names.begin(), names.end());
  std::vector<std::string> sources;
  for (const std::string& name : names) {
    if (fs::exists(destination / name))
      problems.push_back(
          {false, "The table " + (destination / name).string() + " exists already and is kept.", destination / name});
    else
      sources.push_back((templates / name).string());
  }
  // Having nothing to copy is a success: when a first start is repeated and all tables are already
  // in place, the set-up can go on and write the list.
  return sources.empty() || CopyFiles(fileOperation, title, sources, destination, kDatabaseCommandOptions, problems);
}

}  // namespace

// All or nothing: the first malformed sequence or character without a byte sets error and gives an
// empty string. An empty list gives an empty string too, so the caller has to look at error.
std::string EncodeListFile(const std::vector<std::string>& lines, std::error_code& error) {
  error.clear();
  std::string out;
  for (const std::string& line : lines) {
    for (size_t i = 0; i < line.size();) {
      char32_t c;
      if (!NextUtf8(line, i, c)) {
        error = std::make_error_code(std::errc::illegal_byte_sequence);
        return {};
      }
      // These code points equal their byte. The range 0x80 to 0x9F has to go through the table,
      // which holds 0x81 as itself but has no entry for 0x80, so U+0080 is refused.
      if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        out += static_cast<char>(c);
        continue;
      }
      const char32_t* hit = std::find(std::begin(kHighControls), std::end(kHighControls), c);
      if (hit == std::end(kHighControls)) {
        error = std::make_error_code(std::errc::illegal_byte_sequence);
        return {};
      }
      // The position in the table gives the byte: U+0160 is at index 10 and becomes 0x8A.
      out += static_cast<char>(0x80 + (hit - kHighControls));
    }
    out += "\r\n";
  }
  return out;
}

// Has no failure case, since every byte value has a code point, either its own or the one in
// kHighControls. Empty lines are kept, because dropping one would shift the name and folder pairs:
// "A", CR LF, CR LF, "B" gives three lines.
std::vector<std::string> DecodeListFile(const std::string& bytes) {
  // Lines end in CR LF; a lone LF or CR ends a line too. A final line end
  // does not start another line.
  std::vector<std::string> lines;
  std::string line;
  // Tells whether bytes were read since the last line end, so that a last line without a line end
  // is still delivered.
  bool open = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    open = true;
    if (b < 0x80 || b >= 0xA0)
      AppendUtf8(line, b);
    else
      AppendUtf8(line, kHighControls[b - 0x80]);
  }
  if (open) lines.push_back(line);
  return lines;
}

// The list is built once and lives until the program ends, so the reference stays valid; it is
// also the default argument of ReplaceWorkTables.
const std::vector<std::string>& StartupWorkTables() {
  static const std::vector<std::string> tables = {"SpeakerList", "ReplyList", "SeatInformation"};
  return tables;
}

// The name is matched without regard to case, but the spelling returned is that of the definition.
// A table without a definition gets the name as passed plus ".db".
std::string WorkTableFileName(const std::string& table) {
  for (const TableDef& def : tables::WorkTables())
    if (QString::fromStdString(def.TableName()).compare(QString::fromStdString(table), Qt::CaseInsensitive) == 0)
      return def.fileName;
  return table + kTableFileExtension;
}

DatabaseLocations DatabaseLocations::FromSystem() {
  DatabaseLocations where;
  where.programFolder = paths::ProgramFolder();
  where.appDataFolder = paths::CommonDataFolder();
  where.personalFolder = paths::PersonalFolder();
  return where;
}

// Only stores the locations; the public folder members stay empty until SetUpDataRoot has run.
DatabaseFolders::DatabaseFolders(DatabaseLocations locations) : locations_(std::move(locations)) {}

void DatabaseFolders::SetUpDataRoot() {
  ProgramFolder = locations_.programFolder;
  std::error_code error;
  // Both folders are needed. If either is not given or cannot be created, both roots move to the
  // home folder, so the layout is never split between the two arrangements.
  const bool found = !locations_.appDataFolder.empty() && !locations_.personalFolder.empty() &&
                     paths::CreateFolder(locations_.appDataFolder, error) &&
                     paths::CreateFolder(locations_.personalFolder, error);
  fs::path root;
  if (found) {
    root = locations_.appDataFolder;
    PersonalFolder = locations_.personalFolder;
  } else {
    // Without those folders everything lives in the home folder.
    root = paths::HomeFolder();
    PersonalFolder = paths::HomeFolder();
  }
  // These lines only compose paths. DataRoot may not exist yet afterwards, which ConvertOldList
  // allows for.
  OldDataRoot = root / "Vandrel" / "QVDB";
  DataRoot = root / "Vandrel" / "QVDB3";
  EnginePrivateFolder = DataRoot / "QVControl";
}

fs::path DatabaseFolders::DatabaseListFile() const { return DataRoot / DATABASE_LIST_FILE; }

// The division drops a line without a pair: five lines count as two databases.
std::int32_t DatabaseFolders::DatabaseCount() const { return static_cast<std::int32_t>(DatabaseList.size() / 2); }

std::string DatabaseFolders::DisplayName(std::int32_t index) const {
  if (index < 0 || index >= DatabaseCount()) return {};
  return DatabaseList[static_cast<size_t>(index) * 2];
}

fs::path DatabaseFolders::FolderOf(std::int32_t index) const {
  if (index < 0 || index >= DatabaseCount()) return {};
  const std::string& entry = DatabaseList[static_cast<size_t>(index) * 2 + 1];
  fs::path folder = paths::JoinStored(DataRoot, entry);
  // An entry names a folder inside the data root, never the root itself or
  // anything outside it: judged on the normal form, so "." parts and a
  // trailing separator ("\.\", "DB\..\") cannot make the root look like a
  // folder below it; the folder given is that normal form.
  fs::path normal = folder.lexically_normal();
  // A normal form that ends in a separator has an empty file name; taking the parent removes just
  // that separator, as from "/data/x/" to "/data/x".
  if (!normal.has_filename() && normal.has_parent_path()) normal = normal.parent_path();
  fs::path root = DataRoot.lexically_normal();
  if (!root.has_filename() && root.has_parent_path()) root = root.parent_path();
  // This compares the text of the paths and does not look at the disk, so a folder need not exist
  // to get a path here. Callers test for existence themselves. With the root "/r/A", a folder
  // "/r/B" gives "../B" and is refused below.
  fs::path relative = normal.lexically_relative(root);
  if (relative.empty() || relative == ".") return {};
  for (const auto& part : relative)
    if (part == ".." || part == ".") return {};
  return normal;
}

std::error_code DatabaseFolders::SaveDatabaseList() const {
  std::error_code error;
  // Encoding comes first, so a name that has no form in the code page returns its error before the
  // list file is touched.
  std::string bytes = EncodeListFile(DatabaseList, error);
  if (error) return error;
  return WriteFileAtomically(DatabaseListFile(), bytes);
}

std::error_code DatabaseFolders::LoadDatabaseList(const fs::path& file, std::vector<std::string>& lines,
                                                  std::vector<DatabaseSetupProblem>& problems) const {
  std::string bytes;
  std::error_code error;
  // Cleared before the read, so after a failed read the caller holds an empty list and not an
  // earlier one.
  lines.clear();
  if (!ReadWholeFile(file, bytes, error)) return error;
  lines = DecodeListFile(bytes);
  if (lines.size() % 2 != 0) {
    // A stray line would shift every pair written after it.
    problems.push_back({false,
                        "The database list " + file.string() + " ends in a line without a pair (\"" + lines.back() +
                            "\"); it is left out.",
                        file});
    lines.pop_back();
  }
  return {};
}

std::vector<DatabaseSetupProblem> DatabaseFolders::SetUpDatabases(TFsCustomFileOperation& fileOperation,
                                                                  SettingsStore* settings) {
  std::vector<DatabaseSetupProblem> problems;
  // Cleared so that a repeated call does not add to the old list, and so that DatabaseFolder stays
  // empty when the set-up stops early.
  DatabaseList.clear();
  DatabaseFolder.clear();
  bool firstStart = true;
  // Has to run before firstStart is used, since it finds out whether a list file is already in the
  // data root.
  if (!ConvertOldList(problems, firstStart)) return problems;

  std::error_code error;
  if (!paths::CreateFolder(EnginePrivateFolder, error)) {
    problems.push_back({true, Message("Cannot create the folder", EnginePrivateFolder, error), EnginePrivateFolder});
    return problems;
  }
  if (firstStart) {
    // Without a list file in the earlier data root there is nothing to import, and a new standard
    // database is made. After an import the code goes on to read the list just copied.
    if (!IsFile(OldDataRoot / DATABASE_LIST_FILE)) {
      CreateStandardDatabase(fileOperation, settings, problems);
      return problems;
    }
    if (!ImportOldDataRoot(fileOperation, problems)) return problems;
  }
  SelectListedDatabase(settings, problems);
  return problems;
}

// firstStart keeps the caller's value, true, unless one of the two list files is found. A data
// root without a list file therefore still counts as a first start.
bool DatabaseFolders::ConvertOldList(std::vector<DatabaseSetupProblem>& problems, bool& firstStart) {
  if (!paths::IsFolder(DataRoot)) return true;
  const fs::path listFile = DatabaseListFile();
  const fs::path oldList = DataRoot / OLD_DATABASE_LIST_FILE;
  if (IsFile(oldList) && IsFile(listFile)) {
    // Converting would overwrite the list in use.
    problems.push_back({false,
                        "Both " + oldList.string() + " and " + listFile.string() +
                            " exist; the older list is left as it is and not converted.",
                        oldList});
    firstStart = false;
  } else if (IsFile(oldList)) {
    std::vector<std::string> old;
    if (std::error_code error = LoadDatabaseList(oldList, old, problems)) {
      problems.push_back({true, Message("Cannot read the database list", oldList, error), oldList});
      return false;
    }
    for (size_t i = 0; i + 1 < old.size(); i += 2) {
      DatabaseList.push_back(old[i]);
      // Older entries may hold a whole path; only its last folder is kept, taken as lying below
      // the data root. "D:\Data\Board\" becomes "\Board". No folder is moved here.
      DatabaseList.push_back(std::string(1, '\\').append(LastComponent(old[i + 1])));
    }
    // The new list must be written before the older one is removed, or a stop in between would
    // lose both. If the program ends between the two steps, the next start finds both files and
    // keeps using the new one.
    if (std::error_code error = SaveDatabaseList()) {
      // The older list stays, so the next start converts it again.
      problems.push_back({true, Message("Cannot write the database list", listFile, error), listFile});
      DatabaseList.clear();
      return false;
    }
    ::unlink(oldList.c_str());
    firstStart = false;
  } else if (IsFile(listFile)) {
    firstStart = false;
  }
  return true;
}

bool DatabaseFolders::ImportOldDataRoot(TFsCustomFileOperation& fileOperation,
                                        std::vector<DatabaseSetupProblem>& problems) {
  // The earlier data root, sub-folders included; its list file last, so
  // that an import cut short is done again at the next start.
  const fs::path oldListFile = OldDataRoot / DATABASE_LIST_FILE;
  std::error_code error;
  std::vector<std::string> sources;
  // Only the direct children are listed. A sub-folder is passed as one source, and kImportOptions
  // leaves out foFilesOnly so that its contents come along.
  for (const auto& entry : fs::directory_iterator(OldDataRoot, error))
    if (entry.path().filename() != DATABASE_LIST_FILE) sources.push_back(entry.path().string());
  if (error) {
    problems.push_back({true, Message("Cannot read the folder", OldDataRoot, error), OldDataRoot});
    return false;
  }
  std::sort(sources.begin(), sources.end());
  const std::string title(StringText(strImportingDatabase));
  // An earlier data root that holds only its list file leaves sources empty, which counts as
  // copied.
  const bool copied = sources.empty() || CopyFiles(fileOperation, title, sources, DataRoot, kImportOptions, problems);
  return copied && CopyFiles(fileOperation, title, {oldListFile.string()}, DataRoot, kImportOptions, problems);
}

void DatabaseFolders::CreateStandardDatabase(TFsCustomFileOperation& fileOperation, SettingsStore* settings,
                                             std::vector<DatabaseSetupProblem>& problems) {
  std::error_code error;
  const fs::path standard = paths::JoinStored(DataRoot, kStandardFolderEntry);
  if (!paths::CreateFolder(standard, error)) {
    problems.push_back({true, Message("Cannot create the folder", standard, error), standard});
    return;
  }
  // The list is written only when the database is whole; a first start cut
  // short is done again at the next start.
  const std::string title(StringText(strCreatingDatabase));
  // The shared tables are copied only after the database's own tables succeeded. Tables that an
  // earlier attempt left behind bring warnings but do not stop the set-up.
  if (!CopyMissingTables(fileOperation, title, ProgramFolder / DATABASE_TEMPLATE_FOLDER, standard, problems) ||
      !CopyMissingTables(fileOperation, title, ProgramFolder / ROOT_TEMPLATE_FOLDER, DataRoot, problems))
    return;
  // SaveDatabaseList writes the member, so it is filled before the save and emptied again if the
  // save fails. The folder, the index and the setting follow only after a successful save.
  DatabaseList = {std::string(StringText(strStandardDatabaseName)), kStandardFolderEntry};
  if (std::error_code saveError = SaveDatabaseList()) {
    const fs::path listFile = DatabaseListFile();
    problems.push_back({true, Message("Cannot write the database list", listFile, saveError), listFile});
    DatabaseList.clear();
    return;
  }
  DatabaseFolder = standard;
  SelectedDatabaseIndex = 0;
  WriteSelectedDatabase(settings, 0);
}

void DatabaseFolders::SelectListedDatabase(SettingsStore* settings, std::vector<DatabaseSetupProblem>& problems) {
  const fs::path listFile = DatabaseListFile();
  if (std::error_code loadError = LoadDatabaseList(listFile, DatabaseList, problems)) {
    problems.push_back({true, Message("Cannot read the database list", listFile, loadError), listFile});
    return;
  }
  if (DatabaseCount() == 0) {
    problems.push_back({true, "The database list " + listFile.string() + " names no database.", listFile});
    return;
  }
  const std::int32_t wanted = ReadSelectedDatabase(settings);
  // Empty both for a number outside the list and for an entry that FolderOf refuses; the warnings
  // further down depend on this difference from a folder that is merely absent.
  fs::path folder = FolderOf(wanted);
  if (!folder.empty() && paths::IsFolder(folder)) {
    // The setting already holds this number, so it is not written again.
    SelectedDatabaseIndex = wanted;
    DatabaseFolder = folder;
    FinishInterruptedBackupOrRestore(DatabaseFolder);
    return;
  }
  // The selected database is gone: the first listed one whose folder exists.
  std::int32_t fallback = -1;
  // The loop stops at the first hit. The search starts from -1 because 0 is a valid database
  // number.
  for (std::int32_t i = 0; i < DatabaseCount() && fallback < 0; ++i)
    if (!FolderOf(i).empty() && paths::IsFolder(FolderOf(i))) fallback = i;
  if (folder.empty())
    problems.push_back({false,
                        "The database list " + listFile.string() + " has no database number " + std::to_string(wanted) +
                            "; the first database is opened.",
                        listFile});
  else
    problems.push_back({false,
                        "The database folder " + folder.string() + " does not exist; the first database is opened.",
                        folder, true});
  // With no folder left, the first entry is still taken, so DatabaseFolder may be empty or name a
  // folder that does not exist. This is why the folder is tested again before
  // FinishInterruptedBackupOrRestore.
  if (fallback < 0) {
    problems.push_back({true, "No database folder of the list " + listFile.string() + " exists.", FolderOf(0)});
    fallback = 0;
  }
  SelectedDatabaseIndex = fallback;
  DatabaseFolder = FolderOf(fallback);
  if (paths::IsFolder(DatabaseFolder)) FinishInterruptedBackupOrRestore(DatabaseFolder);
  WriteSelectedDatabase(settings, fallback);
}

std::vector<DatabaseSetupProblem> DatabaseFolders::ReplaceWorkTables(const std::vector<std::string>& tables) const {
  std::vector<DatabaseSetupProblem> problems;
  // One operation object serves all tables, so every round sets its properties anew.
  TFsFileOperation copy;
  for (const std::string& table : tables) {
    const std::string file = WorkTableFileName(table);
    const fs::path target = DataRoot / file;
    // A journal left by a run that ended mid-write belongs to the old file;
    // beside the new one it would be rolled into it.
    fs::path journal = target;
    // The += operator appends to the file name without a separator, so "SeatInformation.DB" gives
    // "SeatInformation.DB-journal" in the same folder.
    journal += "-journal";
    ::unlink(journal.c_str());
    const fs::path source = ProgramFolder / WORK_TABLE_TEMPLATE_FOLDER / file;
    bool copied = false;
    if (!paths::IsFolder(DataRoot)) {
      // Never a file of the root's name in place of the folder.
      problems.push_back({true, "The data root " + DataRoot.string() + " does not exist.", DataRoot});
      // Ends the whole call, since every further table would meet the same missing folder; the
      // problem is reported once.
      return problems;
    }
    if (IsFile(source)) {
      copy.SetConfirmFiles(true);
      copy.SetSourceFiles({source.string()});
      copy.SetDestination(DataRoot.string());
      copy.SetOperation(TFsFileOp::fopCopy);
      copy.SetOptions(TFsFileOpOption::foNoConfirmation | TFsFileOpOption::foSilent | TFsFileOpOption::foNoErrorUI |
                      TFsFileOpOption::foFilesOnly);
      // The options ask for no questions and no error display, so the result and ErrorText are
      // what reports a failure.
      copied = copy.Execute();
      if (!copied)
        problems.push_back(
            {true,
             "Cannot copy the empty table " + source.string() + " to " + target.string() + ": " + copy.ErrorText(),
             target});
    } else {
      problems.push_back({true, "The empty table " + source.string() + " is missing.", source});
    }
    // Covers both a failed copy and a missing template. The result is not checked, as a table that
    // was not there needs no removal.
    if (!copied) ::unlink(target.c_str());
  }
  return problems;
}

}  // namespace vandrel
