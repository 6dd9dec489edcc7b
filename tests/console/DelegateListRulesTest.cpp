// The delegate list's rules: column kinds, copy and paste by kind, the
// find's matcher and walk, the sort orders and the presence toggle, over a
// real delegate database.

#include "console/DelegateListRules.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QTime>

#include "tests/database/DataModuleFixture.h"

namespace vandrel {
namespace {

using test::Sqlite;

// A delegate database whose session gives up on a locked file at once.
struct Delegates {
  // Members are built in the order declared and destroyed in reverse: the folder has to exist
  // before folders and dm1 are made from it, and dm1 goes away before the session, host and engine
  // recorder it was given.
  test::TestHost host;
  test::EngineRecorder engine;
  TableSession session{"Default", std::chrono::milliseconds(100)};
  std::filesystem::path folder = test::MakeTables(tables::DatabaseTables(), "delegates");
  DatabaseFolders folders = test::FoldersOf(folder);
  std::unique_ptr<TDM1> dm1 = std::make_unique<TDM1>(session, host, &engine, folders);
  // Refers into *dm1, so it holds only as long as dm1 is not replaced.
  Table& t = dm1->DelegateTable;

  // The new row stays current after the post, which is how the key is read back here and why a
  // following Set lands on this delegate.
  std::int32_t Add(const QString& last, const QString& first = QStringLiteral("A")) {
    t.Append();
    t.SetFieldValue("LastName", last);
    t.SetFieldValue("FirstName", first);
    t.Post();
    return t.FieldByName("DelegateID").toInt();
  }
  // Writes to whichever row is current, as an edit and a post of its own for each field.
  void Set(const char* field, const QVariant& value) {
    t.Edit();
    t.SetFieldValue(field, value);
    t.Post();
  }
  // Reads the table's file directly and not through dm1, so a value typed but not posted does not
  // show. Columns come back joined by "|" and each row ends in a newline.
  std::string Db(const char* file, const std::string& sql) const { return Sqlite(folder / file, sql); }
};

// Another program holding a table file locked while it lives.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file) {
    // sqlite3_open creates a file that is missing, so a misspelt name would lock a new empty file
    // and leave the real table free.
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    // EXCLUSIVE takes the lock at once; a plain BEGIN would wait for the first read or write and
    // hold nothing here.
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~FileLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(DelegateListRules, KindsOfTheGridsFieldsAndTheFieldsTheyStore) {
  const struct {
    const char* field;
    int kind;
    // Differs from the grid's field only for the fee type: the grid shows the looked-up
    // FeeTypeLookup, while the row stores FeeID. Kind 11 takes every name not known, compared by
    // exact case ("lastname" is 11), and has no stored field.
    const char* stored;
  } cases[] = {
      {"LastName", 0, "LastName"},
      {"FirstName", 1, "FirstName"},
      {"Organisation", 2, "Organisation"},
      {"DelFunction", 3, "DelFunction"},
      {"OrderNumber", 4, "OrderNumber"},
      {"Region", 5, "Region"},
      {"SocSecNumber", 6, "SocSecNumber"},
      {"VoteWeight", 7, "VoteWeight"},
      {"FeeTypeLookup", 8, "FeeID"},
      {"SpeakingTime", 9, "SpeakingTime"},
      {"ReplyTime", 10, "ReplyTime"},
      {"IDNumber", 11, ""},
      {"Present", 11, ""},
      {"lastname", 11, ""},
      {"", 11, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(DelegateColumnKindOf(c.field), c.kind);
    EXPECT_EQ(DelegateKindField(c.kind), c.stored);
  }
}

TEST(DelegateListRules, CopyAndPasteByKindStoreTheFieldsOwnValues) {
  Delegates d;
  // The fee type has to be there before a delegate refers to it, or the lookup below would have no
  // name to show.
  d.dm1->FeeTypeTable.Append();
  d.dm1->FeeTypeTable.SetFieldValue("FeeName", "Members");
  d.dm1->FeeTypeTable.Post();
  const std::int32_t feeType = d.dm1->FeeTypeTable.FieldByName("FeeTypeID").toInt();

  d.Add("Abbey");
  // The first element spells out the pair type so that the braced ones after it can convert to it.
  for (auto [field, value] : {std::pair<const char*, QVariant>{"VoteWeight", 0.1},
                              {"FeeID", feeType},
                              {"OrderNumber", 7},
                              {"Organisation", "Greens"},
                              {"SpeakingTime", QTime(23, 59, 59)},
                              {"ReplyTime", QTime(0, 2, 0)}})
    d.Set(field, value);
  EXPECT_EQ(DelegateFieldText(d.t, kFeeTypeColumn), "Members");

  DelegatePasteSlots copied;
  for (int kind = 0; kind < kPasteSlotCount; ++kind)
    EXPECT_TRUE(CopyDelegateField(d.t, kind, copied[static_cast<size_t>(kind)])) << kind;
  GEpasterepository untouched;
  EXPECT_FALSE(CopyDelegateField(d.t, kOtherColumn, untouched));
  EXPECT_FALSE(untouched.Filled);
  EXPECT_EQ(copied[kFeeTypeColumn].IntValue, feeType);  // the type, not its name
  EXPECT_EQ(copied[kVoteWeightColumn].FloatValue, 0.1f);

  // Add makes the new delegate current, so the pastes below go to Zeller's row and not back to
  // Abbey's.
  const std::int32_t other = d.Add("Zeller", "B");
  for (int kind : {kOrganisationColumn, kOrderNumberColumn, kVoteWeightColumn, kFeeTypeColumn, kSpeakingTimeColumn,
                   kReplyTimeColumn}) {
    d.t.Edit();
    // The field is chosen through DelegateKindField, so the fee type's number goes into FeeID and
    // not into the lookup column.
    d.t.SetFieldValue(DelegateKindField(kind), PastedDelegateValue(kind, copied[static_cast<size_t>(kind)]));
    d.t.Post();
  }
  // Times are stored as milliseconds since midnight: 23:59:59 is 86399 seconds, so 86399000, and
  // 0:02:00 is 120000.
  const std::string id = std::to_string(other);
  // Read by another program: the weight is 0.1 at single precision, the fee
  // type the same type, a late time the same second.
  EXPECT_EQ(d.Db("Delegate.DB",
                 "SELECT Organisation, OrderNumber, printf('%.16g', VoteWeight), FeeID, SpeakingTime, "
                 "ReplyTime FROM Delegate WHERE DelegateID = " +
                     id),
            "Greens|7|0.1000000014901161|" + std::to_string(feeType) + "|86399000|120000\n");
  EXPECT_EQ(DelegateFieldText(d.t, kFeeTypeColumn), "Members");
  EXPECT_EQ(DelegateFieldText(d.t, kSpeakingTimeColumn), "23:59:59");

  // An empty slot or the other kind gives nothing to write.
  EXPECT_TRUE(PastedDelegateValue(kRegionColumn, GEpasterepository{}).isNull());
  // Slot 0 was filled from the last name, so the null here comes from the kind and not from an
  // empty slot.
  EXPECT_TRUE(PastedDelegateValue(kOtherColumn, copied[0]).isNull());
}

TEST(DelegateListRules, EveryTimeOfDayComesBackFromItsCopyToTheSecond) {
  // Seven shares no factor with 60, so the steps reach every second of the minute without trying
  // all 86400 times.
  for (int second = 0; second < 24 * 3600; second += 7) {
    GEpasterepository slot;
    // A time is held as a fraction of a day: 21:00:00 is 75600000 / 86400000 = 0.875. Late in the
    // day neighbouring floats lie about 5 ms apart, so the value can fall just short of its
    // second, and cutting it off instead of rounding would lose one.
    slot.FloatValue = static_cast<float>(second * 1000 / 86400000.0);
    slot.Filled = true;
    ASSERT_EQ(PastedDelegateValue(kSpeakingTimeColumn, slot).toTime(), QTime::fromMSecsSinceStartOfDay(second * 1000))
        << second;
  }
}

TEST(DelegateListRules, TheMatcherComparesContainedTextInTheLocalesUpperCase) {
  const struct {
    const char* field;
    QString search;
    bool matchCase, expected;
  } cases[] = {
      {"Abbey", "ab", false, true},   {"Abbey", "ab", true, false},      {"Abbey", "Ab", true, true},
      {"Abbey", "BEY", false, true},  {"Abbey", "", false, false},       {"", "a", false, false},
      {"Müller", "MÜL", false, true}, {"Abbey", "abbeys", false, false}, {"Abbey", QString(10000, 'a'), false, false},
  };
  for (const auto& c : cases) {
    // Cut to 20 characters so that the 10000-character search does not flood a failure message.
    SCOPED_TRACE(std::string(c.field) + " / " + c.search.left(20).toStdString());
    EXPECT_EQ(DelegateTextMatches(QString::fromUtf8(c.field), c.search, c.matchCase), c.expected);
  }
}

TEST(DelegateListRules, TheFindWalksFromTheRowAfterTheCurrentOneAndComesBackWhenNothingMatches) {
  Delegates d;
  for (const char* name : {"Abbey", "Baker", "Cabot", "Dunn"}) d.Add(name);
  // Fixes the order of the walk: Abbey, Baker, Cabot, Dunn.
  d.t.SetIndexName("byLastName");
  auto matches = [&d](const char* text) {
    // The test reads the table's current row, so it depends on FindDelegateRow moving the table
    // before each call.
    return [&d, text] { return DelegateTextMatches(DelegateFieldText(d.t, kLastNameColumn), text, false); };
  };
  auto current = [&d] { return d.t.FieldByName("LastName").toString().toStdString(); };

  d.t.First();
  EXPECT_TRUE(FindDelegateRow(d.t, true, matches("ab")));  // Abbey itself is not tested
  EXPECT_EQ(current(), "Cabot");
  // Only Dunn is left after Cabot; the walk does not wrap round to Abbey.
  EXPECT_FALSE(FindDelegateRow(d.t, true, matches("ab")));
  EXPECT_EQ(current(), "Cabot");
  // False walks backwards, past Baker to Abbey.
  EXPECT_TRUE(FindDelegateRow(d.t, false, matches("ab")));
  EXPECT_EQ(current(), "Abbey");
  d.t.Last();
  EXPECT_FALSE(FindDelegateRow(d.t, true, matches("dunn")));
  EXPECT_EQ(current(), "Dunn");
  // The temporary string lives until the whole statement ends, so the pointer kept by the matcher
  // stays good during the walk.
  EXPECT_FALSE(FindDelegateRow(d.t, true, matches(std::string(10000, 'x').c_str())));

  // The other column kind never matches.
  d.t.First();
  EXPECT_FALSE(FindDelegateRow(d.t, true, [&d] { return !DelegateFieldText(d.t, kOtherColumn).isEmpty(); }));
  EXPECT_EQ(current(), "Abbey");
}

TEST(DelegateListRules, SortItemsNameTheDelegateIndexes) {
  const char* expected[] = {"",           "byLastName", "byFirstName", "byOrganisation", "byOrgFuncOrd",
                            "byFunction", "byRegion"};
  for (int item = 0; item < 7; ++item) EXPECT_EQ(DelegateSortIndex(item), std::string(expected[item]));
  // Out of range gives no value at all, unlike item 0, which gives a name that is empty.
  EXPECT_FALSE(DelegateSortIndex(-1));
  EXPECT_FALSE(DelegateSortIndex(7));
  Delegates d;
  for (int item = 0; item < 7; ++item) EXPECT_NO_THROW(d.t.SetIndexName(*DelegateSortIndex(item))) << item;
}

TEST(DelegateListRules, ThePresenceToggleLogsOnlyWhileAConferenceRuns) {
  Delegates d;
  const std::string id = std::to_string(d.Add("Abbey"));
  EXPECT_EQ(ToggleDelegatePresence(*d.dm1, false, "09:00:00"), "");
  EXPECT_EQ(d.Db("Delegate.DB", "SELECT Present FROM Delegate"), "Yes\n");
  EXPECT_EQ(d.Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "0\n");

  // The mark is Yes from the toggle above, so this one logs Departed and the next Arrived.
  EXPECT_EQ(ToggleDelegatePresence(*d.dm1, true, "10:15:00"), "");
  EXPECT_EQ(ToggleDelegatePresence(*d.dm1, true, "10:20:00"), "");
  EXPECT_EQ(d.Db("Delegate.DB", "SELECT Present FROM Delegate"), "Yes\n");
  EXPECT_EQ(d.Db("DelegateLog.DB", "SELECT DelegateID, SeatNumber, EventType, EventTime FROM DelegateLog"),
            id + "|0|Departed|10:15:00\n" + id + "|0|Arrived|10:20:00\n");
}

TEST(DelegateListRules, AToggleThatCannotBeStoredLeavesTheMarkAndTheLogAsTheyWere) {
  Delegates d;
  d.Add("Abbey");
  {
    // The delegate table held by another program.
    FileLock lock(d.folder / "Delegate.DB");
    const std::string error = ToggleDelegatePresence(*d.dm1, true, "10:15:00");
    EXPECT_NE(error.find("locked"), std::string::npos) << error;
    EXPECT_EQ(d.t.GetState(), Table::State::Browse);
    EXPECT_EQ(d.t.FieldByName("Present").toString(), "No");
  }
  // Read only after the block has released the lock, so the query itself is not held up.
  EXPECT_EQ(d.Db("Delegate.DB", "SELECT Present FROM Delegate"), "No\n");
  EXPECT_EQ(d.Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "0\n");
  {
    // The log held: the mark goes back.
    FileLock lock(d.folder / "DelegateLog.DB");
    // The mark and the log are in separate files, so the delegate table can be written here while
    // the log cannot.
    const std::string error = ToggleDelegatePresence(*d.dm1, true, "10:15:00");
    EXPECT_NE(error.find("DelegateLog"), std::string::npos) << error;
    EXPECT_EQ(d.t.FieldByName("Present").toString(), "No");
  }
  EXPECT_EQ(d.Db("Delegate.DB", "SELECT Present FROM Delegate"), "No\n");
  EXPECT_EQ(d.Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog"), "0\n");
  // Once free, the same toggle goes through whole.
  EXPECT_EQ(ToggleDelegatePresence(*d.dm1, true, "10:16:00"), "");
  // A single Arrived shows that the mark was still No and that neither failed toggle left an
  // entry.
  EXPECT_EQ(d.Db("DelegateLog.DB", "SELECT EventType FROM DelegateLog"), "Arrived\n");
}

}  // namespace
}  // namespace vandrel
