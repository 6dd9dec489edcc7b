// TMainForm: the conference's start and stop, and the ready state.

#include <QDateTimeEdit>
#include <QTimer>
#include <chrono>
#include <optional>

#include "camera/CameraSettingForm.h"
#include "console/ConferenceBookkeeping.h"
#include "console/ConferenceControls.h"
#include "console/MainForm.h"
#include "console/MainFormClockwork.h"
#include "console/ProgramWindows.h"
#include "console/SmallDialogs.h"
#include "controls/ScButton.h"
#include "controls/ScDateTimePickerWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScStatusPane.h"
#include "controls/ScToolbarButton.h"
#include "database/DataModule1.h"
#include "database/DataModule3.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "engine/confcont.h"
#include "engine/logging.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdControls.h"
#include "platform/os/Clock.h"
#include "platform/os/DialogService.h"
#include "platform/os/MainThread.h"
#include "platform/tables/RowGuards.h"
#include "seating/DisplayForm.h"
#include "seating/DisplayLayout.h"
#include "seating/EditSeatingForm.h"
#include "seating/SaveAttendanceForm.h"

namespace vandrel {

namespace {

constexpr int kConferenceStartedEvent = 1;
constexpr int kConferenceStoppedEvent = 2;

// Goes through milliseconds since the epoch, which Qt turns into local date and time. The clock is
// passed in, so dialog answers and stamps follow the same meeting clock.
QDateTime LocalNow(const Clock& clock) {
  return QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count());
}

// The time question of the start and the stop: the operator's own time when
// he chose one, else the time of day now; nothing when he cancelled.
std::optional<QTime> AskConferenceTime(TMainForm& form, int question, const Clock& clock) {
  TDialogPromptTimeForm dialog(&form);
  dialog.SetCaption(ApplicationTitle());
  dialog.MessageLabel->SetCaption(LoadStr(question));
  if (dialog.ShowModal() != kModalOk) return std::nullopt;
  // An enabled time field is the sign that the operator chose his own time.
  if (dialog.TimeEdit->isEnabled()) return dialog.TimeEdit->State().Time();
  return LocalNow(clock).time();
}

}  // namespace

// Nothing changes until the time question is answered. StartTime has to be stored before
// EnterConferenceState, which logs the arrivals with it.
void TMainForm::StartConferenceButtonClick(QObject*) {
  const std::optional<QTime> start = AskConferenceTime(*this, strAskStartConference, *MeetingClock);
  if (!start) return;
  StartTime = *start;
  // Taken from the clock, not from the answer: with 09:00 entered at 09:20, StartTime is 09:00 and
  // this stamp reads 09:20.
  ConferenceStartStamp = LocalNow(*MeetingClock);
  // The first clock step comes 6 seconds after the start.
  ClockTicksLeft = 60;
  if (EventLogger) EventLogger->Log(kConferenceStartedEvent, false, "Conference started");
  StartTimeEdit->setEnabled(true);
  StartTimeEdit->setText(timetexts::TimeText(StartTime));
  ConferenceTimeScEdit->setEnabled(true);
  ConferenceTimeScEdit->setText(QStringLiteral("00:00"));
  if (Hooks.ResetBatteryReadings) Hooks.ResetBatteryReadings();
  EnterConferenceState();
}

