// A conference's rows in the delegate log and the group times it hands the
// engine, read back with the sqlite3 program.

#include "console/ConferenceBookkeeping.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "tests/database/DataModuleFixture.h"

namespace vandrel {
namespace {

// Ordering by LogEntryID makes the text follow the order the rows were written, so a test can
// compare the whole log as one string: fields parted by "|", a newline after each row.
std::string Log(const test::DelegateDatabase& db) {
  return db.Db("DelegateLog.DB",
               "SELECT DelegateID, SeatNumber, EventType, EventTime FROM DelegateLog ORDER BY LogEntryID");
}

TEST(ConferenceBookkeeping, ArrivalsAndDeparturesAreLoggedOnlyForPresentSeats) {
  test::DelegateDatabase db;
  const std::int32_t anna = db.AddDelegate("Anna", "Berg");
  const std::int32_t carl = db.AddDelegate("Carl", "Dahl");
  const std::int32_t eva = db.AddDelegate("Eva", "Falk");
  db.AddSeat(1, 101, {}, anna);
  db.AddSeat(2, 102, {}, carl);
  db.AddSeat(3, 103, {}, eva);
  db.AddSeat(4, 104);  // nobody seated
  ASSERT_TRUE(db.dm1->SetDelegatePresent(anna, db.dm1->PresentYesText));
  ASSERT_TRUE(db.dm1->SetDelegatePresent(eva, db.dm1->PresentYesText));
  // The delegates were marked present after their seats were added, so the seats are read again
  // before the log walks them.
  db.dm1->SeatingTable.Refresh();

  // Only Anna and Eva count: Carl has a seat but was never marked present, and seat 4 has no
  // delegate.
  EXPECT_EQ(ConferenceBookkeeping::LogArrivals(*db.dm1, "09:00:00"), 2);
  int steps = 0;
  // The callback runs for skipped seats too, so four steps go with a result of two rows.
  EXPECT_EQ(ConferenceBookkeeping::LogDepartures(*db.dm1, "11:30:00", [&steps] { ++steps; }), 2);
  EXPECT_EQ(steps, 4) << "one step per seat";
  EXPECT_EQ(Log(db), std::to_string(anna) + "|1|Arrived|09:00:00\n" + std::to_string(eva) + "|3|Arrived|09:00:00\n" +
                         std::to_string(anna) + "|1|Departed|11:30:00\n" + std::to_string(eva) +
                         "|3|Departed|11:30:00\n");
  EXPECT_EQ(db.dm1->SeatingTable.RecNo(), 0) << "the seats end on their first row";
  EXPECT_FALSE(db.dm1->SeatingTable.ControlsDisabled());
}

TEST(ConferenceBookkeeping, TheRowsOfAllSeatsAreWrittenInOneGoOrNone) {
  test::DelegateDatabase db;
  for (int seat = 1; seat <= 3; ++seat) {
    const std::int32_t delegate = db.AddDelegate("Delegate", QString::number(seat));
    db.AddSeat(seat, 100 + seat, {}, delegate);
    ASSERT_TRUE(db.dm1->SetDelegatePresent(delegate, db.dm1->PresentYesText));
  }
  db.dm1->SeatingTable.Refresh();
  // The disk fills once two seats' rows are made: no row stays, none is shown.
  bool full = false;
  int seats = 0;
  // The hook reads full by reference at each file access, so it does nothing until the step
  // callback sets it. The prefix test also catches files whose names merely begin with the log's,
  // while other tables stay writable.
  SetFileFaultHook([&](const std::filesystem::path& path) {
    return full && path.filename().string().rfind("DelegateLog", 0) == 0 ? FileFault::DiskFull : FileFault::None;
  });
  // The first step leaves full false (1 >= 2) and the second sets it, so the failure comes after
  // some rows are made.
  EXPECT_THROW(ConferenceBookkeeping::LogDepartures(*db.dm1, "11:00:00", [&] { full = ++seats >= 2; }), std::exception);
  // The hook refers to this test's locals and must not outlive them; the retry below also needs a
  // working disk.
  SetFileFaultHook({});
  EXPECT_EQ(db.Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "0\n");
  EXPECT_EQ(db.dm1->DelegateLogTable.RecordCount(), 0);
  // Three rows here and in the file show that the failed attempt left nothing behind to be counted
  // twice.
  EXPECT_EQ(ConferenceBookkeeping::LogDepartures(*db.dm1, "11:00:00"), 3);
  EXPECT_EQ(db.Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "3\n");
}

TEST(ConferenceBookkeeping, NoSeatPresentWritesNoRow) {
  test::DelegateDatabase db;
  // Anna is seated but not marked present, so a seat with a delegate is not enough for a row.
  db.AddSeat(1, 101, {}, db.AddDelegate("Anna", "Berg"));
  EXPECT_EQ(ConferenceBookkeeping::LogArrivals(*db.dm1, "09:00:00"), 0);
  EXPECT_EQ(ConferenceBookkeeping::LogDepartures(*db.dm1, "10:00:00"), 0);
  EXPECT_EQ(db.Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "0\n");
}

TEST(ConferenceBookkeeping, OnlyOrganisationsWithAGroupTimeAreHandedOn) {
  test::DelegateDatabase db;
  Table& organisations = db.dm1->OrganisationTable;
  // Beta's zero stands between two real times, so the walk must pass over it and go on to Gamma.
  for (auto [name, minutes] : std::vector<std::pair<const char*, int>>{{"Alpha", 10}, {"Beta", 0}, {"Gamma", 25}}) {
    organisations.Append();
    organisations.SetFieldValue("OrganisationName", QString(name));
    organisations.SetFieldValue("GroupTime", minutes);
    organisations.Post();
  }
  std::vector<std::pair<std::string, int>> added;
  // The result counts the organisations handed on, two of the three rows.
  EXPECT_EQ(ConferenceBookkeeping::LoadGroupTimes(
                organisations,
                [&added](const std::string& name, std::int32_t minutes) { added.emplace_back(name, minutes); }),
            2);
  EXPECT_EQ(added, (std::vector<std::pair<std::string, int>>{{"Alpha", 10}, {"Gamma", 25}}));
}

}  // namespace
}  // namespace vandrel
