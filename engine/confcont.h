#pragma once

// ConferenceController, the conference engine: the thread that runs the
// meeting against the central unit. While active it polls the central unit
// for channel states and delegates' requests, keeps the speaker and reply
// lists, gives the floor on the speaking channels and serves the operator's
// requests. It reaches the central unit only through the link and the
// windows only through the call queue and the narrow interfaces of
// ConferenceHost.h.
//
// The work is done by its parts, one class each: ConferenceSettings,
// WorkTables, ConferenceLists (with UnitPlacements and PlatformTurn),
// SpeakingChannels (with SpeakingTimeWarning), VoteMachine, TelephoneDialler,
// OperatorRequests, CentralUnitPushes, all over one ConferenceExchange. The
// controller owns them, runs the pass and the tick over them, and forwards
// its public operations to them. The windows reach it through the verbs of
// ConferenceVerbs.h.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/CentralUnitPushes.h"
#include "engine/ConferenceExchange.h"
#include "engine/ConferenceHost.h"
#include "engine/ConferenceLists.h"
#include "engine/ConferenceSettings.h"
#include "engine/ConferenceVerbs.h"
#include "engine/EngineNames.h"
#include "engine/FloorClearance.h"
#include "engine/GEConferenceManager.h"
#include "engine/OperatorRequests.h"
#include "engine/PlatformTurn.h"
#include "engine/SpeakingChannels.h"
#include "engine/SpeakingTimeWarning.h"
#include "engine/TelephoneDialler.h"
#include "engine/TickCountdown.h"
#include "engine/UnitPlacements.h"
#include "engine/VoteMachine.h"
#include "engine/WorkTables.h"
#include "engine/commthrd.h"
#include "engine/vclsynch.h"
#include "platform/os/CriticalSection.h"
#include "platform/os/Thread.h"

class QTimer;

namespace vandrel {

struct CentralUnitParameters;

struct ConferenceEngineSetup {
  sercomm* link = nullptr;
  VCLSynchThread* calls = nullptr;
  ConferenceHost* host = nullptr;
  std::filesystem::path dataRoot;
  // The program's locks; null gives the engine locks of its own.
  CriticalSection* speakerListLock = nullptr;
  CriticalSection* replyListLock = nullptr;
  CriticalSection* speakingChannelLock = nullptr;
  WarningSound* sound = nullptr;
  CameraTracking* camera = nullptr;
  // The 100 ms timer on the main thread; tests step TimerTick by hand instead.
  bool startTimer = true;
  // The central unit's parameter block; null is the program-wide one.
  CentralUnitParameters* parameters = nullptr;
  // Where the engine's problems are reported besides the event log (any thread).
  std::function<void(std::int32_t code, const std::string& text)> onLog;
};

class ConferenceController : public Thread, public ConferenceVerbs {
 public:
  static constexpr int kTickMs = 100;
  static constexpr int kPassSleepMs = 20;
  static constexpr int kStatusPollTicks = 5;
  static constexpr int kRequestPollTicks = 2;
  static constexpr int kPushTicks = CentralUnitPushes::kPushTicks;
  static constexpr int kOperatorPendingTicks = UnitPlacements::kLapseTicks;
  static constexpr std::uint32_t kMaxUnit = ConferenceSettings::kMaxUnit;
  // A main-thread wait on one operator request gives up after this.
  static constexpr std::chrono::milliseconds kRequestBound = OperatorRequests::kBound;

  // Main thread. The work tables must exist in the data root.
  ConferenceController(bool createSuspended, ConferenceEngineSetup setup);
  ~ConferenceController() override;

  // Starts a thread created suspended, or opens the gate of a paused one.
  void ResumeEngine();
  bool EngineSuspended() const { return !Started() || Paused(); }

  void Activate();
  // Main thread: waits (processing events, bounded) for the pass to end the
  // activity. False when a pass was still at work when the bound passed (the
  // engine is marked inactive all the same and stops after that pass).
  bool Deactivate();
  bool Active() const { return active_.load(); }

