// Camera tracking as scenario tables: engine calls, stepped 100 ms ticks and
// the vote moves against links that record every drive.

#include "camera/CameraTracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/camera/FakeTrackingLinks.h"

namespace vandrel {
namespace {

using test::FakeTrackingLinks;
using test::TestPan;

// "N:12 V:1 1:12" - position (N neutral, V vote, or a number) : the cameras
// that have it programmed.
CameraTrackingData Positions(const std::string& text) {
  CameraTrackingData data;
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    const std::size_t colon = item.find(':');
    const std::string name = item.substr(0, colon);
    // A name other than N or V must be a number; std::stoi throws on anything else and the test
    // fails.
    const unsigned position = name == "N"   ? CAMERA_POSITION_NEUTRAL
                              : name == "V" ? CAMERA_POSITION_VOTE
                                            : static_cast<unsigned>(std::stoi(name));
    // The entry is created even when no camera follows the colon, so "2:" makes a position that
    // exists but has no camera programmed.
    viscapreset& p = data.presetPositions[position];
    for (char c : item.substr(colon + 1)) {
      const int camera = c - '0';
      viscapreset::camera& cam = p.cameras[static_cast<std::size_t>(camera - 1)];
      cam.programmed = true;
      // Pan is made from position and camera while tilt and zoom are the same everywhere, so pan
      // is what tells two drives apart.
      cam.pan = TestPan(position, camera);
      cam.tilt = 7;
      cam.zoom = 500;
    }
  }
  // Units 1001 to 1009 stand at positions 1 to 9 whether or not the text names them. Unit 1005 can
  // thus point at a position without presets, while unit 999 has no position at all.
  for (std::uint32_t unit = 1001; unit <= 1009; ++unit) data.unitPositions[unit] = unit - 1000;
  return data;
}

// Writes one word per camera: F is free, A1:40 aims for channel 1 with 40 ticks left to be heard,
// O2 is on channel 2's speaker, R:30 returns to neutral in 30 ticks. "O1 R:30" is camera 1 on a
// speaker and camera 2 on its way back.
std::string SlotText(const CameraTracker& tracker, int cameras) {
  const auto cameraSlots = tracker.CameraSlots();
  std::string text;
  for (int n = 0; n < cameras; ++n) {
    const camera_slot& s = cameraSlots[static_cast<std::size_t>(n)];
    std::string one;
    switch (s.state) {
      case CAMERA_SLOT_FREE: one = "F"; break;
      case CAMERA_SLOT_AIMING: one = "A" + std::to_string(s.channel) + ":" + std::to_string(s.ticks); break;
      case CAMERA_SLOT_ON_SPEAKER: one = "O" + std::to_string(s.channel); break;
      case CAMERA_SLOT_RETURNING: one = "R:" + std::to_string(s.ticks); break;
      default: one = "?";
    }
    text += (text.empty() ? "" : " ") + one;
  }
  return text;
}

struct Step {
  std::string op;        // aim c u | heard c u | stop c | tick n | service | vote | endvote
  // Written as camera>position, so "1>3 2>N" is camera 1 to position 3, then camera 2 to neutral.
  // An empty text is checked too and means that the step must drive nothing.
  std::string drives;    // the drives the step makes, in order
  std::string slotText;  // the slots afterwards ("" = not checked)
};

// The tables fill these fields by position, so a new field belongs at the end or every row has to
// change.
struct Scenario {
  std::string name;
  int mode = VISCA_CAMERA_MODE_EXCLUSIVE;
  // Counted in seconds, while the slots count ticks of 100 ms: 3 shows up as R:30 and 1 as R:10.
  int timeout = 3;
  int cameras = 2;
  std::string positions;
  std::string startDrives;
  std::vector<Step> steps;
};

class Rig {
 public:
  explicit Rig(int cameras) {
    links.cameras = cameras;
    CameraTrackerSetup setup;
    setup.links = &links;
    setup.trackingActive = &active;
    // The scenarios need every tick to come from Run and no real time to pass; a pause or a timer
    // running beside them would shift the counts they expect.
    setup.pause = [](int) {};
    setup.timerIntervalMs = 0;
    setup.showStartFailure = [this] { ++failures; };
    tracker = std::make_unique<CameraTracker>(setup);
  }
  void Settings(int mode, int timeout, const std::string& brand = "VISCA", const std::string& type = "Generic") {
    CameraSystemSettings s;
    s.brand = brand;
    s.type = type;
    s.mode = mode;
    s.neutralTimeout = timeout;
    tracker->SetSettings(s);
  }
  void Run(const std::string& op) {
    std::istringstream in(op);
    std::string verb;
    // Operands that a step leaves out stay 0, so "stop 1" and "vote" parse with the same line.
    int a = 0;
    std::uint32_t b = 0;
    in >> verb >> a >> b;
    if (verb == "aim") {
      tracker->AimCameraAtUnit(a, b);
    } else if (verb == "heard") {
      tracker->SpeakerStarted(a, b);
    } else if (verb == "stop") {
      tracker->SpeakerStopped(a);
    } else if (verb == "tick") {
      // The main thread's timer, and the engine's pass after it.
      for (int i = 0; i < a; ++i) tracker->TrackingTimerTick();
      // One pass follows the whole run of ticks, so the drives caused by slots that ran out are
      // recorded within the same step.
      tracker->ServiceCameras();
    } else if (verb == "service") {
      tracker->ServiceCameras();
    } else if (verb == "vote") {
      // The flag falls first so that the engine begins no new tracking call; then the tracker
      // suspends, and only then do the cameras move to the vote position.
      active = false;
      tracker->SuspendTracking();
      tracker->MoveAllCamerasToVotePosition();
    } else if (verb == "endvote") {
      // The reverse of the vote step: the cameras go to neutral, the tracker accepts speakers
      // again, and the flag that lets the engine call it rises last.
      tracker->MoveAllCamerasToNeutral();
      tracker->ResumeTracking();
      active = true;
    } else {
      ADD_FAILURE() << "unknown step " << op;
    }
  }

