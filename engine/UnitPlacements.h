#pragma once

#include <atomic>
#include <cstdint>

namespace vandrel {

// The operator's pending actions on units: a microphone to switch on, a unit
// to place in the speaker list or in the reply list. The main thread marks a
// unit (one of each kind at a time) and sends it the key that makes it ask;
// the engine serves the unit's request as privileged and takes the mark; a
// mark the engine never takes lapses after kLapseTicks of the 100 ms tick.
class UnitPlacements {
 public:
  enum Kind { Microphone, SpeakerList, ReplyList, kKinds };
  static constexpr int kLapseTicks = 30;

  // Any thread (the operator's requests, the engine's platform turn): false
  // for unit 0 or while one of the kind is pending.
  bool Mark(Kind kind, std::uint32_t unit);
  // The unit pending of a kind, 0 for none (any thread).
  std::uint32_t Pending(Kind kind) const { return pending_[kind].unit.load(); }
  // Engine thread: the kind's mark goes if it is for unit.
  void Take(Kind kind, std::uint32_t unit);
  // Whether unit is pending in any kind.
  bool Includes(std::uint32_t unit) const;
  // Main thread: the 100 ms tick.
  void Tick();

 private:
  struct PendingUnit {
    std::atomic<std::uint32_t> unit{0};
    std::atomic<int> counter{0};
  };
  PendingUnit pending_[kKinds];
};

}  // namespace vandrel
