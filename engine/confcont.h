#pragma once

// The conference engine: the thread that runs the meeting against the central
// unit. While active it polls the central unit for channel states and
// delegates' requests, keeps the speaker and reply lists, gives the floor on
// the speaking channels and serves the operator's requests. It reaches the
// central unit only through the link and the windows only through the call
// queue and the narrow interfaces of ConferenceHost.h.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>

#include "engine/ConferenceHost.h"
#include "engine/GEConferenceManager.h"
#include "engine/commthrd.h"
#include "engine/vclsynch.h"
#include "platform/os/CriticalSection.h"
#include "platform/os/Thread.h"

class QTimer;

namespace vandrel {

class Table;
class TableSession;
struct CentralUnitParameters;

// The run-time tables as the engine opens them.
inline constexpr const char* kSpeakerListFile = "SpeakerList.db";
inline constexpr const char* kReplyListFile = "ReplyList.db";
inline constexpr const char* kSeatInformationFile = "SeatInformation.DB";

// Event-log codes of the engine's own problems.
inline constexpr std::int32_t kEngineLogCode = 3050;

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

// Vote states of the engine's vote machine.
inline constexpr std::int32_t VOTE_STATE_IDLE = 0;
inline constexpr std::int32_t VOTE_STATE_RESET = 1;
inline constexpr std::int32_t VOTE_STATE_SENDING = 2;
inline constexpr std::int32_t VOTE_STATE_START_READING = 3;
inline constexpr std::int32_t VOTE_STATE_READING = 4;
inline constexpr std::int32_t VOTE_STATE_LEAVING = 5;

inline constexpr std::int32_t VOTE_OUTCOME_NONE = 0;
inline constexpr std::int32_t VOTE_OUTCOME_DONE = 1;
inline constexpr std::int32_t VOTE_OUTCOME_FAILED = 2;
inline constexpr std::int32_t VOTE_OUTCOME_CANCELLED = 3;

inline constexpr std::int32_t VOTE_RESULT_NONE = 0;
inline constexpr std::int32_t VOTE_RESULT_ABSENT = 4;

// The vote's counts, eighteen 32-bit words in this order.
struct VoteTally {
  std::int32_t EligibleVoters = 0;
  std::int32_t PresentVoters = 0;
  std::int32_t VotesCast = 0;
  std::int32_t Absent = 0;
  std::int32_t BadReadings = 0;
  std::int32_t ReadingsDone = 0;  // during the vote-mode transfer: units that received vote mode
  std::int32_t YesCount = 0;
  float YesWeight = 0;
  std::int32_t NoCount = 0;
  float NoWeight = 0;
  std::int32_t AbstainCount = 0;
  float AbstainWeight = 0;
  std::int32_t NotVoted = 0;
  float TotalWeightRead = 0;
  std::int32_t FinalPhase = 0;  // a bool in the first byte
  std::int32_t SecondsLeft = 0;
  std::int32_t VoteTime = 0;
  std::int32_t Outcome = 0;
};
static_assert(sizeof(VoteTally) == 18 * 4);

class ConferenceController : public Thread {
 public:
  static constexpr int kTickMs = 100;
  static constexpr int kPassSleepMs = 20;
  static constexpr int kStatusPollTicks = 5;
  static constexpr int kRequestPollTicks = 2;
  static constexpr int kPushTicks = 5;
  static constexpr int kOperatorPendingTicks = 30;
  static constexpr std::uint32_t kMaxUnit = 0xFFFFFF;
  // A main-thread wait on one operator request gives up after this.
  static constexpr std::chrono::milliseconds kRequestBound{15000};

  // Main thread. The work tables must exist in the data root.
  ConferenceController(bool createSuspended, ConferenceEngineSetup setup);
  ~ConferenceController() override;

  // Starts a thread created suspended, or opens the gate of a paused one.
  void ResumeEngine();
  bool EngineSuspended() const { return !Started() || Paused(); }

  void Activate();
  void Deactivate();
  bool Active() const { return active_.load(); }

  // One pass of the thread body (engine thread, or a test without a thread).
  void Pass();
  // The 100 ms timer's handler (main thread).
  void TimerTick();

  // Central-unit exchanges (engine thread).
  bool SendCommand(std::uint32_t unit, std::initializer_list<std::uint8_t> payload);
  bool AllMicrophonesOff();
  void ClearUnitRequest(std::uint32_t unit);
  void ReportUnitStatus(std::uint32_t unit, std::uint8_t status);
  void GetChannelStatus(std::uint8_t (&out)[10]);
  void ClearSpeakerListTable();
  void ClearReplyListTable();