  // The tracker holds pointers to links and active, and its failure callback uses failures.
  // Members are destroyed in reverse order, so the tracker must stay declared last.
  FakeTrackingLinks links;
  std::atomic<bool> active{false};
  int failures = 0;
  std::unique_ptr<CameraTracker> tracker;
};

// A failed ASSERT leaves only this function, so the remaining scenarios of the table still run,
// each on a fresh rig.
void RunScenario(const Scenario& sc) {
  SCOPED_TRACE(sc.name);
  Rig rig(sc.cameras);
  rig.Settings(sc.mode, sc.timeout);
  ASSERT_TRUE(rig.tracker->StartCameraSystem(Positions(sc.positions)));
  EXPECT_TRUE(rig.active.load());
  // The 2 is the default port, which Settings leaves alone. Take also empties the record, so each
  // step below is compared with its own drives only.
  EXPECT_EQ(rig.links.record.Take(), "open 2 bus" + (sc.startDrives.empty() ? "" : " " + sc.startDrives));
  for (std::size_t i = 0; i < sc.steps.size(); ++i) {
    const Step& step = sc.steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.op);
    rig.Run(step.op);
    EXPECT_EQ(rig.links.record.Take(), step.drives);
    if (!step.slotText.empty()) {
      EXPECT_EQ(SlotText(*rig.tracker, sc.cameras), step.slotText);
    }
  }
}

const std::string kBoth = "N:12 1:12 2:12 3:12";

