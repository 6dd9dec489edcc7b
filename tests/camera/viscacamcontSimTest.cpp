// The VISCA link against the simulated camera chain on a pseudo-terminal,
// with the link's ticks stepped: the bus start, the commands as the chain
// receives and carries them out, the chain's faults, a held port, a chain
// that goes away.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camera/viscacamcont.h"
#include "engine/AppMessages.h"
#include "engine/vclsynch.h"
#include "tests/camera/CameraSimProcess.h"
#include "tests/camera/CameraTestSupport.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::pair<int, int>>;

class ViscaSimTest : public ::testing::Test, protected test::VISCARig {
 protected:
  ~ViscaSimTest() override { link.reset(); }

  // Starts the chain and a link with its port open on it.
  void Open(const std::vector<std::string>& options) {
    std::string error;
    ASSERT_TRUE(sim.Start(options, error)) << error;
    link = std::make_unique<viscacamcont>(false, setup);
    link->SetPortDevice(sim.SlavePath());
    ASSERT_TRUE(link->OpenPort(true, true)) << link->LastPortError();
  }
  void OpenAndStart(const std::vector<std::string>& options) {
    Open(options);
    ASSERT_TRUE(link->InitializeBus());
    Settle();
    events.Clear();
    log.Clear();
  }
  void Settle() { ASSERT_TRUE(test::Settle(*link, calls)); }
  void Step(int count) { ASSERT_TRUE(test::StepTicks(ticks, count, *link, calls)); }
  bool Logged(int code) {
    return test::Until([&] { return log.Has(code); });
  }

  test::CameraSimProcess sim;
  std::unique_ptr<viscacamcont> link;
};

TEST_F(ViscaSimTest, TheBusStartFindsTheChainsCameras) {
  struct Row {
    std::vector<std::string> options;
    int cameras;
  } const rows[] = {
      {{"--cameras", "1"}, 1},
      {{"--cameras", "2"}, 2},
      {{"--cameras", "7"}, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options.back());
    link.reset();
    sim.Stop();
    log.Clear();
    ASSERT_NO_FATAL_FAILURE(Open(row.options));
    EXPECT_TRUE(link->InitializeBus());
    Settle();
    EXPECT_EQ(link->GetNumberOfCameras(), row.cameras);
    EXPECT_EQ(log.TextOf(4027), "VISCA Address Set received and number of cameras is " + std::to_string(row.cameras));
    EXPECT_EQ(sim.PacketsIn(),
              (std::vector<std::string>{"88 01 00 01 FF", "88 01 00 01 FF", "88 01 00 01 FF", "88 30 01 FF"}));
  }
}

TEST_F(ViscaSimTest, ASilentBusEndsTheStartBeforeAddressSet) {
  Open({"--fault", "silent"});
  std::atomic<int> result{-1};
  std::thread starter([&] { result = link->InitializeBus(); });
  ASSERT_TRUE(test::Until([&] { return log.Has(4003); }));
  Step(viscacamcont::kBusTicks);
  ASSERT_TRUE(test::Until([&] { return result.load() != -1; }));
  starter.join();
  Settle();
  EXPECT_EQ(result.load(), 0);
  EXPECT_TRUE(log.Has(4005, true));
  EXPECT_EQ(events.Take(), (Events{{0, 1}}));
  EXPECT_EQ(sim.PacketsIn(), std::vector<std::string>{"88 01 00 01 FF"});
  EXPECT_EQ(link->GetNumberOfCameras(), 0);
  EXPECT_FALSE(link->Home(1));
}

