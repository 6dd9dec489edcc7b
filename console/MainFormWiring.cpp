#include "console/MainForm.h"
#include "controls/ScTabs.h"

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
  Hooks.ResetBatteryReadings = [this] { ResetBatteryReadings(); };
  Hooks.BatteryAgesChanged = [this] { ShowBatteryAges(); };
  // The channel area knows who holds a microphone and counts their seconds.
  Hooks.MicrophonesOn = [this] {
    for (int channel = 0; channel < 4; ++channel)
      if (Channels.Held(channel)) return true;
    return false;
  };
  Hooks.CountSpeakingSecond = [this] { CountChannelSpeakingSecond(); };
  RefreshSpeakingTimesHook = [this] { RefreshSpeakingTimes(); };
  // The Settings dialog's changes reach the list buttons and restart the
  // attendance reader (forced: its settings changed).
  UpdateSpeakerListButtonsHook = [this] { UpdateSpeakerListButtons(false); };
  RestartAttendanceReaderHook = [this] { RestartAttendanceReader(true); };
}

void TMainForm::SaveShownTabAtClose() {
  if (TScTabSheet* page = MainScPageControl->State().ActivePage(); page && page->OnHide) page->OnHide();
}

}  // namespace vandrel
