#include "engine/VoteModeEndRecord.h"

namespace vandrel {

void VoteModeEndRecord::Exchanged(std::uint32_t unit, bool contact) {
  Line& line = units_[unit];
  if (!line.sinceTheEnd && !contact) missed_[unit] = Missed::UnansweredAfter;
  line.sinceTheEnd = true;
  line.lastContact = contact;
}

void VoteModeEndRecord::EveryUnitLeft() {
  for (auto& [unit, line] : units_) {
    // A unit that answered just before is decided by its first exchange
    // after; one that did not may have missed it, whatever comes after.
    if (line.lastContact)
      missed_.erase(unit);
    else
      missed_[unit] = Missed::UnansweredBefore;
    line.sinceTheEnd = false;
  }
}

VoteModeEndRecord::Missed VoteModeEndRecord::MayHaveMissed(std::uint32_t unit) const {
  const auto missed = missed_.find(unit);
  return missed == missed_.end() ? Missed::No : missed->second;
}

std::string MissedEndReason(VoteModeEndRecord::Missed why) {
  switch (why) {
    case VoteModeEndRecord::Missed::UnansweredBefore:
      return "its exchange just before the last end of vote mode sent to every unit went unanswered";
    case VoteModeEndRecord::Missed::UnansweredAfter:
      return "its first exchange after the last end of vote mode sent to every unit went unanswered";
    case VoteModeEndRecord::Missed::No: break;
  }
  return {};
}

}  // namespace vandrel
