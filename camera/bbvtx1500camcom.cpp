/*
 * Queues ASCII select and preset commands in a byte ring and lets one thread write them to a
 * serial port. Callers append at head_ under mutex_, and Execute writes from tail_, giving the
 * driver no more than it has room for. Connect opens the port itself and then asks the thread,
 * through portRequest_, to arm it. Disconnect first lets the homing commands drain, then has the
 * thread disarm the port before closing it. A refused read or write stops all sending until the
 * next connect.
 */
#include "camera/bbvtx1500camcom.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace vandrel {

using namespace std::chrono_literals;

// Indexes 4, 1, 0, 0, 1 give 9600 baud, 8 data bits, one stop bit, no parity and DTR on. An index
// outside its range becomes 0, '\0' or Leave.
SerialLineSettings TelemetryLineSettings(int speed, int dataBits, int stopBits, int parity, int dtr) {
  static constexpr int kSpeeds[] = {600, 1200, 2400, 4800, 9600};
  SerialLineSettings line;
  line.baud = speed >= 0 && speed <= 4 ? kSpeeds[speed] : 0;
  line.dataBits = dataBits == 0 ? 7 : dataBits == 1 ? 8 : 0;
  line.stopBits = stopBits == 0 ? 1 : stopBits == 1 ? 2 : 0;
  line.parity = parity == 0 ? 'N' : parity == 1 ? 'E' : parity == 2 ? 'O' : '\0';
  line.dtr = dtr == 0 ? ModemLine::Off : dtr == 1 ? ModemLine::On : ModemLine::Leave;
  line.rts = ModemLine::Off;
  line.exclusive = true;
  return line;
}

bbvtx1500camcom::bbvtx1500camcom(TelemetryLinkSetup setup)
    : Thread("bbvtx1500camcom"),
      setup_(setup),
      ownPort_(setup_.port ? nullptr : std::make_unique<SerialCameraPort>()),
      port_(setup_.port ? *setup_.port : *ownPort_),
      log_(setup_.log ? setup_.log : ProgramCameraLog()) {
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Started last, because Execute uses the port, the log and the wake descriptor as soon as it
  // runs.
  Start();
}

