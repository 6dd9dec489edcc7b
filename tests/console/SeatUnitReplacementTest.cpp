// Replacing a seat's unit number: the checks before the question and the
// one write, over a real Seating table read back with sqlite3.

#include "console/SeatUnitReplacement.h"

#include <gtest/gtest.h>

#include "database/TableDefinitions.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

// Takes the layout from the program's own table definitions, so these tests run on the same
// columns and indexes the program uses. If no definition has that file name, the test is marked as
// failed and an empty layout comes back.
TableDef SeatingLayout() {
  for (const TableDef& def : tables::DatabaseTables())
    if (def.fileName == "Seating.DB") return def;
  ADD_FAILURE() << "no seating layout";
  return {};
}

// A Seating table on disk, opened by seat number. The order of the members matters: the folder
// with the table is made first, and the table is built on the session, so the session must be
// declared before it and outlives it.
struct Seating {
  std::filesystem::path folder = test::MakeTables({SeatingLayout()}, "seating");
  TableSession session;
  Table table{session};
  Seating() {
    table.SetDatabaseName(folder);
    table.SetTableName("Seating.DB");
    table.SetIndexName("bySeatNumber");
    table.Open();
  }
  // The row's id is read after the Post, while the new row is still the current one. The tests
  // pass this id, not the seat number, to name the row.
  std::int32_t Add(int seat, int unit) {
    table.Append();
    table.SetFieldValue("SeatNumber", seat);
    table.SetFieldValue("DelegateUnitID", unit);
    table.SetFieldValue("CameraPreset", 1);
    table.Post();
    return table.FieldByName("SeatNumberID").toInt();
  }
  // Reads the file with sqlite3 and not through the table, so only what was really stored shows.
  // The sort is by the joined text: "5:1005" comes before "7:1017", but a seat 10 would come
  // before seat 5.
  std::string Units() {
    return test::Sqlite(folder / "Seating.DB", "SELECT SeatNumber || ':' || DelegateUnitID FROM Seating ORDER BY 1");
  }
};

// The lowest number accepted here is 1000, and 999 is refused. The value 2^40 does not fit 32
// bits; cut down to them it would be 0, so it has to be refused at its full width.
TEST(SeatUnitReplacement, RefusesNumbersNoUnitCarriesAndNumbersAnotherSeatHolds) {
  Seating s;
  const std::int32_t five = s.Add(5, 1005);
  s.Add(7, 1017);
  struct Case {
    std::int64_t unit;
    UnitReplacementOutcome outcome;
    std::int32_t otherSeat;
  } cases[] = {
      {999, UnitReplacementOutcome::InvalidUnit, 0},   {0, UnitReplacementOutcome::InvalidUnit, 0},
      {-1005, UnitReplacementOutcome::InvalidUnit, 0}, {std::int64_t{1} << 40, UnitReplacementOutcome::InvalidUnit, 0},
      {1017, UnitReplacementOutcome::UnitInUse, 7},    {1005, UnitReplacementOutcome::Allowed, 0},  // its own number
      {1000, UnitReplacementOutcome::Allowed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    const UnitReplacementResult checked = CheckUnitReplacement(s.table, five, c.unit);
    EXPECT_EQ(checked.Outcome, c.outcome);
    EXPECT_EQ(checked.OtherSeat, c.otherSeat);
    // The write must refuse for the same reasons even when the caller skipped the check. Allowed
    // cases are left out, since a write would change the rows the later cases and the final
    // comparison rely on.
    if (c.outcome != UnitReplacementOutcome::Allowed) {
      EXPECT_EQ(ReplaceSeatUnit(s.table, five, 1005, c.unit).Outcome, c.outcome);
    }
  }
  EXPECT_EQ(s.Units(), "5:1005\n7:1017\n");
}

TEST(SeatUnitReplacement, WritesTheSeatsRowAndKeepsTheTablesPosition) {
  Seating s;
  const std::int32_t five = s.Add(5, 1005);
  s.Add(7, 1017);
  // Puts the table on seat 7 while seat 5 is written, so a write that left the table on the row it
  // changed would show below.
  s.table.Last();
  const UnitReplacementResult result = ReplaceSeatUnit(s.table, five, 1005, 1018);
  EXPECT_EQ(result.Outcome, UnitReplacementOutcome::Replaced);
  EXPECT_EQ(s.Units(), "5:1018\n7:1017\n");
  EXPECT_EQ(s.table.FieldByName("SeatNumber").toInt(), 7);
  EXPECT_EQ(s.table.GetState(), Table::State::Browse);
}

TEST(SeatUnitReplacement, ASeatGoneOrAUnitChangedMeanwhileWritesNothing) {
  Seating s;
  const std::int32_t five = s.Add(5, 1005);
  // The third argument is the unit the caller believes the seat has. The row holds 1005, so 1004
  // stands for a change made meanwhile, and it gives the same outcome as a row id that does not
  // exist.
  EXPECT_EQ(ReplaceSeatUnit(s.table, five, 1004, 1018).Outcome, UnitReplacementOutcome::SeatNotFound);
  EXPECT_EQ(ReplaceSeatUnit(s.table, five + 100, 1005, 1018).Outcome, UnitReplacementOutcome::SeatNotFound);
  EXPECT_EQ(s.Units(), "5:1005\n");
}

TEST(SeatUnitReplacement, APostTheTableRefusesIsCancelledWhole) {
  Seating s;
  const std::int32_t five = s.Add(5, 1005);
  // The exception comes when the edit has already begun. The replacement must turn it into a
  // result with its message and cancel the edit, so that the table is back in Browse and shows
  // 1005 again.
  s.table.BeforePost = [](Table&) { throw DatabaseError("Table is locked"); };
  const UnitReplacementResult result = ReplaceSeatUnit(s.table, five, 1005, 1018);
  EXPECT_EQ(result.Outcome, UnitReplacementOutcome::NotStored);
  EXPECT_EQ(result.Error, "Table is locked");
  EXPECT_EQ(s.table.GetState(), Table::State::Browse);
  EXPECT_EQ(s.table.FieldByName("DelegateUnitID").toInt(), 1005);
  EXPECT_EQ(s.Units(), "5:1005\n");
}

}  // namespace
}  // namespace vandrel
