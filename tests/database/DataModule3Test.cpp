/*
 * Checks how dm3 derives the SeatInformation rows from the seating and delegate tables of dm1 and
 * keeps them in step. Tests fill a DelegateDatabase and call StartRunTimeTables(), which builds
 * rows for the seats already stored; after that, posting or deleting a seat or delegate updates
 * the rows. SeatInfo() runs SQL on the file itself, to read results and to plant run-time values
 * such as votes and battery levels, and Refresh() then brings the open views up to date. The host
 * supplies the seat limit, vote mode and voting filter, and the engine counts the requests to
 * reread the table. Resets and rebuilds are also made to fail, and must then change nothing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/os/AtomicFile.h"
#include "platform/tables/TableEngine.h"
#include "tests/database/DataModuleFixture.h"

namespace vandrel {
namespace {
using test::DelegateDatabase;

// Returns the rows as text, with '|' between columns and a newline after each row. No rows give an
// empty string, whereas an aggregate over no rows still gives one line.
std::string SeatInfo(const DelegateDatabase& db, const std::string& sql) {
  return test::Sqlite(db.dataRoot / "SeatInformation.DB", sql);
}

// The three views lie over the same table but hold their rows separately, so each needs a refresh
// after SQL has changed the file directly.
void Refresh(DelegateDatabase& db) {
  for (Table* t :
       {&db.dm3->SeatInfoWorkTable, &db.dm3->SeatInfoForVoteControlTable, &db.dm3->SeatInfoForBatteryStatusTable})
    t->Refresh();
}

TEST(DataModule3Test, RowsExistForUnitsFromOneThousandOutsideTheAttendanceOnlySeats) {
  struct Case {
    const char* name;
    bool seatsFirst;  // seats stored before the run-time tables open (rebuild) or after (row by row)
    // Seats numbered from this limit upwards get no row; 0 switches the limit off.
    int limit;
    const char* rows;
  };
  // Both ways of filling the table must agree. Seat 5 drops out because unit 999 is below 1000 and
  // seat 7 because it has no unit, while seat 6 with unit 1000 is just inside. Seat 100 is just
  // outside a limit of 100, and seat 99 is the last one within it.
  for (Case c : {Case{"rebuild", true, 100, "6\n99\n"}, Case{"rebuild, no limit", true, 0, "6\n99\n100\n"},
                 Case{"posts", false, 100, "6\n99\n"}, Case{"posts, no limit", false, 0, "6\n99\n100\n"}}) {
    SCOPED_TRACE(c.name);
    DelegateDatabase db;
    db.host.noVoteFrom = c.limit;
    if (!c.seatsFirst) db.StartRunTimeTables();
    for (auto [seat, unit] :
         {std::pair{5, 999}, std::pair{6, 1000}, std::pair{99, 1099}, std::pair{100, 1100}, std::pair{7, 0}})
      db.AddSeat(seat, unit);
    if (c.seatsFirst) db.StartRunTimeTables();
    EXPECT_EQ(SeatInfo(db, "SELECT SeatNumber FROM SeatInformation ORDER BY SeatNumber"), c.rows);
    // A row must also get its SeatInfoID whichever way it was made.
    EXPECT_EQ(SeatInfo(db, "SELECT count(*) FROM SeatInformation s WHERE SeatInfoID IS NULL"), "0\n");
  }
}

TEST(DataModule3Test, DelegatePartComesFromTheDelegateOrIsEmptyWhenHeIsMissing) {
  DelegateDatabase db;
  const std::int32_t ann = db.AddDelegate("Ann", "Lee", 2.5, {}, "Blue");
  Table& d = db.dm1->DelegateTable;
  d.Edit();
  d.SetFieldValue("SpeakingTime", QTime(0, 1, 0));
  d.SetFieldValue("ReplyTime", QTime(0, 0, 30));
  d.SetFieldValue("DelFunction", QString("Chair"));
  d.Post();
  db.dm1->SetDelegatePresent(ann, "Yes");
  db.AddSeat(1, 1001, ann, ann, "Yes");
  db.AddSeat(2, 1002, {}, {}, "Yes");
  // A seat naming a delegate the table no longer holds.
  db.dm1->SeatValidationEnabled = false;
  // Delegate 4711 does not exist, yet the seat names it as occupant and has its voting set to Yes.
  db.AddSeat(3, 1003, 4711, 4711, "Yes");
  db.StartRunTimeTables();
  // Times are stored in tenths of a second, so one minute becomes 600 and thirty seconds 300.
  // Seats 2 and 3 are set to vote but have no delegate to take a weight from, so DoesVote is 0,
  // texts are NULL and numbers 0. The unknown ID 4711 is stored as 0, not carried over.
  EXPECT_EQ(SeatInfo(db,
                     "SELECT SeatNumber, DelegateID, quote(FirstName), quote(LastName), quote(Organisation), "
                     "quote(Function), IsPresent, DoesVote, VoteWeight, SpeakingTime, ReplyTime, CameraPosition, "
                     "AccumulatedSpeakingTime, DUBatteryLevel FROM SeatInformation ORDER BY SeatNumber"),
            std::to_string(1) + "|" + std::to_string(ann) +
                "|'Ann'|'Lee'|'Blue'|'Chair'|1|1|2.5|600|300|1|0|0\n"
                "2|0|NULL|NULL|NULL|NULL|0|0|0.0|0|0|2|0|0\n"
                "3|0|NULL|NULL|NULL|NULL|0|0|0.0|0|0|3|0|0\n");
}

TEST(DataModule3Test, EveryWholeSecondOfADelegateTimeBecomesExactTenths) {
  // Walks through the whole day, because a conversion by way of fractions could be one tenth off
  // at just a few seconds. The last step is 86399, which must give 863990.
  for (int second = 0; second < 86400; ++second)
    ASSERT_EQ(TimeToTenths(QTime::fromMSecsSinceStartOfDay(second * 1000)), second * 10) << second;
  DelegateDatabase db;
  const std::int32_t ann = db.AddDelegate("Ann", "Lee");
  db.AddSeat(1, 1001, ann, ann);
  db.StartRunTimeTables();
  struct Case {
    QTime time;
    const char* tenths;
  };
  // Parts of a tenth are cut off, not rounded: 12:00:00.999 is 432000 tenths plus 9.99 and gives
  // 432009.
  for (Case c : {Case{QTime(0, 0, 1), "10"}, Case{QTime(0, 1, 0), "600"}, Case{QTime(23, 59, 59), "863990"},
                 Case{QTime(12, 0, 0, 999), "432009"}}) {
    SCOPED_TRACE(c.tenths);
    Table& d = db.dm1->DelegateTable;
    ASSERT_TRUE(d.Locate("DelegateID", ann));
    d.Edit();
    d.SetFieldValue("SpeakingTime", c.time);
    // Only the delegate is posted here; the seat's row has to follow through the delegate it
    // names.
    d.Post();
    EXPECT_EQ(SeatInfo(db, "SELECT SpeakingTime FROM SeatInformation"), std::string(c.tenths) + "\n");
  }
}

TEST(DataModule3Test, ChangingAUnitNumberRemovesAndRestoresTheRow) {
  DelegateDatabase db;
  db.host.noVoteFrom = 100;
  db.StartRunTimeTables();
  db.AddSeat(1, 1500);
  db.AddSeat(100, 1600);
  Table& s = db.dm1->SeatingTable;
  struct Step {
    int seat, unit;
    const char* rows;  // "seat:unit" of every row
  };
  // Unit 0 takes the row away, but 999 keeps a row that already exists, although a new seat with
  // unit 999 would get none. Seat 100 lies at the limit and gets no row even with unit 1600. The
  // steps build on each other, so their order matters.
  for (Step step : {Step{1, 0, ""}, Step{1, 1500, "1:1500\n"}, Step{1, 999, "1:999\n"}, Step{1, 1501, "1:1501\n"},
                    Step{100, 0, "1:1501\n"}, Step{100, 1600, "1:1501\n"}}) {
    SCOPED_TRACE(std::to_string(step.seat) + "->" + std::to_string(step.unit));
    ASSERT_TRUE(s.Locate("SeatNumber", step.seat));
    s.Edit();
    s.SetFieldValue("DelegateUnitID", step.unit);
    s.Post();
    EXPECT_EQ(SeatInfo(db, "SELECT SeatNumber || ':' || DelegateUnitID FROM SeatInformation ORDER BY SeatNumber"),
              step.rows);
  }
  // The row went through a unit below 1000 (not present) and its seat does not vote.
  EXPECT_EQ(SeatInfo(db, "SELECT IsPresent, DoesVote FROM SeatInformation"), "0|0\n");
}

TEST(DataModule3Test, AVoteResetLeavesVotersWithoutWeightAlone) {
  DelegateDatabase db;
  for (int seat : {1, 2, 3}) db.AddSeat(seat, 1000 + seat);
  db.StartRunTimeTables();
  // All three seats first get the same cast vote. Then seat 1 alone both votes and has a weight;
  // seat 2 lacks the weight and seat 3 the right to vote.
  SeatInfo(db,
           "UPDATE SeatInformation SET VoteResult = 3, VoteResultString = 'Yes', VoteResultUpdated = 0, "
           "VoteResultReadError = 1, VoteResultManuallyEntered = 1, VoteResultFinalReadDone = 1, "
           "VotingUnitIsInVoteMode = 1, VotingSendVoteMode = 1; "
           "UPDATE SeatInformation SET DoesVote = 1, VoteWeight = 1 WHERE SeatNumber = 1; "
           "UPDATE SeatInformation SET DoesVote = 1, VoteWeight = 0 WHERE SeatNumber = 2; "
           "UPDATE SeatInformation SET DoesVote = 0, VoteWeight = 1 WHERE SeatNumber = 3;");
  Refresh(db);
  const int requests = db.engine.refreshRequests;
  db.dm3->ResetVoteResults();
  // One reset makes one request to the engine, however many seats it changes.
  EXPECT_EQ(db.engine.refreshRequests, requests + 1);
  EXPECT_EQ(SeatInfo(db,
                     "SELECT SeatNumber, VoteResult, VoteResultString, VoteResultUpdated, VoteResultReadError, "
                     "VoteResultManuallyEntered, VoteResultFinalReadDone, VotingUnitIsInVoteMode, VotingSendVoteMode "
                     "FROM SeatInformation ORDER BY SeatNumber"),
            "1|0|- - -|1|0|0|0|0|0\n2|3|Yes|0|1|1|1|1|1\n3|3|Yes|0|1|1|1|1|1\n");
}

// The reset is one write: a failure anywhere in it leaves every seat's result
// as it was (and the views showing that), never some seats reset and others
// not; a commit per seat also held the window for seconds on a busy disk.
TEST(DataModule3Test, AVoteResetWritesEverySeatOrNone) {
  DelegateDatabase db;
  constexpr int kSeats = 40;
  for (int seat = 1; seat <= kSeats; ++seat) db.AddSeat(seat, 1000 + seat);
  db.StartRunTimeTables();
  // Results run through 2, 3, 1 and so on, never 0, so a seat that was reset cannot be mistaken
  // for an untouched one. The read error alternates between odd and even seats.
  SeatInfo(db,
           "UPDATE SeatInformation SET DoesVote = 1, VoteWeight = 1, VoteResult = 1 + SeatNumber % 3, "
           "VoteResultString = 'cast', VoteResultUpdated = 0, VoteResultReadError = SeatNumber % 2");
  Refresh(db);
  const char* query =
      "SELECT group_concat(VoteResult || VoteResultString || VoteResultReadError, ',') FROM "
      "(SELECT * FROM SeatInformation ORDER BY SeatNumber)";
  const std::string before = SeatInfo(db, query);
  // Builds the same text from the view as the query builds from the file; seat 1 reads "2cast1".
  // It relies on the view being sorted by seat number, and it moves the view's current row.
  auto viewed = [&] {
    std::string text;
    Table& t = db.dm3->SeatInfoWorkTable;
    for (t.First(); !t.Eof(); t.Next())
      text += (text.empty() ? "" : ",") + t.FieldByName("VoteResult").toString().toStdString() +
              t.FieldByName("VoteResultString").toString().toStdString() +
              t.FieldByName("VoteResultReadError").toString().toStdString();
    return text + "\n";
  };
  ASSERT_EQ(viewed(), before);

  int failures = 0;
  bool done = false;
  // Each round lets the fault hit one write later, until a reset needs fewer than n writes and
  // succeeds. That covers a failure at each write without knowing their number; the bound of 200
  // only stops an endless loop.
  for (int n = 1; n <= 200 && !done; ++n) {
    int writes = 0;
    SetFileFaultHook([&](const std::filesystem::path& target) {
      // The name is tested by its beginning, so a journal named after the table counts too. The
      // counter stands after the name test and therefore moves only for matching files.
      if (target.filename().string().rfind("SeatInformation", 0) != 0 || ++writes != n) return FileFault::None;
      return FileFault::WriteError;
    });
    try {
      db.dm3->ResetVoteResults();
      done = true;
    } catch (const DatabaseError&) {
      ++failures;
    }
    SetFileFaultHook(nullptr);
    if (done) break;
    // The file and the view are checked separately: a rollback on disk would not help if the view
    // kept showing changed rows.
    ASSERT_EQ(SeatInfo(db, query), before) << "failed at write " << n;
    ASSERT_EQ(viewed(), before) << "failed at write " << n;
  }
  ASSERT_TRUE(done);
  // Without at least one failure the hook never met a write, and the loop would have proved
  // nothing.
  EXPECT_GE(failures, 1);
  const char* reset =
      "SELECT count(*) FROM SeatInformation WHERE VoteResult = 0 AND VoteResultString = '- - -' "
      "AND VoteResultUpdated = 1 AND VoteResultReadError = 0";
  EXPECT_EQ(SeatInfo(db, reset), std::to_string(kSeats) + "\n");

  // A result the engine stored after the views last read the table is reset too.
  SeatInfo(db, "UPDATE SeatInformation SET VoteResult = 3, VoteResultString = 'Yes' WHERE SeatNumber = 7");
  db.dm3->ResetVoteResults();
  EXPECT_EQ(SeatInfo(db, reset), std::to_string(kSeats) + "\n");
}

TEST(DataModule3Test, ARebuildKeepsTheRunTimeValuesOfStayingSeatsAndWaitsForVoteModeToEnd) {
  DelegateDatabase db;
  db.AddSeat(1, 1001);
  db.AddSeat(2, 1002);
  db.StartRunTimeTables();
  SeatInfo(db,
           "UPDATE SeatInformation SET AccumulatedSpeakingTime = 1234, DUBatteryLevel = 77, "
           "BatteryLevelUpdateTime = 46000.5, VoteResult = 2, VoteResultString = 'No', VoteResultReadError = 1");
  Refresh(db);
  // Added after the values were planted, so seat 3 starts with an empty run-time row and shows
  // what a fresh one looks like.
  db.AddSeat(3, 1003);
  // Seat 2 leaves the table behind the data module's back.
  test::Sqlite(db.folder / "Seating.DB", "DELETE FROM Seating WHERE SeatNumber = 2");
  db.dm1->SeatingTable.Refresh();
  const char* query =
      "SELECT SeatNumber, AccumulatedSpeakingTime, DUBatteryLevel, BatteryLevelUpdateTime, quote(VoteResult), "
      "quote(VoteResultString), quote(VoteResultReadError) FROM SeatInformation ORDER BY SeatNumber";
  // Seat 2 is still among these rows, since its deletion bypassed the module and only a rebuild
  // can notice it.
  const std::string before = SeatInfo(db, query);

  db.host.status.SetVoteModeActive(true);
  // During vote mode the rebuild is refused with false, not postponed: the caller has to ask again
  // once the mode has ended.
  EXPECT_FALSE(db.dm3->RebuildSeatInformation());
  EXPECT_EQ(SeatInfo(db, query), before);

  db.host.status.SetVoteModeActive(false);
  const int requests = db.engine.refreshRequests;
  EXPECT_TRUE(db.dm3->RebuildSeatInformation());
  EXPECT_EQ(db.engine.refreshRequests, requests + 1);
  // Seat 1 keeps its values, seat 2 is gone and seat 3 stays new. In a new row the counters are 0,
  // but the vote fields are NULL, which differs from the 0 and '- - -' that a reset writes.
  EXPECT_EQ(SeatInfo(db, query), "1|1234|77|46000.5|2|'No'|1\n3|0|0|0.0|NULL|NULL|NULL\n");
}

// A battery reading belongs to the unit that gave it: a seat given another
// unit (by the seat list or a rebuild) keeps no reading of the old one,
// and the battery tab's view reads the seats again at every change.
TEST(DataModule3Test, ASeatGivenAnotherUnitKeepsNoReadingOfTheOldOne) {
  for (const bool rebuild : {false, true}) {
    SCOPED_TRACE(rebuild ? "rebuild" : "seat list");
    DelegateDatabase db;
    db.AddSeat(1, 1001);
    db.AddSeat(2, 1002);
    db.StartRunTimeTables();
    // The level depends on the seat, 151 and 152, so a reading that ends up at the wrong seat is
    // noticed.
    SeatInfo(db, "UPDATE SeatInformation SET DUBatteryLevel = 150 + SeatNumber, BatteryLevelUpdateTime = 46000.5");
    Refresh(db);
    Table& battery = db.dm3->SeatInfoForBatteryStatusTable;
    ASSERT_TRUE(battery.Locate("DelegateUnitID", 1001));
    Table& s = db.dm1->SeatingTable;
    ASSERT_TRUE(s.Locate("SeatNumber", 1));
    if (rebuild) {
      // Written straight to the file so that no post reaches dm3 and the rebuild alone has to
      // discover the new unit.
      test::Sqlite(db.folder / "Seating.DB", "UPDATE Seating SET DelegateUnitID = 1005 WHERE SeatNumber = 1");
      s.Refresh();
      ASSERT_TRUE(db.dm3->RebuildSeatInformation());
    } else {
      s.Edit();
      s.SetFieldValue("DelegateUnitID", 1005);
      s.Post();
    }
    // Level and time of seat 1 both go back to 0 with the new unit, while seat 2 keeps 152 and its
    // time.
    EXPECT_EQ(SeatInfo(db,
                       "SELECT group_concat(SeatNumber || ':' || DelegateUnitID || ':' || DUBatteryLevel || ':' || "
                       "BatteryLevelUpdateTime, '|') FROM (SELECT * FROM SeatInformation ORDER BY SeatNumber)"),
              "1:1005:0:0.0|2:1002:152:46000.5\n");
    // No Refresh() of the battery view comes before this, so dm3 itself must have brought it up to
    // date.
    EXPECT_FALSE(battery.Locate("DelegateUnitID", 1001)) << "the battery view shows the seat's old unit";
    EXPECT_TRUE(battery.Locate("DelegateUnitID", 1005) && battery.FieldByName("SeatNumber").toInt() == 1 &&
                battery.FieldByName("DUBatteryLevel").toInt() == 0)
        << "the battery view shows no seat with the new unit, or its old reading";
  }
}

// A seat whose unit goes and comes back (a roll call that connects units,
// cancelled, takes every unit away and then puts each back) keeps its
// run-time row: the battery reading only with the same unit.
TEST(DataModule3Test, ASeatWhoseUnitComesBackKeepsItsRunTimeValues) {
  DelegateDatabase db;
  for (int seat = 1; seat <= 3; ++seat) db.AddSeat(seat, 1000 + seat);
  db.StartRunTimeTables();
  SeatInfo(db,
           "UPDATE SeatInformation SET AccumulatedSpeakingTime = 100 + SeatNumber, DUBatteryLevel = 150 + SeatNumber, "
           "BatteryLevelUpdateTime = 46000.5, VoteResult = 2, VoteResultString = 'No'");
  Refresh(db);
  const char* query =
      "SELECT group_concat(SeatNumber || ':' || DelegateUnitID || ':' || AccumulatedSpeakingTime || ':' || "
      "DUBatteryLevel || ':' || BatteryLevelUpdateTime || ':' || ifnull(VoteResult, '-') || ':' || "
      "ifnull(VoteResultString, '-'), '|') FROM (SELECT * FROM SeatInformation ORDER BY SeatNumber)";
  Table& s = db.dm1->SeatingTable;
  // Posts through the seating table, so dm3 is told of the change. A failed ASSERT leaves only the
  // lambda, not the test.
  auto setUnit = [&](int seat, int unit) {
    ASSERT_TRUE(s.Locate("SeatNumber", seat));
    s.Edit();
    s.SetFieldValue("DelegateUnitID", unit);
    s.Post();
  };
  for (int seat = 1; seat <= 3; ++seat) setUnit(seat, 0);
  // The table is empty now; group_concat over no rows yields one empty line, hence the newline.
  EXPECT_EQ(SeatInfo(db, query), "\n");
  setUnit(1, 1001);
  setUnit(2, 1002);
  setUnit(3, 1009);  // another unit: no reading of the old one
  // Speaking time and vote belong to the seat and come back in all three rows. The battery reading
  // returns only where the unit is the same, so seat 3 with unit 1009 shows 0.
  EXPECT_EQ(SeatInfo(db, query), "1:1001:101:151:46000.5:2:No|2:1002:102:152:46000.5:2:No|3:1009:103:0:0.0:2:No\n");

  // A rebuild forgets what was set aside: a unit back after it starts anew.
  setUnit(2, 0);
  // Runs while seat 2 has no unit, so its values exist only in what was set aside.
  ASSERT_TRUE(db.dm3->RebuildSeatInformation());
  setUnit(2, 1002);
  // Seat 2 comes back as a new row, with zeros and no vote. Seats 1 and 3 had rows during the
  // rebuild and keep their values.
  EXPECT_EQ(SeatInfo(db, query), "1:1001:101:151:46000.5:2:No|2:1002:0:0:0.0:-:-|3:1009:103:0:0.0:2:No\n");
}

// A rebuild that fails (here the disk fills while it writes) leaves the
// table as it was, and every view shows those rows, not the half-written ones.
TEST(DataModule3Test, AFailedRebuildLeavesTheViewsShowingTheOldRows) {
  for (FileFault fault : {FileFault::DiskFull, FileFault::WriteError}) {
    SCOPED_TRACE(static_cast<int>(fault));
    DelegateDatabase db;
    for (int seat : {1, 2, 3, 4}) db.AddSeat(seat, 1000 + seat);
    db.StartRunTimeTables();
    // Seat 2 leaves the table behind the data module's back: a rebuild
    // would drop its row.
    test::Sqlite(db.folder / "Seating.DB", "DELETE FROM Seating WHERE SeatNumber = 2");
    db.dm1->SeatingTable.Refresh();
    const std::string before = SeatInfo(db, "SELECT SeatNumber FROM SeatInformation ORDER BY 1");
    ASSERT_EQ(before, "1\n2\n3\n4\n");
    // Here each write to a file whose name begins like the table's fails, until the hook is
    // removed.
    SetFileFaultHook([&](const std::filesystem::path& target) {
      return target.filename().string().rfind("SeatInformation", 0) == 0 ? fault : FileFault::None;
    });
    EXPECT_ANY_THROW(db.dm3->RebuildSeatInformation());
    SetFileFaultHook({});
    EXPECT_EQ(SeatInfo(db, "SELECT SeatNumber FROM SeatInformation ORDER BY 1"), before);
    Table& view = db.dm3->SeatInfoWorkTable;
    std::string rows;
    // Reads the rows as the view holds them, with no Refresh() before, so a view still showing the
    // abandoned rebuild would be caught.
    for (int row = 0; row < view.RecordCount(); ++row)
      rows += view.ValueAt(row, view.FieldIndex("SeatNumber")).toString().toStdString() + "\n";
    EXPECT_EQ(rows, before);
    // The next rebuild on a disk with room drops the seat.
    EXPECT_TRUE(db.dm3->RebuildSeatInformation());
    EXPECT_EQ(SeatInfo(db, "SELECT SeatNumber FROM SeatInformation ORDER BY 1"), "1\n3\n4\n");
  }
}

TEST(DataModule3Test, EveryChangeAsksTheEngineToRereadTheTable) {
  DelegateDatabase db;
  const std::int32_t ann = db.AddDelegate("Ann", "Lee");
  db.AddSeat(1, 1001, ann, ann);
  db.StartRunTimeTables();
  Table& seats = db.dm1->SeatingTable;
  Table& delegates = db.dm1->DelegateTable;
  struct Step {
    const char* name;
    std::function<void()> change;
    const char* row;  // the seat-1 row afterwards: DelegateID, LastName, DoesVote
  };
  // The steps run in this order on one seat, each starting from the row the last one left. After
  // the delegate is deleted the row stays with DelegateID 0 and no vote, which is why the reset
  // and the rebuild expect the same text.
  const std::vector<Step> steps{
      {"seat posted",
       [&] {
         seats.Edit();
         seats.SetFieldValue("Voting", QString("Yes"));
         seats.Post();
       },
       "1|Lee|1"},
      {"delegate posted",
       [&] {
         ASSERT_TRUE(delegates.Locate("DelegateID", ann));
         delegates.Edit();
         delegates.SetFieldValue("LastName", QString("Low"));
         delegates.Post();
       },
       "1|Low|1"},
      {"delegate deleted",
       [&] {
         ASSERT_TRUE(delegates.Locate("DelegateID", ann));
         delegates.Delete();
       },
       "0||0"},
      {"vote reset", [&] { db.dm3->ResetVoteResults(); }, "0||0"},
      {"rebuild", [&] { db.dm3->RebuildSeatInformation(); }, "0||0"},
      {"seat deleted",
       [&] {
         ASSERT_TRUE(seats.Locate("SeatNumber", 1));
         seats.Delete();
       },
       ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const int before = db.engine.refreshRequests;
    step.change();
    // At least one request is enough, since a single change may lead to several.
    EXPECT_GE(db.engine.refreshRequests, before + 1);
    std::string row = SeatInfo(db, "SELECT DelegateID, LastName, DoesVote FROM SeatInformation");
    // An empty expectation means the row is gone, and SeatInfo() then returns no newline either.
    EXPECT_EQ(row, *step.row ? std::string(step.row) + "\n" : "");
  }
}

TEST(DataModule3Test, ASeatPostedThroughTheLookUpViewUpdatesItsOwnRow) {
  DelegateDatabase db;
  db.AddSeat(1, 1001);
  db.AddSeat(2, 1002);
  db.StartRunTimeTables();
  // The main seating table is left on seat 1 while seat 2 is posted through the other view. An
  // update that took its values from the main table's current row would change the wrong seat.
  ASSERT_TRUE(db.dm1->SeatingTable.Locate("SeatNumber", 1));
  Table& search = db.dm1->SeatingSearchTable;
  ASSERT_TRUE(search.Locate("SeatNumber", 2));
  search.Edit();
  search.SetFieldValue("CameraPreset", 9);
  search.SetFieldValue("DelegateUnitID", 1500);
  search.Post();
  EXPECT_EQ(SeatInfo(db, "SELECT SeatNumber, DelegateUnitID, CameraPosition FROM SeatInformation ORDER BY 1"),
            "1|1001|1\n2|1500|9\n");
}

TEST(DataModule3Test, TheVoteControlViewShowsTheChosenKindOfVoter) {
  DelegateDatabase db;
  for (int seat : {1, 2, 3, 4}) db.AddSeat(seat, 1000 + seat);
  db.StartRunTimeTables();
  // seat: IsPresent, DoesVote, VoteWeight, VoteResultReadError
  SeatInfo(db,
           "UPDATE SeatInformation SET IsPresent = 1, DoesVote = 1, VoteWeight = 1, VoteResultReadError = 1 "
           "WHERE SeatNumber = 1; UPDATE SeatInformation SET IsPresent = 1, DoesVote = 1, VoteWeight = 1, "
           "VoteResultReadError = 0 WHERE SeatNumber = 2; UPDATE SeatInformation SET IsPresent = 0, DoesVote = 1, "
           "VoteWeight = 2, VoteResultReadError = 1 WHERE SeatNumber = 3; UPDATE SeatInformation SET IsPresent = 1, "
           "DoesVote = 1, VoteWeight = 0, VoteResultReadError = 1 WHERE SeatNumber = 4;");
  struct Case {
    int item;
    std::vector<int> seats;
  };
  // Choice 0 shows the voters with a weight, absent ones included; 1 those present with a read
  // error; 2 those present; 3 nobody. Seat 4 appears in none of them, because its weight is 0.
  for (const Case& c : {Case{0, {1, 2, 3}}, Case{1, {1}}, Case{2, {1, 2}}, Case{3, {}}}) {
    SCOPED_TRACE(c.item);
    db.host.votingFilter = c.item;
    Table& view = db.dm3->SeatInfoForVoteControlTable;
    // Comes after the filter is set, so the view picks its rows by the new choice.
    view.Refresh();
    std::vector<int> shown;
    for (view.First(); !view.Eof(); view.Next()) shown.push_back(view.FieldByName("SeatNumber").toInt());
    EXPECT_EQ(shown, c.seats);
  }
}

}  // namespace
}  // namespace vandrel
