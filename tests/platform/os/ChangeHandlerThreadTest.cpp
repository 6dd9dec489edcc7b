/*
 * Exercises a folder watcher against real temporary folders: AddWatch hands out a slot number, and
 * a later change in that folder calls the handler with the same number. Each test collects those
 * numbers in a vector and pumps the event loop through WaitUntil, since changes arrive some time
 * after the file system call that caused them. The vector is declared before the watcher that
 * refers to it, so it is destroyed after it.
 */
#include "platform/os/ChangeHandlerThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <vector>

#include "platform/os/MainThread.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// Processes queued calls until the condition holds or a second passes.
bool WaitUntil(const std::function<bool()>& done) {
  return WaitProcessingEvents(done, nullptr, std::chrono::milliseconds(2000)) == WaitResult::Done;
}

QByteArray Native(const fs::path& p) { return QByteArray(p.c_str()); }

TEST(TChangeHandlerThreadTest, AChangeNamesItsSlot) {
  const fs::path root = test::MakeTempFolder("watch");
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  std::vector<int> fired;
  TChangeHandlerThread thread([&](int slot) { fired.push_back(slot); });
  int slotA = -1;
  int slotB = -1;
  ASSERT_TRUE(thread.AddWatch(Native(root / "a"), FILE_NOTIFY_CHANGE_DIR_NAME, slotA, false));
  ASSERT_TRUE(thread.AddWatch(Native(root / "b"), FILE_NOTIFY_CHANGE_DIR_NAME, slotB, false));
  EXPECT_EQ(slotA, 0);
  EXPECT_EQ(slotB, 1);
  fs::create_directories(root / "b" / "new");
  ASSERT_TRUE(WaitUntil([&] { return !fired.empty(); }));
  EXPECT_EQ(fired, std::vector<int>{slotB});
  // A file is no folder-name change for a folder-only watch.
  fired.clear();
  // Made before the folder in a, so that a report of this file would put slotB into the list and
  // break the exact comparison below.
  test::WriteFileText(root / "b" / "file.txt", "x");
  fs::create_directories(root / "a" / "other");
  ASSERT_TRUE(WaitUntil([&] { return !fired.empty(); }));
  EXPECT_EQ(fired, std::vector<int>{slotA});
}

TEST(TChangeHandlerThreadTest, SixtyThreeSlotsThenRefusalAndReuse) {
  const fs::path root = test::MakeTempFolder("slots");
  std::vector<int> fired;
  TChangeHandlerThread thread([&](int slot) { fired.push_back(slot); });
  for (int i = 0; i < 64; ++i) fs::create_directories(root / std::to_string(i));
  // Slots are handed out from 0 upwards: folders 0 to 62 take slots 0 to 62, which leaves folder
  // 63 as the one to be refused.
  for (int i = 0; i < 63; ++i) {
    int slot = -1;
    ASSERT_TRUE(thread.AddWatch(Native(root / std::to_string(i)), 3, slot, false)) << i;
    EXPECT_EQ(slot, i);
  }
  int slot = -1;
  EXPECT_FALSE(thread.AddWatch(Native(root / "63"), 3, slot, false));
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(thread.WatchCount(), 63);
  // The 63 still work.
  fs::create_directories(root / "62" / "x");
  ASSERT_TRUE(WaitUntil([&] { return !fired.empty(); }));
  EXPECT_EQ(fired.front(), 62);

  thread.RemoveAllWatches();
  EXPECT_EQ(thread.WatchCount(), 0);
  // The folder refused above is now accepted, and numbering starts from 0 again.
  ASSERT_TRUE(thread.AddWatch(Native(root / "63"), 3, slot, false));
  EXPECT_EQ(slot, 0);
}

TEST(TChangeHandlerThreadTest, BadPathsAndAStalledThread) {
  const fs::path root = test::MakeTempFolder("stall");
  std::vector<int> fired;
  TChangeHandlerThread thread([&](int slot) { fired.push_back(slot); });
  int slot = -1;
  EXPECT_FALSE(thread.AddWatch("", 3, slot, false));
  EXPECT_FALSE(thread.AddWatch(Native(root / "missing"), 3, slot, false));
  EXPECT_EQ(thread.WatchCount(), 0);

  // A thread that does not answer: the request is withdrawn, no slot stays
  // taken, and the folder's changes never arrive.
  thread.AckTimeoutMs = 50;
  // While requests are held, AddWatch gives up after the 50 ms set above and returns false. The
  // longer wait is put back before the next AddWatch, which needs a real answer.
  thread.HoldRequests(true);
  EXPECT_FALSE(thread.AddWatch(Native(root), 3, slot, false));
  thread.HoldRequests(false);
  thread.AckTimeoutMs = 2000;
  fs::create_directories(root / "made");
  int other = -1;
  fs::create_directories(root / "w");
  ASSERT_TRUE(thread.AddWatch(Native(root / "w"), 3, other, false));
  EXPECT_EQ(other, 0);  // slot 0 was never given to the withdrawn request
  fs::create_directories(root / "w" / "x");
  ASSERT_TRUE(WaitUntil([&] { return !fired.empty(); }));
  for (int s : fired) EXPECT_EQ(s, 0);
  // One watch, not two: the withdrawn request did not turn into a watch once the thread took
  // requests again.
  EXPECT_EQ(thread.WatchCount(), 1);
}

TEST(TChangeHandlerThreadTest, AWatchedFolderThatGoesAwayFreesItsSlot) {
  const fs::path root = test::MakeTempFolder("gone");
  fs::create_directories(root / "doomed");
  std::vector<int> fired;
  TChangeHandlerThread thread([&](int slot) { fired.push_back(slot); });
  int slot = -1;
  ASSERT_TRUE(thread.AddWatch(Native(root / "doomed"), 3, slot, false));
  fs::remove(root / "doomed");
  // Nothing removes the watch explicitly, so the count itself is polled until it falls from 1 to
  // 0.
  ASSERT_TRUE(WaitUntil([&] { return thread.WatchCount() == 0; }));
}

}  // namespace
}  // namespace vandrel
