/*
 * Checks what a Table cursor promises its callers, from opening, navigation and index order to
 * value conversion, events, lookups and detail rows, on SQLite files made in temporary folders. A
 * Table works through a TableSession: it is given its folder and file name, is opened, and then
 * changes rows by Insert, Append or Edit, followed by SetFieldValue and Post. Many tests run one
 * body over a list of cases, and a trace or message tells which case failed. Where it matters what
 * reached the file, the rows are read past the cursor, by test::Sqlite or through a second
 * session, because a cursor shows its own snapshot.
 */
#include <gtest/gtest.h>

#include <QTime>
#include <fstream>

#include <sqlite3.h>

#include "platform/tables/TableEngine.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;
using test::AddPerson;
using test::OpenPersons;
using test::PersonFolder;
using test::Walk;

TEST(TableTest, OpeningNeverCreatesAndNamesTableAndFile) {
  fs::path folder = test::MakeTempFolder("open");
  test::WriteFileText(folder / "Garbage.db", std::string(4096, 'x'));
  // SQLite itself takes a file of zero bytes for a new, empty database, so refusing this one needs
  // a check that the table is there.
  test::WriteFileText(folder / "Empty.db", "");
  CreateTableFile(folder, TableDef{"Other.db", {{"A", FieldType::Integer}}, {}});
  // A sound SQLite file under the wrong name: it holds the table Other, while its file name asks
  // for Foreign.
  fs::copy_file(folder / "Other.db", folder / "Foreign.db");
  {
    // A table whose data pages were overwritten: the header still reads.
    TableDef damaged = test::PersonTable();
    damaged.fileName = "Damaged.db";
    CreateTableFile(folder, damaged);
    TableSession session;
    Table table(session);
    table.SetDatabaseName(folder);
    table.SetTableName("Damaged.db");
    table.Open();
    {
      // One transaction spares a commit for each of the 300 rows.
      TableTransaction transaction(session, folder / "Damaged.db");
      for (int i = 0; i < 300; ++i) AddPerson(table, QString("n%1").arg(i), i);
      transaction.Commit();
    }
    table.Close();
    std::string bytes = test::ReadFileText(folder / "Damaged.db");
    ASSERT_GT(bytes.size(), 6 * 4096u);
    // Overwriting starts at byte 8192, so the first two pages of 4096 bytes stay as they were. The
    // size check above makes sure that more than four further pages are hit.
    for (size_t i = 2 * 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
    test::WriteFileText(folder / "Damaged.db", bytes);
  }
  struct Case {
    const char* file;
    bool existed;
  };
  for (Case c :
       {Case{"Missing.db", false}, Case{"Garbage.db", true}, Case{"Empty.db", true}, Case{"Foreign.db", true}}) {
    SCOPED_TRACE(c.file);
    // The missing file is not read; its case is judged by existence alone.
    std::string before = c.existed ? test::ReadFileText(folder / c.file) : "";
    TableSession session;
    Table table(session);
    table.SetDatabaseName(folder);
    table.SetTableName(c.file);
    try {
      table.Open();
      ADD_FAILURE() << "opened";
    } catch (const DatabaseError& error) {
      std::string message = error.what();
      // The message must carry both the table's name, which is the file name without its
      // extension, and the full path.
      EXPECT_NE(message.find(fs::path(c.file).stem().string()), std::string::npos) << message;
      EXPECT_NE(message.find((folder / c.file).string()), std::string::npos) << message;
    }
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(fs::exists(folder / c.file), c.existed);
    if (c.existed) {
      // A refused open must leave the bytes alone too, so that a file that is not a table is never
      // turned into one.
      EXPECT_EQ(test::ReadFileText(folder / c.file), before);
    }
  }
  // Nothing but the files put there: no journal, no empty table.
  int files = 0;
  for (auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  // Garbage, Empty, Other, Foreign and Damaged.
  EXPECT_EQ(files, 5);
}

// Every kind of field a table's declaration tells apart reads back as the
// kind it was created with.
TEST(TableTest, EveryKindOfFieldReadsBackAsCreated) {
  // The values are name, type, size and required. Name is the one field with a size and the
  // required mark, so a reader that dropped either would be noticed there.
  const TableDef def{"Kinds.db",
                     {{"Id", FieldType::AutoInc},
                      {"Name", FieldType::String, 12, true},
                      {"Seats", FieldType::SmallInt},
                      {"Count", FieldType::Integer},
                      {"Weight", FieldType::Float},
                      {"Fee", FieldType::Currency},
                      {"Start", FieldType::Time},
                      {"Notes", FieldType::Memo},
                      {"Photo", FieldType::Blob}},
                     {}};
  const fs::path folder = test::MakeTempFolder("kinds");
  CreateTableFile(folder, def);
  TableConnection connection(folder / "Kinds.db", std::chrono::milliseconds(0));
  // An assertion, because the loop below indexes the layout that was read by the positions of the
  // declared one.
  ASSERT_EQ(connection.Layout().fields.size(), def.fields.size());
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& read = connection.Layout().fields[i];
    EXPECT_EQ(read.name, def.fields[i].name);
    EXPECT_EQ(read.type, def.fields[i].type) << read.name;
    EXPECT_EQ(read.size, def.fields[i].size) << read.name;
    EXPECT_EQ(read.required, def.fields[i].required) << read.name;
  }
}

// Eof and Bof tell that a move was tried past an end, not that the cursor stands on the last or
// first row. The expected flags follow from that.
TEST(TableTest, NavigationOnEmptyOneAndThreeRows) {
  struct Step {
    const char* move;
    const char* name;  // "" when the table is empty
    bool eof, bof;
  };
  struct Case {
    std::vector<const char*> names;
    std::vector<Step> steps;
  };
  // In the three-row case the second Next reaches C with eof still false, and the third stays on C
  // and sets it. Prior then goes to B, since the cursor never left C. On an empty table Next
  // clears bof although there is no row, and Prior sets it again.
  std::vector<Case> cases{
      {{}, {{"First", "", true, true}, {"Next", "", true, false}, {"Prior", "", true, true}, {"Last", "", true, true}}},
      {{"A"},
       {{"First", "A", false, true},
        {"Next", "A", true, false},
        {"Next", "A", true, false},
        {"Prior", "A", false, true},
        {"Last", "A", true, false}}},
      {{"A", "B", "C"},
       {{"First", "A", false, true},
        {"Next", "B", false, false},
        {"Next", "C", false, false},
        {"Next", "C", true, false},
        {"Prior", "B", false, false},
        {"Prior", "A", false, false},
        {"Prior", "A", false, true},
        {"Last", "C", true, false},
        {"Prior", "B", false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size());
    TableSession session;
    Table table(session);
    // Each case gets a new folder, so no rows carry over from the case before.
    OpenPersons(table, PersonFolder(), "byName");
    for (const char* name : c.names) AddPerson(table, name, 1);
    EXPECT_EQ(table.RecordCount(), static_cast<int>(c.names.size()));
    for (const Step& step : c.steps) {
      std::string move = step.move;
      if (move == "First") table.First();
      if (move == "Next") table.Next();
      if (move == "Prior") table.Prior();
      if (move == "Last") table.Last();
      EXPECT_EQ(table.FieldByName("Name").toString().toStdString(), step.name) << move;
      EXPECT_EQ(table.Eof(), step.eof) << move;
      EXPECT_EQ(table.Bof(), step.bof) << move;
    }
  }
}

// Each index is checked against an order that differs from the others, so a switch that did
// nothing would show.
TEST(TableTest, IndexOrderBreaksTiesByRowAndKeepsTheCurrentRowWhenSwitched) {
  TableSession session;
  Table table(session);
  OpenPersons(table, PersonFolder());
  AddPerson(table, "dora", 2);
  AddPerson(table, "Ann", 1);
  AddPerson(table, "bob", 2);
  AddPerson(table, "Carl", QVariant());
  AddPerson(table, "ann", 1);
  EXPECT_EQ(Walk(table), "dora:2 Ann:1 bob:2 Carl:- ann:1");
  struct Case {
    const char* index;
    const char* order;
  };
  // Null scores come first. By score alone dora precedes bob, as her row was added earlier, while
  // byScoreName puts bob first. Plain byName places capitals before small letters, so Carl comes
  // before ann; without case Ann and ann are equal and keep row order.
  for (Case c : {Case{"byScore", "Carl:- Ann:1 ann:1 dora:2 bob:2"}, Case{"byName", "Ann:1 Carl:- ann:1 bob:2 dora:2"},
                 Case{"byNameNoCase", "Ann:1 ann:1 bob:2 Carl:- dora:2"},
                 Case{"byScoreName", "Carl:- Ann:1 ann:1 bob:2 dora:2"}, Case{"", "dora:2 Ann:1 bob:2 Carl:- ann:1"}}) {
    // The walk of the case before has moved the cursor, so it is put back on a known row before
    // each switch.
    ASSERT_TRUE(table.Locate("Name", QString("bob")));
    table.SetIndexName(c.index);
    EXPECT_EQ(table.FieldByName("Name").toString(), "bob") << c.index;
    EXPECT_EQ(Walk(table), c.order) << c.index;
  }
  EXPECT_THROW(table.SetIndexName("byNothing"), DatabaseError);
}

// After a post the cursor must stand on the same row at its new place, so that Next and Prior go
// on from there and not from the old place.
TEST(TableTest, PostedRowFollowedToItsNewIndexPosition) {
  TableSession session;
  Table table(session);
  OpenPersons(table, PersonFolder(), "byScore");
  for (int i = 1; i <= 5; ++i) AddPerson(table, QString("p%1").arg(i), i * 10);
  ASSERT_TRUE(table.Locate("Name", QString("p2")));
  table.Edit();
  // 45 falls between 40 and 50. The scores then run 10, 30, 40, 45, 50, which puts p2 at record
  // number 3, counted from zero.
  table.SetFieldValue("Score", 45);
  table.Post();
  EXPECT_EQ(table.FieldByName("Name").toString(), "p2");
  EXPECT_EQ(table.RecNo(), 3);
  table.Next();
  EXPECT_EQ(table.FieldByName("Name").toString(), "p5");
  // Back from p5 to p2 and then to p4, the new neighbour, not to p1, the old one.
  table.Prior();
  table.Prior();
  EXPECT_EQ(table.FieldByName("Name").toString(), "p4");
  // An inserted row lands at its place too, and is current.
  table.Insert();
  table.SetFieldValue("Name", "p0");
  table.SetFieldValue("Score", 0);
  table.Post();
  EXPECT_EQ(table.RecNo(), 0);
  EXPECT_EQ(Walk(table), "p0:0 p1:10 p3:30 p4:40 p2:45 p5:50");
}

// Numbers by value: digit runs compare as numbers, the other runs as the
// index does; switched on an open cursor, the current row stays current.
TEST(TableTest, NumbersByValueOrderTextKeysAsNumbers) {
  TableSession session;
  Table table(session);
  OpenPersons(table, PersonFolder(), "byNameNoCase");
  // 2.9 precedes 2.10 because the runs 9 and 10 compare as numbers, and a2 precedes A10 with case
  // ignored. 2 and 02 are equal in value; 2 goes first although 02 is added earlier below, so row
  // order does not decide that tie.
  const std::vector<std::string> ordered = {" ",  "1",   "1a", "2",   "02", "2.1", "2.9", "2.10",
                                            "10", "100", "a2", "A10", "b",  "b01", "b1x", "~"};
  std::vector<std::string> stored = ordered;
  // Reversed and rotated, so that neither the order of adding nor its reverse already gives the
  // expected result.
  std::reverse(stored.begin(), stored.end());
  std::rotate(stored.begin(), stored.begin() + 5, stored.end());
  for (size_t i = 0; i < stored.size(); ++i) AddPerson(table, QString::fromStdString(stored[i]), static_cast<int>(i));
  auto names = [&] {
    std::vector<std::string> out;
    for (table.First(); !table.Eof(); table.Next()) out.push_back(table.FieldByName("Name").toString().toStdString());
    return out;
  };
  // As text 2.10 sorts before 2.9 and by value after it, so the current row really changes its
  // place in the switch.
  ASSERT_TRUE(table.Locate("Name", QString("2.10")));
  table.SetNumbersByValue(true);
  EXPECT_EQ(table.FieldByName("Name").toString(), "2.10");
  EXPECT_EQ(names(), ordered);
  // A row posted later takes its place by value too.
  AddPerson(table, "3", 99);
  std::vector<std::string> withThree = ordered;
  // Index 8 is the place of 10, so 3 goes between 2.10 and 10.
  withThree.insert(withThree.begin() + 8, "3");
  EXPECT_EQ(names(), withThree);
  // Off again: the index's own order, character by character.
  table.SetNumbersByValue(false);
  const std::vector<std::string> text = names();
  // The check walks neighbours with the case ignored, as the index does, and needs no second list
  // of names.
  EXPECT_TRUE(std::is_sorted(text.begin(), text.end(), [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  }));
}

// Covers which row wins when several match, and that a miss leaves the cursor where it was.
TEST(TableTest, LocateExactPartialCaseInsensitiveAndUnderAFilter) {
  TableSession session;
  Table table(session);
  OpenPersons(table, PersonFolder(), "byName");
  // The score is the length of the name: 4 for Anna, Bert and Cleo, 5 for anton and Berta.
  for (const char* name : {"Anna", "anton", "Bert", "Berta", "Cleo"}) AddPerson(table, name, QString(name).size());
  struct Case {
    const char* field;
    QVariant key;
    // The first flag ignores case, the second accepts a key that is only the start of the value.
    LocateOptions options;
    bool filtered;
    const char* found;  // nullptr: not found, the cursor stays
  };
  // The first match in index order wins. Capitals sort first in byName, so score 5 finds Berta and
  // not anton, which was added earlier. A number given as text matches a number field.
  std::vector<Case> cases{
      {"Name", "Bert", {}, false, "Bert"},
      {"Name", "bert", {}, false, nullptr},
      {"Name", "bert", {true, false}, false, "Bert"},
      {"Name", "Ber", {}, false, nullptr},
      {"Name", "Ber", {false, true}, false, "Bert"},
      {"Name", "an", {true, true}, false, "Anna"},
      {"Score", 5, {}, false, "Berta"},
      {"Score", "5", {}, false, "Berta"},
      {"Score", 5, {}, true, nullptr},  // Berta is filtered out
      {"Name", "Ber", {false, true}, true, "Bert"},
      {"Score", QVariant(), {}, false, nullptr},
  };
  table.OnFilterRecord = [](Table& t) { return t.FieldByName("Score").toInt() != 5; };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.key.toString().toStdString());
    table.SetFiltered(c.filtered);
    // Cleo passes the filter and is the answer to no case, so after a miss the cursor must still
    // be found there.
    ASSERT_TRUE(table.Locate("Name", QString("Cleo")));
    bool found = table.Locate(c.field, c.key, c.options);
    EXPECT_EQ(found, c.found != nullptr);
    EXPECT_EQ(table.FieldByName("Name").toString().toStdString(), c.found ? c.found : "Cleo");
  }
  table.SetFiltered(true);
  // The filter hides the two names of five letters, anton and Berta.
  EXPECT_EQ(table.RecordCount(), 3);
  // Lookup obeys the filter as well: a hidden row gives a null value, not an error.
  EXPECT_EQ(table.Lookup("Name", QString("Berta"), "Score"), QVariant());
  table.SetFiltered(false);
  EXPECT_EQ(table.Lookup("Name", QString("Berta"), "Score").toInt(), 5);
  // Several fields are separated by semicolons, with one key for each in the same order, and all
  // must match the same row.
  EXPECT_TRUE(table.Locate("Name;Score", {QString("Anna"), 4}));
  EXPECT_FALSE(table.Locate("Name;Score", {QString("Anna"), 5}));
  EXPECT_THROW(table.Locate("Nope", QString("x")), DatabaseError);
}

// Two sessions write the same file. A bookmark names a row and not a position, so it still leads
// to d after rows were added before it.
TEST(TableTest, BookmarksSurviveRefreshAndFailForDeletedRows) {
  fs::path folder = PersonFolder();
  TableSession mine, other;
  Table table(mine), second(other);
  for (Table* t : {&table, &second}) {
    t->SetDatabaseName(folder);
    t->SetTableName("Person.db");
    t->SetIndexName("byName");
  }
  table.Open();
  for (const char* name : {"b", "d", "f"}) AddPerson(table, name, 1);
  ASSERT_TRUE(table.Locate("Name", QString("d")));
  Bookmark mark = table.GetBookmark();
  // Opened only after the three rows were posted, so its first read includes them.
  second.Open();
  AddPerson(second, "a", 2);
  AddPerson(second, "c", 2);
  ASSERT_TRUE(second.Locate("Name", QString("f")));
  second.Delete();
  // Another session's rows appear only after a refresh.
  EXPECT_EQ(Walk(table), "b:1 d:1 f:1");
  table.Refresh();
  // The one refresh brings in a and c and drops f, which the other session deleted.
  EXPECT_EQ(Walk(table), "a:2 b:1 c:2 d:1");
  ASSERT_TRUE(table.GotoBookmark(mark));
  EXPECT_EQ(table.FieldByName("Name").toString(), "d");
  table.Refresh();
  EXPECT_EQ(table.FieldByName("Name").toString(), "d");
  ASSERT_TRUE(second.Locate("Name", QString("d")));
  second.Delete();
  table.Refresh();
  // The lost row is reported by a false result and not by an exception. The rows left are a, b and
  // c.
  EXPECT_FALSE(table.GotoBookmark(mark));
  EXPECT_EQ(table.RecordCount(), 3);
}

TEST(TableTest, RequiredFieldsRefuseThePostAndKeepTheEdit) {
  fs::path folder = PersonFolder();
  TableSession session;
  Table table(session);
  OpenPersons(table, folder);
  table.Insert();
  table.SetFieldValue("Score", 7);
  // An absent value, a null string and an empty string all count as no value for a required field.
  for (QVariant empty : {QVariant(), QVariant(QString()), QVariant(QString(""))}) {
    table.SetFieldValue("Name", empty);
    try {
      table.Post();
      ADD_FAILURE() << "posted without a name";
    } catch (const DatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find("'Name' must have a value"), std::string::npos) << error.what();
    }
    // The refused post leaves the insert open with the other values kept, so the caller can fill
    // in the name and post again, as is done below.
    EXPECT_EQ(table.GetState(), Table::State::Insert);
    EXPECT_EQ(table.FieldByName("Score").toInt(), 7);
  }
  EXPECT_EQ(test::Sqlite(folder / "Person.db", "SELECT count(*) FROM Person"), "0\n");
  table.SetFieldValue("Name", "Eve");
  table.Post();
  EXPECT_EQ(test::Sqlite(folder / "Person.db", "SELECT Name, Score FROM Person"), "Eve|7\n");
}

