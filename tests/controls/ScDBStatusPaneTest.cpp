/*
 * Checks that a status pane bound to a DataSource and a field name shows that field's text from
 * the current record. The tests move, edit, close or reopen the table and read the caption again
 * without touching the pane, so each change has to reach it through the DataSource. Every test
 * starts on Ann (3), with Bob (14) next.
 */
#include <gtest/gtest.h>

#include "controls/ScDBStatusPane.h"
#include "platform/tables/DataSource.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

class ScDBStatusPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::PersonFolder();
    test::OpenPersons(table_, folder_, "byName");
    test::AddPerson(table_, "Ann", 3);
    test::AddPerson(table_, "Bob", 14);
    table_.First();
  }
  std::filesystem::path folder_;
  // Declared before table_, which is built from it and so must also be destroyed first.
  TableSession session_;
  Table table_{session_};
};

TEST_F(ScDBStatusPaneTest, FollowsRecordMovesWithTheFieldsTextAndAlignment) {
  DataSource source(&table_, "SeatingDS");
  TScDBStatusPane name, score;
  name.SetDataSource(&source);
  name.SetDataField("Name");
  score.SetDataSource(&source);
  score.SetDataField("Score");
  EXPECT_EQ(name.Caption(), "Ann");
  EXPECT_EQ(name.Alignment(), taLeftJustify);
  EXPECT_EQ(score.Caption(), "3");
  EXPECT_EQ(score.Alignment(), taRightJustify);  // numbers to the right
  EXPECT_EQ(score.Hint(), "Score");
  EXPECT_TRUE(score.ShowHint);

  table_.Next();
  EXPECT_EQ(name.Caption(), "Bob");
  EXPECT_EQ(score.Caption(), "14");
  table_.Edit();
  table_.SetFieldValue("Score", 15);
  table_.Post();
  EXPECT_EQ(score.Caption(), "15");
}

TEST_F(ScDBStatusPaneTest, EmptyWithoutTheFieldAClosedDatasetOrTheSource) {
  DataSource source(&table_);
  TScDBStatusPane pane;
  pane.SetDataSource(&source);
  pane.SetDataField("NoSuchField");
  EXPECT_EQ(pane.Caption(), "");
  pane.SetDataField("Name");
  EXPECT_EQ(pane.Caption(), "Ann");
  table_.Close();
  EXPECT_EQ(pane.Caption(), "");
  // Same folder, so Ann is still stored; the pane finds the field again without another
  // SetDataField.
  test::OpenPersons(table_, folder_, "byName");
  EXPECT_EQ(pane.Caption(), "Ann");
  {
    DataSource other(&table_);
    pane.SetDataSource(&other);
    EXPECT_EQ(pane.Caption(), "Ann");
  }  // the source goes away under the pane
  // A pointer kept past the inner scope would dangle here.
  EXPECT_EQ(pane.GetDataSource(), nullptr);
  EXPECT_EQ(pane.Caption(), "");
}

TEST_F(ScDBStatusPaneTest, SetWhileLoadingAndResolvedAtLoaded) {
  DataSource source(&table_);
  TScDBStatusPane pane;
  pane.BeginLoading();
  // Name before source, the reverse of the other tests: neither takes effect until Loaded.
  pane.SetDataField("Score");
  pane.SetDataSource(&source);
  EXPECT_EQ(pane.Hint(), "");
  pane.Loaded();
  EXPECT_EQ(pane.Hint(), "Score");
  EXPECT_EQ(pane.Caption(), "3");
}

}  // namespace
}  // namespace vandrel
