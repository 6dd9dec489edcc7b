#pragma once

// Kill points: named places in the storage code where a crash test can make
// the process die with SIGKILL, to show that what was on disk before the
// interrupted change, or after it, is what the next start finds; and a few
// moments where a test of the whole program holds it still (HoldAtKillPoint)
// to give what must land inside that moment.
//
// Nothing happens unless the environment asks for it when the program starts:
//   VANDREL_KILL_POINT=name      die at the first pass through the point name
//   VANDREL_KILL_POINT=name#n    die at the n-th pass through it (n from 1)
//   VANDREL_KILL_SEED=seed[/n]   die at a pass through any point, the k-th of
//                                all passes where k (1..n, n 64 by default)
//                                follows from the seed; a failing test
//                                prints the seed so the moment can be replayed
// Before dying the process writes "kill point <name>" to standard error.
// Unarmed, a point costs one relaxed load of a flag.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vandrel {

namespace killpoint_detail {
extern std::atomic<bool> g_armed;
void Reached(const char* name) noexcept;
}  // namespace killpoint_detail

// Re-reads the variables above (a test that sets them in a forked child).
void ReadKillPointsFromEnvironment() noexcept;

// Runs action once, at the first pass through the point named by spec (name,
// or name#n for its n-th pass), instead of dying there: the moment a fault
// the environment arms (VANDREL_FILE_FAULT) begins. Passes are counted from
// this call on, apart from the kill's.
void AtKillPoint(const std::string& spec, std::function<void()> action);

// Stops the process (SIGSTOP) at the first pass through the point named by
// spec (name, or name#n), passes counted from this call on, after writing
// "hold point <name>" to standard error. It goes on where it stood once a
// SIGCONT comes: a test that must give a command or a peer's answer inside a
// moment shorter than its own pace holds the program there, gives it, and
// lets it go, instead of racing the moment.
void HoldAtKillPoint(const std::string& spec);

// The passes counted since the variables were read: through any point when
// seeded, through the named point otherwise; 0 while unarmed. A test armed
// with a moment beyond reach measures with it how many points an operation
// passes, and so draws its seeded moments over that operation.
std::uint64_t KillPointPasses() noexcept;

inline void KillPoint(const char* name) noexcept {
  if (killpoint_detail::g_armed.load(std::memory_order_relaxed)) killpoint_detail::Reached(name);
}

}  // namespace vandrel

#define VANDREL_KILL_POINT(name) ::vandrel::KillPoint(name)
