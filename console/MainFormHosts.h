#pragma once

// What the layers below read of the main window and tell it, each behind the
// interface its layer declares: the meeting's state and settings for the
// engine and the data modules, the engine's operations for the data modules,
// the warning sound, the camera tracking, the audience display's and the
// reports' view of the window. The window owns one of each and installs them.

#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "camera/VISCACameraEventHandler.h"
#include "console/ManageDatabaseHost.h"
#include "console/SoundPlayer.h"
#include "console/StatusBoxHost.h"
#include "console/TelephoneHost.h"
#include "database/DataModuleHost.h"
#include "engine/ConferenceHost.h"
#include "programreports/ReportHost.h"
#include "seating/SeatingHost.h"

namespace vandrel {

class ConferenceController;
struct MainFormSettings;

// The meeting as the engine and the data modules see it: one conference
// status, the engine-thread settings copied into atomics, and the notices
// handed on to the window.
class MeetingHost final : public ConferenceHost, public DataModuleHost {
 public:
  using NoticeHandler = std::function<void(EngineNotice notice, std::int32_t arg1, std::int32_t arg2)>;

  // Main thread: the settings the engine thread reads.
  void TakeSettings(const MainFormSettings& settings);
  ConferenceStatus& MutableStatus() { return status_; }
  // Where the engine's notices go (the window's handlers); none: dropped.
  void SetNoticeHandler(NoticeHandler handler) { onNotice_ = std::move(handler); }
  void SetSpeakerListControlHandler(std::function<void(int)> handler) { onListControl_ = std::move(handler); }
  // The voting tab's list view (0 every voter, 1 faulty, 2 present voters),
  // which the vote rows' filter follows; none: every voter.
  void SetVotingFilterSource(std::function<int()> source) { votingFilter_ = std::move(source); }

  // Both hosts.
  const ConferenceStatus& Status() const override { return status_; }

  // ConferenceHost
  bool UseGroupSpeakingTime() const override { return useGroupSpeakingTime_.load(); }
  bool UseGroupSpeakingTimePreventSpeaker() const override { return preventSpeaker_.load(); }
  bool UseGroupSpeakingTimeInterruptSpeaker() const override { return interruptSpeaker_.load(); }
  int UseGroupSpeakingTimeCountMode() const override { return countMode_.load(); }
  bool UsePrioUnitAsPlatformMic() const override { return prioUnitAsPlatformMic_.load(); }
  void HandleEngineNotice(EngineNotice notice, std::int32_t arg1, std::int32_t arg2) override;
  void ShowSpeakerListControl(int mode) override;

  // DataModuleHost
  std::int32_t SeatBeginningThisNumberDoesNotVote() const override { return seatDoesNotVote_.load(); }
  QString DepartureTerminalName() const override;
  QString PhoneBookFilterText() const override;
  // The seating editor's filters and the hand-off of its seat events, while
  // the editor exists.
  bool SeatingEditorExists() const override;
  QString SeatingEditorFilterOrganisation() const override;
  QString SeatingEditorFilterFunction() const override;
  QString SeatingEditorFilterRegion() const override;
  PendingSeatEvents* SeatingEditorPendingEvents() override;
  void SeatingRowChanged() override;
  // The agenda tab's commands follow the agenda's posts, deletes and cancels.
  void SetAgendaButtonsHandler(std::function<void()> handler) { onAgendaButtons_ = std::move(handler); }
  void UpdateAgendaButtons() override {
    if (onAgendaButtons_) onAgendaButtons_();
  }
  // The audio tab follows the preset table (none: dropped).
  void SetAudioPresetHandlers(std::function<void()> update, std::function<void(const QString&)> scrolled) {
    onAudioUpdate_ = std::move(update);
    onAudioScrolled_ = std::move(scrolled);
  }
  void UpdateAudioControls() override {
    if (onAudioUpdate_) onAudioUpdate_();
  }
  void AudioPresetScrolled(const QString& presetName) override {
    if (onAudioScrolled_) onAudioScrolled_(presetName);
  }

  // The delegate list tab's part: its filter, its buttons and the pick
  // lists of its grid and filter boxes (none installed: the defaults).
  struct DelegateListHooks {
    std::function<QString()> filterOrganisation, filterFunction, filterRegion;
    std::function<bool()> presentOnly;
    std::function<void()> updateButtons;
    std::function<void(PickListTarget, const std::string&, const QStringList&)> pickListRefilled;
  };
  void SetDelegateListHooks(DelegateListHooks hooks) { delegateList_ = std::move(hooks); }
  QString DelegateFilterOrganisation() const override;
  QString DelegateFilterFunction() const override;
  QString DelegateFilterRegion() const override;
  bool DelegateFilterPresentOnly() const override;
  void UpdateDelegateListButtons() override;
  void PickListRefilled(PickListTarget target, const std::string& fieldName, const QStringList& items) override;
  int VotingControlFilterItem() const override { return votingFilter_ ? votingFilter_() : 0; }

