#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vandrel {

// Which delegate units may not have heard the last end of vote mode sent to
// every unit. That end is acknowledged by the central unit, not by each unit:
// a unit without contact at that moment does not hear it, and a unit sent
// vote mode again may keep the answer it holds. The line tells only whether
// each exchange with a unit was answered, so a unit whose exchange just
// before the end, or its first one after it, went unanswered may have missed
// it; one that answered both is taken to have heard it. At the program's
// start the start-up's end counts as just before: a unit's first exchange
// tells. Engine thread.
class VoteModeEndRecord {
 public:
  enum class Missed { No, UnansweredBefore, UnansweredAfter };

  // An exchange with the unit; contact: something came back (spoiled too).
  void Exchanged(std::uint32_t unit, bool contact);
  // The central unit acknowledged the end of vote mode sent to every unit.
  void EveryUnitLeft();
  // Whether the unit may have missed the last end, and so may still hold an
  // answer of an earlier vote, and why.
  Missed MayHaveMissed(std::uint32_t unit) const;
  // The unit holds no earlier answer (it answered "no vote"), or the
  // operator has settled its seat: it is no longer in doubt until the next end.
  void Settled(std::uint32_t unit) { missed_.erase(unit); }

 private:
  struct Line {
    bool lastContact = true;   // its last exchange was answered
    bool sinceTheEnd = false;  // it has had an exchange since the last end
  };
  std::map<std::uint32_t, Line> units_;  // the units exchanged with since the program's start
  std::map<std::uint32_t, Missed> missed_;
};

// The words the event log gives for why a unit may have missed the end.
std::string MissedEndReason(VoteModeEndRecord::Missed why);

}  // namespace vandrel
