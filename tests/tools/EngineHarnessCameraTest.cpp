// The engine harness's camera and telemetry commands against peers on
// pseudo-terminals: a small VISCA chain answered by the test, and a telemetry
// receiver whose lines the test reads.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/PseudoTerminal.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"
#include "tests/tools/HarnessProcess.h"

namespace vandrel::test {
namespace {

using namespace std::chrono_literals;

// A peer on the master side of a pty: it keeps what arrives and, as a chain
// of two VISCA cameras, answers broadcasts, commands and inquiries.
class PtyPeer {
 public:
  // The thread starts in the body, once the members Run() uses are built, and not at all if the
  // pty failed to open, so tests assert Opened() first.
  explicit PtyPeer(bool answerVisca) : answer_(answerVisca) {
    opened_ = pty_.Open();
    if (opened_) thread_ = std::thread([this] { Run(); });
  }
  ~PtyPeer() {
    // Run() sees the flag after at most one 10 ms poll when the line is quiet. The join must
    // finish here, because pty_, which the thread reads and writes, is destroyed right after this
    // body.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Opened() const { return opened_; }
  const std::string& Path() const { return pty_.SlavePath(); }
  std::string Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Counts bytes without looking at them: true once size or more have arrived, false when the
  // bound runs out. The caller compares the content itself.
  bool WaitReceived(std::size_t size, std::chrono::milliseconds bound = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Received().size() >= size) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

 private:
  void Run() {
    // Kept across reads, so a packet split over two reads is answered when its last byte arrives.
    std::string packet;
    while (!stop_) {
      pollfd p{pty_.MasterFd(), POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
      // The master can report a hang-up and fail to read while nobody has the slave side open; the
      // loop goes on, so the port can be opened again later.
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(n));
      if (!answer_) continue;
      for (ssize_t i = 0; i < n; ++i) {
        packet += buffer[i];
        // 0xFF ends a VISCA packet. Without the cast, a signed char would hold -1 here and not
        // compare equal.
        if (static_cast<unsigned char>(buffer[i]) != 0xFF) continue;
        const std::string reply = Answer(packet);
        packet.clear();
        if (!reply.empty()) (void)!::write(pty_.MasterFd(), reply.data(), reply.size());
      }
    }
  }
  static std::string Answer(const std::string& p) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    if (p.size() < 4) return {};
    // A broadcast with second byte 0x01 comes back unchanged. Others get the address-setting
    // reply, whose 3 is one more than the last camera's address, hence "ok 2" from the count.
    if (b(0) == 0x88) return b(1) == 0x01 ? p : std::string("\x88\x30\x03\xFF", 4);
    // The reply address carries the camera number in its high nibble: 0x81 becomes 0x90, 0x82
    // becomes 0xA0.
    const char y = static_cast<char>(0x80 + ((b(0) & 7) << 4));
    // Any inquiry starting 09 04 gets the same four data bytes, which the harness prints as
    // 01020304.
    if (b(1) == 0x09 && b(2) == 0x04) return std::string{y, 0x50, 0x01, 0x02, 0x03, 0x04, '\xFF'};
    // Acknowledgement and completion, both for socket 1, leave in one write, so the harness must
    // split them itself.
    return std::string{y, 0x41, '\xFF', y, 0x51, '\xFF'};
  }

  PseudoTerminal pty_;
  bool opened_ = false;
  bool answer_;
  // Atomic because the destructor sets it while Run() reads it outside the mutex.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::string received_;
};

// Runs the harness against a simulated central unit, which starts first because the harness needs
// its pty path. Each test adds its own peer on a second pty.
class EngineHarnessCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder("harness");
    std::string error;
    ASSERT_TRUE(sim_.Start({}, error)) << error;
    ASSERT_TRUE(harness_.Start({"--port", sim_.SlavePath(), "--data", (folder_ / "data").string()}, error)) << error;
  }
  void TearDown() override {
    // Every test thus also requires a clean exit status, with the simulator still running while
    // the harness shuts down.
    EXPECT_EQ(harness_.Stop(), 0);
    sim_.Stop();
  }
  // Waits until a notice line has been printed; the line found.
  std::string PrintedStarting(const std::string& prefix) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
      // Notices already collected are searched first and are not used up, so an earlier line can
      // satisfy a later call.
      for (const std::string& n : harness_.Notices())
        if (n.rfind(prefix, 0) == 0) return n;
      std::string got;
      // One deadline covers the whole search; unrelated lines do not extend it.
      if (!harness_.ReadLine(got, TimeLeft(deadline))) return "<not printed>";
      harness_.Notices().push_back(got);
    }
  }
  // The first notice that starts with this text must be exactly this text.
  bool Printed(const std::string& line) { return PrintedStarting(line) == line; }

  std::filesystem::path folder_;
  CuSimProcess sim_;
  HarnessProcess harness_;
};

