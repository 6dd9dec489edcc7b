/*
 * Exports small data roots to zip archives and checks the results with unzip, 7zz and Python's
 * zipfile rather than with the program's own code. Most tests build the same root with
 * MakeDataRoot, run ExportDataRoot on it, and compare the archive's listing with TreeListing of
 * the folder. Failures are provoked by a cancel callback, by the process-wide file fault hook,
 * which has to be cleared after use, and by kill points in a child process. After such a failure
 * the tests look at two things: which archive stands under the target name, and whether a
 * temporary file remains beside it.
 */
#include "database/DatabaseExport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "database/DatabaseFolders.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/KillPoint.h"
#include "platform/os/TemporaryFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// Makes one shell word of any path or script. Nothing is special inside single quotes except the
// quote itself, so each one closes the word, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A data root with two databases (one with a backup), the list file, shared
// tables and the engine's private folder.
fs::path MakeDataRoot(const fs::path& base) {
  const fs::path root = base / "QVDB3";
  test::WriteFileText(root / "qvdbconf2", "Standard\r\n\\DB_Standard\r\nBoard\r\n\\DB_1\r\n");
  // At 70,000 bytes this entry is larger than 64 KiB, while the others have a few bytes or none.
  test::WriteFileText(root / "DB_Standard" / "Delegate.db", std::string(70000, 'd'));
  test::WriteFileText(root / "DB_Standard" / "Seating.db", "seats");
  test::WriteFileText(root / "DB_Standard" / "Backup" / "Delegate.db", "old delegates");
  test::WriteFileText(root / "DB_Standard" / "Backup" / "BT", "");
  test::WriteFileText(root / "DB_1" / "Delegate.db", "board");
  test::WriteFileText(root / "DB_1" / "Empty.db", "");
  test::WriteFileText(root / "VRSViews.db", "views");
  // An empty folder: no file path in the archive would imply it, so it needs an entry of its own
  // to come back.
  fs::create_directories(root / "QVControl");
  return root;
}

// name size per line, folders with a trailing slash and size 0, sorted.
std::string TreeListing(const fs::path& root) {
  std::vector<std::string> lines;
  for (const auto& [name, bytes] : test::FileTree(root))
    lines.push_back(bytes == "<folder>" ? name + "/ 0" : name + " " + std::to_string(bytes.size()));
  // Sorted again after the suffixes are added, because the slash and the size take part in the
  // order. The script below sorts its finished lines too, so the two texts can be compared
  // directly.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Prints the same "name size" lines as TreeListing; zipfile gives folder names with a trailing
// slash and size 0. testzip reads the entries and checks their CRCs, returning the first bad name
// or None, so a good archive ends with "testzip None".
const char* kListScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    lines = sorted("%s %d" % (i.filename, i.file_size) for i in z.infolist())
    for l in lines: print(l)
    print("testzip", bad)
)";

TEST(DatabaseExportTest, FileNameIsTitleAndVersionWithUnderscores) {
  EXPECT_EQ(DatabaseExportFileName("Vandrel Control", "3.2.0.7"), "Vandrel Control DB 3_2_0_7.zip");
  EXPECT_EQ(DatabaseExportFileName("Vandrel Control", ""), "Vandrel Control DB .zip");
}

