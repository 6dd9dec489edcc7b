// The main window's side of the Settings dialog and the operator password:
// the password's state and what the dialog's changes reach in the window.

#include <QApplication>

#include "console/ConfigureHost.h"
#include "console/MainForm.h"
#include "console/OperatorPassword.h"
#include "console/ProgramWindows.h"
#include "database/DataModule3.h"
#include "engine/logging.h"
#include "platform/forms/Menus.h"
#include "seating/AudienceDisplay.h"

namespace vandrel {

namespace {

// The dialog's host over this window: the session for the port, the options
// frame and the engine; the window for the rest.
class MainFormConfigureHost final : public SessionConfigureHost {
 public:
  explicit MainFormConfigureHost(TMainForm& form)
      : SessionConfigureHost(form.MutableSettings(), nullptr), form_(form) {}

  CentralUnitSession* Session() const override { return form_.CentralUnit(); }
  bool ConferenceRunning() const override {
    return form_.Meeting().Status().ConferenceState() != ConferenceStatus::kNotStarted;
  }
  // The warning's player is tried and previews.
  bool WarningSoundUsable(const std::string& file) override { return form_.Sound().TryOpen(file); }
  void PreviewWarningSound(const std::string& file) override { form_.Sound().Preview(file); }
  bool ReopenCentralUnitPort(int number) override {
    const bool opened = SessionConfigureHost::ReopenCentralUnitPort(number);
    vandrel::CentralUnitPortFailed = !opened;
    return opened;
  }
  void UpdateSpeakerListButtons() override {
    if (form_.UpdateSpeakerListButtonsHook) form_.UpdateSpeakerListButtonsHook();
  }
  void ReplyFunctionChanged() override { form_.ApplySettingsToControls(); }
  void RefreshDisplay() override {
    // Its show handler lays the display out again for the new lists.
    if (AudienceDisplay* display = form_.Display()) display->ReplySettingsChanged();
  }
  void DisplayDuringVoteOnlyChanged() override {
    AudienceDisplay* display = form_.Display();
    if (!display || !form_.UserInformationMenu->Checked()) return;
    if (settings_.OnlyShowMainDisplayDuringVote)
      display->HideDisplay();
    else
      display->ShowDisplay(DisplayOpener::Operator);
  }
  void SettingsTakenOver() override { form_.Meeting().TakeSettings(settings_); }
  bool RebuildSeatInformation() override {
    // The table is rebuilt with the new first non-serving seat.
    form_.Meeting().TakeSettings(settings_);
    TDM3* dm3 = form_.Windows() ? form_.Windows()->DataModule3() : nullptr;
    return !dm3 || dm3->RebuildSeatInformation();
  }
  void RestartAttendanceReader() override {
    if (form_.RestartAttendanceReaderHook) form_.RestartAttendanceReaderHook();
  }
  void RestartEventLogger() override {
    const LogSettings log = loggingthread::LoadSettings();
    if (log.loggingEnabled && log.logToConsole)
      OpenLogConsole();
    else
      CloseLogConsole();
    if (EventLogger) EventLogger->Restart();
  }

 private:
  TMainForm& form_;
};

}  // namespace

std::string TMainForm::ScramblePassword(const std::string& text) { return vandrel::ScramblePassword(text); }
std::string TMainForm::UnscramblePassword(const std::string& text) { return vandrel::UnscramblePassword(text); }

ConfigureHost& TMainForm::ConfigureWindowHost() {
  if (!configureHost_) configureHost_ = std::make_shared<MainFormConfigureHost>(*this);
  return *configureHost_;
}

std::string TMainForm::OperatorPassword() const { return UnscramblePassword(settings_.StoredOperatorPassword); }

bool TMainForm::PasswordRequired() const {
  if (settings_.StoredOperatorPassword.empty()) return false;
  auto* host = static_cast<const SessionConfigureHost*>(configureHost_.get());
  return !host || !host->passwordAnswered;
}

void TMainForm::PasswordAnswered() {
  static_cast<SessionConfigureHost&>(ConfigureWindowHost()).passwordAnswered = true;
}

}  // namespace vandrel
