#pragma once

#include <chrono>
#include <filesystem>

namespace vandrel {

// Turns at a table file's write lock among the connections of this process.
// The engine waits for a lock by looking again every millisecond, first come
// not first served: a thread that commits and at once begins its next
// transaction (as a vote's passes follow each other) leaves the lock free for
// a few microseconds only, and another thread's write can miss every one of
// those gaps until its wait ends in "database is locked". So a connection that
// waits to write says so, and one about to begin a transaction on the same
// file first gives way to it, for a bounded time.
class LockTurns {
 public:
  // A waiter not seen looking for this long has got the lock or given up.
  static constexpr std::chrono::milliseconds kStale{50};

  // The waiter (a connection's identity) looked for the file's lock and
  // found it taken; called on every look.
  static void Waiting(const std::filesystem::path& file, const void* waiter);
  // The waiter's statement ended: it has the lock, or has given up.
  static void Stopped(const void* waiter);
  // Before a transaction of self on file: while another waiter looks for the
  // same file's lock, lets it take the lock first, at most for bound. True
  // when it gave way.
  static bool GiveWay(const std::filesystem::path& file, const void* self, std::chrono::milliseconds bound);
  // Whether another waiter than self is looking for the file's lock.
  static bool Wanted(const std::filesystem::path& file, const void* self);
};

}  // namespace vandrel
