// The telemetry link over a port in memory: the position table, the lines it
// sends, homing at connect and disconnect, the ring's limit.

#include "camera/bbvtx1500camcom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/camera/CameraTestSupport.h"
#include "tests/camera/FakeCameraPort.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

// Drives the link over a FakeCameraPort, so that tests can refuse the open, stall the line or feed
// bytes back, and compare the written bytes as text. The fixture hands the port to the link
// through the setup but leaves the kinds unset, so a test fills the preset table and calls
// Configure before Connect, after which both are refused. Calls that send put bytes in a ring that
// empties into the port later, so the tests wait through Wire or PendingBytes before they compare.
std::string Text(const test::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(TelemetryLineSettings, IndexesMapToTheLine) {
  struct Row {
    int speed, bits, stop, parity, dtr;
    int baud, dataBits, stopBits;
    char parityChar;
    ModemLine dtrLine;
  } const rows[] = {
      {0, 0, 0, 0, 0, 600, 7, 1, 'N', ModemLine::Off},       {1, 1, 1, 1, 1, 1200, 8, 2, 'E', ModemLine::On},
      {2, 0, 0, 2, 1, 2400, 7, 1, 'O', ModemLine::On},       {3, 1, 0, 0, 0, 4800, 8, 1, 'N', ModemLine::Off},
      {4, 1, 0, 0, 1, 9600, 8, 1, 'N', ModemLine::On},       {5, 2, 2, 3, 2, 0, 0, 0, '\0', ModemLine::Leave},
      {-1, -1, -1, -1, -1, 0, 0, 0, '\0', ModemLine::Leave},
  };
  // The rows with 5 or -1 as speed lie outside the index ranges: numbers become 0, parity a null
  // character and DTR is left as it is. RTS off and exclusive use hold for each row, whatever the
  // indexes.
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.speed) + " " + std::to_string(r.bits) + " " + std::to_string(r.parity));
    const SerialLineSettings line = TelemetryLineSettings(r.speed, r.bits, r.stop, r.parity, r.dtr);
    EXPECT_EQ(line.baud, r.baud);
    EXPECT_EQ(line.dataBits, r.dataBits);
    EXPECT_EQ(line.stopBits, r.stopBits);
    EXPECT_EQ(line.parity, r.parityChar);
    EXPECT_EQ(line.dtr, r.dtrLine);
    EXPECT_EQ(line.rts, ModemLine::Off);
    EXPECT_TRUE(line.exclusive);
  }
  // Seven data bits with odd parity in termios (a pty would not keep them).
  termios tio{};
  ASSERT_TRUE(SerialPort::ApplyLineSettings(tio, TelemetryLineSettings(2, 0, 1, 2, 1)));
  // CSIZE is a field of several bits, so it is masked and compared as a whole. Indexes 2, 0, 1, 2
  // mean 2400 baud, 7 data bits, 2 stop bits and odd parity, which takes PARENB and PARODD
  // together.
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CSTOPB), static_cast<tcflag_t>(PARENB | PARODD | CSTOPB));
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B2400));
}

class TelemetryLinkTest : public ::testing::Test {
 protected:
  TelemetryLinkTest() {
    setup.port = &port;
    setup.waitBound = 2s;
    link = std::make_unique<bbvtx1500camcom>(setup);
    link->SetPortSettings(3, 4, 1, 0, 0, 1);
  }
  // Kept out of the constructor so that a test can see Connect answer 3 while the kinds are unset.
  void Configure() {
    ASSERT_TRUE(link->SetInterfaceKind(0));
    ASSERT_TRUE(link->SetProtocolKind(0));
  }
  // What reached the line, once it holds at least text's length.
  std::string Wire(std::size_t size) {
    EXPECT_TRUE(port.WaitWritten(size));
    return Text(port.Written());
  }

  // Declared before link, so it is destroyed after it and the link's pointer to it stays valid to
  // the end.
  test::FakeCameraPort port;
  TelemetryLinkSetup setup;
  std::unique_ptr<bbvtx1500camcom> link;
};

TEST_F(TelemetryLinkTest, AddPresetTakesOnlyValidRowsAndTheFirstOfAPosition) {
  struct Row {
    unsigned position;
    int camera, preset;
    bool taken;
  } const rows[] = {
      {1, 1, 1, false},  {1, 1, 33, false}, {1, 1, 65, false},          {1, 0, 2, false},
      {1, 97, 2, false}, {1, 96, 64, true}, {1, 5, 5, false},           {2, 3, 2, true},
      {3, 4, 32, true},  {4, 4, 34, true},  {4294967295u, 2, 20, true},
  };
  // The refused rows for position 1 do not occupy it, so camera 96 with preset 64 still gets in,
  // and only then is camera 5 turned away as a duplicate. Presets 1, 33 and 65 and cameras 0 and
  // 97 are refused in themselves.
  for (const Row& r : rows)
    EXPECT_EQ(link->AddPreset(r.position, r.camera, r.preset), r.taken)
        << r.position << " " << r.camera << " " << r.preset;
  Configure();
  ASSERT_EQ(link->Connect(), 1);
  EXPECT_EQ(link->GoToPosition(1, false), 96) << "the first row of position 1 stays";
  EXPECT_EQ(link->GoToPosition(4294967295u, false), 2);
  // 0 means that the position is unknown; it cannot be mistaken for a camera, since AddPreset
  // refuses camera 0.
  EXPECT_EQ(link->GoToPosition(5, false), 0);
}

