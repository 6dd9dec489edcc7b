// TMainForm: the commands that open the other windows, the timer's floor
// commands and footer times, the battery tab's blink, the attendance reader.

#include <QApplication>

#include "camera/CameraSettingForm.h"
#include "console/AttendanceReaderSwitch.h"
#include "console/DelegateListPreDefForm.h"
#include "console/MainForm.h"
#include "console/MainFormClockwork.h"
#include "console/ProgramWindows.h"
#include "controls/ScButton.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "database/DataModule1.h"
#include "database/DataModule2.h"
#include "engine/aa_rita30.h"
#include "engine/confcont.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdControls.h"
#include "platform/os/Clock.h"
#include "reports/ProgramPrinter.h"
#include "seating/ConfigureMainDisplayForm.h"
#include "seating/DelegateUnitTestForm.h"
#include "seating/DisplayForm.h"
#include "seating/DisplayLayoutEditor.h"
#include "seating/EditSeatingForm.h"

namespace vandrel {

void TMainForm::ConnectMeetingHandlers() {
  MeetingClock = &SystemClock::Instance();
  ConnectPeriodicTick();
  AttendanceReader = std::make_unique<AttendanceReaderSwitch>([this]() -> std::unique_ptr<Thread> {
    if (!dm1_) return nullptr;
    try {
      auto reader = std::make_unique<autoattendance_rita30>(settings_.AutomaticAttendance_RITA30_FilePath,
                                                            settings_.AutomaticAttendance_RITA30_FileName, *dm1_);
      reader->Start();
      return reader;
    } catch (const std::exception&) {
      // No reader: nothing is shown, as when it cannot be made.
      return nullptr;
    }
  });
  StartConferenceButton->State().OnClick = [this](QObject* sender) { StartConferenceButtonClick(sender); };
  StopConferenceButton->State().OnClick = [this](QObject* sender) { StopConferenceButtonClick(sender); };
  PrinterSettingsMenu->OnClick = [this](QObject* sender) { PrinterSettingsMenuClick(sender); };
  ConfigureMainDisplayMenu->OnClick = [this](QObject* sender) { ConfigureMainDisplayMenuClick(sender); };
  TestDelegateUnitsMenu->OnClick = [this](QObject* sender) { TestDelegateUnitsMenuClick(sender); };
  CameraSettingsMenu->OnClick = [this](QObject* sender) { CameraSettingsMenuClick(sender); };
  StopConferenceButton->setEnabled(false);
}

void TMainForm::ReopenWindowsAsLeft() {
  if (settings_.StatusFormShown && !SoftwareStatusMenu->Checked()) SoftwareStatusMenuClick(nullptr);
  if (settings_.Registry_TeleconferenceFormShown && !TeleconferenceMenu->Checked()) TeleconferenceMenuClick(nullptr);
}

// ---- The timer's parts ----

void TMainForm::UpdateFloorCommands() {
  if (!engine_ || !EditSeatingForm || CloseAllowed) return;
  const bool microphone = !engine_->IsMicrophoneActivationPending();
  EditSeatingForm->ActivateMicrophoneMenu->setEnabled(microphone);
  EditSeatingForm->ActivateMicrophonePopupMenu->setEnabled(microphone);
  const bool speakerList = !engine_->IsSpeakerListPlacementPending();
  EditSeatingForm->PlaceInSpeakerListMenu->setEnabled(speakerList);
  EditSeatingForm->PlaceInSpeakerListPopupMenu->setEnabled(speakerList);
  // Without a reply list the commands stay as the reply function left them.
  if (engine_->IsReplyListPlacementPending()) {
    EditSeatingForm->PlaceInReplyListMenu->setEnabled(false);
    EditSeatingForm->PlaceInReplyListPopupMenu->setEnabled(false);
  } else if (settings_.ReplyFunction == 0) {
    EditSeatingForm->PlaceInReplyListMenu->setEnabled(true);
    EditSeatingForm->PlaceInReplyListPopupMenu->setEnabled(true);
  }
}

QString TMainForm::FormatSpeakingTimeText(std::int32_t speakingSecondsLeft, std::int32_t groupSecondsLeft) const {
  return clockwork::SpeakingTimeText(DisplayForm ? DisplayForm->FooterShowSpeakerMode : 0, speakingSecondsLeft,
                                     groupSecondsLeft);
}

void TMainForm::RefreshSpeakingTimes() {
  if (Status().ConferenceState() != ConferenceStatus::kRunning) return;
  if (DisplayForm && DisplayForm->FooterShowSpeakerMode != 0 && engine_) {
    SpeakingTimeLeft channels[3];
    SpeakingTimeLeft platform;
    engine_->GetSpeakingTimesLeft(channels, platform);
    const SpeakingTimeLeft* left[4] = {&channels[0], &channels[1], &channels[2], &platform};
    for (int channel = 0; channel < 4; ++channel) {
      TScLabel& time = DisplayForm->CurrentSpeakerTimeLabel(channel).Label();
      if (DisplayForm->CurrentSpeakerLabel(channel).Label().Caption().empty())
        time.SetCaption({});
      else
        time.SetCaption(FormatSpeakingTimeText(left[channel]->speaking, left[channel]->group).toStdString());
    }
  }
  // The predefined-lists editor shows the groups' remaining time.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* lists = dynamic_cast<TDelegateListPreDefForm*>(window); lists && lists->isVisible())
      lists->DLOrgDBGrid->update();
}

void TMainForm::RestartAttendanceReader(bool force) {
  if (AttendanceReader) AttendanceReader->Restart(settings_.AutomaticAttendance, force);
}

// ---- Commands ----

void TMainForm::PrinterSettingsMenuClick(QObject*) {
  // The queue and paper left here are what every print uses, automatic ones too.
  reports::ProgramPrinter* printer = reports::InstalledProgramPrinter();
  (printer ? *printer : reports::TheProgramPrinter()).RunPrinterSettings();
}

void TMainForm::ConfigureMainDisplayMenuClick(QObject*) {
  LayoutEditorContext context;
  context.display = DisplayForm;
  context.seating.host = &Seating();
  context.seating.dm1 = dm1_.get();
  if (windows_) {
    context.seating.dm2 = windows_->DataModule2();
    context.seating.viewList = windows_->ViewList();
  }
  auto editor = std::make_unique<TConfigureMainDisplayForm>(this, context);
  ConfigureMainDisplayForm = editor.get();
  if (DisplayForm) DisplayForm->hide();
  editor->ShowModal();
  if (DisplayForm) {
    if (UserInformationMenu->Checked() && !settings_.OnlyShowMainDisplayDuringVote)
      DisplayForm->show();
    else
      DisplayForm->hide();
  }
  ConfigureMainDisplayForm = nullptr;
}

void TMainForm::TestDelegateUnitsMenuClick(QObject*) {
  // The 500 ms tick and the unit replies reach the window through its
  // program-wide pointer while it exists.
  TDelegateUnitTestForm test(this, Seating());
  test.ShowModal();
}

void TMainForm::CameraSettingsMenuClick(QObject*) {
  if (settings_.ProtectAudioVideoSettings && !AskOperatorPassword()) return;
  const bool show = !CameraSettingsMenu->Checked();
  CameraSettingsMenu->SetChecked(show);
  if (!CameraSettingForm) return;
  if (show)
    CameraSettingForm->show();
  else
    CameraSettingForm->hide();
}

}  // namespace vandrel