  // One pass of the thread body (engine thread, or a test without a thread).
  // True when the next pass should follow at once: a vote has readings left
  // on the line, which the idle sleep between passes would only hold back.
  bool Pass();
  // The longest pass since the last reset, in microseconds (any thread): a
  // long pass holds back every poll and list change behind it.
  std::int64_t LongestPassMicroseconds() const { return longestPassMicros_.load(); }
  void ResetLongestPass() { longestPassMicros_ = 0; }
  // The 100 ms timer's handler (main thread).
  void TimerTick();

  // Central-unit exchanges (engine thread).
  bool SendCommand(std::uint32_t unit, std::initializer_list<std::uint8_t> payload) {
    return exchange_.SendCommand(unit, payload);
  }
  bool AllMicrophonesOff() { return exchange_.AllMicrophonesOff(); }
  void ClearUnitRequest(std::uint32_t unit) { exchange_.ClearUnitRequest(unit); }
  void ReportUnitStatus(std::uint32_t unit, std::uint8_t status) {
    exchange_.Post(EngineNotice::BatteryLevel, static_cast<std::int32_t>(unit), status);
  }
  void GetChannelStatus(std::uint8_t (&out)[10]) { channels_.GetChannelStatus(out); }
  void ClearSpeakerListTable() { tables_.ClearSpeakerList(); }
  void ClearReplyListTable() { tables_.ClearReplyList(); }

  // Lists (engine thread).
  bool AddToSpeakerList(std::uint32_t unit) { return lists_.AddToSpeakerList(unit); }
  bool AddToReplyList(std::uint32_t unit) { return lists_.AddToReplyList(unit); }

  // Operator picks and the platform (main thread).
  bool RequestSpeakerListTurn(std::int32_t entry, bool onPlatform) override {
    return lists_.RequestSpeakerListTurn(entry, onPlatform);
  }
  bool RequestReplyListTurn(std::int32_t entry, bool onPlatform) override {
    return lists_.RequestReplyListTurn(entry, onPlatform);
  }
  bool ClearPlatformSpeaker() override { return platform_.Clear(); }
  void MarkSpeakerListChanged() override { tables_.speakerReread = true; }
  void MarkReplyListChanged() override { tables_.replyReread = true; }
  void MarkSeatInformationChanged() { tables_.seatReread = true; }

