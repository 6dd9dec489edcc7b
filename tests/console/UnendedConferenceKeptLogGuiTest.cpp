// The start's recovery of an unended conference over a log it cannot read.
// One an earlier start set aside that is not a database or is damaged is
// named with its folder once, and set apart whole where no later start takes
// it again; the live log is left as it was, open in its own folder, its own
// rows written. One whose reads the medium refuses, kept or live, is kept for
// the next start.

#include "console/UnendedConferenceRecovery.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <filesystem>
#include <fstream>

#include "console/ConferenceBookkeeping.h"
#include "console/FinishedVoteRecovery.h"
#include "engine/Regstri.h"
#include "platform/os/AtomicFile.h"
#include "tests/database/DataModuleFixture.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

TEST(UnendedConferenceKeptLog, AKeptLogThatCannotBeOpenedIsToldOnceAndSetApartWhole) {
  // The lists' reports read the program's settings.
  std::string error;
  ASSERT_TRUE(OpenSettingsRegistry(test::MakeTempFolder("settings") / "settings.reg", error)) << error;
  struct Closed {
    ~Closed() { CloseSettingsRegistry(); }
  } closed;
  test::DelegateDatabase db;
  const std::int32_t anna = db.AddDelegate("Anna", "Berg");
  db.AddSeat(1, 101, {}, anna);
  ASSERT_TRUE(db.dm1->SetDelegatePresent(anna, db.dm1->PresentYesText));
  db.dm1->SeatingTable.Refresh();
  ASSERT_EQ(ConferenceBookkeeping::LogArrivals(*db.dm1, "09:00:00"), 1);

  // Set aside by an earlier start, and damaged since.
  const fs::path kept = db.folder / "DelegateLog.kept-1";
  fs::create_directories(kept);
  std::ofstream(kept / "DelegateLog.DB") << "not a table file at all, but long enough to be read as one";

  const fs::path personal = test::MakeTempFolder("personal");
  const fs::path emptyLog = test::MakeProgramFolder() / DATABASE_TEMPLATE_FOLDER / "DelegateLog.DB";
  const UnendedConferenceRecovery recovery = RecoverUnendedConference(*db.dm1, personal, emptyLog);

  const fs::path apart = db.folder / "DelegateLog.kept-1.unreadable";
  EXPECT_FALSE(fs::exists(kept)) << "no more taken by a start";
  EXPECT_EQ(test::ReadFileText(apart / "DelegateLog.DB"), "not a table file at all, but long enough to be read as one")
      << "kept whole";
  Table& log = db.dm1->DelegateLogTable;
  EXPECT_TRUE(log.Active());
  EXPECT_EQ(log.DatabaseName(), db.folder) << "the live log back in its own folder";
  ASSERT_TRUE(recovery.found);
  ASSERT_EQ(recovery.conferences.size(), 2u) << "the kept log, told, and the live log's conference";
  EXPECT_TRUE(recovery.conferences.front().Failed());
  const QString message = recovery.Message();
  for (const fs::path& folder : {kept, apart})
    EXPECT_TRUE(message.contains(QString::fromStdString(folder.string()))) << message.toStdString();
  EXPECT_TRUE(message.contains("cannot be read")) << message.toStdString();
  EXPECT_FALSE(recovery.conferences.back().Failed());
  for (const UnendedConferenceRecovery::File& file : recovery.conferences.back().files)
    EXPECT_TRUE(QFileInfo::exists(file.path)) << file.path.toStdString();

  // The next start (after this one's reset) neither tells it again nor
  // touches it.
  db.dm1->EmptyDelegateLog();
  const UnendedConferenceRecovery next = RecoverUnendedConference(*db.dm1, personal, emptyLog);
  EXPECT_FALSE(next.found) << next.Message().toStdString();
  EXPECT_TRUE(fs::exists(apart / "DelegateLog.DB"));
}

