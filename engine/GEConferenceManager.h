#pragma once

// The speaking channels: who holds each of the central unit's three speaking
// channels, the precedence of the chairman and the priority unit, the switch
// requests the engine turns into microphone commands, the speakers' times and
// the organisations' group speaking times.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/os/CriticalSection.h"

namespace vandrel {

class ConferenceHost;

struct SpeakingChannel {
  bool On = false;               // the central unit reports it on (or it is blocked)
  bool Changed = false;          // the holder changed; taken by the engine
  std::uint32_t ReturnUnit = 0;  // lent the channel to the chairman, gets it back
  // What the lender had when he lent the channel, given back with it: his
  // time left (tenths, 0 = no limit), his forewarning threshold (0 once he
  // was warned) and his organisation's group time (empty key: none).
  std::uint16_t ReturnTimeLeft = 0;
  std::uint16_t ReturnForewarningThreshold = 0;
  std::string ReturnGroupKey;
  std::uint32_t Holder = 0;
  std::uint32_t PendingOff = 0;
  std::uint32_t SwitchOnRequest = 0;
  std::uint32_t SwitchOffRequest = 0;
  bool LendFlag = false;
  bool ReleaseRequest = false;
  bool KeptInQueue = false;
  int State = 0;  // 0 free, 1 switching on, 2 confirmed on, 3 speaking
  int WaitCounter = 0;
  std::uint16_t TimeCounter = 0;
  std::uint16_t Allowance = 0;  // tenths, 0 = no limit
  std::uint16_t ForewarningThreshold = 0;
  bool ForewarningEvent = false;
  bool TimeOverEvent = false;
  // The organisation whose group time this channel spends, by its key in the
  // group-time map: a key cannot dangle when the map is cleared.
  bool HasGroup = false;
  std::string GroupKey;
  bool GroupCounting = false;
  bool GroupTimeOverEvent = false;
};

// Remaining times of one channel in whole seconds, -1 for none.
struct SpeakingTimeLeft {
  std::int32_t speaking = -1;
  std::int32_t group = -1;
};

class GEConferenceManager {
 public:
  static constexpr int kChannels = 3;
  static constexpr std::uint32_t kMinSwitchWait = 10;

  // channelLock is the program's SpeakingChannelLock (null: one of its own);
  // host gives the group count mode (null: mode 0).
  explicit GEConferenceManager(CriticalSection* channelLock = nullptr, const ConferenceHost* host = nullptr);

  CriticalSection& Lock() { return lock_; }

  // Status poll.
  void SetChannelOn(int channel);
  void SetChannelOff(int channel);
  bool IsChannelOn(int channel);

  void Tick();
  bool AssignUnit(std::uint32_t unit, std::uint16_t allowance, std::uint16_t threshold,
                  const std::string& organisation);

  std::uint32_t TakeSwitchOnRequest(int channel);
  std::uint32_t TakeSwitchOffRequest(int channel, bool& lend);
  bool TakeForewarningEvent(int channel);
  bool TakeTimeOverEvent(int channel);
  bool TakeGroupTimeOverEvent(int channel);
  bool TakeChannelChange(int channel, std::uint32_t& holder);

  bool IsPriorityChannel(int channel);
  bool RequestRelease(int channel);
  void ResetChannel(int channel);

  // Main thread, every 100 ms tick.
  void CountDown();

  std::uint32_t GetChannelOccupant(int channel, bool& ordinary, bool& chairman);
  void GetSpeakingTimesLeft(SpeakingTimeLeft (&out)[kChannels]);

  // The group-time map (tenths per organisation).
  void ClearGroupTimes();
  bool AddGroupTime(const std::string& organisation, std::int32_t minutes);
  std::int32_t GetGroupTimeLeft(const std::string& organisation);
  // Adds tenths to a listed organisation, clamping at 0; false when absent.
  bool AdjustGroupTime(const std::string& organisation, std::int32_t tenths);
  bool HasGroupTime(const std::string& organisation);
  // Counts an organisation's time down by one tenth when it is above 0.
  void CountGroupTimeDown(const std::string& organisation);

  void SetChairmanUnit(std::uint32_t unit);
  void SetPriorityUnit(std::uint32_t unit);
  bool SetChannelCount(int count);
  bool SetChairmanMode(int mode);
  bool SetSwitchWaitTime(std::uint32_t ticks);
  std::uint32_t ChairmanUnit() const { return chairmanUnit_; }
  std::uint32_t PriorityUnit() const { return priorityUnit_; }
  int ChannelCount() const { return channelCount_; }
  int ChairmanMode() const { return chairmanMode_; }

  // A copy of one channel's record, for the status window and the tests.
  SpeakingChannel Channel(int channel);
  std::uint16_t ChairmanChannel() const { return chairmanChannel_; }
  std::uint16_t PriorityChannel() const { return priorityChannel_; }
  std::deque<int> ReleaseQueue();

 private:
  bool Valid(int channel) const { return channel >= 1 && channel <= kChannels; }
  // The engine numbers its speaking channels from 1, as the central unit
  // does; its own array from 0. The one place the two meet.
  SpeakingChannel& Slot(int channel) { return channels_[channel - 1]; }
  bool Eligible(int index) const;
  int CountMode() const;
  void PassChannel(int index, bool firstPass, int& busy);
  void StartSwitchingOn(SpeakingChannel& c, int number);
  void SpendGroupTime(int index, const std::string& organisation);
  void AwaitSwitchOn(SpeakingChannel& c, int number);
  void JoinReleaseQueue(SpeakingChannel& c, int number);
  void FinishSpeaking(SpeakingChannel& c, int number);
  void PassGroupCounting(bool hadGroup, const std::string& key);
  void RequestSwitchOff(SpeakingChannel& c, int number);
  void CountSpeaking(SpeakingChannel& c);
  void EndGroupTime(std::string key);
  void DropFromQueue(int channel);
  std::int32_t* Counter(const SpeakingChannel& c);

  std::unique_ptr<CriticalSection> ownLock_;
  CriticalSection& lock_;
  const ConferenceHost* host_;

  std::uint32_t chairmanUnit_ = 0;
  std::uint32_t chairmanRequest_ = 0;
  std::uint16_t chairmanChannel_ = 0;
  bool chairmanReleasePending_ = false;
  std::uint32_t priorityUnit_ = 0;
  std::uint32_t priorityRequest_ = 0;
  std::uint16_t priorityChannel_ = 0;
  bool priorityReleasePending_ = false;
  int channelCount_ = 3;
  int chairmanMode_ = 0;
  SpeakingChannel channels_[kChannels];
  std::map<std::string, std::int32_t> groupTimes_;
  std::deque<int> releaseQueue_;
  std::uint32_t switchWait_ = 20;
};

}  // namespace vandrel
