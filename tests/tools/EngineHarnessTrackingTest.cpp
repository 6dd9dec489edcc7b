// Camera tracking end to end: the harness as the main window, cu-sim as the
// central unit and camera-sim as the camera chain or the telemetry receiver,
// the camera system chosen in the settings file as the window stores it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/SimProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"
#include "tests/tools/HarnessProcess.h"

namespace vandrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Seat 1 with unit 1001 at camera position 1, seat 2 with unit 1002 at
// position 2 (no row), seat 3 with unit 1003 without a position, and seat 4
// sharing unit 1001 at position 3 (the first seat wins).
const char* const kTrackingSeats =
    "1,1001,Ann,Alder,Red,Member,1,1,1,1\n"
    "2,1002,Ben,Birch,Red,Member,1,1,1,2\n"
    "3,1003,Cat,Cedar,Red,Member,1,1,1\n";

std::string TrackingSettingsFile(const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vandrel\\QVControl]\r\n";
  for (const auto& [name, value] : values) text += "\"" + name + "\"=" + value + "\r\n";
  return text + "\r\n";
}

std::string TrackingDword(int v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<unsigned>(v));
  return buffer;
}

class EngineHarnessTrackingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder("tracking");
    dialogLog_ = folder_ / "dialogs.log";
    ::setenv("VANDREL_DIALOG_LOG", dialogLog_.c_str(), 1);
    WriteFileText(folder_ / "seats.csv", kTrackingSeats);
    std::string error;
    ASSERT_TRUE(cu_.Start({"--units", "1001-1010"}, error)) << error;
  }
  void TearDown() override {
    if (started_) {
      EXPECT_EQ(harness_.Stop(), 0);
    }
    cu_.Stop();
    camera_.Stop();
    ::unsetenv("VANDREL_DIALOG_LOG");
  }

  // The settings file as the window leaves it, with the camera port COMn on the simulator.
  void Settings(const std::string& brand, const std::string& type, int port, int timeout) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    WriteFileText(fs::path(config) / "Vandrel" / "QVControl.reg",
                  TrackingSettingsFile({{"SelectedCameraSystemBrand", "\"" + brand + "\""},
                                        {"SelectedCameraSystemType", "\"" + type + "\""},
                                        {"CameraCommunicationRS232Port", TrackingDword(port)},
                                        {"VISCAToNeutralTimeout", TrackingDword(timeout)}}));
  }
  void StartCamera(const std::vector<std::string>& options) {
    std::string error;
    ASSERT_TRUE(camera_.Start(options, error)) << error;
  }
  void StartHarness(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {
        "--port", cu_.SlavePath(), "--data", (folder_ / "data").string(), "--seats", (folder_ / "seats.csv").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string error;
    ASSERT_TRUE(harness_.Start(args, error)) << error;
    started_ = true;
  }
  void Ok(const std::string& command) { ASSERT_EQ(harness_.Command(command), "ok") << command; }
  // Waits until camera-sim prints the line (lines before it are dropped).
  bool CameraPrinted(const std::string& line, std::chrono::milliseconds bound = 8s) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::string got;
    while (camera_.ReadLine(got, TimeLeft(deadline))) {
      seen_.push_back(got);
      if (got == line) return true;
    }
    return false;
  }
  std::string Seen() {
    std::string all;
    for (const std::string& s : seen_) all += s + "\n";
    return all;
  }
  std::vector<std::string> Slots() { return harness_.Listing("camera slots"); }
  std::string PacketLog() {
    std::ifstream in(folder_ / "packets.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path folder_, dialogLog_;
  CuSimProcess cu_;
  SimProcess camera_{"camera-sim"};
  HarnessProcess harness_;
  bool started_ = false;
  std::vector<std::string> seen_;
};

TEST_F(EngineHarnessTrackingTest, TheFloorTurnsAVISCACameraAndTheStopSendsItBack) {
  StartCamera({"--cameras", "2", "--move-ms", "5", "--log", (folder_ / "packets.log").string()});
  ::setenv("VANDREL_PORT_COM7", camera_.SlavePath().c_str(), 1);
  Settings("VISCA", "Generic", 7, 0);
  WriteFileText(folder_ / "visca.csv",
                "0,1,0,10,1\n0,2,0,20,2\n-1,1,300,-500,200\n1,1,400,1000,-300\n# camera 2 has no vote position\n");
  StartHarness({"--visca-positions", (folder_ / "visca.csv").string()});
  Ok("activate");
  Ok("conference start");
  // The bus start, then both cameras to neutral.
  ASSERT_TRUE(CameraPrinted("camera 1 zoom 0 pan 10 tilt 1")) << Seen();
  ASSERT_TRUE(CameraPrinted("camera 2 zoom 0 pan 20 tilt 2", 2s) ||
              Seen().find("camera 2 zoom 0 pan 20 tilt 2") != std::string::npos)
      << Seen();
  EXPECT_NE(PacketLog().find("in  88 30 01 FF"), std::string::npos) << PacketLog();

  // The floor: absolute pan-tilt at speeds 9 and 7, then the zoom.
  Ok("call ActivateMicrophone 1001");
  ASSERT_TRUE(CameraPrinted("camera 1 zoom 400 pan 1000 tilt -300")) << Seen();
  const std::string log = PacketLog();
  const std::size_t drive = log.find("in  81 01 06 02 09 07 00 03 0E 08 0F 0E 0D 04 FF");
  const std::size_t zoom = log.find("in  81 01 04 47 00 01 09 00 FF");
  ASSERT_NE(drive, std::string::npos) << log;
  ASSERT_NE(zoom, std::string::npos) << log;
  EXPECT_LT(drive, zoom);
  // Heard on channel 1: camera 1 shows the speaker.
  bool onSpeaker = false;
  for (int i = 0; i < 100 && !onSpeaker; ++i) {
    onSpeaker = !Slots().empty() && Slots()[0] == "slot 1 2 0 1";
    if (!onSpeaker) Ok("wait 20");
  }
  EXPECT_TRUE(onSpeaker);
  EXPECT_EQ(Slots().size(), 7u);

  // The speaker stops; with a time-out of 0 the camera goes to neutral at once.
  Ok("call ReleaseChannel 0");
  ASSERT_TRUE(CameraPrinted("camera 1 zoom 0 pan 10 tilt 1")) << Seen();
  EXPECT_EQ(Slots()[0], "slot 1 0 0 1") << "free, the channel it served kept";

  // Vote mode: camera 1 to the vote position, camera 2 (none) to neutral; back at the end.
  Ok("votemode on");
  ASSERT_TRUE(CameraPrinted("camera 1 zoom 300 pan -500 tilt 200")) << Seen();
  Ok("votemode off");
  ASSERT_TRUE(CameraPrinted("camera 1 zoom 0 pan 10 tilt 1")) << Seen();

  // A seat whose position has no row gets no camera.
  seen_.clear();
  Ok("call ActivateMicrophone 1002");
  Ok("wait 400");
  EXPECT_EQ(Slots()[0], "slot 1 0 0 0");
  EXPECT_EQ(Slots()[1], "slot 2 0 0 0");

  // The stop sends neutral and frees the port for the next opener.
  Ok("conference stop");
  EXPECT_EQ(harness_.Command("camera open 7"), "ok");
  EXPECT_EQ(harness_.Command("camera close"), "ok");
  EXPECT_FALSE(fs::exists(dialogLog_)) << "no message box";
}

TEST_F(EngineHarnessTrackingTest, TheTelemetryReceiverSelectsTheHeardSpeakersCamera) {
  StartCamera({"--telemetry"});
  ::setenv("VANDREL_PORT_COM8", camera_.SlavePath().c_str(), 1);
  Settings("BBV", "Tx1500", 8, 3);
  WriteFileText(folder_ / "telemetry.csv", "1,5,2\n2,6,3\n");
  StartHarness({"--telemetry-positions", (folder_ / "telemetry.csv").string()});
  Ok("activate");
  Ok("conference start");
  // The connect homes the cameras of the table.
  ASSERT_TRUE(CameraPrinted("preset 5 1")) << Seen();
  ASSERT_TRUE(CameraPrinted("preset 6 1")) << Seen();
  // Heard: the position's camera and preset; stopped: home.
  Ok("call ActivateMicrophone 1001");
  ASSERT_TRUE(CameraPrinted("preset 5 2")) << Seen();
  Ok("call ReleaseChannel 0");
  ASSERT_TRUE(CameraPrinted("preset 5 1")) << Seen();
  Ok("call ActivateMicrophone 1002");
  ASSERT_TRUE(CameraPrinted("preset 6 3")) << Seen();
  // The stop homes the cameras used and frees the port.
  Ok("conference stop");
  ASSERT_TRUE(CameraPrinted("preset 5 1")) << Seen();
  ASSERT_TRUE(CameraPrinted("preset 6 1")) << Seen();
  EXPECT_EQ(harness_.Command("camera open 8"), "ok");
  EXPECT_EQ(harness_.Command("camera close"), "ok");
}

TEST_F(EngineHarnessTrackingTest, AStartOnAMissingPortShowsOneMessageAndTheConferenceRuns) {
  ::setenv("VANDREL_PORT_COM9", (folder_ / "no-such-port").c_str(), 1);
  Settings("VISCA", "Generic", 9, 3);
  StartHarness({});
  Ok("activate");
  Ok("conference start");
  std::ifstream in(dialogLog_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Camera system failed to start, check settings"), std::string::npos) << lines[0];
  // The conference runs on: the floor is still given.
  EXPECT_EQ(harness_.Command("call ActivateMicrophone 1001"), "ok");
  EXPECT_EQ(Slots()[0], "slot 1 0 0 0");
  Ok("conference stop");
}

TEST_F(EngineHarnessTrackingTest, APositionFileWithABadLineStartsNothing) {
  struct Case {
    std::string option, text, error;
  };
  const std::vector<Case> cases = {
      {"--visca-positions", "0,1,0,0,0\n1,8,0,0,0\n", "error visca positions line 2: camera outside 1 to 7"},
      {"--visca-positions", "1001,1,0,0,0\n", "error visca positions line 1: position outside -1 to 1000"},
      {"--visca-positions", "1,1,0,0\n", "error visca positions line 1: 5 numbers expected"},
      {"--visca-positions", "1,1,70000,0,0\n",
       "error visca positions line 1: zoom outside 0 to 65535 or pan or tilt "
       "outside 16 bits"},
      {"--telemetry-positions", "1,5,2\n\nx,1,1\n", "error telemetry positions line 3: 3 numbers expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFileText(folder_ / "bad.csv", c.text);
    HarnessProcess harness;
    std::string error;
    ASSERT_TRUE(harness.Start(
        {"--port", cu_.SlavePath(), "--data", (folder_ / "bad").string(), c.option, (folder_ / "bad.csv").string()},
        error))
        << error;
    std::string line;
    ASSERT_TRUE(harness.ReadLine(line, 10s));
    EXPECT_EQ(line, c.error);
    EXPECT_NE(harness.Stop(), 0);
  }
}

}  // namespace
}  // namespace vandrel::test
