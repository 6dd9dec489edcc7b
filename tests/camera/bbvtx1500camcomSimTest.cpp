// The telemetry link against the simulated receiver on a pseudo-terminal:
// the lines as the receiver takes them, homing at connect and disconnect, a
// receiver that talks back, the three answers of Connect.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "camera/bbvtx1500camcom.h"
#include "tests/camera/CameraSimProcess.h"
#include "tests/camera/CameraTestSupport.h"

namespace vandrel {
namespace {

using Lines = std::vector<std::string>;

// Runs bbvtx1500camcom against a simulated receiver and compares what the receiver printed with
// the lines expected. SetUp starts the simulator first, because the link needs its SlavePath, and
// leaves the link configured but not connected, so that a test can still fill the preset table
// before Connect. ForgetPrinted separates the phases of a test, so that a later comparison does
// not see the homing lines again.
class TelemetrySimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim.Start({"--telemetry"}, error)) << error;
    link.SetPortSettings(0, 4, 1, 0, 0, 1);
    link.SetPortDevice(sim.SlavePath());
    link.SetInterfaceKind(0);
    link.SetProtocolKind(0);
  }
  // Waits until the receiver has printed the lines (and then returns all it printed).
  Lines ReceiverPrinted(const Lines& expected) {
    // EXPECT is needed here because ASSERT works only in functions returning void. The callers
    // compare the returned lines whole, so a surplus line or a wrong order fails too.
    for (const std::string& line : expected) EXPECT_TRUE(sim.WaitPrinted(line)) << line;
    return sim.Printed();
  }

  test::CameraSimProcess sim;
  bbvtx1500camcom link;
};

TEST_F(TelemetrySimTest, UsedCamerasAreHomedInAscendingOrderAndPositionsCalled) {
  ASSERT_TRUE(link.AddPreset(1, 96, 64));
  ASSERT_TRUE(link.AddPreset(2, 5, 2));
  ASSERT_TRUE(link.AddPreset(3, 12, 34));
  ASSERT_TRUE(link.AddPreset(4, 5, 9));
  ASSERT_EQ(link.Connect(), 1);
  // Positions 2 and 4 share camera 5, so the set is 5, 12, 96 and camera 5 is homed once.
  const Lines homes = {"select 5", "preset 5 1", "select 12", "preset 12 1", "select 96", "preset 96 1"};
  EXPECT_EQ(ReceiverPrinted(homes), homes);
  sim.ForgetPrinted();
  EXPECT_EQ(link.GoToPosition(1, false), 96);
  EXPECT_EQ(link.GoToPosition(3, false), 12);
  // True asks for home, so preset 1 is called instead of the table's 9.
  EXPECT_EQ(link.GoToPosition(4, true), 5);
  const Lines moves = {"select 96", "preset 96 64", "select 12", "preset 12 34", "select 5", "preset 5 1"};
  EXPECT_EQ(ReceiverPrinted(moves), moves);
  sim.ForgetPrinted();
  link.Disconnect();
  EXPECT_EQ(ReceiverPrinted(homes), homes) << "every line arrives before the port is let go";
}

TEST_F(TelemetrySimTest, AReceiverThatTalksBackIsIgnored) {
  ASSERT_TRUE(link.AddPreset(7, 3, 4));
  ASSERT_EQ(link.Connect(), 1);
  ASSERT_TRUE(sim.Script({"noise 3000"}));
  EXPECT_EQ(link.GoToPosition(7, false), 3);
  // The first pair is the homing done by Connect, the second the move made after the noise was
  // ordered.
  const Lines lines = {"select 3", "preset 3 1", "select 3", "preset 3 4"};
  EXPECT_EQ(ReceiverPrinted(lines), lines);
  link.Disconnect();
}

TEST_F(TelemetrySimTest, ConnectAnswersOneTwoOrThree) {
  bbvtx1500camcom unset;
  unset.SetPortDevice(sim.SlavePath());
  EXPECT_EQ(unset.Connect(), 3);
  bbvtx1500camcom missing;
  missing.SetPortDevice("/nonexistent/tty");
  missing.SetInterfaceKind(0);
  missing.SetProtocolKind(0);
  EXPECT_EQ(missing.Connect(), 2);
  ASSERT_EQ(link.Connect(), 1);
  EXPECT_EQ(link.Connect(), 1);
  bbvtx1500camcom second;
  second.SetPortDevice(sim.SlavePath());
  second.SetInterfaceKind(0);
  second.SetProtocolKind(0);
  EXPECT_EQ(second.Connect(), 2) << "the port is held";
  link.Disconnect();
  EXPECT_EQ(second.Connect(), 1);
  second.Disconnect();
  // With start position 0, rfind matches only at the beginning of the line.
  for (const std::string& line : sim.Printed()) EXPECT_EQ(line.rfind("malformed", 0), std::string::npos) << line;
}

}  // namespace
}  // namespace vandrel
