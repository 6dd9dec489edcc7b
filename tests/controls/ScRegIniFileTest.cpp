/*
 * Exercises one settings class over its two back ends, an ini file and a registry-style key kept
 * in a settings file, and the code page conversion used for text. Stored values are checked
 * through the raw file text, a fresh TScRegIniFile or a SettingsStore on the same file, so a value
 * held only in memory would be noticed. A missing value yields the caller's default, while storage
 * that cannot be opened or written throws ScRegIniFileError.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>

#include "controls/ScRegIniFile.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"
#include "platform/os/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using test::MakeTempFolder;
using test::ReadFileText;

class ScRegIniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder("scini");
    // Only the path is set; the file does not exist yet, which the failed-open test relies on.
    settings_ = folder_ / "QVControl.reg";
  }
  // Runs even after a fatal assertion, so a simulated disk fault cannot leak into the next test.
  void TearDown() override { SetFileFaultHook({}); }
  fs::path folder_;
  fs::path settings_;
};

TEST_F(ScRegIniFileTest, IniPathRules) {
  const std::string program = QCoreApplication::applicationFilePath().toStdString();
  const std::string programFolder = paths::ProgramFolder().string();
  // The run needs XDG_CONFIG_HOME set, as the roaming cases are compared against it.
  const std::string roaming = std::string(std::getenv("XDG_CONFIG_HOME"));
  struct Case {
    std::string path;
    TScSpecialFolder special;
    std::string resolved;
  } cases[] = {
      {"", sfNone, program + ".ini"},
      {"History.dat", sfNone, programFolder + "/History.ini"},
      {"Colours", sfNone, programFolder + "/Colours.ini"},
      {(folder_ / "keep.dat").string(), sfNone, (folder_ / "keep.dat").string()},
      {"Vendor\\Product\\mru.dat", sfUserAppDataRoaming, roaming + "/Vendor/Product/mru.ini"},
      {"", sfUserAppDataRoaming, roaming + "/" + fs::path(program).filename().string() + ".ini"},
  };
  // A relative name gets its extension replaced by .ini and a base folder put in front, so
  // "History.dat" ends as History.ini beside the program. An absolute path is kept whole,
  // including its .dat, and backslashes become folder separators.
  for (const Case& c : cases) {
    TScRegIniFile ini(settings_);
    ini.SetPath(c.path);
    ini.SetSpecialFolder(c.special);
    ini.OpenStorage();
    // Compared after OpenStorage(), when Path() gives the resolved path instead of the text passed
    // to SetPath().
    EXPECT_EQ(ini.Path(), c.resolved) << c.path;
  }
  // The test never makes these folders itself; opening the storage has to.
  EXPECT_TRUE(fs::is_directory(roaming + "/Vendor/Product"));
}

TEST_F(ScRegIniFileTest, IniValuesAreOnDiskWhenTheWriteReturns) {
  const fs::path file = folder_ / "controls.ini";
  TScRegIniFile ini(settings_);
  ini.SetPath(file.string());
  ini.WriteString("MRU", "Item0", "Caf\xC3\xA9 \xE2\x82\xAC");  // "Café €"
  // The writing object is still alive and nothing was flushed by hand, so the text can only be
  // here if the write itself reached the disk.
  std::string text = ReadFileText(file);
  // Windows-1252 on disk: e-acute 0xE9, euro 0x80.
  EXPECT_NE(text.find("[MRU]\r\nItem0=Caf\xE9 \x80\r\n"), std::string::npos) << text;
  ini.WriteInteger("MRU", "Count", 3);
  ini.WriteString("mru", "ITEM0", "second");  // names compare without case
  ini.WriteString("Colors", "Custom", "$00FF00");
  text = ReadFileText(file);
  EXPECT_NE(text.find("Count=3"), std::string::npos);

  TScRegIniFile again(settings_);
  again.SetPath(file.string());
  EXPECT_EQ(again.ReadString("MRU", "Item0", "?"), "second");
  EXPECT_EQ(again.ReadInteger("MRU", "Count", -1), 3);
  // A leading $ marks hexadecimal, so "$00FF00" reads as 0xFF00.
  EXPECT_EQ(again.ReadInteger("Colors", "Custom", -1), 0xFF00);
  EXPECT_EQ(again.ReadInteger("MRU", "Item0", -1), -1);  // not a number
  EXPECT_EQ(again.ReadString("None", "x", "dflt"), "dflt");
  // The rewritten entry takes the new spelling ITEM0 but keeps its old place ahead of Count.
  EXPECT_EQ(again.ReadSectionValues("MRU"), (std::vector<std::string>{"ITEM0=second", "Count=3"}));
  again.DeleteKey("MRU", "Item0");
  // This search is case-sensitive, so it has to use the spelling of the last write.
  EXPECT_EQ(ReadFileText(file).find("ITEM0"), std::string::npos);

  // A write that fails is reported, and the file keeps what it had.
  const std::string before = ReadFileText(file);
  SetFileFaultHook([](const fs::path&) { return FileFault::DiskFull; });
  EXPECT_THROW(again.WriteString("MRU", "Item1", "lost?"), ScRegIniFileError);
  // Cleared here because the Count write below must succeed.
  SetFileFaultHook({});
  EXPECT_EQ(ReadFileText(file), before);

  // Changing the encoding re-opens the store; the contents stay as they are.
  again.SetFileEncoding(feUTF8);
  EXPECT_EQ(again.ReadInteger("MRU", "Count", -1), 3);
  again.WriteInteger("MRU", "Count", 4);
  EXPECT_NE(ReadFileText(file).find("Count=4\r\n"), std::string::npos);
}

TEST_F(ScRegIniFileTest, RegistryBranchGoesThroughTheSettingsStore) {
  TScRegIniFile reg(settings_);
  reg.SetPathType(ptRegistry);
  reg.WriteString("History", "Last", "Budget 2027");
  reg.WriteInteger("History", "Count", 7);
  // With no path set, the key falls back to one named after the application.
  const std::string key = "\\Software\\Temp\\" + QCoreApplication::applicationName().toStdString();
  EXPECT_EQ(reg.Path(), key);

  SettingsStore store(settings_);
  // The false asks for an existing key only, so this also proves that the writes above created it.
  ASSERT_TRUE(store.OpenKey(key + "\\History", false));
  EXPECT_EQ(store.ReadString("Last"), "Budget 2027");
  EXPECT_EQ(store.ReadInteger("Count"), 7);
  store.WriteBinary("Bin", {0x01, 0xA2});
  store.WriteString("", "unnamed");
  store.WriteExpandString("alpha", "%HOME%");

  TScRegIniFile again(settings_);
  again.SetPathType(ptRegistry);
  EXPECT_EQ(again.ReadString("History", "Last", "?"), "Budget 2027");
  EXPECT_EQ(again.ReadInteger("History", "Count", -1), 7);
  EXPECT_EQ(again.ReadInteger("History", "Missing", -1), -1);
  // Values come back sorted without regard to case, alpha before Bin, not in the order written.
  // Binary data is listed as two hex digits and a space per byte, the last one included, and the
  // expand string keeps its %HOME% unexpanded.
  EXPECT_EQ(again.ReadSectionValues("History"),
            (std::vector<std::string>{"Default=unnamed", "alpha=%HOME%", "Bin=01 A2 ", "Count=7", "Last=Budget 2027"}));
  // A missing section is an empty list, not an error.
  EXPECT_TRUE(again.ReadSectionValues("NoSuchSection").empty());
  again.DeleteKey("History", "Count");
  EXPECT_EQ(again.ReadInteger("History", "Count", -1), -1);
}

TEST_F(ScRegIniFileTest, AccessMasks) {
  TScRegIniFile reg(settings_);
  EXPECT_EQ(reg.AccessMask(), 0xF003Fu);
  reg.SetRegAccess(RegAccessOf({keyRead, keyWrite}));
  // The rights are combined with OR. Read (0x20019) and write (0x20006) share the 0x20000 bit, so
  // adding them would give 0x4001F.
  EXPECT_EQ(reg.AccessMask(), 0x2001Fu);
  reg.SetRegAccess(RegAccessOf({keyQueryValue, keyNotify}));
  EXPECT_EQ(reg.AccessMask(), 0x11u);
  EXPECT_EQ(TScRegIniFile::RootKeyValue(hkeyCurrentUser), 0x80000001u);
  EXPECT_EQ(TScRegIniFile::RootKeyValue(hkeyDynData), 0x80000006u);
}

// A key that cannot be opened is an error; nothing is written anywhere else.
TEST_F(ScRegIniFileTest, AKeyThatCannotBeOpenedIsAnError) {
  {
    TScRegIniFile reg(settings_);
    reg.SetPathType(ptRegistry);
    reg.SetPath("\\Software\\Vandrel\\Controls");
    reg.SetRegKey(hkeyLocalMachine);
    EXPECT_THROW(reg.WriteString("S", "Name", "value"), ScRegIniFileError);
    // Reading throws as well: the default is for a missing value, not for a root that cannot be
    // opened.
    EXPECT_THROW(reg.ReadString("S", "Name", ""), ScRegIniFileError);
  }
  {
    // Read access only and the key missing: it cannot be created.
    TScRegIniFile reg(settings_);
    reg.SetPathType(ptRegistry);
    reg.SetPath("\\Software\\Vandrel\\Controls");
    reg.SetRegAccess(RegAccessOf({keyRead}));
    EXPECT_THROW(reg.WriteString("S", "Name", "value"), ScRegIniFileError);
  }
  // None of the failed attempts may leave a settings file behind.
  EXPECT_FALSE(fs::exists(settings_));
  {
    // The key exists, but the access does not allow writing.
    SettingsStore store(settings_);
    // The key is created through the store, because the read-only object below could not create
    // it.
    ASSERT_TRUE(store.OpenKey("\\Software\\Vandrel\\Controls\\S", true));
    store.WriteString("Name", "kept");
    TScRegIniFile reg(settings_);
    reg.SetPathType(ptRegistry);
    reg.SetPath("\\Software\\Vandrel\\Controls");
    reg.SetRegAccess(RegAccessOf({keyRead}));
    EXPECT_EQ(reg.ReadString("S", "Name", ""), "kept");
    EXPECT_THROW(reg.WriteString("S", "Name", "changed"), ScRegIniFileError);
    // The object stays usable after the exception and still reads the old value.
    EXPECT_EQ(reg.ReadString("S", "Name", ""), "kept");
  }
  {
    // A damaged settings file is reported, not replaced.
    test::WriteFileText(settings_, "not a settings file\n");
    TScRegIniFile reg(settings_);
    reg.SetPathType(ptRegistry);
    EXPECT_THROW(reg.WriteString("S", "Name", "value"), ScRegIniFileError);
    EXPECT_EQ(ReadFileText(settings_), "not a settings file\n");
  }
}

TEST(ScRegIniFileCodePageTest, Windows1252RoundTrip) {
  std::string all;
  // The counter is an int because an unsigned char could never reach 256. The range takes in the
  // five bytes Windows-1252 leaves unassigned, such as 0x81, which must survive the round trip
  // too.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  // Both bytes lie in 0x80 to 0x9F, where Windows-1252 differs from Latin-1: 0x80 becomes three
  // UTF-8 bytes, 0x9F two.
  EXPECT_EQ(AnsiToUtf8("\x80\x9F"), "\xE2\x82\xAC\xC5\xB8");
  // The three UTF-8 bytes are one character, so they give a single question mark.
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "?");  // no place in the code page
}

}  // namespace
}  // namespace vandrel
