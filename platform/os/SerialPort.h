#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vandrel {

// A modem control line as the opener wants it after the open.
enum class ModemLine { Leave, On, Off };

// The line as the opener asks for it. A zero (baud, data bits, stop bits,
// parity '\0') keeps what the device had before the open.
struct SerialLineSettings {
  int baud = 9600;
  int dataBits = 8;   // 5..8
  char parity = 'N';  // 'N', 'E', 'O'
  int stopBits = 1;   // 1 or 2
  ModemLine dtr = ModemLine::On;
  ModemLine rts = ModemLine::On;
  // Not shared: the open takes an advisory lock on the device, and a second
  // opener (in this process or another) fails while it is held.
  bool exclusive = false;
};

// Line errors counted by the driver since the last ClearErrors().
struct SerialLineErrors {
  std::uint32_t frame = 0;
  std::uint32_t overrun = 0;
  std::uint32_t parity = 0;
  std::uint32_t breaks = 0;
  std::uint32_t bufferOverrun = 0;
  bool Any() const { return frame || overrun || parity || breaks || bufferOverrun; }
};

// One serial port in raw mode with non-blocking I/O, polled by the thread that
// owns it. Port number n (the program's "COMn") maps to a device: the
// environment variable VANDREL_PORT_COM<n>, else the line COM<n>=<path> in
// $XDG_CONFIG_HOME/Vandrel/ports.conf, else /dev/ttyS<n-1>. A pseudo-terminal
// works as a port; modem-line calls it refuses are ignored.
class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  static std::string DevicePathForPort(int portNumber);
  // Raw mode with the settings' speed, character size, parity and stop bits
  // written into tio; false for a speed the driver does not know.
  static bool ApplyLineSettings(termios& tio, const SerialLineSettings& settings);

  // Both return false with LastError() set when the port cannot be opened or set up.
  bool Open(int portNumber, const SerialLineSettings& settings = {});
  bool OpenDevice(const std::string& devicePath, const SerialLineSettings& settings = {});
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& DevicePath() const { return device_; }
  const std::string& LastError() const { return error_; }

  // Non-blocking: the number of bytes moved, 0 when none could be, -1 on an
  // error (LastError set; a vanished peer is an error).
  ssize_t Read(std::uint8_t* buffer, std::size_t size);
  ssize_t Write(const std::uint8_t* data, std::size_t size);
  // Waits up to timeoutMs for bytes to read (or a hang-up). True when readable.
  bool WaitReadable(int timeoutMs);
  // The same, also waking when wakeFd (an eventfd or pipe) becomes readable;
  // what woke it there is drained. True only when the port itself is readable.
  bool WaitReadable(int timeoutMs, int wakeFd);

  // Bytes written but still queued in the driver for the line, -1 when the
  // device does not tell.
  int TransmitQueued() const;

  // Drops what is queued in the driver (receive, transmit or both).
  void Purge(bool receive, bool transmit);
  // Reads and resets the line-error counters (zeros where the device has none).
  SerialLineErrors ClearErrors();

 private:
  bool Fail(const std::string& what);

  int fd_ = -1;
  std::string device_;
  std::string error_;
  bool haveCounts_ = false;
  std::uint32_t lastFrame_ = 0, lastOverrun_ = 0, lastParity_ = 0, lastBrk_ = 0, lastBufOverrun_ = 0;
};

}  // namespace vandrel