  // Settings (main thread). Setters with validateOnly only answer whether the
  // value is acceptable; without it they store it.
  bool SetSpeakerListControl(std::int32_t mode, bool privilegedAutomatic, bool validateOnly) override {
    return settings_.SetSpeakerListControl(mode, privilegedAutomatic, validateOnly);
  }
  void GetSpeakerListControl(std::int32_t& mode, bool& privilegedAutomatic) const override {
    mode = settings_.SpeakerListControl();
    privilegedAutomatic = settings_.PrivilegedAutomatic();
  }
  bool SetChairmanMode(std::int32_t mode, bool validateOnly) override {
    return settings_.SetChairmanMode(mode, validateOnly);
  }
  std::int32_t GetChairmanMode() const override { return settings_.ChairmanMode(); }
  bool SetChairmanUnit(std::int64_t unit, bool validateOnly) override {
    return settings_.SetChairmanUnit(unit, validateOnly);
  }
  std::uint32_t GetChairmanUnit() const override { return settings_.ChairmanUnit(); }
  bool SetPriorityUnit(std::int64_t unit, bool validateOnly) override {
    return settings_.SetPriorityUnit(unit, validateOnly);
  }
  std::uint32_t GetPriorityUnit() const override { return settings_.PriorityUnit(); }
  bool SetPreConferenceUnit(std::int64_t unit, bool validateOnly) override {
    return settings_.SetPreConferenceUnit(unit, validateOnly);
  }
  std::uint32_t GetPreConferenceUnit() const override { return settings_.PreConferenceUnit(); }
  void SetAllowUnitsPreConference(bool flag) override { settings_.SetAllowUnitsPreConference(flag); }
  bool GetAllowUnitsPreConference() const override { return settings_.AllowUnitsPreConference(); }
  bool SetVoteMode(std::int32_t mode, bool validateOnly) override { return settings_.SetVoteMode(mode, validateOnly); }
  std::int32_t GetVoteMode() const override { return settings_.VoteMode(); }
  bool SetVoteType(std::int32_t type, bool validateOnly) override { return settings_.SetVoteType(type, validateOnly); }
  std::int32_t GetVoteType() const override { return settings_.VoteType(); }
  bool SetSpeakerListSize(std::int32_t size, bool validateOnly) override {
    return settings_.SetSpeakerListSize(size, validateOnly);
  }
  std::uint16_t GetSpeakerListSize() const override { return settings_.SpeakerListSize(); }
  bool SetReplyListSize(std::int32_t size, bool validateOnly) override {
    return settings_.SetReplyListSize(size, validateOnly);
  }
  std::uint16_t GetReplyListSize() const override { return settings_.ReplyListSize(); }
  void SetUseSpeakerTimeWarning(bool flag) override { settings_.SetUseSpeakerTimeWarning(flag); }
  bool GetUseSpeakerTimeWarning() const override { return settings_.UseSpeakerTimeWarning(); }
  void SetSpeakerTimeWarningSound(const std::string& file) override { settings_.SetSpeakerTimeWarningSound(file); }
  std::string GetSpeakerTimeWarningSound() const override { return settings_.SpeakerTimeWarningSound(); }
  void SetInterruptSpeakerAutomatically(bool flag) override { settings_.SetInterruptSpeakerAutomatically(flag); }
  bool GetInterruptSpeakerAutomatically() const override { return settings_.InterruptSpeakerAutomatically(); }
  void SetLimitReplyTime(bool flag) override { settings_.SetLimitReplyTime(flag); }
  bool GetLimitReplyTime() const override { return settings_.LimitReplyTime(); }
  bool SetSpeakerTimeForewarning(std::int32_t seconds, bool validateOnly) override {
    return settings_.SetSpeakerTimeForewarning(seconds, validateOnly);
  }
  std::int32_t GetSpeakerTimeForewarning() const override { return settings_.ForewarningTenths() / 10; }
  bool SetReplyFunction(std::int32_t function, std::int32_t chairmanRightKey, bool validateOnly) override {
    return settings_.SetReplyFunction(function, chairmanRightKey, validateOnly);
  }
  std::int32_t GetReplyFunction() const { return settings_.ReplyFunction(); }
  bool SetNumberOfConcSpeakers(std::int32_t value, bool validateOnly) override {
    return settings_.SetNumberOfConcSpeakers(value, validateOnly);
  }
  std::int32_t GetNumberOfConcSpeakers() const override { return settings_.NumberOfConcSpeakers(); }
  void SetSpeakerListLocked(bool flag) override { settings_.SetSpeakerListLocked(flag); }
  void SetReplyListLocked(bool flag) override { settings_.SetReplyListLocked(flag); }
  bool SetDelegateVoteTime(std::int32_t seconds, bool validateOnly) override {
    return settings_.SetDelegateVoteTime(seconds, validateOnly);
  }
  std::uint16_t GetDelegateVoteTime() const override { return settings_.DelegateVoteTime(); }
  void BeginRollCall() override { settings_.SetRollCallActive(true); }
  void EndRollCall() override { settings_.SetRollCallActive(false); }
  void SetUnitTestActive(bool flag) override { settings_.SetUnitTestActive(flag); }

  // Votes (main thread). All but ResetVote and GetVoteState return false and
  // do nothing unless the main window is in vote mode; once the thread's loop
  // has ended all but those and CancelVote refuse, and CancelVote ends at once.
  void ResetVote() override { votes_.Reset(); }
  std::int32_t GetVoteState() const override { return votes_.State(); }
  bool EnterVoteMode(bool singlePass) override { return votes_.EnterVoteMode(singlePass); }
  bool StopVoteModeTransfer() override { return votes_.StopVoteModeTransfer(kRequestBound); }
  bool StartVoting() override { return votes_.StartVoting(); }
  bool StopVoteTimer() override { return votes_.StopVoteTimer(); }
  bool LeaveVoteMode() override { return votes_.LeaveVoteMode(); }
  bool CancelVote() override { return votes_.Cancel(kRequestBound); }
  void GetVoteTally(VoteTally& out) override { votes_.GetTally(out); }
  std::vector<std::int32_t> GetSeatsWithoutVoteMode() override { return votes_.SeatsWithoutVoteMode(); }
  std::string GetVoteFailureCause() override { return votes_.FailureCause(); }
  void RequestSeatInformationRefresh() override { tables_.seatReread = true; }
  // The display drew these rows; their update marks go with the vote's next
  // pass. False outside vote mode (the caller clears them itself).
  bool ClearDrawnVoteMarks(const std::vector<DrawnVoteMark>& marks) override { return votes_.ClearDrawnMarks(marks); }
  // The main window's settings and flags the vote machine reads and writes.
  // NoCastedVoteTreatment: 0 keeps "not voted", 1 makes it absent, 2 abstain.
  void SetNoCastedVoteTreatment(std::int32_t value) override { votes_.SetNoCastedVoteTreatment(value); }
  void SetCentralUnitDTMFCapable(bool capable) override { CentralUnitDTMFCapable = capable; }
  void SetClosedVoteText(const std::string& text) { votes_.SetClosedVoteText(text); }
  using TimeLeftTarget = VoteMachine::TimeLeftTarget;
  void SetVoteProgressWanted(bool wanted) override { VoteProgressWanted = wanted; }
  void SetCameraTrackingActive(bool active) override { CameraTrackingActive = active; }
  bool GetWeightsAreWhole() const override { return WeightsAreWhole.load(); }

