/*
 * Counts passes through named points and, on the chosen pass, runs waiting actions or ends the
 * process with SIGKILL. The environment is read once during static initialization, and again on
 * request; actions are added by calls instead. Both raise one atomic flag, which the inline check
 * in the header loads before it enters Reached. The counters and the action list are shared by all
 * threads under one mutex, while the flag only tells whether taking that mutex is worthwhile.
 */
#include "platform/os/KillPoint.h"

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vandrel {

namespace {
struct KillArming {
  bool armed = false;
  std::string point;         // empty: any point (the seeded variant)
  std::uint64_t target = 0;  // the pass that dies, counted from 1
  std::uint64_t passes = 0;
};

// An action waiting for the n-th pass through a point.
struct PointAction {
  std::string point;
  std::uint64_t target = 1;
  std::uint64_t passes = 0;
  std::function<void()> action;  // empty once run
};

std::mutex g_killMutex;
KillArming g_killArming;

std::vector<PointAction>& PointActions() {
  static std::vector<PointAction> actions;
  return actions;
}

std::uint64_t KillSeedMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Accepts only decimal digits, at most 19 of them: the largest such number, 9999999999999999999,
// still fits in 64 bits, so the sum cannot wrap. On failure out may hold a partial value, so
// callers must put their default back.
bool KillWhole(const std::string& text, std::uint64_t& out) {
  if (text.empty() || text.size() > 19) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// A point's name and pass from name or name#n.
std::pair<std::string, std::uint64_t> PointAndPass(std::string spec) {
  std::uint64_t n = 1;
  if (auto hash = spec.rfind('#'); hash != std::string::npos) {
    // "save#3" gives save and 3, while "save#0" and "save#2x" both fall back to pass 1; the reset
    // also discards the 2 already parsed from "2x".
    if (!KillWhole(spec.substr(hash + 1), n) || n == 0) n = 1;
    spec.resize(hash);
  }
  return {spec, n};
}

void ArmKillPoints() {
  std::lock_guard lock(g_killMutex);
  g_killArming = {};
  bool armed = false;
  if (const char* point = std::getenv("VANDREL_KILL_POINT"); point && *point) {
    std::tie(g_killArming.point, g_killArming.target) = PointAndPass(point);
    // An empty name means any point to Reached, so a spec such as "#3" must leave the kill
    // unarmed.
    armed = !g_killArming.point.empty();
  } else if (const char* seed = std::getenv("VANDREL_KILL_SEED"); seed && *seed) {
    std::string spec = seed;
    std::uint64_t within = 64;
    if (auto slash = spec.find('/'); slash != std::string::npos) {
      if (!KillWhole(spec.substr(slash + 1), within) || within == 0) within = 64;
      spec.resize(slash);
    }
    std::uint64_t s = 0;
    if (KillWhole(spec, s)) {
      // The remainder lies in 0 to within - 1, so adding 1 keeps the target within the passes
      // counted from 1: "7/10" always picks the same pass between 1 and 10.
      g_killArming.target = 1 + KillSeedMix(s) % within;
      armed = true;
    }
  }
  g_killArming.armed = armed;
  // Actions registered earlier survive a re-read, so the flag stays up for them even when the
  // environment arms nothing.
  killpoint_detail::g_armed.store(armed || !PointActions().empty(), std::memory_order_relaxed);
}

const bool g_killPointsReadAtStart = (ArmKillPoints(), true);
}  // namespace

namespace killpoint_detail {
std::atomic<bool> g_armed{false};

void Reached(const char* name) noexcept {
  std::vector<std::function<void()>> due;
  bool dies = false;
  {
    std::lock_guard lock(g_killMutex);
    for (PointAction& waiting : PointActions())
      if (waiting.action && waiting.point == name && ++waiting.passes == waiting.target)
        due.push_back(std::move(waiting.action)), waiting.action = nullptr;
    // The order of the tests matters: a pass is counted only when armed and matching, and the
    // equality holds for one pass alone.
    dies = g_killArming.armed && (g_killArming.point.empty() || g_killArming.point == name) &&
           ++g_killArming.passes == g_killArming.target;
  }
  // Run after the mutex is released, since an action may register another or pass a point itself,
  // and the mutex is not recursive. An exception here would end the process, as Reached is
  // noexcept.
  for (const std::function<void()>& action : due) action();
  if (!dies) return;
  const char prefix[] = "kill point ";
  // Written straight to the descriptor, because SIGKILL leaves no chance to flush a buffer.
  [[maybe_unused]] ssize_t w = ::write(2, prefix, sizeof prefix - 1);
  w = ::write(2, name, std::strlen(name));
  w = ::write(2, "\n", 1);
  ::kill(::getpid(), SIGKILL);
  ::pause();
}
}  // namespace killpoint_detail

void ReadKillPointsFromEnvironment() noexcept { ArmKillPoints(); }

void AtKillPoint(const std::string& spec, std::function<void()> action) {
  std::lock_guard lock(g_killMutex);
  auto [point, pass] = PointAndPass(spec);
  // An empty action marks an entry that has already run, so one is never stored.
  if (point.empty() || !action) return;
  PointActions().push_back({point, pass, 0, std::move(action)});
  killpoint_detail::g_armed.store(true, std::memory_order_relaxed);
}

void HoldAtKillPoint(const std::string& spec) {
  const std::string point = PointAndPass(spec).first;
  AtKillPoint(spec, [point] {
    const std::string line = "hold point " + point + "\n";
    [[maybe_unused]] const ssize_t w = ::write(2, line.data(), line.size());
    ::kill(::getpid(), SIGSTOP);
  });
}

std::uint64_t KillPointPasses() noexcept {
  std::lock_guard lock(g_killMutex);
  return g_killArming.passes;
}

}  // namespace vandrel