  // Lists (engine thread).
  bool AddToSpeakerList(std::uint32_t unit);
  bool AddToReplyList(std::uint32_t unit);

  // Operator picks and the platform (main thread).
  bool RequestSpeakerListTurn(std::int32_t entry, bool onPlatform);
  bool RequestReplyListTurn(std::int32_t entry, bool onPlatform);
  bool ClearPlatformSpeaker();
  void MarkSpeakerListChanged() { speakerReread_ = true; }
  void MarkReplyListChanged() { replyReread_ = true; }
  void MarkSeatInformationChanged() { seatReread_ = true; }

  // Settings (main thread). Setters with validateOnly only answer whether the
  // value is acceptable; without it they store it.
  bool SetSpeakerListControl(std::int32_t mode, bool privilegedAutomatic, bool validateOnly);
  void GetSpeakerListControl(std::int32_t& mode, bool& privilegedAutomatic) const;
  bool SetChairmanMode(std::int32_t mode, bool validateOnly);
  std::int32_t GetChairmanMode() const { return chairmanMode_.load(); }
  bool SetChairmanUnit(std::int64_t unit, bool validateOnly);
  std::uint32_t GetChairmanUnit() const { return chairmanUnit_.load(); }
  bool SetPriorityUnit(std::int64_t unit, bool validateOnly);
  std::uint32_t GetPriorityUnit() const { return priorityUnit_.load(); }
  bool SetPreConferenceUnit(std::int64_t unit, bool validateOnly);
  std::uint32_t GetPreConferenceUnit() const { return preConferenceUnit_.load(); }
  void SetAllowUnitsPreConference(bool flag) { allowPreConference_ = flag; }
  bool GetAllowUnitsPreConference() const { return allowPreConference_.load(); }
  bool SetVoteMode(std::int32_t mode, bool validateOnly);
  std::int32_t GetVoteMode() const { return voteMode_.load(); }
  bool SetVoteType(std::int32_t type, bool validateOnly);
  std::int32_t GetVoteType() const { return voteType_.load(); }
  bool SetSpeakerListSize(std::int32_t size, bool validateOnly);
  std::uint16_t GetSpeakerListSize() const { return speakerListSize_.load(); }
  bool SetReplyListSize(std::int32_t size, bool validateOnly);
  std::uint16_t GetReplyListSize() const { return replyListSize_.load(); }
  void SetUseSpeakerTimeWarning(bool flag) { useWarning_ = flag; }
  bool GetUseSpeakerTimeWarning() const { return useWarning_.load(); }
  void SetSpeakerTimeWarningSound(const std::string& file);
  std::string GetSpeakerTimeWarningSound() const;
  void SetInterruptSpeakerAutomatically(bool flag) { interruptAutomatically_ = flag; }
  bool GetInterruptSpeakerAutomatically() const { return interruptAutomatically_.load(); }
  void SetLimitReplyTime(bool flag) { limitReplyTime_ = flag; }
  bool GetLimitReplyTime() const { return limitReplyTime_.load(); }
  bool SetSpeakerTimeForewarning(std::int32_t seconds, bool validateOnly);
  std::int32_t GetSpeakerTimeForewarning() const { return forewarningTenths_.load() / 10; }
  bool SetReplyFunction(std::int32_t function, std::int32_t chairmanRightKey, bool validateOnly);
  std::int32_t GetReplyFunction() const { return replyFunction_.load(); }
  bool SetNumberOfConcSpeakers(std::int32_t value, bool validateOnly);
  std::int32_t GetNumberOfConcSpeakers() const { return concurrentSpeakers_.load(); }
  void SetSpeakerListLocked(bool flag) { speakerListLocked_ = flag; }
  void SetReplyListLocked(bool flag) { replyListLocked_ = flag; }
  bool SetDelegateVoteTime(std::int32_t seconds, bool validateOnly);
  std::uint16_t GetDelegateVoteTime() const { return delegateVoteTime_.load(); }
  void BeginRollCall() { rollCallActive_ = true; }
  void EndRollCall() { rollCallActive_ = false; }
  void SetUnitTestActive(bool flag) { unitTestActive_ = flag; }

