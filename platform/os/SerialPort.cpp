/*
 * Drives a serial line through a non-blocking descriptor. A port number is resolved to a device
 * path; the device is then opened, locked if asked, put in raw mode with the wanted settings and
 * emptied of old data. Read and Write give 0 when nothing can be moved at the moment, so a caller
 * waits with WaitReadable between reads. OpenDevice reports its failures through Fail, which keeps
 * a message and closes the descriptor; an fd_ of -1 marks the closed port.
 */
#include "platform/os/SerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/os/Paths.h"

namespace vandrel {

namespace {
speed_t BaudConstant(int baud) {
  switch (baud) {
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // 0 marks a rate that is not supported; ApplyLineSettings refuses it.
    default: return 0;
  }
}
}  // namespace

SerialPort::~SerialPort() { Close(); }

// Three sources in order: for port 1 the variable VANDREL_PORT_COM1, then a line beginning "COM1="
// in ports.conf, then /dev/ttyS0, as the system counts from zero.
std::string SerialPort::DevicePathForPort(int portNumber) {
  std::string name = "COM" + std::to_string(portNumber);
  if (const char* env = std::getenv(("VANDREL_PORT_" + name).c_str()); env && *env) return env;
  std::ifstream conf(paths::ConfigFolder() / "Vandrel" / "ports.conf");
  std::string line;
  while (std::getline(conf, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The "=" must follow the name directly, or COM1 would also match the line of COM10.
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == '=')
      return line.substr(name.size() + 1);
  }
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

bool SerialPort::ApplyLineSettings(termios& tio, const SerialLineSettings& settings) {
  // Saved before cfmakeraw, which overwrites character size and parity; a setting of 0 takes its
  // old bits from here.
  const tcflag_t before = tio.c_cflag;
  // A rate of 0 or less keeps the device's present one. An unsupported rate returns before tio is
  // changed.
  speed_t speed = settings.baud > 0 ? BaudConstant(settings.baud) : ::cfgetospeed(&tio);
  if (speed == 0) return false;
  ::cfmakeraw(&tio);
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  switch (settings.dataBits) {
    case 0: tio.c_cflag |= before & CSIZE; break;
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
  }
  switch (settings.parity) {
    case '\0': tio.c_cflag |= before & (PARENB | PARODD); break;
    case 'E': tio.c_cflag |= PARENB; break;
    case 'O': tio.c_cflag |= PARENB | PARODD; break;
    default: break;
  }
  if (settings.stopBits == 2 || (settings.stopBits == 0 && (before & CSTOPB))) tio.c_cflag |= CSTOPB;
  // CLOCAL ignores the carrier line, so a device without one works too; CREAD turns the receiver
  // on.
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  // With both at 0 a read returns at once with what has arrived, and with 0 bytes when there is
  // nothing. Read therefore has to ask poll whether an empty read means a hang-up.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  return true;
}

// The message takes errno from the call that failed, so it is built before close. Where no system
// call failed, OpenDevice sets errno itself first.
bool SerialPort::Fail(const std::string& what) {
  error_ = what + " (" + device_ + "): " + std::strerror(errno);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  return false;
}

bool SerialPort::Open(int portNumber, const SerialLineSettings& settings) {
  if (portNumber < 1) {
    // An invalid number also closes the port opened before, as a failed OpenDevice does.
    Close();
    error_ = "no serial port COM" + std::to_string(portNumber);
    return false;
  }
  return OpenDevice(DevicePathForPort(portNumber), settings);
}

bool SerialPort::OpenDevice(const std::string& devicePath, const SerialLineSettings& settings) {
  Close();
  device_ = devicePath;
  error_.clear();
  fd_ = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return Fail("cannot open the serial port");
  if (!::isatty(fd_)) {
    errno = ENOTTY;
    return Fail("not a serial device");
  }
  // The lock is advisory: it keeps out only programs that ask for it as well. LOCK_NB makes a held
  // lock an error instead of a wait, and closing the descriptor gives it up.
  if (settings.exclusive && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Fail("the serial port is in use");
    return Fail("cannot lock the serial port");
  }
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) return Fail("cannot read the line settings");
  if (!ApplyLineSettings(tio, settings)) {
    errno = EINVAL;
    return Fail("unsupported baud rate " + std::to_string(settings.baud));
  }
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return Fail("cannot set the line settings");
  // The modem lines as asked, where the device has them; a pty refuses, which is fine.
  int raise = (settings.dtr == ModemLine::On ? TIOCM_DTR : 0) | (settings.rts == ModemLine::On ? TIOCM_RTS : 0);
  // A modem line that is neither On nor Off is in neither mask and stays as it is. DTR On with RTS
  // Off raises the one and lowers the other.
  int lower = (settings.dtr == ModemLine::Off ? TIOCM_DTR : 0) | (settings.rts == ModemLine::Off ? TIOCM_RTS : 0);
  if (raise) (void)::ioctl(fd_, TIOCMBIS, &raise);
  if (lower) (void)::ioctl(fd_, TIOCMBIC, &lower);
  serial_icounter_struct counts{};
  // The driver's counters may already stand above zero, so their present values become the base
  // for ClearErrors. Where the device has no counters, ClearErrors reports no errors.
  haveCounts_ = ::ioctl(fd_, TIOCGICOUNT, &counts) == 0;
  if (haveCounts_) {
    lastFrame_ = counts.frame;
    lastOverrun_ = counts.overrun;
    lastParity_ = counts.parity;
    lastBrk_ = counts.brk;
    lastBufOverrun_ = counts.buf_overrun;
  }
  ::tcflush(fd_, TCIOFLUSH);
  return true;
}

void SerialPort::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

ssize_t SerialPort::Read(std::uint8_t* buffer, std::size_t size) {
  if (fd_ < 0) {
    error_ = "the serial port is not open";
    return -1;
  }
  for (;;) {
    ssize_t n = ::read(fd_, buffer, size);
    if (n == 0 && size > 0) {
      // In raw mode an empty read is also what a hung-up line gives (the
      // other end of a pty closed): that peer has vanished.
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) {
        error_ = std::string("the line ") + device_ + " was hung up";
        return -1;
      }
    }
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    error_ = std::string("read from ") + device_ + " failed: " + std::strerror(errno);
    return -1;
  }
}

