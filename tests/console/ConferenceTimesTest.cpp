// The running conference's times beside the delegate log: the start once, on
// the disk before Begin returns, the last moment seen again and again by a
// worker that the caller never waits for, both dropped with the log.

#include "console/ConferenceTimes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "platform/os/AtomicFile.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const QDateTime kStart(QDate(2026, 12, 14), QTime(8, 59, 58, 250));

struct HookReset {
  ~HookReset() { SetFileFaultHook({}); }
};

TEST(ConferenceTimesKeeper, KeepsTheStartAndTheLatestMomentAndDropsBothWithTheLog) {
  const fs::path folder = test::MakeTempFolder("times");
  // Left by an earlier conference that was stopped without its files going.
  test::WriteFileText(folder / kConferenceLastSeenFile, "2026-12-13T17:00:00.000\n");
  ConferenceTimesKeeper keeper;
  ASSERT_FALSE(keeper.Begin(folder, kStart, QTime(9, 0)));
  // On the disk already: nobody waited for the worker.
  std::optional<ConferenceTimes> times = ReadConferenceTimes(folder);
  ASSERT_TRUE(times);
  EXPECT_EQ(times->startStamp, kStart);
  EXPECT_EQ(times->startTime, QTime(9, 0));
  EXPECT_EQ(times->lastSeen, kStart) << "an earlier conference's last moment is not this one's";
  struct stat info {};
  ASSERT_EQ(::stat((folder / kConferenceStartFile).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0007, 0u);

  keeper.Seen(kStart.addSecs(60));
  keeper.Seen(kStart.addSecs(3 * 3600 + 17));
  ASSERT_TRUE(keeper.WaitWritten(10s));
  times = ReadConferenceTimes(folder);
  ASSERT_TRUE(times);
  EXPECT_EQ(times->startStamp, kStart);
  EXPECT_EQ(times->lastSeen, kStart.addSecs(3 * 3600 + 17));
  EXPECT_FALSE(keeper.LastError());

  keeper.Forget(folder);
  keeper.Seen(kStart.addSecs(4 * 3600));  // after the log was emptied: not kept
  ASSERT_TRUE(keeper.WaitWritten(10s));
  EXPECT_FALSE(ReadConferenceTimes(folder));
  EXPECT_FALSE(fs::exists(folder / kConferenceStartFile));
  EXPECT_FALSE(fs::exists(folder / kConferenceLastSeenFile));
}

// The disk stalls in the middle of a write of the last moment: the caller's
// next moments return at once, and only the latest of them is written once
// the disk answers again.
TEST(ConferenceTimesKeeper, TheCallerNeverWaitsForTheDiskAndOnlyTheLatestMomentIsWritten) {
  const fs::path folder = test::MakeTempFolder("times");
  HookReset reset;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> stalled;
  // The writer asks the seam at each of its steps: a write of the file is
  // that many calls, and the call that stalls is the first of a write.
  std::atomic<int> seenCalls{0}, stallAt{0};
  SetFileFaultHook([&, released](const fs::path& target) {
    if (target.filename() == kConferenceLastSeenFile && ++seenCalls == stallAt.load()) {
      stalled.set_value();
      released.wait();
    }
    return FileFault::None;
  });
  ConferenceTimesKeeper keeper;
  keeper.Begin(folder, kStart, QTime(9, 0));
  keeper.Seen(kStart.addSecs(30));
  ASSERT_TRUE(keeper.WaitWritten(10s));
  const int callsPerWrite = seenCalls.load();
  ASSERT_GT(callsPerWrite, 0);

  stallAt = callsPerWrite + 1;
  keeper.Seen(kStart.addSecs(60));
  ASSERT_EQ(stalled.get_future().wait_for(10s), std::future_status::ready);
  const auto before = std::chrono::steady_clock::now();
  for (int minute = 2; minute <= 30; ++minute) keeper.Seen(kStart.addSecs(60 * minute));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  EXPECT_FALSE(keeper.WaitWritten(50ms)) << "the stalled write is still under way";

  release.set_value();
  ASSERT_TRUE(keeper.WaitWritten(10s));
  EXPECT_EQ(seenCalls.load(), 3 * callsPerWrite) << "the stalled write and one more, of the latest moment";
  const std::optional<ConferenceTimes> times = ReadConferenceTimes(folder);
  ASSERT_TRUE(times);
  EXPECT_EQ(times->lastSeen, kStart.addSecs(30 * 60));
}

// A stop's clean-up still waits behind a write the disk holds when the next
// conference starts in the same folder: the start waits for that write, and
// what the earlier conference left queued does not take the new start away.
TEST(ConferenceTimesKeeper, AStartWaitsForTheWriteUnderWayAndOutlivesTheEarlierConferencesCleanUp) {
  const fs::path folder = test::MakeTempFolder("times");
  HookReset reset;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> stalled;
  std::atomic<bool> stall{true};
  SetFileFaultHook([&, released](const fs::path& target) {
    if (target.filename() == kConferenceLastSeenFile && stall.exchange(false)) {
      stalled.set_value();
      released.wait();
    }
    return FileFault::None;
  });
  ConferenceTimesKeeper keeper;
  ASSERT_FALSE(keeper.Begin(folder, kStart, QTime(9, 0)));
  keeper.Seen(kStart.addSecs(3600));
  ASSERT_EQ(stalled.get_future().wait_for(10s), std::future_status::ready);
  keeper.Forget(folder);  // the stop, queued behind the held write

  const QDateTime next = kStart.addDays(1);
  std::future<std::error_code> begun =
      std::async(std::launch::async, [&] { return keeper.Begin(folder, next, QTime(14, 30)); });
  EXPECT_EQ(begun.wait_for(100ms), std::future_status::timeout) << "the start did not wait for the write under way";
  release.set_value();
  ASSERT_EQ(begun.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(begun.get());
  ASSERT_TRUE(keeper.WaitWritten(10s));
  const std::optional<ConferenceTimes> times = ReadConferenceTimes(folder);
  ASSERT_TRUE(times) << "the earlier conference's clean-up took the start";
  EXPECT_EQ(times->startStamp, next);
  EXPECT_EQ(times->startTime, QTime(14, 30));
  EXPECT_EQ(times->lastSeen, next) << "the earlier conference's last moment is not this one's";
}

// A start the disk refuses is the caller's to tell; a folder that is not
// absolute (no open log) gets nothing, and the working directory least of all.
TEST(ConferenceTimesKeeper, AStartNotWrittenIsAnErrorAndNothingGoesIntoTheWorkingDirectory) {
  const fs::path folder = test::MakeTempFolder("times");
  HookReset reset;
  SetFileFaultHook([](const fs::path& target) {
    return target.filename() == kConferenceStartFile ? FileFault::WriteError : FileFault::None;
  });
  ConferenceTimesKeeper keeper;
  EXPECT_EQ(keeper.Begin(folder, kStart, QTime(9, 0)), std::errc::io_error);
  EXPECT_TRUE(fs::is_empty(folder)) << "a refused start left a file";
  SetFileFaultHook({});

  const fs::path working = test::MakeTempFolder("cwd");
  const fs::path before = fs::current_path();
  fs::current_path(working);
  for (const fs::path& relative : {fs::path(), fs::path("."), fs::path("DB_Standard")}) {
    SCOPED_TRACE(relative.string());
    EXPECT_TRUE(keeper.Begin(relative, kStart, QTime(9, 0)));
    keeper.Seen(kStart.addSecs(60));
    keeper.Forget(relative);
  }
  EXPECT_TRUE(keeper.WaitWritten(10s));
  fs::current_path(before);
  EXPECT_TRUE(fs::is_empty(working)) << "the times went into the working directory";
}

// What a start finds: a start that cannot be read is no start; a last moment
// that cannot be read, or lies before the start, leaves the start's.
TEST(ConferenceTimes, ReadsOnlyWhatItCanTrust) {
  const struct {
    const char* name;
    const char* start;
    const char* seen;  // null: no file
    bool found;
    QDateTime lastSeen;
  } cases[] = {
      {"whole", "2026-12-14T08:59:58.250\n09:00:00.000\n", "2026-12-14T11:15:00.000\n", true,
       QDateTime(QDate(2026, 12, 14), QTime(11, 15))},
      {"no last moment", "2026-12-14T08:59:58.250\n09:00:00.000\n", nullptr, true, kStart},
      {"damaged last moment", "2026-12-14T08:59:58.250\n09:00:00.000\n", "2026-12-1", true, kStart},
      {"last moment before the start", "2026-12-14T08:59:58.250\n09:00:00.000\n", "2026-12-13T11:15:00.000\n", true,
       kStart},
      {"no time of day", "2026-12-14T08:59:58.250\n", "2026-12-14T11:15:00.000\n", false, {}},
      {"damaged start", "2026-12-", "2026-12-14T11:15:00.000\n", false, {}},
      {"empty start", "", nullptr, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = test::MakeTempFolder("times");
    test::WriteFileText(folder / kConferenceStartFile, c.start);
    if (c.seen) test::WriteFileText(folder / kConferenceLastSeenFile, c.seen);
    const std::optional<ConferenceTimes> times = ReadConferenceTimes(folder);
    ASSERT_EQ(times.has_value(), c.found);
    if (!times) continue;
    EXPECT_EQ(times->startStamp, kStart);
    EXPECT_EQ(times->startTime, QTime(9, 0));
    EXPECT_EQ(times->lastSeen, c.lastSeen);
  }
  EXPECT_FALSE(ReadConferenceTimes(test::MakeTempFolder("times")));
}

}  // namespace
}  // namespace vandrel