// Switches controls, agenda, seating editor, audience display, cameras and engine to the running
// conference. Each of these windows and modules may be absent, so each is tested before use.
void TMainForm::EnterConferenceState() {
  // The state comes first because ApplyConferenceControls works out the enabled controls from it.
  Status().SetConferenceState(ConferenceStatus::kRunning);
  ApplyConferenceControls();
  if (CameraSettingForm && CameraSettingForm->isVisible()) CameraSettingForm->close();
  CameraSettingsMenu->SetChecked(false);

  // The first matter of the agenda becomes the current one; an empty agenda
  // leaves none (there is no row to read).
  if (dm1_ && dm1_->AgendaTable.Active()) {
    // The cursor moves before the hook runs, as MakeCurrentMatter is given no row.
    dm1_->AgendaTable.First();
    if (dm1_->AgendaTable.RecordCount() > 0) {
      if (Hooks.MakeCurrentMatter) Hooks.MakeCurrentMatter();
    } else if (Hooks.ClearCurrentMatter) {
      Hooks.ClearCurrentMatter();
    }
  } else if (Hooks.ClearCurrentMatter) {
    Hooks.ClearCurrentMatter();
  }

  // The arrivals get the start time the operator confirmed, not the moment of logging.
  if (dm1_) ConferenceBookkeeping::LogArrivals(*dm1_, timetexts::TimeText(StartTime));

  if (EditSeatingForm) EditSeatingForm->EnterConferenceMode();
  if (DisplayForm) {
    DisplayForm->ShowPage(kSpeakerQueuePage);
    DisplayForm->WelcomeLabel().Label().SetCaption({});
  }
  SetStatusPanelText(3, LoadStr(strConferenceStarted));
  // The page shown takes its running-state controls.
  if (TScTabSheet* page = MainScPageControl->State().ActivePage(); page && page->OnShow) page->OnShow();
  if (CameraSettingForm) CameraSettingForm->StartCameraSystem();

  if (engine_) {
    // Cleared even when group times are switched off, so none from an earlier conference remain;
    // they are loaded again only with the setting on and a data module present.
    engine_->ClearGroupTimes();
    if (settings_.UseGroupSpeakingTime && dm1_)
      ConferenceBookkeeping::LoadGroupTimes(dm1_->OrganisationTable,
                                            [this](const std::string& organisation, std::int32_t minutes) {
                                              engine_->AddGroupTime(organisation, minutes);
                                            });
  }
}

// The operator can back out at the vote question or the time question. After that the order
// matters: FinishConference needs StopTime, and the reset must come last because it empties the
// delegate log.
void TMainForm::StopConferenceButtonClick(QObject*) {
  if (Status().VoteModeActive()) {
    if (Dialogs().ShowMessageBox(LoadStr(strStopInVoteMode), MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_YES_NO, 1,
                                 Dialogs().MessageBoxCaption()) != kModalYes)
      return;
    // Called before the time question, so a cancel there returns with this hook already run.
    if (Hooks.StopVoteMode) Hooks.StopVoteMode();
  }
  const std::optional<QTime> stop = AskConferenceTime(*this, strAskStopConference, *MeetingClock);
  if (!stop) return;
  StopTime = *stop;
  StopTimeEdit->setEnabled(true);
  StopTimeEdit->setText(timetexts::TimeText(StopTime));
  // Uses the two times of day, not ConferenceStartStamp: 09:00 to 11:30 gives 150.
  ConferenceMinutes = clockwork::ConferenceLengthMinutes(StartTime, StopTime);
  FinishConference();
  ResetConferenceState();
  if (Hooks.ResetBatteryReadings) Hooks.ResetBatteryReadings();
  if (EventLogger) EventLogger->Log(kConferenceStoppedEvent, false, "Conference stopped");
}