TEST(TableTest, ValuesConvertTruncateAndKeepNullApartFromZero) {
  fs::path folder = PersonFolder();
  TableSession session;
  Table table(session);
  OpenPersons(table, folder);
  table.Append();
  // The field holds eight characters, counted as characters and not as bytes: the kept text takes
  // nine bytes in UTF-8 because of its ü.
  table.SetFieldValue("Name", QString::fromUtf8("Müller-Lüdenscheidt"));
  table.SetFieldValue("Score", 0);
  table.SetFieldValue("Spoken", QTime(0, 1, 0));
  table.SetFieldValue("Level", -32768);
  table.SetFieldValue("Fee", 12.5);
  table.Post();
  EXPECT_EQ(table.FieldByName("Name").toString(), QString::fromUtf8("Müller-L"));
  EXPECT_FALSE(table.FieldByName("Score").isNull());
  EXPECT_EQ(table.FieldByName("Score").toInt(), 0);
  EXPECT_TRUE(table.FieldByName("Weight").isNull());
  EXPECT_EQ(table.FieldByName("Spoken").toTime(), QTime(0, 1, 0));
  EXPECT_EQ(table.DisplayText(table.FieldIndex("Spoken")), "00:01:00");
  // One minute is 600 tenths of a second, though the file stores it as 60000 milliseconds.
  EXPECT_EQ(TimeToTenths(table.FieldByName("Spoken")), 600);
  // What the file holds: text cut to 8 characters, null weight, milliseconds.
  EXPECT_EQ(
      test::Sqlite(folder / "Person.db", "SELECT Name, Score, quote(Weight), Spoken, Level, typeof(Fee) FROM Person"),
      "Müller-L|0|NULL|60000|-32768|real\n");

  struct Bad {
    const char* field;
    QVariant value;
  };
  table.Edit();
  // Values just past a limit or of the wrong kind: 32768 is one above the 16-bit range, 4294967296
  // is two to the power of 32, and 86400000 milliseconds is a full day, one more than the last
  // valid time. Id is numbered by the table and cannot be set, and Nope is no field.
  for (Bad bad : {Bad{"Level", 32768}, Bad{"Level", "x"}, Bad{"Score", 4294967296.0}, Bad{"Spoken", 86400000},
                  Bad{"Spoken", "25:00:00"}, Bad{"Weight", "heavy"}, Bad{"Id", 5}, Bad{"Nope", 1}}) {
    SCOPED_TRACE(bad.field);
    EXPECT_THROW(table.SetFieldValue(bad.field, bad.value), DatabaseError);
  }
  // The refused values have not ended the edit, so it can still be filled in and posted.
  table.SetFieldValue("Score", QVariant());
  table.SetFieldValue("Spoken", "1:02:03");
  table.Post();
  EXPECT_TRUE(table.FieldByName("Score").isNull());
  // 1:02:03 is 3600 + 120 + 3 = 3723 seconds, stored in milliseconds.
  EXPECT_EQ(test::Sqlite(folder / "Person.db", "SELECT quote(Score), Spoken FROM Person"), "NULL|3723000\n");
  EXPECT_THROW(table.SetFieldValue("Score", 1), DatabaseError);  // not in edit mode
}

