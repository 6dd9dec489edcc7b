#include "camera/CameraSettingForm.h"
#include "console/MainForm.h"
#include "console/MainFormPartHosts.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScTabs.h"
#include "controls/ScToolButton.h"

namespace vandrel {

// The window's parts call each other through the meeting's hooks, so each
// part can be tried alone; here the whole window puts them together. A test
// may replace any hook after construction.
void TMainForm::ConnectWindowParts() {
  // The agenda: at the start the table stands on its first row (an empty
  // agenda gives no matter); at the stop the state is already "stopping",
  // which clears the current matter.
  Hooks.MakeCurrentMatter = [this] { MakeCurrentMatter(); };
  Hooks.ClearCurrentMatter = [this] { MakeCurrentMatter(); };
  Hooks.ResetBatteryReadings = [this] { battery_->ResetBatteryReadings(); };
  Hooks.BatteryAgesChanged = [this] { battery_->ShowBatteryAges(); };
  // A connect-unit roll call changed the units by seat the battery grid shows.
  seatingHost_->SetBatteryRepaint([this] { battery_->BatteryStatusScDBGrid->update(); });
  // The channel area knows who holds a microphone and counts their seconds.
  Hooks.MicrophonesOn = [this] { return channels_->Holders.AnyHeld(); };
  Hooks.CountSpeakingSecond = [this] { channels_->CountChannelSpeakingSecond(); };
  // The voting tab: the conference stop leaves vote mode, the timer counts
  // the floor's release and blinks the vote's seating picture, the reset
  // starts the serial numbers again, the start-vote-mode command follows
  // the conference.
  Hooks.StopVoteMode = [this] { voting_->VoteControlStopVoteModeScToolButtonClick(nullptr); };
  Hooks.BlinkVoteSeatPicture = [this] { voting_->BlinkVoteSeatPicture(); };
  Hooks.ResetVoteSerialNumber = [this] { voting_->VoteSerialNumber = 0; };
  Hooks.CountSpeakerRelease = [this] {
    if (voting_->SpeakerReleaseTicks > 0) --voting_->SpeakerReleaseTicks;
  };
  Hooks.EnableStartVoteMode = [this](bool on) { voting_->VoteControlStartVoteModeScToolButton->setEnabled(on); };
  // The battery tab asks whether a vote is under way.
  VoteUnderWay = [this] { return voting_->VoteUnderWay(); };
  // The rows the reports and the grid read follow the voting tab's list
  // view; the reports number the votes as the tab does.
  meeting_.SetVotingFilterSource([this] { return voting_->VotingControlFilterGridScRadioGroup->ItemIndex(); });
  reportHost_->SetVoteSerialSource([this] { return voting_->VoteSerialNumber; });
  // The reports print the current matter and the conference's times.
  reportHost_->SetMeetingSource(
      MainFormReportHost::MeetingSource{[this] { return CurrentMatterText; }, [this] { return CurrentMatterYesText; },
                                        [this] { return CurrentMatterNoText; }, [this] { return ConferenceStartStamp; },
                                        [this] {
                                          // The stop's time of day on the start's date, or the next day's
                                          // when the conference ran past midnight.
                                          if (!ConferenceStartStamp.isValid() || !StopTime.isValid())
                                            return QDateTime();
                                          QDateTime stop(ConferenceStartStamp.date(), StopTime);
                                          if (stop < ConferenceStartStamp) stop = stop.addDays(1);
                                          return stop;
                                        },
                                        [this] { return ConferenceMinutes; }});
  // The Settings dialog's changes reach the list buttons and restart the
  // attendance reader (forced: its settings changed).
  UpdateSpeakerListButtonsHook = [this] { lists_->UpdateSpeakerListButtons(false); };
  RestartAttendanceReaderHook = [this] { RestartAttendanceReader(true); };
}

void TMainForm::SaveShownTabAtClose() {
  if (TScTabSheet* page = MainScPageControl->State().ActivePage(); page && page->OnHide) page->OnHide();
}

}  // namespace vandrel