  // Telephone (main thread, the telephone window). DigitToCode gives -1 for
  // a character that is no dial character; such characters are dropped.
  static int DigitToCode(char c) { return TelephoneDialler::DigitToCode(c); }
  int DialDigits(const char* characters, int count, float dialSpeedSeconds) {
    return dialler_.DialDigits(characters, count, dialSpeedSeconds);
  }
  bool SetHook(int offHook) { return dialler_.SetHook(offHook, kRequestBound); }
  bool SetOutsideLine(const char* prefix, int length, float dialSpeedSeconds, float delaySeconds) {
    return dialler_.SetOutsideLine(prefix, length, dialSpeedSeconds, delaySeconds);
  }
  std::int32_t GetDialState() const { return dialler_.DialState(); }
  // The status word and state word of a telephone status reply's data 0..4.
  static void PackTelephoneStatus(const std::uint8_t (&data)[5], std::int32_t& status, std::int32_t& state) {
    TelephoneDialler::PackTelephoneStatus(data, status, state);
  }
  static constexpr int kHookSettleTicks = TelephoneDialler::kHookSettleTicks;
  static constexpr int kMaxDigitsPerFrame = TelephoneDialler::kMaxDigitsPerFrame;

  // Operator requests (main thread): each waits for the engine to serve it
  // and is refused at once while the same request is pending or the engine
  // is suspended or gone.
  bool ClearSpeakersAndRequests() override { return requests_.ClearSpeakersAndRequests(); }
  // An engine that is not active polls nothing and switches nobody on: it
  // has no word to wait for.
  bool FloorFreeConfirmed() const override { return !active_.load() || clearance_.ConfirmedFree(); }
  bool GetChannelOccupant(std::int32_t channel, std::uint32_t& unit, std::int32_t& kind) override {
    return requests_.GetChannelOccupant(channel, unit, kind);
  }
  bool SendUnitKey(std::uint32_t unit, std::uint8_t key) override { return requests_.SendUnitKey(unit, key); }
  std::uint64_t CentralUnitPollsUnanswered() const override { return exchange_.PollsUnanswered(); }
  bool CentralUnitAnswers() const override { return !exchange_.LineInDoubt(); }
  bool ReadMuteLevels(std::uint8_t (&levels)[4]) { return requests_.ReadMuteLevels(levels); }
  bool ClearUnitRequestAsync(std::uint32_t unit) override { return requests_.ClearUnitRequestAsync(unit); }

  // Operator actions on units (main thread); false for a unit beyond 24 bits
  // or while one of the same kind is pending.
  bool ActivateMicrophone(std::uint32_t unit) override { return requests_.ActivateMicrophone(unit); }
  bool IsMicrophoneActivationPending() const override { return placements_.Pending(UnitPlacements::Microphone) != 0; }
  bool PlaceInSpeakerList(std::uint32_t unit) override { return requests_.PlaceInSpeakerList(unit); }
  bool IsSpeakerListPlacementPending() const override { return placements_.Pending(UnitPlacements::SpeakerList) != 0; }
  bool PlaceInReplyList(std::uint32_t unit) override { return requests_.PlaceInReplyList(unit); }
  bool IsReplyListPlacementPending() const override { return placements_.Pending(UnitPlacements::ReplyList) != 0; }

