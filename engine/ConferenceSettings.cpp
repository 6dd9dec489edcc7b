/*
 * Checks, stores and passes on the meeting settings that need more than a plain store. A setter
 * with a validateOnly argument tests the range first, answers false with nothing changed when a
 * value is outside it, and stops there with true when it is only validating. Otherwise it stores
 * the value, and some setters also hand it to the manager or the host. Where a setting needs a
 * fresh start, restartRequested_ is raised after the value is stored, so an engine thread that
 * takes the request reads the new value.
 */
#include "engine/ConferenceSettings.h"

#include "engine/ConferenceHost.h"
#include "engine/GEConferenceManager.h"

namespace vandrel {

// Passes none of the defaults on: this class first tells the manager or the host of a setting when
// its setter runs.
ConferenceSettings::ConferenceSettings(GEConferenceManager& manager, ConferenceHost& host)
    : manager_(manager), host_(host) {}

bool ConferenceSettings::SetSpeakerListControl(std::int32_t mode, bool privilegedAutomatic, bool validateOnly) {
  if (!kSpeakerListControlSetting.InRange(mode)) return false;
  if (validateOnly) return true;
  // Two separate stores, so a reader on another thread can briefly meet the new mode with the old
  // privileged flag; the restart request comes after both.
  speakerListControl_ = mode;
  privilegedAutomatic_ = privilegedAutomatic;
  restartRequested_ = true;
  host_.ShowSpeakerListControl(mode);
  return true;
}

bool ConferenceSettings::SetChairmanMode(std::int32_t mode, bool validateOnly) {
  if (!kChairmanModeSetting.InRange(mode)) return false;
  if (validateOnly) return true;
  chairmanMode_ = mode;
  manager_.SetChairmanMode(mode);
  restartRequested_ = true;
  return true;
}

bool ConferenceSettings::SetChairmanUnit(std::int64_t unit, bool validateOnly) {
  if (!kChairmanUnitSetting.InRange(unit)) return false;
  if (validateOnly) return true;
  chairmanUnit_ = static_cast<std::uint32_t>(unit);
  manager_.SetChairmanUnit(static_cast<std::uint32_t>(unit));
  restartRequested_ = true;
  return true;
}

bool ConferenceSettings::SetPriorityUnit(std::int64_t unit, bool validateOnly) {
  if (!kPriorityUnitSetting.InRange(unit)) return false;
  if (validateOnly) return true;
  priorityUnit_ = static_cast<std::uint32_t>(unit);
  manager_.SetPriorityUnit(static_cast<std::uint32_t>(unit));
  restartRequested_ = true;
  return true;
}

bool ConferenceSettings::SetPreConferenceUnit(std::int64_t unit, bool validateOnly) {
  if (!kPreConferenceUnitSetting.InRange(unit)) return false;
  if (!validateOnly) preConferenceUnit_ = static_cast<std::uint32_t>(unit);
  return true;
}

bool ConferenceSettings::SetVoteMode(std::int32_t mode, bool validateOnly) {
  if (!kVoteModeSetting.InRange(mode)) return false;
  if (validateOnly) return true;
  voteMode_ = mode;
  restartRequested_ = true;
  return true;
}

bool ConferenceSettings::SetVoteType(std::int32_t type, bool validateOnly) {
  if (!kVoteTypeSetting.InRange(type)) return false;
  // No restart is requested, so readers simply get the new type the next time they ask for it.
  if (!validateOnly) voteType_ = type;
  return true;
}

bool ConferenceSettings::SetSpeakerListSize(std::int32_t size, bool validateOnly) {
  if (!kSpeakerListSizeSetting.InRange(size)) return false;
  if (!validateOnly) speakerListSize_ = static_cast<std::uint16_t>(size);
  return true;
}

bool ConferenceSettings::SetReplyListSize(std::int32_t size, bool validateOnly) {
  if (!kReplyListSizeSetting.InRange(size)) return false;
  if (!validateOnly) replyListSize_ = static_cast<std::uint16_t>(size);
  return true;
}

void ConferenceSettings::SetSpeakerTimeWarningSound(const std::string& file) {
  CriticalSectionGuard guard(soundNameLock_);
  warningSound_ = file;
}

std::string ConferenceSettings::SpeakerTimeWarningSound() const {
  // The guard lives until the returned copy is made, so a name being replaced on another thread is
  // not read half-written.
  CriticalSectionGuard guard(soundNameLock_);
  return warningSound_;
}

bool ConferenceSettings::SetSpeakerTimeForewarning(std::int32_t seconds, bool validateOnly) {
  // The threshold is counted in 16-bit tenths.
  if (!kSpeakerTimeForewarningSetting.InRange(seconds)) return false;
  // Seconds come in and tenths are kept: 30 seconds are stored as 300.
  if (!validateOnly) forewarningTenths_ = seconds * 10;
  return true;
}

bool ConferenceSettings::SetReplyFunction(std::int32_t function, std::int32_t chairmanRightKey, bool validateOnly) {
  // Both values must be in range before either is stored, so a bad key leaves the old function in
  // force too.
  if (!kReplyFunctionSetting.InRange(function) || !kChairmanRightKeySetting.InRange(chairmanRightKey)) return false;
  if (validateOnly) return true;
  replyFunction_ = function;
  chairmanRightKey_ = chairmanRightKey;
  restartRequested_ = true;
  return true;
}

bool ConferenceSettings::SetNumberOfConcSpeakers(std::int32_t value, bool validateOnly) {
  if (!kNumberOfConcSpeakersSetting.InRange(value)) return false;
  if (validateOnly) return true;
  concurrentSpeakers_ = value;
  // The manager gets one channel more than there are speakers: 2 speakers give 3 channels.
  manager_.SetChannelCount(value + 1);
  restartRequested_ = true;
  return true;
}

bool ConferenceSettings::SetDelegateVoteTime(std::int32_t seconds, bool validateOnly) {
  if (!kDelegateVoteTimeSetting.InRange(seconds)) return false;
  if (!validateOnly) delegateVoteTime_ = static_cast<std::uint16_t>(seconds);
  return true;
}

}  // namespace vandrel