// Goes through all 86400 seconds of a day, because a rounding slip in the conversion could show at
// a few of them only.
TEST(TableTest, TimeToTenthsIsExactForEveryWholeSecond) {
  for (int second = 0; second < 86400; ++second) {
    QTime time = QTime::fromMSecsSinceStartOfDay(second * 1000);
    ASSERT_EQ(TimeToTenths(time), second * 10) << second;
  }
  EXPECT_EQ(TimeToTenths(QVariant()), 0);
  // 1999 milliseconds give 19 tenths: the rest is cut off, not rounded up to 20. A null time above
  // counts as 0.
  EXPECT_EQ(TimeToTenths(QTime(0, 0, 1, 999)), 19);
}

// The handlers write to one log, so the order is checked across different operations and not only
// within one.
TEST(TableTest, EventsRunInOrderAndAnAbortStopsSilently) {
  TableSession session;
  Table table(session);
  table.SetDatabaseName(PersonFolder());
  table.SetTableName("Person.db");
  std::vector<std::string> log;
  // The inner handler copies the pointer to the name, which is a string literal and outlives it;
  // the log is held by reference.
  auto note = [&log](const char* what) { return [&log, what](Table&) { log.push_back(what); }; };
  table.BeforeInsert = note("BeforeInsert");
  table.OnNewRecord = [&log](Table& t) {
    log.push_back("OnNewRecord");
    t.SetFieldValue("Score", 99);
  };
  table.AfterInsert = note("AfterInsert");
  table.BeforeEdit = note("BeforeEdit");
  table.AfterEdit = note("AfterEdit");
  table.AfterPost = note("AfterPost");
  table.BeforeCancel = note("BeforeCancel");
  table.AfterCancel = note("AfterCancel");
  table.AfterDelete = note("AfterDelete");
  table.AfterScroll = note("AfterScroll");
  bool refuse = false;
  // Refuse is captured by reference, so the handler set here can be switched between letting the
  // post through and stopping it.
  table.BeforePost = [&](Table&) {
    log.push_back("BeforePost");
    if (refuse) throw DatabaseAbort();
  };
  table.BeforeDelete = [&](Table&) {
    log.push_back("BeforeDelete");
    if (refuse) throw DatabaseAbort();
  };
  table.Open();
  table.Insert();
  table.SetFieldValue("Name", "x");
  table.Post();
  // The value set in OnNewRecord was posted with the row, although the caller set only the name.
  EXPECT_EQ(table.FieldByName("Score").toInt(), 99);
  table.Edit();
  table.SetFieldValue("Name", "y");
  table.Cancel();
  EXPECT_EQ(table.FieldByName("Name").toString(), "x");
  refuse = true;
  table.Edit();
  table.SetFieldValue("Name", "z");
  // The abort reaches the caller as an exception and the edit stays open, so it has to be
  // cancelled before the next operation.
  EXPECT_THROW(table.Post(), DatabaseAbort);
  EXPECT_EQ(table.GetState(), Table::State::Edit);
  table.Cancel();
  EXPECT_THROW(table.Delete(), DatabaseAbort);
  EXPECT_EQ(table.RecordCount(), 1);
  refuse = false;
  table.Delete();
  table.First();
  // The second BeforePost and the first BeforeDelete have no After partner: these are the two
  // refused calls.
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeInsert", "OnNewRecord", "AfterInsert", "BeforePost", "AfterPost",
                                           "BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeEdit",
                                           "AfterEdit", "BeforePost", "BeforeCancel", "AfterCancel", "BeforeDelete",
                                           "BeforeDelete", "AfterDelete", "AfterScroll"}));
  EXPECT_THROW(table.Delete(), DatabaseError);  // empty
}

