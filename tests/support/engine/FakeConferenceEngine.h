#pragma once

// FakeConferenceEngine: the conference engine as the windows see it, without
// a thread, a line or tables. It keeps the settings it is given, answers
// from the state a test sets (the vote's state and tally, the channels'
// holders, the pending placements) and lists the verbs that reach the
// central unit or change the engine's state, in order, so a test can assert
// what the central unit was asked.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/ConferenceVerbs.h"
#include "engine/VoteNames.h"

namespace vandrel::test {

class FakeConferenceEngine final : public ConferenceVerbs {
 public:
  struct Occupant {
    std::uint32_t unit = 0;
    std::int32_t kind = 0;  // nonzero: a privileged speaker
  };

  // ---- What a test sets ----
  // Whether the setters' checks pass (validateOnly and the stores alike).
  bool acceptsSettings = true;
  // The vote: its state, the tally it reports, and what its verbs answer.
  mutable std::int32_t voteState = VOTE_STATE_IDLE;
  VoteTally tally{};
  bool weightsAreWhole = true;
  bool enterVoteModeAnswer = true, startVotingAnswer = true, leaveVoteModeAnswer = true;
  // GetVoteState answers "leaving" this many times after LeaveVoteMode
  // before the engine is idle; -1: it never gets there.
  int pollsUntilIdle = 0;
  std::array<Occupant, 3> occupants{};
  bool occupantAnswer = true;
  // The central unit's polls unanswered so far, and whether it answered its last.
  std::uint64_t pollsUnanswered = 0;
  bool centralUnitAnswers = true;
  // ChannelState's units for channels 1..3 and the platform (4).
  std::array<std::uint32_t, 4> channelUnits{};
  std::array<SpeakingTimeLeft, 3> speakingLeft{};
  SpeakingTimeLeft platformLeft{};
  bool microphonePending = false, speakerListPending = false, replyListPending = false;
  bool clearRequestAnswer = true;
  // The central unit's word on the floor after a clear.
  bool floorFreeConfirmed = true;

  // ---- What the windows set ----
  std::int32_t speakerListControl = 0, chairmanMode = 0, voteMode = 0, voteType = 0, replyFunction = 0,
               chairmanRightKey = 0, concurrentSpeakers = 0, forewarning = 0, noCastedVoteTreatment = 0;
  std::uint32_t chairmanUnit = 0, priorityUnit = 0, preConferenceUnit = 0;
  std::uint16_t speakerListSize = 0, replyListSize = 0, delegateVoteTime = 60;
  bool privilegedAutomatic = false, allowUnitsPreConference = false, useWarning = false, interrupt = false,
       limitReplyTime = false, speakerListLocked = false, replyListLocked = false, rollCall = false, unitTest = false;
  std::string warningSound;
  bool voteProgressWanted = false, cameraTrackingActive = true, dtmfCapable = false;
  std::map<std::string, std::int32_t> groupTimes;  // minutes given; GetGroupTimeLeft answers tenths

  // The verbs that reach the central unit or change the engine's state, by name.
  std::vector<std::string> calls;
  int Count(const std::string& verb) const { return static_cast<int>(std::count(calls.begin(), calls.end(), verb)); }
  // Called inside each clear of the floor, where the engine waits for the
  // central unit's answer (what the window shows meanwhile).
  std::function<void()> whileClearing;
  // Called inside each stop of the vote-mode transfer, which processes
  // events in the engine (a vote's end may come meanwhile).
  std::function<void()> whileStoppingTransfer;
  // Called inside each request for a unit (a key, a microphone, a list
  // place), where the engine waits for the central unit as well.
  std::function<void()> whileUnitRequested;
  // Called inside each verb that waits for the central unit's answer
  // processing events (the transfer's stop, a channel's occupant, a request's
  // clear), with the verb's name: what the window shows meanwhile.
  std::function<void(const std::string& verb)> whileAsking;

