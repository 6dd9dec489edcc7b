/*
 * Tests the scope guards that put a flag, a table's row, its filter or its notices to the views
 * back when a block ends, be it normally or by an exception. The fixture opens a Person table in
 * name order with four rows of score 1 and stands on cid. The tests change the state inside a
 * block and look at it once the guard's destructor has run.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/tables/RowGuards.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// Counts what the table's views are told.
struct ViewCounter : DatasetObserver {
  int changed = 0;
  int moved = 0;
  void DatasetChanged() override { ++changed; }
  void CurrentRowChanged() override { ++moved; }
};

class RowGuardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OpenPersons(table_, folder_, "byName");
    for (const char* name : {"ann", "bob", "cid", "dan"}) test::AddPerson(table_, name, 1);
    table_.Locate("Name", QString("cid"));
  }
  QString Current() const { return table_.FieldByName("Name").toString(); }

  // Members are destroyed in reverse order, so the table goes before the session it was built on;
  // keep the session declared first.
  fs::path folder_ = test::PersonFolder();
  TableSession session_;
  Table table_{session_};
};

// Both starting values are tried, so a restorer that simply wrote false at the end would fail the
// second round.
TEST_F(RowGuardsTest, FlagRestorerPutsTheFormerValueBackAlsoOnAnError) {
  for (bool before : {false, true}) {
    bool flag = before;
    try {
      FlagRestorer off(flag, !before);
      EXPECT_EQ(flag, !before);
      throw std::runtime_error("step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(flag, before);
  }
}

// The keeper brings the table back to its row after a walk, a pending edit
// and an error; the views hear nothing while it holds and catch up once.
TEST_F(RowGuardsTest, PositionKeeperReturnsToTheRowAndQuietsTheViews) {
  ViewCounter views;
  table_.AddObserver(&views);
  try {
    PositionKeeper keep(table_);
    for (table_.First(); !table_.Eof(); table_.Next()) {
    }
    // The edit is still pending when the exception leaves the block. The keeper has to drop it
    // before going back to cid, because a move would post it.
    table_.Edit();
    table_.SetFieldValue("Score", 9);
    throw std::runtime_error("step failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Current(), "cid");
  EXPECT_EQ(table_.GetState(), Table::State::Browse);
  EXPECT_FALSE(table_.ControlsDisabled());
  EXPECT_EQ(views.changed, 1);
  EXPECT_EQ(views.moved, 0);
  // Four rows of score 1 give 4; a posted 9 would have made it 12.
  EXPECT_EQ(test::Sqlite(folder_ / "Person.db", "SELECT sum(Score) FROM Person"), "4\n");
  // views is a local and the table outlives it, so it has to be taken off the observers before the
  // test ends.
  table_.RemoveObserver(&views);

  // Its row deleted meanwhile: the table stays where the deletion left it.
  {
    PositionKeeper keep(table_);
    table_.Delete();
  }
  // cid is gone, and dan follows it in name order.
  EXPECT_EQ(Current(), "dan");
  EXPECT_FALSE(table_.ControlsDisabled());
}

TEST_F(RowGuardsTest, FilterLifterShowsEveryRowForTheScopeOnly) {
  table_.OnFilterRecord = [](Table& t) { return t.FieldByName("Name").toString() != "bob"; };
  table_.SetFiltered(true);
  EXPECT_EQ(test::Walk(table_), "ann:1 cid:1 dan:1");
  {
    FilterLifter lift(table_);
    EXPECT_FALSE(table_.Filtered());
    EXPECT_EQ(test::Walk(table_), "ann:1 bob:1 cid:1 dan:1");
  }
  EXPECT_TRUE(table_.Filtered());
  EXPECT_EQ(test::Walk(table_), "ann:1 cid:1 dan:1");
  // An unfiltered table stays unfiltered.
  table_.SetFiltered(false);
  { FilterLifter lift(table_); }
  EXPECT_FALSE(table_.Filtered());
}

TEST_F(RowGuardsTest, ControlsOffNestsAndTellsTheViewsOnceAtTheEnd) {
  ViewCounter views;
  table_.AddObserver(&views);
  {
    ControlsOff outer(table_);
    {
      ControlsOff inner(table_);
      test::AddPerson(table_, "eve", 1);
    }
    // The inner scope has ended but the outer one still holds, so eve's row, and fay's after it,
    // reach the views only as part of the single notice at the end.
    EXPECT_TRUE(table_.ControlsDisabled());
    test::AddPerson(table_, "fay", 1);
    EXPECT_EQ(views.changed, 0);
  }
  EXPECT_FALSE(table_.ControlsDisabled());
  EXPECT_EQ(views.changed, 1);
  table_.RemoveObserver(&views);
}

}  // namespace
}  // namespace vandrel
