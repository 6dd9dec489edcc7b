// Another program holding one of the tables the presence paths write: an
// open read (which holds every commit of its file), a write lock, or an
// exclusive lock that keeps even readers out, on the delegate table, the
// delegate log, the attendance read points or the seat table. Each path the
// operator did not click waits for it a moment only, its change kept waiting
// and applied once the lock is gone; the operator's own write waits once, for
// the session's wait, and not at all for a file it does not write; a refusal
// names the file that holds the lock.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "console/EngineSideHosts.h"
#include "engine/EngineNames.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/MainThread.h"
#include "platform/tables/TableEngine.h"
#include "seating/DelegateFieldWriter.h"
#include "seating/RollCall.h"
#include "tests/console/AnotherProgramsLockRig.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/seating/SeatingHostDoubles.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace locktest;

// A presence path: what it writes, whether the operator clicked it, the
// change made ready before the lock, the work under it, and the retry that
// applies what waits once the lock is gone.
struct PresencePath {
  const char* name;
  bool operatorsOwn;
  std::vector<std::string> writes;  // the files its write holds
  std::string presenceAfter;        // Ann's presence once applied
  std::function<void(PresenceRig&)> prepare;
  std::function<void(PresenceRig&, std::vector<std::string>& errors)> work;
  std::function<void(PresenceRig&)> retry;
};

void RetrySeatRows(PresenceRig& r) { r.db.dm3->WriteWaitingSeatRows(); }

std::vector<PresencePath> PresencePaths() {
  const std::vector<std::string> delegateAndSeat = {"Delegate.DB", kSeatInformationFile};
  const auto rollCall = [](const char* presence, bool cancel) {
    return [presence, cancel](PresenceRig& r, std::vector<std::string>& errors) {
      try {
        WriteDelegateField(*r.db.dm1, "Present", {{r.ann, QString(presence)}}, true,
                           cancel ? std::function<bool(std::int32_t, const QVariant&)>(
                                        [](std::int32_t, const QVariant& now) { return now.toString() == "No"; })
                                  : nullptr);
      } catch (const DatabaseError& error) {
        errors.push_back(error.what());
      }
    };
  };
  const auto rollCallAgain = [](const char* presence) {
    return [presence](PresenceRig& r) {
      // The operator gives the refused step again; rows that wait follow.
      if (test::Sqlite(r.File("Delegate.DB"), "SELECT Present FROM Delegate") != std::string(presence) + "\n")
        WriteDelegateField(*r.db.dm1, "Present", {{r.ann, QString(presence)}}, true);
      RetrySeatRows(r);
    };
  };
  return {
      {"the reader's hand-off",
       false,
       {"Delegate.DB", "DelegateLog.DB", tables::kAttendanceReadFile, kSeatInformationFile},
       "No|0",
       {},
       [](PresenceRig& r, std::vector<std::string>&) {
         r.db.dm1->RecordWithNextLines({{"9:99", 40, 0x1234}});
         std::vector<line_information> lines{r.Departure()};
         r.db.dm1->ApplyAttendanceLines(lines);
       },
       [](PresenceRig& r) {
         std::vector<line_information> lines{r.Departure()};
         if (r.db.Db("DelegateLog.DB", "SELECT count(*) FROM DelegateLog") != "2\n") {
           r.db.dm1->RecordWithNextLines({{"9:99", 40, 0x1234}});
           EXPECT_EQ(r.db.dm1->ApplyAttendanceLines(lines), AttendanceApplied::Taken);
         }
         RetrySeatRows(r);
         EXPECT_EQ(test::Sqlite(r.File(tables::kAttendanceReadFile),
                                "SELECT FileIdentity FROM AttendanceRead WHERE FileIdentity IS NOT NULL"),
                   "9:99\n");
         EXPECT_EQ(r.db.Db("DelegateLog.DB", "SELECT group_concat(EventType || ' ' || EventTime) FROM DelegateLog"),
                   "Arrived 08:00:00,Departed 09:08:07\n");
       }},
      {"the delegate list's Present cell",
       true,
       delegateAndSeat,
       "No|0",
       {},
       [](PresenceRig& r, std::vector<std::string>& errors) {
         Table& t = r.db.dm1->DelegateTable;
         t.Locate("DelegateID", r.ann);
         t.Edit();
         t.SetFieldValue("Present", "No");
         try {
           t.Post();
         } catch (const DatabaseError& error) {
           errors.push_back(error.what());  // the grid's box; the cell keeps its text
         }
       },
       [](PresenceRig& r) {
         if (r.db.dm1->DelegateTable.GetState() != Table::State::Browse) r.db.dm1->DelegateTable.Post();
         RetrySeatRows(r);
       }},
      {"a roll call's start", true, delegateAndSeat, "No|0", {}, rollCall("No", false), rollCallAgain("No")},
      {"a roll call's Cancel", true, delegateAndSeat, "Yes|1",
       [](PresenceRig& r) {
         WriteDelegateField(*r.db.dm1, "Present", {{r.ann, QString("No")}}, true);
       },
       rollCall("Yes", true), rollCallAgain("Yes")},
      {"a held vote's passes",
       false,
       {kSeatInformationFile},
       "No|0",
       [](PresenceRig& r) {
         // Ann's departure is in the delegate list; her seat row waits.
         SetFileFaultHook([](const fs::path& target) {
           return target.filename().string().rfind(kSeatInformationFile, 0) == 0 ? FileFault::DiskFull
                                                                                 : FileFault::None;
         });
         WriteDelegateField(*r.db.dm1, "Present", {{r.ann, QString("No")}}, true);
         SetFileFaultHook({});
         EXPECT_EQ(r.db.dm3->WaitingSeatRows(), std::vector<std::int32_t>{r.ann});
       },
       [](PresenceRig&, std::vector<std::string>&) {
         MeetingHost host;
         for (int pass = 0; pass < 3; ++pass) {
           host.HandWaitingPresenceChangesAgain();
           WaitProcessingEvents([] { return false; }, nullptr, 100ms);
         }
       },
       RetrySeatRows},
  };
}