TEST(DatabaseExportTest, TheArchiveHoldsTheWholeDataRootAsStandardToolsReadIt) {
  const fs::path base = test::MakeTempFolder("export");
  const fs::path root = MakeDataRoot(base);
  const fs::path archive = base / "out" / "Vandrel Control DB 3_2_0_7.zip";
  fs::create_directories(archive.parent_path());
  // The running program's lock beside the tables is left out.
  test::WriteFileText(root / (std::string(kDataRootLockName) + ".lock"), "");
  // The lock file is in the root during this call and is deleted right after it. The listings
  // below therefore match only if the export skipped it.
  DatabaseExportResult result = ExportDataRoot(root, archive);
  ASSERT_TRUE(result.ok) << result.error;
  fs::remove(root / (std::string(kDataRootLockName) + ".lock"));

  auto unzip = test::RunCommand("unzip -tqq " + Quote(archive.string()) + " 2>&1");
  EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
  auto sevenZip = test::RunCommand("7zz t " + Quote(archive.string()) + " 2>&1");
  EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.output;
  EXPECT_NE(sevenZip.output.find("Everything is Ok"), std::string::npos);

  auto listing = test::RunCommand("python3 -c " + Quote(kListScript) + " " + Quote(archive.string()));
  ASSERT_EQ(listing.exitCode, 0) << listing.output;
  EXPECT_EQ(listing.output, TreeListing(root) + "testzip None\n");
  // The leading line break ties the name to the start of a line, so a qvdbconf2 inside a folder
  // would not match. It can't be the first line, as the names with capitals sort before it.
  EXPECT_NE(listing.output.find("\nqvdbconf2 "), std::string::npos) << "the list file at the top level";

  // The content comes back byte for byte.
  const fs::path unpacked = base / "unpacked";
  auto extract = test::RunCommand("unzip -qq " + Quote(archive.string()) + " -d " + Quote(unpacked.string()) + " 2>&1");
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  // Compares contents as well as names, and so also finds the empty QVControl folder again.
  EXPECT_EQ(test::FileTree(unpacked), test::FileTree(root));
}

TEST(DatabaseExportTest, ASecondExportReplacesTheFirstAndAFailedOneKeepsIt) {
  const fs::path base = test::MakeTempFolder("export-again");
  const fs::path root = MakeDataRoot(base);
  const fs::path archive = base / "export.zip";
  ASSERT_TRUE(ExportDataRoot(root, archive).ok);
  test::WriteFileText(root / "DB_1" / "Later.db", "added later");
  ASSERT_TRUE(ExportDataRoot(root, archive).ok);
  auto listing = test::RunCommand("unzip -Z1 " + Quote(archive.string()));
  EXPECT_NE(listing.output.find("DB_1/Later.db"), std::string::npos);
  // Taken after the second export, these bytes are what each failed export below has to leave
  // untouched.
  const std::string good = test::ReadFileText(archive);

  // Cancelled, a failed write, a disk that fills: the earlier archive stays
  // and no partial file is left beside it.
  test::WriteFileText(root / "DB_1" / "Latest.db", "not in the archive");
  int asked = 0;
  // The callback answers true from its third call on, so the export has passed two checks and is
  // under way when it is cancelled.
  DatabaseExportResult cancelled = ExportDataRoot(root, archive, [&] { return ++asked > 2; });
  EXPECT_FALSE(cancelled.ok);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_EQ(test::ReadFileText(archive), good);
  for (FileFault fault : {FileFault::WriteError, FileFault::DiskFull}) {
    // The fault hits only files directly in base, where the archive and its temporary are written.
    // Files deeper in the data root are unaffected.
    SetFileFaultHook([&](const fs::path& target) { return target.parent_path() == base ? fault : FileFault::None; });
    DatabaseExportResult failed = ExportDataRoot(root, archive);
    // The hook is global and refers to the loop's variables, so it goes before anything else
    // writes a file.
    SetFileFaultHook({});
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.empty());
  }
  EXPECT_EQ(test::ReadFileText(archive), good);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(base)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // An exact list of names, so a leftover temporary of any name would show up as a third entry.
  EXPECT_EQ(names, (std::vector<std::string>{"QVDB3", "export.zip"}));
}

TEST(DatabaseExportTest, FailuresAreReportedAndLeaveNoFile) {
  const fs::path base = test::MakeTempFolder("export-fail");
  const fs::path root = MakeDataRoot(base);
  // A target folder that does not exist.
  DatabaseExportResult result = ExportDataRoot(root, base / "missing" / "x.zip");
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  // The export does not create the target folder on its own.
  EXPECT_FALSE(fs::exists(base / "missing"));
  // A data root that does not exist.
  result = ExportDataRoot(base / "nowhere", base / "x.zip");
  EXPECT_FALSE(result.ok);
  // The message has to name the folder that could not be read, not just say that the export
  // failed.
  EXPECT_NE(result.error.find("nowhere"), std::string::npos);
  EXPECT_FALSE(fs::exists(base / "x.zip"));
}

