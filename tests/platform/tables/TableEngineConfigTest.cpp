/*
 * Exercises a configuration file of entries grouped under bracketed node headers, through real
 * files in temporary folders. Writes are checked against the exact bytes on disk and against what
 * a later read returns. Injected file faults and permission changes then show when a write must
 * fail and leave the old text in place.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/AtomicFile.h"
#include "platform/tables/TableEngineConfig.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

const std::string kNode = "\\DRIVERS\\NATIVE\\INIT";

TEST(TableEngineConfigTest, ReadsAndWritesEntriesExactly) {
  fs::path folder = test::MakeTempFolder("config");
  TableEngineConfig config(folder / "Vandrel" / "tableengine.conf");
  std::string value = "untouched";
  EXPECT_EQ(config.Read(kNode, "NET DIR", value), TableEngineConfig::Status::NoFile);
  EXPECT_TRUE(config.UserIsAdministrator());
  // A true result from Write means failure, so ASSERT_FALSE here demands success. The Vandrel
  // subfolder comes into being with this first write.
  ASSERT_FALSE(config.Write(kNode, "NET DIR", "/data/TableEngine/TE_NETDIR"));
  ASSERT_FALSE(config.Write(kNode, "LANGDRIVER", "ascii"));
  ASSERT_FALSE(config.Write("\\SYSTEM\\INIT", "LOCAL SHARE", "TRUE"));
  // Writing an existing entry replaces its value in place: NET DIR stays ahead of LANGDRIVER and
  // appears once.
  ASSERT_FALSE(config.Write(kNode, "NET DIR", "/data/Other"));
  EXPECT_EQ(test::ReadFileText(config.File()),
            "[\\DRIVERS\\NATIVE\\INIT]\nNET DIR=/data/Other\nLANGDRIVER=ascii\n[\\SYSTEM\\INIT]\nLOCAL SHARE=TRUE\n");
  struct Case {
    std::string node, entry;
    TableEngineConfig::Status status;
    std::string value;
  };
  // Node and entry names match by exact case, and an entry is found only under its own node.
  for (const Case& c : {Case{kNode, "NET DIR", TableEngineConfig::Status::Ok, "/data/Other"},
                        Case{kNode, "net dir", TableEngineConfig::Status::NoEntry, ""},
                        Case{"\\drivers\\native\\init", "NET DIR", TableEngineConfig::Status::NoEntry, ""},
                        Case{"\\SYSTEM\\INIT", "NET DIR", TableEngineConfig::Status::NoEntry, ""}}) {
    std::string got;
    EXPECT_EQ(config.Read(c.node, c.entry, got), c.status) << c.node << " " << c.entry;
    EXPECT_EQ(got, c.value);
  }
  EXPECT_EQ((fs::status(config.File().parent_path()).permissions() & fs::perms::others_all), fs::perms::none);
  // Entries take one line each, so a value with a line break must be refused.
  EXPECT_TRUE(config.Write(kNode, "NET DIR", "two\nlines"));
}

TEST(TableEngineConfigTest, ADamagedFileOrAFailedWriteKeepsTheFile) {
  fs::path folder = test::MakeTempFolder("config");
  TableEngineConfig config(folder / "tableengine.conf");
  // An entry ahead of any node header makes the whole file unreadable, and Write then refuses
  // instead of replacing it.
  test::WriteFileText(config.File(), "NET DIR=/outside/any/node\n");
  std::string value;
  EXPECT_EQ(config.Read(kNode, "NET DIR", value), TableEngineConfig::Status::Unreadable);
  EXPECT_TRUE(config.Write(kNode, "NET DIR", "/x"));
  EXPECT_EQ(test::ReadFileText(config.File()), "NET DIR=/outside/any/node\n");

  test::WriteFileText(config.File(), "[" + kNode + "]\nNET DIR=/old\n");
  for (FileFault fault : {FileFault::WriteError, FileFault::DiskFull, FileFault::CrashBeforeRename}) {
    SetFileFaultHook([fault](const fs::path&) { return fault; });
    EXPECT_TRUE(config.Write(kNode, "NET DIR", "/new"));
    // The hook is cleared before reading back, so the next checks see the file without faults.
    SetFileFaultHook({});
    ASSERT_EQ(config.Read(kNode, "NET DIR", value), TableEngineConfig::Status::Ok);
    EXPECT_EQ(value, "/old");
  }
}

TEST(TableEngineConfigTest, OnlyAUserWhoMayWriteTheFileIsAnAdministrator) {
  // Root bypasses permission bits, so mode 0444 would not stop it.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anything";
  fs::path folder = test::MakeTempFolder("config");
  TableEngineConfig config(folder / "tableengine.conf");
  ASSERT_FALSE(config.Write(kNode, "NET DIR", "/x"));
  EXPECT_TRUE(config.UserIsAdministrator());
  ::chmod(config.File().c_str(), 0444);
  // The folder is still writable here; the file's own mode decides the answer.
  EXPECT_FALSE(config.UserIsAdministrator());
  ::chmod(config.File().c_str(), 0644);
}

}  // namespace
}  // namespace vandrel
