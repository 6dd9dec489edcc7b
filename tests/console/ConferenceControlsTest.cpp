// Which conference commands are usable in which state.

#include "console/ConferenceControls.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(ConferenceControls, CommandsFollowTheStateTheCentralUnitAndTheSeats) {
  struct Case {
    int state;
    bool centralUnit, seats;
    bool stopUnderWay;
    // start, stop, roll call, vote mode, display layout, unit test, camera, databases, camera restart
    ConferenceControls expected;
  };
  const Case cases[] = {
      {0, true, true, false, {true, false, true, false, true, true, true, true, false}},
      {0, true, false, false, {true, false, true, false, true, false, true, true, false}},  // nothing to test
      {0, false, true, false, {false, false, false, false, true, false, true, true, false}},
      {1, true, true, false, {false, true, false, true, false, false, false, false, true}},
      // A central unit gone mid-meeting: the meeting can still be stopped.
      {1, false, true, false, {false, true, false, false, false, false, false, false, true}},
      // While the stop runs, neither a second stop nor vote mode.
      {3, true, true, true, {false, false, false, false, false, false, false, false, false}},
      // A stop that failed on the way gives back the stop alone.
      {3, true, true, false, {false, true, false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.centralUnit << " " << c.seats << " " << c.stopUnderWay);
    const ConferenceControls got = ConferenceControls::For(c.state, c.centralUnit, c.seats, c.stopUnderWay);
    EXPECT_EQ(got.startConference, c.expected.startConference);
    EXPECT_EQ(got.stopConference, c.expected.stopConference);
    EXPECT_EQ(got.rollCall, c.expected.rollCall);
    EXPECT_EQ(got.startVoteMode, c.expected.startVoteMode);
    EXPECT_EQ(got.configureMainDisplay, c.expected.configureMainDisplay);
    EXPECT_EQ(got.testDelegateUnits, c.expected.testDelegateUnits);
    EXPECT_EQ(got.cameraSettings, c.expected.cameraSettings);
    EXPECT_EQ(got.manageDatabase, c.expected.manageDatabase);
    EXPECT_EQ(got.restartCameras, c.expected.restartCameras);
  }
}

}  // namespace
}  // namespace vandrel