  // ---- Settings ----
  bool SetSpeakerListControl(std::int32_t mode, bool privileged, bool validateOnly) override {
    return Store(validateOnly, "SetSpeakerListControl", [&] {
      speakerListControl = mode;
      privilegedAutomatic = privileged;
    });
  }
  void GetSpeakerListControl(std::int32_t& mode, bool& privileged) const override {
    mode = speakerListControl;
    privileged = privilegedAutomatic;
  }
  bool SetChairmanMode(std::int32_t mode, bool validateOnly) override {
    return Store(validateOnly, "SetChairmanMode", [&] { chairmanMode = mode; });
  }
  std::int32_t GetChairmanMode() const override { return chairmanMode; }
  bool SetChairmanUnit(std::int64_t unit, bool validateOnly) override {
    return Store(validateOnly, "SetChairmanUnit", [&] { chairmanUnit = static_cast<std::uint32_t>(unit); });
  }
  std::uint32_t GetChairmanUnit() const override { return chairmanUnit; }
  bool SetPriorityUnit(std::int64_t unit, bool validateOnly) override {
    return Store(validateOnly, "SetPriorityUnit", [&] { priorityUnit = static_cast<std::uint32_t>(unit); });
  }
  std::uint32_t GetPriorityUnit() const override { return priorityUnit; }
  bool SetPreConferenceUnit(std::int64_t unit, bool validateOnly) override {
    return Store(validateOnly, "SetPreConferenceUnit", [&] { preConferenceUnit = static_cast<std::uint32_t>(unit); });
  }
  std::uint32_t GetPreConferenceUnit() const override { return preConferenceUnit; }
  void SetAllowUnitsPreConference(bool flag) override { allowUnitsPreConference = flag; }
  bool GetAllowUnitsPreConference() const override { return allowUnitsPreConference; }
  bool SetVoteMode(std::int32_t mode, bool validateOnly) override {
    return Store(validateOnly, "SetVoteMode", [&] { voteMode = mode; });
  }
  std::int32_t GetVoteMode() const override { return voteMode; }
  bool SetVoteType(std::int32_t type, bool validateOnly) override {
    return Store(validateOnly, "SetVoteType", [&] { voteType = type; });
  }
  std::int32_t GetVoteType() const override { return voteType; }
  bool SetSpeakerListSize(std::int32_t size, bool validateOnly) override {
    return Store(validateOnly, "SetSpeakerListSize", [&] { speakerListSize = static_cast<std::uint16_t>(size); });
  }
  std::uint16_t GetSpeakerListSize() const override { return speakerListSize; }
  bool SetReplyListSize(std::int32_t size, bool validateOnly) override {
    return Store(validateOnly, "SetReplyListSize", [&] { replyListSize = static_cast<std::uint16_t>(size); });
  }
  std::uint16_t GetReplyListSize() const override { return replyListSize; }
  void SetUseSpeakerTimeWarning(bool flag) override { useWarning = flag; }
  bool GetUseSpeakerTimeWarning() const override { return useWarning; }
  void SetSpeakerTimeWarningSound(const std::string& file) override { warningSound = file; }
  std::string GetSpeakerTimeWarningSound() const override { return warningSound; }
  void SetInterruptSpeakerAutomatically(bool flag) override { interrupt = flag; }
  bool GetInterruptSpeakerAutomatically() const override { return interrupt; }
  void SetLimitReplyTime(bool flag) override { limitReplyTime = flag; }
  bool GetLimitReplyTime() const override { return limitReplyTime; }
  bool SetSpeakerTimeForewarning(std::int32_t seconds, bool validateOnly) override {
    return Store(validateOnly, "SetSpeakerTimeForewarning", [&] { forewarning = seconds; });
  }
  std::int32_t GetSpeakerTimeForewarning() const override { return forewarning; }
  bool SetReplyFunction(std::int32_t function, std::int32_t rightKey, bool validateOnly) override {
    return Store(validateOnly, "SetReplyFunction", [&] {
      replyFunction = function;
      chairmanRightKey = rightKey;
    });
  }
  bool SetNumberOfConcSpeakers(std::int32_t value, bool validateOnly) override {
    return Store(validateOnly, "SetNumberOfConcSpeakers", [&] { concurrentSpeakers = value; });
  }
  std::int32_t GetNumberOfConcSpeakers() const override { return concurrentSpeakers; }
  void SetSpeakerListLocked(bool flag) override { speakerListLocked = flag; }
  void SetReplyListLocked(bool flag) override { replyListLocked = flag; }
  bool SetDelegateVoteTime(std::int32_t seconds, bool validateOnly) override {
    return Store(validateOnly, "SetDelegateVoteTime", [&] { delegateVoteTime = static_cast<std::uint16_t>(seconds); });
  }
  std::uint16_t GetDelegateVoteTime() const override { return delegateVoteTime; }
  void BeginRollCall() override { rollCall = true; }
  void EndRollCall() override { rollCall = false; }
  void SetUnitTestActive(bool flag) override { unitTest = flag; }

