/*
 * Lets the conference row act on the main window and its sibling windows without knowing either.
 * RowHost implements both interfaces the row uses: ConferenceRowHost, answered from the main
 * window's own members, and ConferenceRowWindows, answered by looking the other window up at the
 * moment of the call. No pointer to another window is kept between calls, so one that is not there
 * yet, or is gone, turns the call into a no-op, a false or a null. The only state is the reference
 * to the main window.
 */
#pragma once

// The conference row's host: how the main window's conference row reaches the
// rest of the window (answered from the window's own state and components)
// and the other windows it drives.

#include "camera/CameraSettingForm.h"
#include "console/ConferenceControls.h"
#include "console/MainForm.h"
#include "console/ProgramWindows.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScToolbarButton.h"
#include "engine/confcont.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdControls.h"
#include "seating/DelegateUnitTestForm.h"
#include "seating/EditSeatingForm.h"
#include "seating/RollCallDashForm.h"
#include "seating/SeatingPictureEditor.h"

namespace vandrel {

// What the conference row reaches of the rest of the window, and the other
// windows through the program's windows.
class TMainForm::RowHost final : public ConferenceRowHost, public ConferenceRowWindows {
 public:
  // The form is held by reference and not owned, so it must outlive this host.
  explicit RowHost(TMainForm& form) : form_(form) {}
  ConferenceVerbs* Engine() const override { return form_.engine_; }
  const MainFormSettings& Settings() const override { return form_.settings_; }
  ConferenceStatus& Status() override { return form_.Status(); }
  TDM1* DataModule1() const override { return form_.dm1_.get(); }
  // Null until the form has its windows object, so callers must expect null here.
  TDM3* DataModule3() const override { return form_.windows_ ? form_.windows_->DataModule3() : nullptr; }
  // Any status other than CU_QUERY_OK counts as unusable.
  bool CentralUnitUsable() const override { return form_.CentralUnitStatus == CU_QUERY_OK; }
  VCLSynchThread* EngineCalls() const override { return form_.EngineCalls(); }
  int TimerInterval() const override { return form_.MainFormTimer->Interval(); }
  bool Closing() const override { return CloseAllowed; }
  void ShowConferenceStatus(const QString& text) override { form_.ShowConferenceStatus(text); }
  void RefreshShownPage() override {
    // Runs the active page's own show handler again, as if the page had just been opened. With no
    // active page, or a page without a handler, nothing happens.
    if (TScTabSheet* page = form_.MainScPageControl->State().ActivePage(); page && page->OnShow) page->OnShow();
  }
  void ApplyConferenceCommands(const ConferenceControls& usable) override {
    form_.ControlRollCallMenu->SetEnabled(usable.rollCall);
    // The roll call has a menu entry and a button; both take the same flag so that they cannot
    // disagree.
    form_.ShowRollCallButton->setEnabled(usable.rollCall);
    form_.ConfigureMainDisplayMenu->SetEnabled(usable.configureMainDisplay);
    form_.CameraSettingsMenu->SetEnabled(usable.cameraSettings);
    form_.CameraRestartMenu->SetEnabled(usable.restartCameras);
    form_.ManageDatabaseMenu->SetEnabled(usable.manageDatabase);
  }
  void EnableTestDelegateUnits(bool on) override { form_.TestDelegateUnitsMenu->SetEnabled(on); }
  void UncheckCameraSettings() override { form_.CameraSettingsMenu->SetChecked(false); }
  void EnableCameraSettings() override { form_.CameraSettingsMenu->SetEnabled(true); }
  AudienceDisplay* Display() const override { return form_.Display(); }
  // The same object implements both interfaces, so the row gets this host back under its other
  // type.
  ConferenceRowWindows& Windows() override { return *this; }

  void CloseCameraSettings() override {
    // A camera window that exists but is hidden is left alone, so its close handling does not run
    // needlessly.
    if (TCameraSettingForm* camera = Camera(); camera && camera->isVisible()) camera->close();
  }
  void StartCameras() override {
    if (TCameraSettingForm* camera = Camera()) camera->StartCameraSystem();
  }
  void StopCameras() override {
    if (TCameraSettingForm* camera = Camera()) camera->StopCameraSystem();
  }
  void SeatingEditorInConference(bool on) override {
    // Looked up once, so that both tests below see the same editor; without one, neither call is
    // made.
    TEditSeatingForm* editor = SeatingEditor();
    if (editor && on) editor->EnterConferenceMode();
    if (editor && !on) editor->LeaveConferenceMode();
  }
  void ShowSeatingEditorPrePostPage() override {
    if (TEditSeatingForm* editor = SeatingEditor()) editor->ShowPrePostConferencePage();
  }
  void SetFloorCommands(bool microphone, bool speakerList, std::optional<bool> replyList) override {
    TEditSeatingForm* editor = SeatingEditor();
    if (!editor) return;
    editor->ActivateMicrophoneMenu->setEnabled(microphone);
    editor->ActivateMicrophonePopupMenu->setEnabled(microphone);
    editor->PlaceInSpeakerListMenu->setEnabled(speakerList);
    editor->PlaceInSpeakerListPopupMenu->setEnabled(speakerList);
    // An empty replyList leaves the two reply list commands as they are, which differs from
    // passing false, which disables them.
    if (replyList) {
      editor->PlaceInReplyListMenu->setEnabled(*replyList);
      editor->PlaceInReplyListPopupMenu->setEnabled(*replyList);
    }
  }
  bool RollCallRunning() const override {
    TRollCallDashForm* rollCall = form_.windows_ ? form_.windows_->RollCall() : nullptr;
    // False both when there is no roll call window and when its mode is kIdle.
    return rollCall && rollCall->RollCallMode() != TRollCall::kIdle;
  }
  void MatchRollCall() override {
    if (TRollCallDashForm* rollCall = form_.windows_ ? form_.windows_->RollCall() : nullptr)
      rollCall->MatchReceivedUnits();
  }
  bool SeatingPictureOpen() const override { return SeatingPictureEditor() != nullptr; }
  void BlinkSeatingPicture() override {
    if (TEditVRSeatingForm* editor = SeatingPictureEditor()) editor->BlinkTick();
  }
  bool UnitTestTiming() const override {
    TDelegateUnitTestForm* test = form_.windows_ ? form_.windows_->UnitTest() : nullptr;
    // The finishing state still counts as timing, so the test is reported as timed until it leaves
    // both states.
    return test &&
           (test->TestState == TDelegateUnitTestForm::kRunning || test->TestState == TDelegateUnitTestForm::kFinishing);
  }
  void UnitTestSecond() override {
    if (TDelegateUnitTestForm* test = form_.windows_ ? form_.windows_->UnitTest() : nullptr) test->HandlePeriodicTick();
  }

 private:
  TCameraSettingForm* Camera() const { return form_.windows_ ? form_.windows_->CameraSettings() : nullptr; }
  TEditSeatingForm* SeatingEditor() const { return form_.windows_ ? form_.windows_->SeatingEditor() : nullptr; }
  TEditVRSeatingForm* SeatingPictureEditor() const {
    // Like the two lookups above, this asks the windows object anew each time and gives null when
    // there is none.
    return form_.windows_ ? form_.windows_->SeatingPictureEditor() : nullptr;
  }

  // Not owned.
  TMainForm& form_;
};

}  // namespace vandrel
