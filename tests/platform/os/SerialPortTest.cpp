// The serial port over a pseudo-terminal: the exclusive open, the line
// settings written into termios, the transmit-queue figure.

#include "platform/os/SerialPort.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/os/PseudoTerminal.h"

namespace vandrel {
namespace {

// Settings that differ from the defaults only in asking for the exclusive hold.
SerialLineSettings Exclusive() {
  SerialLineSettings line;
  line.exclusive = true;
  return line;
}

// Opens path exclusively in a forked child; its exit status tells: 0 opened, 1 refused.
int OpenInChild(const std::string& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child leaves through _exit, so it neither runs the test program's exit handlers nor
    // writes out output buffers copied from the parent.
    SerialPort port;
    ::_exit(port.OpenDevice(path, Exclusive()) ? 0 : 1);
  }
  int status = 0;
  // A failed fork, a failed wait or a child ended by a signal gives -1, which matches neither
  // expected answer.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class SerialPortTest : public ::testing::Test {
 protected:
  // Each test gets its own pseudo-terminal; when it cannot be opened, the fatal failure here keeps
  // the test body from running.
  void SetUp() override { ASSERT_TRUE(pty.Open()) << pty.LastError(); }
  PseudoTerminal pty;
};

TEST_F(SerialPortTest, AHeldPortRefusesASecondExclusiveOpenerInThisProcess) {
  SerialPort first, second;
  ASSERT_TRUE(first.OpenDevice(pty.SlavePath(), Exclusive())) << first.LastError();
  EXPECT_FALSE(second.OpenDevice(pty.SlavePath(), Exclusive()));
  EXPECT_NE(second.LastError().find("in use"), std::string::npos) << second.LastError();
  EXPECT_FALSE(second.IsOpen());
  // The hold ends with Close, not with the object: "first" still exists when "second" gets the
  // port, and the earlier refusal does not spoil "second" for a new try.
  first.Close();
  EXPECT_TRUE(second.OpenDevice(pty.SlavePath(), Exclusive())) << second.LastError();
}

TEST_F(SerialPortTest, AHeldPortRefusesAnOpenerInAnotherProcess) {
  // The child's port goes away with its process, so this first success leaves nothing held for the
  // open that follows.
  EXPECT_EQ(OpenInChild(pty.SlavePath()), 0) << "nobody holds it yet";
  SerialPort held;
  ASSERT_TRUE(held.OpenDevice(pty.SlavePath(), Exclusive())) << held.LastError();
  EXPECT_EQ(OpenInChild(pty.SlavePath()), 1);
  held.Close();
  EXPECT_EQ(OpenInChild(pty.SlavePath()), 0);
}

TEST_F(SerialPortTest, AnExclusivePortOnAPseudoTerminalCarriesBytesBothWays) {
  SerialLineSettings line = Exclusive();
  line.dtr = ModemLine::On;
  line.rts = ModemLine::Off;  // a pty refuses the modem lines; the open still works
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(pty.SlavePath(), line)) << port.LastError();
  const std::uint8_t out[] = {0x81, 0x01, 0x06, 0x04, 0xFF};
  ASSERT_EQ(port.Write(out, sizeof out), static_cast<ssize_t>(sizeof out));
  std::uint8_t got[16] = {};
  ssize_t n = 0;
  // Waits for at most 100 polls of 20 ms, about two seconds, and stops at the first read that
  // returns anything but 0. The five bytes have to arrive in that one read.
  for (int i = 0; i < 100 && n == 0; ++i) {
    pollfd p{pty.MasterFd(), POLLIN, 0};
    ::poll(&p, 1, 20);
    n = ::read(pty.MasterFd(), got, sizeof got);
  }
  ASSERT_EQ(n, static_cast<ssize_t>(sizeof out));
  // Compared as strings with explicit ends, so the bytes are matched by length and value whatever
  // they are.
  EXPECT_EQ(std::string(got, got + n), std::string(out, out + sizeof out));
  // There is no line end among these bytes. A terminal in canonical mode would hold them back, so
  // reading them shows that the port was set to raw input.
  ASSERT_EQ(::write(pty.MasterFd(), "\x90\x41\xFF", 3), 3);
  ASSERT_TRUE(port.WaitReadable(2000));
  EXPECT_EQ(port.Read(got, sizeof got), 3);
}

