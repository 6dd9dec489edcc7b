#include <gtest/gtest.h>

#include "platform/tables/RowCopy.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// An older layout of the Person table under another file name: names in
// other case, a column the current layout lacks, and none of its newer ones.
const char* kOldPersons =
    "CREATE TABLE Old (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME VARCHAR(8), score INTEGER, Remark TEXT);"
    "CREATE INDEX byName ON Old(NAME COLLATE NOCASE);"
    "INSERT INTO Old VALUES (5, 'cid', 3, 'r5'), (2, 'Ann', 1, NULL), (9, 'bob', 'x12', 'r9'), (11, 'ANN', NULL, '');";

std::string Persons(const fs::path& folder) {
  return test::Sqlite(folder / "Person.db",
                      "SELECT Id, Name, quote(Score), typeof(Score), quote(Weight) FROM Person ORDER BY Id");
}

// Fields meet by name whatever their case; the target numbers the rows anew
// in the source index's order (as its cursors see it, ties by identity);
// values arrive as the source stored them; a column the target lacks stays
// behind.
TEST(RowCopyTest, CopiesByFieldNameInTheSourceIndexOrder) {
  fs::path folder = test::PersonFolder();
  test::SqlScript(folder / "Old.db", kOldPersons);
  TableSession session;
  RowCopyOptions options;
  options.sourceIndex = "byName";
  std::vector<CopiedIdentity> copied = CopyRows(session, folder / "Old.db", folder / "Person.db", options);

  EXPECT_EQ(Persons(folder),
            "1|Ann|1|integer|NULL\n2|ANN|NULL|null|NULL\n3|bob|'x12'|text|NULL\n4|cid|3|integer|NULL\n");
  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
  for (const CopiedIdentity& c : copied) pairs.emplace_back(c.source, c.target);
  EXPECT_EQ(pairs, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2, 1}, {11, 2}, {9, 3}, {5, 4}}));
  // Without an index (or one the source lacks): row-identity order.
  fs::path second = test::PersonFolder();
  options.sourceIndex = "byNothing";
  CopyRows(session, folder / "Old.db", second / "Person.db", options);
  EXPECT_EQ(
      test::Sqlite(second / "Person.db", "SELECT group_concat(Name, ' ') FROM (SELECT Name FROM Person ORDER BY Id)"),
      "Ann cid bob ANN\n");
}

// The caller sees each row before it is written: it sets fields, leaves rows
// out and orders them; Target reads what will be written.
TEST(RowCopyTest, TheCallerAdjustsLeavesOutAndOrdersRows) {
  fs::path folder = test::PersonFolder();
  test::SqlScript(folder / "Old.db", kOldPersons);
  TableSession session;
  RowCopyOptions options;
  options.adjust = [](RowValues& row) {
    if (row.Source("Remark").isNull()) return false;
    EXPECT_EQ(row.Target("Name"), row.Source("name"));
    EXPECT_TRUE(row.Target("Weight").isNull());
    row.Set("Weight", row.SourceIdentity() * 0.5);
    row.Set("score", QVariant());
    EXPECT_THROW(row.Set("Remark", 1), DatabaseError);  // not a field of the target
    return true;
  };
  options.writeBefore = [](const RowValues& a, const RowValues& b) {
    return a.Target("Weight").toDouble() > b.Target("Weight").toDouble();
  };
  std::vector<CopiedIdentity> copied = CopyRows(session, folder / "Old.db", folder / "Person.db", options);
  EXPECT_EQ(copied.size(), 3u);
  EXPECT_EQ(Persons(folder), "1|ANN|NULL|null|5.5\n2|bob|NULL|null|4.5\n3|cid|NULL|null|2.5\n");
}