  // Channels (main thread; channel 0 to 2).
  bool ReleaseChannel(std::int32_t channel) override {
    return channel >= 0 && channel <= 2 && manager_.RequestRelease(channel + 1);
  }
  void GetSpeakingTimesLeft(SpeakingTimeLeft (&channels)[3], SpeakingTimeLeft& platform) override;

  // Organisations' group speaking times (main thread).
  void ClearGroupTimes() override;
  bool AddGroupTime(const std::string& organisation, std::int32_t minutes) override {
    return minutes >= 0 && minutes <= 100000 && manager_.AddGroupTime(organisation, minutes);
  }
  std::int32_t GetGroupTimeLeft(const std::string& organisation) override {
    return manager_.GetGroupTimeLeft(organisation);
  }
  // Adds tenths to an organisation's counter, clamping at 0 (the
  // organisation table's edit during a conference).
  bool AdjustGroupTime(const std::string& organisation, std::int32_t tenths) {
    return manager_.AdjustGroupTime(organisation, tenths);
  }

  // The state of a channel 1..3 or the platform (4): unit (0 none) and the
  // tenths of speaking time left (-1 without a limit).
  void ChannelState(int channel, std::uint32_t& unit, std::int32_t& tenthsLeft) override;

  GEConferenceManager& ChannelManager() { return manager_; }
  CriticalSection& SpeakerListLock() override { return tables_.SpeakerListLock(); }
  CriticalSection& ReplyListLock() override { return tables_.ReplyListLock(); }
  CriticalSection& SpeakingChannelLock() { return manager_.Lock(); }
  bool TablesOpen() const { return tables_.Open(); }
  // What the notice of a failed table write that carries number is about.
  std::string TableWriteFailure(std::int32_t number) const { return exchange_.TableWriteFailure(number); }
  // The central unit has stopped answering its polls (the last notice said so).
  bool LineSilent() const { return exchange_.LineSilent(); }
  const std::string& TablesError() const { return tables_.OpenError(); }

 protected:
  void Execute() override;

 private:
  // Passes are run: the thread is started, not paused, active, and its loop
  // has not ended (a thread that stopped on an error runs nothing more).
  bool EngineRuns() const { return !loopEnded_.load() && !EngineSuspended() && active_.load(); }
  // A setting changed how the meeting runs: microphones off, requests and lists cleared.
  void StartOver();
  void ShowNoSpeakerWhileSilent();

  ConferenceEngineSetup setup_;
  ConferenceHost& host_;
  CentralUnitParameters& parameters_;
  std::atomic<bool> active_{false};
  std::atomic<bool> deactivateRequested_{false};
  // A pass is doing the active engine's work.
  std::atomic<bool> activePass_{false};
  // The thread's loop has ended (terminated, or stopped on an error): no pass
  // follows, whatever the thread's flags say.
  std::atomic<bool> loopEnded_{false};
  std::atomic<std::int64_t> longestPassMicros_{0};
  bool channelsCleared_ = false;  // engine thread: the window was told no microphone is on (a silent line)
  TickCountdown statusPoll_{3}, requestPoll_{2};

  // The parts, in the order they are built.
  ConferenceExchange exchange_;
  FloorClearance clearance_;
  GEConferenceManager manager_;
  ConferenceSettings settings_;
  WorkTables tables_;
  UnitPlacements placements_;
  SpeakingTimeWarning warning_;
  PlatformTurn platform_;
  SpeakingChannels channels_;
  ConferenceLists lists_;
  VoteMachine votes_;
  TelephoneDialler dialler_;
  OperatorRequests requests_;
  CentralUnitPushes pushes_;
  std::unique_ptr<QTimer> timer_;

 public:
  // The main window's flags, kept by the parts that use them.
  std::atomic<bool>& VoteProgressWanted = votes_.progressWanted;
  std::atomic<bool>& WeightsAreWhole = votes_.weightsAreWhole;
  std::atomic<bool>& CameraTrackingActive = channels_.cameraTrackingActive;
  // Whether the central unit reports the telephone line (read by the pass,
  // which polls it only from the firmware that has the telephone's commands).
  std::atomic<bool> CentralUnitDTMFCapable{false};
};

}  // namespace vandrel
