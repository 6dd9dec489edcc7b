#include "database/TableUpgrade.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <system_error>

#include "database/DatabaseFolders.h"
#include "database/TableDefinitions.h"
#include "engine/StringTable.h"
#include "platform/os/AsciiCase.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"
#include "platform/tables/RowCopy.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "platform/tables/TableTemplate.h"

namespace vandrel {
namespace fs = std::filesystem;

namespace {

constexpr const char* kDelegateFile = "Delegate.DB";
constexpr const char* kOrganisationFile = "Organisation.db";
constexpr const char* kFeeTypeFile = "FeeType.db";
constexpr const char* kFeeFile = "Fee.DB";
constexpr const char* kSeatingFile = "Seating.DB";
constexpr const char* kAgendaFile = "Agenda.db";
constexpr const char* kPhoneBookFile = "PhoneBook.db";
constexpr const char* kAudioSettingsFile = "AudioSettings.db";
// The fields whose absence marks a table of an older layout.
constexpr const char* kFeeMethodField = "FeeMethod";
constexpr const char* kCameraPresetField = "CameraPreset";
constexpr const char* kVotingYesField = "VotingYesDescription";
// Keep folders: the replaced fee tables, and the replaced seating table with
// the delegate table as it was before each alteration.
constexpr const char* kFeeKeepFolder = "\\DBUD1";
constexpr const char* kDelegateKeepFolder = "\\DBUD2";

[[noreturn]] void Fail(const fs::path& file, const std::string& what) {
  throw DatabaseError("Table '" + TableNameOfFile(file.filename().string()) + "' (" + file.string() + "): " + what);
}

bool HasField(const TableConnection& connection, const std::string& name) {
  for (const FieldDef& field : connection.Layout().fields)
    if (EqualsAsciiNoCase(field.name, name)) return true;
  return false;
}

// A table about to be changed must hold only columns this program knows:
// those of its current layout and the old ones an upgrade leaves in place.
// Anything else may be another program's data that a rebuild would drop.
void CheckKnownColumns(const TableConnection& connection, const std::vector<std::string>& oldColumns = {}) {
  const TableDef* def = tables::FindTable(connection.File().filename().string());
  if (!def) connection.Fail("not a table of a delegate database");
  for (const FieldDef& field : connection.Layout().fields) {
    bool known = std::any_of(def->fields.begin(), def->fields.end(),
                             [&](const FieldDef& f) { return EqualsAsciiNoCase(f.name, field.name); }) ||
                 std::any_of(oldColumns.begin(), oldColumns.end(),
                             [&](const std::string& name) { return EqualsAsciiNoCase(name, field.name); });
    if (!known) connection.Fail("unknown column '" + field.name + "'; the table is left as it is");
  }
}

// A connection held by this pass, given back when the holder goes.
class Held {
 public:
  Held(TableSession& session, const fs::path& file) : session_(session), connection_(&session.Acquire(file)) {}
  ~Held() { session_.Release(*connection_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  TableConnection* operator->() const { return connection_; }
  TableConnection& operator*() const { return *connection_; }

 private:
  TableSession& session_;
  TableConnection* connection_;
};

// Whether a table lacks a field: the sign of its older layout.
bool Lacks(const fs::path& file, const std::string& field) {
  TableSession probe("Upgrade");
  Held table(probe, file);
  return !HasField(*table, field);
}

// Keep copies made by a step that fails are removed again, so that a failed
// step leaves no trace.
class KeepCopies {
 public:
  ~KeepCopies() {
    if (done_) return;
    std::error_code error;
    for (const fs::path& file : created_) fs::remove(file, error);
    for (const fs::path& folder : folders_) fs::remove(folder, error);  // only when empty
  }
  // Copies file into keepFolder (created when needed). With overwrite an
  // earlier copy is replaced; without, an earlier copy stays and this one is
  // kept beside it under a free name ("FeeType-2.db"). The copy is written
  // whole under a temporary name first. Throws DatabaseError: a table is
  // never changed without its keep copy.
  void Make(const fs::path& file, const fs::path& keepFolder, bool overwrite) {
    std::error_code error;
    if (!fs::exists(keepFolder, error) && !error) folders_.push_back(keepFolder);
    if (!paths::CreateFolder(keepFolder, error))
      Fail(file, "cannot create the keep folder " + keepFolder.string() + ": " + error.message());
    fs::path target = keepFolder / file.filename();
    if (!overwrite) {
      for (int n = 2; fs::exists(target, error) || error; ++n) {
        if (error) Fail(file, "cannot test the keep copy " + target.string() + ": " + error.message());
        target = keepFolder / (file.stem().string() + "-" + std::to_string(n) + file.extension().string());
      }
    }
    bool existed = fs::exists(target, error);
    if ((error = CopyFileAtomically(file, target)))
      Fail(file, "cannot make the keep copy " + target.string() + ": " + error.message());
    if (!existed) created_.push_back(target);
  }
  void Done() { done_ = true; }

 private:
  std::vector<fs::path> created_;
  std::vector<fs::path> folders_;
  bool done_ = false;
};

// A text setting as a value to store: an empty text stores null.
QVariant TextOrNull(const std::string& text) {
  return text.empty() ? QVariant() : QVariant(QString::fromStdString(text));
}

// An identity as the old tables store it: only a whole number names a row.
bool IsWholeNumber(const QVariant& value) { return value.metaType().id() == QMetaType::LongLong; }

// A commit over several files writes a super-journal beside the host file
// ("FeeType.db-mj1A2B3C4D"). When the commit fails while writing it, the
// engine leaves it behind; once no journal of the files remains, nothing
// refers to it any more.
void RemoveStaleSuperJournals(const fs::path& host, const std::vector<fs::path>& files) {
  std::error_code error;
  for (const fs::path& file : files)
    if (fs::exists(file.string() + "-journal", error) || error) return;
  const std::string prefix = host.filename().string() + "-mj";
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(host.parent_path(), error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().rfind(prefix, 0) == 0) stale.push_back(it->path());
  for (const fs::path& file : stale) fs::remove(file, error);
}

}  // namespace

TableUpgrade::TableUpgrade() : PresentNoText(StringText(strNo)), FeeMethodHourText(StringText(strFeeMethodHour)) {}

fs::path TableUpgrade::TemplateFolder() const { return ProgramFolder / DATABASE_TEMPLATE_FOLDER; }

void TableUpgrade::UpgradeTables() {
  failedFolders_.clear();
  OtherDatabaseErrors.clear();
  // A database whose folder is gone has no table to bring up to date or to
  // add: the folder is what is missing, not a template.
  std::error_code error;
  if (!DatabaseFolder.empty() && !fs::is_directory(DatabaseFolder, error))
    throw DatabaseError("The database folder " + DatabaseFolder.string() + " does not exist" +
                        (error ? " (" + error.message() + ")" : std::string()) + ": its tables cannot be opened.");
  UpgradeDelegateTables();
  UpgradeOrganisationTables();
  UpgradeFeeTables();
  UpgradeSeatingTables();
  UpgradeAgendaTables();
  EnsurePhoneBookTable();
  EnsureAudioSettingsTable();
}

template <typename Visit>
void TableUpgrade::ForEachDatabase(Visit visit) {
  DatabaseFolders folders(DatabaseLocations{});
  folders.DataRoot = DataRoot;
  folders.DatabaseList = DatabaseList;
  for (std::int32_t i = 0; i < folders.DatabaseCount(); ++i) {
    fs::path folder = folders.FolderOf(i);
    std::error_code error;
    // An entry leading out of the data root, or a database whose folder is
    // gone, has nothing to upgrade; the database set-up reports those.
    if (folder.empty() || !fs::is_directory(folder, error)) continue;
    const bool open = fs::equivalent(folder, DatabaseFolder, error);
    if (!open && failedFolders_.count(folder.lexically_normal().string())) continue;  // left as it was
    try {
      visit(folder, paths::JoinStored(folder, BACKUP_FOLDER));
    } catch (const DatabaseError& e) {
      if (open) throw;
      failedFolders_.insert(folder.lexically_normal().string());
      OtherDatabaseErrors.push_back(folder.string() + ": " + e.what());
    }
  }
}

// The database's table and then its backup's, whenever the backup holds one.
template <typename Step>
void TableUpgrade::VisitDatabases(const char* tableFile, Step step) {
  ForEachDatabase([&](const fs::path& folder, const fs::path& backup) {
    step(folder);
    std::error_code error;
    if (fs::is_regular_file(backup / tableFile, error)) step(backup);
  });
}

// A backup follows its database only where the database's table lacks the
// field, and goes first: a pass ended between the two (the program killed)
// still finds the database's table older at the next start, so the backup
// is never left behind in its older layout.
template <typename Step>
void TableUpgrade::VisitOlderDatabases(const char* tableFile, const char* field, Step step) {
  ForEachDatabase([&](const fs::path& folder, const fs::path& backup) {
    if (!Lacks(folder / tableFile, field)) return;
    std::error_code error;
    if (fs::is_regular_file(backup / tableFile, error)) step(backup);
    step(folder);
  });
}

void TableUpgrade::UpgradeDelegateTables() {
  VisitDatabases(kDelegateFile, [this](const fs::path& folder) { UpgradeDelegateFolder(folder); });
}
void TableUpgrade::UpgradeOrganisationTables() {
  VisitDatabases(kOrganisationFile, [this](const fs::path& folder) { UpgradeOrganisationFolder(folder); });
}
void TableUpgrade::UpgradeFeeTables() {
  VisitOlderDatabases(kFeeTypeFile, kFeeMethodField, [this](const fs::path& folder) { UpgradeFeeFolder(folder); });
}
void TableUpgrade::UpgradeSeatingTables() {
  VisitOlderDatabases(kSeatingFile, kCameraPresetField,
                      [this](const fs::path& folder) { UpgradeSeatingFolder(folder); });
}
void TableUpgrade::UpgradeAgendaTables() {
  VisitOlderDatabases(kAgendaFile, kVotingYesField, [this](const fs::path& folder) { UpgradeAgendaFolder(folder); });
}

bool TableUpgrade::UpgradeDelegateFolder(const fs::path& folder) {
  const fs::path file = folder / kDelegateFile;
  const fs::path keep = paths::JoinStored(folder, kDelegateKeepFolder);
  TableSession session("Upgrade");
  Held delegates(session, file);
  bool changed = false;
  if (!HasField(*delegates, "IDNumber")) {
    CheckKnownColumns(*delegates, {"Function"});
    KeepCopies copies;
    copies.Make(file, keep, true);
    TableTransaction transaction(*delegates);
    delegates->Exec("ALTER TABLE DELEGATE ADD IDNumber INTEGER");
    delegates->Exec("ALTER TABLE DELEGATE ADD Present CHAR(16)");
    delegates->Exec("CREATE INDEX byIDNumber ON DELEGATE(IDNumber)");
    delegates->Exec("UPDATE DELEGATE SET IDNumber = 0, Present = ?", {TextOrNull(PresentNoText)});
    transaction.Commit();
    copies.Done();
    delegates->ReloadLayout();
    changed = true;
  }
  if (!delegates->FindIndex("byOrgFuncOrd")) {
    CheckKnownColumns(*delegates, {"Function"});
    KeepCopies copies;
    copies.Make(file, keep, true);
    TableTransaction transaction(*delegates);
    delegates->Exec("ALTER TABLE DELEGATE ADD DelFunction CHAR(40)");
    delegates->Exec("UPDATE DELEGATE SET DelFunction = Function");
    delegates->Exec("CREATE INDEX byOrgFuncOrd ON DELEGATE(Organisation, DelFunction, OrderNumber)");
    delegates->Exec("CREATE INDEX byVoteResultSeatNumber ON DELEGATE(VoteResultSeatNumber)");
    transaction.Commit();
    copies.Done();
    delegates->ReloadLayout();
    changed = true;
  }
  return changed;
}

bool TableUpgrade::UpgradeOrganisationFolder(const fs::path& folder) {
  TableSession session("Upgrade");
  Held organisations(session, folder / kOrganisationFile);
  if (HasField(*organisations, "GroupTime")) return false;
  CheckKnownColumns(*organisations);
  TableTransaction transaction(*organisations);
  organisations->Exec("ALTER TABLE ORGANISATION ADD GroupTime INTEGER");
  organisations->Exec("UPDATE ORGANISATION SET GroupTime = 0");
  organisations->Exec("ALTER TABLE ORGANISATION ADD GroupColor INTEGER");
  organisations->Exec("UPDATE ORGANISATION SET GroupColor = 0");
  transaction.Commit();
  return true;
}

bool TableUpgrade::UpgradeAgendaFolder(const fs::path& folder) {
  TableSession session("Upgrade");
  Held agenda(session, folder / kAgendaFile);
  if (HasField(*agenda, kVotingYesField)) return false;
  CheckKnownColumns(*agenda);
  TableTransaction transaction(*agenda);
  agenda->Exec("ALTER TABLE AGENDA ADD VotingYesDescription CHAR(16)");
  agenda->Exec("ALTER TABLE AGENDA ADD VotingNoDescription CHAR(16)");
  transaction.Commit();
  return true;
}

// The fee tables are rebuilt from their templates: the fee types get new
// identities in name order, each keeps its fee steps, and every delegate's
// FeeID (a fee-type identity) follows its type to the new identity. The
// three files are attached to one connection and commit together.
bool TableUpgrade::UpgradeFeeFolder(const fs::path& folder) {
  const fs::path typeFile = folder / kFeeTypeFile;
  const fs::path feeFile = folder / kFeeFile;
  const fs::path delegateFile = folder / kDelegateFile;
  {
    TableSession probe("Upgrade");
    Held types(probe, typeFile);
    if (HasField(*types, kFeeMethodField)) return false;
    CheckKnownColumns(*types);
  }
  const TableTemplate typeTemplate = TableTemplate::Open(TemplateFolder() / kFeeTypeFile);
  const TableTemplate feeTemplate = TableTemplate::Open(TemplateFolder() / kFeeFile);

  std::error_code error;
  const bool withDelegates = fs::is_regular_file(delegateFile, error);
  try {
    RebuildFees(folder, typeTemplate, feeTemplate, withDelegates);
  } catch (...) {
    RemoveStaleSuperJournals(typeFile, {typeFile, feeFile, delegateFile});
    throw;
  }
  return true;
}

void TableUpgrade::RebuildFees(const fs::path& folder, const TableTemplate& typeTemplate,
                               const TableTemplate& feeTemplate, bool withDelegates) {
  const fs::path typeFile = folder / kFeeTypeFile;
  const fs::path feeFile = folder / kFeeFile;
  const fs::path delegateFile = folder / kDelegateFile;
  TableSession session("Upgrade");
  session.Join(typeFile, feeFile);
  if (withDelegates) session.Join(typeFile, delegateFile);
  Held types(session, typeFile);
  Held fees(session, feeFile);
  std::unique_ptr<Held> delegates;
  if (withDelegates) delegates = std::make_unique<Held>(session, delegateFile);
  CheckKnownColumns(*fees);

  KeepCopies copies;
  const fs::path keep = paths::JoinStored(folder, kFeeKeepFolder);
  copies.Make(typeFile, keep, false);
  copies.Make(feeFile, keep, false);

  TableTransaction transaction(*types);
  // The fee types in name order; each old identity (a whole number) and the
  // new one its type gets.
  std::map<std::int64_t, QVariant> oldIdentityOfRow;
  RowCopyOptions typeCopy;
  typeCopy.sourceIndex = "byFeeName";
  typeCopy.adjust = [&](RowValues& type) {
    oldIdentityOfRow[type.SourceIdentity()] = type.Source("FeeTypeID");
    type.Set("FeeMethod", TextOrNull(FeeMethodHourText));
    return true;
  };
  std::map<std::int64_t, std::int64_t> newIdentity;
  for (const CopiedIdentity& copied : RebuildTable(session, typeFile, typeTemplate, typeCopy)) {
    const QVariant& oldId = oldIdentityOfRow[copied.source];
    if (IsWholeNumber(oldId)) newIdentity[oldId.toLongLong()] = copied.target;
  }

  // Each fee step follows its type, grouped by type in the types' new order;
  // a step of a type without identity or of a type that is gone is dropped.
  RowCopyOptions feeCopy;
  feeCopy.adjust = [&](RowValues& fee) {
    const QVariant oldId = fee.Source("FeeTypeID");
    if (!IsWholeNumber(oldId)) return false;
    auto found = newIdentity.find(oldId.toLongLong());
    if (found == newIdentity.end()) return false;
    fee.Set("FeeTypeID", static_cast<qlonglong>(found->second));
    return true;
  };
  feeCopy.writeBefore = [](const RowValues& a, const RowValues& b) {
    return a.Target("FeeTypeID").toLongLong() < b.Target("FeeTypeID").toLongLong();
  };
  RebuildTable(session, feeFile, feeTemplate, feeCopy);

  if (delegates && HasField(**delegates, "FeeID")) {
    UpdateRows(session, delegateFile, {"FeeID"}, [&](RowValues& delegate) {
      const QVariant oldId = delegate.Source("FeeID");
      if (!IsWholeNumber(oldId) || oldId.toLongLong() <= 0) return false;  // no fee type
      auto found = newIdentity.find(oldId.toLongLong());
      // A delegate on a fee type that no longer existed keeps having none,
      // rather than landing on whichever new type got that number.
      delegate.Set("FeeID", found == newIdentity.end() ? QVariant() : QVariant(static_cast<qlonglong>(found->second)));
      return true;
    });
  }
  transaction.Commit();
  copies.Done();
}

// The seating table is rebuilt from its template: every seat keeps its
// values and gets the camera preset equal to its seat number.
bool TableUpgrade::UpgradeSeatingFolder(const fs::path& folder) {
  const fs::path file = folder / kSeatingFile;
  TableSession session("Upgrade");
  Held seats(session, file);
  if (HasField(*seats, kCameraPresetField)) return false;
  CheckKnownColumns(*seats);
  const TableTemplate seatTemplate = TableTemplate::Open(TemplateFolder() / kSeatingFile);

  KeepCopies copies;
  copies.Make(file, paths::JoinStored(folder, kDelegateKeepFolder), false);

  TableTransaction transaction(*seats);
  RowCopyOptions copy;
  copy.sourceIndex = "bySeatNumber";
  copy.adjust = [](RowValues& seat) {
    seat.Set("CameraPreset", seat.Source("SeatNumber"));
    return true;
  };
  RebuildTable(session, file, seatTemplate, copy);
  transaction.Commit();
  copies.Done();
  return true;
}

void TableUpgrade::EnsurePhoneBookTable() { EnsureTable(kPhoneBookFile); }
void TableUpgrade::EnsureAudioSettingsTable() { EnsureTable(kAudioSettingsFile); }

// A table missing from the open database is copied from the templates,
// written whole under a temporary name first.
void TableUpgrade::EnsureTable(const std::string& tableFile) {
  if (DatabaseFolder.empty()) return;
  const fs::path file = DatabaseFolder / tableFile;
  std::error_code error;
  if (fs::exists(file, error)) return;
  const fs::path source = TemplateFolder() / tableFile;
  if ((error = CopyFileAtomically(source, file)))
    Fail(file, "cannot copy the empty table from " + source.string() + ": " + error.message());
}

}  // namespace vandrel