// A pending row is settled by the move itself, with no call of Post or Cancel.
TEST(TableTest, MovingAwayPostsAnEditAndEditOnAnEmptyTableInserts) {
  TableSession session;
  Table table(session);
  OpenPersons(table, PersonFolder(), "byName");
  table.Edit();
  EXPECT_EQ(table.GetState(), Table::State::Insert);
  table.SetFieldValue("Name", "m");
  // The move posts the row first, since a value was set in it, and so returns the table to
  // browsing.
  table.First();
  EXPECT_EQ(table.GetState(), Table::State::Browse);
  EXPECT_EQ(table.RecordCount(), 1);
  table.Insert();  // untouched new rows are dropped, not posted
  table.First();
  EXPECT_EQ(table.RecordCount(), 1);
}

// The rows a view shows while a row is added: the new one at its place
// (inserted above the current row, appended after the last), every stored
// row still there; the cursor goes back where it was when the row is dropped.
TEST(TableTest, ARowBeingAddedIsShownAmongTheStoredOnes) {
  TableSession session;
  Table table(session);
  OpenPersons(table, PersonFolder(), "byName");
  for (const char* name : {"a", "b", "c"}) AddPerson(table, name, 1);
  const int name = table.FieldIndex("Name");
  // A row without a name yet shows as an underscore, which marks the place of the new row.
  const auto shown = [&] {
    std::string out;
    for (int row = 0; row < table.ShownRowCount(); ++row)
      out += (table.ShownValueAt(row, name).isNull() ? std::string("_")
                                                     : table.ShownValueAt(row, name).toString().toStdString());
    return out;
  };
  // What a loop over the rows reads meanwhile: the stored ones alone.
  const auto stored = [&] {
    std::string out;
    for (int row = 0; row < table.RecordCount(); ++row) out += table.ValueAt(row, name).toString().toStdString();
    return out;
  };
  const Bookmark b = table.BookmarkAt(1);
  table.MoveToRow(1);
  EXPECT_EQ(table.GetBookmark(), b);
  EXPECT_EQ(table.NewRowAt(), -1);
  struct Case {
    bool append;
    const char* rows;
    int at;
  };
  // Insert puts the row at index 1, above the current b; Append puts it at index 3, past the three
  // stored rows.
  for (const Case c : {Case{false, "a_bc", 1}, Case{true, "abc_", 3}}) {
    c.append ? table.Append() : table.Insert();
    EXPECT_EQ(shown(), c.rows);
    EXPECT_EQ(table.NewRowAt(), c.at);
    // The row being added is not counted until it is posted, so loops up to RecordCount must not
    // expect it.
    EXPECT_EQ(table.RecordCount(), 3);
    table.SetFieldValue("Name", "n");
    EXPECT_EQ(table.ShownValueAt(c.at, name).toString(), QStringLiteral("n"));
    EXPECT_EQ(stored(), "abc");
    table.Cancel();
    EXPECT_EQ(shown(), "abc");
    EXPECT_EQ(table.NewRowAt(), -1);
    // A dropped Append leaves the cursor on the last row, c, while a dropped Insert returns it to
    // b.
    EXPECT_EQ(table.GetBookmark(), c.append ? table.BookmarkAt(2) : b);
    // Both cases must start from row 1.
    table.MoveToRow(1);
  }
  // Row 3 is one past the end, and asking for its bookmark gives the marker for none instead of
  // failing.
  EXPECT_EQ(table.BookmarkAt(3), kNoBookmark);
  table.Append();
  table.SetFieldValue("Name", "ab");
  table.Post();
  // Once posted, the appended row moves from the end to its place in the index: a, ab, b, c.
  EXPECT_EQ(shown(), "aabbc");
  EXPECT_EQ(table.RecNo(), 1);
  // An empty table's first row.
  table.EmptyTable();
  table.Insert();
  EXPECT_EQ(table.NewRowAt(), 0);
  EXPECT_EQ(shown(), "_");
}

