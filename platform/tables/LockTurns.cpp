/*
 * Keeps one process-wide list of who is looking for which file's lock, guarded by one critical
 * section. A waiter is entered or refreshed at each look and leaves when it stops or when its last
 * look has grown too old. A thread about to begin a transaction polls that list and sleeps while
 * someone else wants the same file.
 */
#include "platform/tables/LockTurns.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/os/CriticalSection.h"

namespace vandrel {

namespace {

using Clock = std::chrono::steady_clock;

struct Waiter {
  std::filesystem::path file;
  const void* who = nullptr;
  Clock::time_point lastLook;
};

// Few threads ever wait at once: a short list under one lock.
CriticalSection& WaitersLock() {
  static CriticalSection lock;
  return lock;
}

std::vector<Waiter>& Waiters() {
  static std::vector<Waiter> waiters;
  return waiters;
}

}  // namespace

void LockTurns::Waiting(const std::filesystem::path& file, const void* waiter) {
  CriticalSectionGuard guard(WaitersLock());
  std::vector<Waiter>& waiters = Waiters();
  const auto found =
      std::find_if(waiters.begin(), waiters.end(), [&](const Waiter& w) { return w.who == waiter && w.file == file; });
  if (found != waiters.end())
    found->lastLook = Clock::now();
  else
    waiters.push_back({file, waiter, Clock::now()});
}

void LockTurns::Stopped(const void* waiter) {
  CriticalSectionGuard guard(WaitersLock());
  std::vector<Waiter>& waiters = Waiters();
  waiters.erase(std::remove_if(waiters.begin(), waiters.end(), [&](const Waiter& w) { return w.who == waiter; }),
                waiters.end());
}

bool LockTurns::Wanted(const std::filesystem::path& file, const void* self) {
  CriticalSectionGuard guard(WaitersLock());
  std::vector<Waiter>& waiters = Waiters();
  // Entries of every file are aged out here, so a waiter that never reports its end holds others
  // up only briefly: a last look at 100 ms still counts at 150 ms and is dropped at 151 ms.
  const Clock::time_point stale = Clock::now() - kStale;
  waiters.erase(std::remove_if(waiters.begin(), waiters.end(), [&](const Waiter& w) { return w.lastLook < stale; }),
                waiters.end());
  return std::any_of(waiters.begin(), waiters.end(), [&](const Waiter& w) { return w.who != self && w.file == file; });
}

bool LockTurns::GiveWay(const std::filesystem::path& file, const void* self, std::chrono::milliseconds bound) {
  const Clock::time_point end = Clock::now() + bound;
  bool gaveWay = false;
  // Wanted has released the list's lock before the sleep, so waiters can go on reporting
  // meanwhile. A bound of zero gives false at once.
  while (Wanted(file, self) && Clock::now() < end) {
    gaveWay = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return gaveWay;
}

}  // namespace vandrel
