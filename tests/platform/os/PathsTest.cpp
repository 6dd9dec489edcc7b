/*
 * Checks the folders the program works in, the turning of stored backslash paths into native ones,
 * the access bits of created folders, and atomic file replacement. The file tests work in
 * temporary folders, and the fault hook they set is process-wide, so it is cleared before the file
 * is looked at again.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

TEST(PathsTest, FoldersComeFromTheTestsPrivateHome) {
  EXPECT_EQ(paths::CommonDataFolder(), fs::path(std::getenv("XDG_DATA_HOME")));
  EXPECT_EQ(paths::ConfigFolder(), fs::path(std::getenv("XDG_CONFIG_HOME")));
  EXPECT_EQ(paths::HomeFolder(), fs::path(std::getenv("HOME")));
  EXPECT_EQ(paths::ProgramFolder(), test::BinDir());
}

// A drive root stands for the home folder, so "C:\Reports\2026" lands in home/Reports/2026, while
// a path that is already native passes unchanged.
TEST(PathsTest, StoredPathsBecomeNative) {
  const fs::path home = paths::HomeFolder();
  struct Case {
    std::string stored;
    fs::path expected;
  } cases[] = {
      {"C:\\", home},
      {"C:\\Reports\\2026", home / "Reports" / "2026"},
      {"/var/data", "/var/data"},
      {"sub\\dir", "sub/dir"},
  };
  for (const auto& c : cases) EXPECT_EQ(paths::FromStoredPath(c.stored), c.expected) << c.stored;
  // The leading backslash does not make the second part absolute; it is still joined under /data.
  EXPECT_EQ(paths::JoinStored("/data", "\\DB_Standard"), fs::path("/data/DB_Standard"));
  EXPECT_EQ(paths::JoinStored("/data", "DB_Standard\\Backup"), fs::path("/data/DB_Standard/Backup"));
}

TEST(PathsTest, CreatedFoldersHaveOwnerAndGroupAccessOnly) {
  fs::path base = test::MakeTempFolder("paths");
  fs::path deep = base / "a" / "b c" / "d";
  std::error_code error;
  ASSERT_TRUE(paths::CreateFolder(deep, error)) << error.message();
  // Each level made on the way is checked, not just the last. The exact 0770 would fail if a umask
  // such as 022 had turned it into 0750.
  for (fs::path p : {base / "a", base / "a" / "b c", deep}) {
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0770u) << p;
  }
  EXPECT_TRUE(paths::CreateFolder(deep, error)) << "an existing folder is fine";

  test::WriteFileText(base / "file", "x");
  EXPECT_FALSE(paths::CreateFolder(base / "file" / "sub", error));
  EXPECT_TRUE(error);
}

TEST(AtomicFileTest, ReplacesWholeOrNotAtAll) {
  fs::path dir = test::MakeTempFolder("atomic");
  fs::path target = dir / "file.txt";
  ASSERT_FALSE(WriteFileAtomically(target, "first"));
  EXPECT_EQ(test::ReadFileText(target), "first");
  SetFileFaultHook([](const fs::path&) { return FileFault::DiskFull; });
  // The injected fault comes back as the error code, and the first text must still be whole.
  EXPECT_EQ(WriteFileAtomically(target, "second version"), std::errc::no_space_on_device);
  SetFileFaultHook({});
  EXPECT_EQ(test::ReadFileText(target), "first");
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

}  // namespace
}  // namespace vandrel