// Rows in the Kind table serve twice: as the source of a lookup field in people and as the master
// of a detail cursor on the same Person file.
TEST(TableTest, CalculatedLookupAndMasterDetailFields) {
  fs::path folder = PersonFolder();
  CreateTableFile(folder,
                  TableDef{"Kind.db", {{"KindID", FieldType::AutoInc}, {"KindName", FieldType::String, 16}}, {}});
  TableSession session;
  // Kinds is handed to the other cursors by address; declared first, it is destroyed after them.
  Table kinds(session), people(session);
  kinds.SetDatabaseName(folder);
  kinds.SetTableName("Kind.db");
  kinds.Open();
  for (const char* name : {"short", "tall"}) {
    kinds.Append();
    kinds.SetFieldValue("KindName", name);
    kinds.Post();
  }
  people.SetDatabaseName(folder);
  people.SetTableName("Person.db");
  people.SetIndexName("byName");
  people.AddCalculatedField({"Label", FieldType::String, 20});
  // The Level of a person is matched with KindID, and the field shows the KindName of that row.
  people.AddLookupField({"KindLookup", FieldType::String, 16}, "Level", &kinds, "KindID", "KindName");
  people.OnCalcFields = [](Table& t) {
    QString name = t.FieldByName("Name").toString();
    if (!t.FieldByName("Score").isNull()) name += QString("#%1").arg(t.FieldByName("Score").toInt());
    t.SetFieldValue("Label", name);
  };
  people.Open();
  struct Row {
    const char* name;
    QVariant score, level;
    const char* label;
    QVariant kind;
  };
  // The new kinds are numbered 1 for short and 2 for tall. Level 7 matches no kind and d has no
  // level; both must read as null, not fail.
  for (const Row& r : {Row{"a", 1, 1, "a#1", "short"}, Row{"b", QVariant(), 2, "b", "tall"},
                       Row{"c", 3, 7, "c#3", QVariant()}, Row{"d", 4, QVariant(), "d#4", QVariant()}}) {
    people.Append();
    people.SetFieldValue("Name", r.name);
    people.SetFieldValue("Score", r.score);
    people.SetFieldValue("Level", r.level);
    EXPECT_EQ(people.FieldByName("Label").toString(), r.label);  // follows the edit
    people.Post();
    EXPECT_EQ(people.FieldByName("Label").toString(), r.label);
    EXPECT_EQ(people.FieldByName("KindLookup").toString(), r.kind.toString());
    EXPECT_EQ(people.FieldByName("KindLookup").isNull(), r.kind.isNull());
  }
  people.Edit();
  // A lookup field has no value of its own to set, so it refuses even while the row is being
  // edited.
  EXPECT_THROW(people.SetFieldValue("KindLookup", "tall"), DatabaseError);
  people.Cancel();

  // Detail rows follow the master's current row; new rows take its key.
  Table detail(session);
  detail.SetDatabaseName(folder);
  detail.SetTableName("Person.db");
  detail.SetIndexName("byName");
  // The detail cursor shows the people whose Level equals the KindID of the current kind.
  detail.SetMasterSource(&kinds, "KindID", "Level");
  detail.Open();
  // Only the master is moved; the detail cursor must follow without a call of its own.
  kinds.First();
  EXPECT_EQ(Walk(detail), "a:1");
  kinds.Next();
  EXPECT_EQ(Walk(detail), "b:-");
  detail.Insert();
  detail.SetFieldValue("Name", "e");
  detail.Post();
  // The test never set Level: the new row took 2 from the master's current row, tall.
  EXPECT_EQ(detail.FieldByName("Level").toInt(), 2);
  EXPECT_EQ(Walk(detail), "b:- e:-");
  kinds.Delete();  // the master moves to its remaining row
  EXPECT_EQ(Walk(detail), "a:1");
  kinds.EmptyTable();
  // A master without rows leaves the detail cursor with none to show, though the file still holds
  // the four people and e, as the count below confirms.
  EXPECT_EQ(detail.RecordCount(), 0);
  people.Refresh();
  EXPECT_EQ(people.RecordCount(), 5);
  // The looked-up name is not kept in the person's row, so it is gone once the kinds are.
  EXPECT_TRUE(people.FieldByName("KindLookup").isNull());
}

