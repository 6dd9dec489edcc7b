// The engine's composition root: it starts and stops the port, the link, the
// call queue and the engine over the port in memory and against the
// simulated central unit, stops in the middle of an exchange, undoes a start
// that fails half-way, and stops once however often it is asked.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/ConferenceCore.h"
#include "engine/EngineNames.h"
#include "platform/os/MainThread.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using test::EngineRig;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  return WaitProcessingEvents(done, nullptr, bound) == WaitResult::Done;
}

// A frame the engine sends to the central unit as a whole (address 0).
bool IsPoll(const std::vector<std::uint8_t>& frame) {
  return frame.size() >= 7 && (frame[5] == CU_CMD_STATUS || frame[5] == CU_CMD_NEXT_REQUEST);
}

TEST(ConferenceCoreTest, StartsStopsAndStartsAgainOverThePortInMemory) {
  EngineRig rig;
  test::FakeLinkPort& port = rig.Port();
  ASSERT_TRUE(rig.StartCore().Ok());
  ConferenceCore& core = rig.Core();
  EXPECT_TRUE(core.Running());
  EXPECT_FALSE(core.Engine().EngineSuspended());
  EXPECT_TRUE(core.Engine().TablesOpen());
  EXPECT_TRUE(core.Link().PortStarted());
  EXPECT_EQ(port.transmitPurges, 0);

  core.Stop();
  EXPECT_FALSE(core.Running());
  // The link stopped its port service: both directions purged once.
  EXPECT_EQ(port.transmitPurges, 1);
  EXPECT_EQ(port.receivePurges, 1);
  core.Stop();  // a second stop finds nothing to do
  EXPECT_FALSE(core.Running());
  EXPECT_EQ(port.transmitPurges, 1);

  // The same core starts again from its set-up, and its engine works.
  ASSERT_TRUE(core.Start().Ok());
  core.Engine().Activate();
  EXPECT_TRUE(WaitUntil([&] { return !port.Written().empty(); }, 5s));
  EXPECT_TRUE(IsPoll(port.Written()));
  // A second start while running is refused and changes nothing.
  const ConferenceCoreStatus again = core.Start();
  EXPECT_EQ(again.error, ConferenceCoreError::AlreadyRunning);
  EXPECT_TRUE(core.Running());
  EXPECT_TRUE(core.Engine().Active());
}

TEST(ConferenceCoreTest, StopInTheMiddleOfAnExchangeEndsEverything) {
  // The port in memory never answers: once the first poll is written the
  // engine is waiting for its reply.
  EngineRig rig;
  test::FakeLinkPort& port = rig.Port();
  ASSERT_TRUE(rig.StartCore().Ok());
  rig.Engine().Activate();
  ASSERT_TRUE(WaitUntil([&] { return !port.Written().empty(); }, 5s));

  const auto start = std::chrono::steady_clock::now();
  rig.Core().Stop();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(rig.Core().Running());
  // The pass under way finishes its exchanges, each ending at the reply
  // timeout at the latest; the stop never hangs.
  EXPECT_LT(took, 6s);
  EXPECT_EQ(port.transmitPurges, 1);
  // Nothing is written once the core has stopped: the link's thread is gone.
  const std::size_t written = port.Written().size();
  WaitUntil([] { return false; }, 300ms);
  EXPECT_EQ(port.Written().size(), written);
}

TEST(ConferenceCoreTest, GoingOutOfScopeStopsARunningCore) {
  test::FakeLinkPort port;
  test::RecordingHost host;
  {
    ConferenceCoreSetup setup;
    setup.linkPort = &port;
    setup.host = &host;
    setup.dataRoot = test::MakeEngineDataRoot();
    ConferenceCore core(setup);
    ASSERT_TRUE(core.Start().Ok());
    core.Engine().Activate();
    ASSERT_TRUE(WaitUntil([&] { return !port.Written().empty(); }, 5s));
  }
  EXPECT_EQ(port.transmitPurges, 1);
  const std::size_t written = port.Written().size();
  WaitUntil([] { return false; }, 300ms);
  EXPECT_EQ(port.Written().size(), written);
}

