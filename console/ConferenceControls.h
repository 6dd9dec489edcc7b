#pragma once

// ConferenceControls: which of the main window's conference commands are
// usable in which state. Ready (no conference): the start, the roll call,
// the display's layout editor, the camera settings and the database manager;
// running (and while a stop ends its bookkeeping): the stop and vote mode.
// Commands that talk to the units (start, roll call, vote mode, unit test)
// also need a central unit that answered the start-up query; the unit test
// needs seats to test.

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

  bool operator==(const ConferenceControls&) const = default;

  // conferenceState: 0 ready, 1 running, 3 stopping.
  static ConferenceControls For(int conferenceState, bool centralUnitUsable, bool haveSeats);
};

}  // namespace vandrel
