/*
 * Keeps one pending unit per kind, 0 meaning none; marks are made and taken by
 * compare-and-exchange, and Tick clears those left over.
 */
#include "engine/UnitPlacements.h"

namespace vandrel {

bool UnitPlacements::Mark(Kind kind, std::uint32_t unit) {
  PendingUnit& p = pending_[kind];
  // Two marks at once (the operator's and the engine's) leave one made.
  std::uint32_t none = 0;
  if (unit == 0 || !p.unit.compare_exchange_strong(none, unit)) return false;
  p.counter = 0;
  return true;
}

void UnitPlacements::Take(Kind kind, std::uint32_t unit) {
  // A mark made for another unit stays.
  std::uint32_t expected = unit;
  pending_[kind].unit.compare_exchange_strong(expected, 0);
}

bool UnitPlacements::Includes(std::uint32_t unit) const {
  for (const PendingUnit& p : pending_)
    if (unit == p.unit.load()) return true;
  return false;
}

void UnitPlacements::Tick() {
  for (PendingUnit& p : pending_) {
    if (p.unit.load() == 0) {
      p.counter = 0;
      continue;
    }
    // The first tick sees 0 and loads 30, the next 30 count down, so the mark lapses at the 31st.
    const int c = p.counter.load();
    if (c == 0) {
      p.counter = kLapseTicks;
    } else if (c > 0) {
      p.counter = c - 1;
      if (c == 1) p.unit = 0;
    }
  }
}

}  // namespace vandrel