TEST(ConferenceCoreTest, AStartThatFailsNamesItsStepAndLeavesNothingRunning) {
  test::RecordingHost host;
  SerialPort serial;
  test::FakeLinkPort closedPort;
  closedPort.open = false;
  test::FakeLinkPort openPort;
  const std::filesystem::path noTables = test::MakeTempFolder("empty");
  struct Case {
    const char* what;
    std::function<void(ConferenceCoreSetup&)> change;
    ConferenceCoreError error;
  };
  const Case cases[] = {
      {"no host", [&](ConferenceCoreSetup& s) { s.host = nullptr; }, ConferenceCoreError::NoHost},
      {"a device that does not exist",
       [&](ConferenceCoreSetup& s) {
         s.linkPort = nullptr;
         s.portDevice = (noTables / "no-such-tty").string();
         s.serialPort = &serial;
       },
       ConferenceCoreError::PortNotOpened},
      {"a port in memory that is not open", [&](ConferenceCoreSetup& s) { s.linkPort = &closedPort; },
       ConferenceCoreError::PortNotOpened},
      {"no work tables", [&](ConferenceCoreSetup& s) { s.dataRoot = noTables; }, ConferenceCoreError::TablesNotOpened},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConferenceCoreSetup setup;
    setup.linkPort = &openPort;
    setup.host = &host;
    setup.dataRoot = test::MakeEngineDataRoot();
    c.change(setup);
    ConferenceCore core(setup);
    const ConferenceCoreStatus status = core.Start();
    EXPECT_EQ(status.error, c.error) << ConferenceCoreErrorName(status.error);
    EXPECT_FALSE(status.detail.empty());
    EXPECT_FALSE(core.Running());
    EXPECT_FALSE(serial.IsOpen());
    core.Stop();
  }
  // Only the start that got as far as the link started it, and stopped it again.
  EXPECT_EQ(openPort.transmitPurges, 1);
  EXPECT_TRUE(openPort.Written().empty());
  EXPECT_EQ(closedPort.transmitPurges, 0);
}

TEST(ConferenceCoreTest, RunsAgainstTheSimulatorAndLetsGoOfTheLine) {
  EngineRig rig;
  std::string error;
  ASSERT_TRUE(rig.StartSimulator({}, error)) << error;
  // A start that fails on the work tables closes the port it opened.
  rig.Setup().dataRoot = test::MakeTempFolder("empty");
  const ConferenceCoreStatus failed = rig.StartCore();
  EXPECT_EQ(failed.error, ConferenceCoreError::TablesNotOpened);
  // The table that failed is named, with the table layer's reason.
  EXPECT_EQ(failed.detail.rfind((rig.Setup().dataRoot / kSpeakerListFile).string() + ": ", 0), 0u) << failed.detail;
  EXPECT_FALSE(rig.SimulatorPort().IsOpen());

  rig.Setup().dataRoot = rig.DataRoot();
  const ConferenceCoreStatus started = rig.StartCore();
  ASSERT_TRUE(started.Ok()) << started.detail;
  EXPECT_TRUE(rig.SimulatorPort().IsOpen());
  rig.Engine().Activate();
  auto polls = [&] {
    std::size_t n = 0;
    for (const test::LoggedFrame& f : rig.FramesReceived())
      if (f.Code() == CU_CMD_STATUS) ++n;
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] { return polls() >= 2; }, 5s));

  rig.Core().Stop();
  EXPECT_FALSE(rig.SimulatorPort().IsOpen());
  const std::size_t received = rig.FramesReceived().size();
  WaitUntil([] { return false; }, 700ms);
  EXPECT_EQ(rig.FramesReceived().size(), received);
  EXPECT_TRUE(rig.Simulator().Running());

  // Started again on the same line, the engine polls again; the rig's end
  // stops the running core before the simulator.
  ASSERT_TRUE(rig.Core().Start().Ok());
  rig.Engine().Activate();
  const std::size_t before = polls();
  EXPECT_TRUE(WaitUntil([&] { return polls() > before; }, 5s));
}

}  // namespace
}  // namespace vandrel
