// Camera tracking over the program's own links and the simulated chain or
// telemetry receiver, through the port mapping as the console opens it: a
// camera that stops answering, a line that hangs up; each told to the
// operator once, and brought back by a restart while the system runs,
// after which the speakers are followed again.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QString>
#include <chrono>
#include <string>
#include <vector>

#include "camera/CameraTracker.h"
#include "camera/TrackingLinks.h"
#include "tests/camera/CameraSimProcess.h"
#include "tests/camera/CameraTestSupport.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kUnit = 1001;
constexpr unsigned kPosition = 5;

class CameraTrackerSimTest : public ::testing::Test {
 protected:
  CameraTrackerSimTest() {
    visca_.ticks = &ticks_;
    visca_.log = log_.Sink();
    visca_.waitBound = 3s;
    telemetry_.log = log_.Sink();
    telemetry_.waitBound = 3s;
    links_ = std::make_unique<ProgramTrackingLinks>(visca_, telemetry_);
    CameraTrackerSetup setup;
    setup.links = links_.get();
    setup.trackingActive = &active_;
    setup.pause = [](int) {};
    setup.timerIntervalMs = 0;
    setup.showStartFailure = [this] { ++startFailures_; };
    setup.notice = [this](const QString& text) { notices_.push_back(text.toStdString()); };
    tracker_ = std::make_unique<CameraTracker>(setup);
  }
  ~CameraTrackerSimTest() override {
    tracker_.reset();
    ::unsetenv("VANDREL_PORT_COM9");
  }

  // The simulator on a link that outlives its hang-ups, COM9 mapped to it.
  void StartSim(std::vector<std::string> options) {
    const std::string line = (test::MakeTempFolder("trackline") / "camera-line").string();
    options.insert(options.end(), {"--link", line});
    std::string error;
    ASSERT_TRUE(sim_.Start(options, error)) << error;
    ::setenv("VANDREL_PORT_COM9", line.c_str(), 1);
  }
  void Select(const char* brand, const char* type) {
    CameraSystemSettings s;
    s.brand = brand;
    s.type = type;
    s.port = 9;
    tracker_->SetSettings(s);
  }
  // The notices the operator has had once the tracking timer looked.
  std::vector<std::string> Watched() {
    tracker_->WatchLinks();
    return notices_;
  }
  // Brings the system back, the line given time to come back.
  bool Restart() {
    return test::Until([&] { return tracker_->RestartCameraSystem(); }, 5s);
  }

  SteppedTicks ticks_;
  test::LogRecorder log_;
  VISCALinkSetup visca_;
  TelemetryLinkSetup telemetry_;
  std::unique_ptr<ProgramTrackingLinks> links_;
  std::atomic<bool> active_{false};
  int startFailures_ = 0;
  std::vector<std::string> notices_;
  std::unique_ptr<CameraTracker> tracker_;
  test::CameraSimProcess sim_;
};

// Neutral for both cameras; the speaker's position on camera 2 alone.
CameraTrackingData VISCAData() {
  CameraTrackingData data;
  viscapreset neutral;
  neutral.cameras[0].programmed = neutral.cameras[1].programmed = true;
  viscapreset speaker;
  speaker.cameras[1] = {true, 0, 400, 0};
  data.presetPositions = {{CAMERA_POSITION_NEUTRAL, neutral}, {kPosition, speaker}};
  data.unitPositions = {{kUnit, kPosition}};
  return data;
}

TEST_F(CameraTrackerSimTest, ACameraThatStoppedAnsweringIsToldOnceAndFollowsSpeakersAgainAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--cameras", "2", "--move-ms", "10"}));
  Select("VISCA", "Generic");
  ASSERT_TRUE(tracker_->StartCameraSystem(VISCAData()));
  ASSERT_EQ(tracker_->TrackedCameraCount(), 2);
  ASSERT_TRUE(sim_.WaitPrinted("camera 2 zoom 0 pan 0 tilt 0"));

  ASSERT_TRUE(sim_.Script({"camera 2 off"}));
  tracker_->AimCameraAtUnit(1, kUnit);
  EXPECT_TRUE(log_.Has(4013));
  ticks_.Step(viscacamcont::kAckTicks);
  ASSERT_TRUE(test::Until([&] { return log_.Has(4009); }));
  EXPECT_EQ(log_.TextOf(4009), "VISCA Command reponse timeout for camera 2 and is now disabled");
  const std::string told = "Camera 2 does not answer and is disabled; Restart cameras brings it back";
  EXPECT_EQ(Watched(), std::vector<std::string>{told});
  EXPECT_EQ(Watched(), std::vector<std::string>{told}) << "told once";

  // Tracking asks on: the log says the camera refused it, never that it went.
  tracker_->SpeakerStopped(1);
  log_.Clear();
  tracker_->AimCameraAtUnit(1, kUnit);
  EXPECT_EQ(log_.TextOf(4013),
            "VISCA Pan&Tilt absolute pan 400 tilt 0 camera 2 pan speed 9 tilt speed 7 refused because camera 2 is "
            "disabled");
  tracker_->SpeakerStopped(1);

  // Back on; the restart's bus start enables it while the system runs.
  ASSERT_TRUE(sim_.Script({"camera 2 on"}));
  sim_.ForgetPrinted();
  ASSERT_TRUE(tracker_->RestartCameraSystem());
  EXPECT_EQ(notices_.back(), "") << "the notice is taken back";
  EXPECT_TRUE(active_.load());
  EXPECT_FALSE(tracker_->TrackingSuspended());
  EXPECT_EQ(tracker_->TrackedCameraCount(), 2);
  tracker_->AimCameraAtUnit(2, kUnit);
  tracker_->SpeakerStarted(2, kUnit);
  EXPECT_TRUE(sim_.WaitPrinted("camera 2 zoom 0 pan 400 tilt 0"));
  EXPECT_EQ(tracker_->CameraSlots()[1].state, CAMERA_SLOT_ON_SPEAKER);
  EXPECT_EQ(startFailures_, 0);
}

