#include "engine/commthrd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/os/MainThread.h"

namespace vandrel {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// Frame

std::uint8_t CentralUnitFrame::CheckByte(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
  return static_cast<std::uint8_t>(~sum);
}

bool CentralUnitFrame::Build(std::uint32_t address, const std::uint8_t* payload, std::size_t payloadLength,
                             CentralUnitFrame& out) {
  out.size = 0;
  if (payloadLength == 0 || payloadLength > kMaxPayload || address > 0xFFFFFFu || !payload) return false;
  auto& b = out.bytes;
  b[0] = kStart;
  b[1] = static_cast<std::uint8_t>(payloadLength + kOverhead);
  b[2] = static_cast<std::uint8_t>(address >> 16);
  b[3] = static_cast<std::uint8_t>(address >> 8);
  b[4] = static_cast<std::uint8_t>(address);
  std::copy(payload, payload + payloadLength, b.begin() + 5);
  std::size_t n = 5 + payloadLength;
  b[n] = CheckByte(b.data(), n);
  out.size = n + 1;
  return true;
}

// ---------------------------------------------------------------------------
// Port

SerialPort CentralUnitPortHandle;

namespace {
// 9600 baud, 8 data bits, no parity, one stop bit, DTR and RTS raised; not shared.
SerialLineSettings CentralUnitLine() {
  SerialLineSettings line;
  line.exclusive = true;
  return line;
}

int PurgeOpened(SerialPort& port, bool opened) {
  if (!opened) return 0;
  port.Purge(false, true);
  port.Purge(true, false);
  return 1;
}
}  // namespace

int OpenCentralUnitPort(SerialPort& port, int portNumber) {
  return PurgeOpened(port, port.Open(portNumber, CentralUnitLine()));
}

int OpenCentralUnitDevice(SerialPort& port, const std::string& devicePath) {
  return PurgeOpened(port, port.OpenDevice(devicePath, CentralUnitLine()));
}

int OpenCentralUnitPort(int portNumber) { return OpenCentralUnitPort(CentralUnitPortHandle, portNumber); }

bool SerialLinkPort::Reopen() {
  // The path names whatever device is there now: a line brought back after a
  // hang-up may be a new device behind the same name.
  const std::string path = port_.DevicePath();
  if (path.empty()) return false;
  return OpenCentralUnitDevice(port_, path) == 1;
}

// ---------------------------------------------------------------------------
// Link thread

sercomm::sercomm(bool createSuspended, LinkPort* port, Clock* clock, Threading threading)
    : Thread("sercomm"),
      ownPort_(port ? nullptr : std::make_unique<SerialLinkPort>(CentralUnitPortHandle)),
      port_(port ? *port : *ownPort_),
      clock_(clock ? *clock : SystemClock::Instance()),
      threading_(threading) {
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (createSuspended) Pause();
  if (threading_ == Threading::Own) Start();
}

sercomm::~sercomm() {
  Terminate();
  Wake();
  WaitFor();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void sercomm::Wake() {
  if (wakeFd_ < 0) return;
  std::uint64_t one = 1;
  // A full counter already means "wake"; nothing to do when the write fails.
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

bool sercomm::SetPortActive(bool start, bool processMessages) {
  if (Suspended() || Terminated()) return false;
  if (start == started_.load()) return true;
  request_.store(start ? PortRequest::Start : PortRequest::Stop);
  if (threading_ == Threading::Manual) {
    Pass();
  } else {
    Wake();
    // The thread answers within one pass; the bound only guards a thread that
    // was suspended or ended meanwhile.
    auto answered = [this] { return request_.load() == PortRequest::Done; };
    if (processMessages) {
      WaitProcessingEvents(answered, this, 2000ms);
    } else {
      // Looked at every millisecond: the answer comes within one pass, and
      // the program's start waits for it (a 20 ms step cost the start 20 ms).
      auto deadline = std::chrono::steady_clock::now() + 2000ms;
      while (!answered() && !Finished() && !Terminated() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    }
  }
  bool done = request_.load() == PortRequest::Done;
  request_.store(PortRequest::None);
  return done;
}

bool sercomm::QueueTransmit(const std::uint8_t* bytes, std::uint16_t count) {
  if (!started_.load() || Suspended()) return false;
  if (static_cast<std::size_t>(GetTransmitBacklog()) + count >= kRingSize) return false;
  std::size_t head = head_.load(std::memory_order_relaxed);
  std::size_t first = std::min<std::size_t>(count, kRingSize - head);
  std::copy(bytes, bytes + first, ring_.begin() + head);
  std::copy(bytes + first, bytes + count, ring_.begin());
  head = (head + count) % kRingSize;
  head_.store(head, std::memory_order_release);
  Wake();
  return true;
}

std::uint16_t sercomm::GetTransmitBacklog() const {
  std::size_t head = head_.load(std::memory_order_acquire);
  std::size_t tail = tail_.load(std::memory_order_acquire);
  return static_cast<std::uint16_t>(head >= tail ? head - tail : kRingSize - (tail - head));
}

bool sercomm::SendFrame(std::uint32_t address, const std::uint8_t* payload, std::uint8_t payloadLength) {
  // A new exchange: whatever is in the reply queue answers an earlier request.
  // Only this thread moves the read index; the link thread resets its
  // receiver when it writes the first byte of the new exchange.
  exchange_.fetch_add(1, std::memory_order_acq_rel);
  ClearReplyQueue();
  asked_ = {true, address, payloadLength > 0 ? payload[0] : std::uint8_t{0}};
  CentralUnitFrame frame;
  if (!CentralUnitFrame::Build(address, payload, payloadLength, frame)) return false;
  if (payload[0] == CU_CMD_CLEAR_REQUEST) {
    // Address 0 clears every unit's request.
    std::lock_guard hold(lateMutex_);
    std::erase_if(lateRequests_,
                  [address](const CentralUnitMessage& m) { return address == 0 || m.Address == address; });
  }
  return QueueTransmit(frame.bytes.data(), static_cast<std::uint16_t>(frame.size));
}

void sercomm::ClearReplyQueue() {
  const std::size_t write = replyWrite_.load(std::memory_order_acquire);
  for (std::size_t read = replyRead_.load(std::memory_order_relaxed); read != write; read = (read + 1) % kReplySlots)
    Unanswered(replies_[read].message);
  replyRead_.store(write, std::memory_order_release);
}

void sercomm::Unanswered(const CentralUnitMessage& message) {
  // Other replies answer what is asked again (a status, a vote reading); a
  // request report is the only word of a key press.
  if (message.Code != CU_CMD_NEXT_REQUEST || message.Address == 0) return;
  std::lock_guard hold(lateMutex_);
  if (lateRequests_.size() == kLateRequests) lateRequests_.pop_front();
  lateRequests_.push_back(message);
}

bool sercomm::TakeLateRequest(CentralUnitMessage& out) {
  std::lock_guard hold(lateMutex_);
  if (lateRequests_.empty()) return false;
  out = lateRequests_.front();
  lateRequests_.pop_front();
  return true;
}

std::size_t sercomm::LateRequests() const {
  std::lock_guard hold(lateMutex_);
  return lateRequests_.size();
}

std::size_t sercomm::PendingReplies() const {
  std::size_t read = replyRead_.load(std::memory_order_acquire);
  std::size_t write = replyWrite_.load(std::memory_order_acquire);
  return (write + kReplySlots - read) % kReplySlots;
}

bool sercomm::WaitForReply(CentralUnitMessage& out, unsigned timeoutMs, int wantedCode,
                           const std::function<void()>& whileWaiting) {
  if (Suspended()) return false;
  const std::uint32_t startTick = clock_.TickCount();
  const std::uint32_t exchange = exchange_.load(std::memory_order_acquire);
  for (;;) {
    std::size_t read = replyRead_.load(std::memory_order_relaxed);
    std::size_t write = replyWrite_.load(std::memory_order_acquire);
    while (read != write) {
      const Slot& slot = replies_[read];
      // An acknowledge carries no data, so it cannot answer a request that
      // wants data: it is a stray one (the central unit sends those unasked)
      // and taking it would throw away the real reply coming after it, and
      // with a request poll's reply the key press it reports.
      const bool stray = wantedCode != CU_REPLY_ANY && wantedCode != CU_REPLY_ACK && slot.message.Code == CU_REPLY_ACK;
      // A request report answers only a request poll: one that comes late
      // into another exchange is kept for the next poll, as is one left
      // from an earlier exchange.
      const bool otherRequest = wantedCode != CU_CMD_NEXT_REQUEST && slot.message.Code == CU_CMD_NEXT_REQUEST;
      // A reply to an earlier request is passed over, and the wait goes on
      // for this request's own: taken, it would stand for another unit's
      // vote or acknowledge, and the real reply after it would be lost.
      const bool current = slot.exchange == exchange && !stray && !otherRequest && AnswersAsked(slot.message);
      if (current)
        out = slot.message;
      else
        Unanswered(slot.message);
      read = (read + 1) % kReplySlots;
      replyRead_.store(read, std::memory_order_release);
      if (current) return wantedCode == CU_REPLY_ANY || wantedCode == out.Code;
    }
    std::uint32_t elapsed = clock_.TickCount() - startTick;
    if (timeoutMs != 0 && elapsed >= timeoutMs) return false;
    if (Terminated()) return false;
    if (whileWaiting) whileWaiting();
    auto step = std::chrono::milliseconds(timeoutMs == 0 ? 10u : std::min<std::uint32_t>(10, timeoutMs - elapsed));
    std::unique_lock lock(replyMutex_);
    replyArrived_.wait_for(lock, step, [&] { return replyWrite_.load(std::memory_order_acquire) != read; });
  }
}

bool sercomm::AnswersAsked(const CentralUnitMessage& message) const {
  if (!asked_.made) return true;
  if (message.Code != CU_REPLY_ACK && message.Code != asked_.code) return false;
  if (message.Address == 0 || message.Address == asked_.address) return true;
  // The central unit's request poll names the unit whose key was pressed.
  return asked_.address == 0 && message.Code == CU_CMD_NEXT_REQUEST;
}

void sercomm::RecordError(int code) {
  int none = CU_LINK_ERROR_NONE;
  error_.compare_exchange_strong(none, code);
}

void sercomm::ResetReceiver() {
  rxState_ = ReceiverState::AwaitStart;
  rxSum_ = 0;
  rxFill_ = 0;
}

void sercomm::ReceiveByte(std::uint8_t byte) {
  switch (rxState_) {
    case ReceiverState::AwaitStart:
      if (byte == CentralUnitFrame::kStart) {
        rxSum_ = 1;
        rxState_ = ReceiverState::Length;
      }
      break;
    case ReceiverState::Length:
      rxSum_ = static_cast<std::uint8_t>(rxSum_ + byte);
      if (byte > CentralUnitFrame::kMaxLength || byte < CentralUnitFrame::kMinLength) {
        rxState_ = ReceiverState::AwaitStart;
        framesSpoiled_.fetch_add(1, std::memory_order_acq_rel);
        RecordError(CU_LINK_ERROR_LENGTH);
        break;
      }
      rxLength_ = byte;
      rxAddress_ = 0;
      rxAddressIndex_ = 1;
      rxState_ = ReceiverState::Address;
      break;
    case ReceiverState::Address:
      rxSum_ = static_cast<std::uint8_t>(rxSum_ + byte);
      rxAddress_ |= static_cast<std::uint32_t>(byte) << (8 * (3 - rxAddressIndex_));
      if (++rxAddressIndex_ > 3) {
        rxPayloadCount_ = rxLength_ - CentralUnitFrame::kOverhead;
        rxFill_ = 0;
        rxState_ = ReceiverState::Payload;
      }
      break;
    case ReceiverState::Payload:
      rxSum_ = static_cast<std::uint8_t>(rxSum_ + byte);
      rxPayload_[rxFill_++] = byte;
      if (rxFill_ == rxPayloadCount_) rxState_ = ReceiverState::Checksum;
      break;
    case ReceiverState::Checksum:
      rxSum_ = static_cast<std::uint8_t>(rxSum_ + byte + 1);
      framesHeard_.fetch_add(1, std::memory_order_acq_rel);
      if (rxSum_ == 0) {
        StoreReply();
      } else {
        framesSpoiled_.fetch_add(1, std::memory_order_acq_rel);
        RecordError(CU_LINK_ERROR_CHECKSUM);
      }
      rxState_ = ReceiverState::AwaitStart;
      break;
  }
}

void sercomm::StoreReply() {
  std::size_t write = replyWrite_.load(std::memory_order_relaxed);
  std::size_t next = (write + 1) % kReplySlots;
  if (next == replyRead_.load(std::memory_order_acquire)) {
    RecordError(CU_LINK_ERROR_BUFFER);
    return;
  }
  Slot& slot = replies_[write];
  slot.exchange = writtenExchange_;
  slot.message.Address = rxAddress_;
  slot.message.Code = rxPayload_[0];
  slot.message.Length = static_cast<std::uint8_t>(rxPayloadCount_ - 1);
  slot.message.Data.fill(0);
  std::copy(rxPayload_.begin() + 1, rxPayload_.begin() + rxPayloadCount_, slot.message.Data.begin());
  {
    std::lock_guard lock(replyMutex_);
    replyWrite_.store(next, std::memory_order_release);
  }
  replyArrived_.notify_all();
}

void sercomm::Transmit() {
  std::size_t head = head_.load(std::memory_order_acquire);
  std::size_t tail = tail_.load(std::memory_order_relaxed);
  if (head == tail) return;
  std::uint32_t exchange = exchange_.load(std::memory_order_acquire);
  if (exchange != writtenExchange_) {
    // The first byte of a new request goes out: a frame half received until
    // now belongs to an earlier exchange.
    writtenExchange_ = exchange;
    ResetReceiver();
  }
  // At most two writes: up to the end of the ring, then from its start.
  while (head != tail) {
    std::size_t count = head > tail ? head - tail : kRingSize - tail;
    ssize_t n = port_.Write(ring_.data() + tail, count);
    if (n <= 0) return;  // the driver is full (or failed): the rest waits for the next pass
    tail = (tail + static_cast<std::size_t>(n)) % kRingSize;
    tail_.store(tail, std::memory_order_release);
    if (static_cast<std::size_t>(n) < count) return;
  }
}

bool sercomm::Receive() {
  if (port_.ClearLineErrors()) {
    port_.Purge(true, false);
    return true;
  }
  std::uint8_t buffer[256];
  for (;;) {
    ssize_t n = port_.Read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t i = 0; i < n; ++i) ReceiveByte(buffer[i]);
  }
}

bool sercomm::Pass() {
  const PortRequest request = request_.load();
  if (request == PortRequest::Start) {
    started_.store(true);
    request_.store(PortRequest::Done);
  } else if (request == PortRequest::Stop) {
    lineDown_ = false;  // whoever stops the service may change the port meanwhile
    port_.Purge(false, true);
    port_.Purge(true, false);
    started_.store(false);
    // What was queued for the line is dropped with the driver's buffers.
    tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
    request_.store(PortRequest::Done);
  }
  if (!started_.load() || !port_.IsOpen()) return true;
  // Receive before transmit: bytes that arrived before this pass's request
  // went out cannot be its reply.
  bool ok = Receive();
  Transmit();
  return ok;
}

void sercomm::RecoverLine(bool passOk) {
  if (!passOk && !lineDown_) {
    lineDown_ = true;
    RecordError(CU_LINK_ERROR_SYNC);
  }
  if (!lineDown_ || !started_.load()) return;
  if (port_.Reopen()) {
    lineDown_ = false;
    ResetReceiver();
    // Frames queued while the line was down belong to exchanges that have
    // timed out since; the new line starts clean.
    tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
  }
}

void sercomm::Execute() {
  while (WaitWhilePaused()) {
    bool ok = Pass();
    RecoverLine(ok);
    if (lineDown_)
      SleepFor(100ms);  // the next attempt to open the line again
    else if (ok && started_.load() && port_.IsOpen())
      port_.WaitReadable(10, wakeFd_);
    else
      SleepFor(10ms);
  }
}

}  // namespace vandrel