// Silences the microphones, logs the departures, shows the attendance window and then returns the
// displays to their welcome state. The conference state stays as it was until the database work is
// over.
void TMainForm::FinishConference() {
  if (CameraSettingForm) CameraSettingForm->StopCameraSystem();
  if (engine_) {
    // The engine drops its speakers first; the wait below then watches the channels become free.
    engine_->ClearSpeakersAndRequests();
    engine_->ClearPlatformSpeaker();
  }

  // The microphones go off as the engine's notices arrive: the queued calls
  // run meanwhile. The wait ends when none is on, when the timer has counted
  // the wait down, or when the meeting's clock says the time is up.
  const int interval = MainFormTimer->Interval() > 0 ? MainFormTimer->Interval() : kTimerInterval;
  // The fallback interval keeps the divisor above 0. A 2000 ms wait with a 100 ms timer would give
  // 20 ticks; a wait shorter than one interval gives 0 and ends at once.
  ChannelOffWaitTicks = kChannelOffWaitMs / interval;
  const std::uint32_t waitStart = MeetingClock->TickCount();
  auto microphonesOn = [this] {
    // An installed hook decides alone. With neither hook nor engine no microphone counts as on.
    if (Hooks.MicrophonesOn) return Hooks.MicrophonesOn();
    if (!engine_) return false;
    for (int channel = 1; channel <= 4; ++channel) {
      // Unit 0 means a free channel, and channel 4 is the platform. Both values are reset for each
      // channel so that no earlier reading carries over.
      std::uint32_t unit = 0;
      std::int32_t tenths = 0;
      engine_->ChannelState(channel, unit, tenths);
      if (unit != 0) return true;
    }
    return false;
  };
  WaitProcessingEvents(
      [&] {
        return ChannelOffWaitTicks == 0 || MeetingClock->TickCount() - waitStart >= kChannelOffWaitMs ||
               !microphonesOn();
      },
      // Behind the timer and the clock, a last bound of the wait's own.
      nullptr, std::chrono::milliseconds(2 * kChannelOffWaitMs));
  // Whichever condition ended the wait, no rest of the count is left behind.
  ChannelOffWaitTicks = 0;

  if (dm1_) {
    Table& delegates = dm1_->DelegateTable;
    Table& seats = dm1_->SeatingTable;
    ProgressBarForm = new TProgressBarForm(this);
    // One step per seat; a closed table is not counted and gives 0.
    ProgressBarForm->ProgressBar->setMaximum(seats.Active() ? seats.RecordCount() : 0);
    ProgressBarForm->SetCaption(LoadStr(strUpdatingDatabase));
    ProgressBarForm->show();
    {
      // Declared before the Restore object and so destroyed after it: the filter and index are put
      // back while the controls are still off.
      ControlsOff quiet(delegates);
      // Filter and index are read before the first change, as the code below overwrites both.
      const bool wasFiltered = delegates.Filtered();
      const std::string index = delegates.IndexName();
      // Whatever happens below, the delegate table gets its filter, order
      // and attendance marks back.
      struct Restore {
        TDM1& dm1;
        bool filtered;
        std::string index;
        ~Restore() {
          dm1.ClearAttendanceFlags();
          // Switched off before the old filter is set again, so that the restored filter does not
          // still limit the table to attendees.
          dm1.AttendedOnlyFilter = false;
          // The table may have been closed meanwhile; only an open one is touched.
          if (dm1.DelegateTable.Active()) {
            dm1.DelegateTable.SetFiltered(filtered);
            dm1.DelegateTable.SetIndexName(index);
          }
        }
      };
      // Rows hidden by the operator's filter must be reachable when the attendance flags are set.
      if (delegates.Active()) delegates.SetFiltered(false);
      dm1_->CollectLoggedDelegateIDs(AttendedDelegateIDs);
      Restore restore{*dm1_, wasFiltered, index};
      dm1_->FlagAttendingDelegates(AttendedDelegateIDs);
      // The callback captures nothing and reaches the progress window through ProgressBarForm, so
      // that window may only be deleted after this call returns.
      ConferenceBookkeeping::LogDepartures(*dm1_, timetexts::TimeText(StopTime),
                                           [] { ProgressBarForm->ProgressBar->StepIt(); });
      ProgressBarForm->close();
      delete ProgressBarForm;
      ProgressBarForm = nullptr;

      // The attendance and fee lists see only the delegates who attended.
      if (delegates.Active()) {
        delegates.SetIndexName("byLastName");
        // Set before the filter is turned on, so the filter applies it from the start.
        dm1_->AttendedOnlyFilter = true;
        delegates.SetFiltered(true);
      }
      // ShowModal returns before the block ends, so the flags, the filter and the name order hold
      // for as long as the window is open.
      TSaveAttendanceForm attendance(nullptr);
      attendance.ShowModal();
    }
    if (seats.Active()) seats.FlushBuffers();
  }

  if (EditSeatingForm) EditSeatingForm->ShowPrePostConferencePage();
  if (DisplayForm) {
    // The greeting image stays hidden until ResetConferenceState shows it again.
    DisplayForm->ShowGreetingImage(false);
    DisplayForm->ShowPage(kWelcomePage);
  }
  SetStatusPanelText(3, LoadStr(strConferenceStopped));
  // A passing state: the page refresh below sees it, and ResetConferenceState then replaces it
  // with kNotStarted.
  Status().SetConferenceState(ConferenceStatus::kStopping);
  if (Hooks.ClearCurrentMatter) Hooks.ClearCurrentMatter();
  if (engine_) engine_->ClearGroupTimes();
  if (TScTabSheet* page = MainScPageControl->State().ActivePage(); page && page->OnShow) page->OnShow();
}

