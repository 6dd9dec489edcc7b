#pragma once

// bbvtx1500camcom: the link to a TX1500 telemetry transmitter on a serial
// port of its own. It sends two ASCII commands, "@3,<camera>\r\n" (select a
// camera) and "@8,<preset>\r\n" (call a preset on it), keeps the table from
// camera position numbers to a camera and a preset, and ignores whatever the
// transmitter sends back.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "camera/CameraLink.h"
#include "platform/os/Thread.h"

namespace vandrel {

constexpr int TX1500_HOME_PRESET = 1;

// The line of the settings window's indexes: speed 0..4 (600, 1200, 2400,
// 4800, 9600 baud), data bits 0 for 7 and 1 for 8, stop bits 0 for one and 1
// for two, parity 0 none, 1 even, 2 odd, DTR 0 off and 1 on. An index out of
// its range keeps the device's value. RTS is off; the port is not shared.
SerialLineSettings TelemetryLineSettings(int speed, int dataBits, int stopBits, int parity, int dtr);

struct TelemetryLinkSetup {
  CameraPort* port = nullptr;  // null: a serial port of the link's own
  CameraLog log;               // null: the program's event log
  // How long a caller waits for the link's thread at most, per request.
  std::chrono::milliseconds waitBound{5000};
};

class bbvtx1500camcom : public Thread {
 public:
  static constexpr std::size_t kRingSize = 1024;  // at most kRingSize - 1 bytes wait

  struct camera_preset {
    int camera = 0;  // 1..96
    int preset = 0;  // 2..32 or 34..64
  };

  explicit bbvtx1500camcom(TelemetryLinkSetup setup = {});
  ~bbvtx1500camcom() override;  // stops and joins the thread, then closes the port

  // Indexes as the settings window stores them; they take effect at the next connect.
  void SetPortSettings(int portNumber, int speed, int dataBits, int stopBits, int parity, int dtr);
  // A device path in place of the port number (test peers, the harness).
  void SetPortDevice(const std::string& devicePath);
  bool SetInterfaceKind(int kind);
  bool SetProtocolKind(int kind);
  void ClearPresets();
  bool AddPreset(unsigned position, int camera, int preset);

  // 1 connected (or already), 2 the port cannot be opened or the thread does
  // not take it, 3 not set up for a serial port and the telemetry commands.
  int Connect();
  // Homes the used cameras, waits (bounded) until those commands have left,
  // then has the thread disarm the port and closes it.
  void Disconnect();
  // The position's camera after queuing its select and preset commands (the
  // home preset with home set); 0 while not connected or for an unknown position.
  int GoToPosition(unsigned position, bool home);

  // Queues the bytes whole, or drops them: port not armed, thread held, or
  // the ring would reach kRingSize.
  bool QueueBytes(const std::uint8_t* bytes, std::size_t count);

  bool Connected() const { return connected_.load(); }
  bool PortActive() const { return portActive_.load(); }
  std::size_t PendingBytes() const;
  // A read or a write the line refused (a hang-up, a device gone): the link
  // drops what waits, logs 4006 (the camera system failed) once and takes no command until it is
  // connected again.
  bool LineFailed() const { return lineFailed_.load(); }
  std::string LineFailureText() const;
  // "COMn", or the device path given in its place.
  std::string LineName() const;
  const std::string& LastPortError() const { return portError_; }

 protected:
  void Execute() override;

 private:
  void SelectCamera(int camera);
  void CallPreset(int preset);
  void QueueCommand(int command, int number);
  void HomeUsedCameras();
  void ServicePortRequest();
  void ServicePort();
  bool RequestPortState(int request);
  std::size_t Pending() const { return (head_ + kRingSize - tail_) % kRingSize; }
  void Wake();
  void MarkLineFailed();

  TelemetryLinkSetup setup_;
  std::unique_ptr<CameraPort> ownPort_;
  CameraPort& port_;
  CameraLog log_;
  int wakeFd_ = -1;

  std::timed_mutex callerMutex_;  // Connect and Disconnect, one at a time
  // The link's lock: ring, position table, used cameras, port requests.
  mutable std::mutex mutex_;
  std::array<std::uint8_t, kRingSize> ring_{};
  std::size_t head_ = 0;  // where callers append
  std::size_t tail_ = 0;  // where the thread writes from
  std::map<unsigned, camera_preset> table_;
  std::set<int> used_;

  int portNumber_ = 0, speed_ = 0, dataBits_ = 0, stopBits_ = 0, parity_ = 0, dtr_ = 0;
  std::string device_;
  std::string portError_;
  std::atomic<int> interfaceKind_{-1};
  std::atomic<int> protocolKind_{-1};

  std::atomic<bool> connected_{false};
  std::atomic<bool> seenConnected_{false};  // the run loop's copy
  std::atomic<bool> portActive_{false};
  std::atomic<bool> lineFailed_{false};
  std::string lineError_;            // under the link's lock
  std::atomic<int> portRequest_{0};  // 0 none, 1 arm, 2 disarm, 3 done
};

}  // namespace vandrel
