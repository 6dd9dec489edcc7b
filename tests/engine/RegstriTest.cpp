/*
 * Checks the settings helpers against a real file in a temporary folder. The fixture opens it
 * through OpenSettingsRegistry, which sets the shared SettingsRegistry, and closes it after each
 * test. Most tests prepare values through that open store, call a helper with a default, and
 * compare the result with what a second store or the raw file text shows. They pin that a missing
 * value is written with its default, an existing one comes back unchanged, and a wrong type or a
 * closed store is an error. The last test needs no file and guards the table of value names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <functional>
#include <set>

#include "engine/Regstri.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/SettingsBatch.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// Lowest byte first, by shifting, so the result does not depend on the byte order of the machine.
// 0.5 has the bits 3FE0000000000000 and gives six zero bytes, then E0 and 3F.
std::vector<std::uint8_t> DoubleBytes(double value) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return bytes;
}

// The expected stored form of an integer, lowest byte first. The cast to unsigned makes negative
// values shift as plain bits: -1000 is FFFFFC18 and gives 18 FC FF FF.
std::vector<std::uint8_t> IntegerBytes(std::int32_t value) {
  auto u = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 24)};
}

class RegstriTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the path is formed here; the Vandrel folder below the temporary one is left for the
    // opening to create.
    file_ = test::MakeTempFolder("registry") / "Vandrel" / "QVControl.reg";
    std::string error;
    // A fatal failure in SetUp skips the test body, which would otherwise use a store that is not
    // open.
    ASSERT_TRUE(OpenSettingsRegistry(file_, error)) << error;
  }
  // The open store is shared by the whole program, so it must not stay behind for the next test.
  // This also runs when a test has closed it already.
  void TearDown() override { CloseSettingsRegistry(); }

  // What is on disk, through a second store of its own.
  SettingsValue Stored(const std::string& name) {
    // Reading through SettingsRegistry could show what is merely held in memory; a new store has
    // to load the file.
    SettingsStore store(file_);
    EXPECT_TRUE(store.OpenKey(kSettingsKey, false));
    if (!store.ValueExists(name)) return {};
    return store.ReadRaw(name);
  }

  fs::path file_;
};

TEST_F(RegstriTest, OpeningCreatesTheKeyAndTheFile) {
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_NE(test::ReadFileText(file_).find("[HKEY_CURRENT_USER\\Software\\Vandrel\\QVControl]"), std::string::npos);
  EXPECT_EQ(SettingsRegistry->CurrentKey(), "Software\\Vandrel\\QVControl");
}

TEST_F(RegstriTest, OpeningFailsCleanlyWhereNoFileCanBeMade) {
  CloseSettingsRegistry();
  // A plain file stands where the folder should be, so the path below it cannot be created.
  fs::path blocker = test::MakeTempFolder("blocked") / "plainfile";
  test::WriteFileText(blocker, "not a folder");
  std::string error;
  EXPECT_FALSE(OpenSettingsRegistry(blocker / "QVControl.reg", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(SettingsRegistry, nullptr);

  fs::path corrupt = test::MakeTempFolder("corrupt") / "QVControl.reg";
  test::WriteFileText(corrupt, "this is no settings file\n");
  EXPECT_FALSE(OpenSettingsRegistry(corrupt, error));
  EXPECT_EQ(SettingsRegistry, nullptr);
  EXPECT_EQ(test::ReadFileText(corrupt), "this is no settings file\n") << "a damaged file is never replaced";

  // A type code wider than 32 bits is damage like any other, not an escaping
  // out-of-range error.
  fs::path wide = test::MakeTempFolder("wide") / "QVControl.reg";
  const std::string wideText = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"T\"=hex(123456789abcdef01):00\r\n";
  test::WriteFileText(wide, wideText);
  EXPECT_FALSE(OpenSettingsRegistry(wide, error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  EXPECT_EQ(SettingsRegistry, nullptr);
  EXPECT_EQ(test::ReadFileText(wide), wideText);

  // The box keeps its first line and tells on the second what is wrong where.
  const std::string message = RegistryErrorMessage(error);
  EXPECT_EQ(message.substr(0, message.find('\n')), "Registry error, terminating!");
  EXPECT_EQ(message.substr(message.find('\n') + 1),
            wide.string() + ": settings file damaged at line 4: " + "an unknown value type \"hex(123456789abcdef01)\"")
      << message;

  try {
    // The failed openings left no store, so the helper must throw and not quietly return the
    // default 1.
    ReadRegistryInteger(ComPortNumValueName, 1);
    ADD_FAILURE() << "a read without the key open must fail";
  } catch (const SettingsError& e) {
    EXPECT_EQ(e.kind(), SettingsError::Kind::NoKey);
  }
}

TEST_F(RegstriTest, FirstReadWritesTheDefaultInTheFormOfItsType) {
  struct Case {
    const char* name;
    // The helpers return different types, so each row wraps its own call and check in a function
    // without a result.
    std::function<void()> read;  // calls the helper and checks what it returned
    int type;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {LoggingEnabledValueName, [] { EXPECT_TRUE(ReadRegistryBool(LoggingEnabledValueName, true)); },
       static_cast<int>(SettingsValueType::Integer), IntegerBytes(1)},
      {LogToConsoleValueName, [] { EXPECT_FALSE(ReadRegistryBool(LogToConsoleValueName, false)); },
       static_cast<int>(SettingsValueType::Integer), IntegerBytes(0)},
      {ChairmanUnitValueName, [] { EXPECT_EQ(ReadRegistryInteger(ChairmanUnitValueName, -1000), -1000); },
       static_cast<int>(SettingsValueType::Integer), IntegerBytes(-1000)},
      {ReportExportDirValueName,
       [] { EXPECT_EQ(ReadRegistryString(ReportExportDirValueName, "C:\\Reports\\"), "C:\\Reports\\"); },
       static_cast<int>(SettingsValueType::String),
       {'C', ':', '\\', 'R', 'e', 'p', 'o', 'r', 't', 's', '\\'}},
      {LoggingToFilePathValueName,
       [] { EXPECT_EQ(ReadRegistryString(LoggingToFilePathValueName, ""), ""); },
       static_cast<int>(SettingsValueType::String),
       {}},
      // The default travels as a 32-bit float: 0.1f widened, not the double 0.1.
      {"DisplayScale", [] { EXPECT_EQ(ReadRegistryFloat("DisplayScale", 0.1f), static_cast<double>(0.1f)); },
       static_cast<int>(SettingsValueType::Binary), DoubleBytes(static_cast<double>(0.1f))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Shows that the value is really missing; otherwise the read would test the return of an
    // existing one.
    EXPECT_FALSE(SettingsRegistry->ValueExists(c.name));
    c.read();
    SettingsValue stored = Stored(c.name);
    EXPECT_EQ(stored.type, c.type);
    EXPECT_EQ(stored.data, c.data);
  }
  // Guards the DisplayScale row: were the two equal, it could not tell a widened float from the
  // double.
  EXPECT_NE(static_cast<double>(0.1f), 0.1);
  // The different default makes the source visible: 0.5 would mean that the stored value was
  // ignored.
  EXPECT_EQ(ReadRegistryFloat("DisplayScale", 0.5f), static_cast<double>(0.1f))
      << "second read returns the stored value";
}

TEST_F(RegstriTest, AnExistingValueIsReturnedAsStoredAndNotRewritten) {
  SettingsRegistry->WriteInteger("SelectedViewID", 2);  // a bool read of 2 is true
  SettingsRegistry->WriteInteger("VoteMode", -7);
  SettingsRegistry->WriteString("ReportHeader", "");                          // empty is a value, not a default
  SettingsRegistry->WriteExpandString("ReportExportDir", "%HOME%\\reports");  // taken as it stands
  SettingsRegistry->WriteBinary("Scale", DoubleBytes(0.1));                   // the full double comes back
  // Read below as LoggingEnabled with the default true. A lookup that minded case would miss this
  // 0, return true and add a second value to the file.
  SettingsRegistry->WriteInteger("loggingenabled", 0);                        // names compare without case
  // Taken after the preparing writes, so any later difference comes from the reads.
  const std::string before = test::ReadFileText(file_);

  // Each default passed from here on differs from the stored value, so returning the default by
  // mistake would fail the check.
  EXPECT_TRUE(ReadRegistryBool("SelectedViewID", false));
  EXPECT_EQ(ReadRegistryInteger("VoteMode", 3), -7);
  EXPECT_EQ(ReadRegistryString("ReportHeader", "Header"), "");
  EXPECT_EQ(ReadRegistryString("ReportExportDir", "x"), "%HOME%\\reports");
  EXPECT_EQ(ReadRegistryFloat("Scale", 0.5f), 0.1);
  EXPECT_FALSE(ReadRegistryBool(LoggingEnabledValueName, true));
  EXPECT_EQ(test::ReadFileText(file_), before);
}

TEST_F(RegstriTest, AWrongTypeIsTheNamedErrorAndLeavesTheValueAlone) {
  SettingsRegistry->WriteString("Text", "12");
  SettingsRegistry->WriteInteger("Number", 5);
  // The type is right for a float but the length is not, since a double takes 8 bytes. The message
  // therefore differs from the other rows, while the error kind is WrongType as well.
  SettingsRegistry->WriteBinary("Short", {1, 2, 3, 4});
  SettingsRegistry->WriteBinary("Double", DoubleBytes(2.5));
  struct Case {
    const char* what;
    const char* name;
    std::function<void()> read;
    const char* message;
  } cases[] = {
      {"string as integer", "Text", [] { ReadRegistryInteger("Text", 1); }, "Invalid data type for 'Text'"},
      {"string as bool", "Text", [] { ReadRegistryBool("Text", true); }, "Invalid data type for 'Text'"},
      {"integer as string", "Number", [] { ReadRegistryString("Number", "x"); }, "Invalid data type for 'Number'"},
      {"integer as float", "Number", [] { ReadRegistryFloat("Number", 1.0f); }, "Invalid data type for 'Number'"},
      {"4 bytes as float", "Short", [] { ReadRegistryFloat("Short", 1.0f); }, "Failed to get data for 'Short'"},
      {"double as integer", "Double", [] { ReadRegistryInteger("Double", 1); }, "Invalid data type for 'Double'"},
  };
  const std::string before = test::ReadFileText(file_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.read();
      // Reached only if the read returned, which would mean that the stored value was converted or
      // replaced by the default.
      ADD_FAILURE() << "no error";
    } catch (const SettingsError& e) {
      EXPECT_EQ(e.kind(), SettingsError::Kind::WrongType);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(test::ReadFileText(file_), before) << "nothing is converted or replaced";
}

TEST_F(RegstriTest, AFirstStartInOneBatchWritesEveryDefaultInOneWrite) {
  // The writer asks the file-fault seam at each step of a write (the bytes,
  // the sync, the rename): a write of another file tells how many asks make
  // one write.
  int asks = 0, asksPerWrite = 0;
  const fs::path probe = fs::path(file_).parent_path() / "probe";
  // Only counts: returning None lets every step go ahead. The hook refers to local variables of
  // this test, so it has to be removed before they go.
  SetFileFaultHook([&](const fs::path& target) {
    if (target == file_) ++asks;
    if (target == probe) ++asksPerWrite;
    return FileFault::None;
  });
  ASSERT_FALSE(WriteFileAtomically(probe, "probe"));
  ASSERT_GT(asksPerWrite, 0);
  // If one write makes three asks, three asks on the settings file count as one write. The
  // division rounds down, so an unfinished write would not be counted.
  auto writes = [&] { return asks / asksPerWrite; };
  {
    SettingsBatch batch(OpenedSettingsRegistry());
    for (std::size_t i = 0; i < kSettingsValueNameCount; ++i) {
      const std::string name = kSettingsValueNames[i];
      // The position picks the type, so the names take turns as bool, integer, string and float.
      // Index 1 is an integer with the default 1, which the second read below relies on.
      switch (i % 4) {
        case 0: EXPECT_TRUE(ReadRegistryBool(name, true)); break;
        case 1: EXPECT_EQ(ReadRegistryInteger(name, static_cast<std::int32_t>(i)), static_cast<std::int32_t>(i)); break;
        case 2: EXPECT_EQ(ReadRegistryString(name, "Arial"), "Arial"); break;
        default: EXPECT_EQ(ReadRegistryFloat(name, 0.5f), 0.5); break;
      }
    }
    // A second read inside the batch returns the default it wrote.
    EXPECT_EQ(ReadRegistryInteger(kSettingsValueNames[1], -1), 1);
    // Nothing may reach the file before the commit, although all names have been read and given
    // their defaults.
    EXPECT_EQ(writes(), 0);
    batch.Commit();
  }
  // Removed before the stores below open the file, so that the count covers the batch alone.
  SetFileFaultHook({});
  EXPECT_EQ(writes(), 1);
  // Steps through the groups of four and checks the bool and the float of each on disk. The bound
  // keeps i + 3 inside the table when its length is no multiple of four.
  for (std::size_t i = 0; i + 3 < kSettingsValueNameCount; i += 4) {
    SCOPED_TRACE(kSettingsValueNames[i]);
    EXPECT_EQ(Stored(kSettingsValueNames[i]).data, IntegerBytes(1));
    EXPECT_EQ(Stored(kSettingsValueNames[i + 3]).data, DoubleBytes(0.5));
  }
}

TEST(RegstriNamesTest, EveryValueNameOnceWithItsExactSpelling) {
  // The count is fixed on purpose: adding or removing a name has to be repeated here.
  EXPECT_EQ(kSettingsValueNameCount, 269u);
  std::set<std::string> folded;
  for (std::size_t i = 0; i < kSettingsValueNameCount; ++i) {
    std::string name = kSettingsValueNames[i];
    // Folded because the store compares names without case, so two spellings differing only in
    // case would share one value. The unsigned char parameter matters, as tolower is undefined for
    // negative values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(folded.insert(name).second) << kSettingsValueNames[i] << " appears twice";
  }
  // The odd spellings are the names under which values are stored. Correcting one would make the
  // helper miss the existing value and write the default under the new name.
  struct Case {
    const char* constant;
    const char* text;
  } cases[] = {
      {ReportExportDirValueName, "ReportExportDir"},
      {PriviligedSpeakersAutomaticValueName, "PriviligedSpeakersAutomatic"},
      {NoCastedVoteTreatmentValueName, "NoCastedVoteTreatment"},
      {DisplayWPGoodbuyImageValueName, "DisplayWPGoodbuyImage"},
      {DisplayWPGoodByeImageTransparentValueName, "DisplayWPGoodByeImageTransparent"},
      {BlockChannel_ValueName, "BlockChannel_"},
      {BatteryStatusFieldWidthBaseValueName, "BatteryStatusFieldWidthBase"},
      {Registry_TeleconferenceFormShownValueName, "Registry_TeleconferenceFormShown"},
      {AutomaticAttendance_RITA30_DepartureTerminalValueName, "AutomaticAttendance_RITA30_DepartureTerminal"},
      {VISCACameraModeValueName, "VISCACameraMode"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.constant, c.text);
}

}  // namespace
}  // namespace vandrel
