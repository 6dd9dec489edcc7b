#pragma once

// ConferenceControls: which of the main window's conference commands are
// usable in which state. Ready (no conference): the start, the roll call,
// the display's layout editor, the camera settings and the database manager;
// running: the stop and vote mode. While the stop runs nothing is given; a
// stop that failed on the way (a write the disk refused) leaves the
// conference stopping with the floor closed, and gives back the stop alone,
// to be given again once the disk takes writes. Commands that talk to the
// units (start, roll call, vote mode, unit test) also need a central unit
// that answered the start-up query; the unit test needs seats to test.

namespace vandrel {

struct ConferenceControls {
  bool startConference = false;
  bool stopConference = false;
  bool rollCall = false;  // the menu item and the toolbar button
  bool startVoteMode = false;
  bool configureMainDisplay = false;
  bool testDelegateUnits = false;
  bool cameraSettings = false;
  bool manageDatabase = false;
  bool restartCameras = false;  // what failed of the camera system, brought back while running

  bool operator==(const ConferenceControls&) const = default;

  // conferenceState: 0 ready, 1 running, 3 stopping; stopUnderWay: the stop
  // runs (else a stopping conference is one whose stop failed).
  static ConferenceControls For(int conferenceState, bool centralUnitUsable, bool haveSeats, bool stopUnderWay = false);
};

}  // namespace vandrel
