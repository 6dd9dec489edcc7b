// The data modules at the size of a full hall (500 seats, 500 delegates):
// one checked seat post, a SeatInformation rebuild, saving a seating picture,
// and a batch of attendance lines.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "database/DataModule1.h"
#include "database/DataModule2.h"
#include "database/DataModule3.h"
#include "database/TableDefinitions.h"
#include "platform/tables/TableSchema.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"
#include "tests/support/tables/TableFixture.h"

namespace fs = std::filesystem;
using namespace vandrel;

namespace {
// Nothing is recorded here, so the link adds next to nothing to the timings.
// AdjustGroupTimeCounter answers false, as EngineRecorder does for an organisation that has no
// counter.
struct Engine : ConferenceEngineLink {
  void RequestSeatInformationRefresh() override {}
  bool AdjustGroupTimeCounter(const QString&, std::int64_t) override { return false; }
  void AddGroupTime(const QString&, std::int32_t) override {}
};

struct Host : DataModuleHost {
  Host() { status.SetConferenceState(1); }
  const ConferenceStatus& Status() const override { return status; }
  ConferenceStatus status;
};
}  // namespace

int main() {
  test::PrepareTestEnvironment();
  // Seats and delegates share this one count. The names printed below are fixed text, so they
  // still say 500 when BenchCount gives another number.
  const int kSeats = test::BenchCount(500, 50);
  Host host;
  Engine engine;
  TableSession session;
  const fs::path program = test::MakeTempFolder("program");
  tables::GenerateTemplateFolders(program);
  DatabaseFolders folders = test::FoldersOf(test::MakeTables(tables::DatabaseTables(), "db"));
  // FoldersOf leaves the program folder unset; it is given here because an upgrade that rebuilds a
  // table needs the templates generated above.
  folders.ProgramFolder = program;
  TDM1 dm1(session, host, &engine, folders);
  for (int i = 1; i <= kSeats; ++i) {
    Table& d = dm1.DelegateTable;
    d.Append();
    d.SetFieldValue("FirstName", QString("First%1").arg(i));
    d.SetFieldValue("LastName", QString("Last%1").arg(i));
    d.SetFieldValue("VoteWeight", 1.0);
    // The ID numbers run from 100001 upwards without gaps. The attendance lines further down
    // compute the same numbers to find these delegates.
    d.SetFieldValue("IDNumber", 100000 + i);
    d.Post();
  }
  // The checks are off only while the hall is filled, so each seat can be stored complete in a
  // single post. They must be on again before the first measurement, which times a checked post.
  dm1.SeatValidationEnabled = false;
  for (int i = 1; i <= kSeats; ++i) {
    Table& s = dm1.SeatingTable;
    s.Append();
    s.SetFieldValue("SeatNumber", i);
    s.SetFieldValue("CameraPreset", i);
    s.SetFieldValue("DelegateUnitID", 1000 + i);
    // The seats name their delegates by position, which counts on the new table having numbered
    // DelegateID from 1 in the order of the posts above.
    s.SetFieldValue("OrdinaryDelegateID", i);
    s.SetFieldValue("DelegateID", i);
    s.SetFieldValue("Voting", QString("Yes"));
    s.Post();
  }
  dm1.SeatValidationEnabled = true;
  TDM3 dm3(session, host, &engine, test::MakeTables(tables::WorkTables(), "root"), program);

  // With 500 seats this makes seat 250 the current record, and the timed block edits that record
  // without looking it up again, so the search is not part of the figure.
  dm1.SeatingTable.Locate("SeatNumber", kSeats / 2);
  int preset = 1;
  std::printf("checked_seat_post_500_seats %.3f ms\n", test::MillisecondsOf(
                                                           [&] {
                                                             dm1.SeatingTable.Edit();
                                                             // The preset is raised before it is written, so the
                                                             // first post stores 2 and each later one a value
                                                             // that differs from the last. No run posts an
                                                             // unchanged record.
                                                             dm1.SeatingTable.SetFieldValue("CameraPreset", ++preset);
                                                             dm1.SeatingTable.Post();
                                                           },
                                                           20));
  std::printf("seat_information_rebuild_500_seats %.3f ms\n",
              test::MillisecondsOf([&] { dm3.RebuildSeatInformation(); }, 5));

  std::vector<vrsviews> views;
  TDM2 dm2(session, test::MakeTables({tables::SharedTables()[0], tables::SharedTables()[1]}, "shared"), program,
           "Standard", 0, views);
  SeatMap map;
  for (int n = 1; n <= kSeats; ++n) map.emplace(static_cast<std::uint32_t>(n), GEVrsSeat());
  // Saving comes before loading so that the load below has a stored picture with one entry per
  // seat to read.
  std::printf("save_seating_picture_500_seats %.3f ms\n", test::MillisecondsOf([&] { dm2.SaveSeatMap(map); }, 5));
  std::printf("load_seating_picture_500_seats %.3f ms\n",
              test::MillisecondsOf([&] { dm2.LoadSeatMap(map, false); }, 5));

  std::printf("attendance_100_lines_500_delegates %.3f ms\n", test::MillisecondsOf(
                                                                  [&] {
                                                                    std::vector<line_information> lines(100);
                                                                    for (int i = 0; i < 100; ++i) {
                                                                      lines[i].identityNumber = 100001 + i * 5;
                                                                      lines[i].identityDigits =
                                                                          std::to_string(100001 + i * 5);
                                                                      lines[i].terminalName = "GATE";
                                                                    }
                                                                    dm1.ApplyAttendanceLines(lines);
                                                                  },
                                                                  2));
  // Delegates added through the data module as the table grows, every 200
  // rows timed beside plain SQLite inserting the same rows into a table file
  // of its own, one autocommit write per row as the module writes (so both
  // wait for the disk on every row).
  const fs::path peerFile = test::MakeTables(tables::DatabaseTables(), "peer") / "Delegate.DB";
  sqlite3* peer = nullptr;
  sqlite3_open(peerFile.c_str(), &peer);
  sqlite3_stmt* insert = nullptr;
  // The statement is prepared once and reused for each row, so the plain SQLite figure holds
  // binding, stepping and the commit but no parsing of the SQL.
  sqlite3_prepare_v2(
      peer, "INSERT INTO Delegate (FirstName, LastName, VoteWeight, IDNumber, Present) VALUES (?, ?, 1.0, ?, ?)", -1,
      &insert, nullptr);
  double oursTotal = 0, peerTotal = 0;
  int next = kSeats + 1;
  const int kChunk = test::BenchCount(200, 20);
  for (int chunk = 1; chunk <= test::BenchCount(10, 1); ++chunk) {
    // Both timed blocks start from this fixed number and so insert the same names and ID numbers.
    // Each block runs just once, since a repeat would add the same delegates again.
    const int first = next;
    const double ours = test::MillisecondsOf(
        [&] {
          for (int i = first; i < first + kChunk; ++i) {
            Table& d = dm1.DelegateTable;
            d.Append();
            d.SetFieldValue("FirstName", QString("First%1").arg(i));
            d.SetFieldValue("LastName", QString("Last%1").arg(i));
            d.SetFieldValue("VoteWeight", 1.0);
            d.SetFieldValue("IDNumber", 100000 + i);
            d.Post();
          }
        },
        1);
    const double plain = test::MillisecondsOf(
        [&] {
          for (int i = first; i < first + kChunk; ++i) {
            const QByteArray firstName = QString("First%1").arg(i).toUtf8(),
                             lastName = QString("Last%1").arg(i).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, because a binding outlives
            // sqlite3_reset while the byte arrays end with each pass of the loop. The literal "No"
            // lives as long as the program, so SQLITE_STATIC is enough for it.
            sqlite3_bind_text(insert, 1, firstName.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, lastName.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, 100000 + i);
            sqlite3_bind_text(insert, 4, "No", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            // A statement that has been stepped must be reset before it takes new bindings;
            // otherwise the next bind calls would be refused and the row would not change.
            sqlite3_reset(insert);
          }
        },
        1);
    // Moved on only after both sides have inserted the chunk. From 500 delegates and chunks of
    // 200, next goes from 501 to 701, and the lines below are labelled with 700 rows.
    next += kChunk;
    oursTotal += ours;
    peerTotal += plain;
    std::printf("delegates_added_200_at_%d_rows %.3f s\n", next - 1, ours / 1000);
    std::printf("delegates_added_200_at_%d_rows_sqlite %.3f s\n", next - 1, plain / 1000);
  }
  // The statement has to be finalized first, as sqlite3_close refuses to close a connection that
  // still has one open.
  sqlite3_finalize(insert);
  sqlite3_close(peer);
  std::printf("delegates_added_2000 %.3f s\n", oursTotal / 1000);
  std::printf("delegates_added_2000_sqlite %.3f s\n", peerTotal / 1000);
  // Above 1 the data module took longer than plain SQLite for the same rows; a ratio of 2.00 means
  // twice the time.
  std::printf("delegates_added_2000_ratio %.2f x\n", oursTotal / peerTotal);
  return 0;
}
