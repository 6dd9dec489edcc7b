// Backup of a database folder through the file-operation component (each
// file written whole: temporary file, flush, rename) against a plain copy of
// the same files, and one start of the database layout.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "database/DatabaseFolders.h"
#include "database/FsFileOp.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace vandrel;

namespace {
// About the size of a 500-seat database: 14 tables, 64 KiB to 1 MiB each.
void MakeDatabase(const fs::path& folder) {
  fs::create_directories(folder);
  for (int i = 0; i < 14; ++i)
    test::WriteFileText(folder / ("Table" + std::to_string(i) + ".db"),
                        std::string((64u << 10) << (i % 5), static_cast<char>('a' + i)));
}
}  // namespace

int main() {
  test::PrepareTestEnvironment();
  const fs::path base = test::MakeTempFolder("bench");
  const fs::path db = base / "DB_1";
  MakeDatabase(db);
  const int rounds = 10;

  TFsFileOperation op;
  double backup = test::MillisecondsOf(
      [&] {
        RunFileCommand(
            op, {TFsFileOp::fopCopy, "", {(db / "*.*").string()}, (db / "Backup").string(), kDatabaseCommandOptions});
      },
      rounds);
  double plain = test::MillisecondsOf(
      [&] {
        fs::create_directories(base / "plain");
        for (const auto& entry : fs::directory_iterator(db))
          if (entry.is_regular_file())
            fs::copy_file(entry.path(), base / "plain" / entry.path().filename(), fs::copy_options::overwrite_existing);
      },
      rounds);
  std::printf("backup_500_seat_database %.2f ms\n", backup);
  std::printf("plain_copy_same_files %.2f ms\n", plain);

  const fs::path program = base / "bin";
  MakeDatabase(program / "DBTemplates");
  MakeDatabase(program / "DBTemplates2");
  for (const char* table : {"SpeakerList", "ReplyList", "SeatInformation"})
    test::WriteFileText(program / "DBWork" / (std::string(table) + ".db"), std::string(8192, '\0'));
  int run = 0;
  double start = test::MillisecondsOf(
      [&] {
        const fs::path home = base / ("home" + std::to_string(run++));
        DatabaseFolders folders({program, home / "appdata", home / "documents"});
        folders.SetUpDataRoot();
        TFsFileOperation fileOperation;
        folders.SetUpDatabases(fileOperation, nullptr);
        folders.ReplaceWorkTables();
      },
      rounds);
  std::printf("first_start_layout %.2f ms\n", start);
  return 0;
}
