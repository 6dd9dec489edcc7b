// The cursor driven by random operations next to a trivially correct model:
// a vector of row identities kept sorted by (score, identity), nulls first.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include <sqlite3.h>

#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

// Only the score is kept beside the identity, since these two alone decide a row's place and
// whether the filter shows it. No value stands for a null score.
struct ModelRow {
  std::optional<int> score;
};

// Current is an index into seen, and 0 when seen is empty. Seen may lack rows that stored has, but
// an identity in seen must also be in stored, because Visible and Less look it up with at(), which
// throws on a missing key.
class CursorModel {
 public:
  std::map<std::int64_t, ModelRow> stored;  // what the file holds
  std::vector<std::int64_t> seen;           // the cursor's snapshot, in order
  int current = 0;
  bool eof = true, bof = true;
  bool filtered = false;

  // The same rule as the OnFilterRecord handler in the test below, and the two must change
  // together. A null score is shown, while 0, 3, 6 and 9 are hidden.
  bool Visible(std::int64_t id) const { return !filtered || !stored.at(id).score || *stored.at(id).score % 3 != 0; }
  // A strict order, as sort and lower_bound need. With a null against 4 the null goes first, 4
  // against a null gives false, and equal scores, two nulls included, fall to the identity.
  bool Less(std::int64_t a, std::int64_t b) const {
    const auto& x = stored.at(a).score;
    const auto& y = stored.at(b).score;
    if (x != y) return !x || (y && *x < *y);
    return a < b;
  }
  int Count() const { return static_cast<int>(seen.size()); }
  void Settle() { eof = bof = seen.empty(); }
  // The lower bound is applied last, so an empty list gives min(at, -1) and then 0, not -1.
  void Clamp(int at) { current = std::max(0, std::min(at, Count() - 1)); }
  // A posted row: back in its place when visible, else the place it left.
  void Posted(std::int64_t id, int from) {
    // The row leaves its old place before the search: its stored score has already changed, so
    // left in the list it could break the order lower_bound relies on, and it would be listed
    // twice.
    seen.erase(std::remove(seen.begin(), seen.end(), id), seen.end());
    if (Visible(id)) {
      auto at = std::lower_bound(seen.begin(), seen.end(), id, [this](auto a, auto b) { return Less(a, b); });
      // Taken before the insert, which invalidates the iterator.
      current = static_cast<int>(at - seen.begin());
      seen.insert(at, id);
    } else {
      Clamp(from);
    }
    Settle();
  }
  void Reload() {
    // With no row to return to, -1 is sought. No row has that identity, so the position is settled
    // by Clamp.
    std::int64_t id = seen.empty() ? -1 : seen[static_cast<size_t>(current)];
    int was = current;
    seen.clear();
    for (auto& [key, row] : stored)
      if (Visible(key)) seen.push_back(key);
    std::sort(seen.begin(), seen.end(), [this](auto a, auto b) { return Less(a, b); });
    // The current row is followed by identity to wherever it now sorts. If it is gone or hidden,
    // the cursor keeps its old index, cut to the new length.
    auto found = std::find(seen.begin(), seen.end(), id);
    if (found != seen.end())
      current = static_cast<int>(found - seen.begin());
    else
      Clamp(was);
    Settle();
  }
};

// One random run: the cursor under test, a second session writing beside it,
// the model both must match and the source of the operations.
struct RandomRun {
  RandomRun(Table& table, Table& other, sqlite3* peek) : table(table), other(other), peek(peek) {}

  Table& table;
  Table& other;
  sqlite3* peek;
  CursorModel model;
  // A fixed seed repeats the same operations in each run, so a failing step number can be reached
  // again.
  std::mt19937 random{20261212};
  // Identities stay here after their rows are deleted, so that bookmarks of lost rows are tried
  // too.
  std::vector<std::int64_t> everId;

  int Pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
  // One score in eight is null and the others lie in 0 to 11, so equal scores are common and the
  // identity often has to decide the order.
  std::optional<int> RandomScore() {
    if (Pick(8) == 0) return std::nullopt;
    return Pick(12);
  }
  static QVariant AsVariant(const std::optional<int>& s) { return s ? QVariant(*s) : QVariant(); }
  // The identity of the newest row, read beside the cursor: after a post of
  // a row the filter hides, the cursor stands on another row.
  std::int64_t NewestId() const {
    // SQLite numbers a new row above those present, so right after a post the highest identity is
    // the posted row.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(peek, "SELECT max(Id) FROM Person", -1, &s, nullptr);
    sqlite3_step(s);
    std::int64_t id = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return id;
  }
  // Needs a non-empty snapshot; its callers check that first.
  std::int64_t CurrentId() const { return model.seen[static_cast<size_t>(model.current)]; }

  // Applies one random operation to the cursor and the model; returns its name.
  std::string Step() {
    // Rows are added by three of the fourteen choices and deleted by one, so the table tends to
    // grow during a run.
    switch (Pick(14)) {
      case 0:
      case 1: InsertThroughTheCursor(); return "insert";
      case 2: EditTheCurrentKey(); return "edit";
      case 3: DeleteTheCurrentRow(); return "delete";
      case 4: GoFirst(); return "first";
      case 5:
      case 6: GoNext(); return "next";
      case 7: GoPrior(); return "prior";
      case 8: GoLast(); return "last";
      case 9: LocateAScore(); return "locate";
      case 10: AnotherSessionAddsARow(); return "other";
      case 11:
        table.Refresh();
        model.Reload();
        return "refresh";
      case 12: ToggleTheFilter(); return "filter";
      case 13: GotoABookmark(); return "bookmark";
    }
    return {};
  }