TEST(DatabaseExportTest, AnArchiveWrittenIntoTheDataRootLeavesItselfOut) {
  const fs::path base = test::MakeTempFolder("export-inside");
  const fs::path root = MakeDataRoot(base);
  // Taken before the first export, since afterwards the archive itself is part of the tree.
  const std::string expected = TreeListing(root);
  const fs::path archive = root / "export.zip";
  ASSERT_TRUE(ExportDataRoot(root, archive).ok);
  ASSERT_TRUE(ExportDataRoot(root, archive).ok);  // the first archive is not taken in either
  auto listing = test::RunCommand("python3 -c " + Quote(kListScript) + " " + Quote(archive.string()));
  EXPECT_EQ(listing.output, expected + "testzip None\n");

  // Another process exporting to the same archive at this moment: its
  // temporary is neither taken in nor removed.
  test::ChildProcess other;
  std::string error;
  // The name starts with the temporary mark, so by name alone it looks like something a killed
  // export left behind.
  const fs::path live = root / (std::string(kTemporaryFileMark) + "0123456789abcdef");
  test::WriteFileText(live, "another export half written");
  // The child holds the lock during the export below. That sets this file apart from an abandoned
  // temporary, which the next export removes.
  ASSERT_TRUE(test::HoldFileLock(other, live, error)) << error;
  ASSERT_TRUE(ExportDataRoot(root, archive).ok);
  listing = test::RunCommand("python3 -c " + Quote(kListScript) + " " + Quote(archive.string()));
  EXPECT_EQ(listing.output, expected + "testzip None\n");
  EXPECT_EQ(test::ReadFileText(live), "another export half written");
}

// The exporting process killed (SIGKILL in a child): the archive's name holds
// the earlier archive or the whole new one, and standard tools read it.
TEST(DatabaseExportTest, AKilledExportLeavesTheEarlierOrTheWholeNewArchive) {
  // replaced tells whether the kill comes after the rename: the first two points lie before it,
  // the last one after it.
  const struct {
    const char* point;
    bool replaced;
  } cases[] = {
      {"zip.entry-written#2", false},
      {"zip.archive-written", false},
      {"zip.archive-renamed", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    const fs::path base = test::MakeTempFolder("export-killed");
    const fs::path root = MakeDataRoot(base);
    const fs::path archive = base / "export.zip";
    ASSERT_TRUE(ExportDataRoot(root, archive).ok);
    const std::string earlier = test::ReadFileText(archive);
    test::WriteFileText(root / "DB_1" / "Later.db", "added later");
    // gtest runs the block in a child process, so neither the signal nor the changed environment
    // reaches this test. The variable has to be set before the kill points are read. If the point
    // is never reached, _exit(0) ends the child normally and the check for SIGKILL fails.
    EXPECT_EXIT(
        {
          ::setenv("VANDREL_KILL_POINT", c.point, 1);
          ReadKillPointsFromEnvironment();
          ExportDataRoot(root, archive);
          ::_exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "kill point zip\\.");
    // Killed before its rename, the export left its temporary beside the
    // archive (a big one, for a big data root).
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(base))
      if (IsTemporaryFileName(e.path().filename().string())) left.push_back(e.path().filename().string());
    // Before the rename one temporary is left; after it the temporary has become the archive and
    // none remains.
    EXPECT_EQ(left.size(), c.replaced ? 0u : 1u);
    if (!c.replaced) {
      EXPECT_EQ(test::ReadFileText(archive), earlier);
    } else {
      auto listing = test::RunCommand("python3 -c " + Quote(kListScript) + " " + Quote(archive.string()));
      ASSERT_EQ(listing.exitCode, 0) << listing.output;
      // The root now holds Later.db, so this match proves that the new archive took the name and
      // is complete.
      EXPECT_EQ(listing.output, TreeListing(root) + "testzip None\n");
    }
    // The next export replaces it as usual and removes what the killed one left.
    ASSERT_TRUE(ExportDataRoot(root, archive).ok);
    EXPECT_EQ(test::RunCommand("unzip -tqq " + Quote(archive.string()) + " 2>&1").exitCode, 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(base)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The abandoned temporary is gone, unlike the locked one in the test before, whose owner was
    // still running.
    EXPECT_EQ(names, (std::vector<std::string>{"QVDB3", "export.zip"}));
  }
}

}  // namespace
}  // namespace vandrel
