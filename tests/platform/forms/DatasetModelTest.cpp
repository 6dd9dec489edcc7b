/*
 * Checks the item model that presents a dataset to a Qt view: its columns and titles, its resets
 * when a table changes, edits written through it, and moves of the dataset's current row. The
 * model works on a dataset given by pointer, so the tests declare the dataset first and it
 * outlives the model. The same model runs over a MemoryDataset and over a Table opened on a
 * database file.
 */
#include <gtest/gtest.h>

#include <QTime>

#include "platform/forms/DatasetModel.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

TEST(DatasetModelTest, ShowsAMemoryDatasetWithChosenColumnsAndTitles) {
  MemoryDataset data({{"Seat", FieldType::Integer}, {"Name", FieldType::String, 30}, {"Time", FieldType::Time}});
  data.AppendRow({3, "Ann", QTime(0, 1, 30)});
  // Null values are shown as empty text, as the check of row 1, column 1 tells.
  data.AppendRow({7, QVariant(), QVariant()});
  DatasetModel model(&data);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.data(model.index(0, 2)).toString(), "00:01:30");
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), "");
  // The list sets both choice and order. "Nope" is no field and is left out, so two columns remain
  // and Seat moves from column 0 to column 1.
  model.SetColumns({"Name", "Seat", "Nope"});
  model.SetColumnTitle("Seat", "Seat number");
  EXPECT_EQ(model.columnCount(), 2);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Name");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Seat number");
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), "7");
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

TEST(DatasetModelTest, FollowsATableAndEditsThroughIt) {
  auto folder = test::PersonFolder();
  TableSession session;
  Table table(session);
  table.SetDatabaseName(folder);
  table.SetTableName("Person.db");
  // Rows come in name order, so "a", added after "b", is shown as row 0.
  table.SetIndexName("byName");
  table.Open();
  DatasetModel model(&table);
  model.SetColumns({"Name", "Score"});
  model.SetEditable(true);
  int resets = 0;
  // Connected after SetColumns and SetEditable, so only resets caused by the table are counted.
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
  test::AddPerson(table, "b", 2);
  test::AddPerson(table, "a", 1);
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "a");

  // While the controls are disabled the five additions raise no reset; enabling them raises a
  // single one, so resets goes from 2 to 3 and the rows from 2 to 7.
  table.DisableControls();
  for (int i = 0; i < 5; ++i) test::AddPerson(table, QString("c%1").arg(i), i);
  EXPECT_EQ(resets, 2);
  table.EnableControls();
  EXPECT_EQ(resets, 3);
  EXPECT_EQ(model.rowCount(), 7);

  // Row 1 is "b" and column 1 its Score. The query below reads the file itself, so the edit must
  // have been written and not just held in the model.
  ASSERT_TRUE(model.setData(model.index(1, 1), 20));
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), "20");
  EXPECT_EQ(test::Sqlite(folder / "Person.db", "SELECT Score FROM Person WHERE Name='b'"), "20\n");
  // A refused edit leaves the table as it was and keeps the reason.
  EXPECT_FALSE(model.setData(model.index(1, 0), QString()));
  EXPECT_NE(model.LastError().indexOf("must have a value"), -1);
  // Back in Browse: the refused edit is not left open on the table.
  EXPECT_EQ(table.GetState(), Table::State::Browse);
  EXPECT_EQ(model.data(model.index(1, 0)).toString(), "b");
  table.Close();
  EXPECT_EQ(model.rowCount(), 0);
}

// A view's jump to a far row is one scroll: the rows between are not passed
// through (a data module's scroll handlers write rows). The same for a move
// by bookmark and for a dataset held in memory; a row that is not there
// moves nothing.
TEST(DatasetModelTest, MoveToAFarRowScrollsOnce) {
  auto folder = test::PersonFolder();
  TableSession session;
  Table table(session);
  table.SetDatabaseName(folder);
  table.SetTableName("Person.db");
  table.SetIndexName("byScore");
  table.Open();
  {
    TableTransaction transaction(session, folder / "Person.db");
    // Scores rise with i, so in the byScore order the zero-based row number equals i: row 400
    // holds 1400.
    for (int i = 0; i < 500; ++i) test::AddPerson(table, QString("n%1").arg(i), 1000 + i);
    transaction.Commit();
  }
  table.First();
  int before = 0;
  std::vector<int> after;
  // The handlers are set after the rows are added and after First, so they count only the moves
  // that follow.
  table.BeforeScroll = [&before](Table&) { ++before; };
  table.AfterScroll = [&after](Table& t) { after.push_back(t.RecNo()); };
  DatasetModel model(&table);

  ASSERT_TRUE(model.MoveToRow(400));
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, std::vector<int>{400});
  EXPECT_EQ(table.FieldByName("Score").toInt(), 1400);

  // The 500 rows are numbered 0 to 499, so 500 is one past the end.
  EXPECT_FALSE(model.MoveToRow(500));
  EXPECT_EQ(before, 1);
  EXPECT_EQ(table.RecNo(), 400);

  table.MoveToRow(10);
  const Bookmark far = table.GetBookmark();
  table.MoveToRow(450);
  // The two moves above raised the handlers too; clearing the records leaves only the jump to the
  // bookmark.
  before = 0;
  after.clear();
  ASSERT_TRUE(table.GotoBookmark(far));
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, std::vector<int>{10});

  MemoryDataset memory({{"N", FieldType::Integer}});
  for (int i = 0; i < 500; ++i) memory.AppendRow({i});
  DatasetModel memoryModel(&memory);
  ASSERT_TRUE(memoryModel.MoveToRow(400));
  EXPECT_EQ(memory.FieldByName("N").toInt(), 400);
  EXPECT_FALSE(memoryModel.MoveToRow(-1));
  EXPECT_FALSE(memoryModel.MoveToRow(500));
  EXPECT_EQ(memory.RecNo(), 400);
}

}  // namespace
}  // namespace vandrel