TEST(CameraTracker, ThreeSpeakersTwoCamerasInEachMode) {
  // Both cameras end up on heard speakers, which leaves the third speaker's fate to the mode
  // alone.
  const std::vector<Step> firstTwo = {
      {"aim 1 1001", "1>1", "A1:40 F"},
      {"heard 1 1001", "", "O1 F"},
      {"aim 2 1002", "2>2", "O1 A2:40"},
      {"heard 2 1002", "", "O1 O2"},
  };
  auto with = [&](std::vector<Step> more) {
    std::vector<Step> steps = firstTwo;
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  };
  // Exclusive forgets the third speaker, even after camera 1 is back at neutral. Maximize queues
  // him, and on "stop 1" camera 1 goes straight to him: the slot reads O3, without a new 40-tick
  // window. Most recent takes camera 1, the one heard first, although its speaker has not stopped;
  // when that speaker asks again, he gets camera 2, which is returning at R:30.
  const std::vector<Scenario> scenarios = {
      {"exclusive: the third speaker gets none, not even later", VISCA_CAMERA_MODE_EXCLUSIVE, 3, 2, kBoth, "1>N 2>N",
       with({{"aim 3 1003", "", "O1 O2"},
             {"heard 3 1003", "", "O1 O2"},
             {"stop 1", "", "R:30 O2"},
             {"tick 29", "", "R:1 O2"},
             {"tick 1", "1>N", "F O2"},
             {"tick 50", "", "F O2"}})},
      {"maximize: the third is served as soon as one stops", VISCA_CAMERA_MODE_MAXIMIZE, 3, 2, kBoth, "1>N 2>N",
       with({{"aim 3 1003", "", "O1 O2"},
             {"stop 1", "1>3", "O3 O2"},
             {"stop 3", "", "R:30 O2"},
             {"tick 30", "1>N", "F O2"}})},
      {"maximize: a waiting speaker who stops leaves the queue", VISCA_CAMERA_MODE_MAXIMIZE, 3, 2, kBoth, "1>N 2>N",
       with({{"aim 3 1003", "", "O1 O2"}, {"stop 3", "", "O1 O2"}, {"stop 1", "", "R:30 O2"}})},
      {"most recent: the third takes the camera heard first", VISCA_CAMERA_MODE_MOST_RECENT, 3, 2, kBoth, "1>N 2>N",
       with({{"aim 3 1003", "1>3", "A3:40 O2"},
             {"heard 3 1003", "", "O3 O2"},
             {"stop 2", "", "O3 R:30"},
             {"aim 1 1001", "2>1", "O3 A1:40"}})},
  };
  for (const Scenario& sc : scenarios) RunScenario(sc);
}

TEST(CameraTracker, MostRecentKeepsTheOrderOfCamerasInUse) {
  Rig rig(2);
  rig.Settings(VISCA_CAMERA_MODE_MOST_RECENT, 3);
  ASSERT_TRUE(rig.tracker->StartCameraSystem(Positions(kBoth)));
  for (const char* op : {"aim 1 1001", "heard 1 1001", "aim 2 1002", "heard 2 1002"}) rig.Run(op);
  // The list runs from the camera heard longest ago to the latest, and its front is the one most
  // recent mode takes next.
  EXPECT_EQ(rig.tracker->CamerasInUse(), (std::list<int>{1, 2}));
  rig.Run("aim 3 1003");
  // Camera 1 has been taken for the third speaker but is only aiming, and an aiming camera is not
  // in the list.
  EXPECT_EQ(rig.tracker->CamerasInUse(), (std::list<int>{2}));
  rig.Run("heard 3 1003");
  // Once heard, camera 1 joins at the back, so camera 2 would now be the next to be taken.
  EXPECT_EQ(rig.tracker->CamerasInUse(), (std::list<int>{2, 1}));
  rig.Run("stop 3");
  EXPECT_EQ(rig.tracker->CamerasInUse(), (std::list<int>{2}));
}