 private:
  DelegateListHooks delegateList_;
  ConferenceStatus status_;
  std::atomic<bool> useGroupSpeakingTime_{false}, preventSpeaker_{false}, interruptSpeaker_{false};
  std::atomic<int> countMode_{0};
  std::atomic<bool> prioUnitAsPlatformMic_{false};
  std::atomic<std::int32_t> seatDoesNotVote_{0};
  QString departureTerminal_;
  NoticeHandler onNotice_;
  std::function<void(int)> onListControl_;
  std::function<void()> onAgendaButtons_;
  std::function<void()> onAudioUpdate_;
  std::function<void(const QString&)> onAudioScrolled_;
  std::function<int()> votingFilter_;
};

// The engine's operations the data modules call, while an engine runs;
// before that (and after it stopped) they do nothing.
class EngineLinkToController final : public ConferenceEngineLink {
 public:
  void SetEngine(ConferenceController* engine) { engine_ = engine; }
  void RequestSeatInformationRefresh() override;
  bool AdjustGroupTimeCounter(const QString& organisation, std::int64_t deltaTenths) override;
  void AddGroupTime(const QString& organisation, std::int32_t minutes) override;

 private:
  ConferenceController* engine_ = nullptr;
};

// The speaking-time warning and the window's sound player. With a sound
// output the engine has the warning file played (once at a time: the armed
// flag is the window's WarningSoundReady, taken by a play and given back when
// that play is over); without one it beeps. The Settings dialog tries and
// previews files on the same player.
class MainFormWarningSound final : public WarningSound {
 public:
  // player: the window's (none: nothing is played).
  MainFormWarningSound(int waveDeviceCount, SoundPlayer* player = nullptr)
      : waveDeviceCount_(waveDeviceCount), player_(player) {}
  ~MainFormWarningSound() override;
  MainFormWarningSound(const MainFormWarningSound&) = delete;
  MainFormWarningSound& operator=(const MainFormWarningSound&) = delete;
  bool HasSoundDevice() const override { return waveDeviceCount_ > 0; }
  bool TakeArmed() override { return ready_.exchange(false); }
  // Plays the file with the end reported; one that cannot be opened is not
  // played and leaves the warning armed again.
  bool Play(const std::string& file) override;
  void Beep() override;
  // The player finished: it may play again.
  void Rearm() { ready_ = true; }
  bool Ready() const { return ready_.load(); }
  int BeepCount() const { return beeps_; }

  // The player closed and given file without a play: whether it opens.
  bool TryOpen(const std::string& file);
  // The Settings dialog's preview of a file selected in its file dialog:
  // the player is closed, and a file named ".wav" or ".WAV" that opens is
  // played without its end reported.
  void Preview(const std::string& file);

 private:
  int waveDeviceCount_ = 0;
  SoundPlayer* player_ = nullptr;
  std::atomic<bool> ready_{true};
  int beeps_ = 0;
};

// The engine's speaker tracking, handed on to the camera settings window's
// tracker while that window exists; without it nothing is aimed.
class CameraTrackingRelay final : public CameraTracking {
 public:
  // Main thread. After it returns no call reaches the old target: a call
  // under way (each is bounded) ends first.
  void SetTarget(CameraTracking* target) {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = target;
  }
  void AimCameraAtUnit(int channel, std::uint32_t unit) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (target_) target_->AimCameraAtUnit(channel, unit);
  }
  void SpeakerStarted(int channel, std::uint32_t unit) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (target_) target_->SpeakerStarted(channel, unit);
  }
  void SpeakerStopped(int channel) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (target_) target_->SpeakerStopped(channel);
  }
  void ServiceCameras() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (target_) target_->ServiceCameras();
  }

 private:
  std::mutex mutex_;
  CameraTracking* target_ = nullptr;
};

// The VISCA links' events, handed on to the camera settings window while it
// exists (it handles them itself); without it they are dropped.
class CameraEventRelay final : public VISCACameraEventHandler {
 public:
  void SetTarget(VISCACameraEventHandler* target) { target_ = target; }
  void HandleVISCACameraEvent(std::int32_t type, std::int32_t value) override;

 private:
  VISCACameraEventHandler* target_ = nullptr;
};