  // Votes (main thread). All but ResetVote and GetVoteState return false and
  // do nothing unless the main window is in vote mode.
  void ResetVote();
  std::int32_t GetVoteState() const { return voteState_.load(); }
  bool EnterVoteMode(bool singlePass);
  bool StopVoteModeTransfer();
  bool StartVoting();
  bool StopVoteTimer();
  bool LeaveVoteMode();
  bool CancelVote();
  void GetVoteTally(VoteTally& out);
  void RequestSeatInformationRefresh() { seatReread_ = true; }
  // The main window's settings and flags the vote machine reads and writes.
  // NoCastedVoteTreatment: 0 keeps "not voted", 1 makes it absent, 2 abstain.
  void SetNoCastedVoteTreatment(std::int32_t value) { noCastTreatment_ = value; }
  void SetClosedVoteText(const std::string& text);
  std::atomic<bool> VoteProgressWanted{false};
  std::atomic<bool> WeightsAreWhole{true};
  // What a queued time-left notice is delivered to.
  struct TimeLeftTarget {
    ConferenceHost* host = nullptr;
    std::atomic<bool>* pending = nullptr;
  };

  // Telephone (main thread, the telephone window). DigitToCode gives -1 for
  // a character that is no dial character; such characters are dropped.
  static int DigitToCode(char c);
  int DialDigits(const char* characters, int count, float dialSpeedSeconds);
  bool SetHook(int offHook);
  bool SetOutsideLine(const char* prefix, int length, float dialSpeedSeconds, float delaySeconds);
  std::int32_t GetDialState() const { return dialState_.load(); }
  // The status word and state word of a telephone status reply's data 0..4.
  static void PackTelephoneStatus(const std::uint8_t (&data)[5], std::int32_t& status, std::int32_t& state);
  std::atomic<bool> CentralUnitDTMFCapable{false};
  static constexpr int kHookSettleTicks = 20;
  static constexpr int kMaxDigitsPerFrame = 17;

  // Operator requests (main thread): each waits for the engine to serve it
  // and is refused at once while the same request is pending or the engine
  // is suspended or gone.
  bool ClearSpeakersAndRequests();
  bool GetChannelOccupant(std::int32_t channel, std::uint32_t& unit, std::int32_t& kind);
  bool SendUnitKey(std::uint32_t unit, std::uint8_t key);
  bool ReadMuteLevels(std::uint8_t (&levels)[4]);
  bool ClearUnitRequestAsync(std::uint32_t unit);

  // Operator actions on units (main thread); false for a unit beyond 24 bits
  // or while one of the same kind is pending.
  bool ActivateMicrophone(std::uint32_t unit);
  bool IsMicrophoneActivationPending() const { return pendingMic_.unit.load() != 0; }
  bool PlaceInSpeakerList(std::uint32_t unit);
  bool IsSpeakerListPlacementPending() const { return pendingSpeakerPlace_.unit.load() != 0; }
  bool PlaceInReplyList(std::uint32_t unit);
  bool IsReplyListPlacementPending() const { return pendingReplyPlace_.unit.load() != 0; }

  // Channels (main thread; channel 0 to 2).
  bool ReleaseChannel(std::int32_t channel);
  void GetSpeakingTimesLeft(SpeakingTimeLeft (&channels)[3], SpeakingTimeLeft& platform);

  // Organisations' group speaking times (main thread).
  void ClearGroupTimes();
  bool AddGroupTime(const std::string& organisation, std::int32_t minutes);
  std::int32_t GetGroupTimeLeft(const std::string& organisation);
  // Adds tenths to an organisation's counter, clamping at 0 (the
  // organisation table's edit during a conference).
  bool AdjustGroupTime(const std::string& organisation, std::int32_t tenths);

  // The state of a channel 1..3 or the platform (4): unit (0 none) and the
  // tenths of speaking time left (-1 without a limit).
  void ChannelState(int channel, std::uint32_t& unit, std::int32_t& tenthsLeft);

  GEConferenceManager& ChannelManager() { return manager_; }
  CriticalSection& SpeakerListLock() { return speakerListLock_; }
  CriticalSection& ReplyListLock() { return replyListLock_; }
  CriticalSection& SpeakingChannelLock() { return manager_.Lock(); }
  bool TablesOpen() const { return tablesOpen_; }

  std::atomic<bool> CameraTrackingActive{false};

 protected:
  void Execute() override;