TEST_F(SerialPortTest, AVanishedPeerIsAReadError) {
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(pty.SlavePath(), Exclusive()));
  std::uint8_t got[8];
  // 0 means no data yet and does not block; -1 is kept for errors, so a caller can tell a quiet
  // line from a lost one.
  EXPECT_EQ(port.Read(got, sizeof got), 0) << "nothing there yet";
  pty.Close();
  EXPECT_EQ(port.Read(got, sizeof got), -1);
  EXPECT_NE(port.LastError().find("hung up"), std::string::npos) << port.LastError();
}

TEST_F(SerialPortTest, TheTransmitQueueFigureIsKnownOnlyWhileOpen) {
  SerialPort port;
  // -1 marks the figure as unknown, apart from 0, which is an empty queue on an open port.
  EXPECT_EQ(port.TransmitQueued(), -1);
  ASSERT_TRUE(port.OpenDevice(pty.SlavePath(), Exclusive()));
  EXPECT_GE(port.TransmitQueued(), 0);
  port.Close();
  EXPECT_EQ(port.TransmitQueued(), -1);
}

// Each row: what the opener asks, what termios must say afterwards. The
// device's earlier values are 7 data bits, even parity, two stop bits, 2400 baud.
TEST(SerialPortLineSettings, TheSettingsLandInTermios) {
  // The flags hold the expected state of PARENB, PARODD and CSTOPB; odd is false both for even
  // parity and for none.
  struct Row {
    const char* what;
    SerialLineSettings line;
    speed_t speed;
    tcflag_t size;
    bool parity, odd, twoStops;
  };
  // Zero for a number or for the parity character means "keep what the device has", as the last
  // row shows.
  auto make = [](int baud, int bits, char parity, int stops) {
    SerialLineSettings s;
    s.baud = baud;
    s.dataBits = bits;
    s.parity = parity;
    s.stopBits = stops;
    return s;
  };
  const Row rows[] = {
      {"9600 8N1", make(9600, 8, 'N', 1), B9600, CS8, false, false, false},
      {"600 7E2", make(600, 7, 'E', 2), B600, CS7, true, false, true},
      {"4800 8O1", make(4800, 8, 'O', 1), B4800, CS8, true, true, false},
      {"1200 7N1", make(1200, 7, 'N', 1), B1200, CS7, false, false, false},
      {"everything kept", make(0, 0, '\0', 0), B2400, CS7, true, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    termios tio{};
    // Each row starts from values unlike most of what it asks for, so a setting that is skipped
    // shows. For "9600 8N1" the size, parity, stop bits and speed all have to change.
    tio.c_cflag = CS7 | PARENB | CSTOPB | CRTSCTS;
    ::cfsetospeed(&tio, B2400);
    ::cfsetispeed(&tio, B2400);
    // Flow control and parity checking are switched on beforehand, so the checks below show that
    // they are cleared even in the row that keeps everything else.
    tio.c_iflag = IXON | IXOFF | INPCK;
    ASSERT_TRUE(SerialPort::ApplyLineSettings(tio, row.line));
    EXPECT_EQ(::cfgetospeed(&tio), row.speed);
    EXPECT_EQ(::cfgetispeed(&tio), row.speed);
    // CSIZE is a field of several bits, so it is masked and compared as a whole; testing single
    // bits could take CS8 for CS7.
    EXPECT_EQ(tio.c_cflag & CSIZE, row.size);
    EXPECT_EQ((tio.c_cflag & PARENB) != 0, row.parity);
    EXPECT_EQ((tio.c_cflag & PARODD) != 0, row.odd);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, row.twoStops);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u) << "no hardware flow control";
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | INPCK), 0u) << "no XON/XOFF, no parity checking";
    EXPECT_NE(tio.c_cflag & (CLOCAL | CREAD), 0u);
  }
  termios tio{};
  // 1234 baud has no termios speed constant, so the settings are refused rather than rounded to a
  // near speed.
  EXPECT_FALSE(SerialPort::ApplyLineSettings(tio, make(1234, 8, 'N', 1)));
}

}  // namespace
}  // namespace vandrel
