#include "console/ConferenceRow.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <array>
#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "console/ConferenceBookkeeping.h"
#include "console/ConferenceControls.h"
#include "console/ConferenceTimes.h"
#include "console/DelegateListPreDefForm.h"
#include "console/FloorClearing.h"
#include "console/MainFormClockwork.h"
#include "console/MainFormSettings.h"
#include "console/OperatorStep.h"
#include "console/PeriodicTick.h"
#include "console/SmallDialogs.h"
#include "controls/ScButton.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScDateTimePickerWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPanelWidget.h"
#include "database/DataModule1.h"
#include "database/DataModule3.h"
#include "engine/ConferenceVerbs.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "engine/logging.h"
#include "engine/vclsynch.h"
#include "platform/forms/StdControls.h"
#include "platform/os/Clock.h"
#include "platform/os/DialogService.h"
#include "platform/os/MainThread.h"
#include "platform/tables/RowGuards.h"
#include "seating/AudienceDisplay.h"
#include "seating/DisplayLayout.h"
#include "seating/HourGlass.h"
#include "seating/SaveAttendanceForm.h"

namespace vandrel {

namespace {

constexpr int kConferenceStartedEvent = 1;
constexpr int kConferenceStoppedEvent = 2;

QDateTime LocalNow(const Clock& clock) {
  return QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count());
}

// The time question of the start and the stop: the operator's own time when
// he chose one, else the time of day now; nothing when he cancelled.
std::optional<QTime> AskConferenceTime(QWidget* owner, int question, const Clock& clock) {
  TDialogPromptTimeForm dialog(owner);
  dialog.SetCaption(ApplicationTitle());
  dialog.MessageLabel->SetCaption(LoadStr(question));
  if (dialog.ShowModal() != kModalOk) return std::nullopt;
  if (dialog.TimeEdit->isEnabled()) return dialog.TimeEdit->State().Time();
  return LocalNow(clock).time();
}

void CallHook(const std::function<void()>& hook) {
  if (hook) hook();
}

// The open delegate log's folder, absolute; empty without an open log (a
// database that did not open), whose times are kept nowhere.
std::filesystem::path OpenLogFolder(const TDM1* dm1) {
  if (!dm1 || !dm1->DelegateLogTable.Active()) return {};
  std::error_code error;
  const std::filesystem::path file = std::filesystem::absolute(dm1->DelegateLogTable.FilePath(), error);
  return error ? std::filesystem::path() : file.parent_path();
}

PeriodicTick::Targets TickTargets(ConferenceRowHost& host, ConferenceRow::MeetingHooks& hooks) {
  PeriodicTick::Targets t;
  t.rollCallRunning = [&host] { return host.Windows().RollCallRunning(); };
  t.matchRollCall = [&host] { host.Windows().MatchRollCall(); };
  t.seatingPictureOpen = [&host] { return host.Windows().SeatingPictureOpen(); };
  t.blinkSeatingPicture = [&host] { host.Windows().BlinkSeatingPicture(); };
  t.voteModeActive = [&host] { return host.Status().VoteModeActive(); };
  t.blinkVoteSeatPicture = [&hooks] { CallHook(hooks.BlinkVoteSeatPicture); };
  // The engine clears the request as it posts one progress update: at most
  // one update reaches the window per tick.
  t.requestVoteProgress = [&host] {
    if (ConferenceVerbs* engine = host.Engine()) engine->SetVoteProgressWanted(true);
  };
  t.unitTestTiming = [&host] { return host.Windows().UnitTestTiming(); };
  t.unitTestSecond = [&host] { host.Windows().UnitTestSecond(); };
  return t;
}

}  // namespace

ConferenceRow::ConferenceRow(QWidget* owner, TScPanel* panel, ConferenceRowHost& host)
    : owner_(owner), panel_(panel), host_(host) {
  CreateComponents(panel);
  SetTexts();
  meetingClock_ = &SystemClock::Instance();
  clockNow_ = QDateTime::currentDateTime();
  clockTicksLeft_ = 15000 / kTimerInterval;
  secondTicksLeft_ = 1000 / kTimerInterval;
  periodicTicks_ = std::make_unique<PeriodicTick>(TickTargets(host_, hooks_));
  times_ = std::make_unique<ConferenceTimesKeeper>();
  StartConferenceButton->State().OnClick =
      OperatorStep::Guard(*StartConferenceButton, [this](QObject* sender) { StartConferenceButtonClick(sender); });
  StopConferenceButton->State().OnClick =
      OperatorStep::Guard(*StopConferenceButton, [this](QObject* sender) { StopConferenceButtonClick(sender); });
  StopConferenceButton->setEnabled(false);
}