// A loop over many rows must not make a view redraw at each step: between DisableControls and
// EnableControls observers hear nothing, and one notice afterwards stands for everything missed.
TEST(TableTest, EmptyTableAndControlsDisabledNotifyOnce) {
  // Declared before the table, so it outlives the cursor that holds its address.
  struct Counter : DatasetObserver {
    int changed = 0, moved = 0;
    void DatasetChanged() override { ++changed; }
    void CurrentRowChanged() override { ++moved; }
  } counter;
  fs::path folder = PersonFolder();
  TableSession session;
  Table table(session);
  OpenPersons(table, folder);
  table.AddObserver(&counter);
  table.DisableControls();
  for (int i = 0; i < 20; ++i) AddPerson(table, QString::number(i), i);
  for (table.First(); !table.Eof(); table.Next()) {
  }
  EXPECT_EQ(counter.changed + counter.moved, 0);
  table.EnableControls();
  // Twenty posts and a full walk end in a single notice of change.
  EXPECT_EQ(counter.changed, 1);
  table.EmptyTable();
  EXPECT_EQ(counter.changed, 2);
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.Eof() && table.Bof());
  EXPECT_EQ(test::Sqlite(folder / "Person.db", "SELECT count(*) FROM Person"), "0\n");
  table.RemoveObserver(&counter);
}

