#include "console/ConferenceControls.h"

#include "engine/ConferenceStatus.h"

namespace vandrel {

ConferenceControls ConferenceControls::For(int conferenceState, bool centralUnitUsable, bool haveSeats) {
  const bool ready = conferenceState == ConferenceStatus::kNotStarted;
  ConferenceControls c;
  c.startConference = ready && centralUnitUsable;
  c.stopConference = !ready;
  c.rollCall = ready && centralUnitUsable;
  c.startVoteMode = !ready && centralUnitUsable;
  c.configureMainDisplay = ready;
  c.testDelegateUnits = ready && centralUnitUsable && haveSeats;
  c.cameraSettings = ready;
  c.manageDatabase = ready;
  return c;
}

}  // namespace vandrel
