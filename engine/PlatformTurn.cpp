/*
 * Runs one speaker's turn at the platform, which the notices number as channel 4 beside the three
 * speaking channels. Give records the holder and raises changed_; a later Pass turns that flag,
 * the low-time threshold and timeOver_ into notices, while Tick only counts down. Clear just
 * zeroes the holder and leaves the reporting to the next Pass. Numbers cross threads as atomics,
 * whereas the group flag and key belong to the manager's lock.
 */
#include "engine/PlatformTurn.h"

#include "engine/ConferenceExchange.h"
#include "engine/ConferenceSettings.h"
#include "engine/SpeakingTimeWarning.h"
#include "engine/UnitPlacements.h"

namespace vandrel {

PlatformTurn::PlatformTurn(ConferenceExchange& exchange, GEConferenceManager& manager,
                           const ConferenceSettings& settings, SpeakingTimeWarning& warning, UnitPlacements& placements)
    : exchange_(exchange), manager_(manager), settings_(settings), warning_(warning), placements_(placements) {}

void PlatformTurn::ForgetGroup() {
  CriticalSectionGuard guard(manager_.Lock());
  ForgetGroupLocked();
}

void PlatformTurn::ForgetGroupLocked() {
  hasGroup_ = false;
  groupKey_.clear();
}

bool PlatformTurn::Give(std::uint32_t unit, std::int32_t tenths, const std::string& organisation,
                        bool fromSpeakerList) {
  if (unit_.load() != 0) return false;
  unit_ = unit;
  changed_ = true;
  if (fromSpeakerList) timeOver_ = false;
  const std::uint32_t priority = settings_.PriorityUnit();
  if (exchange_.Host().UsePrioUnitAsPlatformMic() && priority != 0) {
    time_ = 0;
    threshold_ = 0;
    ForgetGroup();
    // The key press the unit reports is the turn's: marked, it is served as
    // privileged at once, not left waiting in a list the operator serves by
    // hand while the platform shows a speaker whose microphone is off. Marked
    // before the key, so the mark is there when the press is read.
    placements_.Mark(UnitPlacements::Microphone, priority);
    if (!exchange_.SendCommand(priority, {CU_CMD_UNIT_KEY, 0})) exchange_.NoReply();
  } else {
    time_ = tenths;
    threshold_ = settings_.ForewarningTenths();
    CriticalSectionGuard guard(manager_.Lock());
    // An organisation with no group time left is treated as having none, so Tick has nothing to
    // count and GroupTenthsLeft gives -1.
    hasGroup_ = manager_.GetGroupTimeLeft(organisation) > 0;
    groupKey_ = hasGroup_ ? organisation : std::string();
  }
  return true;
}

void PlatformTurn::Pass() {
  // The flag is lowered before the holder is read: a Clear landing in between raises it again, so
  // the next pass still reports it.
  if (changed_.exchange(false)) {
    const std::uint32_t unit = unit_.load();
    exchange_.Post(EngineNotice::ChannelChanged, 4, static_cast<std::int32_t>(unit));
    if (unit != 0) {
      exchange_.ClearUnitRequest(unit);
    } else if (!exchange_.Host().UsePrioUnitAsPlatformMic()) {
      time_ = 0;
      threshold_ = 0;
      ForgetGroup();
    }
  }
  if (unit_.load() != 0) {
    const std::int32_t threshold = threshold_.load();
    // Strictly below: with a threshold of 600 the warning comes at 599. Zeroing the threshold
    // makes it come once a turn, and uses it up even when warnings are switched off.
    if (threshold != 0 && time_.load() < threshold) {
      threshold_ = 0;
      if (settings_.UseSpeakerTimeWarning()) {
        exchange_.Post(EngineNotice::SpeakingTimeExpired, 4, 1);
        warning_.Sound();
      }
    }
    if (timeOver_.exchange(false)) exchange_.Post(EngineNotice::SpeakingTimeExpired, 4, 0);
  }
}

void PlatformTurn::Tick() {
  if (std::int32_t t = time_.load(); t > 0) {
    time_ = t - 1;
    // Raised only on the step from 1 to 0, so a time resting at 0 does not repeat the event.
    if (t == 1) timeOver_ = true;
  }
  CriticalSectionGuard guard(manager_.Lock());
  if (hasGroup_) manager_.CountGroupTimeDown(groupKey_);
}

bool PlatformTurn::Clear() {
  if (unit_.load() == 0) return false;
  unit_ = 0;
  changed_ = true;
  return true;
}

std::int32_t PlatformTurn::GroupTenthsLeft() {
  CriticalSectionGuard guard(manager_.Lock());
  return hasGroup_ ? manager_.GetGroupTimeLeft(groupKey_) : -1;
}

}  // namespace vandrel
