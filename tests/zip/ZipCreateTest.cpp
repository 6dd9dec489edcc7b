/*
 * Runs the built zip-create program through the shell and judges it from outside, by exit code,
 * printed messages and the archive it leaves. Archives are read back with ParseArchive for names,
 * methods and extra fields, and two of the tests also hand them to unzip or 7zz as independent
 * readers. The expected exit codes are 0 for success, 1 when an input was skipped or the archive
 * could not be written, and 2 for a faulty command line.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"

namespace vandrel::zip {
namespace {
namespace fs = std::filesystem;
using vandrel::test::BinDir;
using namespace vandrel::zip::test;

std::string Tool() { return Quote((BinDir() / "zip-create").string()); }

TEST(ZipCreateTest, UsageErrors) {
  // Each line breaks one rule: no arguments, no input path, --aes without a password, an
  // unsupported key size, a level out of range, an unknown option, and an option with no value
  // after it.
  const char* cases[] = {"",
                         "only.zip",
                         "--aes 128 a.zip x",
                         "--password p --aes 100 a.zip x",
                         "--level 12 a.zip x",
                         "--bogus a.zip x",
                         "a.zip x --password"};
  for (const char* args : cases) {
    auto r = RunCommand(Tool() + " " + args + " 2>&1");
    EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
    EXPECT_NE(r.output.find("zip-create:"), std::string::npos) << args;
  }
}

TEST(ZipCreateTest, StoresPathsRelativeToTheirParentsAndReplacesTheArchive) {
  fs::path dir = MakeTempFolder("tool");
  test::WriteFileText(dir / "one" / "docs" / "a.txt", TextContent(3000));
  test::WriteFileText(dir / "one" / "docs" / "sub" / "b.txt", "b");
  test::WriteFileText(dir / "two" / "single.bin", NoiseContent(100));
  const fs::path archive = dir / "out.zip";
  // The target already holds a file that is no archive, so its content has to be replaced, not
  // kept or extended.
  test::WriteFileText(archive, "old");
  // One input is relative and one absolute; either way the stored name starts at the last part of
  // the given path, so one/docs becomes docs/.
  auto r = RunCommand("cd " + Quote(dir.string()) + " && " + Tool() + " out.zip one/docs " +
                      Quote((dir / "two" / "single.bin").string()) + " 2>&1");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  RawArchive a = ParseArchive(test::ReadFileText(archive));
  ASSERT_TRUE(a.ok) << a.error;
  std::vector<std::string> names;
  for (const auto& e : a.entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.txt", "single.bin"}));
  for (const auto& e : a.entries) EXPECT_EQ(e.needed, 20);
  EXPECT_EQ(RunCommand("unzip -t " + Quote(archive.string()) + " >/dev/null 2>&1").exitCode, 0);
}

TEST(ZipCreateTest, OptionsReachTheArchive) {
  fs::path dir = MakeTempFolder("tool-opts");
  test::WriteFileText(dir / "d" / "x.txt", TextContent(2000));
  struct Case {
    std::string options;
    uint16_t method;
    std::vector<uint16_t> extras;
    std::string test;
  } cases[] = {
      {"--level 0", 0, {}, "unzip -t"},
      {"--level 9 --utf8", 8, {0x554E}, "unzip -t"},
      {"--password pw", 8, {}, "unzip -t -P pw"},
      {"--password pw --aes 192", 99, {0x9901}, "7zz t -ppw"},
  };
  // Traditional encryption keeps the entry's method at 8, while AES entries carry 99 and the
  // 0x9901 field; unzip cannot decrypt those, so 7zz tests that case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const fs::path archive = dir / "o.zip";
    auto r = RunCommand(Tool() + " " + c.options + " " + Quote(archive.string()) + " " + Quote((dir / "d").string()) +
                        " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    RawArchive a = ParseArchive(test::ReadFileText(archive));
    // Entry 0 is the folder d/ and entry 1 the file, so the count must hold before indexing.
    ASSERT_EQ(a.entries.size(), 2u);
    EXPECT_EQ(a.entries[1].method, c.method);
    EXPECT_EQ(ExtraIds(a.entries[1].extra), c.extras);
    auto t = RunCommand(c.test + " " + Quote(archive.string()) + " 2>&1");
    EXPECT_EQ(t.exitCode, 0) << t.output;
  }
}

TEST(ZipCreateTest, UnreadableAndSpecialFilesAreReportedAndSkipped) {
  fs::path dir = MakeTempFolder("tool-bad");
  test::WriteFileText(dir / "d" / "good.txt", "good");
  // Opening a FIFO for reading waits for a writer, so a tool that read it like a plain file would
  // hang here.
  ASSERT_EQ(::mkfifo((dir / "d" / "fifo").c_str(), 0600), 0);
  const fs::path archive = dir / "bad.zip";
  auto r = RunCommand(Tool() + " " + Quote(archive.string()) + " " + Quote((dir / "d").string()) + " " +
                      Quote((dir / "missing.txt").string()) + " 2>&1");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("missing.txt"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("fifo"), std::string::npos) << r.output;
  RawArchive a = ParseArchive(test::ReadFileText(archive));
  ASSERT_EQ(a.entries.size(), 2u);
  EXPECT_EQ(a.entries[1].name, "d/good.txt");
  EXPECT_FALSE(HasLeftovers(dir));
  // A folder that cannot be written into: a clear error, nothing left behind.
  auto w = RunCommand(Tool() + " " + Quote((dir / "nofolder" / "x.zip").string()) + " " +
                      Quote((dir / "d" / "good.txt").string()) + " 2>&1");
  EXPECT_EQ(w.exitCode, 1);
  EXPECT_NE(w.output.find("nofolder/x.zip"), std::string::npos) << w.output;
}

}  // namespace
}  // namespace vandrel::zip