// A connection whose commits do not wait for the disk still commits rows
// that another session reads at once; waiting again, it goes back to the
// level it had (the default waits).
TEST(TableTest, AConnectionThatDoesNotWaitForTheDiskStillCommitsForTheOthers) {
  const fs::path folder = PersonFolder();
  TableSession writer("Writer"), reader("Reader");
  Table written(writer), read(reader);
  OpenPersons(written, folder);
  OpenPersons(read, folder);
  TableConnection& connection = writer.Acquire(folder / "Person.db");
  // Reads the level from the connection itself; 0 means that SQLite does not wait for the disk,
  // and -1 that no row came back.
  auto level = [&connection] {
    sqlite3_stmt* pragma = connection.Prepare("PRAGMA synchronous");
    const int value = sqlite3_step(pragma) == SQLITE_ROW ? sqlite3_column_int(pragma, 0) : -1;
    // Ends the run of the statement, which would otherwise stay active on the connection while the
    // level is changed.
    sqlite3_reset(pragma);
    return value;
  };
  const int waiting = level();
  // If the level were 0 from the start, the checks below could not tell waiting from not waiting.
  EXPECT_GT(waiting, 0);
  for (const bool wait : {false, true}) {
    SCOPED_TRACE(wait);
    // Called twice on purpose: a second call with false must not take the 0 now in force for the
    // level to return to.
    connection.SetWaitForDisk(wait);
    connection.SetWaitForDisk(wait);  // a second call changes nothing
    EXPECT_EQ(level(), wait ? waiting : 0);
    {
      TableTransaction transaction(writer, folder / "Person.db");
      AddPerson(written, wait ? "waited" : "unsynced", 1);
      transaction.Commit();
    }
    // The reader works in its own session, so after a refresh it can find the row only if the
    // commit really took place.
    read.Refresh();
    EXPECT_TRUE(read.Locate("Name", QString(wait ? "waited" : "unsynced")));
  }
  writer.Release(connection);
}

}  // namespace
}  // namespace vandrel