ConferenceRow::~ConferenceRow() = default;

QDateTime ConferenceRow::StopStamp() const { return clockwork::StopStamp(startStamp_, stopTime_); }

void ConferenceRow::CreateComponents(TScPanel* panel) {
  StartConferenceButton = new TScButtonWidget(panel, QStringLiteral("StartConferenceButton"));
  StartTimeCaptionLabel = new TScLabelWidget(panel, QStringLiteral("StartTimeCaptionLabel"));
  StartTimeEdit = new TScEdit(panel, QStringLiteral("StartTimeEdit"));
  StopConferenceButton = new TScButtonWidget(panel, QStringLiteral("StopConferenceButton"));
  StopTimeCaptionLabel = new TScLabelWidget(panel, QStringLiteral("StopTimeCaptionLabel"));
  StopTimeEdit = new TScEdit(panel, QStringLiteral("StopTimeEdit"));
  ConferenceTimeLabel = new TScLabelWidget(panel, QStringLiteral("ConferenceTimeLabel"));
  ConferenceTimeScEdit = new TScEdit(panel, QStringLiteral("ConferenceTimeScEdit"));
  for (TScButtonWidget* b : {StartConferenceButton, StopConferenceButton}) b->resize(90, 26);
  for (TScLabelWidget* l : {StartTimeCaptionLabel, StopTimeCaptionLabel, ConferenceTimeLabel}) l->resize(70, 20);
  for (TScEdit* e : {StartTimeEdit, StopTimeEdit, ConferenceTimeScEdit}) {
    e->resize(64, 22);
    e->State().SetReadOnly(true);
  }
}

void ConferenceRow::SetTexts() {
  StartConferenceButton->State().SetCaption(std::string(StringText(strStartConference)));
  StartConferenceButton->setToolTip(LoadStr(strStartConferenceHint));
  StopConferenceButton->State().SetCaption(std::string(StringText(strStopConference)));
  StopConferenceButton->setToolTip(LoadStr(strStopConferenceHint));
  StartTimeCaptionLabel->Label().SetCaption(std::string(StringText(strStartTimeCaption)));
  StopTimeCaptionLabel->Label().SetCaption(std::string(StringText(strStopTimeCaption)));
  ConferenceTimeLabel->Label().SetCaption(std::string(StringText(strConferenceTimeCaption)));
  ConferenceTimeScEdit->setToolTip(LoadStr(strConferenceTimeHint));
  ConferenceTimeScEdit->setText(QStringLiteral("00:00"));
}

void ConferenceRow::LayOut() {
  QWidget* row[] = {StartConferenceButton, StartTimeCaptionLabel, StartTimeEdit,       StopConferenceButton,
                    StopTimeCaptionLabel,  StopTimeEdit,          ConferenceTimeLabel, ConferenceTimeScEdit};
  const int gaps[] = {0, 20, 10, 20, 20, 10, 20, 10};
  if (rowWidth_ == 0) {
    for (QWidget* w : row) rowWidth_ += w->width();
    rowWidth_ += 110;
  }
  // Narrower than the row: it starts at the left edge.
  int x = std::max(0, (panel_->width() - rowWidth_) / 2);
  const int panelHeight = panel_->height();
  for (int i = 0; i < 8; ++i) {
    x += gaps[i];
    row[i]->move(x, (panelHeight - row[i]->height()) / 2);
    x += row[i]->width();
  }
}

// ---- Start and stop ----

void ConferenceRow::StartConferenceButtonClick(QObject*) {
  const std::optional<QTime> start = AskConferenceTime(owner_, strAskStartConference, *meetingClock_);
  if (!start) return;
  StartConference(*start);
}

void ConferenceRow::StartConferenceNow() {
  if (!StartConferenceButton->isEnabled()) return;
  StartConference(LocalNow(*meetingClock_).time());
}

