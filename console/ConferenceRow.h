#pragma once

// ConferenceRow: the main window's conference row and its clocks. It owns
// the row's components (start, stop, their times and the conference clock),
// the conference's start, stop and ready state with their bookkeeping, the
// window timer's steps (the clocks, the countdowns, the floor commands, the
// footer's speaking times) and the call queue's 500 ms tick. The rules below
// the window are in ConferenceControls.h, ConferenceBookkeeping.h,
// MainFormClockwork.h and PeriodicTick.h; the rest of the window is reached
// through ConferenceRowHost and the hooks to the other parts.

#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace vandrel {

class AudienceDisplay;
class Clock;
class ConferenceVerbs;
class ConferenceStatus;
class ConferenceTimesKeeper;
class PeriodicTick;
class TDM1;
class TDM3;
class TProgressBarForm;
class TScButtonWidget;
class TScEdit;
class TScLabelWidget;
class TScPanel;
class VCLSynchThread;
struct ConferenceControls;
struct MainFormSettings;

// The program's other windows as the conference row drives them; each verb
// does nothing while its window does not exist.
class ConferenceRowWindows {
 public:
  virtual ~ConferenceRowWindows() = default;
  // The camera settings window closes at the start; the camera system runs
  // while the conference does.
  virtual void CloseCameraSettings() = 0;
  virtual void StartCameras() = 0;
  virtual void StopCameras() = 0;
  // The seating editor: in conference mode from the start until the stop's
  // bookkeeping, then on its page between conferences.
  virtual void SeatingEditorInConference(bool on) = 0;
  virtual void ShowSeatingEditorPrePostPage() = 0;
  // The seating editor's floor commands: placing at the microphone, in the
  // speaker list and in the reply list (none: the reply commands stay as
  // they are).
  virtual void SetFloorCommands(bool microphone, bool speakerList, std::optional<bool> replyList) = 0;
  // The call queue's tick: the roll call's matching, the seating picture
  // editor's blink and the delegate unit test's once-a-second step.
  virtual bool RollCallRunning() const = 0;
  virtual void MatchRollCall() = 0;
  virtual bool SeatingPictureOpen() const = 0;
  virtual void BlinkSeatingPicture() = 0;
  virtual bool UnitTestTiming() const = 0;
  virtual void UnitTestSecond() = 0;
};

// What the conference row reaches of the rest of the main window.
class ConferenceRowHost {
 public:
  virtual ~ConferenceRowHost() = default;
  // The running engine (null: none), the window's settings and status.
  virtual ConferenceVerbs* Engine() const = 0;
  virtual const MainFormSettings& Settings() const = 0;
  virtual ConferenceStatus& Status() = 0;
  // The open database (null without one) and the run-time tables (null
  // until they exist).
  virtual TDM1* DataModule1() const = 0;
  virtual TDM3* DataModule3() const = 0;
  // Whether the central unit answered the start-up query.
  virtual bool CentralUnitUsable() const = 0;
  // The running engine's call queue (null: no engine runs).
  virtual VCLSynchThread* EngineCalls() const = 0;
  // The window timer's interval in milliseconds.
  virtual int TimerInterval() const = 0;
  // Whether the window's close was allowed (the floor commands stay as they are).
  virtual bool Closing() const = 0;
  // The status bar's conference panel.
  virtual void ShowConferenceStatus(const QString& text) = 0;
  // The page on show takes the state's controls (its show handler again).
  virtual void RefreshShownPage() = 0;
  // The window's commands that follow the conference state (roll call, the
  // display's layout editor, camera settings, the database manager), and
  // the unit test's command.
  virtual void ApplyConferenceCommands(const ConferenceControls& usable) = 0;
  virtual void EnableTestDelegateUnits(bool on) = 0;
  // The camera settings command: unchecked as the start closes its window,
  // usable again in the ready state.
  virtual void UncheckCameraSettings() = 0;
  virtual void EnableCameraSettings() = 0;
  // The audience display (null: none is made).
  virtual AudienceDisplay* Display() const = 0;
  // The other windows the row drives at the start, the stop and the tick.
  virtual ConferenceRowWindows& Windows() = 0;
};