// An aim lasts 40 ticks: after 39 the slot reads A1:1, and the 40th sends the camera to neutral,
// after which hearing the speaker no longer brings it back. With a queue, the same expiry drives
// camera 1 to position 3 for the waiting speaker, and camera 2, with nobody left to serve, goes to
// neutral.
TEST(CameraTracker, TimersAimWindowAndNeutral) {
  // In the service pass case, speaker 3 waits but only camera 2 has his position. Camera 1 is
  // released at R:0, with no delay, yet cannot show him and stays put while he waits. "stop 2"
  // hands him camera 2, and his own stop leaves "R:0 R:30". With the queue empty, the next step
  // sends both cameras to neutral. Without a neutral preset, a camera's slot is still freed when
  // its time is up, just without a drive.
  const std::vector<Scenario> scenarios = {
      {"a time-out of 0 sends the camera to neutral within the stop",
       VISCA_CAMERA_MODE_EXCLUSIVE,
       0,
       2,
       kBoth,
       "1>N 2>N",
       {{"aim 1 1001", "1>1", "A1:40 F"}, {"heard 1 1001", "", "O1 F"}, {"stop 1", "1>N", "F F"}}},
      {"a speaker not heard within 40 ticks loses the camera",
       VISCA_CAMERA_MODE_EXCLUSIVE,
       3,
       2,
       kBoth,
       "1>N 2>N",
       {{"aim 1 1001", "1>1", "A1:40 F"},
        {"tick 39", "", "A1:1 F"},
        {"tick 1", "1>N", "F F"},
        {"heard 1 1001", "", "F F"}}},
      {"an expired aim goes to the oldest waiting speaker",
       VISCA_CAMERA_MODE_MAXIMIZE,
       3,
       2,
       kBoth,
       "1>N 2>N",
       {{"aim 1 1001", "1>1", "A1:40 F"},
        {"aim 2 1002", "2>2", "A1:40 A2:40"},
        {"aim 3 1003", "", "A1:40 A2:40"},
        {"tick 40", "1>3 2>N", "O3 F"}}},
      {"a camera released for a waiting speaker it cannot show waits for the next service pass",
       VISCA_CAMERA_MODE_MAXIMIZE,
       3,
       2,
       "N:12 1:1 2:2 3:2",
       "1>N 2>N",
       {{"aim 1 1001", "1>1", "A1:40 F"},
        {"heard 1 1001", "", "O1 F"},
        {"aim 2 1002", "2>2", "O1 A2:40"},
        {"heard 2 1002", "", "O1 O2"},
        {"aim 3 1003", "", "O1 O2"},
        {"stop 1", "", "R:0 O2"},
        {"service", "", "R:0 O2"},
        {"stop 2", "2>3", "R:0 O3"},
        {"stop 3", "", "R:0 R:30"},
        {"tick 30", "1>N 2>N", "F F"}}},
      {"a camera without neutral stays where it is, its slot freed",
       VISCA_CAMERA_MODE_EXCLUSIVE,
       0,
       2,
       "N:2 1:12",
       "2>N",
       {{"aim 1 1001", "1>1", "A1:40 F"}, {"heard 1 1001", "", "O1 F"}, {"stop 1", "", "F F"}}},
      {"no neutral position at all",
       VISCA_CAMERA_MODE_EXCLUSIVE,
       1,
       2,
       "1:12",
       "",
       {{"aim 1 1001", "1>1", "A1:40 F"}, {"stop 1", "", "R:10 F"}, {"tick 10", "", "F F"}}},
      {"units and positions without a camera are ignored",
       VISCA_CAMERA_MODE_EXCLUSIVE,
       3,
       2,
       "N:12 1:12 2:",
       "1>N 2>N",
       {{"aim 1 1002", "", "F F"},
        {"aim 1 1005", "", "F F"},
        {"aim 1 999", "", "F F"},
        {"heard 1 1002", "", "F F"},
        {"stop 1", "", "F F"}}},
      {"a camera above the bus count is never used",
       VISCA_CAMERA_MODE_EXCLUSIVE,
       3,
       1,
       "N:12 1:2",
       "1>N",
       {{"aim 1 1001", "", "F"}}},
  };
  for (const Scenario& sc : scenarios) RunScenario(sc);
}