  void InsertThroughTheCursor() {
    auto score = RandomScore();
    int from = model.current;
    table.Insert();
    table.SetFieldValue("Name", "n");
    table.SetFieldValue("Score", AsVariant(score));
    table.Post();
    std::int64_t id = NewestId();
    model.stored[id] = {score};
    everId.push_back(id);
    model.Posted(id, from);
  }

  void EditTheCurrentKey() {
    if (model.seen.empty()) return;
    auto score = RandomScore();
    std::int64_t id = CurrentId();
    table.Edit();
    table.SetFieldValue("Score", AsVariant(score));
    table.Post();
    model.stored[id].score = score;
    // If the filter now hides the row, the one after it has moved up to this index and becomes
    // current.
    model.Posted(id, model.current);
  }

  void DeleteTheCurrentRow() {
    if (model.seen.empty()) {
      EXPECT_THROW(table.Delete(), DatabaseError);
      return;
    }
    std::int64_t id = CurrentId();
    table.Delete();
    model.stored.erase(id);
    // After the erase the same index names the following row. Clamp steps back only when the last
    // row was deleted.
    model.seen.erase(model.seen.begin() + model.current);
    model.Clamp(model.current);
    model.Settle();
  }

  void GoFirst() {
    table.First();
    model.current = 0;
    model.bof = true;
    model.eof = model.seen.empty();
  }

  void GoNext() {
    table.Next();
    model.bof = false;
    // On the last row the position stays and only eof is set. On an empty table this leaves eof
    // true and bof false, unlike First or Last.
    if (model.current + 1 >= model.Count())
      model.eof = true;
    else
      ++model.current, model.eof = false;
  }

  void GoPrior() {
    table.Prior();
    model.eof = false;
    if (model.current <= 0)
      model.bof = true, model.eof = model.seen.empty();
    else
      --model.current, model.bof = false;
  }

  void GoLast() {
    table.Last();
    model.Clamp(model.Count() - 1);
    model.eof = true;
    model.bof = model.seen.empty();
  }

  void LocateAScore() {
    int score = Pick(12);
    bool found = table.Locate("Score", score);
    // The search runs over the snapshot in cursor order, so the first match wins and hidden or
    // unread rows are missed. A null score equals no number.
    auto at =
        std::find_if(model.seen.begin(), model.seen.end(), [&](auto id) { return model.stored.at(id).score == score; });
    EXPECT_EQ(found, at != model.seen.end());
    StandOnAnyFound(at);
  }

  // Unseen by the cursor until a refresh.
  void AnotherSessionAddsARow() {
    auto score = RandomScore();
    other.Append();
    other.SetFieldValue("Name", "o");
    other.SetFieldValue("Score", AsVariant(score));
    other.Post();
    // This cursor has no filter, so it stands on the row it has just posted and can give the
    // identity itself.
    std::int64_t id = other.FieldByName("Id").toInt();
    model.stored[id] = {score};
    everId.push_back(id);
  }

  void ToggleTheFilter() {
    model.filtered = !model.filtered;
    table.SetFiltered(model.filtered);
    // Switching the filter is expected to read the file again, so rows added by the other session
    // appear here as well.
    model.Reload();
  }

  // A bookmark of any row ever made, kept or deleted, shown or filtered out.
  void GotoABookmark() {
    if (everId.empty()) return;
    std::int64_t id = everId[static_cast<size_t>(Pick(static_cast<int>(everId.size())))];
    auto at = std::find(model.seen.begin(), model.seen.end(), id);
    EXPECT_EQ(table.GotoBookmark(id), at != model.seen.end());
    StandOnAnyFound(at);
  }

  // A miss leaves position and flags as they were; a hit clears both flags, even on the first or
  // last row.
  void StandOnAnyFound(std::vector<std::int64_t>::const_iterator at) {
    if (at != model.seen.end()) {
      model.current = static_cast<int>(at - model.seen.cbegin());
      model.eof = model.bof = false;
    }
  }
};

TEST(TableModelTest, RandomOperationsMatchASortedVector) {
  auto folder = test::PersonFolder();
  TableSession mine, theirs;
  Table table(mine), other(theirs);
  for (Table* t : {&table, &other}) {
    t->SetDatabaseName(folder);
    t->SetTableName("Person.db");
  }
  table.SetIndexName("byScore");
  // Set before Open but idle until SetFiltered(true), in step with the model, which starts
  // unfiltered.
  table.OnFilterRecord = [](Table& t) {
    QVariant score = t.FieldByName("Score");
    return score.isNull() || score.toInt() % 3 != 0;
  };
  table.Open();
  other.Open();
  sqlite3* peek = nullptr;
  ASSERT_EQ(sqlite3_open_v2((folder / "Person.db").c_str(), &peek, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // The model starts without rows, so the file must be empty here too.
  RandomRun run(table, other, peek);
  const CursorModel& model = run.model;

  for (int step = 0; step < 700; ++step) {
    std::string what = run.Step();
    SCOPED_TRACE("step " + std::to_string(step) + " " + what);
    // Assertions stop the run at the first difference, because later steps would start from a
    // model that no longer matches the cursor.
    ASSERT_EQ(table.RecordCount(), model.Count());
    ASSERT_EQ(table.Eof(), model.eof);
    ASSERT_EQ(table.Bof(), model.bof);
    if (!model.seen.empty()) {
      ASSERT_EQ(table.GetBookmark(), model.seen[static_cast<size_t>(model.current)]);
    }

    int idField = table.FieldIndex("Id");
    for (int row = 0; row < model.Count(); ++row)
      ASSERT_EQ(table.ValueAt(row, idField).toLongLong(), model.seen[static_cast<size_t>(row)]) << "row " << row;
  }
  sqlite3_close(peek);
}

}  // namespace
}  // namespace vandrel
