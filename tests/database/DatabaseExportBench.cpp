// The export of a data root with ten databases of 2,000 delegates each, with
// Info-ZIP's zip -r -6 on the same folder in the same run as the reference,
// and the backup and restore of one such database.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/DatabaseCommands.h"
#include "database/DatabaseExport.h"
#include "database/TableDefinitions.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace vandrel;

namespace {
// The steady clock keeps the figure free of changes to the system time. It measures elapsed time,
// so waiting for a child process such as zip counts too.
double SecondsOf(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The delegate table of a template folder filled with 2,000 rows.
void FillDelegates(const fs::path& folder) {
  // The recursive part adds a row while i is below 2000, so i runs from 1 to 2000. Row 2000
  // becomes 'Last2000' in 'Organisation 0', 'Function 8' and 'Region 2' with ID 102000.
  const std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
      "INSERT INTO Delegate (LastName, FirstName, Organisation, DelFunction, Region, IDNumber, VoteWeight) "
      "SELECT 'Last' || i, 'First' || i, 'Organisation ' || (i % 40), 'Function ' || (i % 12), "
      "'Region ' || (i % 9), 100000 + i, 1.0 FROM n;";
  // The shell sees the SQL inside double quotes, so the text may hold single quotes but no double
  // quote, dollar sign or backtick.
  auto r = test::RunCommand("sqlite3 '" + (folder / "Delegate.DB").string() + "' \"" + sql + "\" 2>&1");
  if (r.exitCode != 0) std::fprintf(stderr, "sqlite3: %s\n", r.output.c_str());
}
}  // namespace

int main() {
  test::PrepareTestEnvironment();
  const fs::path base = test::MakeTempFolder("bench");
  const fs::path program = base / "bin";
  tables::GenerateTemplateFolders(program);
  const fs::path root = base / "QVDB3";
  DatabaseFolders folders({program, base / "appdata", base / "documents"});
  // The folders are set by hand instead of through SetUpDataRoot, which would put the data root
  // below appdata.
  folders.ProgramFolder = program;
  folders.DataRoot = root;
  fs::create_directories(root);
  fs::copy(program / "DBTemplates2", root, fs::copy_options::recursive);
  fs::create_directories(root / "DB_Standard");
  fs::copy(program / "DBTemplates", root / "DB_Standard", fs::copy_options::recursive);
  FillDelegates(root / "DB_Standard");
  // The list holds pairs of display name and folder, the folder written with a leading backslash
  // and relative to the data root.
  folders.DatabaseList = {"Standard", "\\DB_Standard"};
  folders.SaveDatabaseList();
  TFsFileOperation fileOperation;
  fileOperation.SetOptions(kDatabaseCommandOptions);
  DatabaseCommands commands(folders, fileOperation);
  // Nine more databases beside Standard make ten.
  for (int i = 1; i < 10; ++i) commands.Create("Database " + std::to_string(i), 0);

  // Ours and Info-ZIP in alternating rounds; each figure is the median of its
  // rounds, and the ratio the median of the rounds' ratios.
  const fs::path ours = base / "ours.zip";
  const fs::path reference = base / "infozip.zip";
  std::vector<double> oursTimes, zipTimes, ratios;
  for (int round = 0; round < test::BenchCount(7, 1); ++round) {
    // Both archives go before each round, because zip would update an existing archive instead of
    // writing a new one.
    fs::remove(ours);
    fs::remove(reference);
    const double exportSeconds = SecondsOf([&] {
      DatabaseExportResult result = ExportDataRoot(root, ours);
      if (!result.ok) std::fprintf(stderr, "export: %s\n", result.error.c_str());
    });
    // Changing into the root first makes the entry names relative to it. The time includes
    // starting the shell and zip.
    const double zipSeconds = SecondsOf(
        [&] { test::RunCommand("cd '" + root.string() + "' && zip -q -r -6 '" + reference.string() + "' ."); });
    oursTimes.push_back(exportSeconds);
    zipTimes.push_back(zipSeconds);
    // Below 1 the export was faster: 0.3 s against 0.4 s gives 0.75.
    ratios.push_back(zipSeconds > 0 ? exportSeconds / zipSeconds : 0.0);
  }
  // Takes its vector by value, so sorting leaves the caller's order alone. Seven rounds give v[3],
  // the fourth smallest; an empty vector is not allowed.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("db_export_s %.3f s\n", median(oursTimes));
  std::printf("db_export_infozip_s %.3f s\n", median(zipTimes));
  std::printf("db_export_ratio %.2f x\n", median(ratios));
  // The sizes are those of the last round, whose archives are still on disk.
  std::printf("db_export_size_ratio %.3f x\n",
              static_cast<double>(fs::file_size(ours)) / static_cast<double>(fs::file_size(reference)));

  const int rounds = test::BenchCount(5, 1);
  double backup = 0, restore = 0;
  for (int i = 0; i < rounds; ++i) {
    // Each round backs up first, so the restore has a fresh backup to read. These two figures are
    // means, not medians.
    backup += SecondsOf([&] { commands.Backup(0); });
    restore += SecondsOf([&] { commands.Restore(0); });
  }
  std::printf("db_backup_ms %.2f ms\n", backup * 1000 / rounds);
  std::printf("db_restore_ms %.2f ms\n", restore * 1000 / rounds);
  return 0;
}
