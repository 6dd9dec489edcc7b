// A conference that never ended: the program, on the simulated central unit
// in a home of its own, is killed (or closed silently, as at the end of a
// desktop session) while its conference runs with delegates logged in. The
// next start writes the attendance and fee lists of the logged rows into the
// folder of the automatic result files, says once where they are, and only
// then empties the delegate log as every start does.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/console/ProgramRunRig.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSeats = 3;

struct LogRow {
  int delegate = 0;
  std::string event;
  std::string time;
};

// The delegate log's rows as they lie on disk.
bool ReadLog(test::ProgramRun& run, std::vector<LogRow>& rows) {
  rows.clear();
  const fs::path file = run.DataRoot() / "DB_Standard" / "DelegateLog.DB";
  sqlite3* db = nullptr;
  // Opened for writing: after a kill mid-write the file has a hot journal,
  // which only a writer rolls back, as the program's next start does.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return run.Fail("cannot open " + file.string());
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* query = nullptr;
  bool ok = sqlite3_prepare_v2(db, "SELECT DelegateID, EventType, EventTime FROM DelegateLog", -1, &query, nullptr) ==
            SQLITE_OK;
  int step = SQLITE_ROW;
  while (ok && (step = sqlite3_step(query)) == SQLITE_ROW)
    rows.push_back({sqlite3_column_int(query, 0), reinterpret_cast<const char*>(sqlite3_column_text(query, 1)),
                    reinterpret_cast<const char*>(sqlite3_column_text(query, 2))});
  ok = ok && step == SQLITE_DONE;
  sqlite3_finalize(query);
  sqlite3_close(db);
  return ok || run.Fail("cannot read " + file.string());
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

struct Ending {
  const char* name;
  int signal;
  int status;
};

class UnendedConferenceRecovery : public ::testing::TestWithParam<Ending> {};

TEST_P(UnendedConferenceRecovery, TheLoggedAttendanceIsWrittenAtTheNextStartAndToldOnce) {
  const Ending ending = GetParam();
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  run.Program().Signal(ending.signal);
  ASSERT_EQ(run.Program().Reap(60s), ending.status) << run.Error();

  // The start logged every seated delegate's arrival; nothing ended the log.
  std::vector<LogRow> log;
  ASSERT_TRUE(ReadLog(run, log)) << run.Error();
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kSeats));
  for (const LogRow& row : log) EXPECT_EQ(row.event, "Arrived");
  EXPECT_TRUE(FilesIn(run.Results()).empty());
  const std::size_t boxesBefore = run.Boxes().size();

  ASSERT_TRUE(run.Launch()) << run.Error();
  const fs::path attendance = run.Results() / "Vandrel Control - Attendance recovered.rtf";
  const fs::path fee = run.Results() / "Vandrel Control - Fee recovered.rtf";
  ASSERT_EQ(FilesIn(run.Results()), (std::vector<fs::path>{attendance, fee}));
  const std::vector<std::string> boxes = run.Boxes();
  ASSERT_EQ(boxes.size(), boxesBefore + 1);
  EXPECT_NE(boxes.back().find(attendance.string()), std::string::npos) << boxes.back();
  EXPECT_NE(boxes.back().find(fee.string()), std::string::npos) << boxes.back();

  // Every logged delegate with the time of his arrival; the fee list names each.
  const std::string attendanceText = test::ReadFileText(attendance);
  const std::string feeText = test::ReadFileText(fee);
  for (const LogRow& row : log) {
    const std::string name = "Delegate " + std::to_string(row.delegate);
    const std::size_t at = attendanceText.find(name);
    ASSERT_NE(at, std::string::npos) << name << " missing from the attendance list";
    EXPECT_NE(attendanceText.find(row.time), std::string::npos) << name << "'s arrival " << row.time;
    EXPECT_NE(feeText.find(name), std::string::npos) << name << " missing from the fee list";
  }
  for (const fs::path& file : {attendance, fee}) {
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0007, 0u) << file << ": a list of delegates readable by all";
  }
  // Only then was the log emptied, as every start empties it.
  ASSERT_TRUE(ReadLog(run, log)) << run.Error();
  EXPECT_TRUE(log.empty());

  // Told once: the next start finds nothing to write.
  ASSERT_TRUE(run.Close()) << run.Error();
  const std::size_t afterClose = run.Boxes().size();
  ASSERT_TRUE(run.Launch()) << run.Error();
  EXPECT_EQ(run.Boxes().size(), afterClose);
  EXPECT_EQ(FilesIn(run.Results()).size(), 2u);
  ASSERT_TRUE(run.Close()) << run.Error();
}

INSTANTIATE_TEST_SUITE_P(Endings, UnendedConferenceRecovery,
                         ::testing::Values(Ending{"Killed", SIGKILL, 128 + SIGKILL},
                                           Ending{"ClosedSilently", SIGTERM, 0}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vandrel