TEST_F(EngineHarnessCameraTest, TheVISCAChainAnswersThroughTheHarness) {
  PtyPeer chain(true);
  ASSERT_TRUE(chain.Opened());
  EXPECT_EQ(harness_.Command("camera bus"), "refused") << "no link yet";
  ASSERT_EQ(harness_.Command("camera open " + chain.Path()), "ok");
  ASSERT_EQ(harness_.Command("camera bus"), "ok");
  EXPECT_TRUE(Printed("camera-event 1 0"));
  EXPECT_TRUE(Printed("camera-event 0 0"));
  EXPECT_EQ(harness_.Command("camera count"), "ok 2");
  EXPECT_EQ(harness_.Command("camera InquireZoomPosition 2"), "ok");
  EXPECT_TRUE(Printed("camera-event 5 0 2 01020304"));
  EXPECT_EQ(harness_.Command("camera PanTiltDrive 1 1 24 20 -1 0"), "ok");
  EXPECT_TRUE(Printed("camera-event 4 257"));
  EXPECT_EQ(harness_.Command("camera Home 3"), "refused") << "above the count";
  EXPECT_EQ(harness_.Command("camera Home 0"), "refused");
  EXPECT_EQ(harness_.Command("camera close"), "ok");
  // Speeds 24 and 20 travel as 0x18 and 0x14, and -1 as 0xFFFF spread over four bytes, one nibble
  // in each.
  EXPECT_NE(chain.Received().find("\x81\x01\x06\x02\x18\x14\x0F\x0F\x0F\x0F\x00\x00\x00\x00\xFF"), std::string::npos);
  // The port is free again.
  ASSERT_EQ(harness_.Command("camera open " + chain.Path()), "ok");
  EXPECT_EQ(harness_.Command("camera close"), "ok");
}

TEST_F(EngineHarnessCameraTest, AChainThatGoesAwayIsReportedAsItsLinesFailure) {
  // Held by pointer so that the test can destroy the peer, and with it the pty, halfway through.
  auto chain = std::make_unique<PtyPeer>(true);
  ASSERT_TRUE(chain->Opened());
  ASSERT_EQ(harness_.Command("camera open " + chain->Path()), "ok");
  ASSERT_EQ(harness_.Command("camera bus"), "ok");
  chain.reset();  // the other end of the line is gone
  // The line failed, not the link: commands are refused once the link has
  // seen it, and its thread lets the port go, to be opened again.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Commands may still be accepted until the link notices the loss; the deadline keeps a link that
  // does not notice from hanging the test.
  while (harness_.Command("camera Home 1") == "ok" && std::chrono::steady_clock::now() < deadline) {
  }
  EXPECT_EQ(harness_.Command("camera Home 1"), "refused");
  // Proving that nothing is printed takes the full five seconds of the search.
  EXPECT_EQ(PrintedStarting("camera-failed "), "<not printed>");
  EXPECT_EQ(harness_.Command("camera close"), "ok");
}

TEST_F(EngineHarnessCameraTest, TheTelemetryLinkSendsItsLines) {
  PtyPeer receiver(false);
  ASSERT_TRUE(receiver.Opened());
  EXPECT_EQ(harness_.Command("telemetry connect"), "refused") << "no settings yet";
  ASSERT_EQ(harness_.Command("telemetry settings " + receiver.Path() + " 4 1 0 0 1"), "ok");
  EXPECT_EQ(harness_.Command("telemetry add 5 3 7"), "ok");
  EXPECT_EQ(harness_.Command("telemetry add 6 1 33"), "refused");
  ASSERT_EQ(harness_.Command("telemetry connect"), "ok 1");
  EXPECT_EQ(harness_.Command("telemetry connect"), "ok 1");
  EXPECT_EQ(harness_.Command("telemetry goto 5"), "ok 3");
  EXPECT_EQ(harness_.Command("telemetry goto 5 home"), "ok 3");
  EXPECT_EQ(harness_.Command("telemetry goto 9"), "ok 0");
  EXPECT_EQ(harness_.Command("telemetry disconnect"), "ok");
  // Eight lines of 6 bytes, 48 in all, in pairs. The 3 and the single 7 are the values added for
  // unit 5; unit 9 was not added and its goto answers 0.
  const std::string lines = "@3,3\r\n@8,1\r\n@3,3\r\n@8,7\r\n@3,3\r\n@8,1\r\n@3,3\r\n@8,1\r\n";
  // The peer's thread may still be reading after the disconnect was answered, so wait for the full
  // length before comparing.
  ASSERT_TRUE(receiver.WaitReceived(lines.size()));
  EXPECT_EQ(receiver.Received(), lines);
}

TEST_F(EngineHarnessCameraTest, AHeldCameraPortIsRefused) {
  // Telemetry text holds no 0xFF, so this peer stores it unanswered and a later camera packet
  // would be joined to it; the test therefore just opens and closes the camera port.
  PtyPeer chain(true);
  ASSERT_TRUE(chain.Opened());
  ASSERT_EQ(harness_.Command("telemetry settings " + chain.Path() + " 4 1 0 0 1"), "ok");
  ASSERT_EQ(harness_.Command("telemetry connect"), "ok 1");
  EXPECT_EQ(harness_.Command("camera open " + chain.Path()), "refused") << "the telemetry link holds it";
  EXPECT_EQ(harness_.Command("telemetry disconnect"), "ok");
  EXPECT_EQ(harness_.Command("camera open " + chain.Path()), "ok");
  EXPECT_EQ(harness_.Command("camera close"), "ok");
}

}  // namespace
}  // namespace vandrel::test
