#pragma once

// viscacamcont: the link to a chain of up to seven VISCA cameras on one
// serial port. Its own thread owns the port, keeps one transmit queue per
// camera with at most one command outstanding per camera, parses every reply
// byte, runs the protocol time-outs in 100 ms ticks and reports what happened
// to the main window (as queued calls of HandleVISCACameraEvent) and to the
// event log (codes 4001 to 4028).

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/CameraLink.h"
#include "camera/VISCACameraEventHandler.h"
#include "camera/VISCAReplyParser.h"
#include "platform/os/Thread.h"

class QObject;

namespace vandrel {

class VCLSynchThread;

// Command kinds; each kind's reply slot holds the last answer to it.
constexpr int VISCA_CMD_ZOOM_INQUIRY = 5;
constexpr int VISCA_CMD_PAN_TILT_INQUIRY = 6;
constexpr int VISCA_CMD_ZOOM_DIRECT = 7;
constexpr int VISCA_CMD_PAN_TILT_DRIVE = 8;
constexpr int VISCA_CMD_HOME = 9;

// Event types of HandleVISCACameraEvent; an answered inquiry and a command
// ended by an error report the command's kind instead.
constexpr int VISCA_EVENT_ADDRESS_SET = 0;
constexpr int VISCA_EVENT_INTERFACE_CLEAR = 1;
constexpr int VISCA_EVENT_ACK = 3;
constexpr int VISCA_EVENT_COMPLETION = 4;

constexpr int VISCA_MAX_CAMERAS = 7;

// The step the last VISCA link thread was in (17 before any), and the
// message of the failure that ended one.
extern std::atomic<int> VISCAThreadStage;
std::string VISCAThreadFailureText();

struct transmit_package {
  std::array<std::uint8_t, 20> bytes{};
  int length = 0;
  bool sent = false;
  int kind = 0;
};

// The last answer to one command kind: the camera that gave it and its data.
struct visca_reply {
  int camera = 0;
  int length = 0;  // 0: no answer yet
  std::array<std::uint8_t, 20> data{};
};

struct VISCALinkSetup {
  CameraPort* port = nullptr;       // null: a serial port of the link's own
  CameraTicks* ticks = nullptr;     // null: 100 ms ticks of the system clock
  VCLSynchThread* calls = nullptr;  // the main-thread call queue; null: no events
  VISCACameraEventHandler* events = nullptr;
  CameraLog log;                     // null: the program's event log
  QObject* failureTarget = nullptr;  // where WM_VISCA_THREAD_FAILED goes; null: the application
  // How long a caller waits for the link's thread at most, per request.
  std::chrono::milliseconds waitBound{5000};
};

class viscacamcont : public Thread {
 public:
  // Time-outs in 100 ms ticks.
  static constexpr int kAckTicks = 30;
  static constexpr int kResendTicks = 10;
  static constexpr int kCompletionTicks = 200;
  static constexpr int kBusTicks = 30;

  explicit viscacamcont(bool createSuspended, VISCALinkSetup setup = {});
  ~viscacamcont() override;  // stops and joins the thread, then closes the port

  void SetPort(int portNumber);
  // A device path in place of the port number (test peers, the harness).
  void SetPortDevice(const std::string& devicePath);
  // Opens the port (9600 8N1, DTR on, RTS off, not shared) and has the thread
  // arm it, or has it disarm the port and closes it. False when the port
  // cannot be opened or the thread does not answer within the bound.
  bool OpenPort(bool open, bool processMessages);
  bool InitializeBus();
  int GetNumberOfCameras() const;
  bool PurgePort(bool transmit, bool receive, bool processMessages, int timeoutMs);

  bool ZoomDirect(int camera, std::int16_t zoom);
  bool PanTiltDrive(int camera, bool absolute, int panSpeed, int tiltSpeed, std::int16_t pan, std::int16_t tilt);
  bool Home(int camera);
  bool InquireZoomPosition(int camera);
  bool InquirePanTiltPosition(int camera);
  // The hand-off: false for camera 0, a camera above the count or disabled,
  // a length above 16, or when the thread does not take it within the bound.
  bool EnqueuePacket(int camera, const std::uint8_t* bytes, int length, int kind);