 private:
  struct ListRow {
    std::int64_t entryId = 0;
    std::uint32_t unit = 0;
    std::int32_t speakingTime = 0;
    std::int32_t replyTime = 0;
    std::string organisation;
  };
  struct Pick {
    std::atomic<bool> pending{false};
    std::atomic<std::int32_t> entry{0};
    std::atomic<bool> platform{false};
  };
  struct PendingUnit {
    std::atomic<std::uint32_t> unit{0};
    std::atomic<int> counter{0};
  };
  enum class ListKind { Speaker, Reply };

  void OpenTables();
  void CloseTables();
  void Log(const std::string& text);
  void Post(EngineNotice notice, std::int32_t arg1 = 0, std::int32_t arg2 = 0);
  bool Exchange(std::uint32_t unit, std::initializer_list<std::uint8_t> payload, CentralUnitMessage& reply,
                int wantedCode);
  void NoReply();
  void StatusPoll();
  void RequestPoll();
  bool IsPrivileged(std::uint32_t unit) const;
  bool AddToList(ListKind kind, std::uint32_t unit);
  bool ReadRow(Table& table, ListRow& row);
  void DeleteEntry(Table& table, std::int64_t entryId);
  bool SelectPrivileged(ListRow& row);
  bool SelectEntry(Table& table, std::int32_t entry, ListRow& row);
  bool SelectAutomatic(Table& table, ListRow& row);
  void ServeListPick(ListKind kind);
  void ServiceLists();
  bool GivePlatform(const ListRow& row, bool speakerList);
  void ChannelCommands();
  void PlatformEvents();
  void SoundWarning();
  void ServeOperatorRequests();
  bool WaitForRequest(std::atomic<bool>& flag);
  void TickPending(PendingUnit& pending);
  static std::uint16_t Tenths16(std::int64_t tenths);
  // Telephone (engine thread; the tick on the main thread).
  void ServeHookRequest();
  void TelephoneStatusPoll();
  void DialStep();
  void TelephoneTick();
  void DropDigits() { ringTail_ = ringHead_.load(); }
  bool SendDial(const std::uint8_t* data, std::size_t length);
  // The settings pushes (engine thread).
  CentralUnitParameters& Parameters();
  void PushSetting(std::atomic<bool>& flag, std::initializer_list<std::uint8_t> payload);
  void PushAudioSettings();
  void PushUnitSettings();
  // The vote machine (engine thread).
  void VotePass();
  void VoteReset();
  void VoteSending();
  void VoteReading();
  void VoteLeaving();
  void VoteFail();
  void VoteRecount();
  bool VoteSeatIsVoter(bool& present);
  void VoteNextSeat();
  void VoteTimerTick();
  void PostVoteTimeLeft();
  std::string VoteWord(std::int32_t result, bool read);

  ConferenceEngineSetup setup_;
  sercomm& link_;
  VCLSynchThread& calls_;
  ConferenceHost& host_;
  std::unique_ptr<CriticalSection> ownSpeakerListLock_, ownReplyListLock_;
  CriticalSection& speakerListLock_;
  CriticalSection& replyListLock_;

  // Meeting settings.
  std::atomic<std::int32_t> speakerListControl_{0};
  std::atomic<bool> privilegedAutomatic_{false};
  std::atomic<std::int32_t> chairmanMode_{0};
  std::atomic<std::int32_t> voteMode_{0};
  std::atomic<std::int32_t> voteType_{0};
  std::atomic<std::int32_t> replyFunction_{1};
  std::atomic<std::int32_t> chairmanRightKey_{0};
  std::atomic<std::int32_t> concurrentSpeakers_{2};

  std::atomic<std::uint8_t> levels_[4] = {0, 0, 0, 0};  // read by the status window
  bool blocked_[3] = {false, false, false};

  std::atomic<bool> speakerReread_{true}, replyReread_{true}, seatReread_{true};
  std::unique_ptr<TableSession> speakerSession_, replySession_, seatSession_;
  std::unique_ptr<Table> speakerTable_, replyTable_, seatTable_;
  bool tablesOpen_ = false;

  std::atomic<bool> speakerListLocked_{false}, replyListLocked_{false};
  std::atomic<std::uint32_t> chairmanUnit_{0}, priorityUnit_{0}, preConferenceUnit_{0};
  PendingUnit pendingMic_, pendingSpeakerPlace_, pendingReplyPlace_;
  std::atomic<bool> allowPreConference_{false};
  std::atomic<bool> active_{false};
  std::atomic<bool> deactivateRequested_{false};
  std::atomic<bool> reinitRequested_{false};