// A row the target refuses ends the copy with the target as it was: on its
// own, and inside a caller's transaction, where the caller's earlier change
// survives and commits.
TEST(RowCopyTest, ARefusedRowLeavesTheTargetAsItWas) {
  fs::path folder = test::PersonFolder();
  test::SqlScript(folder / "Old.db", kOldPersons);
  test::SqlScript(folder / "Old.db", "INSERT INTO Old VALUES (20, NULL, 4, 'no name');");  // Name is required
  TableSession session;
  {
    Table persons(session);
    test::OpenPersons(persons, folder);
    test::AddPerson(persons, "first", 1);
  }
  const std::string before = Persons(folder);
  EXPECT_THROW(CopyRows(session, folder / "Old.db", folder / "Person.db"), DatabaseError);
  EXPECT_EQ(Persons(folder), before);

  {
    TableTransaction transaction(session, folder / "Person.db");
    Table persons(session);
    test::OpenPersons(persons, folder);
    test::AddPerson(persons, "second", 2);
    EXPECT_THROW(CopyRows(session, folder / "Old.db", folder / "Person.db"), DatabaseError);
    transaction.Commit();
  }
  EXPECT_EQ(
      test::Sqlite(folder / "Person.db", "SELECT group_concat(Name, ' ') FROM (SELECT Name FROM Person ORDER BY Id)"),
      "first second\n");
  EXPECT_EQ(test::Sqlite(folder / "Person.db", "PRAGMA integrity_check"), "ok\n");
}

// A table rebuilt from a template has the template's table and indexes and
// keeps its rows; a template that does not fit the rows leaves it whole.
TEST(RowCopyTest, RebuildTableReplacesTheLayoutAndKeepsTheRows) {
  fs::path folder = test::MakeTempFolder("rebuild");
  test::SqlScript(folder / "Person.db",
                  "CREATE TABLE Person (Id INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(8), Score INTEGER);"
                  "CREATE INDEX byName ON Person(Name);"
                  "INSERT INTO Person VALUES (7, 'cid', 3), (3, 'ann', 1), (4, NULL, 2);");
  fs::path templates = test::PersonFolder();
  TableSession session;
  const std::string before = test::ReadFileText(folder / "Person.db");
  // The current layout requires a name, which one row lacks.
  EXPECT_THROW(RebuildTable(session, folder / "Person.db", TableTemplate::Open(templates / "Person.db")),
               DatabaseError);
  EXPECT_EQ(test::ReadFileText(folder / "Person.db"), before);

  test::SqlScript(folder / "Person.db", "UPDATE Person SET Name = 'bob' WHERE Id = 4;");
  RowCopyOptions options;
  options.sourceIndex = "byName";
  RebuildTable(session, folder / "Person.db", TableTemplate::Open(templates / "Person.db"), options);
  EXPECT_EQ(test::Sqlite(folder / "Person.db", "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name"),
            test::Sqlite(templates / "Person.db", "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name"));
  EXPECT_EQ(test::Sqlite(folder / "Person.db", "SELECT Id, Name, Score FROM Person ORDER BY Id"),
            "1|ann|1\n2|bob|2\n3|cid|3\n");
  // The table layer reads it as the current layout.
  Table persons(session);
  test::OpenPersons(persons, folder, "byScoreName");
  EXPECT_EQ(persons.FieldCount(), static_cast<int>(test::PersonTable().fields.size()));
  EXPECT_EQ(test::Walk(persons), "ann:1 bob:2 cid:3");
}

// Only the fields a change sets are written, only in the rows it accepts.
TEST(RowCopyTest, UpdateRowsWritesOnlyWhatTheChangeSets) {
  fs::path folder = test::PersonFolder();
  TableSession session;
  {
    Table persons(session);
    test::OpenPersons(persons, folder);
    for (int i = 1; i <= 4; ++i) test::AddPerson(persons, QString("p%1").arg(i), i);
  }
  test::SqlScript(folder / "Person.db", "UPDATE Person SET Weight = 1.5;");
  UpdateRows(session, folder / "Person.db", {"score"}, [](RowValues& row) {
    EXPECT_TRUE(row.Source("Weight").isNull());  // not read
    const qlonglong score = row.Source("Score").toLongLong();
    if (score == 2) return false;
    if (score == 3) return true;  // accepted, nothing set
    row.Set("Score", score * 10);
    return true;
  });
  EXPECT_EQ(test::Sqlite(folder / "Person.db", "SELECT Name, Score, Weight FROM Person ORDER BY Id"),
            "p1|10|1.5\np2|2|1.5\np3|3|1.5\np4|40|1.5\n");
  EXPECT_THROW(UpdateRows(session, folder / "Person.db", {"Nope"}, [](RowValues&) { return true; }), DatabaseError);
}

}  // namespace
}  // namespace vandrel