  // A copy of the reply slot of a kind (0..9).
  visca_reply ReplySlot(int kind) const;
  bool CameraEnabled(int camera) const;
  // The cameras on the bus (1 to the count) a time-out has disabled since
  // the last bus start.
  std::vector<int> DisabledCameras() const;
  // A read or a write the line refused (a hang-up, a device gone): the link
  // stops using the line, logs 4006 (the camera system failed) once and refuses every command until
  // the port is opened again.
  bool LineFailed() const { return lineFailed_.load(); }
  std::string LineFailureText() const;
  // "COMn", or the device path given in its place.
  std::string LineName() const;
  bool PortActive() const { return portActive_.load(); }
  const std::string& LastPortError() const { return portError_; }
  int Stage() const { return stage_.load(); }
  std::string FailureText() const;

  // Test seam: the pass throws when it enters this stage.
  void FailAtStage(int stage) { failAt_ = stage; }
  // Passes run so far (tests wait on it).
  std::uint64_t Passes() const { return passes_.load(); }

 protected:
  void Execute() override;

 private:
  struct Camera {
    bool enabled = false;
    std::deque<transmit_package> queue;
    int ackTimer = -1;
    int resendTimer = -1;
    std::array<bool, 3> busy{};
    std::array<int, 3> completionTimer{-1, -1, -1};
  };

  void Pass();
  void SetStage(int stage);
  void ServicePortRequest();
  void Transmit();
  void Broadcasts();
  void ServicePurge();
  void ReadPort();
  void TimeOuts();
  bool SendPacket(const std::uint8_t* bytes, int length);
  bool FlushOutput();
  void Apply(const VISCAReply& reply);
  void ApplyError(int address, const VISCAReply& reply);
  void DisableCamera(int address);
  void ResetCameras();
  void TimeoutTick();
  void Post(int type, int value);
  void Log(std::int32_t code, bool error, const std::string& text, bool detailed = false);
  void Wake();
  bool Usable() const;
  // The hand-off of a command that logs code with text when the link takes
  // it, and says why when it refuses it (code 0: nothing logged).
  bool Hand(int camera, const std::uint8_t* bytes, int length, int kind, std::int32_t code, const std::string& text);
  void MarkLineFailed(const std::string& text);
  bool WaitLink(const std::function<bool()>& done, bool processMessages, std::chrono::milliseconds step);
  bool BusCommand(std::atomic<bool>& pending, std::atomic<bool>& done);
  void Failed(const std::string& text);
  bool Purge(bool transmit, bool receive, bool processMessages, int timeoutMs);

  VISCALinkSetup setup_;
  std::unique_ptr<CameraPort> ownPort_;
  std::unique_ptr<CameraTicks> ownTicks_;
  CameraPort& port_;
  CameraTicks& ticks_;
  CameraLog log_;
  int wakeFd_ = -1;

  int portNumber_ = 0;
  std::string device_;
  std::string portError_;

  // One caller at a time: the mailbox hand-off, the bus start and the port
  // requests each hold it for their whole exchange with the thread.
  std::timed_mutex callerMutex_;

  // The link's lock: camera records, mailbox, bus state, parser, reply slots.
  mutable std::mutex mutex_;
  std::condition_variable mailboxTaken_;
  std::array<Camera, VISCA_MAX_CAMERAS + 1> cameras_{};  // by address; 0 unused
  transmit_package mailbox_;
  int mailboxCamera_ = 0;  // 0: empty
  int count_ = 0;
  int busTimer_ = -1;
  VISCAReplyParser parser_;
  std::array<visca_reply, 10> slots_{};

  std::atomic<bool> portActive_{false};
  std::atomic<bool> lineFailed_{false};
  std::string lineError_;             // under the link's lock
  std::atomic<int> portRequest_{0};   // 0 none, 1 open, 2 close, 3 done
  std::atomic<int> purgeRequest_{0};  // 0 none, 1 transmit, 2 receive, 3 done
  std::atomic<bool> ifClearPending_{false}, ifClearDone_{false};
  std::atomic<bool> addressSetPending_{false}, addressSetDone_{false};

  // Bytes of a packet the driver took only in part: they go out first.
  std::vector<std::uint8_t> outPending_;

  std::atomic<int> stage_{17};
  std::atomic<int> failAt_{-1};
  std::atomic<std::uint64_t> passes_{0};
  mutable std::mutex failureMutex_;
  std::string failureText_;
};

}  // namespace vandrel