// Each kind of lock on each file, the path run under it.
void UnderEachLock(const PresencePath& path) {
  const struct {
    const char* name;
    std::string begin;
  } locks[] = {{"an open read", "read"}, {"a write lock", "BEGIN IMMEDIATE"}, {"an exclusive lock", "BEGIN EXCLUSIVE"}};
  const char* files[] = {"Delegate.DB", "DelegateLog.DB", tables::kAttendanceReadFile, kSeatInformationFile};
  const fs::path program = test::MakeProgramFolder();
  for (const auto& lock : locks) {
    for (const std::string file : files) {
      SCOPED_TRACE(std::string(path.name) + " under " + lock.name + " on " + file);
      PresenceRig r(program);
      if (path.prepare) path.prepare(r);
      const fs::path locked = r.File(file);
      std::vector<std::string> errors;
      std::chrono::milliseconds stall{};
      {
        OtherProgramsLock other(locked, fs::path(file).stem().string(), lock.begin);
        ASSERT_TRUE(other.Taken());
        stall = LongestStall([&] { path.work(r, errors); });
      }
      const bool writes = std::find(path.writes.begin(), path.writes.end(), file) != path.writes.end();
      std::printf("%s under %s on %s: the window served no event for %lld ms\n", path.name, lock.name, file.c_str(),
                  static_cast<long long>(stall.count()));
      if (path.operatorsOwn && writes)
        EXPECT_LT(stall, kLockWait + kMoment) << "the window served no event for " << stall.count() << " ms";
      else
        EXPECT_LT(stall, kMoment) << "the window served no event for " << stall.count() << " ms";
      // A refusal names the file that holds the lock, never another.
      for (const std::string& error : errors)
        EXPECT_NE(error.find("(" + locked.string() + ")"), std::string::npos) << error;
      for (const std::string& box : r.boxes.Texts()) {
        if (box.find("locked by another user") == std::string::npos) continue;
        EXPECT_NE(box.find("(" + locked.string() + ")"), std::string::npos) << box;
      }
      path.retry(r);
      EXPECT_EQ(r.Presence(), path.presenceAfter + "\n");
    }
  }
}

PresencePath PathNamed(const std::string& name) {
  for (PresencePath& path : PresencePaths())
    if (name == path.name) return path;
  ADD_FAILURE() << "no path " << name;
  return {};
}