class ConferenceRow {
 public:
  // The window timer's designed interval in milliseconds.
  static constexpr int kTimerInterval = 100;
  // The stop waits at most this long for the microphones to go off.
  static constexpr int kChannelOffWaitMs = 5000;

  // The components go on the panel; owner holds the dialogs.
  ConferenceRow(QWidget* owner, TScPanel* panel, ConferenceRowHost& host);
  ~ConferenceRow();
  ConferenceRow(const ConferenceRow&) = delete;
  ConferenceRow& operator=(const ConferenceRow&) = delete;

  TScButtonWidget* StartConferenceButton;
  TScLabelWidget* StartTimeCaptionLabel;
  TScEdit* StartTimeEdit;
  TScButtonWidget* StopConferenceButton;
  TScLabelWidget* StopTimeCaptionLabel;
  TScEdit* StopTimeEdit;
  TScLabelWidget* ConferenceTimeLabel;
  TScEdit* ConferenceTimeScEdit;

  // The row centred in its panel (the frame's layout).
  void LayOut();

  // The panel's buttons and the three states behind them.
  void StartConferenceButtonClick(QObject* sender);
  // The start without its question, at the time it is now (the automatic
  // start with the program); nothing while the Start button is disabled.
  void StartConferenceNow();
  void StartConference(QTime start);
  void StopConferenceButtonClick(QObject* sender);
  void EnterConferenceState();
  void FinishConference();
  // The ready state; also at start-up, from the audience display.
  void ResetConferenceState();
  // The next reset leaves the delegate log's rows and times as they are (a
  // start that could neither write nor set aside the lists of its rows).
  void KeepLogAtNextReset() { keepLogAtReset_ = true; }
  // A row went into the delegate log: while the conference runs, now is
  // kept as the last moment it ran.
  void NoteAttendanceChange();
  // The keeper of the running conference's times beside the delegate log.
  ConferenceTimesKeeper& Times();
  // The conference commands usable in the state now (ConferenceControls),
  // and their buttons and menus set so.
  ConferenceControls Controls() const;
  void ApplyConferenceControls();
  void UpdateTestDelegateUnitsMenu();

  // One step of the window's 100 ms timer: the clocks, the countdowns, the
  // floor commands and, every whole second, the speaking times.
  void TimerTick();
  // The remaining speaking times on the audience display's footer.
  void RefreshSpeakingTimes();
  QString FormatSpeakingTimeText(std::int32_t speakingSecondsLeft, std::int32_t groupSecondsLeft) const;
  // The seating editor's floor commands, usable unless the engine still
  // serves the operator's last such command (every timer tick).
  void UpdateFloorCommands();

  // The call queue's 500 ms tick (main thread, after the queued calls): the
  // roll call's matching, the pictures' blink, the vote progress request and
  // the unit test's once-a-second step.
  void HandlePeriodicTick();
  // The tick goes to HandlePeriodicTick and its timer runs (once the
  // roll-call window exists); nothing without an engine.
  void StartPeriodicTick();

  // The start's full date and time (the conference clock's base; invalid
  // before the first start) and the stop's: its time of day on the start's
  // date, or the next day's when the conference ran past midnight (invalid
  // until a stop).
  QDateTime StartStamp() const { return startStamp_; }
  QDateTime StopStamp() const;
  // The window's clock, which the battery readings' ages are shown against:
  // read from the meeting clock every 15 seconds, or set by the battery tab
  // as a reading arrives.
  QDateTime ClockNow() const { return clockNow_; }
  void SetClock(const QDateTime& now) { clockNow_ = now; }

  // The row's clockwork: the times of day chosen or taken at the start and
  // the stop and the length in whole minutes (the attendance and fee
  // reports); the stop's wait for the microphones in timer ticks; the
  // timer's countdowns to its next clock step and to the next whole second;
  // whether the tick runs.
  QTime StartTime() const { return startTime_; }
  QTime StopTime() const { return stopTime_; }
  std::int32_t ConferenceMinutes() const { return conferenceMinutes_; }
  int ChannelOffWaitTicks() const { return channelOffWaitTicks_; }
  int ClockTicksLeft() const { return clockTicksLeft_; }
  int SecondTicksLeft() const { return secondTicksLeft_; }
  bool PeriodicTickStarted() const { return periodicTickStarted_; }
  // The wall clock of the conference clock and the time questions (the
  // system's; tests step a ManualClock).
  void SetMeetingClock(Clock& clock) { meetingClock_ = &clock; }

