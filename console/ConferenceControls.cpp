/*
 * Works out the command flags afresh from its four arguments and keeps nothing, so callers must
 * ask again after any of them changes.
 */
#include "console/ConferenceControls.h"

#include "engine/ConferenceStatus.h"

namespace vandrel {

ConferenceControls ConferenceControls::For(int conferenceState, bool centralUnitUsable, bool haveSeats,
                                           bool stopUnderWay) {
  const bool ready = conferenceState == ConferenceStatus::kNotStarted;
  const bool running = conferenceState == ConferenceStatus::kRunning;
  ConferenceControls c;
  c.startConference = ready && centralUnitUsable;
  c.stopConference = running || (conferenceState == ConferenceStatus::kStopping && !stopUnderWay);
  c.rollCall = ready && centralUnitUsable;
  c.startVoteMode = running && centralUnitUsable;
  c.configureMainDisplay = ready;
  // ConferenceRow::Controls passes haveSeats as false, so this flag is only meaningful from
  // UpdateTestDelegateUnitsMenu, which counts the seat rows first.
  c.testDelegateUnits = ready && centralUnitUsable && haveSeats;
  c.cameraSettings = ready;
  c.manageDatabase = ready;
  c.restartCameras = running;
  return c;
}

}  // namespace vandrel