ssize_t SerialPort::Write(const std::uint8_t* data, std::size_t size) {
  if (fd_ < 0) {
    error_ = "the serial port is not open";
    return -1;
  }
  for (;;) {
    ssize_t n = ::write(fd_, data, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    // 0 means that the output queue is full. A count below size is possible too, and the rest is
    // then the caller's to send.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    error_ = std::string("write to ") + device_ + " failed: " + std::strerror(errno);
    return -1;
  }
}

bool SerialPort::WaitReadable(int timeoutMs) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int r = ::poll(&p, 1, timeoutMs);
  // A hang-up or an error counts as readable, so that the caller goes on to Read and learns of it
  // there.
  return r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

bool SerialPort::WaitReadable(int timeoutMs, int wakeFd) {
  if (fd_ < 0) return false;
  if (wakeFd < 0) return WaitReadable(timeoutMs);
  pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  int r = ::poll(p, 2, timeoutMs);
  if (r <= 0) return false;
  // The wake descriptor is emptied, or the next wait would return at once. It must be
  // non-blocking, since the loop reads until nothing is left. A wake without serial data returns
  // false, like a timeout.
  if (p[1].revents & POLLIN) {
    std::uint8_t drain[64];
    while (::read(wakeFd, drain, sizeof drain) > 0) {
    }
  }
  return p[0].revents & (POLLIN | POLLHUP | POLLERR);
}

int SerialPort::TransmitQueued() const {
  // -1 means that the count is unknown, so it must not be taken for an empty queue, which is 0.
  if (fd_ < 0) return -1;
  int queued = 0;
  if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) return -1;
  return queued;
}

void SerialPort::Purge(bool receive, bool transmit) {
  if (fd_ < 0) return;
  if (receive && transmit)
    ::tcflush(fd_, TCIOFLUSH);
  else if (receive)
    ::tcflush(fd_, TCIFLUSH);
  else if (transmit)
    ::tcflush(fd_, TCOFLUSH);
}

SerialLineErrors SerialPort::ClearErrors() {
  SerialLineErrors errors;
  if (fd_ < 0 || !haveCounts_) return errors;
  serial_icounter_struct counts{};
  if (::ioctl(fd_, TIOCGICOUNT, &counts) != 0) return errors;
  // Each reading becomes the base of the next: with 5 frame errors at opening and 7 now this
  // reports 2, and a call straight after reports 0 unless new ones came.
  errors.frame = counts.frame - lastFrame_;
  errors.overrun = counts.overrun - lastOverrun_;
  errors.parity = counts.parity - lastParity_;
  errors.breaks = counts.brk - lastBrk_;
  errors.bufferOverrun = counts.buf_overrun - lastBufOverrun_;
  lastFrame_ = counts.frame;
  lastOverrun_ = counts.overrun;
  lastParity_ = counts.parity;
  lastBrk_ = counts.brk;
  lastBufOverrun_ = counts.buf_overrun;
  return errors;
}

}  // namespace vandrel
