#include "platform/os/WorkerPool.h"

#include <sched.h>

#include <chrono>
#include <string>

#include "platform/os/Thread.h"

namespace vandrel {

namespace {
// How long an idle worker sleeps before it looks at its stop flag again.
constexpr std::chrono::milliseconds kIdleStep{100};
}  // namespace

class WorkerPool::Worker : public Thread {
 public:
  Worker(WorkerPool& pool, unsigned number) : Thread("pool worker " + std::to_string(number)), pool_(pool) {}
  ~Worker() override { Stop(); }
  using Thread::Terminated;

 protected:
  void Execute() override {
    while (!Terminated())
      if (std::shared_ptr<Task> task = pool_.Take(*this)) pool_.Run(*task);
  }

 private:
  WorkerPool& pool_;
};

WorkerPool::WorkerPool(unsigned workers) {
  for (unsigned i = 0; i < workers; ++i) workers_.push_back(std::make_unique<Worker>(*this, i + 1));
  for (auto& worker : workers_) worker->Start();
}

WorkerPool::~WorkerPool() {
  for (auto& worker : workers_) worker->Terminate();
  queued_.notify_all();
  workers_.clear();  // joins each; a running task finishes first
}

std::shared_ptr<WorkerPool::Task> WorkerPool::Submit(std::function<void()> work) {
  auto task = std::make_shared<Task>();
  task->work = std::move(work);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(task);
  }
  queued_.notify_one();
  return task;
}

std::shared_ptr<WorkerPool::Task> WorkerPool::Take(const Worker& worker) {
  std::unique_lock lock(mutex_);
  queued_.wait_for(lock, kIdleStep, [&] { return !queue_.empty() || worker.Terminated(); });
  while (!queue_.empty() && !worker.Terminated()) {
    std::shared_ptr<Task> task = std::move(queue_.front());
    queue_.pop_front();
    if (task->state != Task::State::Queued) continue;  // its owner ran it already
    task->state = Task::State::Running;
    return task;
  }
  return nullptr;
}

void WorkerPool::Run(Task& task) {
  std::exception_ptr failure;
  try {
    task.work();
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    task.failure = failure;
    task.state = Task::State::Done;
    task.work = nullptr;
  }
  finished_.notify_all();
}

void WorkerPool::Wait(Task& task) {
  std::unique_lock lock(mutex_);
  if (task.state == Task::State::Queued) {
    // Not started: run it here rather than wait for a worker.
    task.state = Task::State::Running;
    lock.unlock();
    Run(task);
    lock.lock();
  }
  // A running task always ends: it is plain work on memory, and the worker
  // running it takes nothing else meanwhile.
  while (task.state != Task::State::Done) finished_.wait_for(lock, kIdleStep);
  if (task.failure) std::rethrow_exception(task.failure);
}

void WorkerPool::Abandon(Task& task) {
  std::lock_guard lock(mutex_);
  if (task.state != Task::State::Queued) return;
  task.state = Task::State::Done;
  task.work = nullptr;
}

unsigned WorkerPool::UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace vandrel
