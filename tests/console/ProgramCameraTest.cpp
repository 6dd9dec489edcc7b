// The camera window through the program, over camera-sim on the camera port
// the window starts with (COM2): Update finds the chain's cameras, the window
// shows their count and enables their controls, and a position stores where
// the camera reports it stands. Then the chain selected there follows the
// floor: from the conference's start, with no vote mode ever held, the
// camera of a seat with a stored position turns to the delegate who gets
// the floor.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/camera/CameraSimProcess.h"
#include "tests/console/ProgramRunRig.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

TEST(ProgramCamera, UpdateShowsTheCamerasFoundAndAPositionStoresWhereTheCameraStands) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(2)) << run.Error();
  // Seat 1 (unit 1001) has camera position 1, where camera 1 is programmed.
  ASSERT_EQ(test::Sqlite(run.DataRoot() / "DB_Standard" / "Seating.DB",
                         "UPDATE Seating SET CameraPreset = 1 WHERE SeatNumber = 1; SELECT changes()"),
            "1\n");
  ASSERT_EQ(
      test::Sqlite(run.DataRoot() / "VISCAPresets.DB",
                   "INSERT INTO VISCAPresets (VISCAPosition, VISCACamOneProgrammed, VISCACamOneZoomPosition, "
                   "VISCACamOnePanPosition, VISCACamOneTiltPosition) VALUES (1, 1, 300, 40, 20); SELECT changes()"),
      "1\n");
  test::CameraSimProcess cameras;
  std::string error;
  ASSERT_TRUE(cameras.Start({"--cameras", "2", "--move-ms", "5"}, error)) << error;
  ASSERT_TRUE(run.Launch({"VANDREL_PORT_COM2=" + cameras.SlavePath()})) << run.Error();

  ASSERT_TRUE(run.Step("click CameraSettingsMenu")) << run.Error();
  // VISCA > Generic, the tree's last node, by the arrow key.
  for (int i = 0; i < 8 && run.Value("get CameraSettingTreeView text") != "Generic"; ++i)
    ASSERT_TRUE(run.Step("key CameraSettingTreeView Down")) << run.Error();
  ASSERT_EQ(run.Value("get CameraSettingTreeView text"), "Generic");
  ASSERT_TRUE(run.Step("click SystemControlButton")) << run.Error();  // the chain the conference drives
  ASSERT_EQ(run.Value("get ActiveSystemNameLabel"), "VISCA, Generic");
  ASSERT_TRUE(run.Step("click StartVISCABusButton")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("get VISCANumberOfCamerasLabelScNumericEdit") == "2"; }, 20s))
      << "Cameras: " << run.Value("get VISCANumberOfCamerasLabelScNumericEdit") << "; camera-sim answered "
      << ::testing::PrintToString(cameras.PacketsOut());
  const std::vector<std::string> enabled =
      run.Values({"enabled VISCACurrentCamScSpinEdit", "enabled VISCACamMoveLeftButton", "enabled VISCACamMoveInButton",
                  "enabled VISCACamProg1Button", "enabled VISCACamProg2Button", "enabled VISCACamProg3Button"});
  EXPECT_EQ(enabled, (std::vector<std::string>{"1", "1", "1", "1", "1", "0"})) << "the camera controls";

  // The vote position, the dialog's first choice.
  ASSERT_TRUE(run.Step("post click VISCANewPositionButton")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("windows").rfind("NewPositionForm", 0) == 0; }, 20s))
      << run.Value("windows");
  ASSERT_TRUE(run.Step("click OKButton")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("get VISCACurrentPositionScEdit") == "Voting"; }, 20s));

  // Camera 1 steered by the mouse (a double click on an arrow is two
  // presses of one step each) and zoomed in one step; each move waits for
  // the camera to report it before the next.
  ASSERT_TRUE(run.Step("dblclick VISCACamMoveLeftButton")) << run.Error();
  ASSERT_TRUE(cameras.WaitPrinted("camera 1 zoom 0 pan -2 tilt 0", 20s)) << ::testing::PrintToString(cameras.Printed());
  ASSERT_TRUE(run.Step("dblclick VISCACamMoveUpButton")) << run.Error();
  ASSERT_TRUE(cameras.WaitPrinted("camera 1 zoom 0 pan -2 tilt 2", 20s)) << ::testing::PrintToString(cameras.Printed());
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("enabled VISCACamMoveInButton") == "1"; }, 20s));
  ASSERT_TRUE(run.Step("click VISCACamMoveInButton")) << run.Error();
  ASSERT_TRUE(cameras.WaitPrinted("camera 1 zoom 25 pan -2 tilt 2", 20s))
      << ::testing::PrintToString(cameras.Printed());
  // The window asks the zoom after the move: once the camera has answered
  // 25, that answer comes to the window before the answer to P's question.
  const auto zoomAnswered = [&] {
    const std::vector<std::string> out = cameras.PacketsOut();
    return std::find(out.begin(), out.end(), "90 50 00 00 01 09 FF") != out.end();
  };
  ASSERT_TRUE(run.WaitFor(zoomAnswered, 20s)) << ::testing::PrintToString(cameras.PacketsOut());
  ASSERT_TRUE(run.Step("click VISCACamProg1Button")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("enabled VISCACamGo1Button") == "1"; }, 20s))
      << "camera 1 was not stored in the vote position";
  ASSERT_TRUE(run.Step("key CameraSettingForm Escape")) << run.Error();

  EXPECT_EQ(test::Sqlite(run.DataRoot() / "VISCAPresets.DB",
                         "SELECT VISCAPosition, VISCACamOneProgrammed <> 0, VISCACamOneZoomPosition, "
                         "VISCACamOnePanPosition, VISCACamOneTiltPosition, VISCACamTwoProgrammed <> 0 "
                         "FROM VISCAPresets WHERE VISCAPosition = -1"),
            "-1|1|25|-2|2|0\n");

  // The conference starts the camera system; the delegate of seat 1 asks
  // for the floor and gets it (the list serves itself), and camera 1 turns
  // to his stored position.
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.Sim().Script({"request 1001"}, 20s));
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("get AudioChannelOneUserShow") == "Delegate 1"; }, 20s))
      << "the delegate did not get the floor: " << run.Value("get AudioChannelOneUserShow");
  EXPECT_TRUE(cameras.WaitPrinted("camera 1 zoom 300 pan 40 tilt 20", 20s))
      << "the camera did not follow the speaker; camera-sim printed " << ::testing::PrintToString(cameras.Printed());
  ASSERT_TRUE(run.StopConference()) << run.Error();
  EXPECT_TRUE(run.Close()) << run.Error();
}

}  // namespace
}  // namespace vandrel
