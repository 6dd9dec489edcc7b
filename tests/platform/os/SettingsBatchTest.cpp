/*
 * Checks that a SettingsBatch holds a store's writes in memory until Commit puts them into the
 * file with one atomic write, and that leaving it without Commit drops them. The fixture's store
 * makes the writes, a second store from Reader shows what the file holds, and a counting fault
 * hook tells how often the file was written. Batches nest: an inner commit hands its writes to the
 * outer batch, and only the outermost commit reaches the file.
 */
#include "platform/os/SettingsBatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/os/AtomicFile.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;
using test::MakeTempFolder;
using test::ReadFileText;

constexpr const char* kKey = "\\Software\\Vandrel\\QVControl";

class SettingsBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_.OpenKey(kKey, true));
    // Gives every test an existing file with one known value. It is written before the hook is
    // set, so it does not count in Writes.
    store_.WriteInteger("Kept", 7);
    // Counts the atomic writes of the settings file. The writer asks the
    // seam at each step of a write (the bytes, the sync, the rename), so a
    // write of another file first tells how many asks make one write.
    const fs::path probe = file_.parent_path() / "probe";
    // The hook injects no fault; it is only used to count. With three asks for the probe, for
    // example, three asks for the settings file make one write and six make two.
    SetFileFaultHook([this, probe](const fs::path& target) {
      if (target == file_) ++asks_;
      if (target == probe) ++asksPerWrite_;
      return FileFault::None;
    });
    ASSERT_FALSE(WriteFileAtomically(probe, "probe"));
    // Writes divides by this figure, so a set-up that counted nothing must stop here.
    ASSERT_GT(asksPerWrite_, 0);
  }
  // The settings file's writes since the set-up.
  int Writes() const { return asks_ / asksPerWrite_; }
  void TearDown() override { SetFileFaultHook({}); }

  // What another process sees.
  std::unique_ptr<SettingsStore> Reader() {
    // A new store has no memory of the batch, so it can only show what is in the file.
    auto reader = std::make_unique<SettingsStore>(file_);
    EXPECT_TRUE(reader->OpenKey(kKey, false));
    return reader;
  }

  // The path is declared before the store because members are initialised in this order and the
  // store is built from it.
  fs::path file_ = MakeTempFolder("batch") / "Vandrel" / "QVControl.reg";
  SettingsStore store_{file_};
  std::atomic<int> asks_{0};
  std::atomic<int> asksPerWrite_{0};
};

TEST_F(SettingsBatchTest, WritesStayInMemoryAndTheCommitWritesTheFileOnce) {
  const std::string before = ReadFileText(file_);
  {
    SettingsBatch batch(store_);
    for (int i = 0; i < 50; ++i) store_.WriteInteger("Value" + std::to_string(i), i);
    store_.WriteString("Text", "first");
    store_.WriteString("text", "second");  // names compare without case
    EXPECT_TRUE(store_.DeleteValue("Kept"));
    // The second delete finds nothing, so it already sees the first one although the file still
    // has the value.
    EXPECT_FALSE(store_.DeleteValue("Kept"));
    ASSERT_TRUE(store_.OpenKey("\\Software\\Vandrel\\QVControl\\Columns", true));
    store_.WriteInteger("Width", 120);
    // The batch belongs to the store, not to the open key: moving to the subkey and back keeps it
    // going, and the reads below need the first key again.
    ASSERT_TRUE(store_.OpenKey(kKey, false));

    // Reads inside the batch see its writes; the file does not have them yet.
    EXPECT_EQ(store_.ReadInteger("Value49"), 49);
    EXPECT_EQ(store_.ReadString("TEXT"), "second");
    EXPECT_FALSE(store_.ValueExists("Kept"));
    EXPECT_TRUE(store_.KeyExists("\\Software\\Vandrel\\QVControl\\Columns"));
    EXPECT_EQ(store_.GetKeyNames(), std::vector<std::string>{"Columns"});
    // 50 numbers and one text; "text" replaced "Text", and "Kept" is deleted.
    EXPECT_EQ(store_.GetValueNames().size(), 51u);
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(ReadFileText(file_), before);
    EXPECT_EQ(Reader()->ReadInteger("Kept"), 7);

    batch.Commit();
    EXPECT_EQ(Writes(), 1);
  }
  auto reader = Reader();
  EXPECT_EQ(reader->ReadInteger("Value0"), 0);
  EXPECT_EQ(reader->ReadInteger("Value49"), 49);
  EXPECT_EQ(reader->ReadString("Text"), "second");
  EXPECT_FALSE(reader->ValueExists("Kept"));
  ASSERT_TRUE(reader->OpenKey("\\Software\\Vandrel\\QVControl\\Columns", false));
  EXPECT_EQ(reader->ReadInteger("Width"), 120);
  // Still one write, so leaving the scope after Commit did not write again.
  EXPECT_EQ(Writes(), 1);
}