// Brings back the ready state. Only the fields on screen are set to zero; StartTime, StopTime and
// ConferenceMinutes keep the values of the last conference.
void TMainForm::ResetConferenceState() {
  Status().SetConferenceState(ConferenceStatus::kNotStarted);
  if (dm1_ && dm1_->DelegateLogTable.Active()) dm1_->EmptyDelegateLog();
  ApplyConferenceControls();
  // Comes after ApplyConferenceControls on purpose of order: it enables the menu whatever the
  // rules gave for cameraSettings.
  CameraSettingsMenu->SetEnabled(true);
  if (EditSeatingForm) EditSeatingForm->LeaveConferenceMode();
  for (TScEdit* edit : {StartTimeEdit, StopTimeEdit}) {
    edit->setText(timetexts::TimeText(QTime(0, 0)));
    edit->setEnabled(false);
  }
  ConferenceTimeScEdit->setText(QStringLiteral("00:00"));
  ConferenceTimeScEdit->setEnabled(false);
  if (Hooks.ResetVoteSerialNumber) Hooks.ResetVoteSerialNumber();
  SetStatusPanelText(3, LoadStr(strReadyToStart));
  if (DisplayForm) DisplayForm->ShowGreetingImage(true);
}

// Takes the enabled flags from one ConferenceControls result, so callers must set the conference
// state first. The seat argument is false here because the one flag that gets a real seat check,
// testDelegateUnits, is left to UpdateTestDelegateUnitsMenu.
void TMainForm::ApplyConferenceControls() {
  const ConferenceControls c =
      ConferenceControls::For(Status().ConferenceState(), CentralUnitStatus == CU_QUERY_OK, false);
  StartConferenceButton->setEnabled(c.startConference);
  StopConferenceButton->setEnabled(c.stopConference);
  ControlRollCallMenu->SetEnabled(c.rollCall);
  ShowRollCallButton->setEnabled(c.rollCall);
  if (Hooks.EnableStartVoteMode) Hooks.EnableStartVoteMode(c.startVoteMode);
  ConfigureMainDisplayMenu->SetEnabled(c.configureMainDisplay);
  UpdateTestDelegateUnitsMenu();
  CameraSettingsMenu->SetEnabled(c.cameraSettings);
  ManageDatabaseMenu->SetEnabled(c.manageDatabase);
}

void TMainForm::UpdateTestDelegateUnitsMenu() {
  TDM3* dm3 = windows_ ? windows_->DataModule3() : nullptr;
  // The tests run from left to right, so the record count is read only from an open table. A
  // missing module, a closed table and an empty one all count as no seats.
  const bool haveSeats = dm3 && dm3->SeatInfoWorkTable.Active() && dm3->SeatInfoWorkTable.RecordCount() > 0;
  TestDelegateUnitsMenu->SetEnabled(
      ConferenceControls::For(Status().ConferenceState(), CentralUnitStatus == CU_QUERY_OK, haveSeats)
          .testDelegateUnits);
}

}  // namespace vandrel