void ConferenceRow::StartConference(QTime start) {
  startTime_ = start;
  startStamp_ = LocalNow(*meetingClock_);
  // The first clock step comes 6 seconds after the start.
  clockTicksLeft_ = 60;
  KeepConferenceStart();
  if (EventLogger) EventLogger->Log(kConferenceStartedEvent, false, "Conference started");
  StartTimeEdit->setEnabled(true);
  StartTimeEdit->setText(timetexts::TimeText(startTime_));
  ConferenceTimeScEdit->setEnabled(true);
  ConferenceTimeScEdit->setText(QStringLiteral("00:00"));
  CallHook(hooks_.ResetBatteryReadings);
  EnterConferenceState();
}

void ConferenceRow::KeepConferenceStart() {
  // On the disk before the arrivals are logged: a log with rows has its
  // start. Without an open log nothing is kept; a start the disk refuses is
  // told, and the conference starts all the same.
  const std::filesystem::path folder = OpenLogFolder(host_.DataModule1());
  lastSeenMinute_ = startStamp_.toSecsSinceEpoch() / 60;
  const std::error_code error = times_->Begin(folder, startStamp_, startTime_);
  if (!error || folder.empty()) return;
  const std::string text = "The conference's start time (" + (folder / kConferenceStartFile).string() +
                           ") was not written: " + error.message() +
                           ". Should the program end before the conference is stopped, the lists recovered from its "
                           "delegate log cannot tell when it began.";
  if (EventLogger) EventLogger->Log(3, true, text);
  if (hooks_.FileNotWritten) hooks_.FileNotWritten(text);
}

void ConferenceRow::EnterConferenceState() {
  host_.Status().SetConferenceState(ConferenceStatus::kRunning);
  ApplyConferenceControls();
  host_.Windows().CloseCameraSettings();
  host_.UncheckCameraSettings();

  // The first matter of the agenda becomes the current one; an empty agenda
  // leaves none (there is no row to read).
  TDM1* dm1 = host_.DataModule1();
  if (dm1 && dm1->AgendaTable.Active()) {
    dm1->AgendaTable.First();
    CallHook(dm1->AgendaTable.RecordCount() > 0 ? hooks_.MakeCurrentMatter : hooks_.ClearCurrentMatter);
  } else {
    CallHook(hooks_.ClearCurrentMatter);
  }

  if (dm1) ConferenceBookkeeping::LogArrivals(*dm1, timetexts::TimeText(startTime_));

  host_.Windows().SeatingEditorInConference(true);
  if (AudienceDisplay* display = host_.Display()) {
    display->ShowPage(kSpeakerQueuePage);
    display->SetWelcomeLine({});
  }
  host_.ShowConferenceStatus(LoadStr(strConferenceStarted));
  // The page shown takes its running-state controls.
  host_.RefreshShownPage();
  host_.Windows().StartCameras();

  if (ConferenceVerbs* engine = host_.Engine()) {
    engine->ClearGroupTimes();
    if (host_.Settings().UseGroupSpeakingTime && dm1)
      ConferenceBookkeeping::LoadGroupTimes(dm1->OrganisationTable,
                                            [engine](const std::string& organisation, std::int32_t minutes) {
                                              engine->AddGroupTime(organisation, minutes);
                                            });
  }
}

void ConferenceRow::StopConferenceButtonClick(QObject*) {
  if (host_.Status().VoteModeActive()) {
    if (Dialogs().ShowMessageBox(LoadStr(strStopInVoteMode), MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_YES_NO, 1,
                                 Dialogs().MessageBoxCaption()) != kModalYes)
      return;
    // A result neither printed nor stored is asked about before vote mode
    // is left: kept, vote mode and the result stay and the stop ends here.
    CallHook(hooks_.StopVoteMode);
    if (host_.Status().VoteModeActive()) return;
  }
  const std::optional<QTime> stop = AskConferenceTime(owner_, strAskStopConference, *meetingClock_);
  if (!stop) return;
  stopTime_ = *stop;
  StopTimeEdit->setEnabled(true);
  StopTimeEdit->setText(timetexts::TimeText(stopTime_));
  conferenceMinutes_ = clockwork::ConferenceLengthMinutes(startTime_, stopTime_);
  // A stop that fails on the way (a write the disk refused) leaves the
  // conference stopping and the floor closed; it gives back the Stop.
  stopUnderWay_ = true;
  try {
    FinishConference();
  } catch (...) {
    stopUnderWay_ = false;
    ApplyConferenceControls();
    throw;
  }
  stopUnderWay_ = false;
  ResetConferenceState();
  CallHook(hooks_.ResetBatteryReadings);
  if (EventLogger) EventLogger->Log(kConferenceStoppedEvent, false, "Conference stopped");
}

