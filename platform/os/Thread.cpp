#include "platform/os/Thread.h"

#include <pthread.h>

namespace vandrel {

Thread::Thread(std::string name) : name_(std::move(name)) {}

Thread::~Thread() {
  // A derived class should have stopped the thread already; this is the
  // last line of defence so that no thread outlives its object.
  Terminate();
  WaitFor();
}

void Thread::Start() {
  bool expected = false;
  if (!started_.compare_exchange_strong(expected, true)) return;
  thread_ = std::thread([this] { Run(); });
}

void Thread::Run() {
  id_ = std::this_thread::get_id();
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  try {
    Execute();
  } catch (...) {
    // An exception ends the thread; what it means is the derived class's to record.
  }
  {
    std::lock_guard lock(gateMutex_);
    finished_ = true;
  }
  gate_.notify_all();
}

void Thread::Terminate() {
  {
    std::lock_guard lock(gateMutex_);
    terminated_ = true;
  }
  gate_.notify_all();
}

bool Thread::WaitFor() {
  std::lock_guard lock(joinMutex_);
  if (!started_) {
    finished_ = terminated_.load();
    return true;
  }
  if (thread_.joinable()) {
    if (IsCurrentThread()) return false;
    thread_.join();
  }
  return true;
}

bool Thread::WaitFor(std::chrono::milliseconds bound) {
  if (!started_) return WaitFor();
  {
    std::unique_lock lock(gateMutex_);
    gate_.wait_for(lock, bound, [this] { return finished_.load(); });
  }
  if (!finished_) return false;
  return WaitFor();
}

void Thread::Pause() { paused_ = true; }

void Thread::Resume() {
  {
    std::lock_guard lock(gateMutex_);
    paused_ = false;
  }
  gate_.notify_all();
}

bool Thread::WaitWhilePaused() {
  std::unique_lock lock(gateMutex_);
  gate_.wait(lock, [this] { return !paused_.load() || terminated_.load(); });
  return !terminated_;
}

bool Thread::SleepFor(std::chrono::milliseconds time) {
  std::unique_lock lock(gateMutex_);
  gate_.wait_for(lock, time, [this] { return terminated_.load(); });
  return !terminated_;
}

}  // namespace vandrel
