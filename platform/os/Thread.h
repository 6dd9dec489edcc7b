#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vandrel {

// Base of the program's worker threads. A derived class implements Execute(),
// which loops until Terminated() and calls WaitWhilePaused() at the points
// where it may be held. There is no asynchronous suspension: Pause() only
// closes the gate, and the thread stops at its next WaitWhilePaused().
//
// A thread may be created suspended (not started) and started with Start().
// The destructor of the derived class must call Stop() (Terminate + WaitFor)
// before its own members go away.
class Thread {
 public:
  explicit Thread(std::string name);
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  void Start();                                   // runs Execute() on a new thread; once
  void Terminate();                               // asks Execute() to end
  bool WaitFor();                                 // joins; true when the thread has ended
  bool WaitFor(std::chrono::milliseconds bound);  // false when still running after bound
  void Stop() {
    Terminate();
    WaitFor();
  }

  void Pause();
  void Resume();
  bool Paused() const { return paused_.load(); }

  bool Started() const { return started_.load(); }
  bool Terminated() const { return terminated_.load(); }
  // True once Execute() has returned (or threw); also true for a thread never started
  // after Terminate.
  bool Finished() const { return finished_.load(); }
  bool IsCurrentThread() const { return std::this_thread::get_id() == id_.load(); }
  const std::string& Name() const { return name_; }

 protected:
  virtual void Execute() = 0;
  // Blocks while the gate is closed; returns false when terminated meanwhile.
  bool WaitWhilePaused();
  // Sleeps up to the given time, waking early on Terminate. Returns !Terminated().
  bool SleepFor(std::chrono::milliseconds time);

 private:
  void Run();

  std::string name_;
  std::thread thread_;
  std::atomic<std::thread::id> id_{};
  std::atomic<bool> started_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> paused_{false};
  std::mutex gateMutex_;
  std::condition_variable gate_;
  std::mutex joinMutex_;
};

}  // namespace vandrel
