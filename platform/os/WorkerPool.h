#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vandrel {

class Thread;

// A fixed set of worker threads that run queued tasks in the order they were
// queued. The one who queued a task waits for it with Wait; a task no worker
// has started yet runs on the waiting thread instead, so a wait never hangs
// on a busy pool. Tasks hold what they work on themselves: a task given up
// (never waited for) may still run later, or be dropped when the pool ends.
class WorkerPool {
 public:
  class Task;

  explicit WorkerPool(unsigned workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned Workers() const { return static_cast<unsigned>(workers_.size()); }
  std::shared_ptr<Task> Submit(std::function<void()> work);
  // Returns once the task has run; rethrows what it threw.
  void Wait(Task& task);
  // The task's result is no longer wanted: not started, it never runs.
  void Abandon(Task& task);

  // The processors this process may run on (its affinity mask), at least 1.
  static unsigned UsableProcessors();

 private:
  class Worker;
  std::shared_ptr<Task> Take(const Worker& worker);
  void Run(Task& task);

  std::mutex mutex_;
  std::condition_variable queued_;    // workers wait here for tasks
  std::condition_variable finished_;  // owners wait here for their tasks
  std::deque<std::shared_ptr<Task>> queue_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

class WorkerPool::Task {
 private:
  friend class WorkerPool;
  enum class State { Queued, Running, Done };
  std::function<void()> work;
  State state = State::Queued;
  std::exception_ptr failure;
};

}  // namespace vandrel