TEST_F(SettingsBatchTest, ABatchLeftWithoutCommitWritesNothing) {
  const std::string before = ReadFileText(file_);
  // Left by an exception, and left by the end of its scope.
  EXPECT_THROW(
      {
        SettingsBatch batch(store_);
        store_.WriteInteger("New", 1);
        store_.WriteInteger("Kept", 8);
        throw std::runtime_error("the start-up failed half way");
      },
      std::runtime_error);
  {
    SettingsBatch batch(store_);
    store_.WriteInteger("New", 2);
  }
  // The exception and the plain scope end both drop their writes without touching the file.
  EXPECT_EQ(Writes(), 0);
  EXPECT_EQ(ReadFileText(file_), before);
  // The store reads the file again, and writes go straight to it.
  EXPECT_FALSE(store_.ValueExists("New"));
  EXPECT_EQ(store_.ReadInteger("Kept"), 7);
  store_.WriteInteger("After", 3);
  // One write without a batch reaches the file at once, which shows that neither dropped batch is
  // still holding the store.
  EXPECT_EQ(Writes(), 1);
  EXPECT_EQ(Reader()->ReadInteger("After"), 3);
}

TEST_F(SettingsBatchTest, InnerBatchesJoinTheOuterAndDropOnlyTheirOwnWrites) {
  {
    SettingsBatch outer(store_);
    store_.WriteInteger("Outer", 1);
    {
      SettingsBatch kept(store_);
      store_.WriteInteger("InnerKept", 2);
      kept.Commit();
    }
    {
      SettingsBatch dropped(store_);
      store_.WriteInteger("InnerDropped", 3);
      // Overwrites a value the outer batch holds but the file does not, so dropping it has to
      // bring back the outer 1, not the state of the file.
      store_.WriteInteger("Outer", 99);
      EXPECT_EQ(store_.ReadInteger("Outer"), 99);
    }
    EXPECT_EQ(store_.ReadInteger("Outer"), 1) << "the dropped inner write is gone from the reads";
    EXPECT_FALSE(store_.ValueExists("InnerDropped"));
    EXPECT_EQ(Writes(), 0) << "an inner commit writes nothing";
    outer.Commit();
  }
  EXPECT_EQ(Writes(), 1);
  auto reader = Reader();
  EXPECT_EQ(reader->ReadInteger("Outer"), 1);
  EXPECT_EQ(reader->ReadInteger("InnerKept"), 2);
  EXPECT_FALSE(reader->ValueExists("InnerDropped"));

  // Everything an outer batch holds goes when it is left, committed inner ones included.
  {
    SettingsBatch outer(store_);
    {
      SettingsBatch inner(store_);
      store_.WriteInteger("Lost", 4);
      inner.Commit();
    }
  }
  // The inner commit only moved "Lost" into the outer batch, which was then left without a commit.
  EXPECT_FALSE(Reader()->ValueExists("Lost"));
}

TEST_F(SettingsBatchTest, TheCommitKeepsWhatAnotherProcessWroteMeanwhile) {
  SettingsBatch batch(store_);
  store_.WriteInteger("Mine", 1);
  SettingsStore other(file_);
  ASSERT_TRUE(other.OpenKey(kKey, false));
  // This store has no batch, so its write is in the file before the commit. The commit must add
  // its changes to the file as it now stands; writing the batch's starting copy would lose
  // "Theirs".
  other.WriteInteger("Theirs", 2);
  batch.Commit();
  auto reader = Reader();
  EXPECT_EQ(reader->ReadInteger("Mine"), 1);
  EXPECT_EQ(reader->ReadInteger("Theirs"), 2);
  EXPECT_EQ(reader->ReadInteger("Kept"), 7);
}

TEST_F(SettingsBatchTest, AFailedCommitLeavesTheOldFileAndNamesTheError) {
  const std::string before = ReadFileText(file_);
  // The faults strike at different steps, up to the one just before the rename, and none may leave
  // a partly written file.
  for (FileFault fault : {FileFault::WriteError, FileFault::DiskFull, FileFault::CrashBeforeRename}) {
    SCOPED_TRACE(static_cast<int>(fault));
    {
      SettingsBatch batch(store_);
      for (int i = 0; i < 20; ++i) store_.WriteInteger("Value" + std::to_string(i), i);
      store_.WriteInteger("Kept", 8);
      // Set only after the writes, so that Commit is the call that meets the fault. It replaces
      // the counting hook, so Writes is of no use in this test.
      SetFileFaultHook([&](const fs::path&) { return fault; });
      try {
        batch.Commit();
        ADD_FAILURE() << "the commit must report the failed write";
      } catch (const SettingsError& e) {
        EXPECT_EQ(e.kind(), SettingsError::Kind::Io);
        EXPECT_NE(std::string(e.what()).find(file_.string()), std::string::npos) << e.what();
      }
      // Cleared while the batch still exists, so its end and the reads after it run without a
      // fault.
      SetFileFaultHook({});
    }
    EXPECT_EQ(ReadFileText(file_), before);
    // The batch is over: the store reads the old file again.
    EXPECT_EQ(store_.ReadInteger("Kept"), 7);
    EXPECT_FALSE(store_.ValueExists("Value0"));
  }
  // The store has to be usable after three failed commits, with no batch left to catch this write.
  store_.WriteInteger("Kept", 9);
  EXPECT_EQ(Reader()->ReadInteger("Kept"), 9);
}

TEST_F(SettingsBatchTest, ADamagedFileRefusesTheBatch) {
  test::WriteFileText(file_, "no settings here\n");
  // The store read a good file in the set-up, so the error shows that the batch looks at the file
  // again when it begins. A refusal at this point comes before any write could replace the damaged
  // text.
  EXPECT_THROW(SettingsBatch batch(store_), SettingsError);
  EXPECT_EQ(ReadFileText(file_), "no settings here\n");
}

}  // namespace
}  // namespace vandrel