  std::atomic<std::uint16_t> speakerListSize_{100}, replyListSize_{10};
  std::atomic<bool> useWarning_{false};
  mutable CriticalSection soundNameLock_;
  std::string warningSound_;
  std::atomic<std::int32_t> forewarningTenths_{0};
  std::atomic<bool> interruptAutomatically_{false};
  std::atomic<bool> limitReplyTime_{false};
  std::atomic<std::uint16_t> delegateVoteTime_{60};
  std::atomic<bool> rollCallActive_{false}, unitTestActive_{false};

  std::atomic<int> requestPollCounter_{2}, statusPollCounter_{3}, audioPushCounter_{5}, unitPushCounter_{4};
  CentralUnitMessage reply_;

  // The vote machine. The state and the tally's time and outcome words are
  // also written by the main thread's operations.
  std::atomic<std::int32_t> voteState_{VOTE_STATE_IDLE};
  std::atomic<bool> voteSinglePass_{false}, voteStop_{false};
  std::atomic<std::int32_t> voteTenths_{0};
  std::atomic<std::int32_t> noCastTreatment_{0};
  mutable CriticalSection closedTextLock_;
  std::string closedVoteText_;
  bool voteTimerOn_ = false;
  std::int32_t voteUnitsSent_ = 0;
  std::int32_t voteSeatRow_ = 0;       // the current seat, a row of the seat table
  std::int32_t votePendingFinal_ = 0;  // present voters not yet read in the final sweep
  std::uint16_t queueSecond_ = 0;
  std::atomic<bool> timeLeftPending_{false};
  TimeLeftTarget timeLeftTarget_;
  std::set<std::int64_t> badWeightLogged_;

  // Telephone dialling. The ring's head, the prefix, speed and delay are
  // written by the main thread; the tail, the dial state, digits in progress
  // and off hook by the engine; the timers are counted down by the tick.
  static constexpr int kRingSize = 64;
  std::atomic<std::int32_t> dialState_{0};
  std::atomic<std::int32_t> hookSettle_{0}, delayTimer_{0};
  std::atomic<bool> offHook_{false};
  std::uint8_t ring_[kRingSize] = {};
  std::atomic<std::uint16_t> ringHead_{0}, ringTail_{0};
  std::atomic<std::uint16_t> digitsInProgress_{0};
  std::atomic<std::uint16_t> dialSpeed_{1};
  mutable CriticalSection prefixLock_;
  std::uint8_t prefix_[16] = {};
  std::uint8_t prefixLength_ = 0;
  std::atomic<std::uint16_t> outsideDelay_{0};
  std::atomic<bool> hookRequest_{false}, hookValue_{false}, hookResult_{false};
  bool lastLineFlag_ = false;
  std::uint8_t lastDigits_ = 0;
  CriticalSection voteTallyLock_;
  VoteTally tally_;

  Pick speakerPick_, replyPick_;

  // The platform turn; its group time is referred to by the organisation's
  // key, under the channel lock.
  std::atomic<std::uint32_t> platformUnit_{0};
  std::atomic<bool> platformChanged_{false};
  std::atomic<std::int32_t> platformTime_{0};
  std::atomic<std::int32_t> platformThreshold_{0};
  std::atomic<bool> platformTimeOver_{false};
  bool platformHasGroup_ = false;
  std::string platformGroupKey_;
  std::uint32_t platformAnnounced_ = 0;

  GEConferenceManager manager_;
  std::unique_ptr<QTimer> timer_;

  // Operator requests: flag, arguments, results.
  std::atomic<bool> clearAllRequest_{false};
  std::atomic<bool> occupantRequest_{false};
  std::atomic<std::int32_t> occupantChannel_{0};
  std::atomic<std::uint32_t> occupantUnit_{0};
  std::atomic<std::int32_t> occupantKind_{0};
  std::atomic<bool> unitKeyRequest_{false};
  std::atomic<std::uint32_t> unitKeyUnit_{0};
  std::atomic<std::uint8_t> unitKeyKey_{0};
  std::atomic<bool> muteRequest_{false};
  std::atomic<bool> muteRead_{false};
  std::uint8_t muteLevels_[4] = {0, 0, 0, 0};
  std::atomic<bool> clearUnitRequest_{false};
  std::atomic<std::uint32_t> clearUnitUnit_{0};
};

}  // namespace vandrel
