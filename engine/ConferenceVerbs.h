#pragma once

// ConferenceVerbs: what the windows may ask of the conference engine. The
// main window's tabs and rows, its channel area, the Settings dialog and
// the seating windows hold this interface, never the engine itself, so a
// test can stand a fake engine in its place. ConferenceController
// implements it; each verb means there what its comment says here.
//
// All verbs are called on the main thread. The engine's flags the windows
// set or read (VoteProgressWanted, CameraTrackingActive, WeightsAreWhole)
// are atomics in the engine, read by its pass on the engine thread.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/GEConferenceManager.h"
#include "engine/VoteMachine.h"
#include "platform/os/CriticalSection.h"

namespace vandrel {

class ConferenceVerbs {
 public:
  virtual ~ConferenceVerbs() = default;

  // Settings. Setters with validateOnly only answer whether the value is
  // acceptable; without it they store it.
  virtual bool SetSpeakerListControl(std::int32_t mode, bool privilegedAutomatic, bool validateOnly) = 0;
  virtual void GetSpeakerListControl(std::int32_t& mode, bool& privilegedAutomatic) const = 0;
  virtual bool SetChairmanMode(std::int32_t mode, bool validateOnly) = 0;
  virtual std::int32_t GetChairmanMode() const = 0;
  virtual bool SetChairmanUnit(std::int64_t unit, bool validateOnly) = 0;
  virtual std::uint32_t GetChairmanUnit() const = 0;
  virtual bool SetPriorityUnit(std::int64_t unit, bool validateOnly) = 0;
  virtual std::uint32_t GetPriorityUnit() const = 0;
  virtual bool SetPreConferenceUnit(std::int64_t unit, bool validateOnly) = 0;
  virtual std::uint32_t GetPreConferenceUnit() const = 0;
  virtual void SetAllowUnitsPreConference(bool flag) = 0;
  virtual bool GetAllowUnitsPreConference() const = 0;
  virtual bool SetVoteMode(std::int32_t mode, bool validateOnly) = 0;
  virtual std::int32_t GetVoteMode() const = 0;
  virtual bool SetVoteType(std::int32_t type, bool validateOnly) = 0;
  virtual std::int32_t GetVoteType() const = 0;
  virtual bool SetSpeakerListSize(std::int32_t size, bool validateOnly) = 0;
  virtual std::uint16_t GetSpeakerListSize() const = 0;
  virtual bool SetReplyListSize(std::int32_t size, bool validateOnly) = 0;
  virtual std::uint16_t GetReplyListSize() const = 0;
  virtual void SetUseSpeakerTimeWarning(bool flag) = 0;
  virtual bool GetUseSpeakerTimeWarning() const = 0;
  virtual void SetSpeakerTimeWarningSound(const std::string& file) = 0;
  virtual std::string GetSpeakerTimeWarningSound() const = 0;
  virtual void SetInterruptSpeakerAutomatically(bool flag) = 0;
  virtual bool GetInterruptSpeakerAutomatically() const = 0;
  virtual void SetLimitReplyTime(bool flag) = 0;
  virtual bool GetLimitReplyTime() const = 0;
  virtual bool SetSpeakerTimeForewarning(std::int32_t seconds, bool validateOnly) = 0;
  virtual std::int32_t GetSpeakerTimeForewarning() const = 0;
  virtual bool SetReplyFunction(std::int32_t function, std::int32_t chairmanRightKey, bool validateOnly) = 0;
  virtual bool SetNumberOfConcSpeakers(std::int32_t value, bool validateOnly) = 0;
  virtual std::int32_t GetNumberOfConcSpeakers() const = 0;
  virtual void SetSpeakerListLocked(bool flag) = 0;
  virtual void SetReplyListLocked(bool flag) = 0;
  virtual bool SetDelegateVoteTime(std::int32_t seconds, bool validateOnly) = 0;
  virtual std::uint16_t GetDelegateVoteTime() const = 0;
  virtual void BeginRollCall() = 0;
  virtual void EndRollCall() = 0;
  virtual void SetUnitTestActive(bool flag) = 0;

