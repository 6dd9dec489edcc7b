#include "engine/GEConferenceManager.h"

#include <algorithm>
#include <utility>

#include "engine/ConferenceHost.h"

namespace vandrel {

GEConferenceManager::GEConferenceManager(CriticalSection* channelLock, const ConferenceHost* host)
    : ownLock_(channelLock ? nullptr : std::make_unique<CriticalSection>()),
      lock_(channelLock ? *channelLock : *ownLock_),
      host_(host) {}

bool GEConferenceManager::Eligible(int index) const {
  // Own-channel mode keeps channel 3 for the chairman.
  if (chairmanMode_ == 2) return index == 2 || index < channelCount_ - 1;
  return index < channelCount_;
}

int GEConferenceManager::CountMode() const { return host_ ? host_->UseGroupSpeakingTimeCountMode() : 0; }

std::int32_t* GEConferenceManager::Counter(const SpeakingChannel& c) {
  if (!c.HasGroup) return nullptr;
  auto it = groupTimes_.find(c.GroupKey);
  return it == groupTimes_.end() ? nullptr : &it->second;
}

void GEConferenceManager::DropFromQueue(int channel) {
  releaseQueue_.erase(std::remove(releaseQueue_.begin(), releaseQueue_.end(), channel), releaseQueue_.end());
}

void GEConferenceManager::SetChannelOn(int channel) {
  CriticalSectionGuard guard(lock_);
  if (Valid(channel)) Slot(channel).On = true;
}

void GEConferenceManager::SetChannelOff(int channel) {
  CriticalSectionGuard guard(lock_);
  if (Valid(channel)) Slot(channel).On = false;
}

bool GEConferenceManager::IsChannelOn(int channel) {
  CriticalSectionGuard guard(lock_);
  return Valid(channel) && Slot(channel).On;
}

bool GEConferenceManager::AssignUnit(std::uint32_t unit, std::uint16_t allowance, std::uint16_t threshold,
                                     const std::string& organisation) {
  CriticalSectionGuard guard(lock_);
  if (unit == 0) return false;
  if (unit == chairmanUnit_) {
    // His key pressed again while he holds a channel, or while his request
    // waits for one, asks for nothing new: taken as a new request it would
    // free a channel for a chairman who already has one, cutting off the
    // oldest speaker or taking the channel back from the delegate who lent
    // it. The press is taken all the same, so no row of his waits in the list.
    if (chairmanChannel_ == 0 && chairmanRequest_ == 0) chairmanRequest_ = unit;
    return true;
  }
  if (unit == priorityUnit_ && priorityRequest_ == 0) {
    priorityRequest_ = unit;
    return true;
  }
  // While the chairman or the priority unit waits for a channel, a free
  // channel is theirs: a delegate put there would be overwritten and lost.
  if ((chairmanRequest_ != 0 && chairmanMode_ != 2) || priorityRequest_ != 0) return false;
  for (int i = 0; i < kChannels; ++i) {
    SpeakingChannel& c = channels_[i];
    // A channel lent to the chairman goes back to its lender: a delegate put
    // there would be overwritten by the return.
    if (!Eligible(i) || c.Holder != 0 || c.ReturnUnit != 0 || c.On || c.State != 0) continue;
    // In own-channel mode channel 3 never switches a delegate on: one put
    // there would wait for ever while its list row is gone.
    if (chairmanMode_ == 2 && i == 2) continue;
    c.Holder = unit;
    c.Allowance = allowance;
    c.ForewarningThreshold = threshold;
    SpendGroupTime(i, organisation);
    return true;
  }
  return false;
}

// The channel's speaker spends his organisation's group time, when it has
// time left; he is the newest speaker, so the count mode decides which other
// channels stop counting.
void GEConferenceManager::SpendGroupTime(int index, const std::string& organisation) {
  SpeakingChannel& c = channels_[index];
  auto it = groupTimes_.find(organisation);
  if (it == groupTimes_.end() || it->second == 0) {
    c.HasGroup = false;
    c.GroupKey.clear();
    c.GroupCounting = false;
    return;
  }
  c.HasGroup = true;
  c.GroupKey = organisation;
  c.GroupCounting = true;
  const int mode = CountMode();
  for (int j = 0; j < kChannels; ++j) {
    if (j == index) continue;
    if (mode == 0 && channels_[j].HasGroup && channels_[j].GroupKey == organisation)
      channels_[j].GroupCounting = false;
    else if (mode == 1)
      channels_[j].GroupCounting = false;
  }
}

void GEConferenceManager::Tick() {
  CriticalSectionGuard guard(lock_);
  int busy = 0;
  for (int i = 0; i < kChannels; ++i)
    if (Eligible(i)) PassChannel(i, true, busy);
  const int needed = channelCount_;
  if (busy + (chairmanMode_ == 2 ? 1 : 0) >= needed) {
    int ignored = 0;
    for (int i = 0; i < kChannels; ++i)
      if (Eligible(i)) PassChannel(i, false, ignored);
  }
}

// One channel's step in a tick. A free channel takes its next holder
// (chairman, priority, a lent channel's return, or the holder set by the
// list), waits for its microphone to go on, joins the release queue and then
// speaks until it goes off. The first pass counts the busy channels; the
// second, run only when all are busy, frees the first in line for a waiting
// chairman or priority request.
void GEConferenceManager::PassChannel(int index, bool firstPass, int& busy) {
  SpeakingChannel& c = channels_[index];
  const int number = index + 1;
  switch (c.State) {
    case 0:
      if (!c.On && firstPass) StartSwitchingOn(c, number);
      return;
    case 1: AwaitSwitchOn(c, number); return;
    case 2: JoinReleaseQueue(c, number); return;
    default: break;
  }
  // State 3: speaking.
  if (!c.On) {
    FinishSpeaking(c, number);
    return;
  }
  if (!firstPass || c.ReleaseRequest) {
    if (c.PendingOff == 0) RequestSwitchOff(c, number);
    return;
  }
  ++busy;
  CountSpeaking(c);
}

void GEConferenceManager::StartSwitchingOn(SpeakingChannel& c, int number) {
  std::uint32_t unit = 0;
  const bool ownMode = chairmanMode_ == 2;
  if ((ownMode && number == 3) || (!ownMode && chairmanRequest_ != 0)) {
    if (chairmanRequest_ != 0 && chairmanChannel_ == 0) {
      unit = c.Holder = chairmanRequest_;
      chairmanRequest_ = 0;
      chairmanReleasePending_ = false;
      chairmanChannel_ = static_cast<std::uint16_t>(number);
    }
  } else if (priorityRequest_ == 0 || priorityChannel_ != 0) {
    if (c.ReturnUnit != 0) {
      // The lender goes on where he stopped: with the time he had left, and
      // on his organisation's group time.
      unit = c.Holder = c.ReturnUnit;
      c.ReturnUnit = 0;
      c.KeptInQueue = true;
      c.Allowance = std::exchange(c.ReturnTimeLeft, 0);
      c.ForewarningThreshold = std::exchange(c.ReturnForewarningThreshold, 0);
      SpendGroupTime(number - 1, std::exchange(c.ReturnGroupKey, std::string()));
    } else {
      unit = c.Holder;
    }
  } else {
    unit = c.Holder = priorityRequest_;
    priorityRequest_ = 0;
    priorityReleasePending_ = false;
    priorityChannel_ = static_cast<std::uint16_t>(number);
  }
  if (unit != 0) {
    c.WaitCounter = static_cast<int>(switchWait_);
    c.State = 1;
    c.SwitchOnRequest = unit;
  }
}

void GEConferenceManager::AwaitSwitchOn(SpeakingChannel& c, int number) {
  if (c.On) {
    c.WaitCounter = 0;
    c.State = 2;
    c.Changed = true;
    if (c.Allowance != 0) c.TimeCounter = c.Allowance;
  } else if (c.WaitCounter <= 0) {
    // The microphone never went on: the channel is free again.
    if (chairmanChannel_ == number) {
      chairmanChannel_ = 0;
      chairmanRequest_ = 0;
    } else if (priorityChannel_ == number) {
      priorityChannel_ = 0;
      priorityRequest_ = 0;
    } else if (c.KeptInQueue) {
      DropFromQueue(number);
      c.KeptInQueue = false;
    }
    c.Holder = 0;
    c.SwitchOnRequest = 0;
    c.HasGroup = false;
    c.GroupKey.clear();
    c.GroupCounting = false;
    c.State = 0;
    c.Changed = true;
  }
}

void GEConferenceManager::JoinReleaseQueue(SpeakingChannel& c, int number) {
  if (chairmanChannel_ != number && priorityChannel_ != number) {
    if (c.KeptInQueue)
      c.KeptInQueue = false;
    else if (std::find(releaseQueue_.begin(), releaseQueue_.end(), number) == releaseQueue_.end())
      releaseQueue_.push_back(number);
  }
  c.State = 3;
}

void GEConferenceManager::FinishSpeaking(SpeakingChannel& c, int number) {
  if (c.PendingOff != 0) {
    c.PendingOff = 0;
    c.WaitCounter = 0;
  }
  if (chairmanChannel_ == number) {
    chairmanChannel_ = 0;
    chairmanRequest_ = 0;
  } else if (priorityChannel_ == number) {
    priorityChannel_ = 0;
    priorityRequest_ = 0;
  } else if (c.KeptInQueue) {
    c.KeptInQueue = false;
  } else {
    DropFromQueue(number);
  }
  c.Holder = 0;
  c.TimeCounter = 0;
  c.Allowance = 0;
  c.ForewarningThreshold = 0;
  const bool hadGroup = c.HasGroup;
  const std::string key = c.GroupKey;
  c.HasGroup = false;
  c.GroupKey.clear();
  c.GroupCounting = false;
  PassGroupCounting(hadGroup, key);
  c.Changed = true;
  c.State = 0;
}

void GEConferenceManager::PassGroupCounting(bool hadGroup, const std::string& key) {
  const int mode = CountMode();
  if (mode == 0 && hadGroup) {
    for (SpeakingChannel& other : channels_)
      if (other.HasGroup && other.GroupKey == key) {
        other.GroupCounting = true;
        break;
      }
  } else if (mode == 1 && !releaseQueue_.empty()) {
    SpeakingChannel& newest = Slot(releaseQueue_.back());
    if (newest.HasGroup) newest.GroupCounting = true;
  }
}

void GEConferenceManager::RequestSwitchOff(SpeakingChannel& c, int number) {
  bool newOff = false;
  if (c.ReleaseRequest) {
    c.PendingOff = c.Holder;
    c.LendFlag = false;
    c.ReleaseRequest = false;
    newOff = true;
  } else if (!releaseQueue_.empty() && releaseQueue_.front() == number) {
    if (chairmanRequest_ != 0 && !chairmanReleasePending_ && chairmanChannel_ == 0) {
      if (chairmanMode_ == 1) {
        c.LendFlag = true;
        c.ReturnUnit = c.Holder;
        c.KeptInQueue = true;
        // A limited turn keeps at least a tenth, so that it ends on its
        // return rather than running on without a limit.
        c.ReturnTimeLeft = c.Allowance != 0 ? std::max<std::uint16_t>(c.TimeCounter, 1) : 0;
        c.ReturnForewarningThreshold = c.Allowance != 0 ? c.ForewarningThreshold : 0;
        c.ReturnGroupKey = c.HasGroup ? c.GroupKey : std::string();
      } else {
        c.LendFlag = false;
      }
      chairmanReleasePending_ = true;
      c.PendingOff = c.Holder;
      newOff = true;
    } else if (priorityRequest_ != 0 && !priorityReleasePending_ && priorityChannel_ == 0) {
      c.PendingOff = c.Holder;
      c.LendFlag = false;
      priorityReleasePending_ = true;
      newOff = true;
    }
  }
  if (newOff) {
    c.WaitCounter = static_cast<int>(switchWait_);
    c.SwitchOffRequest = c.PendingOff;
  }
}

void GEConferenceManager::CountSpeaking(SpeakingChannel& c) {
  if (c.PendingOff != 0 && c.WaitCounter <= 0) {
    // The microphone did not go off: command it again.
    c.SwitchOffRequest = c.PendingOff;
    c.WaitCounter = static_cast<int>(switchWait_);
  }
  if (c.Allowance != 0) {
    if (c.TimeCounter < c.ForewarningThreshold) {
      c.ForewarningEvent = true;
      c.ForewarningThreshold = 0;
    }
    if (c.TimeCounter == 0) {
      c.TimeOverEvent = true;
      c.Allowance = 0;
    }
  }
  if (std::int32_t* counter = Counter(c); counter && *counter <= 0) EndGroupTime(c.GroupKey);
}

// The group's shared time is used up: every channel of the group stops
// counting it, and those of ordinary speakers report the time over. The key
// is a copy: the walk clears the channel's own.
void GEConferenceManager::EndGroupTime(std::string key) {
  for (int j = 0; j < kChannels; ++j) {
    SpeakingChannel& other = channels_[j];
    if (!other.HasGroup || other.GroupKey != key) continue;
    other.HasGroup = false;
    other.GroupKey.clear();
    other.GroupCounting = false;
    if (chairmanChannel_ != j + 1 && priorityChannel_ != j + 1) other.GroupTimeOverEvent = true;
  }
}

std::uint32_t GEConferenceManager::TakeSwitchOnRequest(int channel) {
  CriticalSectionGuard guard(lock_);
  if (!Valid(channel)) return 0;
  return std::exchange(Slot(channel).SwitchOnRequest, 0);
}

std::uint32_t GEConferenceManager::TakeSwitchOffRequest(int channel, bool& lend) {
  CriticalSectionGuard guard(lock_);
  if (!Valid(channel)) return 0;
  SpeakingChannel& c = Slot(channel);
  lend = c.LendFlag;
  return std::exchange(c.SwitchOffRequest, 0);
}

bool GEConferenceManager::TakeForewarningEvent(int channel) {
  CriticalSectionGuard guard(lock_);
  return Valid(channel) && std::exchange(Slot(channel).ForewarningEvent, false);
}

bool GEConferenceManager::TakeTimeOverEvent(int channel) {
  CriticalSectionGuard guard(lock_);
  return Valid(channel) && std::exchange(Slot(channel).TimeOverEvent, false);
}

bool GEConferenceManager::TakeGroupTimeOverEvent(int channel) {
  CriticalSectionGuard guard(lock_);
  return Valid(channel) && std::exchange(Slot(channel).GroupTimeOverEvent, false);
}

bool GEConferenceManager::TakeChannelChange(int channel, std::uint32_t& holder) {
  CriticalSectionGuard guard(lock_);
  if (!Valid(channel) || !Slot(channel).Changed) return false;
  Slot(channel).Changed = false;
  holder = Slot(channel).Holder;
  return true;
}

bool GEConferenceManager::IsPriorityChannel(int channel) {
  CriticalSectionGuard guard(lock_);
  return Valid(channel) && priorityUnit_ != 0 && Slot(channel).Holder == priorityUnit_;
}

bool GEConferenceManager::RequestRelease(int channel) {
  CriticalSectionGuard guard(lock_);
  if (!Valid(channel) || Slot(channel).Holder == 0) return false;
  Slot(channel).ReleaseRequest = true;
  return true;
}

void GEConferenceManager::ResetChannel(int channel) {
  CriticalSectionGuard guard(lock_);
  if (!Valid(channel)) return;
  const bool on = Slot(channel).On;
  Slot(channel) = SpeakingChannel{};
  Slot(channel).On = on;
  DropFromQueue(channel);
  // A chairman or priority channel that never came on is theirs no more.
  if (chairmanChannel_ == channel) chairmanChannel_ = 0;
  if (priorityChannel_ == channel) priorityChannel_ = 0;
}

void GEConferenceManager::CountDown() {
  CriticalSectionGuard guard(lock_);
  const int mode = CountMode();
  for (SpeakingChannel& c : channels_) {
    if (c.WaitCounter > 0) --c.WaitCounter;
    if (c.TimeCounter > 0) --c.TimeCounter;
    if (!c.On || !c.GroupCounting) continue;
    std::int32_t* counter = Counter(c);
    if (!counter || *counter <= 0) continue;
    if (mode == 0 || mode == 1) {
      if (chairmanChannel_ == 0) --*counter;
    } else {
      --*counter;
    }
  }
}

std::uint32_t GEConferenceManager::GetChannelOccupant(int channel, bool& ordinary, bool& chairman) {
  CriticalSectionGuard guard(lock_);
  if (!Valid(channel) || !Slot(channel).On) return 0;
  const std::uint32_t holder = Slot(channel).Holder;
  chairman = chairmanChannel_ == channel;
  ordinary = !chairman && !(priorityUnit_ != 0 && holder == priorityUnit_);
  return holder;
}

void GEConferenceManager::GetSpeakingTimesLeft(SpeakingTimeLeft (&out)[kChannels]) {
  CriticalSectionGuard guard(lock_);
  for (int i = 0; i < kChannels; ++i) {
    const SpeakingChannel& c = channels_[i];
    out[i].speaking = c.Allowance != 0 ? c.TimeCounter / 10 : -1;
    const std::int32_t* counter = Counter(c);
    out[i].group = counter ? *counter / 10 : -1;
  }
}

void GEConferenceManager::ClearGroupTimes() {
  CriticalSectionGuard guard(lock_);
  groupTimes_.clear();
  for (SpeakingChannel& c : channels_) {
    c.HasGroup = false;
    c.GroupKey.clear();
    c.GroupCounting = false;
  }
}

bool GEConferenceManager::AddGroupTime(const std::string& organisation, std::int32_t minutes) {
  CriticalSectionGuard guard(lock_);
  return groupTimes_.emplace(organisation, minutes * 600).second;
}

std::int32_t GEConferenceManager::GetGroupTimeLeft(const std::string& organisation) {
  CriticalSectionGuard guard(lock_);
  auto it = groupTimes_.find(organisation);
  return it == groupTimes_.end() ? -1 : it->second;
}

bool GEConferenceManager::AdjustGroupTime(const std::string& organisation, std::int32_t tenths) {
  CriticalSectionGuard guard(lock_);
  auto it = groupTimes_.find(organisation);
  if (it == groupTimes_.end()) return false;
  it->second = std::max<std::int64_t>(0, std::int64_t{it->second} + tenths);
  return true;
}

bool GEConferenceManager::HasGroupTime(const std::string& organisation) {
  CriticalSectionGuard guard(lock_);
  return groupTimes_.count(organisation) != 0;
}

void GEConferenceManager::CountGroupTimeDown(const std::string& organisation) {
  CriticalSectionGuard guard(lock_);
  auto it = groupTimes_.find(organisation);
  if (it != groupTimes_.end() && it->second > 0) --it->second;
}

void GEConferenceManager::SetChairmanUnit(std::uint32_t unit) {
  CriticalSectionGuard guard(lock_);
  chairmanUnit_ = unit;
}

void GEConferenceManager::SetPriorityUnit(std::uint32_t unit) {
  CriticalSectionGuard guard(lock_);
  priorityUnit_ = unit;
}

bool GEConferenceManager::SetChannelCount(int count) {
  if (count < 1 || count > kChannels) return false;
  CriticalSectionGuard guard(lock_);
  channelCount_ = count;
  return true;
}

bool GEConferenceManager::SetChairmanMode(int mode) {
  if (mode < 0 || mode > 2) return false;
  CriticalSectionGuard guard(lock_);
  chairmanMode_ = mode;
  return true;
}

bool GEConferenceManager::SetSwitchWaitTime(std::uint32_t ticks) {
  if (ticks < kMinSwitchWait) return false;
  CriticalSectionGuard guard(lock_);
  switchWait_ = ticks;
  return true;
}

SpeakingChannel GEConferenceManager::Channel(int channel) {
  CriticalSectionGuard guard(lock_);
  return Valid(channel) ? Slot(channel) : SpeakingChannel{};
}

std::deque<int> GEConferenceManager::ReleaseQueue() {
  CriticalSectionGuard guard(lock_);
  return releaseQueue_;
}

}  // namespace vandrel
