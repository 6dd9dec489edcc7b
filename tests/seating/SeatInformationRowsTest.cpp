/*
 * Checks that clearing update marks respects votes changed in the meantime. Rows are read into
 * memory, one vote is then changed in the table, and the clearing gets the old rows with the
 * positions that were drawn. The file is finally queried with SQL, apart from the table class.
 */
#include "seating/SeatInformationRows.h"

#include <gtest/gtest.h>

#include "database/TableDefinitions.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

// Returns an empty path when no definition matches, which the test asserts against before opening
// anything.
fs::path SeatInformationFolder() {
  for (const TableDef& def : tables::WorkTables())
    if (def.fileName == "SeatInformation.DB") return test::MakeTables({def}, "seat-information");
  return {};
}

void AddSeat(Table& t, int seat, int result, int updated, const char* last = "Berg") {
  t.Append();
  t.SetFieldValue("SeatNumber", seat);
  t.SetFieldValue("FirstName", QString("Anna"));
  t.SetFieldValue("LastName", QString(last));
  t.SetFieldValue("IsPresent", 1);
  t.SetFieldValue("DoesVote", 1);
  t.SetFieldValue("VoteWeight", 1.5);
  t.SetFieldValue("VoteResult", result);
  t.SetFieldValue("VoteResultUpdated", updated);
  t.Post();
}

TEST(SeatInformationRowsTest, OnlyRowsStillHoldingTheDrawnResultLoseTheirMark) {
  const fs::path folder = SeatInformationFolder();
  ASSERT_FALSE(folder.empty());
  TableSession session;
  Table t(session);
  t.SetDatabaseName(folder);
  t.SetTableName("SeatInformation.DB");
  t.SetIndexName("bySeatNumber");
  t.Open();
  // Added as 3, 1, 2, so the index has to deliver them as 1, 2, 3.
  AddSeat(t, 3, 3, 1);
  AddSeat(t, 1, 1, 1, "Ahl");
  AddSeat(t, 2, 2, 0);
  t.First();
  const std::vector<VoteTableRow> rows = ReadVoteTableRows(t);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].SeatNumber, 1);
  EXPECT_EQ(rows[0].LastName, "Ahl");
  EXPECT_TRUE(rows[0].IsPresentVoter());
  EXPECT_DOUBLE_EQ(rows[0].VoteWeight, 1.5);
  EXPECT_TRUE(rows[2].VoteResultUpdated);
  EXPECT_EQ(t.RecNo(), 0);

  // Seat 3 changes its vote after the table drew it: its mark stays.
  ASSERT_TRUE(t.Locate("SeatNumber", 3));
  t.Edit();
  t.SetFieldValue("VoteResult", 1);
  t.Post();
  t.First();
  // Positions in rows, not seat numbers: 0 is seat 1, unchanged and cleared; 2 is seat 3, drawn
  // with 3 but now 1, so kept; 7 is past the end and skipped. One mark goes.
  EXPECT_EQ(ClearDrawnUpdateMarks(t, rows, {0, 2, 7}), 1);
  EXPECT_EQ(t.RecNo(), 0);
  EXPECT_EQ(test::Sqlite(folder / "SeatInformation.DB",
                         "SELECT SeatNumber, VoteResult, VoteResultUpdated FROM SeatInformation ORDER BY SeatNumber"),
            "1|1|0\n2|2|0\n3|1|1\n");
  EXPECT_EQ(ClearDrawnUpdateMarks(t, rows, {}), 0);
}

}  // namespace
}  // namespace vandrel
