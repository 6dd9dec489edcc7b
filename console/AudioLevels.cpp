/*
 * Turns slider, spin and firmware numbers into central-unit levels, with no window and no state of
 * its own. A slider move goes through PullPair first, and the pulled pair then goes to
 * LevelsAfterMove, which fills in only the levels to be written. ClampToLimits differs from the
 * rest: it rewrites the shared parameter block in place, value by value.
 */
#include "console/AudioLevels.h"

#include <algorithm>
#include <cstdlib>

#include "engine/CentralUnitParameters.h"

namespace vandrel {

AudioLevels::Pair AudioLevels::PullPair(Pair p, bool lowMoved) {
  if (p.high < p.low) {
    if (lowMoved)
      p.high = p.low;
    else
      p.low = p.high;
  }
  return p;
}

int AudioLevels::Clamp(int value, int lower, int upper) {
  // Limits the wrong way round hold nothing: the value stays.
  if (lower > upper) return value;
  return std::clamp(value, lower, upper);
}

AudioLevels::PairLevels AudioLevels::LevelsAfterMove(Pair p, bool lowMoved, float step, int lower, int upper) {
  PairLevels out;
  if (p.low == p.high) {
    int top = static_cast<int>(step * static_cast<float>(p.high));
    // Both sliders at 0 still give top 1 and base 0. With step 2.0 and both at 5, top is 10 and
    // base 9.
    if (top == 0) top = 1;
    top = Clamp(top, lower, upper);
    out.top = top;
    out.base = std::max(0, top - 1);
  } else if (lowMoved) {
    out.base = Clamp(static_cast<int>(static_cast<float>(p.low) * step), lower, upper);
  } else {
    out.top = Clamp(static_cast<int>(static_cast<float>(p.high) * step), lower, upper);
  }
  return out;
}

int AudioLevels::CompressionFromSpin(int spin) {
  // Held within the range before halving, and the halving truncates: -5 gives 2, and -20 is held
  // at -16 and gives 8.
  return -std::clamp(spin, kCompressionSpinMin, kCompressionSpinMax) / 2;
}

bool AudioLevels::MarksTick(int index, int interval) {
  // TickInterval gives a negative number; limits 0 and 31 give -3, which marks 0, 3, 6 and on.
  const int step = std::abs(interval);
  return step == 0 || index % step == 0;
}

AudioLevels::Compensation AudioLevels::CompensationFor(int version) {
  if (version >= 206) return Compensation::Compression;
  if (version >= 1) return Compensation::RoomType;
  return Compensation::None;
}

void AudioLevels::ClampToLimits(CentralUnitParameters& p) {
  if (!p.ReadBackDone()) return;
  auto hold = [](auto& value, int lower, int upper) {
    using T = typename std::remove_reference_t<decltype(value)>::value_type;
    value = static_cast<T>(Clamp(value.load(), lower, upper));
  };
  for (CentralUnitLevel* level : {&p.eqLow, &p.eqHigh, &p.volume, &p.lineIn, &p.lineToLine, &p.teleIn, &p.lineToTele})
    hold(level->value, level->lower.load(), level->upper.load());
  for (DelegateUnitLevels* pair : {&p.speaker, &p.headphone}) {
    hold(pair->base, pair->lower.load(), pair->upper.load());
    hold(pair->top, pair->lower.load(), pair->upper.load());
  }
  hold(p.looseTalk.value, p.looseTalk.lower.load(), p.looseTalk.upper.load());
  hold(p.roomType, 0, 3);
  hold(p.compression2, 0, -kCompressionSpinMin / 2);
  hold(p.compression3, 0, -kCompressionSpinMin / 2);
}

}  // namespace vandrel
