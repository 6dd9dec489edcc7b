/*
 * Holds the meeting's settings between the thread that changes them and the engine that acts on
 * them. Setters that only store a flag are written out here; those that check a range, pass a
 * value on or handle the sound name are in the source file. Getters load one value each and take
 * no common lock, so two of them called in a row may straddle a change. A change that needs a
 * fresh start also raises one shared flag, which the engine collects with TakeRestartRequest
 * before reading the settings again.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/Regstri.h"
#include "platform/os/CriticalSection.h"

namespace vandrel {

// Declarations are enough here because the class keeps only references to these two; the source
// file includes their full definitions.
class ConferenceHost;
class GEConferenceManager;

// The meeting's settings as the engine uses them. The main thread sets them
// (a setter with validateOnly only answers whether the value is acceptable;
// without it the value is stored, and the settings that change how the
// central unit and the lists start over ask the engine to start them over);
// the engine thread reads them. Each is a single atomic, the warning sound's
// file name a string under its own lock.
class ConferenceSettings {
 public:
  // Taken from the chairman unit's range, so a change to that setting's maximum moves this limit
  // with it.
  static constexpr std::uint32_t kMaxUnit = static_cast<std::uint32_t>(kChairmanUnitSetting.max);

  // Both arguments are kept as references, so the manager and the host must outlive this object.
  ConferenceSettings(GEConferenceManager& manager, ConferenceHost& host);

  bool SetSpeakerListControl(std::int32_t mode, bool privilegedAutomatic, bool validateOnly);
  std::int32_t SpeakerListControl() const { return speakerListControl_.load(); }
  bool PrivilegedAutomatic() const { return privilegedAutomatic_.load(); }
  bool SetChairmanMode(std::int32_t mode, bool validateOnly);
  std::int32_t ChairmanMode() const { return chairmanMode_.load(); }
  bool SetChairmanUnit(std::int64_t unit, bool validateOnly);
  std::uint32_t ChairmanUnit() const { return chairmanUnit_.load(); }
  bool SetPriorityUnit(std::int64_t unit, bool validateOnly);
  std::uint32_t PriorityUnit() const { return priorityUnit_.load(); }
  bool SetPreConferenceUnit(std::int64_t unit, bool validateOnly);
  std::uint32_t PreConferenceUnit() const { return preConferenceUnit_.load(); }
  // A flag has no range to check, so the plain flag setters take no validateOnly argument, return
  // nothing and request no restart.
  void SetAllowUnitsPreConference(bool flag) { allowPreConference_ = flag; }
  bool AllowUnitsPreConference() const { return allowPreConference_.load(); }
  bool SetVoteMode(std::int32_t mode, bool validateOnly);
  std::int32_t VoteMode() const { return voteMode_.load(); }
  bool SetVoteType(std::int32_t type, bool validateOnly);
  std::int32_t VoteType() const { return voteType_.load(); }
  bool SetSpeakerListSize(std::int32_t size, bool validateOnly);
  std::uint16_t SpeakerListSize() const { return speakerListSize_.load(); }
  bool SetReplyListSize(std::int32_t size, bool validateOnly);
  std::uint16_t ReplyListSize() const { return replyListSize_.load(); }
  void SetUseSpeakerTimeWarning(bool flag) { useWarning_ = flag; }
  bool UseSpeakerTimeWarning() const { return useWarning_.load(); }
  void SetSpeakerTimeWarningSound(const std::string& file);
  // Returns a copy, so the caller can go on using the name after the lock is released.
  std::string SpeakerTimeWarningSound() const;
  void SetInterruptSpeakerAutomatically(bool flag) { interruptAutomatically_ = flag; }
  bool InterruptSpeakerAutomatically() const { return interruptAutomatically_.load(); }
  void SetLimitReplyTime(bool flag) { limitReplyTime_ = flag; }
  bool LimitReplyTime() const { return limitReplyTime_.load(); }
  bool SetSpeakerTimeForewarning(std::int32_t seconds, bool validateOnly);
  // In tenths of a second, although the setter takes seconds.
  std::int32_t ForewarningTenths() const { return forewarningTenths_.load(); }
  bool SetReplyFunction(std::int32_t function, std::int32_t chairmanRightKey, bool validateOnly);
  std::int32_t ReplyFunction() const { return replyFunction_.load(); }
  bool SetNumberOfConcSpeakers(std::int32_t value, bool validateOnly);
  std::int32_t NumberOfConcSpeakers() const { return concurrentSpeakers_.load(); }
  void SetSpeakerListLocked(bool flag) { speakerListLocked_ = flag; }
  bool SpeakerListLocked() const { return speakerListLocked_.load(); }
  void SetReplyListLocked(bool flag) { replyListLocked_ = flag; }
  bool ReplyListLocked() const { return replyListLocked_.load(); }
  bool SetDelegateVoteTime(std::int32_t seconds, bool validateOnly);
  std::uint16_t DelegateVoteTime() const { return delegateVoteTime_.load(); }
  void SetRollCallActive(bool flag) { rollCallActive_ = flag; }
  bool RollCallActive() const { return rollCallActive_.load(); }
  void SetUnitTestActive(bool flag) { unitTestActive_ = flag; }
  bool UnitTestActive() const { return unitTestActive_.load(); }

  // Engine thread: whether a setter asked for the central unit and the lists
  // to start over since the last call.
  bool TakeRestartRequest() { return restartRequested_.exchange(false); }
  // Only looks: the request stays raised until TakeRestartRequest collects it.
  bool RestartRequested() const { return restartRequested_.load(); }

 private:
  GEConferenceManager& manager_;
  ConferenceHost& host_;
  // Several setters may raise this before the engine looks, and they then count as one restart.
  // Because the exchange reads and clears in one step, a request raised at the same moment is
  // either taken now or left for the next call.
  std::atomic<bool> restartRequested_{false};

  std::atomic<std::int32_t> speakerListControl_{0};
  std::atomic<bool> privilegedAutomatic_{false};
  std::atomic<std::int32_t> chairmanMode_{0};
  std::atomic<std::int32_t> voteMode_{0};
  std::atomic<std::int32_t> voteType_{0};
  std::atomic<std::int32_t> replyFunction_{1};
  std::atomic<std::int32_t> chairmanRightKey_{0};
  // Counts speakers, not channels; the channel count is one higher.
  std::atomic<std::int32_t> concurrentSpeakers_{2};
  // The setters check the 64-bit value against its range before narrowing it to these 32-bit
  // fields.
  std::atomic<std::uint32_t> chairmanUnit_{0}, priorityUnit_{0}, preConferenceUnit_{0};
  std::atomic<bool> allowPreConference_{false};
  std::atomic<bool> speakerListLocked_{false}, replyListLocked_{false};
  std::atomic<std::uint16_t> speakerListSize_{100}, replyListSize_{10};
  std::atomic<bool> useWarning_{false};
  // Mutable because the const getter must lock it too. It guards warningSound_ alone.
  mutable CriticalSection soundNameLock_;
  std::string warningSound_;
  std::atomic<std::int32_t> forewarningTenths_{0};
  std::atomic<bool> interruptAutomatically_{false};
  std::atomic<bool> limitReplyTime_{false};
  std::atomic<std::uint16_t> delegateVoteTime_{60};
  std::atomic<bool> rollCallActive_{false}, unitTestActive_{false};
};

}  // namespace vandrel