TEST_F(ViscaSimTest, ACountOutsideTheBusRangeIsNoAnswerToAddressSet) {
  // The chain takes a count fault at the first broadcast: the three IF_Clear
  // use it up before AddressSet gets it.
  for (const char* fault : {"count 15 x4", "count 0 x4"}) {
    SCOPED_TRACE(fault);
    link.reset();
    sim.Stop();
    log.Clear();
    events.Clear();
    ASSERT_NO_FATAL_FAILURE(Open({"--fault", fault}));
    std::atomic<int> result{-1};
    std::thread starter([&] { result = link->InitializeBus(); });
    ASSERT_TRUE(test::Until([&] { return log.Has(4004) && sim.PacketsIn().size() == 4; }));
    Step(viscacamcont::kBusTicks);
    ASSERT_TRUE(test::Until([&] { return result.load() != -1; }));
    starter.join();
    Settle();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(log.Has(4027));
    EXPECT_TRUE(log.Has(4005, true));
    EXPECT_EQ(link->GetNumberOfCameras(), 0);
  }
}

TEST_F(ViscaSimTest, TheCommandsMoveTheCamerasAtTheChain) {
  ASSERT_NO_FATAL_FAILURE(OpenAndStart({"--cameras", "2", "--move-ms", "10"}));
  struct Row {
    const char* what;
    std::function<bool(viscacamcont&)> call;
    const char* packet;
    const char* moved;  // what the chain prints, or "" for an inquiry
  } const rows[] = {
      {"absolute", [](viscacamcont& l) { return l.PanTiltDrive(1, true, 24, 20, -300, 45); },
       "81 01 06 02 18 14 0F 0E 0D 04 00 00 02 0D FF", "camera 1 zoom 0 pan -300 tilt 45"},
      {"relative", [](viscacamcont& l) { return l.PanTiltDrive(1, false, 1, 2, 10, -5); },
       "81 01 06 03 01 02 00 00 00 0A 0F 0F 0F 0B FF", "camera 1 zoom 0 pan -290 tilt 40"},
      {"zoom", [](viscacamcont& l) { return l.ZoomDirect(2, 0x1234); }, "82 01 04 47 01 02 03 04 FF",
       "camera 2 zoom 4660 pan 0 tilt 0"},
      {"home", [](viscacamcont& l) { return l.Home(1); }, "81 01 06 04 FF", "camera 1 zoom 0 pan 0 tilt 0"},
      {"zoom inquiry", [](viscacamcont& l) { return l.InquireZoomPosition(2); }, "82 09 04 47 FF", ""},
      {"pan-tilt inquiry", [](viscacamcont& l) { return l.InquirePanTiltPosition(1); }, "81 09 06 12 FF", ""},
  };
  std::size_t packets = sim.PacketsIn().size();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(row.call(*link));
    ASSERT_TRUE(test::Until([&] { return sim.PacketsIn().size() > packets; }));
    packets = sim.PacketsIn().size();
    EXPECT_EQ(sim.PacketsIn().back(), row.packet);
    if (*row.moved) {
      EXPECT_TRUE(sim.WaitPrinted(row.moved));
      EXPECT_TRUE(Logged(4019));
    } else {
      EXPECT_TRUE(Logged(4020));
    }
    log.Clear();
  }
  Settle();
  const visca_reply zoom = link->ReplySlot(VISCA_CMD_ZOOM_INQUIRY);
  EXPECT_EQ(zoom.camera, 2);
  ASSERT_EQ(zoom.length, 4);
  EXPECT_EQ((zoom.data[0] << 12) | (zoom.data[1] << 8) | (zoom.data[2] << 4) | zoom.data[3], 0x1234);
  EXPECT_EQ(link->ReplySlot(VISCA_CMD_PAN_TILT_INQUIRY).length, 8);
}

