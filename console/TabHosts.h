/*
 * Forwards the questions and commands of the tabs and the channel area to one TMainForm, so that
 * those controls depend on an abstract host and not on the form. An adapter holds only a reference
 * to the form: an answer is worked out at the moment of the call, nothing is cached, and the form
 * must outlive its adapters. As nested classes they may use the form's private members. Parts that
 * may not exist yet come back as null pointers, so a tab has to test what it gets before using it.
 */
#pragma once

// The tabs' hosts: how the main window's tabs (voting, lists, agenda,
// battery, audio, delegate list) and its channel area reach the rest of the
// window, each answered from the window's own state and components.

#include "camera/CameraSettingForm.h"
#include "console/ConferenceControls.h"
#include "console/MainForm.h"
#include "console/ProgramWindows.h"
#include "console/SmallDialogs.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScToolbarButton.h"
#include "database/DataModule3.h"
#include "engine/confcont.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdControls.h"

namespace vandrel {

// What the voting tab reaches of the rest of the window.
class TMainForm::VotingHost final : public VotingTabHost {
 public:
  explicit VotingHost(TMainForm& form) : form_(form) {}
  ConferenceVerbs* Engine() const override { return form_.engine_; }
  MainFormSettings& Settings() override { return form_.settings_; }
  ConferenceStatus& Status() override { return form_.Status(); }
  // windows_ is tested first because it may be null; the tab then gets nullptr, just as it does
  // when the window set has no such module.
  TDM2* DataModule2() const override { return form_.windows_ ? form_.windows_->DataModule2() : nullptr; }
  TDM3* DataModule3() const override { return form_.RunTimeTables(); }
  AudienceDisplay* Display() const override { return form_.Display(); }
  // The progress window is reached through static functions of ProgramWindows, not through form_,
  // so it is shared by the whole program.
  TProgressBarForm* ProgressWindow() const override { return ProgramWindows::TheProgressWindow(); }
  void CloseProgressWindow() override { ProgramWindows::CloseProgressWindow(); }
  void HideSeatingEditor() override {
    // The editor is looked up by name at each call, so the string must match the name Find knows
    // it by. Without a window set or an editor, nothing happens.
    if (ProgramWindow* editor = form_.windows_ ? form_.windows_->Find(QStringLiteral("EditSeatingForm")) : nullptr)
      editor->Hide();
  }
  bool ControlEventsIgnored() const override { return form_.IgnoreControlEvents; }
  int PrinterCount() const override { return form_.PrinterCount; }
  std::filesystem::path PersonalFolder() const override { return form_.setup_.personalFolder; }
  bool AudienceDisplayWanted() const override { return form_.UserInformationMenu->Checked(); }
  // Menu items and buttons are switched together so that a command cannot be greyed in the menu
  // yet live on the toolbar. Two loops are needed because MenuItem has SetEnabled while the
  // buttons are reached as QWidget with setEnabled.
  void EnableSeatingAndSettingsCommands(bool on) override {
    for (MenuItem* m : {form_.EditSeatingListMenu, form_.ConfigureMenu}) m->SetEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{form_.EditSeatingListButton, form_.ConfigureButton})
      w->setEnabled(on);
  }
  void VoteModeChanged() override { form_.LayOutFrame(); }
  // AgendaHost::ShowMatterStatus writes to this same panel, so whichever tab wrote last is what
  // the operator sees.
  void ShowVoteStatus(const QString& text) override { form_.SetStatusPanelText(TMainForm::kMatterPanel, text); }
  bool ChannelsHaveHolders() const override { return form_.channels_->Holders().AnyHeld(); }
  // A missing camera window is no error here: the vote goes on and no camera is moved.
  void CamerasToVotePosition() override {
    if (TCameraSettingForm* cameras = form_.windows_ ? form_.windows_->CameraSettings() : nullptr)
      cameras->MoveAllCamerasToVotePosition();
  }
  void CamerasToNeutral() override {
    if (TCameraSettingForm* cameras = form_.windows_ ? form_.windows_->CameraSettings() : nullptr)
      cameras->MoveAllCamerasToNeutral();
  }
  bool StartVoteModeAllowed() const override { return form_.conference_->Controls().startVoteMode; }
  AgendaMatter CurrentMatter() const override { return form_.agenda_->CurrentMatter(); }
  bool TableWriteFailed(const std::string& text) override { return form_.Refused().TableWriteFailed(text); }
  // Works as a pair with TableReadTaken: both name the file, so a skipped read and a later
  // successful one can be matched.
  void TableReadSkipped(const std::filesystem::path& file, const std::string& text) override {
    form_.Refused().ReadSkipped(file, text);
  }
  void TableReadTaken(const std::filesystem::path& file) override { form_.Refused().ReadTaken(file); }
  void FileNotWritten(const std::string& text) override { form_.Refused().FileNotWritten(text); }

 private:
  TMainForm& form_;
};

// What the speaker and reply list tab reaches of the rest of the window.
class TMainForm::ListsHost final : public SpeakerListsTabHost {
 public:
  explicit ListsHost(TMainForm& form) : form_(form) {}
  ConferenceVerbs* Engine() const override { return form_.engine_; }
  // Only the value 0 means that the reply list is shown; any other ReplyFunction hides it.
  bool ReplyListShown() const override { return form_.settings_.ReplyFunction == 0; }
  void ShowSpeakerCount(const QString& text) override { form_.SetStatusPanelText(TMainForm::kSpeakerCountPanel, text); }
  TDM3* DataModule3() const override { return form_.RunTimeTables(); }
  AudienceDisplay* Display() const override { return form_.Display(); }