// What the audience display reads of the main window.
class MainFormSeatingHost final : public SeatingHost {
 public:
  struct Source {
    std::function<const MainFormSettings&()> settings;
    std::function<bool()> closedVote;
    std::function<std::vector<int>()> speakingChannels;
    std::function<bool()> closing;
    std::function<void()> displayHidden;
    std::function<void()> displayClosed;
    std::function<void()> resetConferenceState;
    std::function<ConferenceController*()> engine;
    std::function<bool()> askOperatorPassword;
    std::function<void(bool)> seatingEditorShown;
    std::function<void()> updateTestDelegateUnitsMenu;
    std::function<void(std::int32_t)> setSelectedView;
    std::function<void(std::int32_t)> setMaxShownFooterSpeakers;
  };
  explicit MainFormSeatingHost(Source source) : source_(std::move(source)) {}
  std::int32_t SelectedView() const override;
  bool ClosedVote() const override { return source_.closedVote(); }
  std::int32_t NoCastedVoteTreatment() const override;
  std::int32_t ReplyFunction() const override;
  bool ShowReplyList() const override;
  std::vector<int> SpeakingChannels() const override { return source_.speakingChannels(); }
  std::int32_t MaxShownFooterSpeakers() const override;
  bool DisplayFormShown() const override;
  bool OnlyShowMainDisplayDuringVote() const override;
  void ResetConferenceState() override { source_.resetConferenceState(); }
  bool MainFormClosing() const override { return source_.closing(); }
  void DisplayFormHidden() override { source_.displayHidden(); }
  void DisplayFormClosed() override { source_.displayClosed(); }
  ConferenceController* ConferenceEngine() override { return source_.engine(); }
  Clock& ProgramClock() override;
  bool ShowNamesAtFreeArrival() const override;
  bool ConnectRollCallNeedsPassword() const override;
  bool AskOperatorPassword() override { return source_.askOperatorPassword(); }
  // The battery tab's grid, once the window connects it.
  void RepaintBatteryStatus() override {
    if (repaintBattery_) repaintBattery_();
  }
  void SetBatteryRepaint(std::function<void()> repaint) { repaintBattery_ = std::move(repaint); }
  // The holder of channel 1..3 (4: the platform) and the footer's channel
  // order, as the main window's channel area keeps them once it connects
  // itself; until then every channel reads as free.
  std::uint32_t UnitOnChannel(int channel) const override { return unitOnChannel_ ? unitOnChannel_(channel) : 0; }
  void SetChannelArea(std::function<std::vector<int>()> footerChannels,
                      std::function<std::uint32_t(int)> unitOnChannel) {
    source_.speakingChannels = std::move(footerChannels);
    unitOnChannel_ = std::move(unitOnChannel);
  }
  void SeatingEditorShown(bool shown) override { source_.seatingEditorShown(shown); }
  void UpdateTestDelegateUnitsMenu() override { source_.updateTestDelegateUnitsMenu(); }
  bool InputString(QWidget* owner, const QString& prompt, int maxLength, QString& text) override;
  void SetSelectedView(std::int32_t viewID) override { source_.setSelectedView(viewID); }
  void SetMaxShownFooterSpeakers(std::int32_t count) override { source_.setMaxShownFooterSpeakers(count); }

 private:
  Source source_;
  std::function<std::uint32_t(int)> unitOnChannel_;
  std::function<void()> repaintBattery_;
};

// What the central-unit status window reads of the main window: the values
// the start-up query read, and the engine's channel state while one runs.
class MainFormStatusBoxHost final : public StatusBoxHost {
 public:
  struct Source {
    std::function<ConferenceController*()> engine;
    std::function<void(bool)> setShown;
    std::function<bool()> closing;
    std::function<void()> closed;
    // The line's error pending since the last one (0 none), taken.
    std::function<int()> linkError;
  };
  explicit MainFormStatusBoxHost(Source source) : source_(std::move(source)) {}
  std::uint32_t CentralUnitSerialNumber() const override;
  std::uint16_t CentralUnitVersion() const override;
  std::uint16_t DelegateUnitVersion() const override;
  void GetChannelStatus(std::uint8_t (&out)[10]) override;
  bool ReadMuteLevels(std::uint8_t (&levels)[4]) override;
  // The link's errors, each taken once: the status window holds the first
  // until the operator clears it.
  int TakeLinkError() override { return source_.linkError ? source_.linkError() : 0; }
  void SetStatusWindowShown(bool shown) override { source_.setShown(shown); }
  bool MainFormClosing() const override { return source_.closing(); }
  void StatusWindowClosed() override { source_.closed(); }

 private:
  Source source_;
};