bool ConferenceRow::MicrophonesOn() const {
  if (hooks_.MicrophonesOn) return hooks_.MicrophonesOn();
  ConferenceVerbs* engine = host_.Engine();
  if (!engine) return false;
  for (int channel = 1; channel <= 4; ++channel) {
    std::uint32_t unit = 0;
    std::int32_t tenths = 0;
    engine->ChannelState(channel, unit, tenths);
    if (unit != 0) return true;
  }
  return false;
}

void ConferenceRow::FinishConference() {
  // From the confirmed stop on nobody gets the floor, for as long as the
  // bookkeeping takes (the attendance dialog waits for the operator): the
  // conference is stopping and the floor closed before it is cleared, so no
  // request is taken and nobody switched on meanwhile, privileged units
  // included. The floor opens with the ready state.
  FloorClearing floor(host_.Status(), FloorCloser::ConferenceStop);
  host_.Status().SetConferenceState(ConferenceStatus::kStopping);
  ApplyConferenceControls();
  host_.Windows().StopCameras();
  ConferenceVerbs* engine = host_.Engine();
  floor.Clear(engine);

  // The microphones go off as the engine's notices arrive: the queued calls
  // run meanwhile. The wait ends when the central unit has said none is on
  // and the channel area shows none, when the timer has counted the wait
  // down, or when the meeting's clock says the time is up.
  const int interval = host_.TimerInterval() > 0 ? host_.TimerInterval() : kTimerInterval;
  channelOffWaitTicks_ = kChannelOffWaitMs / interval;
  const std::uint32_t waitStart = meetingClock_->TickCount();
  {
    const HourGlass busy;
    WaitProcessingEvents(
        [&] {
          return channelOffWaitTicks_ == 0 || meetingClock_->TickCount() - waitStart >= kChannelOffWaitMs ||
                 floor.Free(host_.Engine(), MicrophonesOn());
        },
        // Behind the timer and the clock, a last bound of the wait's own.
        nullptr, std::chrono::milliseconds(2 * kChannelOffWaitMs));
  }
  channelOffWaitTicks_ = 0;

  LogDeparturesAndOfferAttendance();

  host_.Windows().ShowSeatingEditorPrePostPage();
  if (AudienceDisplay* display = host_.Display()) {
    display->ShowGreeting(false);
    display->ShowPage(kWelcomePage);
  }
  host_.ShowConferenceStatus(LoadStr(strConferenceStopped));
  CallHook(hooks_.ClearCurrentMatter);
  // The engine may have gone while the window waited.
  engine = host_.Engine();
  if (engine) engine->ClearGroupTimes();
  host_.RefreshShownPage();
  // The requests pressed since the first clear were each cleared at their
  // unit as they were polled; the clear again takes those the central unit
  // still holds, before the floor opens.
  floor.Clear(engine);
}

void ConferenceRow::LogDeparturesAndOfferAttendance() {
  TDM1* dm1 = host_.DataModule1();
  if (!dm1) return;
  Table& delegates = dm1->DelegateTable;
  Table& seats = dm1->SeatingTable;
  auto progress = std::make_unique<TProgressBarForm>(owner_);
  progress->ProgressBar->setMaximum(seats.Active() ? seats.RecordCount() : 0);
  progress->SetCaption(LoadStr(strUpdatingDatabase));
  progress->show();
  {
    ControlsOff quiet(delegates);
    const DelegateView view{delegates.Filtered(), delegates.IndexName()};
    if (delegates.Active()) delegates.SetFiltered(false);
    dm1->CollectLoggedDelegateIDs(attendedDelegateIDs_);
    // Whatever happens below, the delegate table gets its filter, order and
    // attendance marks back; a write that fails on the way out is let through
    // only after that (not from a destructor, where it would end the program).
    try {
      dm1->FlagAttendingDelegates(attendedDelegateIDs_);
      ConferenceBookkeeping::LogDepartures(*dm1, timetexts::TimeText(stopTime_),
                                           [&progress] { progress->ProgressBar->StepIt(); });
      CloseProgressBar(progress);

      // The attendance and fee lists see only the delegates who attended.
      if (delegates.Active()) {
        delegates.SetIndexName("byLastName");
        dm1->AttendedOnlyFilter = true;
        delegates.SetFiltered(true);
      }
      TSaveAttendanceForm attendance(nullptr, dm1);
      attendance.ShowModal();
    } catch (...) {
      CloseProgressBar(progress);
      RestoreDelegateView(*dm1, view);
      throw;
    }
    RestoreDelegateView(*dm1, view);
  }
  if (seats.Active()) seats.FlushBuffers();
}

