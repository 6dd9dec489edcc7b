#include <gtest/gtest.h>

#include "platform/tables/FieldDataLink.h"
#include "tests/platform/tables/NotifyingDataset.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

using test::People;

TEST(FieldDataLinkTest, TextAlignmentLabelAndChangeNotice) {
  People data;
  DataSource source(&data);
  FieldDataLink link;
  int changes = 0;
  link.OnDataChange = [&] { ++changes; };
  link.SetDataSource(&source);
  link.SetFieldName("seat");  // names compare without case
  EXPECT_EQ(changes, 2);
  data.First();
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(link.DisplayText(), "12");
  EXPECT_EQ(link.DisplayLabel(), "Seat");
  EXPECT_EQ(link.Alignment(), FieldAlignment::Right);
  data.Next();
  EXPECT_EQ(link.DisplayText(), "7");

  struct Case {
    FieldType type;
    FieldAlignment alignment;
  } cases[] = {{FieldType::String, FieldAlignment::Left},   {FieldType::SmallInt, FieldAlignment::Right},
               {FieldType::Integer, FieldAlignment::Right}, {FieldType::AutoInc, FieldAlignment::Right},
               {FieldType::Float, FieldAlignment::Right},   {FieldType::Currency, FieldAlignment::Right},
               {FieldType::Boolean, FieldAlignment::Left},  {FieldType::Date, FieldAlignment::Left},
               {FieldType::Time, FieldAlignment::Left},     {FieldType::Memo, FieldAlignment::Left}};
  for (const Case& c : cases) EXPECT_EQ(FieldDataLink::AlignmentOf(c.type), c.alignment) << static_cast<int>(c.type);
}

TEST(FieldDataLinkTest, NoFieldReadsEmpty) {
  People data;
  data.First();
  FieldDataLink link;
  link.SetFieldName("Name");
  EXPECT_FALSE(link.HasField());  // no source
  EXPECT_EQ(link.DisplayText(), "");
  EXPECT_EQ(link.Alignment(), FieldAlignment::Left);
  EXPECT_EQ(link.DisplayLabel(), "");
  int changes = 0;
  link.OnDataChange = [&] { ++changes; };
  {
    DataSource source(&data);
    link.SetDataSource(&source);
    EXPECT_EQ(link.DisplayText(), "Ann");
    link.SetFieldName("Missing");
    EXPECT_FALSE(link.HasField());
    EXPECT_EQ(link.DisplayText(), "");
    EXPECT_FALSE(link.Value().isValid());
    link.SetFieldName("Name");
    data.SetActive(false);  // closed under the link
    EXPECT_EQ(link.DisplayText(), "");
    data.SetActive(true);
    changes = 0;
  }
  // The source went: the link forgets it and says so.
  EXPECT_EQ(link.GetDataSource(), nullptr);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(link.DisplayText(), "");
  // Not a table: nothing to edit.
  DataSource again(&data);
  link.SetDataSource(&again);
  EXPECT_FALSE(link.Edit());
  EXPECT_FALSE(link.SetValue(QString("Zed")));
  EXPECT_FALSE(link.Post());
}

// Ann (3) and Bob (4) in a Person table, Ann's row current, and a link on
// the Score field through a source over the table.
struct LinkedPersons {
  std::filesystem::path folder = test::PersonFolder();
  TableSession session;
  Table table{session};
  DataSource source{&table};
  FieldDataLink link;
  LinkedPersons() {
    test::OpenPersons(table, folder, "byName");
    test::AddPerson(table, "Ann", 3);
    test::AddPerson(table, "Bob", 4);
    table.First();
    link.SetDataSource(&source);
    link.SetFieldName("Score");
  }
};

TEST(FieldDataLinkTest, EditsAndPostsThroughTable) {
  LinkedPersons persons;
  Table& table = persons.table;
  DataSource& source = persons.source;
  FieldDataLink& link = persons.link;
  int changes = 0;
  link.OnDataChange = [&] { ++changes; };
  EXPECT_EQ(link.DisplayText(), "3");

  ASSERT_TRUE(link.SetValue(9)) << link.LastError().toStdString();
  EXPECT_TRUE(link.Editing());
  ASSERT_TRUE(link.Post());
  EXPECT_FALSE(link.Editing());
  EXPECT_EQ(test::Walk(table), "Ann:9 Bob:4");
  EXPECT_GT(changes, 0);

  // A refused value leaves the row as it was and keeps the reason.
  table.First();
  link.SetFieldName("Name");
  ASSERT_TRUE(link.SetValue(QString()));
  EXPECT_FALSE(link.Post());  // Name is required: refused
  EXPECT_NE(link.LastError().toStdString().find("Name"), std::string::npos) << link.LastError().toStdString();
  EXPECT_FALSE(link.Editing());
  EXPECT_EQ(test::Walk(table), "Ann:9 Bob:4");

  // A source that does not edit on its own refuses.
  table.First();
  source.AutoEdit = false;
  EXPECT_FALSE(link.Edit());
  EXPECT_FALSE(link.LastError().isEmpty());
  source.AutoEdit = true;
  source.SetEnabled(false);
  EXPECT_FALSE(link.Edit());
}

TEST(FieldDataLinkTest, APostFirstTakesWhatTheControlsHold) {
  LinkedPersons persons;
  Table& table = persons.table;
  FieldDataLink& link = persons.link;
  QVariant pending;  // what a control holds, not yet written
  int asked = 0;
  link.OnUpdateData = [&] {
    ++asked;
    if (pending.isValid()) link.SetValue(pending);
    pending = QVariant();
  };

  // Post, the implicit post of a move and FlushBuffers each ask first;
  // also while controls are disabled.
  ASSERT_TRUE(link.Edit());
  pending = 8;
  table.Post();
  EXPECT_EQ(test::Walk(table), "Ann:8 Bob:4");
  table.First();
  ASSERT_TRUE(link.Edit());
  pending = 7;
  table.DisableControls();
  table.Next();
  table.EnableControls();
  EXPECT_EQ(test::Walk(table), "Ann:7 Bob:4");
  ASSERT_TRUE(link.Edit());
  pending = 6;
  table.FlushBuffers();
  EXPECT_EQ(test::Walk(table), "Ann:7 Bob:6");
  EXPECT_GE(asked, 3);

  // A control that refuses stops the post with its error; nothing is written.
  table.First();
  ASSERT_TRUE(link.Edit());
  link.OnUpdateData = [] { throw DatabaseError("'x' is not a valid value for field 'Score'"); };
  EXPECT_THROW(table.Post(), DatabaseError);
  EXPECT_EQ(table.GetState(), Table::State::Edit);
  table.Cancel();
  EXPECT_EQ(test::Sqlite(persons.folder / "Person.db", "SELECT Score FROM Person WHERE Name = 'Ann';"), "7\n");
  // Not while browsing.
  asked = 0;
  link.OnUpdateData = [&] { ++asked; };
  table.Next();
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace vandrel