// What the reports print of the main window: its settings, the conference
// just held and the vote just taken.
class MainFormReportHost final : public reports::ReportHost {
 public:
  struct Source {
    std::function<const MainFormSettings&()> settings;
    std::function<int()> conferenceState;
    std::function<int()> voteType;
    std::function<VoteTally()> tally;
  };
  explicit MainFormReportHost(Source source) : source_(std::move(source)) {}
  // The number of the last successful vote, which the vote reports print.
  void SetVoteSerialSource(std::function<int()> source) { voteSerial_ = std::move(source); }
  int VoteSerialNumber() const override { return voteSerial_ ? voteSerial_() : 0; }

  QString ReportHeader() const override;
  bool EmphasizeManualVoteResult() const override;
  bool ExcludeAbsentFromVoteResult() const override;
  int IncludeOrganisationSummaryInVoteResultReportsMode() const override;
  int FeeMethod() const override;
  int VoteType() const override { return source_.voteType(); }
  VoteTally Tally() const override { return source_.tally(); }
  int ConferenceState() const override { return source_.conferenceState(); }
  // The main window's fee cache, once it has one.
  // The meeting's matter and times as the main window keeps them.
  struct MeetingSource {
    std::function<QString()> matter, yesDescription, noDescription;
    std::function<QDateTime()> startTime, stopTime;
    std::function<std::int32_t()> minutes;
  };
  void SetMeetingSource(MeetingSource source) { meetingSource_ = std::move(source); }
  QString MatterText() const override { return meetingSource_.matter ? meetingSource_.matter() : QString(); }
  QString CurrentYesDescription() const override {
    return meetingSource_.yesDescription ? meetingSource_.yesDescription() : QString();
  }
  QString CurrentNoDescription() const override {
    return meetingSource_.noDescription ? meetingSource_.noDescription() : QString();
  }
  QDateTime ConferenceStartTime() const override {
    return meetingSource_.startTime ? meetingSource_.startTime() : QDateTime();
  }
  QDateTime ConferenceStopTime() const override {
    return meetingSource_.stopTime ? meetingSource_.stopTime() : QDateTime();
  }
  std::int32_t ConferenceMinutes() const override { return meetingSource_.minutes ? meetingSource_.minutes() : 0; }
  void SetFeeCacheSource(std::function<std::vector<reports::FeeCacheEntry>()> source) { feeCache_ = std::move(source); }
  std::vector<reports::FeeCacheEntry> FeeCache() const override {
    return feeCache_ ? feeCache_() : ReportHost::FeeCache();
  }

 private:
  std::function<std::vector<reports::FeeCacheEntry>()> feeCache_;
  MeetingSource meetingSource_;
  Source source_;
  std::function<int()> voteSerial_;
};

// What the database management window uses of the main window: its folders
// and file operation, and the program's file version.
class MainFormManageDatabaseHost final : public ManageDatabaseHost {
 public:
  struct Source {
    std::function<DatabaseFolders&()> folders;
    std::function<TFsCustomFileOperation&()> fileOperation;
  };
  explicit MainFormManageDatabaseHost(Source source) : source_(std::move(source)) {}
  DatabaseFolders& Folders() override { return source_.folders(); }
  TFsCustomFileOperation& FileOperation() override { return source_.fileOperation(); }
  QString FileVersion() const override;

 private:
  Source source_;
};

// What the telephone window uses: the attached engine's dialler, the open
// database, and the main window's shown flag and menu mark.
class MainFormTelephoneHost final : public TelephoneHost {
 public:
  struct Source {
    std::function<ConferenceController*()> engine;
    std::function<TDM1*()> dataModule;
    std::function<void(bool)> setShown;
    std::function<bool()> closing;
    std::function<void()> hidden;
    std::function<bool()> centralUnitAnswered;
  };
  explicit MainFormTelephoneHost(Source source) : source_(std::move(source)) {}
  // Without an engine nothing is dialled and no hook is acknowledged.
  int DialDigits(const std::string& characters, float dialSpeedSeconds) override;
  bool SetHook(int offHook) override;
  bool SetOutsideLine(const std::string& code, float dialSpeedSeconds, float delaySeconds) override;
  TDM1* DataModule() override { return source_.dataModule(); }
  void SetTelephoneWindowShown(bool shown) override { source_.setShown(shown); }
  bool MainFormClosing() const override { return source_.closing(); }
  void TelephoneWindowHidden() override { source_.hidden(); }
  bool CentralUnitAnswered() const override { return source_.centralUnitAnswered(); }

 private:
  Source source_;
};

}  // namespace vandrel
