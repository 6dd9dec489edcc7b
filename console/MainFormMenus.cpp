// TMainForm: the commands that open the other windows and the attendance
// reader.

#include <QApplication>

#include "camera/CameraSettingForm.h"
#include "console/AttendanceReaderSwitch.h"
#include "console/ChannelArea.h"
#include "console/DelegateListPreDefForm.h"
#include "console/MainForm.h"
#include "console/MainFormClockwork.h"
#include "console/OperatorStep.h"
#include "console/ProgramWindows.h"
#include "controls/ScButton.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "database/DataModule1.h"
#include "database/DataModule2.h"
#include "database/DataModule3.h"
#include "engine/StringTable.h"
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
  AttendanceReader = std::make_unique<AttendanceReaderSwitch>([this]() -> std::unique_ptr<Thread> {
    if (!dm1_) return nullptr;
    try {
      auto reader = std::make_unique<autoattendance_rita30>(settings_.AutomaticAttendance_RITA30_FilePath,
                                                            settings_.AutomaticAttendance_RITA30_FileName, *dm1_);
      reader->Start();
      // The votes wait for its refused lines and have them handed again.
      SetProgramAttendanceReader(reader.get());
      return reader;
    } catch (const std::exception&) {
      // No reader: nothing is shown, as when it cannot be made.
      return nullptr;
    }
  });
  // Each opens a window or a box for the operator: not inside a step.
  PrinterSettingsMenu->OnClick =
      OperatorStep::GuardWindow([this](QObject* sender) { PrinterSettingsMenuClick(sender); });
  ConfigureMainDisplayMenu->OnClick =
      OperatorStep::GuardWindow([this](QObject* sender) { ConfigureMainDisplayMenuClick(sender); });
  TestDelegateUnitsMenu->OnClick =
      OperatorStep::GuardWindow([this](QObject* sender) { TestDelegateUnitsMenuClick(sender); });
  CameraSettingsMenu->OnClick = OperatorStep::GuardWindow([this](QObject* sender) { CameraSettingsMenuClick(sender); });
  CameraRestartMenu->OnClick = OperatorStep::Guard([this](QObject* sender) { CameraRestartMenuClick(sender); });
}

void TMainForm::ReopenWindowsAsLeft() {
  // Opened before this window is on the desktop, they would come up there
  // without it as their owner, and the desktop would put this window over
  // them as it shows it: they open once it is shown.
  if (!isVisible()) {
    reopenWhenShown_ = true;
    return;
  }
  if (settings_.StatusFormShown && !SoftwareStatusMenu->Checked()) SoftwareStatusMenuClick(nullptr);
  if (settings_.Registry_TeleconferenceFormShown && !TeleconferenceMenu->Checked()) TeleconferenceMenuClick(nullptr);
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
  TDisplayForm* display = DisplayWindow();
  context.display = display;
  context.seating.host = &Seating();
  context.seating.dm1 = dm1_.get();
  if (windows_) {
    context.seating.dm2 = windows_->DataModule2();
    context.seating.viewList = windows_->ViewList();
  }
  auto editor = std::make_unique<TConfigureMainDisplayForm>(this, context);
  ConfigureMainDisplayForm = editor.get();
  if (display) display->hide();
  editor->ShowModal();
  if (display) {
    if (UserInformationMenu->Checked() && !settings_.OnlyShowMainDisplayDuringVote)
      display->show();
    else
      display->hide();
  }
  ConfigureMainDisplayForm = nullptr;
}

void TMainForm::TestDelegateUnitsMenuClick(QObject*) {
  // The 500 ms tick and the unit replies reach the window through its
  // program-wide pointer while it exists.
  TDelegateUnitTestForm test(this, Seating(), RunTimeTables());
  // The test's window takes every click while it is open: the microphones'
  // release buttons say so rather than look as if they could act.
  channels_->HoldReleases(LoadStr(strChannelsHeldForUnitTest));
  struct GiveBack {
    ChannelArea& channels;
    ~GiveBack() { channels.HoldReleases({}); }
  } giveBack{*channels_};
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

void TMainForm::CameraRestartMenuClick(QObject*) {
  if (Status().ConferenceState() != ConferenceStatus::kRunning || !CameraSettingForm) return;
  CameraSettingForm->Tracker().RestartCameraSystem();
}

}  // namespace vandrel