TEST(CameraTracker, VoteModeMovesAndSuspends) {
  // Camera 2 has no vote preset and so goes to neutral, and the aim that was running is dropped,
  // not resumed. Aims and speakers during the vote leave no trace; after it, channel 2 has to ask
  // again. If no camera has a vote position, the vote moves nothing, but its end still sends both
  // cameras to neutral.
  const std::vector<Scenario> scenarios = {
      {"vote position on camera 1: camera 2 goes to neutral",
       VISCA_CAMERA_MODE_EXCLUSIVE,
       3,
       2,
       "N:12 V:1 1:12",
       "1>N 2>N",
       {{"aim 1 1001", "1>1", "A1:40 F"},
        {"vote", "1>V 2>N", "F F"},
        {"aim 2 1001", "", "F F"},
        {"heard 2 1001", "", "F F"},
        {"tick 40", "", "F F"},
        {"endvote", "1>N 2>N", "F F"},
        {"aim 2 1001", "1>1", "A2:40 F"}}},
      {"without a vote position no camera moves",
       VISCA_CAMERA_MODE_EXCLUSIVE,
       3,
       2,
       kBoth,
       "1>N 2>N",
       {{"vote", "", "F F"}, {"endvote", "1>N 2>N", "F F"}}},
  };
  for (const Scenario& sc : scenarios) RunScenario(sc);
}

TEST(CameraTracker, DrivesUseTheWindowsSpeedsAtTheMomentOfUse) {
  Rig rig(1);
  rig.Settings(VISCA_CAMERA_MODE_EXCLUSIVE, 3);
  ASSERT_TRUE(rig.tracker->StartCameraSystem(Positions("1:1")));
  rig.Run("aim 1 1001");
  EXPECT_EQ(rig.links.lastVISCA->Speeds(), "9/7");
  // Settings are changed on a copy while the system runs. The next drive must use them without a
  // restart.
  CameraSystemSettings s = rig.tracker->Settings();
  s.panSpeed = 30;  // limited to 18
  s.tiltSpeed = 0;  // limited to 1
  rig.tracker->SetSettings(s);
  // The slot has to be free again before the second aim makes a new drive. Position N is not
  // programmed here, so the 30 ticks free it without one.
  rig.Run("stop 1");
  rig.Run("tick 30");
  rig.Run("aim 1 1001");
  EXPECT_EQ(rig.links.lastVISCA->Speeds(), "18/1");
}

TEST(CameraTracker, SettingsAreLimitedToTheirRanges) {
  struct Case {
    CameraSystemSettings in;
    int port, pan, tilt, mode, timeout;
  };
  auto settings = [](int port, int pan, int tilt, int mode, int timeout) {
    CameraSystemSettings s;
    s.port = port;
    s.panSpeed = pan;
    s.tiltSpeed = tilt;
    s.mode = mode;
    s.neutralTimeout = timeout;
    return s;
  };
  // Ports are held to 1..32, pan speed to 1..18, tilt speed to 1..14 and the time-out to 0..10;
  // the last row shows that the upper limits themselves pass. The mode is not moved to the nearest
  // value: 5 becomes -1, as does anything outside 0..2.
  const std::vector<Case> cases = {
      {settings(2, 9, 7, 0, 3), 2, 9, 7, 0, 3},
      {settings(0, 0, 0, -1, -1), 1, 1, 1, -1, 0},
      {settings(40, 30, 30, 5, 11), 32, 18, 14, -1, 10},
      {settings(32, 18, 14, 2, 10), 32, 18, 14, 2, 10},
  };
  for (const Case& c : cases) {
    const CameraSystemSettings l = c.in.Limited();
    EXPECT_EQ(l.port, c.port);
    EXPECT_EQ(l.panSpeed, c.pan);
    EXPECT_EQ(l.tiltSpeed, c.tilt);
    EXPECT_EQ(l.mode, c.mode);
    EXPECT_EQ(l.neutralTimeout, c.timeout);
  }
  // A mode outside the three serves as exclusive: the third speaker gets nothing.
  Rig rig(1);
  rig.Settings(5, 3);
  ASSERT_TRUE(rig.tracker->StartCameraSystem(Positions("1:1 2:1")));
  // Drops what the start recorded, so that the check below sees the drives of the aims alone.
  rig.links.record.Take();
  for (const char* op : {"aim 1 1001", "heard 1 1001", "aim 2 1002"}) rig.Run(op);
  EXPECT_EQ(rig.links.record.Take(), "1>1");
  // The missing drive alone would also fit maximize, which queues the speaker. The empty queue
  // shows that it is exclusive.
  EXPECT_TRUE(rig.tracker->WaitingSpeakers().empty());
}