  // ---- Votes ----
  void ResetVote() override {
    calls.push_back("ResetVote");
    voteState = VOTE_STATE_IDLE;
    tally = {};
  }
  std::int32_t GetVoteState() const override {
    if (voteState == VOTE_STATE_LEAVING && pollsUntilIdle >= 0 && leftPolls_++ >= pollsUntilIdle)
      voteState = VOTE_STATE_IDLE;
    return voteState;
  }
  bool EnterVoteMode(bool) override {
    calls.push_back("EnterVoteMode");
    // The units are told of vote mode; the test ends the transfer (idle).
    if (enterVoteModeAnswer) voteState = VOTE_STATE_RESET;
    return enterVoteModeAnswer;
  }
  bool StopVoteModeTransfer() override {
    calls.push_back("StopVoteModeTransfer");
    if (whileStoppingTransfer) whileStoppingTransfer();
    if (whileAsking) whileAsking("StopVoteModeTransfer");
    return true;
  }
  bool StartVoting() override {
    calls.push_back("StartVoting");
    if (startVotingAnswer) voteState = VOTE_STATE_START_READING;
    return startVotingAnswer;
  }
  bool StopVoteTimer() override {
    calls.push_back("StopVoteTimer");
    return true;
  }
  bool LeaveVoteMode() override {
    calls.push_back("LeaveVoteMode");
    if (!leaveVoteModeAnswer) return false;
    voteState = VOTE_STATE_LEAVING;
    leftPolls_ = 0;
    return true;
  }
  bool CancelVote() override {
    calls.push_back("CancelVote");
    if (voteState == VOTE_STATE_IDLE) return false;
    tally.Outcome = VOTE_OUTCOME_CANCELLED;
    voteState = VOTE_STATE_IDLE;
    return true;
  }
  void GetVoteTally(VoteTally& out) override { out = tally; }
  std::vector<std::int32_t> GetSeatsWithoutVoteMode() override { return seatsWithoutVoteMode; }
  std::string GetVoteFailureCause() override { return voteFailureCause; }
  void RequestSeatInformationRefresh() override { calls.push_back("RequestSeatInformationRefresh"); }
  bool ClearDrawnVoteMarks(const std::vector<DrawnVoteMark>& marks) override {
    drawnMarks.insert(drawnMarks.end(), marks.begin(), marks.end());
    return marksTaken;
  }
  void SetNoCastedVoteTreatment(std::int32_t value) override { noCastedVoteTreatment = value; }
  void SetCentralUnitDTMFCapable(bool capable) override { dtmfCapable = capable; }
  void SetVoteProgressWanted(bool wanted) override { voteProgressWanted = wanted; }
  void SetCameraTrackingActive(bool active) override { cameraTrackingActive = active; }
  bool GetWeightsAreWhole() const override { return weightsAreWhole; }
  // What the engine answers of the units the transfer has not reached, and of
  // a vote it failed.
  std::vector<std::int32_t> seatsWithoutVoteMode;
  std::string voteFailureCause;
  // The marks the display drew, and whether the engine takes them (in vote mode).
  std::vector<DrawnVoteMark> drawnMarks;
  bool marksTaken = true;

  // ---- The floor and the lists ----
  bool ClearSpeakersAndRequests() override {
    calls.push_back("ClearSpeakersAndRequests");
    if (whileClearing) whileClearing();
    occupants = {};
    return true;
  }
  bool ClearPlatformSpeaker() override {
    calls.push_back("ClearPlatformSpeaker");
    if (whileClearing) whileClearing();
    return true;
  }
  bool FloorFreeConfirmed() const override { return floorFreeConfirmed; }
  bool RequestSpeakerListTurn(std::int32_t entry, bool onPlatform) override {
    calls.push_back(Turn("RequestSpeakerListTurn", entry, onPlatform));
    return true;
  }
  bool RequestReplyListTurn(std::int32_t entry, bool onPlatform) override {
    calls.push_back(Turn("RequestReplyListTurn", entry, onPlatform));
    return true;
  }
  void MarkSpeakerListChanged() override { calls.push_back("MarkSpeakerListChanged"); }
  void MarkReplyListChanged() override { calls.push_back("MarkReplyListChanged"); }
  bool ClearUnitRequestAsync(std::uint32_t unit) override {
    calls.push_back("ClearUnitRequestAsync " + std::to_string(unit));
    if (whileAsking) whileAsking("ClearUnitRequestAsync");
    return clearRequestAnswer;
  }
  CriticalSection& SpeakerListLock() override { return speakerListLock_; }
  CriticalSection& ReplyListLock() override { return replyListLock_; }