 private:
  TMainForm& form_;
};

// What the channel area reaches of the rest of the window.
class TMainForm::ChannelsHost final : public ChannelAreaHost {
 public:
  explicit ChannelsHost(TMainForm& form) : form_(form) {}
  ConferenceVerbs* Engine() const override { return form_.engine_; }
  bool PriorityUnitIsPlatformMicrophone() const override { return form_.settings_.UsePrioUnitAsPlatformMic; }
  void SpeakingTimesChanged() override { form_.conference_->RefreshSpeakingTimes(); }
  void RepaintBatteryStatus() override { form_.Seating().RepaintBatteryStatus(); }
  TDM3* DataModule3() const override { return form_.RunTimeTables(); }
  AudienceDisplay* Display() const override { return form_.Display(); }

 private:
  TMainForm& form_;
};

// What the battery tab reaches of the rest of the window.
class TMainForm::BatteryHost final : public BatteryTabHost {
 public:
  explicit BatteryHost(TMainForm& form) : form_(form) {}
  // VoteUnderWay is a callable that may be unset, so it is tested before it is called; unset
  // counts as no vote.
  bool VoteUnderWay() const override { return form_.VoteUnderWay && form_.VoteUnderWay(); }
  QDateTime ClockNow() const override { return form_.conference_->ClockNow(); }
  void SetClockNow(const QDateTime& now) override { form_.conference_->SetClock(now); }
  // An interval of zero or less falls back to kTimerInterval, which keeps the division from
  // dividing by zero. The division drops the remainder: 250 ms gives 4 ticks, 300 ms gives 3, and
  // anything above 1000 ms gives 0.
  int TimerTicksPerSecond() const override {
    const int interval = form_.MainFormTimer->Interval();
    return 1000 / (interval > 0 ? interval : kTimerInterval);
  }
  bool TabShown() const override {
    // The pages are compared by the address of their state, so reordering or renaming the tabs
    // does not affect the answer.
    return form_.MainScPageControl->State().ActivePage() == &form_.DelegateBatteryTabSheet->State();
  }
  TDM1* DataModule1() const override { return form_.dm1_.get(); }
  // Taken straight from the window set, whereas the voting, lists and channel hosts go through
  // RunTimeTables; do not swap one for the other without checking that both answer alike.
  TDM3* DataModule3() const override { return form_.windows_ ? form_.windows_->DataModule3() : nullptr; }
  bool TableWriteFailed(const std::string& text) override { return form_.Refused().TableWriteFailed(text); }
  void TableReadSkipped(const std::filesystem::path& file, const std::string& text) override {
    form_.Refused().ReadSkipped(file, text);
  }
  void TableReadTaken(const std::filesystem::path& file) override { form_.Refused().ReadTaken(file); }

 private:
  TMainForm& form_;
};

// What the audio tab reaches of the rest of the window.
class TMainForm::AudioHost final : public AudioTabHost {
 public:
  explicit AudioHost(TMainForm& form) : form_(form) {}
  TDM1* DataModule1() const override { return form_.dm1_.get(); }
  bool ApplicationClosing() const override { return form_.ApplicationClosing; }
  bool AudioSettingsProtected() const override { return form_.settings_.ProtectAudioVideoSettings; }
  bool AskOperatorPassword() override { return form_.AskOperatorPassword(); }
  // Only CU_QUERY_OK counts as an answer; any other status, including one added later, reads as
  // not answered.
  bool CentralUnitAnswered() const override { return form_.CentralUnitStatus == CU_QUERY_OK; }

 private:
  TMainForm& form_;
};

// What the delegate list tab reaches of the rest of the window.
class TMainForm::DelegateListHost final : public DelegateListTabHost {
 public:
  explicit DelegateListHost(TMainForm& form) : form_(form) {}
  // The form keeps ownership of the data module and the session; the tab must not delete them.
  TDM1* DataModule1() const override { return form_.dm1_.get(); }
  TableSession* Session() const override { return form_.session_.get(); }
  ConferenceVerbs* Engine() const override { return form_.engine_; }
  bool DelegateListProtected() const override { return form_.settings_.ProtectDelegateDatabase; }
  bool AskOperatorPassword() override { return form_.AskOperatorPassword(); }
  int FeeAudience() const override { return form_.settings_.FeeAudience; }
  int PrinterCount() const override { return form_.PrinterCount; }
  bool ConferenceRunning() const override {
    // Any state other than kRunning counts as not running.
    return form_.meeting_.Status().ConferenceState() == ConferenceStatus::kRunning;
  }
  QString TimeText() const override { return form_.meeting_.GetTimeText(); }

 private:
  TMainForm& form_;
};

// What the agenda tab reaches of the rest of the window.
class TMainForm::AgendaHost final : public AgendaTabHost {
 public:
  explicit AgendaHost(TMainForm& form) : form_(form) {}
  // Read-only here, while VotingHost hands out the same settings for changing.
  const MainFormSettings& Settings() const override { return form_.settings_; }
  ConferenceStatus& Status() override { return form_.Status(); }
  int PrinterCount() const override { return form_.PrinterCount; }
  TDM1* DataModule1() const override { return form_.dm1_.get(); }
  void ShowMatterStatus(const QString& text) override { form_.SetStatusPanelText(TMainForm::kMatterPanel, text); }
  AudienceDisplay* Display() const override { return form_.Display(); }

 private:
  TMainForm& form_;
};

}  // namespace vandrel