void ConferenceRow::CloseProgressBar(std::unique_ptr<TProgressBarForm>& progress) {
  if (!progress) return;
  progress->close();
  progress.reset();
}

void ConferenceRow::RestoreDelegateView(TDM1& dm1, const DelegateView& view) {
  // The marks are cleared first; should that fail, the table still gets its
  // filter and order back before the failure goes on to the operator.
  std::exception_ptr failure;
  try {
    dm1.ClearAttendanceFlags();
  } catch (const DatabaseError&) {
    failure = std::current_exception();
  }
  dm1.AttendedOnlyFilter = false;
  if (dm1.DelegateTable.Active()) {
    dm1.DelegateTable.SetFiltered(view.filtered);
    dm1.DelegateTable.SetIndexName(view.index);
  }
  if (failure) std::rethrow_exception(failure);
}

void ConferenceRow::ResetConferenceState() {
  host_.Status().SetConferenceState(ConferenceStatus::kNotStarted);
  // The floor the stop closed opens: before the conference the privileged
  // units may speak, where the settings let them.
  host_.Status().OpenFloor(FloorCloser::ConferenceStop);
  // Taken whatever the log's state: a keep meant for the start's reset must
  // not outlive it and spare the log at the operator's first stop.
  const bool keepLog = std::exchange(keepLogAtReset_, false);
  if (TDM1* dm1 = host_.DataModule1(); dm1 && dm1->DelegateLogTable.Active() && !keepLog) {
    dm1->EmptyDelegateLog();
    times_->Forget(OpenLogFolder(dm1));
  }
  ApplyConferenceControls();
  host_.EnableCameraSettings();
  host_.Windows().SeatingEditorInConference(false);
  for (TScEdit* edit : {StartTimeEdit, StopTimeEdit}) {
    edit->setText(timetexts::TimeText(QTime(0, 0)));
    edit->setEnabled(false);
  }
  ConferenceTimeScEdit->setText(QStringLiteral("00:00"));
  ConferenceTimeScEdit->setEnabled(false);
  CallHook(hooks_.ResetVoteSerialNumber);
  host_.ShowConferenceStatus(LoadStr(strReadyToStart));
  if (AudienceDisplay* display = host_.Display()) display->ShowGreeting(true);
}

void ConferenceRow::NoteAttendanceChange() {
  // The stop's departures count as the conference's last moments.
  if (host_.Status().ConferenceState() != ConferenceStatus::kNotStarted) times_->Seen(LocalNow(*meetingClock_));
}

ConferenceTimesKeeper& ConferenceRow::Times() { return *times_; }

ConferenceControls ConferenceRow::Controls() const {
  return ConferenceControls::For(host_.Status().ConferenceState(), host_.CentralUnitUsable(), false, stopUnderWay_);
}

void ConferenceRow::ApplyConferenceControls() {
  const ConferenceControls c = Controls();
  StartConferenceButton->setEnabled(c.startConference);
  StopConferenceButton->setEnabled(c.stopConference);
  if (hooks_.EnableStartVoteMode) hooks_.EnableStartVoteMode(c.startVoteMode);
  host_.ApplyConferenceCommands(c);
  UpdateTestDelegateUnitsMenu();
}