  // What the row calls of the other parts of the window: each empty
  // (nothing happens) until the window connects it.
  struct MeetingHooks {
    // The agenda: the first matter becomes the current one (the agenda
    // table is on its first row); the current matter is cleared (an empty
    // agenda at the start, and the stop).
    std::function<void()> MakeCurrentMatter;
    std::function<void()> ClearCurrentMatter;
    // The battery tab: every seat's battery reading cleared; the battery
    // grid's ages to be drawn again against ClockNow; the blink's step
    // (every tick); the queued readings stored (every second).
    std::function<void()> ResetBatteryReadings;
    std::function<void()> BatteryAgesChanged;
    std::function<void()> StepBatteryBlink;
    std::function<void()> StoreBatteryLevels;
    // The refused writes: a file written again since leaves the status bar;
    // a file (not a table) the disk refused is told.
    std::function<void()> RecheckRefusedWrites;
    std::function<void(const std::string&)> FileNotWritten;
    // The voting tab: leave vote mode (a stop in vote mode, answered Yes;
    // vote mode stays when the operator keeps a result neither printed nor
    // stored), the seating picture's blink in vote mode, the vote serial number back
    // to 0 (the reset), the floor's release countdown (every timer tick).
    std::function<void()> StopVoteMode;
    std::function<void()> BlinkVoteSeatPicture;
    std::function<void()> ResetVoteSerialNumber;
    std::function<void()> CountSpeakerRelease;
    // The voting tab's start-vote-mode button: usable only while a
    // conference runs.
    std::function<void(bool)> EnableStartVoteMode;
    // The channel area: whether a holder edit still names a speaker (empty:
    // the engine's channel state is asked); every whole second, one more
    // second for each occupied channel's speaking counter.
    std::function<bool()> MicrophonesOn;
    std::function<void()> CountSpeakingSecond;
  };
  // The hooks as the window connected them, and the window's connection
  // (a test replaces one by connecting a changed copy).
  const MeetingHooks& Hooks() const { return hooks_; }
  void ConnectHooks(MeetingHooks hooks) { hooks_ = std::move(hooks); }

 private:
  void CreateComponents(TScPanel* panel);
  void SetTexts();
  bool MicrophonesOn() const;
  // The start's times beside the open delegate log, on the disk before the
  // first arrival.
  void KeepConferenceStart();
  // The attendance bookkeeping of the stop, the delegate table put back.
  void LogDeparturesAndOfferAttendance();
  // The delegate table's filter and order before the stop changed them.
  struct DelegateView {
    bool filtered;
    std::string index;
  };
  // Clears the attendance marks and gives the table its view back; a failed
  // clear is thrown after the view is back.
  static void RestoreDelegateView(TDM1& dm1, const DelegateView& view);
  static void CloseProgressBar(std::unique_ptr<TProgressBarForm>& progress);

  QWidget* owner_;
  TScPanel* panel_;
  ConferenceRowHost& host_;
  int rowWidth_ = 0;
  QDateTime startStamp_;
  QDateTime clockNow_;
  QTime startTime_, stopTime_;
  std::int32_t conferenceMinutes_ = 0;
  int channelOffWaitTicks_ = 0;
  bool stopUnderWay_ = false;
  Clock* meetingClock_ = nullptr;
  int clockTicksLeft_ = 0;
  int secondTicksLeft_ = 0;
  bool periodicTickStarted_ = false;
  MeetingHooks hooks_;
  // The delegates the stop's bookkeeping found in the log.
  std::vector<std::int32_t> attendedDelegateIDs_;
  // The tick's dispatch (its unit-test half-tick).
  std::unique_ptr<PeriodicTick> periodicTicks_;
  // The running conference's start and last moment beside the log, and the
  // minute last kept.
  std::unique_ptr<ConferenceTimesKeeper> times_;
  std::int64_t lastSeenMinute_ = 0;
  bool keepLogAtReset_ = false;
};

}  // namespace vandrel