TEST_F(CameraTrackerSimTest, AHungUpVISCALineIsToldOnceAndOpenedAgainByARestart) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--cameras", "2", "--move-ms", "10"}));
  Select("VISCA", "Generic");
  ASSERT_TRUE(tracker_->StartCameraSystem(VISCAData()));
  ASSERT_TRUE(sim_.WaitPrinted("camera 2 zoom 0 pan 0 tilt 0"));

  ASSERT_TRUE(sim_.Script({"hangup 1000"}));
  const std::string told = "The camera line COM9 failed; Restart cameras opens it again";
  // The notice and the log line come their own ways: both are waited for.
  ASSERT_TRUE(test::Until([&] { return !Watched().empty() && log_.Count(4006) > 0; }));
  EXPECT_EQ(Watched(), std::vector<std::string>{told});
  EXPECT_EQ(log_.Count(4006), 1);
  tracker_->AimCameraAtUnit(1, kUnit);  // refused by the failed line, without a word more
  EXPECT_EQ(Watched(), std::vector<std::string>{told}) << "told once";

  // Still down: the restart fails with its message, and the line stays named.
  EXPECT_FALSE(tracker_->RestartCameraSystem());
  EXPECT_EQ(startFailures_, 1);
  EXPECT_EQ(notices_.back(), told);
  EXPECT_FALSE(active_.load());

  sim_.ForgetPrinted();
  ASSERT_TRUE(Restart());
  EXPECT_EQ(tracker_->TrackedCameraCount(), 2);
  tracker_->SpeakerStopped(1);
  tracker_->AimCameraAtUnit(1, kUnit);
  EXPECT_TRUE(sim_.WaitPrinted("camera 2 zoom 0 pan 400 tilt 0"));
  EXPECT_TRUE(active_.load());
}

TEST_F(CameraTrackerSimTest, AHungUpTelemetryLineIsToldOnceAndConnectedAgainByARestart) {
  ASSERT_NO_FATAL_FAILURE(StartSim({"--telemetry"}));
  Select("BBV", "Tx1500");
  CameraTrackingData data;
  data.telemetryPositions = {{kPosition, 3, 7}};
  data.unitPositions = {{kUnit, kPosition}};
  ASSERT_TRUE(tracker_->StartCameraSystem(data));
  ASSERT_TRUE(sim_.WaitPrinted("preset 3 1")) << "homed at the connect";
  tracker_->SpeakerStarted(1, kUnit);
  ASSERT_TRUE(sim_.WaitPrinted("preset 3 7"));

  ASSERT_TRUE(sim_.Script({"hangup 300"}));
  const std::string told = "The camera line COM9 failed; Restart cameras opens it again";
  ASSERT_TRUE(test::Until([&] { return !Watched().empty() && log_.Count(4006) > 0; }));
  EXPECT_EQ(Watched(), std::vector<std::string>{told});
  EXPECT_EQ(log_.Count(4006), 1);
  EXPECT_EQ(log_.TextOf(4006).rfind("Telemetry camera line COM9 failed: ", 0), 0u) << log_.TextOf(4006);
  tracker_->SpeakerStopped(1);
  EXPECT_EQ(Watched(), std::vector<std::string>{told}) << "told once";

  sim_.ForgetPrinted();
  ASSERT_TRUE(Restart());
  EXPECT_EQ(notices_.back(), "");
  tracker_->SpeakerStarted(2, kUnit);
  EXPECT_TRUE(sim_.WaitPrinted("preset 3 7"));
  EXPECT_TRUE(active_.load());
  EXPECT_EQ(log_.Count(4006), 1);
}

}  // namespace
}  // namespace vandrel
