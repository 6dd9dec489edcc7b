#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/tables/ScopedEdit.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;
using Mode = ScopedEdit::Mode;

// What the file holds, as an outside reader sees it.
std::string Stored(const fs::path& folder) {
  return test::Sqlite(folder / "Person.db", "SELECT Name, quote(Score) FROM Person ORDER BY Id");
}

// Each way of leaving the scope, for an edit and for an insert: only a
// commit writes, and every other way leaves the row, the file and the
// table's state as they were.
TEST(ScopedEditTest, OnlyACommitWritesAndEveryOtherExitLeavesTheRowAsItWas) {
  enum class Exit { Commit, Leave, Throw };
  struct Case {
    Mode mode;
    Exit exit;
    const char* rows;  // in the file afterwards
  };
  const std::vector<Case> cases = {
      {Mode::Edit, Exit::Commit, "ann|7\nbob|2\n"},  {Mode::Edit, Exit::Leave, "ann|1\nbob|2\n"},
      {Mode::Edit, Exit::Throw, "ann|1\nbob|2\n"},   {Mode::Insert, Exit::Commit, "ann|1\nbob|2\ncid|7\n"},
      {Mode::Insert, Exit::Leave, "ann|1\nbob|2\n"}, {Mode::Insert, Exit::Throw, "ann|1\nbob|2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.mode == Mode::Edit ? "edit " : "insert ") << static_cast<int>(c.exit));
    fs::path folder = test::PersonFolder();
    TableSession session;
    Table table(session);
    test::OpenPersons(table, folder, "byName");
    test::AddPerson(table, "ann", 1);
    test::AddPerson(table, "bob", 2);
    table.First();
    int cancels = 0;
    table.AfterCancel = [&cancels](Table&) { ++cancels; };
    try {
      ScopedEdit edit(table, c.mode);
      EXPECT_EQ(table.GetState(), c.mode == Mode::Edit ? Table::State::Edit : Table::State::Insert);
      if (c.mode == Mode::Insert) table.SetFieldValue("Name", QString("cid"));
      table.SetFieldValue("Score", 7);
      if (c.exit == Exit::Throw) throw std::runtime_error("a step after the first value failed");
      if (c.exit == Exit::Commit) edit.Commit();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(table.GetState(), Table::State::Browse);
    EXPECT_EQ(cancels, c.exit == Exit::Commit ? 0 : 1);
    EXPECT_EQ(Stored(folder), c.rows);
    if (c.mode == Mode::Edit) {
      EXPECT_EQ(table.FieldByName("Name").toString(), "ann");
      EXPECT_EQ(table.FieldByName("Score").toInt(), c.exit == Exit::Commit ? 7 : 1);
    }
    EXPECT_EQ(test::Walk(table), c.exit == Exit::Commit && c.mode == Mode::Insert ? "ann:1 bob:2 cid:7"
                                 : c.exit == Exit::Commit                         ? "ann:7 bob:2"
                                                                                  : "ann:1 bob:2");
  }
}

// A post the table refuses throws out of Commit; the scope then cancels, so
// the table is not left in the middle of an edit that the next move would
// try to post again.
TEST(ScopedEditTest, ARefusedPostIsCancelledWhenTheScopeEnds) {
  fs::path folder = test::PersonFolder();
  TableSession session;
  Table table(session);
  test::OpenPersons(table, folder);
  test::AddPerson(table, "ann", 1);
  for (Mode mode : {Mode::Edit, Mode::Insert}) {
    try {
      ScopedEdit edit(table, mode);
      table.SetFieldValue("Name", QVariant());  // required
      edit.Commit();
      ADD_FAILURE() << "posted";
    } catch (const DatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find("must have a value"), std::string::npos);
    }
    EXPECT_EQ(table.GetState(), Table::State::Browse);
    EXPECT_EQ(table.FieldByName("Name").toString(), "ann");
  }
  // A handler that aborts the post silently: the same.
  table.BeforePost = [](Table&) { throw DatabaseAbort(); };
  EXPECT_THROW(
      {
        ScopedEdit edit(table);
        table.SetFieldValue("Score", 5);
        edit.Commit();
      },
      DatabaseAbort);
  EXPECT_EQ(table.GetState(), Table::State::Browse);
  EXPECT_EQ(Stored(folder), "ann|1\n");
}

}  // namespace
}  // namespace vandrel
