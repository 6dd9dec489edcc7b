#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/tables/TableEngine.h"
#include "tests/support/tables/TableFixture.h"

// RefreshChanges against the trivially correct model, a full Refresh: random
// writes through another cursor, SQL on the connection, emptying, another
// session and rolled-back transactions; after each step a cursor that reads
// back only what changed shows what a cursor re-reading everything shows, in
// the same order, on the same current row, with working bookmarks.
namespace vandrel {
namespace {
namespace fs = std::filesystem;
using test::AddPerson;
using test::OpenPersons;

// Rows in cursor order with their identities and the current row.
std::string Snapshot(Table& t) {
  std::string out = "current " + std::to_string(t.RecNo()) + ":";
  for (int row = 0; row < t.RecordCount(); ++row)
    out += " " + t.ValueAt(row, t.FieldIndex("Id")).toString().toStdString() + "=" +
           t.ValueAt(row, t.FieldIndex("Name")).toString().toStdString() + "/" +
           t.ValueAt(row, t.FieldIndex("Score")).toString().toStdString() + "/" +
           t.ValueAt(row, t.FieldIndex("Tag")).toString().toStdString();
  return out;
}

TEST(TableRefreshTest, ReadingBackOnlyWhatChangedMatchesReadingEverything) {
  const fs::path folder = test::PersonFolder();
  TableSession session, other;
  Table writer(session), quick(session), full(session), outside(other);
  for (Table* t : {&quick, &full}) {
    t->AddCalculatedField({"Tag", FieldType::String, 20});
    t->OnCalcFields = [](Table& row) { row.SetFieldValue("Tag", row.FieldByName("Name").toString() + "!"); };
    // Only even scores, and no name starting with 'x'.
    t->OnFilterRecord = [](Table& row) {
      return row.FieldByName("Score").toInt() % 2 == 0 && !row.FieldByName("Name").toString().startsWith('x');
    };
  }
  OpenPersons(writer, folder);
  OpenPersons(quick, folder, "byScoreName");
  OpenPersons(full, folder, "byScoreName");
  OpenPersons(outside, folder);
  quick.SetFiltered(true);
  full.SetFiltered(true);
  std::mt19937 random(5);
  auto name = [&] { return QString("%1%2").arg(QChar('a' + int(random() % 26))).arg(random() % 100); };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const unsigned what = random() % 100;
    if (what < 40 || writer.RecordCount() == 0) {
      AddPerson(writer, name(), int(random() % 50));
    } else if (what < 65) {
      writer.MoveToRow(int(random() % unsigned(writer.RecordCount())));
      writer.Edit();
      if (random() % 2)
        writer.SetFieldValue("Score", int(random() % 50));
      else
        writer.SetFieldValue("Name", name());
      writer.Post();
    } else if (what < 80) {
      writer.MoveToRow(int(random() % unsigned(writer.RecordCount())));
      writer.Delete();
    } else if (what < 88) {
      // SQL on the session's connection, past every cursor.
      session.Acquire(folder / "Person.db")
          .Exec("UPDATE Person SET Score = Score + 1 WHERE Score % 7 = " + std::to_string(random() % 7));
      session.Release(session.Acquire(folder / "Person.db"));
      session.Release(session.Acquire(folder / "Person.db"));
    } else if (what < 92) {
      // A transaction that rolls back: its rows come back as they were.
      TableTransaction transaction(session, folder / "Person.db");
      AddPerson(writer, name(), 2);
      writer.MoveToRow(0);
      writer.Delete();
    } else if (what < 96) {
      // Another session writes the file.
      outside.Refresh();
      AddPerson(outside, name(), int(random() % 50));
    } else if (what < 98) {
      writer.EmptyTable();
    } else {
      for (int i = 0; i < 30; ++i) AddPerson(writer, name(), int(random() % 50));
    }
    if (quick.RecordCount() > 0) quick.MoveToRow(int(random() % unsigned(quick.RecordCount())));
    if (full.RecordCount() > 0) full.MoveToRow(quick.RecNo());
    const Bookmark quickMark = quick.GetBookmark(), fullMark = full.GetBookmark();
    quick.RefreshChanges();
    full.Refresh();
    writer.Refresh();
    ASSERT_EQ(quick.RecordCount(), full.RecordCount());
    // The current row is kept alike; where it went, both fall back alike.
    if (quick.RecordCount() > 0) full.MoveToRow(quick.RecNo());
    ASSERT_EQ(Snapshot(quick), Snapshot(full));
    // A bookmark leads both to the same row, or fails in both.
    ASSERT_EQ(quick.GotoBookmark(quickMark), full.GotoBookmark(fullMark));
    EXPECT_EQ(quick.RecNo(), full.RecNo());
  }
}

TEST(TableRefreshTest, TheJournalTellsWhenItCannotSay) {
  const fs::path folder = test::PersonFolder();
  TableSession session;
  TableConnection& connection = session.Acquire(folder / "Person.db");
  RowJournal& journal = connection.Journal();
  const std::uint64_t start = journal.Now();
  connection.Exec("INSERT INTO Person (Name) VALUES ('a')");
  connection.Exec("INSERT INTO Person (Name) VALUES ('b')");
  connection.Exec("UPDATE Person SET Score = 1 WHERE Name = 'a'");
  std::vector<std::int64_t> rows;
  ASSERT_TRUE(journal.ChangedSince("main", "Person", start, rows));
  EXPECT_EQ(rows, (std::vector<std::int64_t>{1, 2}));
  const std::uint64_t afterThree = journal.Now();
  EXPECT_TRUE(journal.ChangedSince("main", "Person", afterThree, rows));
  EXPECT_TRUE(rows.empty());
  // Emptied in one step the engine does not report row by row.
  connection.Exec("DELETE FROM Person");
  EXPECT_FALSE(journal.ChangedSince("main", "Person", afterThree, rows));
  const std::uint64_t afterEmpty = journal.Now();
  EXPECT_TRUE(journal.ChangedSince("main", "Person", afterEmpty, rows));
  // More rows than it keeps.
  connection.Exec("BEGIN");
  for (size_t i = 0; i <= RowJournal::kKeptRows; ++i) connection.Exec("INSERT INTO Person (Name) VALUES ('c')");
  connection.Exec("COMMIT");
  EXPECT_FALSE(journal.ChangedSince("main", "Person", afterEmpty, rows));
  session.Release(connection);
}

}  // namespace
}  // namespace vandrel
