// The start's recovery of an unended conference over a log an earlier start
// set aside: one that cannot be opened is named with its folder once, and set
// apart whole where no later start takes it again; the live log is left as
// it was, open in its own folder, its own rows written.

#include "console/UnendedConferenceRecovery.h"

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <fstream>

#include "console/ConferenceBookkeeping.h"
#include "console/FinishedVoteRecovery.h"
#include "engine/Regstri.h"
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

}  // namespace
}  // namespace vandrel
