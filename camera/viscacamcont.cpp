/*
 * Drives a chain of VISCA cameras from one thread that owns the serial traffic, while callers
 * wait, within a bound, for it to take their requests. Packets pass through a one-place mailbox
 * into a queue per camera, and requests to open, close, purge or start the bus pass through
 * atomics. Each Pass serves requests, sends, reads, feeds the parser and then runs the timers.
 * Replies and time-outs change the camera records under mutex_. InitializeBus must succeed after
 * OpenPort before a camera accepts packets, since the Address Set reply is what enables cameras.
 */
#include "camera/viscacamcont.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/AppMessages.h"
#include "engine/vclsynch.h"
#include "platform/os/MainThread.h"

namespace vandrel {

using namespace std::chrono_literals;

// Process-wide copy of the stage the link's thread last entered. No SetStage call here passes 17,
// so that value means that no stage has been entered yet.
std::atomic<int> VISCAThreadStage{17};

namespace {

// Guards the process-wide failure text, which can still be read after the link that failed is
// gone.
std::mutex failureTextMutex;
std::string failureText;

constexpr std::uint8_t kIfClear[] = {0x88, 0x01, 0x00, 0x01, 0xFF};
constexpr std::uint8_t kAddressSet[] = {0x88, 0x30, 0x01, 0xFF};

// Camera 3 gives 0x83. The mask keeps a number out of range from spilling into the upper bits;
// Hand does the refusing.
std::uint8_t AddressByte(int camera) { return static_cast<std::uint8_t>(0x80 | (camera & 0x07)); }

// The four nibbles of a 16-bit value, most significant first.
void PutNibbles(std::uint16_t value, std::uint8_t* out) {
  // 0x1234 becomes 01 02 03 04, and -1, passed as 0xFFFF, becomes 0F 0F 0F 0F. No byte can reach
  // FF, which would end the packet early.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>((value >> (12 - 4 * i)) & 0x0F);
}

std::string HexText(const std::uint8_t* bytes, int length) {
  std::string text;
  // Room for two hex digits, the blank and the terminating zero.
  char digits[4];
  for (int i = 0; i < length; ++i) {
    std::snprintf(digits, sizeof digits, "%02X ", bytes[i]);
    text += digits;
  }
  return text;
}

std::string N(int value) { return std::to_string(value); }

// The line itself failed (a read or a write the device refused): not a
// fault of the link, which stops using the line until it is opened again.
class LineFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Lets the main thread's messages run while it pauses, when asked; else sleeps.
void Linger(std::chrono::milliseconds time, bool processMessages) {
  // The condition never holds, so the events run for the whole time given. Off the main thread it
  // is a plain sleep whatever was asked.
  if (processMessages && mainthread::IsMainThread())
    WaitProcessingEvents([] { return false; }, nullptr, time);
  else
    std::this_thread::sleep_for(time);
}

}  // namespace

std::string VISCAThreadFailureText() {
  std::lock_guard lock(failureTextMutex);
  return failureText;
}

viscacamcont::viscacamcont(bool createSuspended, VISCALinkSetup setup)
    : Thread("viscacamcont"),
      setup_(std::move(setup)),
      ownPort_(setup_.port ? nullptr : std::make_unique<SerialCameraPort>()),
      ownTicks_(setup_.ticks ? nullptr : std::make_unique<ClockTicks>()),
      port_(setup_.port ? *setup_.port : *ownPort_),
      ticks_(setup_.ticks ? *setup_.ticks : *ownTicks_),
      log_(setup_.log ? setup_.log : ProgramCameraLog()) {
  // The parameter has been moved from by now, which is why the initialisers above read setup_ and
  // not setup.
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ResetCameras();
  // Pausing before Start makes the new thread stop at its first WaitWhilePaused, before any Pass.
  // ResetCameras needs no lock here for the same reason: nothing runs yet.
  if (createSuspended) Thread::Pause();
  Start();
}

viscacamcont::~viscacamcont() {
  Terminate();
  Wake();
  // The thread must have ended before the port and the wake descriptor are closed, since it waits
  // on both.
  WaitFor();
  if (port_.IsOpen()) port_.Close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void viscacamcont::SetPort(int portNumber) {
  portNumber_ = portNumber;
  device_.clear();
}

void viscacamcont::SetPortDevice(const std::string& devicePath) { device_ = devicePath; }

void viscacamcont::Wake() {
  const std::uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
}

// The common gate for commands. Callers test it before waiting for callerMutex_, so a link that is
// down refuses at once instead of after the wait bound.
bool viscacamcont::Usable() const { return CameraLinkAlive(*this) && portActive_.load() && !lineFailed_.load(); }

// Takes no lock, so MarkLineFailed can call it while holding mutex_.
std::string viscacamcont::LineName() const { return device_.empty() ? "COM" + N(portNumber_) : device_; }

std::string viscacamcont::LineFailureText() const {
  std::lock_guard lock(mutex_);
  return lineError_;
}

std::vector<int> viscacamcont::DisabledCameras() const {
  std::lock_guard lock(mutex_);
  std::vector<int> cameras;
  // Addresses above count_ are left out: they are not disabled cameras but cameras the last
  // Address Set did not report.
  for (int c = 1; c <= count_; ++c)
    if (!cameras_[c].enabled) cameras.push_back(c);
  return cameras;
}

bool viscacamcont::WaitLink(const std::function<bool()>& done, bool processMessages, std::chrono::milliseconds step) {
  return WaitForCameraLink(*this, done, processMessages, setup_.waitBound, step);
}

void viscacamcont::Log(std::int32_t code, bool error, const std::string& text, bool detailed) {
  if (log_) log_(code, error, text, detailed);
}

void viscacamcont::Post(int type, int value) {
  // A full queue drops the event: the link never waits for the main thread.
  if (setup_.calls && setup_.events)
    setup_.calls->QueueUICall<&VISCACameraEventHandler::HandleVISCACameraEvent>(type, value, setup_.events);
}

std::string viscacamcont::FailureText() const {
  std::lock_guard lock(failureMutex_);
  return failureText_;
}

// ---------------------------------------------------------------------------
// Callers

bool viscacamcont::OpenPort(bool open, bool processMessages) {
  if (!CameraLinkAlive(*this)) {
    // A thread that has ended never touches the port again: let it go.
    if (!open && Finished() && port_.IsOpen()) {
      port_.Close();
      portActive_ = false;
    }
    return false;
  }
  std::unique_lock caller(callerMutex_, setup_.waitBound);
  if (!caller.owns_lock()) return false;
  if (open) {
    // A failed line keeps portActive_ set, so it has to be closed before an open does anything
    // again.
    if (portActive_) return true;
    SerialLineSettings line;  // 9600 baud, 8 data bits, no parity, one stop bit
    line.dtr = ModemLine::On;
    line.rts = ModemLine::Off;
    line.exclusive = true;
    if (!port_.Open(portNumber_, device_, line)) {
      portError_ = port_.LastError();
      return false;
    }
    port_.Purge(true, true);
    // Raised only after the port is open and purged, because the thread may use the port from the
    // moment it sees this.
    portRequest_ = 1;
  } else {
    if (!portActive_) return true;
    portRequest_ = 2;
  }
  Wake();
  bool answered = WaitLink([this] { return portRequest_.load() == 3; }, processMessages, 10ms);
  {
    std::lock_guard lock(mutex_);
    // Looked at again under the lock the thread serves requests under: an answer that came just
    // after the wait gave up still counts, and a withdrawal cannot cross with one.
    answered = portRequest_.load() == 3;
    if (!answered) portRequest_ = 0;  // withdrawn: the thread will not act on it now
  }
  if (!answered) {
    // An open the thread never armed, or a close whose thread has ended: the
    // port is ours again. A live thread that did not answer a close may still
    // use the port, so it stays open.
    if (open || Finished()) {
      port_.Close();
      portActive_ = false;
    }
    return false;
  }
  if (!open) port_.Close();
  Linger(100ms, processMessages);
  portRequest_ = 0;
  return true;
}

// Asks the thread to purge the transmit side (1) and then the receive side (2), each with its own
// wait. The caller must hold callerMutex_, as there is only one purgeRequest_. A timeoutMs above
// the link's wait bound is cut to that bound.
bool viscacamcont::Purge(bool transmit, bool receive, bool processMessages, int timeoutMs) {
  const auto bound = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(timeoutMs), setup_.waitBound);
  for (int side : {1, 2}) {
    if ((side == 1 && !transmit) || (side == 2 && !receive)) continue;
    purgeRequest_ = side;
    Wake();
    if (!WaitForCameraLink(
            *this, [this] { return purgeRequest_.load() == 3; }, processMessages, bound, 10ms)) {
      int expected = side;
      // Withdraws the request only if it still stands; a 3 the thread has just written is left
      // alone.
      purgeRequest_.compare_exchange_strong(expected, 0);
      return false;
    }
  }
  Linger(100ms, processMessages);
  purgeRequest_ = 0;
  return true;
}

bool viscacamcont::PurgePort(bool transmit, bool receive, bool processMessages, int timeoutMs) {
  if (!Usable()) return false;
  std::unique_lock caller(callerMutex_, setup_.waitBound);
  if (!caller.owns_lock()) return false;
  return Purge(transmit, receive, processMessages, timeoutMs);
}

// Runs one broadcast in two waits: first until the thread has sent it and cleared pending, then
// until done is raised. A bus time-out raises done too, so the caller must check busTimer_ for -2
// to tell it from a reply.
bool viscacamcont::BusCommand(std::atomic<bool>& pending, std::atomic<bool>& done) {
  // Cleared before pending is raised, or a flag left from the round before would pass for this
  // one's reply.
  done = false;
  pending = true;
  Wake();
  if (!WaitLink([&] { return !pending.load(); }, true, 20ms)) {
    pending = false;
    return false;
  }
  return WaitLink([&] { return done.load(); }, true, 20ms);
}

// Clears all records, sends Interface Clear three times and then Address Set, whose reply sets the
// number of cameras and enables them. Holding callerMutex_ throughout keeps packets from other
// callers out. True means the bus answered, even if it counted no cameras.
bool viscacamcont::InitializeBus() {
  if (!Usable()) return false;
  std::unique_lock caller(callerMutex_, setup_.waitBound);
  if (!caller.owns_lock()) return false;
  {
    std::lock_guard lock(mutex_);
    ResetCameras();
  }
  Purge(true, true, true, 2000);
  for (int i = 0; i < 3; ++i) {
    if (!BusCommand(ifClearPending_, ifClearDone_)) return false;
    std::lock_guard lock(mutex_);
    // -2 is left by TimeOuts when the broadcast got no reply; a reply sets the timer to -1.
    if (busTimer_ == -2) return false;
  }
  Linger(50ms, true);
  if (!BusCommand(addressSetPending_, addressSetDone_)) return false;
  std::lock_guard lock(mutex_);
  return busTimer_ != -2;
}

int viscacamcont::GetNumberOfCameras() const {
  std::lock_guard lock(mutex_);
  return count_;
}

bool viscacamcont::CameraEnabled(int camera) const {
  std::lock_guard lock(mutex_);
  // The range is tested first, so a number outside the records gives false instead of a read past
  // them.
  return camera >= 1 && camera <= VISCA_MAX_CAMERAS && cameras_[camera].enabled;
}

// Returns a copy of the latest answer of that kind. All cameras share a kind's slot, so the camera
// field tells whose answer it is. A kind out of range gives an empty reply.
visca_reply viscacamcont::ReplySlot(int kind) const {
  std::lock_guard lock(mutex_);
  if (kind < 0 || kind >= static_cast<int>(slots_.size())) return {};
  return slots_[kind];
}

bool viscacamcont::EnqueuePacket(int camera, const std::uint8_t* bytes, int length, int kind) {
  // Code 0 makes Hand log nothing, neither the command nor a refusal.
  return Hand(camera, bytes, length, kind, 0, {});
}

// Puts one packet in the mailbox and waits until Pass has moved it to the camera's queue. True
// means queued, not sent or answered. With a non-zero code the log gets the command, or the reason
// it was refused or withdrawn.
bool viscacamcont::Hand(int camera, const std::uint8_t* bytes, int length, int kind, std::int32_t code,
                        const std::string& text) {
  if (length < 1 || length > 16 || !Usable()) return false;
  const auto refused = [&] {
    if (code) Log(code, false, text + " refused because camera " + N(camera) + " is disabled");
    return false;
  };
  if (camera < 1 || camera > VISCA_MAX_CAMERAS) return refused();
  // One caller at a time, for the whole hand-off: a packet is never mixed
  // with another caller's.
  std::unique_lock caller(callerMutex_, setup_.waitBound);
  if (!caller.owns_lock()) {
    if (code) Log(code, false, text + " refused: the link is busy");
    return false;
  }
  std::unique_lock lock(mutex_);
  // The log names a command only when the link takes it; a refused one is
  // named with why.
  if (camera > count_ || !cameras_[camera].enabled) return refused();
  if (code) Log(code, false, text);
  // Starts from an empty package, so a short packet carries no bytes of a longer one before it.
  mailbox_ = transmit_package{};
  std::copy(bytes, bytes + length, mailbox_.bytes.begin());
  mailbox_.length = length;
  mailbox_.kind = kind;
  // A non-zero camera marks the mailbox full, and Pass sets it back to 0 when it has taken the
  // packet.
  mailboxCamera_ = camera;
  Wake();
  const auto deadline = std::chrono::steady_clock::now() + setup_.waitBound;
  while (mailboxCamera_ != 0) {
    if (!CameraLinkAlive(*this) || std::chrono::steady_clock::now() >= deadline) {
      mailboxCamera_ = 0;  // withdrawn
      if (code) Log(code, false, text + " withdrawn: the link did not take it");
      return false;
    }
    // Waiting releases the lock, which Pass needs to empty the mailbox. The 20 ms limit lets the
    // loop notice a thread that stopped without a notify.
    mailboxTaken_.wait_for(lock, 20ms);
  }
  return true;
}

bool viscacamcont::ZoomDirect(int camera, std::int16_t zoom) {
  if (!Usable()) return false;
  // Camera 2 and zoom 0x1234 give 82 01 04 47 01 02 03 04 FF.
  std::uint8_t p[9] = {AddressByte(camera), 0x01, 0x04, 0x47, 0, 0, 0, 0, 0xFF};
  PutNibbles(static_cast<std::uint16_t>(zoom), p + 4);
  return Hand(camera, p, sizeof p, VISCA_CMD_ZOOM_DIRECT, 4012,
              "VISCA Zoom to position " + N(zoom) + " for camera " + N(camera));
}

bool viscacamcont::PanTiltDrive(int camera, bool absolute, int panSpeed, int tiltSpeed, std::int16_t pan,
                                std::int16_t tilt) {
  if (!Usable()) return false;
  // Pan fills bytes 6 to 9 and tilt bytes 10 to 13, one nibble each. A pan of -100 is 0xFF9C in 16
  // bits and goes out as 0F 0F 09 0C.
  std::uint8_t p[15] = {AddressByte(camera),
                        0x01,
                        0x06,
                        static_cast<std::uint8_t>(absolute ? 0x02 : 0x03),
                        static_cast<std::uint8_t>(panSpeed & 0xFF),
                        static_cast<std::uint8_t>(tiltSpeed & 0xFF)};
  PutNibbles(static_cast<std::uint16_t>(pan), p + 6);
  PutNibbles(static_cast<std::uint16_t>(tilt), p + 10);
  p[14] = 0xFF;
  // Appended to one string: g++ 12 takes the chain of + on a temporary made
  // from literals for a copy past the end of its inline buffer
  // (-Warray-bounds).
  std::string text = absolute ? "VISCA Pan&Tilt absolute pan " : "VISCA Pan&Tilt relative pan ";
  text += N(pan) + " tilt " + N(tilt) + " camera " + N(camera) + " pan speed " + N(panSpeed) + " tilt speed " +
          N(tiltSpeed);
  return Hand(camera, p, sizeof p, VISCA_CMD_PAN_TILT_DRIVE, 4013, text);
}

bool viscacamcont::Home(int camera) {
  if (!Usable()) return false;
  const std::uint8_t p[5] = {AddressByte(camera), 0x01, 0x06, 0x04, 0xFF};
  return Hand(camera, p, sizeof p, VISCA_CMD_HOME, 4014, "VISCA Home position for camera " + N(camera));
}

// The answer comes later: Apply stores it in the slot of this kind and posts the kind as an event,
// after which ReplySlot returns it.
bool viscacamcont::InquireZoomPosition(int camera) {
  if (!Usable()) return false;
  const std::uint8_t p[5] = {AddressByte(camera), 0x09, 0x04, 0x47, 0xFF};
  return Hand(camera, p, sizeof p, VISCA_CMD_ZOOM_INQUIRY, 4015, "VISCA Zoom position inquiry for camera " + N(camera));
}

bool viscacamcont::InquirePanTiltPosition(int camera) {
  if (!Usable()) return false;
  const std::uint8_t p[5] = {AddressByte(camera), 0x09, 0x06, 0x12, 0xFF};
  return Hand(camera, p, sizeof p, VISCA_CMD_PAN_TILT_INQUIRY, 4016,
              "VISCA Pan&tilt position inquiry for camera " + N(camera));
}

// ---------------------------------------------------------------------------
// Camera records (under the link's lock)

void viscacamcont::DisableCamera(int address) {
  // Drops the camera's queue, even a packet already sent, so a late answer to it is logged as
  // unexpected. The camera refuses packets until an Address Set reply enables it again; count_
  // stays as it was.
  Camera& cam = cameras_[address];
  cam.enabled = false;
  cam.ackTimer = -1;
  cam.resendTimer = -1;
  // Indexed by socket: 1 and 2 are used, 0 is a filler. In every timer -1 means not running.
  cam.completionTimer = {-1, -1, -1};
  cam.busy = {};
  cam.queue.clear();
}

void viscacamcont::ResetCameras() {
  for (int c = 1; c <= VISCA_MAX_CAMERAS; ++c) DisableCamera(c);
  ifClearPending_ = false;
  addressSetPending_ = false;
  busTimer_ = -1;
  count_ = 0;
  // Bytes of a half-received reply must not be joined to the first reply of the new start.
  parser_.Reset();
}

void viscacamcont::TimeoutTick() {
  auto down = [](int& timer) {
    // Timers stop at 0, where TimeOuts finds them; -1 and -2 are states, not times, and stay
    // untouched.
    if (timer > 0) --timer;
  };
  for (int c = 1; c <= count_; ++c) {
    Camera& cam = cameras_[c];
    down(cam.ackTimer);
    down(cam.resendTimer);
    down(cam.completionTimer[1]);
    down(cam.completionTimer[2]);
  }
  down(busTimer_);
}

// ---------------------------------------------------------------------------
// The thread

void viscacamcont::SetStage(int stage) {
  stage_ = stage;
  VISCAThreadStage = stage;
  // The exception is no LineFailure, so it passes the inner catch in Execute and ends the thread
  // through Failed.
  if (failAt_.load() == stage) throw std::runtime_error("injected failure at stage " + N(stage));
}

void viscacamcont::Execute() {
  try {
    while (WaitWhilePaused()) {
      try {
        Pass();
      } catch (const LineFailure& failure) {
        MarkLineFailed(failure.what());
      }
      ++passes_;
      if (portActive_ && !lineFailed_ && port_.IsOpen()) {
        port_.WaitReadable(10, wakeFd_);
      } else {
        // With no port in service only the wake descriptor can end the 10 ms wait early.
        pollfd p{wakeFd_, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
          std::uint64_t drain;
          (void)!::read(wakeFd_, &drain, sizeof drain);
        }
      }
    }
  } catch (const std::exception& e) {
    Failed(e.what());
  } catch (...) {
    Failed("unknown failure");
  }
}

// Keeps the text in the link and in the process-wide copy, then posts the stage reached. The
// notify wakes a caller waiting in Hand, which then checks whether the link is still alive.
void viscacamcont::Failed(const std::string& text) {
  {
    std::lock_guard lock(failureMutex_);
    failureText_ = text;
  }
  {
    std::lock_guard lock(failureTextMutex);
    failureText = text;
  }
  PostAppMessage(WM_VISCA_THREAD_FAILED, stage_.load(), 0, setup_.failureTarget);
  mailboxTaken_.notify_all();
}

void viscacamcont::Pass() {
  ServicePortRequest();
  // Ticks that pass while the port is not in service count nothing.
  int ticks = ticks_.TakeTicks();
  if (!portActive_ || lineFailed_) return;
  SetStage(2);
  {
    std::lock_guard lock(mutex_);
    if (mailboxCamera_ != 0) {
      // Moved under the lock Hand waits with, so a caller that gives up either withdraws the
      // packet before this or finds it taken.
      cameras_[mailboxCamera_].queue.push_back(mailbox_);
      mailboxCamera_ = 0;
      mailboxTaken_.notify_all();
    }
  }
  SetStage(3);
  Transmit();
  Broadcasts();
  ServicePurge();
  SetStage(8);
  ReadPort();
  {
    // Counted after ReadPort, so a reply read in this pass stops its timer before the ticks can
    // run it out.
    std::lock_guard lock(mutex_);
    // A thread held up for long catches up at most a bus time-out's worth.
    for (ticks = std::min(ticks, kCompletionTicks); ticks > 0; --ticks) TimeoutTick();
  }
  TimeOuts();
}

void viscacamcont::ServicePortRequest() {
  std::lock_guard lock(mutex_);
  const int request = portRequest_.load();
  if (request == 1) {
    SetStage(0);
    port_.Purge(true, true);
    // What the driver did not take before the port was last stopped must not go out on the new
    // one.
    outPending_.clear();
    parser_.Reset();
    lineFailed_ = false;
    lineError_.clear();
    portActive_ = true;
    // Set after the rest of the state, so a caller that sees 3 finds the port armed.
    portRequest_ = 3;
    Log(4001, false, "VISCA Serial port started", true);
  } else if (request == 2) {
    SetStage(1);
    port_.Purge(true, true);
    outPending_.clear();
    portActive_ = false;
    portRequest_ = 3;
    Log(4002, false, "VISCA Serial port stopped", true);
  }
}

void viscacamcont::MarkLineFailed(const std::string& text) {
  std::lock_guard lock(mutex_);
  // Only the first failure is kept and logged; arming the port again clears the flag.
  if (lineFailed_) return;
  lineFailed_ = true;
  lineError_ = text;
  outPending_.clear();
  // Commands waiting for the line are gone with it; the cameras answer
  // nothing until the line is opened again and the bus started.
  for (int c = 1; c <= VISCA_MAX_CAMERAS; ++c) {
    Camera& cam = cameras_[c];
    cam.queue.clear();
    cam.ackTimer = cam.resendTimer = -1;
    cam.completionTimer = {-1, -1, -1};
  }
  Log(4006, true, "VISCA Serial port " + LineName() + " failed: " + text);
}

// True when nothing is left over, which is what lets a new packet follow. With 5 bytes waiting and
// 3 taken, 2 stay and the result is false.
bool viscacamcont::FlushOutput() {
  if (outPending_.empty()) return true;
  const ssize_t n = port_.Write(outPending_.data(), outPending_.size());
  if (n < 0) throw LineFailure(port_.LastError());
  outPending_.erase(outPending_.begin(), outPending_.begin() + n);
  return outPending_.empty();
}

// False means the driver had no room: nothing was written and the caller tries again in a later
// pass. True means the packet is committed, even if part of it still waits in outPending_.
bool viscacamcont::SendPacket(const std::uint8_t* bytes, int length) {
  const int queued = port_.TransmitQueued();
  // A negative figure skips the test for room.
  if (queued >= 0 && queued + length > kCameraDriverQueueBytes) return false;
  Log(4007, false, HexText(bytes, length), true);
  const ssize_t n = port_.Write(bytes, static_cast<std::size_t>(length));
  if (n < 0) throw LineFailure(port_.LastError());
  // What the driver did not take goes out before anything else.
  if (n < length) outPending_.assign(bytes + n, bytes + length);
  return true;
}

// Sends at most one packet per camera and pass. A camera has one unanswered packet at a time, so
// the next reply that ends a command belongs to the head of its queue.
void viscacamcont::Transmit() {
  if (!FlushOutput()) return;
  for (int c = 1; c <= VISCA_MAX_CAMERAS; ++c) {
    transmit_package packet;
    {
      std::lock_guard lock(mutex_);
      if (c > count_) return;
      Camera& cam = cameras_[c];
      // A resend timer that is still running holds back the camera's whole queue, which keeps its
      // commands in order.
      if (!cam.enabled || cam.resendTimer != -1 || cam.queue.empty() || cam.queue.front().sent) continue;
      packet = cam.queue.front();
      // Leaving before sent is set keeps the packet at the head for the next pass.
      if (!SendPacket(packet.bytes.data(), packet.length)) return;
      cam.ackTimer = kAckTicks;
      cam.queue.front().sent = true;
    }
    // The gap between packets is slept without the lock, so callers can go on handing over packets
    // meanwhile.
    if (!SleepFor(20ms)) return;
  }
}

void viscacamcont::Broadcasts() {
  SetStage(4);
  // Without room in the driver the pending flag stays up and the next pass tries again.
  if (ifClearPending_ && FlushOutput() && SendPacket(kIfClear, sizeof kIfClear)) {
    {
      std::lock_guard lock(mutex_);
      busTimer_ = kBusTicks;
    }
    // Cleared only after the timer runs, so BusCommand starts waiting for the reply with a
    // time-out already in place.
    ifClearPending_ = false;
    Log(4003, false, "VISCA Interface Clear");
  }
  SetStage(5);
  if (addressSetPending_ && FlushOutput() && SendPacket(kAddressSet, sizeof kAddressSet)) {
    {
      std::lock_guard lock(mutex_);
      busTimer_ = kBusTicks;
    }
    addressSetPending_ = false;
    Log(4004, false, "VISCA Address Set");
  }
}

void viscacamcont::ServicePurge() {
  int request = purgeRequest_.load();
  if (request == 1) {
    SetStage(6);
    port_.Purge(false, true);
    // The unsent rest of a packet belongs to the transmit side and goes with it.
    outPending_.clear();
    // Answers only if the request still stands; one that Purge has withdrawn meanwhile stays 0.
    purgeRequest_.compare_exchange_strong(request, 3);
  } else if (request == 2) {
    SetStage(7);
    port_.Purge(true, false);
    {
      std::lock_guard lock(mutex_);
      // The parser may hold the start of a reply whose end was just purged.
      parser_.Reset();
    }
    purgeRequest_.compare_exchange_strong(request, 3);
  }
}

void viscacamcont::ReadPort() {
  if (port_.ClearLineErrors()) {
    SetStage(10);
    port_.Purge(true, false);
  }
  std::uint8_t block[16];
  // A chain that floods the line is read a bounded amount per pass, so the
  // rest of the pass (time-outs, commands) still runs.
  for (int blocks = 0; blocks < 64; ++blocks) {
    const ssize_t n = port_.Read(block, sizeof block);
    if (n < 0) throw LineFailure(port_.LastError());
    if (n == 0) break;
    SetStage(11);
    // Locked per block, so callers get a turn between blocks, while the replies in one block are
    // applied together.
    std::lock_guard lock(mutex_);
    VISCAReply reply;
    for (ssize_t i = 0; i < n; ++i)
      if (parser_.Feed(block[i], reply)) Apply(reply);
  }
  SetStage(12);
}

void viscacamcont::TimeOuts() {
  std::lock_guard lock(mutex_);
  for (int c = 1; c <= count_; ++c) {
    Camera& cam = cameras_[c];
    SetStage(13);
    // Disabling clears the camera's other timers too, so the checks below find nothing more to
    // report for it in this pass.
    if (cam.ackTimer == 0) {
      cam.ackTimer = -1;
      DisableCamera(c);
      Log(4009, true, "VISCA Command reponse timeout for camera " + N(c) + " and is now disabled");
    }
    SetStage(14);
    if (cam.resendTimer == 0) {
      // Back at -1 the timer no longer holds the queue, and the next Transmit sends the head
      // packet again.
      cam.resendTimer = -1;
      Log(4010, false, "VISCA Command resend timeout for camera " + N(c));
    }
    SetStage(15);
    for (int s = 1; s <= 2; ++s) {
      if (cam.completionTimer[s] != 0) continue;
      cam.completionTimer[s] = -1;
      // Stops both completion timers, so when both sockets run out together only socket 1 is
      // logged.
      DisableCamera(c);
      Log(4011, true,
          "VISCA Command completion timeout for camera " + N(c) + " and socket " + N(s) + " and is now disabled");
    }
  }
  SetStage(16);
  if (busTimer_ == 0) {
    // Tells InitializeBus that the broadcast failed. Both done flags are raised because the timer
    // does not say which of the two broadcasts was waiting.
    busTimer_ = -2;
    ifClearDone_ = true;
    addressSetDone_ = true;
    Post(VISCA_EVENT_ADDRESS_SET, 1);
    Log(4005, true, "VISCA Bus Command Response Timeout");
  }
}

// ---------------------------------------------------------------------------
// Replies (link thread, under the link's lock)

void viscacamcont::Apply(const VISCAReply& reply) {
  const int c = reply.camera;
  const int s = reply.socket;
  switch (reply.type) {
    case VISCAReply::Type::BadAddress: Log(4008, true, "VISCA Unexpected response", true); return;
    case VISCAReply::Type::BadSocket:
      // The records have two sockets per camera: such a reply touches none.
      Log(4008, true, "VISCA Unexpected socket " + N(s) + " from camera " + N(c), true);
      return;
    case VISCAReply::Type::NetworkChange: Log(4017, false, "VISCA Network response received"); return;
    case VISCAReply::Type::IfClear:
      busTimer_ = -1;
      ifClearDone_ = true;
      Log(4028, false, "VISCA Interface Clear response received");
      Post(VISCA_EVENT_INTERFACE_CLEAR, 0);
      return;
    case VISCAReply::Type::AddressSet: {
      // The count byte names one more than the cameras; the records hold seven.
      count_ = std::clamp(reply.code - 1, 0, VISCA_MAX_CAMERAS);
      for (int a = 1; a <= VISCA_MAX_CAMERAS; ++a) cameras_[a].enabled = a <= count_;
      busTimer_ = -1;
      addressSetDone_ = true;
      Log(4027, false, "VISCA Address Set received and number of cameras is " + N(count_));
      Post(VISCA_EVENT_ADDRESS_SET, 0);
      return;
    }
    default: break;
  }
  Camera& cam = cameras_[c];
  // Only a sent head packet is outstanding; an answer to nothing changes no queue.
  const bool outstanding = !cam.queue.empty() && cam.queue.front().sent;
  switch (reply.type) {
    case VISCAReply::Type::Ack:
      cam.ackTimer = -1;
      if (outstanding)
        cam.queue.pop_front();
      else
        Log(4008, true, "VISCA Unexpected ACK response", true);
      // An ACK without a socket starts no completion timer, as there is no record to keep it in.
      if (s != 0) {
        cam.busy[s] = true;
        cam.completionTimer[s] = kCompletionTicks;
      }
      Log(4018, false, "VISCA ACK received camera " + N(c) + (s ? " socket " + N(s) : ""));
      Post(VISCA_EVENT_ACK, 0);
      return;
    case VISCAReply::Type::Completion:
      if (s != 0) {
        cam.busy[s] = false;
        cam.completionTimer[s] = -1;
      }
      Log(4019, false, "VISCA Completion received camera " + N(c) + (s ? " socket " + N(s) : ""));
      // Camera 3 and socket 2 give 770; the handler gets them back by dividing by 256.
      Post(VISCA_EVENT_COMPLETION, c * 256 + s);
      return;
    case VISCAReply::Type::Inquiry:
      cam.ackTimer = -1;
      if (!outstanding) {
        Log(4008, true, "VISCA Unexpected Inquiry response", true);
        return;
      } else {
        // The answer does not say which inquiry it belongs to, so the kind comes from the packet
        // at the head.
        const int kind = cam.queue.front().kind;
        visca_reply& slot = slots_[kind];
        slot = visca_reply{};
        slot.camera = c;
        slot.length = reply.length;
        std::copy(reply.data.begin(), reply.data.begin() + reply.length, slot.data.begin());
        cam.queue.pop_front();
        // Posted after the slot is filled, so a handler that asks for this kind finds the answer
        // there.
        Post(kind, 0);
        Log(4020, false, "VISCA Inquiry received camera " + N(c));
      }
      return;
    case VISCAReply::Type::Error: ApplyError(c, reply); return;
    default: return;
  }
}

// Most codes end the head command. Buffer full keeps it for a resend, and a cancel touches only
// its socket, since that command left the queue at its ACK.
void viscacamcont::ApplyError(int c, const VISCAReply& reply) {
  Camera& cam = cameras_[c];
  const bool outstanding = !cam.queue.empty() && cam.queue.front().sent;
  // Ends the head command and reports it with value.
  auto drop = [&](int value, const char* unexpected) {
    cam.ackTimer = -1;
    if (!outstanding) {
      Log(4008, true, unexpected, true);
      return;
    }
    const int kind = cam.queue.front().kind;
    cam.queue.pop_front();
    // Value 0 ends the command without an event.
    if (value) Post(kind, value);
  };
  switch (reply.code) {
    case 0x01:
      drop(3, "VISCA Unexpected Error response");
      Log(4021, true, "VISCA Message length error for camera " + N(c));
      break;
    case 0x02:
      drop(4, "VISCA Unexpected Error response");
      Log(4022, true, "VISCA Syntax error for camera " + N(c));
      break;
    case 0x03:
      if (!outstanding) {
        Log(4008, true, "VISCA Unexpected Command Buffer Full", true);
      } else {
        // Marked unsent and left at the head, the packet goes out again once the resend timer has
        // run out. The ACK timer is stopped so that the camera is not disabled meanwhile.
        cam.queue.front().sent = false;
        cam.ackTimer = -1;
        cam.resendTimer = kResendTicks;
      }
      Log(4024, false, "VISCA Command Buffer Full camera " + N(c) + " and resend timout started");
      break;
    case 0x04:
      cam.busy[reply.socket] = false;
      cam.completionTimer[reply.socket] = -1;
      Log(4026, false, "VISCA Command cancelled for camera " + N(c));
      break;
    case 0x05:
      drop(0, "VISCA Unexpected No Socket");
      Log(4025, false, "VISCA No Sockets for camera " + N(c));
      break;
    case 0x41:
      drop(5, "VISCA Unexpected Command Not Executable response");
      Log(4023, true, "VISCA Command Not Executable for camera " + N(c));
      break;
    // An unknown code changes nothing. A command still waiting for its ACK keeps its timer, and
    // the camera is disabled if nothing else arrives in time.
    default: break;
  }
}

}  // namespace vandrel