TEST(CameraTracker, StartAndStopOfTheSelectedSystem) {
  struct Case {
    std::string brand, type;
    bool opens;
    int connect;
    bool result;
    std::string calls;
    int failures;
    bool active;
  };
  // An unknown or empty selection is no failure: the start returns true, opens nothing and leaves
  // tracking off. A VISCA port that fails stops after "open 2", before the bus start. For the
  // telemetry receiver a connect result of 1 is success and 2 a failure. Both failures return
  // false and are shown once.
  const std::vector<Case> cases = {
      {"", "", true, 1, true, "", 0, false},
      {"BBV", "Other", true, 1, true, "", 0, false},
      {"Acme", "Generic", true, 1, true, "", 0, false},
      {"VISCA", "Generic", true, 1, true, "open 2 bus 1>N 2>N", 0, true},
      {"VISCA", "Generic", false, 1, false, "open 2", 1, false},
      {"BBV", "Tx1500", true, 1, true, "port 2 41100", 0, true},
      {"BBV", "Tx1500", true, 2, false, "port 2 41100", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brand + "/" + c.type + (c.opens ? "" : " port fails") + " connect " + std::to_string(c.connect));
    Rig rig(2);
    rig.links.opens = c.opens;
    rig.links.connectResult = c.connect;
    rig.Settings(0, 3, c.brand, c.type);
    EXPECT_EQ(rig.tracker->StartCameraSystem(Positions(kBoth)), c.result);
    EXPECT_EQ(rig.links.record.Take(), c.calls);
    EXPECT_EQ(rig.failures, c.failures);
    EXPECT_EQ(rig.active.load(), c.active);
    // A failed start has freed its link; a running one holds exactly one.
    EXPECT_EQ(rig.links.record.linksAlive.load(), c.active ? 1 : 0);
    EXPECT_EQ(rig.tracker->TrackingSuspended(), !c.active);
    // Runs after failed and idle starts as well, where it has no link to free and must leave the
    // count at 0.
    rig.tracker->StopCameraSystem();
    EXPECT_FALSE(rig.active.load());
    EXPECT_EQ(rig.links.record.linksAlive.load(), 0);
    if (c.active) {
      // The VISCA cameras are sent to neutral while the link is still open; closing first would
      // leave them where they stood.
      EXPECT_EQ(rig.links.record.Take(), c.brand == "VISCA" ? "1>N 2>N close" : "disconnect");
    }
  }
}

TEST(CameraTracker, TelemetryFollowsTheHeardSpeaker) {
  Rig rig(0);
  rig.Settings(0, 3, "BBV", "Tx1500");
  CameraTrackingData data;
  // Each row is position, camera, preset. Positions 1 and 2 share camera 5 so that one speaker can
  // take it from another, and unit 1009 below points at position 9, which has no row.
  data.telemetryPositions = {{1, 5, 2}, {2, 5, 3}, {3, 6, 2}, {4, 200, 2}};
  data.unitPositions = {{1001, 1}, {1002, 2}, {1003, 3}, {1004, 4}, {1009, 9}};
  ASSERT_TRUE(rig.tracker->StartCameraSystem(data));
  rig.links.record.Take();
  // When channel 2 is heard, it takes camera 5 from channel 1. "stop 1" therefore sends nothing,
  // and "stop 2" homes the camera once, a second stop doing nothing more. Channels 0 and 4 lie
  // outside 1 to 3 and are ignored.
  const std::vector<Step> steps = {
      {"aim 1 1001", "", ""},  // the floor alone moves no telemetry camera
      {"heard 1 1001", "goto 1", ""},
      {"heard 2 1002", "goto 2", ""},  // the same camera 5: channel 1 no longer holds it
      {"stop 1", "", ""},
      {"stop 2", "home 2", ""},
      {"stop 2", "", ""},
      {"heard 3 1003", "goto 3", ""},
      {"heard 1 1004", "", ""},  // a row the link refused
      {"heard 1 1009", "", ""},  // a position without a row
      {"heard 0 1001", "", ""},
      {"heard 4 1001", "", ""},
      {"stop 4", "", ""},
      {"stop 3", "home 3", ""},
      {"vote", "", ""},
      {"heard 1 1001", "", ""},  // suspended
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.op);
    rig.Run(step.op);
    EXPECT_EQ(rig.links.record.Take(), step.drives);
  }
  rig.Run("endvote");
  rig.Run("heard 1 1001");
  // The same call was ignored during the vote, so the selection shows that tracking has resumed.
  // Channel 1 holds camera 5 through position 1.
  EXPECT_EQ(rig.tracker->TX1500ChannelSelection(1).camera, 5);
  EXPECT_EQ(rig.tracker->TX1500ChannelSelection(1).position, 1u);
}