bbvtx1500camcom::~bbvtx1500camcom() {
  Terminate();
  // Wake cuts short the poll in Execute. The port and the descriptor are closed only after
  // WaitFor, when the thread can use neither.
  Wake();
  WaitFor();
  if (port_.IsOpen()) port_.Close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void bbvtx1500camcom::Wake() {
  const std::uint64_t one = 1;
  // An eventfd adds up its writes, so several wakes before the thread looks are cleared by one
  // read.
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
}

void bbvtx1500camcom::SetPortSettings(int portNumber, int speed, int dataBits, int stopBits, int parity, int dtr) {
  std::lock_guard lock(mutex_);
  portNumber_ = portNumber;
  speed_ = speed;
  dataBits_ = dataBits;
  stopBits_ = stopBits;
  parity_ = parity;
  dtr_ = dtr;
  // With the path cleared the port number counts again, so SetPortDevice has to be called after
  // this, not before.
  device_.clear();
}

void bbvtx1500camcom::SetPortDevice(const std::string& devicePath) {
  std::lock_guard lock(mutex_);
  device_ = devicePath;
}

bool bbvtx1500camcom::SetInterfaceKind(int kind) {
  // Both kinds start at -1, and Connect answers 3 until each has been set to 0.
  if (connected_) return false;
  interfaceKind_ = kind;
  return true;
}

bool bbvtx1500camcom::SetProtocolKind(int kind) {
  if (connected_) return false;
  protocolKind_ = kind;
  return true;
}

void bbvtx1500camcom::ClearPresets() {
  std::lock_guard lock(mutex_);
  if (!connected_) table_.clear();
}

bool bbvtx1500camcom::AddPreset(unsigned position, int camera, int preset) {
  std::lock_guard lock(mutex_);
  // Preset 1 is the home preset, which GoToPosition picks by its own flag, so a row cannot name
  // it.
  if (connected_ || camera < 1 || camera > 96 || preset < 2 || preset > 64 || preset == 33) return false;
  // The first row of a position wins.
  if (!table_.emplace(position, camera_preset{camera, preset}).second) return false;
  used_.insert(camera);
  return true;
}

std::size_t bbvtx1500camcom::PendingBytes() const {
  std::lock_guard lock(mutex_);
  return Pending();
}

bool bbvtx1500camcom::QueueBytes(const std::uint8_t* bytes, std::size_t count) {
  std::lock_guard lock(mutex_);
  // One slot stays free because head_ == tail_ means empty. With 1000 bytes waiting, 23 more fit
  // and 24 are refused.
  if (!portActive_ || !CameraLinkAlive(*this) || count + Pending() >= kRingSize) return false;
  for (std::size_t i = 0; i < count; ++i) {
    ring_[head_] = bytes[i];
    head_ = (head_ + 1) % kRingSize;
  }
  Wake();
  return true;
}

// Callers hold the lock.
void bbvtx1500camcom::QueueCommand(int command, int number) {
  // Selecting camera 12 gives "@3,12\r\n", 7 bytes, which enter the ring whole or not at all.
  const std::string text = "@" + std::to_string(command) + "," + std::to_string(number) + "\r\n";
  if (!portActive_ || text.size() + Pending() >= kRingSize) return;  // dropped
  for (char ch : text) {
    ring_[head_] = static_cast<std::uint8_t>(ch);
    head_ = (head_ + 1) % kRingSize;
  }
  Wake();
}

void bbvtx1500camcom::SelectCamera(int camera) { QueueCommand(3, camera); }
void bbvtx1500camcom::CallPreset(int preset) { QueueCommand(8, preset); }

void bbvtx1500camcom::HomeUsedCameras() {
  for (int camera : used_) {  // ascending
    SelectCamera(camera);
    CallPreset(TX1500_HOME_PRESET);
  }
}

int bbvtx1500camcom::GoToPosition(unsigned position, bool home) {
  // The select and the preset go into the ring together, so two callers never
  // leave one camera selected for the other's preset.
  std::lock_guard lock(mutex_);
  if (!connected_ || lineFailed_ || !CameraLinkAlive(*this)) return 0;
  const auto row = table_.find(position);
  if (row == table_.end()) return 0;
  SelectCamera(row->second.camera);
  CallPreset(home ? TX1500_HOME_PRESET : row->second.preset);
  return row->second.camera;
}

bool bbvtx1500camcom::RequestPortState(int request) {
  portRequest_ = request;
  Wake();
  WaitForCameraLink(
      *this, [this] { return portRequest_.load() == 3; }, true, setup_.waitBound, 20ms);
  // The thread may answer just after the wait gives up. It serves requests under this same lock,
  // so the value read here is final.
  std::lock_guard lock(mutex_);
  const bool answered = portRequest_.load() == 3;
  portRequest_ = 0;  // answered, or withdrawn so the thread will not act on it now
  return answered;
}

int bbvtx1500camcom::Connect() {
  std::unique_lock caller(callerMutex_, setup_.waitBound);
  if (!caller.owns_lock()) return 2;
  if (connected_) return 1;
  if (interfaceKind_ != 0 || protocolKind_ != 0) return 3;
  if (!CameraLinkAlive(*this)) return 2;
  SerialLineSettings line;
  int portNumber;
  std::string device;
  {
    std::lock_guard lock(mutex_);
    line = TelemetryLineSettings(speed_, dataBits_, stopBits_, parity_, dtr_);
    portNumber = portNumber_;
    device = device_;
  }
  // The thread leaves the port alone while portActive_ is false, so the caller can open and purge
  // it here.
  if (!port_.Open(portNumber, device, line)) {
    portError_ = port_.LastError();
    return 2;
  }
  port_.Purge(true, true);
  // Execute homes the cameras only once connected_ and portActive_ are both set, so raising this
  // one first queues nothing for a port not yet armed.
  connected_ = true;
  if (!RequestPortState(1)) {
    // The thread never armed it: the port is ours to close.
    connected_ = false;
    port_.Close();
    portError_ = "the link's thread did not answer";
    return 2;
  }
  return 1;
}

void bbvtx1500camcom::Disconnect() {
  std::unique_lock caller(callerMutex_, setup_.waitBound);
  if (!caller.owns_lock() || !connected_) return;
  connected_ = false;
  Wake();
  // The run loop queues the home commands when it sees the change; they must
  // leave the ring and the driver before the port is disarmed.
  WaitForCameraLink(
      *this,
      [this] {
        std::lock_guard lock(mutex_);
        // A failed line takes nothing more: there is nothing to wait for.
        return !seenConnected_ && (lineFailed_ || (Pending() == 0 && port_.TransmitQueued() <= 0));
      },
      true, setup_.waitBound, 10ms);
  // A thread that has ended cannot answer, but cannot use the port either. One that is alive and
  // silent may still be using it, so the port then stays open.
  if (RequestPortState(2) || Finished()) {
    port_.Close();
    portActive_ = false;
  }
}

void bbvtx1500camcom::ServicePortRequest() {
  std::lock_guard lock(mutex_);
  const int request = portRequest_.load();
  if (request == 1) {
    lineFailed_ = false;
    lineError_.clear();
    portActive_ = true;
    portRequest_ = 3;
  } else if (request == 2) {
    // The transmit side is not purged: Disconnect has let the commands leave.
    port_.Purge(true, false);
    portActive_ = false;
    tail_ = head_;
    portRequest_ = 3;
  }
}

std::string bbvtx1500camcom::LineName() const {
  std::lock_guard lock(mutex_);
  return device_.empty() ? "COM" + std::to_string(portNumber_) : device_;
}

std::string bbvtx1500camcom::LineFailureText() const {
  std::lock_guard lock(mutex_);
  return lineError_;
}

// Under the link's lock.
void bbvtx1500camcom::MarkLineFailed() {
  if (lineFailed_) return;
  lineFailed_ = true;
  lineError_ = port_.LastError();
  tail_ = head_;  // what waits cannot be delivered
  // LineName would lock mutex_, which the caller already holds, so the name is built here instead.
  const std::string name = device_.empty() ? "COM" + std::to_string(portNumber_) : device_;
  if (log_) log_(4006, true, "Telemetry camera line " + name + " failed: " + lineError_, false);
}

void bbvtx1500camcom::ServicePort() {
  if (interfaceKind_ != 0 || !portActive_) return;
  std::lock_guard lock(mutex_);
  // A failed line is not used again until the port is opened again.
  if (lineFailed_) {
    tail_ = head_;
    return;
  }
  std::size_t count = Pending();
  if (count > 0) {
    const int queued = port_.TransmitQueued();
    // A negative figure sets no limit. When the driver already holds more than its share, the max
    // gives 0 and nothing is written in this pass.
    if (queued >= 0) count = std::min<std::size_t>(count, std::max(0, kCameraDriverQueueBytes - queued));
    // One write covers only the run up to the end of the array. With tail_ at 1020 and 9 bytes
    // waiting, 4 go now and 5 on the next pass.
    count = std::min(count, kRingSize - tail_);
    if (count > 0) {
      const ssize_t n = port_.Write(ring_.data() + tail_, count);
      if (n < 0) {
        MarkLineFailed();
        return;
      }
      // The driver may take fewer bytes than offered; the rest stay in the ring for the next pass.
      tail_ = (tail_ + static_cast<std::size_t>(n)) % kRingSize;
    }
  }
  // What the transmitter sends back is read and dropped; line errors are cleared.
  if (port_.ClearLineErrors()) port_.Purge(true, false);
  std::uint8_t drop[64];
  // At most 16 blocks of 64 bytes, 1024 in all, are dropped per pass, so a steady stream cannot
  // keep the loop from its commands.
  for (int i = 0; i < 16; ++i) {
    const ssize_t n = port_.Read(drop, sizeof drop);
    if (n < 0) MarkLineFailed();  // a hang-up shows here before any write
    if (n <= 0) break;
  }
}

void bbvtx1500camcom::Execute() {
  while (WaitWhilePaused()) {
    ServicePortRequest();
    int sleepMs = 100;
    if (connected_) {
      if (!seenConnected_ && portActive_) {
        std::lock_guard lock(mutex_);
        HomeUsedCameras();
        seenConnected_ = true;
      }
      ServicePort();
      sleepMs = 10;
    } else {
      if (seenConnected_) {
        // The homing commands enter the ring and seenConnected_ falls under one lock, so
        // Disconnect cannot take the ring for drained before they are in it.
        std::lock_guard lock(mutex_);
        HomeUsedCameras();
        used_.clear();
        seenConnected_ = false;
      }
      bool pending;
      {
        std::lock_guard lock(mutex_);
        pending = Pending() > 0;
      }
      if (pending || portActive_) {
        ServicePort();
        sleepMs = 10;
      }
    }
    pollfd p{wakeFd_, POLLIN, 0};
    // A wake ends the wait early. The read sets the counter back to zero; without it the next poll
    // would return at once.
    if (::poll(&p, 1, sleepMs) > 0) {
      std::uint64_t drain;
      (void)!::read(wakeFd_, &drain, sizeof drain);
    }
  }
}

}  // namespace vandrel
