/*
 * Checks that submitted tasks run once and hand their exceptions to whoever waits for them, that
 * an abandoned task still in the queue is dropped, and that the processor count respects the
 * thread's affinity mask.
 */
#include "platform/os/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vandrel {
namespace {

TEST(WorkerPoolTest, EveryTaskRunsOnceAndItsFailureReachesItsOwner) {
  for (unsigned workers : {0u, 1u, 4u}) {
    SCOPED_TRACE(workers);
    WorkerPool pool(workers);
    EXPECT_EQ(pool.Workers(), workers);
    // Sized once, since atomics cannot be moved. The tasks write into it by reference, so each
    // must be waited for before it goes out of scope, which happens before the pool itself is
    // destroyed.
    std::vector<std::atomic<int>> runs(200);
    std::vector<std::shared_ptr<WorkerPool::Task>> tasks;
    for (size_t i = 0; i < runs.size(); ++i)
      tasks.push_back(pool.Submit([&runs, i] {
        ++runs[i];
        if (i % 50 == 7) throw std::runtime_error("task " + std::to_string(i));
      }));
    // Without workers every wait runs its task on the waiting thread.
    for (size_t i = 0; i < tasks.size(); ++i) {
      if (i % 50 == 7)
        EXPECT_THROW(pool.Wait(*tasks[i]), std::runtime_error);
      else
        EXPECT_NO_THROW(pool.Wait(*tasks[i]));
    }
    for (auto& r : runs) EXPECT_EQ(r.load(), 1);
  }
}

TEST(WorkerPoolTest, AnAbandonedTaskThatHadNotStartedNeverRuns) {
  WorkerPool pool(1);
  std::atomic<bool> release{false};
  std::atomic<int> ran{0};
  // The one worker is held by the first task, so the second stays queued.
  auto blocker = pool.Submit([&] {
    while (!release) std::this_thread::yield();
  });
  auto queued = pool.Submit([&] { ++ran; });
  // This has to come before release is set; otherwise the worker could finish the first task and
  // start this one.
  pool.Abandon(*queued);
  release = true;
  pool.Wait(*blocker);
  pool.Wait(*queued);  // returns at once: it is done without running
  EXPECT_EQ(ran.load(), 0);
}

TEST(WorkerPoolTest, UsableProcessorsFollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const unsigned all = WorkerPool::UsableProcessors();
  EXPECT_EQ(all, unsigned(CPU_COUNT(&saved)));
  // The narrowed mask takes its one processor from the saved mask, as the system may refuse one
  // the thread is not allowed to use.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(WorkerPool::UsableProcessors(), 1u);
  // Puts the mask back for the tests that follow in this process; the check above is an EXPECT, so
  // its failure does not skip this.
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
}  // namespace vandrel
