#pragma once

// What both camera links stand on: the port they own, the 100 ms ticks their
// time-outs count, where their log entries go, and the bounded wait a caller
// uses while the link's thread answers a request.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/os/Clock.h"
#include "platform/os/SerialPort.h"

namespace vandrel {

class Thread;

// The port a camera link owns. The caller opens it before the link's thread
// arms it and closes it after the thread has disarmed it; in between only the
// link's thread touches it. The real one is a SerialPort; tests give a port in
// memory.
class CameraPort {
 public:
  virtual ~CameraPort() = default;
  // devicePath empty: port number n through the port mapping.
  virtual bool Open(int portNumber, const std::string& devicePath, const SerialLineSettings& line) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual const std::string& LastError() const = 0;
  // Non-blocking; bytes moved, 0 when none, -1 on an error.
  virtual ssize_t Read(std::uint8_t* buffer, std::size_t size) = 0;
  virtual ssize_t Write(const std::uint8_t* data, std::size_t size) = 0;
  // Bytes the driver still holds for the line; -1 when it does not tell.
  virtual int TransmitQueued() const = 0;
  // Waits up to timeoutMs for received bytes, or until wakeFd is readable.
  virtual bool WaitReadable(int timeoutMs, int wakeFd) = 0;
  virtual void Purge(bool receive, bool transmit) = 0;
  // Clears the line errors counted since the last call; true when there were any.
  virtual bool ClearLineErrors() = 0;
};

class SerialCameraPort final : public CameraPort {
 public:
  bool Open(int portNumber, const std::string& devicePath, const SerialLineSettings& line) override {
    return devicePath.empty() ? port_.Open(portNumber, line) : port_.OpenDevice(devicePath, line);
  }
  void Close() override { port_.Close(); }
  bool IsOpen() const override { return port_.IsOpen(); }
  const std::string& LastError() const override { return port_.LastError(); }
  ssize_t Read(std::uint8_t* buffer, std::size_t size) override { return port_.Read(buffer, size); }
  ssize_t Write(const std::uint8_t* data, std::size_t size) override { return port_.Write(data, size); }
  int TransmitQueued() const override { return port_.TransmitQueued(); }
  bool WaitReadable(int timeoutMs, int wakeFd) override { return port_.WaitReadable(timeoutMs, wakeFd); }
  void Purge(bool receive, bool transmit) override { port_.Purge(receive, transmit); }
  bool ClearLineErrors() override { return port_.ClearErrors().Any(); }

 private:
  SerialPort port_;
};

// What the driver may hold for the line before a link stops handing it more.
inline constexpr int kCameraDriverQueueBytes = 4096;

// The 100 ms ticks a link's time-outs count. The link's thread takes the
// ticks that have passed on each of its passes.
class CameraTicks {
 public:
  virtual ~CameraTicks() = default;
  // The ticks passed since the last call (the first call starts the count).
  virtual int TakeTicks() = 0;
};

// Ticks of a clock: one per 100 ms of its tick count.
class ClockTicks final : public CameraTicks {
 public:
  explicit ClockTicks(Clock& clock = SystemClock::Instance()) : clock_(clock) {}
  int TakeTicks() override;

 private:
  Clock& clock_;
  bool started_ = false;
  std::uint32_t last_ = 0;
};

// Ticks a test steps by hand.
class SteppedTicks final : public CameraTicks {
 public:
  void Step(int ticks = 1) { pending_ += ticks; }
  int TakeTicks() override { return pending_.exchange(0); }
  // Ticks stepped that the link has not taken yet.
  int Pending() const { return pending_.load(); }

 private:
  std::atomic<int> pending_{0};
};

// Where a link's event log entries go: code, error flag, text, detailed flag.
using CameraLog = std::function<void(std::int32_t code, bool error, const std::string& text, bool detailed)>;
// The program's event log (nothing while there is none).
CameraLog ProgramCameraLog();

// The wait of a caller for a link's thread: until done() holds, in steps of
// step, letting the main thread's messages run when processMessages is set.
// False when the bound passes first, or when the thread has ended, been told
// to end or is held at its gate, since then it will never answer.
bool WaitForCameraLink(const Thread& link, const std::function<bool()>& done, bool processMessages,
                       std::chrono::milliseconds bound, std::chrono::milliseconds step);

// Whether a link's thread runs and can answer: started, not paused, not
// ended, not told to end.
bool CameraLinkAlive(const Thread& link);

}  // namespace vandrel
