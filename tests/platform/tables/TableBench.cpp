// The table layer against plain prepared SQLite statements doing the same
// work in the same transaction mode (one autocommit write per row), over a
// 500-seat SeatInformation table and the speaker list. Prints "name value unit".
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>

#include "platform/tables/Table.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace vandrel;
using Clock = std::chrono::steady_clock;

namespace {

// The speaker-list job takes its units from the first kListEntries of the kSeats numbers without a
// range check, so kListEntries must not exceed kSeats.
const int kSeats = test::BenchCount(500, 50);
const int kListEntries = test::BenchCount(200, 20);

// Returns the fastest round in seconds, as a round slowed by other work on the machine says little
// about the code. The work may run several times, so it has to leave the data fit for another run.
// best starts at 1e9 so that the first round replaces it.
double Seconds(const std::function<void()>& work, int rounds = 3) {
  double best = 1e9;
  for (int i = 0; i < test::BenchCount(rounds, 1); ++i) {
    auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Copies the databases to a folder of their own, so the writes of a run do not touch the files in
// DBWork.
fs::path FreshWorkFolder() {
  fs::path folder = test::MakeTempFolder("bench");
  for (const char* name : {"SeatInformation.DB", "SpeakerList.db"})
    fs::copy_file(test::BinDir() / "DBWork" / name, folder / name);
  return folder;
}

// Returns distinct unit numbers from 1000 up, 1000 to 1499 for 500 seats, in shuffled order. The
// fixed seed gives the same order at each call; main relies on this when it calls again to learn
// which units FillSeats wrote.
std::vector<int> Units() {
  std::vector<int> units(kSeats);
  std::iota(units.begin(), units.end(), 1000);
  std::shuffle(units.begin(), units.end(), std::mt19937(7));
  return units;
}

void FillSeats(const fs::path& folder) {
  TableSession session;
  Table seats(session);
  seats.SetDatabaseName(folder);
  seats.SetTableName("SeatInformation.DB");
  seats.Open();
  std::vector<int> units = Units();
  sqlite3* db = nullptr;
  sqlite3_open((folder / "SeatInformation.DB").c_str(), &db);
  // One transaction around all the inserts; otherwise each would commit on its own and slow the
  // set-up.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO SeatInformation (SeatInfoID, SeatNumber, DelegateUnitID, LastName, DoesVote, "
                     "IsPresent, VoteWeight) VALUES (?, ?, ?, ?, 1, 1, 1.0)",
                     -1, &insert, nullptr);
  for (int seat = 1; seat <= kSeats; ++seat) {
    sqlite3_bind_int(insert, 1, seat);
    sqlite3_bind_int(insert, 2, seat);
    sqlite3_bind_int(insert, 3, units[static_cast<size_t>(seat - 1)]);
    std::string name = "Name" + std::to_string(seat);
    // name dies at the end of each turn, so SQLite is told to take its own copy.
    sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    // A statement that was stepped must be reset before new values can be bound to it.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// layer and plain are in seconds and scale turns them into the unit: 0.000002 s times 1e6 prints
// as 2.000 us. The ratio needs no scale; 2.00 means the layer took twice as long.
void Report(const char* name, double layer, double plain, const char* unit, double scale) {
  std::printf("%s_layer %.3f %s\n", name, layer * scale, unit);
  std::printf("%s_sqlite %.3f %s\n", name, plain * scale, unit);
  std::printf("%s_ratio %.2f x\n", name, layer / plain);
}

}  // namespace

// Runs three jobs, each first through Table and then as prepared statements on a separate
// connection to the same file, and reports the two times side by side. The seats must be filled
// first, since the first two jobs work on them.
int main() {
  test::PrepareTestEnvironment();
  fs::path folder = FreshWorkFolder();
  FillSeats(folder);
  fs::path seatFile = folder / "SeatInformation.DB";
  std::vector<int> units = Units();
  std::vector<int> probes;
  std::mt19937 random(11);
  // Drawn from the units in the table, with repeats, so the lookups are meant to hit; the fixed
  // seed keeps the probes alike from run to run.
  for (int i = 0; i < test::BenchCount(5000, 500); ++i) probes.push_back(units[random() % units.size()]);

  // Locate by unit number, then read the seat's number and name.
  TableSession session;
  Table seats(session);
  seats.SetDatabaseName(folder);
  seats.SetTableName("SeatInformation.DB");
  seats.SetIndexName("bySeatNumber");
  seats.Open();
  // Both sides add what they read to sink and the end of main tests it, so the compiler cannot
  // drop the reads as unused.
  long long sink = 0;
  double layer = Seconds([&] {
    for (int unit : probes) {
      if (seats.Locate("DelegateUnitID", unit))
        sink += seats.FieldByName("SeatNumber").toInt() + seats.FieldByName("LastName").toString().size();
    }
  });
  sqlite3* db = nullptr;
  sqlite3_open_v2(seatFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // The session keeps the same file open, so a lock may be met; wait up to 5 s for it instead of
  // failing at once.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* find = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid, SeatNumber, LastName FROM SeatInformation WHERE DelegateUnitID = ?", -1, &find,
                     nullptr);
  double plain = Seconds([&] {
    for (int unit : probes) {
      sqlite3_bind_int(find, 1, unit);
      // The name is made into a QString here too, because the layer returns one and both sides
      // should bear that cost.
      if (sqlite3_step(find) == SQLITE_ROW)
        sink += sqlite3_column_int(find, 1) +
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(find, 2))).size();
      // Units are distinct, so one step is enough; the reset ends the read and frees the statement
      // for the next unit.
      sqlite3_reset(find);
    }
  });
  sqlite3_finalize(find);
  Report("locate_by_unit", layer / probes.size(), plain / probes.size(), "us", 1e6);

  // A full vote pass: the vote columns of every seat, one write per row.
  int pass = 0;
  layer = Seconds(
      [&] {
        // pass counts on through both vote jobs, so successive rounds write different values. With
        // two rounds each, the layer writes results 1 and 2 and the plain side 3 and 0.
        ++pass;
        for (seats.First(); !seats.Eof(); seats.Next()) {
          seats.Edit();
          seats.SetFieldValue("VoteResult", pass % 4);
          seats.SetFieldValue("VoteResultString", pass % 2 ? "Yes" : "No");
          seats.SetFieldValue("VoteResultUpdated", 1);
          seats.SetFieldValue("VoteResultReadError", 0);
          seats.Post();
        }
      },
      2);
  sqlite3_stmt* ids = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid FROM SeatInformation ORDER BY SeatNumber", -1, &ids, nullptr);
  sqlite3_prepare_v2(db,
                     "UPDATE SeatInformation SET VoteResult = ?, VoteResultString = ?, VoteResultUpdated = ?, "
                     "VoteResultReadError = ? WHERE rowid = ?",
                     -1, &update, nullptr);
  plain = Seconds(
      [&] {
        ++pass;
        // The row ids are collected and the query reset before the first update, so that no read
        // stays open while the rows are written.
        std::vector<sqlite3_int64> rows;
        while (sqlite3_step(ids) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(ids, 0));
        sqlite3_reset(ids);
        for (sqlite3_int64 row : rows) {
          sqlite3_bind_int(update, 1, pass % 4);
          // The texts are literals that live for the whole run, so no copy is needed.
          sqlite3_bind_text(update, 2, pass % 2 ? "Yes" : "No", -1, SQLITE_STATIC);
          sqlite3_bind_int(update, 3, 1);
          sqlite3_bind_int(update, 4, 0);
          sqlite3_bind_int64(update, 5, row);
          sqlite3_step(update);
          sqlite3_reset(update);
        }
      },
      2);
  // Statements go before their connection: sqlite3_close refuses while one is left.
  sqlite3_finalize(ids);
  sqlite3_finalize(update);
  sqlite3_close(db);
  // Not divided by the rows: the figure is the time of a whole pass.
  Report("vote_pass_500_rows", layer, plain, "ms", 1e3);

  // 200 speaker-list entries added, then deleted from the top.
  Table list(session);
  list.SetDatabaseName(folder);
  list.SetTableName("SpeakerList.db");
  list.SetIndexName("byEntryOrderNumber");
  list.Open();
  layer = Seconds(
      [&] {
        for (int i = 0; i < kListEntries; ++i) {
          list.Append();
          list.SetFieldValue("EntryOrderNumber", i + 1);
          list.SetFieldValue("DelegateUnitID", units[static_cast<size_t>(i)]);
          list.SetFieldValue("ListPlaceActive", 1);
          list.SetFieldValue("SpeakingTime", 1200);
          list.SetFieldValue("DelegateName", "Name");
          list.Post();
        }
        // Deleting until the count is 0 lets the next round, and the plain side after it, start
        // with an empty list.
        while (list.RecordCount() > 0) {
          list.First();
          list.Delete();
        }
      },
      2);
  sqlite3_open_v2((folder / "SpeakerList.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* add = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* top = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO SpeakerList (EntryOrderNumber, DelegateUnitID, ListPlaceActive, SpeakingTime, "
                     "DelegateName) VALUES (?, ?, 1, 1200, 'Name')",
                     -1, &add, nullptr);
  // rowid settles ties between equal order numbers, so the top entry is a definite one.
  sqlite3_prepare_v2(db, "SELECT rowid FROM SpeakerList ORDER BY EntryOrderNumber, rowid LIMIT 1", -1, &top, nullptr);
  sqlite3_prepare_v2(db, "DELETE FROM SpeakerList WHERE rowid = ?", -1, &remove, nullptr);
  plain = Seconds(
      [&] {
        for (int i = 0; i < kListEntries; ++i) {
          sqlite3_bind_int(add, 1, i + 1);
          sqlite3_bind_int(add, 2, units[static_cast<size_t>(i)]);
          sqlite3_step(add);
          sqlite3_reset(add);
        }
        while (sqlite3_step(top) == SQLITE_ROW) {
          sqlite3_int64 row = sqlite3_column_int64(top, 0);
          // The id is already copied out. The reset closes the read before the delete and makes
          // the next step look for the new top.
          sqlite3_reset(top);
          sqlite3_bind_int64(remove, 1, row);
          sqlite3_step(remove);
          sqlite3_reset(remove);
        }
        // The last search found no row; the reset readies the statement for the next round.
        sqlite3_reset(top);
      },
      2);
  sqlite3_finalize(add);
  sqlite3_finalize(remove);
  sqlite3_finalize(top);
  sqlite3_close(db);
  Report("speaker_list_200_add_delete", layer, plain, "ms", 1e3);
  if (sink == 42) std::printf("unlikely\n");
  return 0;
}