  // ---- Units and channels ----
  bool SendUnitKey(std::uint32_t unit, std::uint8_t key) override {
    calls.push_back("SendUnitKey " + std::to_string(unit) + " " + std::to_string(key));
    if (whileUnitRequested) whileUnitRequested();
    return true;
  }
  std::uint64_t CentralUnitPollsUnanswered() const override { return pollsUnanswered; }
  bool CentralUnitAnswers() const override { return centralUnitAnswers; }
  bool ActivateMicrophone(std::uint32_t unit) override {
    calls.push_back("ActivateMicrophone " + std::to_string(unit));
    if (whileUnitRequested) whileUnitRequested();
    return true;
  }
  bool IsMicrophoneActivationPending() const override { return microphonePending; }
  bool PlaceInSpeakerList(std::uint32_t unit) override {
    calls.push_back("PlaceInSpeakerList " + std::to_string(unit));
    if (whileUnitRequested) whileUnitRequested();
    return true;
  }
  bool IsSpeakerListPlacementPending() const override { return speakerListPending; }
  bool PlaceInReplyList(std::uint32_t unit) override {
    calls.push_back("PlaceInReplyList " + std::to_string(unit));
    if (whileUnitRequested) whileUnitRequested();
    return true;
  }
  bool IsReplyListPlacementPending() const override { return replyListPending; }
  bool GetChannelOccupant(std::int32_t channel, std::uint32_t& unit, std::int32_t& kind) override {
    if (whileAsking) whileAsking("GetChannelOccupant");
    if (channel < 0 || channel > 2 || !occupantAnswer) return false;
    unit = occupants[static_cast<std::size_t>(channel)].unit;
    kind = occupants[static_cast<std::size_t>(channel)].kind;
    return true;
  }
  bool ReleaseChannel(std::int32_t channel) override {
    calls.push_back("ReleaseChannel " + std::to_string(channel));
    if (channel < 0 || channel > 2) return false;
    occupants[static_cast<std::size_t>(channel)] = {};
    return true;
  }
  void ChannelState(int channel, std::uint32_t& unit, std::int32_t& tenthsLeft) override {
    unit = channel >= 1 && channel <= 4 ? channelUnits[static_cast<std::size_t>(channel - 1)] : 0;
    tenthsLeft = -1;
  }
  void GetSpeakingTimesLeft(SpeakingTimeLeft (&channels)[3], SpeakingTimeLeft& platform) override {
    std::copy(speakingLeft.begin(), speakingLeft.end(), channels);
    platform = platformLeft;
  }

  // ---- Group speaking times ----
  void ClearGroupTimes() override {
    calls.push_back("ClearGroupTimes");
    groupTimes.clear();
  }
  bool AddGroupTime(const std::string& organisation, std::int32_t minutes) override {
    groupTimes[organisation] = minutes;
    return true;
  }
  std::int32_t GetGroupTimeLeft(const std::string& organisation) override {
    const auto found = groupTimes.find(organisation);
    return found == groupTimes.end() ? -1 : found->second * 600;
  }

 private:
  template <typename F>
  bool Store(bool validateOnly, const char* verb, F store) {
    if (validateOnly || !acceptsSettings) return acceptsSettings;
    calls.push_back(verb);
    store();
    return true;
  }
  static std::string Turn(const char* verb, std::int32_t entry, bool onPlatform) {
    return std::string(verb) + " " + std::to_string(entry) + (onPlatform ? " platform" : "");
  }

  mutable int leftPolls_ = 0;
  CriticalSection speakerListLock_, replyListLock_;
};

}  // namespace vandrel::test