// A log whose reads the medium refuses may be read later: one an earlier
// start kept stays kept, and the live one is not emptied but kept as when its
// lists are refused; each is named with the reason, and the next start,
// which can read it, writes its lists. A kept log whose pages are damaged is
// set apart as one that is not a database.
TEST(UnendedConferenceKeptLog, ALogThatMayBeReadLaterIsKeptAndOneDamagedIsSetApart) {
  std::string error;
  ASSERT_TRUE(OpenSettingsRegistry(test::MakeTempFolder("settings") / "settings.reg", error)) << error;
  struct Closed {
    ~Closed() {
      SetReadFaultHook({});
      CloseSettingsRegistry();
    }
  } closed;
  struct Case {
    const char* name;
    bool live;  // the live log's rows; else a log an earlier start kept
    enum { FileRefused, PathRefused, Damaged } spoil;
  };
  const Case cases[] = {
      {"kept log, reads refused", false, Case::PathRefused},
      {"live log, reads refused", true, Case::FileRefused},
      // Even the empty log put in its place cannot be read: the rows are
      // kept all the same, and the log stays closed for this run.
      {"live log, every read of its name refused", true, Case::PathRefused},
      {"kept log damaged", false, Case::Damaged},
  };
  // Each case alone: a failed assertion ends its case, not the others.
  const auto check = [](const Case& c) {
    test::DelegateDatabase db;
    const std::int32_t anna = db.AddDelegate("Anna", "Berg");
    db.AddSeat(1, 101, {}, anna);
    ASSERT_TRUE(db.dm1->SetDelegatePresent(anna, db.dm1->PresentYesText));
    db.dm1->SeatingTable.Refresh();
    ASSERT_EQ(ConferenceBookkeeping::LogArrivals(*db.dm1, "09:00:00"), 1);
    const fs::path kept = db.folder / "DelegateLog.kept-1";
    if (!c.live) {
      fs::create_directories(kept);
      fs::copy_file(db.folder / "DelegateLog.DB", kept / "DelegateLog.DB");
      db.dm1->EmptyDelegateLog();
    }
    const fs::path log = (c.live ? db.folder : kept) / "DelegateLog.DB";
    const std::string rows = test::Sqlite(log, "SELECT DelegateID, EventType FROM DelegateLog");
    ASSERT_EQ(rows, std::to_string(anna) + "|Arrived\n");
    if (c.spoil == Case::PathRefused) SetReadFaultHook([log](const fs::path& target) { return target == log; });
    if (c.spoil == Case::FileRefused) {
      // The reads of the file that lies there now, wherever it goes.
      struct stat file {};
      ASSERT_EQ(::stat(log.c_str(), &file), 0);
      SetReadFaultHook([inode = file.st_ino](const fs::path& target) {
        struct stat st {};
        return ::stat(target.c_str(), &st) == 0 && st.st_ino == inode;
      });
    }
    if (c.spoil == Case::Damaged) {
      std::fstream bytes(log, std::ios::in | std::ios::out | std::ios::binary);
      bytes.seekp(4096);
      bytes << std::string(static_cast<std::size_t>(fs::file_size(log)) - 4096, '\x5a');
    }
    const std::string spoiled = test::ReadFileText(log);

    const fs::path personal = test::MakeTempFolder("personal");
    const fs::path emptyLog = test::MakeProgramFolder() / DATABASE_TEMPLATE_FOLDER / "DelegateLog.DB";
    const UnendedConferenceRecovery recovery = RecoverUnendedConference(*db.dm1, personal, emptyLog);
    ASSERT_TRUE(recovery.found);
    ASSERT_EQ(recovery.conferences.size(), 1u);
    EXPECT_TRUE(recovery.Failed());
    EXPECT_FALSE(recovery.keepLog) << "set aside";
    const std::string message = recovery.Message().toStdString();
    // Named with the folder it was read from, and the one that holds it now.
    EXPECT_NE(message.find("\r\n" + log.parent_path().string() + "\r\n"), std::string::npos) << message;
    const fs::path apart = db.folder / "DelegateLog.kept-1.unreadable";
    if (c.spoil == Case::Damaged) {
      EXPECT_NE(message.find(apart.string()), std::string::npos) << message;
      EXPECT_FALSE(fs::exists(kept));
      EXPECT_EQ(test::ReadFileText(apart / "DelegateLog.DB"), spoiled) << "kept whole";
    } else {
      // Named with the reason, kept whole for the next start; the live log
      // begins again empty.
      EXPECT_NE(message.find("disk I/O error"), std::string::npos) << message;
      EXPECT_NE(message.find("the next start tries again"), std::string::npos) << message;
      EXPECT_NE(message.find("\r\n" + kept.string() + "\r\n"), std::string::npos) << message;
      EXPECT_EQ(test::ReadFileText(kept / "DelegateLog.DB"), spoiled);
      EXPECT_FALSE(fs::exists(apart));
      EXPECT_EQ(test::Sqlite(db.folder / "DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "0\n");
    }
    Table& live = db.dm1->DelegateLogTable;
    EXPECT_EQ(live.Active(), c.spoil != Case::PathRefused || !c.live);
    if (live.Active()) {
      EXPECT_EQ(live.DatabaseName(), db.folder) << "the live log back in its own folder";
    }

    // The next start, whose reads pass: a log kept is written and goes; one
    // set apart is not tried again.
    SetReadFaultHook({});
    if (!live.Active()) live.Open();
    const UnendedConferenceRecovery next = RecoverUnendedConference(*db.dm1, personal, emptyLog);
    EXPECT_EQ(next.found, c.spoil != Case::Damaged) << next.Message().toStdString();
    EXPECT_FALSE(next.Failed()) << next.Message().toStdString();
    EXPECT_FALSE(fs::exists(kept));
    if (next.found) {
      ASSERT_EQ(next.conferences.size(), 1u);
      for (const UnendedConferenceRecovery::File& file : next.conferences.front().files) {
        EXPECT_NE(test::ReadFileText(file.path.toStdString()).find("Berg"), std::string::npos)
            << file.path.toStdString();
      }
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

}  // namespace
}  // namespace vandrel