// Each row: a fault the chain applies to the next command for camera 1 (a
// home, or a zoom inquiry), the log codes that must follow and the events.
TEST_F(ViscaSimTest, TheChainsFaultsHaveTheirEffects) {
  struct Row {
    const char* fault;
    bool inquiry;
    std::vector<int> codes;  // in the order they must appear
    Events events;
    int ticks;          // stepped after the codes: 0 none
    int codeAfter;      // logged once the ticks have run
    bool stillEnabled;  // camera 1 at the end
  } const rows[] = {
      {"syntax 1", false, {4022}, {{9, 4}}, 0, 0, true},
      {"length 1", false, {4021}, {{9, 3}}, 0, 0, true},
      {"not-executable 1", true, {4023}, {{5, 5}}, 0, 0, true},
      {"no-socket 1", false, {4025}, {}, 0, 0, true},
      {"cancel 1", false, {4018, 4026}, {{3, 0}}, 0, 0, true},
      {"buffer-full 1", false, {4024}, {}, viscacamcont::kResendTicks, 4019, true},
      {"long-inquiry 1", true, {}, {}, viscacamcont::kAckTicks, 4009, false},
      {"no-completion 1", false, {4018}, {{3, 0}}, viscacamcont::kCompletionTicks, 4011, false},
      {"bad-socket 1", false, {4008}, {}, viscacamcont::kAckTicks, 4009, false},
      {"garbage 1", false, {4008, 4018, 4019}, {{3, 0}, {4, 257}}, 0, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    link.reset();
    sim.Stop();
    ASSERT_NO_FATAL_FAILURE(OpenAndStart({"--cameras", "2", "--move-ms", "10"}));
    ASSERT_TRUE(sim.Script({std::string("fault ") + row.fault}));
    ASSERT_TRUE(row.inquiry ? link->InquireZoomPosition(1) : link->Home(1));
    for (int code : row.codes) ASSERT_TRUE(Logged(code)) << code;
    Settle();
    if (row.ticks) {
      Step(row.ticks);
      ASSERT_TRUE(Logged(row.codeAfter)) << row.codeAfter;
      Settle();
    }
    std::vector<int> codes = log.Codes(4008, 4028);
    std::erase_if(codes, [](int c) { return c >= 4012 && c <= 4016; });
    Events got = events.Take();
    if (!row.ticks) {
      EXPECT_EQ(codes, row.codes);
      EXPECT_EQ(got, row.events);
    }
    EXPECT_EQ(link->CameraEnabled(1), row.stillEnabled);
    EXPECT_TRUE(link->CameraEnabled(2)) << "the other camera goes on";
  }
}

TEST_F(ViscaSimTest, AHeldPortIsRefusedInThisProcessAndAnother) {
  ASSERT_NO_FATAL_FAILURE(OpenAndStart({"--cameras", "1"}));
  viscacamcont second(false, setup);
  second.SetPortDevice(sim.SlavePath());
  EXPECT_FALSE(second.OpenPort(true, false));
  EXPECT_NE(second.LastPortError().find("in use"), std::string::npos) << second.LastPortError();
  const pid_t pid = ::fork();
  if (pid == 0) {
    SerialPort port;
    SerialLineSettings line;
    line.exclusive = true;
    ::_exit(port.OpenDevice(sim.SlavePath(), line) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 1) << "another process is refused too";
  ASSERT_TRUE(link->OpenPort(false, true));
  EXPECT_TRUE(second.OpenPort(true, false)) << "free again once closed";
  EXPECT_TRUE(second.OpenPort(false, false));
}

// A camera switched off misses its answer and is disabled: the log names
// every later command as refused, none as taken, until a bus start finds the
// camera on again and enables it.
TEST_F(ViscaSimTest, ACameraOffIsDisabledUntilABusStartFindsItAgain) {
  ASSERT_NO_FATAL_FAILURE(OpenAndStart({"--cameras", "2", "--move-ms", "10"}));
  ASSERT_TRUE(sim.Script({"camera 2 off"}));
  ASSERT_TRUE(link->PanTiltDrive(2, true, 9, 7, 400, 0));
  ASSERT_TRUE(test::Until([&] { return sim.PacketsIn().size() == 5; }));
  Step(viscacamcont::kAckTicks);
  ASSERT_TRUE(Logged(4009));
  EXPECT_EQ(log.TextOf(4009), "VISCA Command reponse timeout for camera 2 and is now disabled");
  EXPECT_EQ(link->DisabledCameras(), std::vector<int>{2});
  log.Clear();
  EXPECT_FALSE(link->PanTiltDrive(2, true, 9, 7, 400, 0));
  EXPECT_FALSE(link->ZoomDirect(2, 0));
  EXPECT_EQ(log.TextOf(4013),
            "VISCA Pan&Tilt absolute pan 400 tilt 0 camera 2 pan speed 9 tilt speed 7 refused because camera 2 is "
            "disabled");
  EXPECT_EQ(log.TextOf(4012), "VISCA Zoom to position 0 for camera 2 refused because camera 2 is disabled");
  EXPECT_TRUE(link->Home(1)) << "the other camera is served";

  ASSERT_TRUE(sim.Script({"camera 2 on"}));
  ASSERT_TRUE(link->InitializeBus());
  Settle();
  EXPECT_TRUE(link->DisabledCameras().empty());
  log.Clear();
  ASSERT_TRUE(link->PanTiltDrive(2, true, 9, 7, 400, 0));
  EXPECT_TRUE(sim.WaitPrinted("camera 2 zoom 0 pan 400 tilt 0"));
  EXPECT_EQ(log.TextOf(4013), "VISCA Pan&Tilt absolute pan 400 tilt 0 camera 2 pan speed 9 tilt speed 7");
}

// A line that hangs up (or a chain that goes away) is the line's failure,
// not the link's: logged once with the line, every command refused at once,
// and the port, closed and opened again on the line that came back, serves
// the chain after a bus start.
TEST_F(ViscaSimTest, AHungUpLineIsToldOnceAndServesAgainOnceOpenedAgain) {
  const std::string line = (test::MakeTempFolder("viscaline") / "camera-line").string();
  std::string error;
  ASSERT_TRUE(sim.Start({"--cameras", "2", "--move-ms", "10", "--link", line}, error)) << error;
  link = std::make_unique<viscacamcont>(false, setup);
  link->SetPortDevice(line);
  ASSERT_TRUE(link->OpenPort(true, true)) << link->LastPortError();
  ASSERT_TRUE(link->InitializeBus());
  Settle();
  log.Clear();

  ASSERT_TRUE(sim.Script({"hangup 300"}));
  ASSERT_TRUE(test::Until([&] { return link->LineFailed(); }));
  Settle();
  EXPECT_EQ(log.Count(4006), 1);
  EXPECT_EQ(log.TextOf(4006).rfind("VISCA Serial port " + line + " failed: ", 0), 0u) << log.TextOf(4006);
  EXPECT_TRUE(failures.Messages().empty()) << "the link's thread goes on";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(link->Home(1));
  EXPECT_FALSE(link->InitializeBus());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  Settle();
  EXPECT_EQ(log.Count(4006), 1) << "told once";

  ASSERT_TRUE(link->OpenPort(false, true));
  ASSERT_TRUE(test::Until([&] { return link->OpenPort(true, true); }, 5s)) << link->LastPortError();
  EXPECT_FALSE(link->LineFailed());
  ASSERT_TRUE(link->InitializeBus());
  EXPECT_EQ(link->GetNumberOfCameras(), 2);
  ASSERT_TRUE(link->Home(1));
  EXPECT_TRUE(sim.WaitPrinted("camera 1 zoom 0 pan 0 tilt 0"));

  // A chain that goes away for good fails the line the same way.
  log.Clear();
  sim.Kill();
  ASSERT_TRUE(test::Until([&] { return link->LineFailed(); }));
  Settle();
  EXPECT_EQ(log.Count(4006), 1);
  EXPECT_TRUE(failures.Messages().empty());
  EXPECT_TRUE(link->OpenPort(false, true));
}

}  // namespace
}  // namespace vandrel
