#pragma once

// Another program holding a table file's lock, the longest time the event
// loop serves nothing while work runs, and a started conference with one
// present delegate: the rig of the tests of another program's locks.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine/EngineNames.h"
#include "platform/os/MainThread.h"
#include "tests/database/DataModuleFixture.h"

namespace vandrel::locktest {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The session's wait for a lock, short so that the operator's cases stay fast.
constexpr std::chrono::milliseconds kLockWait{800};
// The longest the window may serve no event for work the operator did not
// click, and beyond the one wait for his own.
constexpr std::chrono::milliseconds kMoment{500};

// Another program's connection holding a lock of the kind given on a table
// file, on a thread of its own, until released.
class OtherProgramsLock {
 public:
  OtherProgramsLock(const fs::path& file, const std::string& table, const std::string& begin) {
    const std::string sql = begin == "read" ? "BEGIN; SELECT count(*) FROM \"" + table + "\"" : begin;
    holder_ = std::thread([this, file, sql] {
      sqlite3* db = nullptr;
      sqlite3_open(file.c_str(), &db);
      taken_ = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
      held_ = true;
      while (!release_) std::this_thread::sleep_for(2ms);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    });
    while (!held_) std::this_thread::sleep_for(1ms);
  }
  ~OtherProgramsLock() { Release(); }
  bool Taken() const { return taken_; }
  void Release() {
    release_ = true;
    if (holder_.joinable()) holder_.join();
  }

 private:
  std::thread holder_;
  std::atomic<bool> held_{false}, release_{false}, taken_{false};
};

// The longest time the event loop served no 20 ms beat while work ran in it.
inline std::chrono::milliseconds LongestStall(const std::function<void()>& work) {
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration longest{};
  QTimer beat;
  QObject::connect(&beat, &QTimer::timeout, [&] {
    longest = std::max(longest, std::chrono::steady_clock::now() - last);
    last = std::chrono::steady_clock::now();
  });
  beat.start(20);
  bool done = false;
  QTimer::singleShot(0, [&] {
    work();
    done = true;
  });
  EXPECT_EQ(WaitProcessingEvents([&] { return done; }, nullptr, 30s), WaitResult::Done);
  // The beat after the work tells how long the work held it.
  const std::chrono::steady_clock::time_point ended = std::chrono::steady_clock::now();
  WaitProcessingEvents([&] { return last >= ended; }, nullptr, 1s);
  beat.stop();
  return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

// Ann, seated and present since eight, in a started conference; the
// database's data root holds the run-time tables and the read points.
struct PresenceRig {
  // program: the program folder with its templates, made once for many rigs.
  explicit PresenceRig(const fs::path& program) {
    db.dataRoot = test::MakeTables(tables::WorkTables(), "root");
    db.programFolder = program;
    db.dm3 = std::make_unique<TDM3>(db.session, db.host, &db.engine, db.dataRoot, db.programFolder);
    db.folders.DataRoot = db.dataRoot;
    db.folders.ProgramFolder = db.programFolder;
    db.dm1->CloseTables();
    EXPECT_TRUE(db.dm1->OpenTables()) << db.dm1->LastError();
    ann = db.AddDelegate("Ann", "Lee", 1, 12);
    db.AddSeat(1, 1001, ann, ann, "Yes");
    db.dm3->RebuildSeatInformation();
    db.host.status.SetConferenceState(1);
    db.dm1->SetDelegatePresent(ann, "Yes");
    db.dm1->LogDelegateArrived(ann, 1, "08:00:00");
    db.dm3->UpdateDelegatesInSeatInformation({ann}, db.dm1->DelegateTable);
  }
  fs::path File(const std::string& name) const {
    return name == "Delegate.DB" || name == "DelegateLog.DB" ? db.folder / name : db.dataRoot / name;
  }
  // Ann's presence in the delegate table and on her seat.
  std::string Presence() {
    std::string present = test::Sqlite(File("Delegate.DB"), "SELECT Present FROM Delegate");
    if (!present.empty()) present.pop_back();
    return present + "|" + test::Sqlite(File(kSeatInformationFile), "SELECT IsPresent FROM SeatInformation");
  }
  line_information Departure() const {
    line_information line;
    line.year = db.host.today.year();
    line.month = db.host.today.month();
    line.day = db.host.today.day();
    line.hour = 9;
    line.minute = 8;
    line.second = 7;
    line.identityNumber = 12;
    line.identityDigits = "12";
    line.terminalNumber = 1;
    line.terminalName = "EXIT";
    return line;
  }

  test::DelegateDatabase db{kLockWait};
  std::int32_t ann = 0;
  test::BoxRecorder boxes;
};

}  // namespace vandrel::locktest