  // Votes. All but ResetVote and GetVoteState return false and do nothing
  // unless the main window is in vote mode; an engine that has stopped for
  // good refuses all but those and CancelVote, which then ends at once.
  virtual void ResetVote() = 0;
  virtual std::int32_t GetVoteState() const = 0;
  virtual bool EnterVoteMode(bool singlePass) = 0;
  virtual bool StopVoteModeTransfer() = 0;
  virtual bool StartVoting() = 0;
  virtual bool StopVoteTimer() = 0;
  virtual bool LeaveVoteMode() = 0;
  virtual bool CancelVote() = 0;
  virtual void GetVoteTally(VoteTally& out) = 0;
  // The seats of present voters whose units have not taken vote mode since
  // the transfer began, in seat order: empty until the transfer's first pass
  // has ended. The engine posts VoteModeProgress with a second argument of 2
  // whenever the list changes after that (1 is the first pass's end).
  virtual std::vector<std::int32_t> GetSeatsWithoutVoteMode() = 0;
  // Why the engine ended the last vote or transfer with outcome failed, for
  // the operator's box and the event log; empty when it did not.
  virtual std::string GetVoteFailureCause() = 0;
  virtual void RequestSeatInformationRefresh() = 0;
  // The display drew these rows; their update marks go with the vote's next
  // pass. False outside vote mode (the caller clears them itself).
  virtual bool ClearDrawnVoteMarks(const std::vector<DrawnVoteMark>& marks) = 0;
  // NoCastedVoteTreatment: 0 keeps "not voted", 1 makes it absent, 2 abstain.
  virtual void SetNoCastedVoteTreatment(std::int32_t value) = 0;
  // The setting "Central unit DTMF capable": the telephone line's status is
  // polled while it is set (on firmware that has the telephone).
  virtual void SetCentralUnitDTMFCapable(bool capable) = 0;
  // The window's flags: the vote's progress wanted with the next pass, the
  // cameras following the speakers, and whether every counted weight is whole.
  virtual void SetVoteProgressWanted(bool wanted) = 0;
  virtual void SetCameraTrackingActive(bool active) = 0;
  virtual bool GetWeightsAreWhole() const = 0;

  // The floor and the lists. Operator requests wait (bounded) for the engine
  // to serve them and are refused while the same one is pending.
  virtual bool ClearSpeakersAndRequests() = 0;
  virtual bool ClearPlatformSpeaker() = 0;
  // Since the last ClearSpeakersAndRequests the engine served, a status poll
  // the central unit answered found every speaking channel free (the
  // central unit's own word, not what the window shows).
  virtual bool FloorFreeConfirmed() const = 0;
  virtual bool RequestSpeakerListTurn(std::int32_t entry, bool onPlatform) = 0;
  virtual bool RequestReplyListTurn(std::int32_t entry, bool onPlatform) = 0;
  virtual void MarkSpeakerListChanged() = 0;
  virtual void MarkReplyListChanged() = 0;
  virtual bool ClearUnitRequestAsync(std::uint32_t unit) = 0;
  // The locks the engine holds while it writes a list's table.
  virtual CriticalSection& SpeakerListLock() = 0;
  virtual CriticalSection& ReplyListLock() = 0;

  // Units and channels. The placements are false for a unit beyond 24 bits
  // or while one of the same kind is pending.
  virtual bool SendUnitKey(std::uint32_t unit, std::uint8_t key) = 0;
  virtual bool ActivateMicrophone(std::uint32_t unit) = 0;
  virtual bool IsMicrophoneActivationPending() const = 0;
  virtual bool PlaceInSpeakerList(std::uint32_t unit) = 0;
  virtual bool IsSpeakerListPlacementPending() const = 0;
  virtual bool PlaceInReplyList(std::uint32_t unit) = 0;
  virtual bool IsReplyListPlacementPending() const = 0;
  // The central unit's own polls that went unanswered since the engine was
  // made (a count that only grows), and whether it answered its last one: a
  // window waiting for a delegate unit's answer tells by them a silent unit
  // from a silent line.
  virtual std::uint64_t CentralUnitPollsUnanswered() const = 0;
  virtual bool CentralUnitAnswers() const = 0;
  // Channel 0 to 2: its holder (unit 0 none) and whether the holder is privileged.
  virtual bool GetChannelOccupant(std::int32_t channel, std::uint32_t& unit, std::int32_t& kind) = 0;
  virtual bool ReleaseChannel(std::int32_t channel) = 0;
  // Channel 1..3 or the platform (4): unit (0 none) and the tenths of
  // speaking time left (-1 without a limit).
  virtual void ChannelState(int channel, std::uint32_t& unit, std::int32_t& tenthsLeft) = 0;
  virtual void GetSpeakingTimesLeft(SpeakingTimeLeft (&channels)[3], SpeakingTimeLeft& platform) = 0;

  // The organisations' group speaking times.
  virtual void ClearGroupTimes() = 0;
  virtual bool AddGroupTime(const std::string& organisation, std::int32_t minutes) = 0;
  virtual std::int32_t GetGroupTimeLeft(const std::string& organisation) = 0;
};

}  // namespace vandrel