// The operator's reset of the vote results (Reset, Cancel) under each lock
// on the seat table: it waits for the lock once, not again to read the rows
// back after the rollback; all seats keep their results, the refusal names
// the file, and the reset holds once the lock is gone.
TEST(AnotherProgramsLock, TheVoteResultsResetWaitsOnce) {
  const fs::path program = test::MakeProgramFolder();
  for (const char* begin : {"read", "BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
    SCOPED_TRACE(begin);
    PresenceRig r(program);
    const fs::path seats = r.File(kSeatInformationFile);
    test::Sqlite(seats, "UPDATE SeatInformation SET VoteResult = 3, VoteResultString = 'Yes'");
    std::string error;
    std::chrono::milliseconds stall{};
    {
      OtherProgramsLock other(seats, "SeatInformation", begin);
      ASSERT_TRUE(other.Taken());
      stall = LongestStall([&] {
        try {
          r.db.dm3->ResetVoteResults();
        } catch (const DatabaseError& e) {
          error = e.what();
        }
      });
    }
    std::printf("the vote results' reset under %s: the window served no event for %lld ms\n", begin,
                static_cast<long long>(stall.count()));
    EXPECT_LT(stall, kLockWait + kMoment) << "the window served no event for " << stall.count() << " ms";
    if (std::string(begin) != "read") {
      EXPECT_NE(error.find("(" + seats.string() + ")"), std::string::npos) << error;
      EXPECT_EQ(test::Sqlite(seats, "SELECT VoteResult FROM SeatInformation"), "3\n");
    }
    r.db.dm3->ResetVoteResults();
    EXPECT_EQ(test::Sqlite(seats, "SELECT VoteResult || ' ' || VoteResultString FROM SeatInformation"), "0 - - -\n");
  }
}

TEST(AnotherProgramsLock, TheReadersHandOffWaitsAMomentAndItsLinesWait) {
  UnderEachLock(PathNamed("the reader's hand-off"));
}

TEST(AnotherProgramsLock, ThePresentCellWaitsOnceAndOnlyForTheFilesItWrites) {
  UnderEachLock(PathNamed("the delegate list's Present cell"));
}

TEST(AnotherProgramsLock, ARollCallsStartWaitsOnceAndOnlyForTheFilesItWrites) {
  UnderEachLock(PathNamed("a roll call's start"));
}

TEST(AnotherProgramsLock, ARollCallsCancelWaitsOnceAndOnlyForTheFilesItWrites) {
  UnderEachLock(PathNamed("a roll call's Cancel"));
}

TEST(AnotherProgramsLock, AHeldVotesPassesWaitAMomentAndTheSeatRowsWait) {
  UnderEachLock(PathNamed("a held vote's passes"));
}

// A seat's unit or delegate changed in the seating table while another
// program holds the seat table: the seat's own row is stored at once, its
// run-time row waits (told once, however many changes join it, which wait
// only a moment) and is written from the seat as it is by then once the lock
// is gone; a unit taken away deletes the row and keeps its run-time values
// for the unit's return.
TEST(AnotherProgramsLock, ASeatChangeTheSeatTableRefusesWaitsAndIsWrittenOnceTheLockIsGone) {
  const fs::path program = test::MakeProgramFolder();
  struct Change {
    int unit;
    bool bob;  // Bob seated in Ann's place
  };
  const struct {
    const char* name;
    std::vector<Change> underTheLock;
    const char* row;  // its run-time row once the lock is gone
  } cases[] = {
      {"a new unit", {{1005, false}}, "1:1005:Lee:77:1"},
      {"another delegate", {{1001, true}}, "1:1001:Ray:77:0"},
      {"two changes, the latest written", {{1005, false}, {1006, true}}, "1:1006:Ray:77:0"},
      {"the unit taken away", {{0, false}}, ""},
  };
  const char* seatRow =
      "SELECT SeatNumber || ':' || DelegateUnitID || ':' || LastName || ':' || AccumulatedSpeakingTime || ':' || "
      "IsPresent FROM SeatInformation";
  for (const std::string begin : {"read", "BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " under " + begin);
      PresenceRig r(program);
      const std::int32_t bob = r.db.AddDelegate("Bob", "Ray");
      const fs::path seats = r.File(kSeatInformationFile);
      test::Sqlite(seats, "UPDATE SeatInformation SET AccumulatedSpeakingTime = 77");
      r.db.dm3->SeatInfoWorkTable.Refresh();
      Table& s = r.db.dm1->SeatingTable;
      std::vector<std::chrono::milliseconds> stalls;
      {
        OtherProgramsLock other(seats, "SeatInformation", begin);
        ASSERT_TRUE(other.Taken());
        for (const Change& change : c.underTheLock) {
          stalls.push_back(LongestStall([&] {
            ASSERT_TRUE(s.Locate("SeatNumber", 1));
            s.Edit();
            s.SetFieldValue("DelegateUnitID", change.unit);
            s.SetFieldValue("OrdinaryDelegateID", change.bob ? bob : r.ann);
            s.SetFieldValue("DelegateID", change.bob ? bob : r.ann);
            EXPECT_NO_THROW(s.Post());
          }));
        }
        // The seat's own row is stored as the operator left it.
        const Change& last = c.underTheLock.back();
        EXPECT_EQ(r.db.Db("Seating.DB", "SELECT DelegateUnitID || ':' || DelegateID FROM Seating"),
                  std::to_string(last.unit) + ":" + std::to_string(last.bob ? bob : r.ann) + "\n");
        EXPECT_EQ(r.boxes.boxes.size(), 1u) << ::testing::PrintToString(r.boxes.Texts());
        EXPECT_FALSE(r.db.host.presenceWaiting[DataModuleHost::PresenceWaitSource::SeatRows].isEmpty());
        // Another retry under the lock keeps the change waiting, told no more.
        r.db.dm3->TryWaitingSeatRows();
        EXPECT_EQ(r.boxes.boxes.size(), 1u) << ::testing::PrintToString(r.boxes.Texts());
      }
      EXPECT_LT(stalls.front(), kLockWait + kMoment)
          << "the window served no event for " << stalls.front().count() << " ms";
      for (std::size_t i = 1; i < stalls.size(); ++i)
        EXPECT_LT(stalls[i], kMoment) << "a change joining one that waits held the window for " << stalls[i].count()
                                      << " ms";
      // The retry timer's try, once the lock is gone.
      r.db.dm3->TryWaitingSeatRows();
      EXPECT_EQ(test::Sqlite(seats, seatRow), c.row + std::string(*c.row ? "\n" : ""));
      EXPECT_TRUE(r.db.dm3->WaitingSeatRows().empty());
      EXPECT_TRUE(r.db.host.presenceWaiting[DataModuleHost::PresenceWaitSource::SeatRows].isEmpty());
      // A unit given back finds the values its seat had.
      if (std::string(c.name) == "the unit taken away") {
        ASSERT_TRUE(s.Locate("SeatNumber", 1));
        s.Edit();
        s.SetFieldValue("DelegateUnitID", 1001);
        s.Post();
        EXPECT_EQ(test::Sqlite(seats, seatRow), "1:1001:Lee:77:1\n");
      }
    }
    // A seat deleted: its row goes once the lock is gone.
    SCOPED_TRACE("a seat deleted under " + begin);
    PresenceRig r(program);
    {
      OtherProgramsLock other(r.File(kSeatInformationFile), "SeatInformation", begin);
      ASSERT_TRUE(other.Taken());
      ASSERT_TRUE(r.db.dm1->SeatingTable.Locate("SeatNumber", 1));
      EXPECT_NO_THROW(r.db.dm1->SeatingTable.Delete());
      EXPECT_EQ(r.db.Db("Seating.DB", "SELECT count(*) FROM Seating"), "0\n");
      EXPECT_EQ(r.boxes.boxes.size(), 1u) << ::testing::PrintToString(r.boxes.Texts());
    }
    r.db.dm3->TryWaitingSeatRows();
    EXPECT_EQ(test::Sqlite(r.File(kSeatInformationFile), "SELECT count(*) FROM SeatInformation"), "0\n");
  }
}

// The operator's write of many delegate rows in one write (the participant
// lists' marks): refused by another program's lock, it waits once, and the
// delegate table read again after its rollback shows the rows on disk.
TEST(AnotherProgramsLock, ADelegateBatchWaitsOnceAndShowsTheRowsOnDisk) {
  const fs::path program = test::MakeProgramFolder();
  for (const std::string begin : {"read", "BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
    SCOPED_TRACE(begin);
    PresenceRig r(program);
    std::vector<std::string> errors;
    std::chrono::milliseconds stall{};
    {
      OtherProgramsLock other(r.File("Delegate.DB"), "Delegate", begin);
      ASSERT_TRUE(other.Taken());
      stall = LongestStall([&] {
        try {
          r.db.dm1->FlagAttendingDelegates({r.ann});
        } catch (const DatabaseError& error) {
          errors.push_back(error.what());
        }
      });
    }
    std::printf("%s on the delegate table: the window served no event for %lld ms\n", begin.c_str(),
                static_cast<long long>(stall.count()));
    EXPECT_LT(stall, kLockWait + kMoment) << "the window served no event for " << stall.count() << " ms";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("locked by another user"), std::string::npos) << errors.front();
    Table& t = r.db.dm1->DelegateTable;
    ASSERT_TRUE(t.Locate("DelegateID", r.ann));
    EXPECT_TRUE(t.FieldByName("VoteResultSeatNumber").isNull());
    EXPECT_EQ(test::Sqlite(r.File("Delegate.DB"), "SELECT count(VoteResultSeatNumber) FROM Delegate"), "0\n");
  }
}

// A connect roll call under another program's lock on the seats' tables:
// its start, the operator's, waits once; the units that answer (no click of
// his) are matched at the tick, one seat's unit written each.
TEST(AnotherProgramsLock, AConnectRollCallWaitsOnceAtItsStartAndAMomentAtEachMatch) {
  const fs::path program = test::MakeProgramFolder();
  const struct {
    const char* name;
    std::string begin;
  } locks[] = {{"an open read", "read"}, {"a write lock", "BEGIN IMMEDIATE"}, {"an exclusive lock", "BEGIN EXCLUSIVE"}};
  for (const auto& lock : locks) {
    for (const std::string& file : {std::string("Seating.DB"), std::string(kSeatInformationFile)}) {
      SCOPED_TRACE(std::string(lock.name) + " on " + file);
      const auto seatedRig = [&program] {
        auto r = std::make_unique<PresenceRig>(program);
        for (int seat = 2; seat <= 4; ++seat) {
          const std::int32_t id = r->db.AddDelegate("D" + QString::number(seat), "Seated");
          r->db.AddSeat(seat, 1000 + seat, id, id);
        }
        r->db.dm1->SeatingTable.Refresh();
        r->db.dm3->RebuildSeatInformation();
        return r;
      };
      test::DisplaySeatingHost host;
      const auto lockOn = [&](PresenceRig& r) {
        const fs::path locked = file == "Seating.DB" ? r.db.folder / file : r.File(file);
        return std::make_unique<OtherProgramsLock>(locked, fs::path(file).stem().string(), lock.begin);
      };
      // The start under the lock.
      std::unique_ptr<PresenceRig> r = seatedRig();
      std::chrono::milliseconds start{}, matches{};
      {
        TRollCall rollCall(*r->db.dm1, host);
        auto other = lockOn(*r);
        ASSERT_TRUE(other->Taken());
        start = LongestStall([&] {
          try {
            rollCall.StartRollCall(TRollCall::kConnectUnitID);
          } catch (const DatabaseError&) {
            // Refused: the window's exception handler tells it.
          }
        });
      }
      const std::size_t startBoxes = r->boxes.boxes.size();
      // Started before the lock; the lock comes as the units answer, each on
      // the seat the operator called.
      r.reset();
      r = seatedRig();
      TRollCall rollCall(*r->db.dm1, host);
      rollCall.StartRollCall(TRollCall::kConnectUnitID);
      ASSERT_EQ(r->db.Db("Seating.DB", "SELECT sum(DelegateUnitID) FROM Seating"), "0\n");
      {
        auto other = lockOn(*r);
        // One answer a tick, as the keys come; the window served between.
        for (int seat = 1; seat <= 4; ++seat) {
          r->db.dm1->SeatingTable.Locate("SeatNumber", seat);
          rollCall.ReceiveUnit(5000 + seat);
          matches = std::max(matches, LongestStall([&] { rollCall.MatchReceivedUnits(); }));
        }
      }
      const std::size_t matchBoxes = r->boxes.boxes.size();
      // The keys pressed again once the lock is gone are taken.
      for (int seat = 1; seat <= 4; ++seat) {
        r->db.dm1->SeatingTable.Locate("SeatNumber", seat);
        rollCall.ReceiveUnit(5000 + seat);
        rollCall.MatchReceivedUnits();
      }
      EXPECT_EQ(r->db.Db("Seating.DB", "SELECT group_concat(DelegateUnitID) FROM Seating"), "5001,5002,5003,5004\n");
      EXPECT_EQ(r->db.Db("Delegate.DB", "SELECT group_concat(Present) FROM Delegate"), "Yes,Yes,Yes,Yes\n");
      std::printf("%s on %s: start %lld ms (boxes %zu), longest match %lld ms (boxes %zu)\n", lock.name, file.c_str(),
                  static_cast<long long>(start.count()), startBoxes, static_cast<long long>(matches.count()),
                  matchBoxes);
      EXPECT_LT(start, kLockWait + kMoment);
      EXPECT_LT(matches, kMoment);
      EXPECT_EQ(matchBoxes, 1u) << "a refused answer is told once until the operator acts";
    }
  }
}

}  // namespace
}  // namespace vandrel
