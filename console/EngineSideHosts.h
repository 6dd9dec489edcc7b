#pragma once

// The engine side's hosts: what the engine's side reads of the main window
// and tells it, each behind the interface its layer declares: the meeting's
// state and settings for the engine and the data modules, the engine's
// operations for the data modules, the warning sound and the camera
// tracking. The window owns one of each and installs them; the other
// windows' hosts are in OtherWindowHosts.h.

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "camera/VISCACameraEventHandler.h"
#include "console/SoundPlayer.h"
#include "database/DataModuleHost.h"
#include "engine/ConferenceHost.h"

namespace vandrel {

class ConferenceController;
class TEditSeatingForm;
class TTeleconferenceForm;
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
  // A change waits from the moment the attendance reader has read its line
  // until it is in the seat table.
  bool PresenceChangesWait() const override;
  // Queued to the main thread once at a time: the attendance reader's
  // waiting lines are handed again, and the seat rows that wait written,
  // each waiting only briefly for a lock another user holds.
  void HandWaitingPresenceChangesAgain() override;
  // The text telling whose arrivals and departures wait for the tables goes
  // to handler (empty: none waits); main thread.
  void SetPresenceWaitHandler(std::function<void(const QString&)> handler) { onPresenceWait_ = std::move(handler); }
  QString PresenceChangesWaitingText() const;

  // DataModuleHost
  std::int32_t SeatBeginningThisNumberDoesNotVote() const override { return seatDoesNotVote_.load(); }
  // The running conference's start as the conference row keeps it (main thread).
  void SetConferenceStartSource(std::function<QDateTime()> source) { conferenceStart_ = std::move(source); }
  QDateTime ConferenceStart() const override { return conferenceStart_ ? conferenceStart_() : QDateTime(); }
  QString DepartureTerminalName() const override;
  QString PhoneBookFilterText() const override;
  // The seating editor and the telephone window while they exist (the
  // program's windows hand them over as they make them and take them back
  // as they free them); none: their parts read as empty.
  void SetSeatingEditor(TEditSeatingForm* editor);
  void SetTelephone(TTeleconferenceForm* telephone);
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
  // Each row of the delegate log goes to handler (none: dropped).
  void SetDelegateLoggedHandler(std::function<void()> handler) { onDelegateLogged_ = std::move(handler); }
  void DelegateLogged() override {
    if (onDelegateLogged_) onDelegateLogged_();
  }
  void PresenceChangesWaiting(PresenceWaitSource source, const QString& names) override;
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
  TEditSeatingForm* SeatingEditor() const;

  DelegateListHooks delegateList_;
  QPointer<TEditSeatingForm> seatingEditor_;
  QPointer<TTeleconferenceForm> telephone_;
  ConferenceStatus status_;
  std::atomic<bool> useGroupSpeakingTime_{false}, preventSpeaker_{false}, interruptSpeaker_{false};
  std::atomic<int> countMode_{0};
  std::atomic<bool> prioUnitAsPlatformMic_{false};
  std::atomic<std::int32_t> seatDoesNotVote_{0};
  QString departureTerminal_;
  std::function<QDateTime()> conferenceStart_;
  NoticeHandler onNotice_;
  std::function<void(int)> onListControl_;
  std::function<void()> onAgendaButtons_;
  std::function<void()> onDelegateLogged_;
  std::function<void()> onAudioUpdate_;
  std::function<void(const QString&)> onAudioScrolled_;
  std::function<int()> votingFilter_;
  QString presenceWaiting_[2];  // by PresenceWaitSource; main thread
  std::atomic<bool> presenceWaits_{false};
  std::shared_ptr<std::atomic<bool>> handAgainQueued_ = std::make_shared<std::atomic<bool>>(false);
  std::function<void(const QString&)> onPresenceWait_;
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

}  // namespace vandrel
