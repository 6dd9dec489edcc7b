/*
 * Checks the helpers that the archiver builds on: name masks, stored paths, the hashed name list,
 * the directory array, compression settings, DOS times and file attributes. The tests are
 * independent of each other and mostly compare tables of inputs with fixed results. Those for the
 * two containers run a sequence of changes on one object, because what matters there is that the
 * name index still agrees with the positions after items are added, renamed or removed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "zip/ZaUClasses.h"
#include "zip/ZipDirectory.h"
#include "zip/ZipErrors.h"

namespace vandrel::zip {
namespace {

TEST(ZaUClassesTest, WildcardMatch) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"abc", "abc*", true},  {"abc", "abc*.*", false}, {"noext", "*.*", true},     {"a.DB", "*.db", true},
      {"a.db", "?.db", true}, {"ab.db", "?.db", false}, {"x.tar.gz", "*.gz", true}, {"x", "", false},
      {"", "*", true},        {"abc", "a*c", true},     {"abd", "a*c", false},      {"folder.", "*.*", true},
  };
  // Case is ignored here. The mask "*.*" also accepts names without a dot, but that exception
  // covers the whole mask only: "abc*.*" still needs a dot and refuses "abc". An empty mask does
  // not match "x".
  for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.name, c.mask, true), c.match) << c.name << " " << c.mask;
  EXPECT_FALSE(WildcardMatch("A.db", "a.db", false));
}

TEST(ZaUClassesTest, StoredNames) {
  struct Case {
    std::string file;
    TZaStorePathMode mode;
    std::string stored;
  } cases[] = {
      {"/data/db/a.db", TZaStorePathMode::spRelativePath, "db/a.db"},
      {"/data/db/a.db", TZaStorePathMode::spNoPath, "a.db"},
      {"/data/db/a.db", TZaStorePathMode::spFullPath, "data/db/a.db"},
      {"/data/db/a.db", TZaStorePathMode::spFullPathWithDrive, "data/db/a.db"},
      {"/other/a.db", TZaStorePathMode::spRelativePath, "other/a.db"},  // outside the base: full path, no "/"
      {"db/./x/../a.db", TZaStorePathMode::spRelativePath, "db/a.db"},
      {"/data", TZaStorePathMode::spRelativePath, ""},
      {"/data/sub/", TZaStorePathMode::spRelativePath, "sub"},
  };
  // Relative names are resolved against the base "/data", not the current folder; otherwise
  // "db/./x/../a.db" would lie outside the base and keep its full path. The base itself gives an
  // empty name.
  for (const auto& c : cases) EXPECT_EQ(MakeStoredName(c.file, "/data", c.mode, "/cwd"), c.stored) << c.file;
  EXPECT_EQ(ExpandPath("", "rel/f", "/cwd"), "/cwd/rel/f");
  EXPECT_EQ(ExpandPath("base", "", "/cwd"), "/cwd/base");
}

TEST(ZaUClassesTest, HashedNameListFindsAndKeepsCase) {
  TZaHashedStringList list;                                          // this system's names are case-sensitive
  for (int i = 0; i < 2500; ++i) list.Add("f" + std::to_string(i));  // grows past the first index size
  EXPECT_EQ(list.IndexOf("f1234"), 1234);
  list.Add("Readme");
  list.Add("README");
  EXPECT_EQ(list.IndexOf("Readme"), 2500);
  EXPECT_EQ(list.IndexOf("README"), 2501);
  EXPECT_EQ(list.IndexOf("readme"), -1);
  list.Delete(0);
  // Deleting the first item moves the others down by one, so the index must follow: 1234 becomes
  // 1233.
  EXPECT_EQ(list.IndexOf("f1234"), 1233);
  list.Add("f5");
  EXPECT_EQ(list.IndexOf("f5"), list.Count() - 1);  // equal strings: the later one
  // After the deletion item 0 is "f1", so replacing it must also remove "f1" from the index.
  list.Replace(0, "first");
  EXPECT_EQ(list.IndexOf("first"), 0);
  EXPECT_EQ(list.IndexOf("f1"), -1);
  TZaHashedStringList folded(false);
  folded.Add("Readme.TXT");
  EXPECT_EQ(folded.IndexOf("README.txt"), 0);
}

TEST(ZaUClassesTest, DirectoryArrayGrowsInStepsAndKeepsItsIndex) {
  TZaDirArray dir;
  dir.SetCount(1);
  EXPECT_EQ(dir.Allocated(), 1000u);
  dir.SetCount(1001);
  // One item more than the first 1000 makes the storage grow by 2000 at once, so the steps are not
  // of equal size.
  EXPECT_EQ(dir.Allocated(), 3000u);
  TDirItem item;
  item.Name = "Name.txt";
  dir.SetItem(5, item);
  int index = -1;
  EXPECT_TRUE(dir.FindName("Name.txt", index));
  EXPECT_EQ(index, 5);
  dir.SetItemName(5, "NAME.txt");
  EXPECT_TRUE(dir.FindName("NAME.txt", index));
  EXPECT_FALSE(dir.FindName("Name.txt", index));
  dir.Delete(0);
  EXPECT_TRUE(dir.FindName("NAME.txt", index));
  // The renamed item was at 5 and moves to 4 when item 0 is deleted.
  EXPECT_EQ(index, 4);
  EXPECT_THROW(dir.GetItem(5000), EZaException);
  dir.SetCount(0);
  EXPECT_EQ(dir.Allocated(), 0u);
}

TEST(ZaUClassesTest, CompressionSettings) {
  EXPECT_EQ(CompressionLevelForMode(0), TZaCompressionLevel::clNone);
  EXPECT_EQ(CompressionLevelForMode(4), TZaCompressionLevel::clNormal);
  EXPECT_EQ(CompressionLevelForMode(9), TZaCompressionLevel::clMax);
  // The two mappings are not inverses: mode 4 gives clNormal, but clNormal gives mode 6.
  EXPECT_EQ(CompressionModeForLevel(TZaCompressionLevel::clNormal), 6);
  EXPECT_EQ(CompressionBufferSize(2), 0x80000u);
  EXPECT_EQ(CompressionBufferSize(6), 0x100000u);
  EXPECT_EQ(CompressionBufferSize(8), 0x180000u);
}

TEST(ZaUClassesTest, FileTimesAreTheLocalTimeOfTheirOwnDate) {
  const char* old = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer from getenv. Afterwards the
  // pointer serves only to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // 2026-01-15 12:00:00 UTC is 13:00 in winter; 2026-07-15 12:00:00 UTC is 14:00 in summer,
  // whatever the date on which the archive is written.
  const time_t winter = 1768478400, summer = 1784116800;
  EXPECT_EQ((DosDateTime(winter) >> 11) & 0x1F, 13u);
  EXPECT_EQ((DosDateTime(summer) >> 11) & 0x1F, 14u);
  // The upper 16 bits hold the date as years since 1980, month and day, so 2026 gives 46. The hour
  // checked above is in bits 11 to 15 of the lower half.
  EXPECT_EQ(DosDateTime(summer) >> 16, uint32_t(46u << 9 | 7u << 5 | 15u));
  EXPECT_EQ(DosDateTime(0) >> 16, uint32_t(0u << 9 | 1u << 5 | 1u));  // before 1980: the earliest date
  // The time zone belongs to the whole process, so later tests depend on this being reached. The
  // checks above are therefore EXPECTs; a failed ASSERT would return before the zone is restored.
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(ZaUClassesTest, AttributesFromTheFileMode) {
  EXPECT_EQ(AttributesFromMode(S_IFDIR | 0755), 0x10);
  EXPECT_EQ(AttributesFromMode(S_IFREG | 0644), 0x20);
  // Without write permission the read-only bit 0x01 joins the archive bit 0x20, giving 0x21.
  EXPECT_EQ(AttributesFromMode(S_IFREG | 0444), 0x21);
  EXPECT_EQ(FileGetAttrSafe("/nonexistent/file"), -1);
}

}  // namespace
}  // namespace vandrel::zip