TEST(CameraTracker, ATickDuringAnEngineDriveIsKeptForLaterNotWaitedFor) {
  Rig rig(1);
  rig.links.driveDelayUs = 100000;  // each drive holds the engine call 0.1 s
  rig.Settings(VISCA_CAMERA_MODE_EXCLUSIVE, 3);
  ASSERT_TRUE(rig.tracker->StartCameraSystem(Positions("1:1")));
  std::thread engine([&] { rig.tracker->AimCameraAtUnit(1, 1001); });
  while (rig.links.record.insideDrive.load() == 0) std::this_thread::yield();
  // Timed only once the drive is under way, so the ticks really meet a busy tracker. The bound of
  // 50 ms is half the drive's 100 ms: a tick that waited for it would normally exceed this.
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) rig.tracker->TrackingTimerTick();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50)) << "the ticks did not wait";
  engine.join();
  // The three ticks are kept but not yet counted, and reading the slots does not apply them.
  EXPECT_EQ(SlotText(*rig.tracker, 1), "A1:40");
  // The next tick that finds the tracker free counts the kept ones with its own: 40 - 3 - 1 = 36.
  rig.tracker->TrackingTimerTick();  // the three kept and this one
  EXPECT_EQ(SlotText(*rig.tracker, 1), "A1:36");
}

TEST(CameraTracker, StopFreesTheLinkOnlyOnceNoEngineCallIsInsideIt) {
  // The outcome depends on where the stop meets the engine thread, so several rounds give it
  // different moments to hit.
  for (int round = 0; round < 10; ++round) {
    Rig rig(2);
    rig.links.driveDelayUs = 200;
    // With a time-out of 0, each stop of a followed speaker drives to neutral at once, which keeps
    // the engine thread inside the link much of the time.
    rig.Settings(VISCA_CAMERA_MODE_MOST_RECENT, 0);
    ASSERT_TRUE(rig.tracker->StartCameraSystem(Positions(kBoth)));
    std::atomic<bool> go{true};
    std::thread engine([&] {
      std::uint32_t unit = 1001;
      while (go) {
        // The engine tests the flag before each call, as its pass does.
        std::this_thread::yield();
        if (!rig.active) continue;
        // Gives each unit its own channel: 1001 gets 3, 1002 gets 1 and 1003 gets 2.
        const int channel = static_cast<int>(unit % 3) + 1;
        rig.tracker->AimCameraAtUnit(channel, unit);
        rig.tracker->SpeakerStarted(channel, unit);
        rig.tracker->SpeakerStopped(channel);
        rig.tracker->ServiceCameras();
        unit = unit == 1003 ? 1001 : unit + 1;
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    rig.tracker->StopCameraSystem();
    EXPECT_EQ(rig.links.record.linksAlive.load(), 0);
    // The engine thread keeps running a little after the stop, so that a call reaching the closed
    // link would still be recorded.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The thread uses the rig, so it must have ended before the rig goes at the end of the round.
    go = false;
    engine.join();
    EXPECT_FALSE(rig.links.record.callAfterClose.load());
  }
}

}  // namespace
}  // namespace vandrel
