#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

// The upgrade pass: brings the tables of every listed database (and of the
// backup inside its folder) from an older layout to the current one, in
// place, keeping copies of the files it replaces. Each step is guarded by a
// test of the table's columns or indexes, so a second run changes nothing.
// Each change to a table is one transaction: a step either completes or
// leaves every table file of the step as it was. Errors are DatabaseError
// naming the table. One in the open database (or its backup) ends the pass;
// one in another listed database leaves that database as it was, is kept in
// OtherDatabaseErrors, and the pass goes on: a damaged database the operator
// does not use must not keep the one chosen from opening.
namespace vandrel {

class TableTemplate;

class TableUpgrade {
 public:
  TableUpgrade();

  // The list file's lines (display name and folder entry per database).
  std::vector<std::string> DatabaseList;
  std::filesystem::path DataRoot;
  // The open database's folder; the only one that gets missing tables.
  std::filesystem::path DatabaseFolder;
  // The folder holding the template folder "DBTemplates".
  std::filesystem::path ProgramFolder;
  // The interface language's "No" (the Present of every delegate after the
  // identity-number upgrade) and "Hour" (the method of the rebuilt fee types).
  std::string PresentNoText;
  std::string FeeMethodHourText;

  // The errors met in databases other than the open one, each database's
  // first, naming its folder.
  std::vector<std::string> OtherDatabaseErrors;

  // All steps in their order.
  void UpgradeTables();
  void UpgradeDelegateTables();
  void UpgradeOrganisationTables();
  void UpgradeFeeTables();
  void UpgradeSeatingTables();
  void UpgradeAgendaTables();
  void EnsurePhoneBookTable();
  void EnsureAudioSettingsTable();

  // One step on one folder; true when the folder's table was changed.
  bool UpgradeDelegateFolder(const std::filesystem::path& folder);
  bool UpgradeOrganisationFolder(const std::filesystem::path& folder);
  bool UpgradeFeeFolder(const std::filesystem::path& folder);
  bool UpgradeSeatingFolder(const std::filesystem::path& folder);
  bool UpgradeAgendaFolder(const std::filesystem::path& folder);

  std::filesystem::path TemplateFolder() const;

 private:
  template <typename Visit>
  void ForEachDatabase(Visit visit);
  template <typename Step>
  void VisitDatabases(const char* tableFile, Step step);
  template <typename Step>
  void VisitOlderDatabases(const char* tableFile, const char* field, Step step);
  void EnsureTable(const std::string& tableFile);
  // The other databases an error left as they were: later steps pass them by.
  std::set<std::string> failedFolders_;
  void RebuildFees(const std::filesystem::path& folder, const TableTemplate& typeTemplate,
                   const TableTemplate& feeTemplate, bool withDelegates);
};

}  // namespace vandrel
