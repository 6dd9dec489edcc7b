/*
 * Checks the settings store, which keeps keys and typed values in a REGEDIT4 text file. OpenKey
 * chooses the key for the value calls that follow; a write outside a batch is in the file when it
 * returns, through an atomic replacement that leaves the old file whole if it fails. Most tests
 * write with one store and read with a fresh one or from the raw text, so memory cannot hide what
 * reached the disk. Errors arrive as SettingsError with a kind, and files that cannot be read are
 * never overwritten. The last two tests use the text codec alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "platform/os/SettingsBatch.h"
#include "platform/os/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;
using test::MakeTempFolder;
using test::ReadFileText;
using test::RunCommand;
using test::WriteFileText;

constexpr const char* kKey = "\\Software\\Vandrel\\QVControl";

// The "Vandrel" folder is not made here, so the store has to create it; tests that write the file
// by hand first make it themselves. The fault hook outlives a store, so TearDown clears it even
// after a failed assertion.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder("settings");
    file_ = folder_ / "Vandrel" / "QVControl.reg";
  }
  void TearDown() override { SetFileFaultHook({}); }

  fs::path folder_;
  fs::path file_;
};

TEST_F(SettingsStoreTest, DefaultFileFollowsTheConfigHome) {
  EXPECT_EQ(SettingsStore::DefaultFile(), fs::path(std::getenv("XDG_CONFIG_HOME")) / "Vandrel" / "QVControl.reg");
}

TEST_F(SettingsStoreTest, TypesRoundTripAndWrongTypeIsTheNamedError) {
  SettingsStore store(file_);
  ASSERT_TRUE(store.OpenKey(kKey, true));
  store.WriteString("Text", "Hello \"quoted\" \\ back");
  store.WriteInteger("Count", -42);
  store.WriteBinary("Empty", {});
  // Steps of 7 run through all 256 byte values before repeating, as 7 and 256 share no factor;
  // entry 37 is 259, stored as 3. The size also forces the hex text over several lines.
  std::vector<std::uint8_t> big(300);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  store.WriteBinary("Big", big);
  // Line ends and tabs have to be carried in a form that survives a file made of lines.
  store.WriteString("Lines", "one\r\ntwo\tthree");

  SettingsStore again(file_);  // a fresh object reads what is on disk
  ASSERT_TRUE(again.OpenKey(kKey, false));
  EXPECT_EQ(again.ReadString("Text"), "Hello \"quoted\" \\ back");
  EXPECT_EQ(again.ReadInteger("Count"), -42);
  EXPECT_TRUE(again.ReadBinary("Empty").empty());
  EXPECT_EQ(again.ReadBinary("Big"), big);
  EXPECT_EQ(again.ReadString("Lines"), "one\r\ntwo\tthree");
  EXPECT_EQ(again.GetDataType("Count"), SettingsValueType::Integer);
  EXPECT_EQ(again.GetDataType("Missing"), SettingsValueType::None);

  // Each pair asks for a type the value does not have; none may be converted, not even the number
  // to text.
  struct Case {
    const char* name;
    std::function<void()> read;
  } cases[] = {
      {"integer as string", [&] { again.ReadString("Count"); }},
      {"string as integer", [&] { again.ReadInteger("Text"); }},
      {"binary as integer", [&] { again.ReadInteger("Big"); }},
      {"integer as binary", [&] { again.ReadBinary("Count"); }},
  };
  for (const auto& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.name << " did not fail";
    } catch (const SettingsError& e) {
      EXPECT_EQ(e.kind(), SettingsError::Kind::WrongType) << c.name;
    }
  }
  EXPECT_EQ(again.ReadInteger("Count"), -42) << "a wrong-type read leaves the value as it was";
  try {
    // A missing value is another kind of error than a wrong type, so a caller can fall back to a
    // default for one and report the other.
    again.ReadString("Missing");
    ADD_FAILURE();
  } catch (const SettingsError& e) {
    EXPECT_EQ(e.kind(), SettingsError::Kind::NoValue);
  }
}

TEST_F(SettingsStoreTest, NamesCompareWithoutCaseAndTheDefaultValueIsAValue) {
  SettingsStore store(file_);
  ASSERT_TRUE(store.OpenKey(kKey, true));
  store.WriteInteger("ComPortNum", 3);
  store.WriteInteger("COMPORTNUM", 4);  // the same value
  // The empty name is the key's default value, which REGEDIT4 writes as @ instead of a quoted
  // name.
  store.WriteString("", "unnamed");
  EXPECT_EQ(store.ReadInteger("comportnum"), 4);
  EXPECT_EQ(store.ReadString(""), "unnamed");
  auto names = store.GetValueNames();
  // Three writes made two values. The second spelling changed the number but not the name, which
  // stays as it was first written.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "ComPortNum");
  EXPECT_EQ(names[1], "");
  EXPECT_NE(ReadFileText(file_).find("@=\"unnamed\""), std::string::npos);

  EXPECT_TRUE(store.DeleteValue("comPORTnum"));
  EXPECT_FALSE(store.DeleteValue("ComPortNum"));
  EXPECT_FALSE(store.ValueExists("ComPortNum"));
  EXPECT_TRUE(store.ValueExists(""));

  SettingsStore other(file_);
  // The key path is found without its leading backslash and in other case, also by a store that
  // only knows it from the file.
  EXPECT_TRUE(other.OpenKey("software\\VANDREL\\qvcontrol", false));
  EXPECT_EQ(other.ReadString(""), "unnamed");
}

// Names beyond ASCII fold as Unicode folds them; ASCII names that differ
// anywhere, or run on past each other, are other names.
TEST_F(SettingsStoreTest, NamesBeyondAsciiFoldAsUnicodeFolds) {
  struct Case {
    const char* written;
    const char* asked;
    bool same;
  };
  const Case cases[] = {
      {"Größe", "GRÖßE", true},       {"été", "ÉTÉ", true},  {"kelvin", "Kelvin", true},  // the Kelvin sign folds to k
      {"café", "CAFE", false},        {"abc", "abd", false}, {"Speaker", "SpeakerTime", false},
      {"Speaker", "Speakeré", false}, {"xé", "yé", false},
  };
  for (const Case& c : cases) {
    // Each row starts without a file, so a name from an earlier row cannot answer for this one; on
    // the first row there is nothing to remove.
    std::filesystem::remove(file_);
    SettingsStore store(file_);
    ASSERT_TRUE(store.OpenKey(kKey, true));
    // Only the written name exists, so ValueExists can be true only when both names fold to the
    // same text. "Speaker" against "SpeakerTime" catches a comparison that stops at the shorter
    // name.
    store.WriteInteger(c.written, 7);
    EXPECT_EQ(store.ValueExists(c.asked), c.same) << c.written << " / " << c.asked;
  }
}

TEST_F(SettingsStoreTest, KeysWithSpacesAndBackslashesOpenWithAndWithoutCreate) {
  SettingsStore store(file_);
  EXPECT_FALSE(store.OpenKey("Software\\My Company\\Some Key", false));
  EXPECT_FALSE(fs::exists(file_)) << "opening without create writes nothing";
  EXPECT_TRUE(store.OpenKey("Software\\My Company\\Some Key", true));
  store.WriteString("A value", "x");
  // Only the deeper key was created, yet its parent counts as a key and can be opened.
  EXPECT_TRUE(store.KeyExists("Software\\My Company"));
  EXPECT_TRUE(store.OpenKey("Software\\My Company", false));
  auto subKeys = store.GetKeyNames();
  ASSERT_EQ(subKeys.size(), 1u);
  EXPECT_EQ(subKeys[0], "Some Key");
  // One leading and one trailing backslash are ignored.
  EXPECT_TRUE(store.OpenKey("\\Software\\my company\\some key\\", false));
  EXPECT_EQ(store.ReadString("a VALUE"), "x");
  // The section keeps the spelling used at creation, although the key was later opened in lower
  // case.
  EXPECT_NE(ReadFileText(file_).find("[HKEY_CURRENT_USER\\Software\\My Company\\Some Key]"), std::string::npos);
}

TEST_F(SettingsStoreTest, AValueIsOnDiskWhenTheWriteReturns) {
  SettingsStore store(file_);
  ASSERT_TRUE(store.OpenKey(kKey, true));
  store.WriteInteger("LoggingEnabled", 1);
  store.WriteString("ReportExportDir", "/home/op/reports");
  // Another process reads the file as plain REGEDIT4 text.
  std::string script =
      "import configparser,sys\n"
      "text=open(sys.argv[1],encoding='utf-8').read()\n"
      "assert text.splitlines()[0]=='REGEDIT4'\n"
      "c=configparser.RawConfigParser(delimiters=('=',))\n"
      "c.optionxform=str\n"
      "c.read_string(text.split('\\n',1)[1])\n"
      "s=c['HKEY_CURRENT_USER\\\\Software\\\\Vandrel\\\\QVControl']\n"
      "print(s['\"LoggingEnabled\"'], s['\"ReportExportDir\"'])\n";
  // The script takes off the header line because configparser wants a section first. The quotes
  // stay part of the names and of the text, which is why they are in the lookups and in the
  // expected output.
  fs::path py = folder_ / "read.py";
  WriteFileText(py, script);
  auto result = RunCommand("python3 " + py.string() + " " + file_.string());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // The store is still open here, so nothing depends on its being closed. The number 1 appears as
  // eight hex digits.
  EXPECT_EQ(result.output, "dword:00000001 \"/home/op/reports\"\n");
}

TEST_F(SettingsStoreTest, FailedWritesLeaveTheOldFileWhole) {
  SettingsStore store(file_);
  ASSERT_TRUE(store.OpenKey(kKey, true));
  store.WriteInteger("Kept", 7);
  const std::string before = ReadFileText(file_);

  for (FileFault fault : {FileFault::WriteError, FileFault::DiskFull, FileFault::CrashBeforeRename}) {
    SetFileFaultHook([&](const fs::path&) { return fault; });
    // The hook answers for every file, so the write fails whichever file it touches first.
    EXPECT_THROW(store.WriteInteger("New", 8), SettingsError);
    SetFileFaultHook({});
    EXPECT_EQ(ReadFileText(file_), before) << "fault " << static_cast<int>(fault);
    // A fresh store reads the file itself, which shows that the failed value was not left there
    // and the old one was.
    SettingsStore reader(file_);
    ASSERT_TRUE(reader.OpenKey(kKey, false));
    EXPECT_EQ(reader.ReadInteger("Kept"), 7);
    EXPECT_FALSE(reader.ValueExists("New"));
  }
}

// Writing a value a name holds already writes nothing, alone or in a batch
// (the start and the close store many such): with every write of the file
// refused, only a value that changes something fails.
TEST_F(SettingsStoreTest, AValueWrittenAsItStandsLeavesTheFileUnwritten) {
  SettingsStore store(file_);
  ASSERT_TRUE(store.OpenKey(kKey, true));
  store.WriteInteger("Count", 7);
  store.WriteString("Name", "Hall");
  store.WriteBinary("Bytes", {1, 2, 3});
  const std::string before = ReadFileText(file_);
  // Stays set to the end of the test, batches included. From here on, a call that does not throw
  // is one that did not write the file.
  SetFileFaultHook([](const fs::path&) { return FileFault::WriteError; });
  // The flag tells whether the value differs from the stored one, which decides between an
  // expected error and silence.
  struct Case {
    const char* what;
    std::function<void()> write;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"the same integer", [&] { store.WriteInteger("Count", 7); }, false},
      {"the same integer, the name in other case", [&] { store.WriteInteger("COUNT", 7); }, false},
      {"the same string", [&] { store.WriteString("Name", "Hall"); }, false},
      {"the same bytes",
       [&] {
         store.WriteBinary("Bytes", {1, 2, 3});
       },
       false},
      {"another integer", [&] { store.WriteInteger("Count", 8); }, true},
      {"the same text as another type", [&] { store.WriteExpandString("Name", "Hall"); }, true},
      {"a new name", [&] { store.WriteInteger("Other", 7); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A type is part of the value, so the same text as an expandable string is a change and has to
    // reach the file, where it fails.
    if (c.changes) {
      EXPECT_THROW(c.write(), SettingsError);
    } else {
      EXPECT_NO_THROW(c.write());
      // The same write again inside a batch: the commit must find nothing to do, since any write
      // would meet the fault.
      SettingsBatch batch(store);
      c.write();
      EXPECT_NO_THROW(batch.Commit());
    }
    EXPECT_EQ(ReadFileText(file_), before);
  }
  // A batch that changes a value and puts it back ends where it began.
  {
    SettingsBatch batch(store);
    store.WriteInteger("Count", 8);
    // Count goes from 7 to 8 and back to 7. The commit has to compare the end state with the file;
    // a mere note that something was written would lead to a failing write.
    store.WriteInteger("Count", 7);
    EXPECT_NO_THROW(batch.Commit());
  }
  EXPECT_EQ(ReadFileText(file_), before);
}

TEST_F(SettingsStoreTest, BadFilesAreReportedAndNeverReplaced) {
  // An empty file counts as damaged, unlike a missing one, which OpenKey with create starts
  // afresh. Replacing it would hide that its contents were lost.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"truncated inside a string",
       "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vandrel\\QVControl]\r\n\"A\"=\"unfin"},
      {"truncated inside hex data", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\S]\r\n\"B\"=hex:01,02,\\\r\n"},
      {"unknown type", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vandrel\\QVControl]\r\n\"A\"=qword:1\r\n"},
      {"type code wider than 32 bits", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\S]\r\n\"T\"=hex(123456789abcdef01):00\r\n"},
      {"type code that is not hex", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\S]\r\n\"T\"=hex(0x1):00\r\n"},
      {"not a settings file", "hello\n"},
      {"empty file", ""},
  };
  for (const auto& c : cases) {
    fs::create_directories(file_.parent_path());
    WriteFileText(file_, c.text);
    SettingsStore store(file_);
    try {
      // The error may come from either call. What matters is that it comes before the file is
      // replaced, even though OpenKey is allowed to create.
      store.OpenKey(kKey, true);
      store.WriteInteger("X", 1);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const SettingsError& e) {
      EXPECT_EQ(e.kind(), SettingsError::Kind::Corrupt) << c.name;
      // The message has to name the file, so that a user can find it.
      EXPECT_NE(std::string(e.what()).find(file_.string()), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_EQ(ReadFileText(file_), c.text) << c.name << ": the file must stay as it was";
  }
}

// Sets the file's stamps back, as for a file written at an earlier start.
void AgeFile(const fs::path& file) { fs::last_write_time(file, fs::last_write_time(file) - std::chrono::seconds(10)); }

TEST_F(SettingsStoreTest, TheFileIsReadOnceAndAgainOnlyAfterItChangesOnDisk) {
  {
    SettingsStore writer(file_);
    ASSERT_TRUE(writer.OpenKey(kKey, true));
    // The batch turns 301 values into one write of the file.
    SettingsBatch batch(writer);
    for (int i = 0; i < 300; ++i) writer.WriteInteger("Value" + std::to_string(i), i);
    // One mebibyte of data makes the file large enough that reading it for each value would be
    // costly.
    writer.WriteBinary("Big", std::vector<std::uint8_t>(1 << 20, 0x5a));
    batch.Commit();
  }
  // With its stamps ten seconds back, the file no longer looks just written, so a store can rely
  // on them to tell that nothing has changed.
  AgeFile(file_);
  SettingsStore store(file_);
  ASSERT_TRUE(store.OpenKey(kKey, false));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(store.ReadInteger("Value" + std::to_string(i)), i);
  EXPECT_EQ(store.ReadBinary("Big").size(), 1u << 20);
  // Opening the key, 300 numbers and the large value all came from a single read.
  EXPECT_EQ(store.FileReads(), 1u) << "one read for every value of a start";

  // Another process changes the file: the next read sees the change.
  {
    SettingsStore other(file_);
    ASSERT_TRUE(other.OpenKey(kKey, false));
    other.WriteInteger("Value7", 700);
  }
  EXPECT_EQ(store.ReadInteger("Value7"), 700);
  AgeFile(file_);
  EXPECT_EQ(store.ReadInteger("Value8"), 8);
  EXPECT_EQ(store.ReadInteger("Value9"), 9);
  // One read at the start, one after the other store's write and at most one after AgeFile moved
  // the stamps. Value9 may not add another.
  EXPECT_LE(store.FileReads(), 3u);
  const std::size_t reads = store.FileReads();
  // A change in place, of the same size, by another program.
  std::string text = ReadFileText(file_);
  const std::string before = "\"Value9\"=dword:00000009";
  const size_t at = text.find(before);
  ASSERT_NE(at, std::string::npos);
  // Hex 63 is 99. The new text is as long as the old, so the file's size cannot give the change
  // away.
  text.replace(at, before.size(), "\"Value9\"=dword:00000063");
  WriteFileText(file_, text);
  EXPECT_EQ(store.ReadInteger("Value9"), 99);
  // Exactly one more read: the change was noticed, and noticing it did not take several.
  EXPECT_EQ(store.FileReads(), reads + 1);
}

TEST_F(SettingsStoreTest, AFileBeyondTheSizeLimitIsRefusedUnreadWithItsName) {
  fs::create_directories(file_.parent_path());
  WriteFileText(file_, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vandrel\\QVControl]\r\n");
  // The valid header stays in front, so the size is the only reason for a refusal, and one byte
  // over the limit is enough.
  fs::resize_file(file_, kMaxSettingsFileSize + 1);  // a sparse tail: nothing to read on the disk
  SettingsStore store(file_);
  try {
    store.OpenKey(kKey, true);
    ADD_FAILURE() << "no error";
  } catch (const SettingsError& e) {
    EXPECT_EQ(e.kind(), SettingsError::Kind::Corrupt);
    EXPECT_NE(std::string(e.what()).find(file_.string()), std::string::npos) << e.what();
    // The message gives the actual size as well as the file.
    EXPECT_NE(std::string(e.what()).find(std::to_string(kMaxSettingsFileSize + 1)), std::string::npos) << e.what();
  }
  // The size is checked before the content, so no read is counted.
  EXPECT_EQ(store.FileReads(), 0u);
  EXPECT_EQ(fs::file_size(file_), kMaxSettingsFileSize + 1) << "the file stays as it was";
}

TEST_F(SettingsStoreTest, OtherTypeCodesAreKeptAndReadAsWrongType) {
  fs::create_directories(file_.parent_path());
  WriteFileText(file_,
                "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vandrel\\QVControl]\r\n"
                "\"Multi\"=hex(7):61,00,62,00,00\r\n\"Exp\"=hex(2):25,41,25,00\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\Other]\r\n\"Y\"=dword:00000001\r\n");
  SettingsStore store(file_);
  ASSERT_TRUE(store.OpenKey(kKey, false));
  // Type 2 holds the bytes 25 41 25 00, which is "%A%" with its closing zero taken off. Nothing is
  // put in place of the name between the percent signs.
  EXPECT_EQ(store.ReadString("Exp"), "%A%") << "an expandable string reads as it stands";
  EXPECT_THROW(store.ReadString("Multi"), SettingsError);
  // Any write puts out the whole file, so the value the store cannot read as a string and the
  // section of the other hive must be carried along.
  store.WriteInteger("New", 5);
  std::string text = ReadFileText(file_);
  EXPECT_NE(text.find("\"Multi\"=hex(7):61,00,62,00,00"), std::string::npos) << text;
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Other]"), std::string::npos) << text;
}

// Key names of the current user are kept under the current user whatever
// they start with, through any number of rewrites; another hive's sections
// are kept as they are and are none of the store's keys.
TEST_F(SettingsStoreTest, KeysStayInTheirHiveWhenTheFileIsWrittenAgain) {
  fs::create_directories(file_.parent_path());
  WriteFileText(file_,
                "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\\x01Hand]\r\n\"H\"=dword:00000007\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\Other]\r\n\"Y\"=dword:00000001\r\n");
  // Some names begin with a control character or look like another hive. The third differs from a
  // real section of the file only in its first byte, so a store that used such a byte as its own
  // marker would mix the two up.
  const std::string keys[] = {"\x01Hand", "\x01Made", "\x01HKEY_LOCAL_MACHINE\\Other", "HKEY_LOCAL_MACHINE"};
  {
    SettingsStore store(file_);
    for (const std::string& key : keys) {
      ASSERT_TRUE(store.OpenKey(key, true)) << key;
      store.WriteInteger("Mine", 1);
    }
  }
  // Each round reads the file the last one left, so a name that shifts a little at each rewrite
  // would be lost by the second.
  for (int write = 0; write < 2; ++write) {
    SettingsStore store(file_);
    for (const std::string& key : keys) {
      ASSERT_TRUE(store.OpenKey(key, false)) << key << " after write " << write;
      EXPECT_EQ(store.ReadInteger("Mine"), 1) << key << " after write " << write;
    }
    ASSERT_TRUE(store.OpenKey("\x01Hand", false));
    EXPECT_EQ(store.ReadInteger("H"), 7);
    // The other hive is no key of the current user, under any spelling.
    EXPECT_FALSE(store.KeyExists("HKEY_LOCAL_MACHINE\\Other"));
    // The empty path opens the top of the current user, whose subkeys are listed next.
    ASSERT_TRUE(store.OpenKey("", false));
    auto names = store.GetKeyNames();
    // "Unrelated" exists only from the second round on, so it is taken out before the comparison.
    // Sorting then makes the order of the sections irrelevant.
    names.erase(std::remove(names.begin(), names.end(), "Unrelated"), names.end());
    std::sort(names.begin(), names.end());
    // Only the first part of a path is a name at this level, so "\x01HKEY_LOCAL_MACHINE\Other"
    // appears without "\Other".
    EXPECT_EQ(names,
              (std::vector<std::string>{"\x01HKEY_LOCAL_MACHINE", "\x01Hand", "\x01Made", "HKEY_LOCAL_MACHINE"}));
    store.OpenKey("Unrelated", true);
    // The number is new in each round, so the file really is rewritten; an unchanged value would
    // leave it alone.
    store.WriteInteger("Write", write);
  }
  const std::string text = ReadFileText(file_);
  for (const char* section : {"[HKEY_CURRENT_USER\\\x01Hand]", "[HKEY_CURRENT_USER\\\x01Made]",
                              "[HKEY_CURRENT_USER\\\x01HKEY_LOCAL_MACHINE\\Other]", "[HKEY_LOCAL_MACHINE\\Other]",
                              "[HKEY_CURRENT_USER\\HKEY_LOCAL_MACHINE]"})
    EXPECT_NE(text.find(section), std::string::npos) << section << " in\n" << text;
  // Every section has to begin with its hive; a bare control character or a bare "Hand" would be a
  // key that lost it.
  EXPECT_EQ(text.find("\n[\x01"), std::string::npos) << text;
  EXPECT_EQ(text.find("\n[Hand]"), std::string::npos) << text;
}

// A name with a line break cannot stand on its line of the file: the key is
// not made and the value is refused, and the file stays readable with all it
// held.
TEST_F(SettingsStoreTest, NamesWithALineBreakAreRefusedAndTheFileStaysReadable) {
  SettingsStore store(file_);
  ASSERT_TRUE(store.OpenKey(kKey, true));
  store.WriteInteger("Kept", 3);
  // Even with create the key is refused by a false result, not an exception, while a bad value
  // name throws.
  EXPECT_FALSE(store.OpenKey("Software\\Two\nLines", true));
  EXPECT_FALSE(store.OpenKey("Software\\Two\nLines", false));
  // The failed opens are followed by an explicit open, so the next writes go to a known key.
  ASSERT_TRUE(store.OpenKey(kKey, false));
  EXPECT_THROW(store.WriteString("two\nlines", "x"), SettingsError);
  // The limit is on line feeds in names: a carriage return in a name and a line feed in a text are
  // both stored and come back unchanged.
  store.WriteString("carriage\rreturn", "x\ny");
  SettingsStore again(file_);
  ASSERT_TRUE(again.OpenKey(kKey, false));
  EXPECT_EQ(again.ReadInteger("Kept"), 3);
  EXPECT_EQ(again.ReadString("carriage\rreturn"), "x\ny");
  EXPECT_FALSE(again.ValueExists("two\nlines"));
  EXPECT_FALSE(again.KeyExists("Software\\Two\nLines"));
}

TEST_F(SettingsStoreTest, TypeCodesSurviveUnrelatedWritesExactly) {
  fs::create_directories(file_.parent_path());
  // hex(-1) is how earlier versions wrote the code ffffffff; such files stay readable.
  WriteFileText(file_,
                "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vandrel\\QVControl]\r\n"
                "\"Eleven\"=hex(b):01\r\n\"Sixteen\"=hex(10):02\r\n\"Full\"=hex(ffffffff):03\r\n"
                "\"Old\"=hex(-1):04\r\n");
  // The first round reads the file as written by hand, the later two read the store's own output,
  // where hex(-1) has become hex(ffffffff).
  for (int write = 0; write < 3; ++write) {
    SettingsStore store(file_);
    ASSERT_TRUE(store.OpenKey(kKey, false)) << "after write " << write;
    EXPECT_EQ(store.ReadRaw("Eleven").type, 0xb) << "after write " << write;
    // The code in brackets is hexadecimal, so hex(10) is 16; read as decimal and written as hex it
    // would drift to hex(a).
    EXPECT_EQ(store.ReadRaw("Sixteen").type, 0x10) << "after write " << write;
    // The type is kept as a signed number, where ffffffff is -1, so it is cast before the
    // comparison.
    EXPECT_EQ(static_cast<std::uint32_t>(store.ReadRaw("Full").type), 0xffffffffu) << "after write " << write;
    EXPECT_EQ(static_cast<std::uint32_t>(store.ReadRaw("Old").type), 0xffffffffu) << "after write " << write;
    EXPECT_EQ(store.ReadRaw("Full").data, std::vector<std::uint8_t>{3});
    // A different number each round forces a rewrite of the file with all its type codes.
    store.WriteInteger("Unrelated", write);
  }
  std::string text = ReadFileText(file_);
  for (const char* line :
       {"\"Eleven\"=hex(b):01", "\"Sixteen\"=hex(10):02", "\"Full\"=hex(ffffffff):03", "\"Old\"=hex(ffffffff):04"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST_F(SettingsStoreTest, AnUnwritableFolderIsAClearError) {
  // A plain file where the folder should be: no write can succeed, even as root.
  fs::path blocker = folder_ / "blocked";
  WriteFileText(blocker, "not a folder");
  SettingsStore store(blocker / "Vandrel" / "QVControl.reg");
  try {
    // OpenKey with create already has to write, so the error comes here and not at the first
    // value.
    store.OpenKey(kKey, true);
    ADD_FAILURE() << "no error";
  } catch (const SettingsError& e) {
    EXPECT_EQ(e.kind(), SettingsError::Kind::Io);
    EXPECT_NE(std::string(e.what()).find("blocked"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFileText(blocker), "not a folder");
}

TEST_F(SettingsStoreTest, ValueOperationsNeedAnOpenKey) {
  SettingsStore store(file_);
  try {
    // There is no OpenKey before this call, so there is no key to put the value in. The error has
    // its own kind, apart from a missing value.
    store.WriteInteger("X", 1);
    ADD_FAILURE();
  } catch (const SettingsError& e) {
    EXPECT_EQ(e.kind(), SettingsError::Kind::NoKey);
  }
}

// What is read is written back byte for byte, whatever the bytes.
TEST(Regedit4Codec, ValuesWrittenAgainReadBackEqual) {
  const int kString = static_cast<int>(SettingsValueType::String);
  // The strings differ in zero bytes at the end, inside or not at all. A codec that added or
  // trimmed one would make "ab" and "ab" with a closing zero the same value. Type -1 and the empty
  // data of type 0xb cover the codes without a name of their own.
  const std::vector<SettingsValue> values = {
      {"Plain", kString, {'a', 'b'}},
      {"EndsInNul", kString, {'a', 'b', 0}},
      {"TwoNuls", kString, {'a', 0, 0}},
      {"InnerNul", kString, {'a', 0, 'b'}},
      {"Empty", kString, {}},
      {"Full", -1, {1, 2}},
      {"Eleven", 0xb, {}},
  };
  const std::string text = regedit4::Format({{"HKEY_CURRENT_USER\\K", values}});
  const auto parsed = regedit4::Parse(text);
  ASSERT_EQ(parsed.size(), 1u);
  // The count comes first because the loop below indexes the parsed values, which must also come
  // back in their written order.
  ASSERT_EQ(parsed[0].values.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(parsed[0].values[i].name, values[i].name);
    EXPECT_EQ(parsed[0].values[i].type, values[i].type) << values[i].name;
    EXPECT_EQ(parsed[0].values[i].data, values[i].data) << values[i].name << " in\n" << text;
  }
}

TEST(Regedit4Codec, LongHexDataIsContinuedAndReadBack) {
  regedit4::Section section{"HKEY_CURRENT_USER\\K", {}};
  std::vector<std::uint8_t> data(100, 0xab);
  section.values.push_back({"Blob", static_cast<int>(SettingsValueType::Binary), data});
  std::string text = regedit4::Format({section});
  // 100 bytes as "ab," take some 300 characters, so the data is broken after a comma with a
  // backslash, and the next line begins with two blanks.
  EXPECT_NE(text.find(",\\\r\n  ab"), std::string::npos) << text;
  auto parsed = regedit4::Parse(text);
  ASSERT_EQ(parsed.size(), 1u);
  ASSERT_EQ(parsed[0].values.size(), 1u);
  // Joining the lines again must neither lose nor double a byte at a break.
  EXPECT_EQ(parsed[0].values[0].data, data);
}

}  // namespace
}  // namespace vandrel
