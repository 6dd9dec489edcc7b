#include "camera/CameraSettingForm.h"
#include "console/MainForm.h"
#include "console/OperatorStep.h"
#include "console/TabHosts.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScTabs.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolbar.h"
#include "platform/forms/Menus.h"

namespace vandrel {

// The window's parts call each other through the meeting's hooks, so each
// part can be tried alone; here the whole window puts them together. A test
// may replace any hook after construction.
void TMainForm::ConnectWindowParts() {
  ConnectConferenceRow();
  // A tab chosen may take or give back the channel area's room (vote mode).
  MainScPageControl->State().OnPageChange = [this] { LayOutFrame(); };
  // While an operator's step runs, the menus and the toolbar show disabled
  // and take no input (every command there comes in through the guard); the
  // window's other commands are held one by one as they are wired, so the
  // displays around them stay as they are while a vote's end waits for its
  // view change.
  OperatorStep::RefuseDuringStep(*MainMenu1);
  OperatorStep::RefuseDuringStep(*MainScToolbar);
  // A connect-unit roll call changed the units by seat the battery grid shows.
  seatingHost_->SetBatteryRepaint([this] { battery_->BatteryStatusScDBGrid->update(); });
  // The battery tab asks whether a vote is under way.
  VoteUnderWay = [this] { return voting_->VoteUnderWay(); };
  // The rows the grid reads follow the voting tab's list view.
  meeting_.SetVotingFilterSource([this] { return voting_->VotingControlFilterGridScRadioGroup->ItemIndex(); });
  // The reports print the conference's times.
  const ConferenceRow& row = *conference_;
  // Each attendance change is a moment the conference is known to have run.
  meeting_.SetDelegateLoggedHandler([this] { conference_->NoteAttendanceChange(); });
  // A line read after the start but dated before it counts as of the start.
  meeting_.SetConferenceStartSource([&row] { return QDateTime(row.StartStamp().date(), row.StartTime()); });
  reportHost_->SetMeetingSource(MainFormReportHost::MeetingSource{[&row] { return row.StartStamp(); },
                                                                  [&row] { return row.StopStamp(); },
                                                                  [&row] { return row.ConferenceMinutes(); }});
  // The Settings dialog's changes reach the list buttons and restart the
  // attendance reader (forced: its settings changed).
  UpdateSpeakerListButtonsHook = [this] { lists_->UpdateSpeakerListButtons(false); };
  RestartAttendanceReaderHook = [this] { RestartAttendanceReader(true); };
}

// The conference row's hooks to the other parts.
void TMainForm::ConnectConferenceRow() {
  ConferenceRow::MeetingHooks hooks;
  // The agenda: at the start the table stands on its first row (an empty
  // agenda gives no matter); at the stop the state is already "stopping",
  // which clears the current matter.
  hooks.MakeCurrentMatter = [this] { agenda_->MakeCurrentMatter(); };
  hooks.ClearCurrentMatter = [this] { agenda_->MakeCurrentMatter(); };
  hooks.ResetBatteryReadings = [this] { battery_->ResetBatteryReadings(); };
  // The battery grid on show draws its ages again against the row's clock.
  hooks.BatteryAgesChanged = [this] {
    if (MainScPageControl->State().ActivePage() == &DelegateBatteryTabSheet->State()) battery_->ShowBatteryAges();
  };
  hooks.StepBatteryBlink = [this] { battery_->StepBatteryTabBlink(); };
  hooks.StoreBatteryLevels = [this] { battery_->StoreBatteryLevelsOnTick(); };
  hooks.RecheckRefusedWrites = [this] { refused_->Recheck(); };
  hooks.FileNotWritten = [this](const std::string& text) { refused_->FileNotWritten(text); };
  // The channel area knows who holds a microphone and counts their seconds.
  hooks.MicrophonesOn = [this] { return channels_->Holders().AnyHeld(); };
  hooks.CountSpeakingSecond = [this] { channels_->CountChannelSpeakingSecond(); };
  // The voting tab: the conference stop leaves vote mode, the timer counts
  // the floor's release, blinks the vote's seating picture and has "Voters"
  // follow the room while vote mode waits for Vote, the reset
  // starts the serial numbers again, the start-vote-mode command follows
  // the conference.
  hooks.StopVoteMode = [this] { voting_->ExitVoteModeForStop(); };
  hooks.BlinkVoteSeatPicture = [this] {
    voting_->BlinkVoteSeatPicture();
    voting_->FollowPresentVoters();
  };
  hooks.ResetVoteSerialNumber = [this] { voting_->RestartSerialNumbers(); };
  hooks.CountSpeakerRelease = [this] { voting_->CountSpeakerReleaseTick(); };
  hooks.EnableStartVoteMode = [this](bool on) { voting_->EnableStartVoteMode(on); };
  conference_->ConnectHooks(std::move(hooks));
}

void TMainForm::SaveShownTabAtClose() {
  if (TScTabSheet* page = MainScPageControl->State().ActivePage(); page && page->OnHide) page->OnHide();
}

}  // namespace vandrel