TEST_F(TelemetryLinkTest, ConnectAnswersOneTwoOrThree) {
  EXPECT_EQ(link->Connect(), 3) << "kinds unset";
  EXPECT_FALSE(port.IsOpen());
  ASSERT_TRUE(link->SetInterfaceKind(1));
  ASSERT_TRUE(link->SetProtocolKind(0));
  // The setter accepts interface kind 1, but Connect refuses it before trying the port.
  EXPECT_EQ(link->Connect(), 3) << "no serial port";
  Configure();
  port.refuseOpen = true;
  EXPECT_EQ(link->Connect(), 2);
  EXPECT_FALSE(link->Connected());
  port.refuseOpen = false;
  EXPECT_EQ(link->Connect(), 1);
  EXPECT_TRUE(link->Connected());
  EXPECT_EQ(port.Line().baud, 9600);
  EXPECT_EQ(port.Line().dtr, ModemLine::On);
  EXPECT_EQ(link->Connect(), 1) << "already connected";
  // Kinds and table are fixed while connected; both setters refuse instead of taking effect later.
  EXPECT_FALSE(link->SetInterfaceKind(0));
  EXPECT_FALSE(link->AddPreset(9, 9, 9));
  link->Disconnect();
  EXPECT_FALSE(link->Connected());
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(TelemetryLinkTest, UsedCamerasAreHomedInAscendingOrderAtConnectAndDisconnect) {
  ASSERT_TRUE(link->AddPreset(10, 96, 64));
  ASSERT_TRUE(link->AddPreset(11, 3, 5));
  ASSERT_TRUE(link->AddPreset(12, 7, 6));
  ASSERT_TRUE(link->AddPreset(13, 3, 7));
  Configure();
  ASSERT_EQ(link->Connect(), 1);
  // @3 selects a camera and @8 calls a preset, here 1 for home. Camera 3 serves positions 11 and
  // 13 but is homed once.
  const std::string homes = "@3,3\r\n@8,1\r\n@3,7\r\n@8,1\r\n@3,96\r\n@8,1\r\n";
  EXPECT_EQ(Wire(homes.size()), homes);
  port.ClearWritten();
  EXPECT_EQ(link->GoToPosition(12, false), 7);
  EXPECT_EQ(link->GoToPosition(11, true), 3) << "home whatever the table holds";
  const std::string moves = "@3,7\r\n@8,6\r\n@3,3\r\n@8,1\r\n";
  EXPECT_EQ(Wire(moves.size()), moves);
  port.ClearWritten();
  link->Disconnect();
  // Read without waiting, because Disconnect must not return before the lines are out.
  EXPECT_EQ(Text(port.Written()), homes) << "sent before the port was let go";
  EXPECT_EQ(link->GoToPosition(12, false), 0);
  // The used set is gone with the disconnect: a new connect homes nothing.
  port.ClearWritten();
  ASSERT_EQ(link->Connect(), 1);
  EXPECT_EQ(link->GoToPosition(11, false), 3);
  // The preset table outlives the disconnect, so position 11 is still known. The move alone is two
  // lines of 6 bytes, 12 in all; homing lines before it would break the comparison.
  EXPECT_EQ(Wire(12), "@3,3\r\n@8,5\r\n");
}

TEST_F(TelemetryLinkTest, TheRingHoldsAtMost1023Bytes) {
  setup.waitBound = 300ms;  // the disconnect gives up on a line that takes nothing
  // The link is built anew so that it takes the shorter bound.
  link = std::make_unique<bbvtx1500camcom>(setup);
  ASSERT_TRUE(link->AddPreset(1, 2, 3));
  Configure();
  port.acceptNothing = true;
  ASSERT_EQ(link->Connect(), 1);
  ASSERT_TRUE(test::Until([&] { return link->PendingBytes() == 12; })) << "the homing of camera 2";
  // The two homing lines hold 12 bytes, so 1011 more fill the ring to exactly 1023.
  const std::vector<std::uint8_t> filler(1023 - 12, 'x');
  EXPECT_TRUE(link->QueueBytes(filler.data(), filler.size()));
  EXPECT_EQ(link->PendingBytes(), 1023u);
  const std::uint8_t one = 'y';
  EXPECT_FALSE(link->QueueBytes(&one, 1));
  // The answer tells what the table holds, not whether the lines were queued.
  EXPECT_EQ(link->GoToPosition(1, false), 2) << "the position is known; its lines are dropped";
  EXPECT_EQ(link->PendingBytes(), 1023u);
  port.acceptNothing = false;
  EXPECT_EQ(Wire(1023).size(), 1023u);
  EXPECT_TRUE(test::Until([&] { return link->PendingBytes() == 0; }));
  EXPECT_TRUE(link->QueueBytes(&one, 1));
}

TEST_F(TelemetryLinkTest, WhatTheTransmitterSendsBackIsIgnored) {
  ASSERT_TRUE(link->AddPreset(1, 2, 3));
  Configure();
  port.Feed(test::Bytes(5000, '!'));
  ASSERT_EQ(link->Connect(), 1);
  // These include CR, LF and @, the characters that frame the link's own lines.
  port.Feed(test::Hex("00 FF 0D 0A 40"));
  EXPECT_EQ(link->GoToPosition(1, false), 2);
  EXPECT_EQ(Wire(24), "@3,2\r\n@8,1\r\n@3,2\r\n@8,3\r\n");
}

TEST_F(TelemetryLinkTest, NothingIsQueuedWhileNotConnected) {
  const std::uint8_t byte = 'a';
  EXPECT_FALSE(link->QueueBytes(&byte, 1));
  EXPECT_EQ(link->GoToPosition(1, false), 0);
  link->Disconnect();  // nothing to do
  EXPECT_FALSE(port.IsOpen());
}

}  // namespace
}  // namespace vandrel