void ConferenceRow::UpdateTestDelegateUnitsMenu() {
  TDM3* dm3 = host_.DataModule3();
  const bool haveSeats = dm3 && dm3->SeatInfoWorkTable.Active() && dm3->SeatInfoWorkTable.RecordCount() > 0;
  host_.EnableTestDelegateUnits(
      ConferenceControls::For(host_.Status().ConferenceState(), host_.CentralUnitUsable(), haveSeats)
          .testDelegateUnits);
}

// ---- The window timer ----

void ConferenceRow::TimerTick() {
  const int interval = host_.TimerInterval() > 0 ? host_.TimerInterval() : kTimerInterval;
  if (clockwork::CountDown(clockTicksLeft_)) {
    clockNow_ = LocalNow(*meetingClock_);
    // The battery grid shows the readings' ages against the window's clock.
    CallHook(hooks_.BatteryAgesChanged);
    if (host_.Status().ConferenceState() == ConferenceStatus::kRunning) {
      ConferenceTimeScEdit->setText(clockwork::ConferenceClockText(startStamp_.msecsTo(clockNow_)));
      // Each new minute is kept as the last moment the conference ran.
      if (const qint64 minute = clockNow_.toSecsSinceEpoch() / 60; minute != lastSeenMinute_) {
        lastSeenMinute_ = minute;
        times_->Seen(clockNow_);
      }
    }
    clockTicksLeft_ = 15000 / interval;
  }
  clockwork::CountDown(channelOffWaitTicks_);
  CallHook(hooks_.StepBatteryBlink);
  CallHook(hooks_.CountSpeakerRelease);
  UpdateFloorCommands();
  if (clockwork::CountDown(secondTicksLeft_)) {
    CallHook(hooks_.CountSpeakingSecond);
    RefreshSpeakingTimes();
    CallHook(hooks_.StoreBatteryLevels);
    CallHook(hooks_.RecheckRefusedWrites);
    secondTicksLeft_ = 1000 / interval;
  }
}

void ConferenceRow::UpdateFloorCommands() {
  ConferenceVerbs* engine = host_.Engine();
  if (!engine || host_.Closing()) return;
  // Without a reply list the reply commands stay as the reply function left them.
  std::optional<bool> replyList;
  if (engine->IsReplyListPlacementPending())
    replyList = false;
  else if (host_.Settings().ReplyFunction == 0)
    replyList = true;
  host_.Windows().SetFloorCommands(!engine->IsMicrophoneActivationPending(), !engine->IsSpeakerListPlacementPending(),
                                   replyList);
}

QString ConferenceRow::FormatSpeakingTimeText(std::int32_t speakingSecondsLeft, std::int32_t groupSecondsLeft) const {
  const AudienceDisplay* display = host_.Display();
  return clockwork::SpeakingTimeText(display ? display->SpeakingTimeMode() : 0, speakingSecondsLeft, groupSecondsLeft);
}

void ConferenceRow::RefreshSpeakingTimes() {
  if (host_.Status().ConferenceState() != ConferenceStatus::kRunning) return;
  ConferenceVerbs* engine = host_.Engine();
  AudienceDisplay* display = host_.Display();
  if (display && display->SpeakingTimeMode() != 0 && engine) {
    SpeakingTimeLeft channels[3];
    SpeakingTimeLeft platform;
    engine->GetSpeakingTimesLeft(channels, platform);
    const SpeakingTimeLeft* left[kAudienceChannels] = {&channels[0], &channels[1], &channels[2], &platform};
    std::array<QString, kAudienceChannels> texts;
    for (int channel = 0; channel < kAudienceChannels; ++channel)
      texts[channel] = FormatSpeakingTimeText(left[channel]->speaking, left[channel]->group);
    display->SetSpeakingTimes(texts);
  }
  // The predefined-lists editor shows the groups' remaining time.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* lists = dynamic_cast<TDelegateListPreDefForm*>(window); lists && lists->isVisible())
      lists->DLOrgDBGrid->update();
}

// ---- The call queue's tick ----

void ConferenceRow::HandlePeriodicTick() {
  if (periodicTicks_) periodicTicks_->Run();
}

void ConferenceRow::StartPeriodicTick() {
  VCLSynchThread* calls = host_.EngineCalls();
  if (periodicTickStarted_ || !calls) return;
  periodicTickStarted_ = true;
  calls->OnTick = [this] { HandlePeriodicTick(); };
  calls->TickTimer().start();
}

}  // namespace vandrel
