#pragma once

// The program's critical sections and their guard.

#include <mutex>

namespace vandrel {

// The program's critical sections: re-entrant on the owning thread, as the
// code that takes them (a list lock, then the channel lock, on one thread)
// relies on. Flags and counters read across threads are std::atomic instead.
using CriticalSection = std::recursive_mutex;
using CriticalSectionGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace vandrel
