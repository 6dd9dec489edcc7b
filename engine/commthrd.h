#pragma once

// The central-unit link: the frame that crosses the serial line, the port
// set-up, the link thread `sercomm` with its transmit ring and reply queue,
// the link error codes and the central unit's command codes.

#include <sys/types.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/StringIds.h"
#include "platform/os/Clock.h"
#include "platform/os/SerialPort.h"
#include "platform/os/Thread.h"

namespace vandrel {

// ---------------------------------------------------------------------------
// Command and reply codes. A reply carries the code of its request, or
// CU_REPLY_ACK for commands that return no data.
constexpr std::uint8_t CU_CMD_MIC_OFF = 0x01;
constexpr std::uint8_t CU_REPLY_ACK = 0x02;
constexpr std::uint8_t CU_CMD_READ_VERSIONS = 0x05;
constexpr std::uint8_t CU_CMD_MIC_ON = 0x08;
constexpr std::uint8_t CU_CMD_CLEAR_REQUEST = 0x09;
constexpr std::uint8_t CU_CMD_SET_DU_SPEAKER_LEVELS = 0x0B;
constexpr std::uint8_t CU_CMD_SET_DU_HEADPHONE_LEVELS = 0x0C;
constexpr std::uint8_t CU_CMD_SET_DU_LOOSE_TALK_TIME = 0x0E;
constexpr std::uint8_t CU_CMD_SET_VOTE_MODE = 0x10;
constexpr std::uint8_t CU_CMD_READ_VOTE = 0x11;
constexpr std::uint8_t CU_CMD_GET_EQ = 0x16;
constexpr std::uint8_t CU_CMD_SET_EQ = 0x17;
constexpr std::uint8_t CU_CMD_GET_VOLUME = 0x18;
constexpr std::uint8_t CU_CMD_SET_VOLUME = 0x19;
constexpr std::uint8_t CU_CMD_GET_LINE_IN = 0x1C;
constexpr std::uint8_t CU_CMD_SET_LINE_IN = 0x1D;
constexpr std::uint8_t CU_CMD_GET_LINE_TO_LINE = 0x1E;
constexpr std::uint8_t CU_CMD_SET_LINE_TO_LINE = 0x1F;
constexpr std::uint8_t CU_CMD_GET_TELE_IN = 0x20;
constexpr std::uint8_t CU_CMD_SET_TELE_IN = 0x21;
constexpr std::uint8_t CU_CMD_GET_LINE_TO_TELE = 0x22;
constexpr std::uint8_t CU_CMD_SET_LINE_TO_TELE = 0x23;
constexpr std::uint8_t CU_CMD_UNITS_OFF = 0x26;
constexpr std::uint8_t CU_CMD_STATUS = 0x27;
constexpr std::uint8_t CU_CMD_SET_OPTIONS = 0x28;
constexpr std::uint8_t CU_CMD_NEXT_REQUEST = 0x29;
constexpr std::uint8_t CU_CMD_QUEUE_STATUS = 0x2A;
constexpr std::uint8_t CU_CMD_GET_DU_SPEAKER_LEVELS = 0x2B;
constexpr std::uint8_t CU_CMD_GET_DU_HEADPHONE_LEVELS = 0x2C;
constexpr std::uint8_t CU_CMD_GET_DU_LOOSE_TALK_TIME = 0x2D;
constexpr std::uint8_t CU_CMD_VOTE_TIMER_ON = 0x30;
constexpr std::uint8_t CU_CMD_VOTE_TIMER_OFF = 0x31;
constexpr std::uint8_t CU_CMD_GET_ROOM_TYPE = 0x32;
constexpr std::uint8_t CU_CMD_SET_ROOM_TYPE = 0x33;
constexpr std::uint8_t CU_CMD_READ_MUTE_LEVELS = 0x48;
constexpr std::uint8_t CU_CMD_UNIT_KEY = 0x49;
constexpr std::uint8_t CU_CMD_SET_MIC_COMPRESSION = 0x4B;
constexpr std::uint8_t CU_CMD_GET_MIC_COMPRESSION = 0x4C;
constexpr std::uint8_t CU_CMD_GET_LINE_TO_LINE_V206 = 0x4D;
constexpr std::uint8_t CU_CMD_SET_LINE_TO_LINE_V206 = 0x4E;
constexpr std::uint8_t CU_CMD_TELEPHONE_HOOK = 0x50;
constexpr std::uint8_t CU_CMD_TELEPHONE_STATUS = 0x51;
constexpr std::uint8_t CU_CMD_DIAL = 0x55;
// Wanted code for sercomm::WaitForReply that accepts any reply.
constexpr int CU_REPLY_ANY = 0x56;

// Link error codes; the text of code n is string 9650 + n.
constexpr int CU_LINK_ERROR_NONE = 0;
constexpr int CU_LINK_ERROR_SYNC = 1;
constexpr int CU_LINK_ERROR_CHARACTER = 2;
constexpr int CU_LINK_ERROR_BUFFER = 3;
constexpr int CU_LINK_ERROR_LENGTH = 4;
constexpr int CU_LINK_ERROR_CHECKSUM = 5;
constexpr int CU_LINK_ERROR_MESSAGE_TYPE = 6;
constexpr int CU_LINK_ERROR_TEXT_BASE = strLinkNoErrors;

// Every sender waits this long for a reply.
constexpr unsigned CU_REPLY_TIMEOUT_MS = 1000;

// ---------------------------------------------------------------------------
// One frame in either direction: start byte, length of the whole frame
// (payload + 6), 24-bit address most significant byte first, the payload
// (command or reply code, then data) and a check byte, the complement of the
// 8-bit sum of every byte before it.
struct CentralUnitFrame {
  static constexpr std::uint8_t kStart = 0x01;
  static constexpr std::size_t kOverhead = 6;
  static constexpr std::size_t kMinLength = 7;
  static constexpr std::size_t kMaxLength = 38;
  static constexpr std::size_t kMaxPayload = kMaxLength - kOverhead;

  std::array<std::uint8_t, kMaxLength> bytes{};
  std::size_t size = 0;

  // False (and an empty frame) for a payload of 0 or more than 32 bytes, or an
  // address beyond 24 bits: such a frame cannot be represented on the line.
  static bool Build(std::uint32_t address, const std::uint8_t* payload, std::size_t payloadLength,
                    CentralUnitFrame& out);
  static std::uint8_t CheckByte(const std::uint8_t* bytes, std::size_t count);
};

// One received frame in the reply queue. Data n is payload byte n + 1.
struct CentralUnitMessage {
  std::uint32_t Address = 0;
  std::uint8_t Code = 0;
  std::uint8_t Length = 0;  // data bytes after the code, 0..31
  std::array<std::uint8_t, 34> Data{};
};

// ---------------------------------------------------------------------------
// What the link needs of its port. The real one is a SerialPort; tests give
// the link a port in memory.
class LinkPort {
 public:
  virtual ~LinkPort() = default;
  virtual bool IsOpen() const = 0;
  // Non-blocking; bytes moved, 0 when none, -1 on an error.
  virtual ssize_t Read(std::uint8_t* buffer, std::size_t size) = 0;
  virtual ssize_t Write(const std::uint8_t* data, std::size_t size) = 0;
  // Waits up to timeoutMs for received bytes, or until wakeFd is readable.
  virtual bool WaitReadable(int timeoutMs, int wakeFd) = 0;
  virtual void Purge(bool receive, bool transmit) = 0;
  // Clears the line errors counted since the last call; true when there were any.
  virtual bool ClearLineErrors() = 0;
  // After the line hung up (a read failed): closes the port and opens the same
  // device again. False while it cannot be opened, and for a port that cannot.
  virtual bool Reopen() { return false; }
};

class SerialLinkPort final : public LinkPort {
 public:
  explicit SerialLinkPort(SerialPort& port) : port_(port) {}
  bool IsOpen() const override { return port_.IsOpen(); }
  ssize_t Read(std::uint8_t* buffer, std::size_t size) override { return port_.Read(buffer, size); }
  ssize_t Write(const std::uint8_t* data, std::size_t size) override { return port_.Write(data, size); }
  bool WaitReadable(int timeoutMs, int wakeFd) override { return port_.WaitReadable(timeoutMs, wakeFd); }
  void Purge(bool receive, bool transmit) override { port_.Purge(receive, transmit); }
  bool ClearLineErrors() override { return port_.ClearErrors().Any(); }
  bool Reopen() override;

 private:
  SerialPort& port_;
};

// The central-unit port of the program.
extern SerialPort CentralUnitPortHandle;

// Opens and sets up the port for the central unit (9600 baud, 8N1, raw), then
// purges transmit and receive. 1 on success, 0 on any failure, with the reason
// in port.LastError() and the port closed.
int OpenCentralUnitPort(SerialPort& port, int portNumber);
int OpenCentralUnitPort(int portNumber);
// The same on a device path.
int OpenCentralUnitDevice(SerialPort& port, const std::string& devicePath);

// ---------------------------------------------------------------------------
// The link thread. It writes the transmit ring to the port and assembles the
// received bytes into frames for the reply queue. One thread converses at a
// time (SendFrame, then WaitForReply); no lock is needed because every index
// is moved by one side only.
class sercomm : public Thread {
 public:
  static constexpr std::size_t kRingSize = 1024;
  static constexpr std::size_t kReplySlots = 32;

  enum class Threading { Own, Manual };

  // port null means the program's CentralUnitPortHandle; clock null the system
  // clock. With Threading::Manual no thread is ever started and a test drives
  // the link with Pass(); SetPortActive then runs the pass itself. A link
  // created suspended waits at its gate until Resume().
  explicit sercomm(bool createSuspended, LinkPort* port = nullptr, Clock* clock = nullptr,
                   Threading threading = Threading::Own);
  ~sercomm() override;

  // Suspending is the thread's gate: Pause() and Resume().
  bool Suspended() const { return Paused(); }

  // Starts or stops the port's service and waits (bounded) for the thread to
  // answer. Returns true once answered or when nothing needed doing.
  bool SetPortActive(bool start, bool processMessages);
  bool PortStarted() const { return started_.load(); }

  bool SendFrame(std::uint32_t address, const std::uint8_t* payload, std::uint8_t payloadLength);
  bool QueueTransmit(const std::uint8_t* bytes, std::uint16_t count);
  std::uint16_t GetTransmitBacklog() const;
  // whileWaiting, when given, runs between two looks at the replies (about
  // every 10 ms): a wait on the main thread processes the window's events there.
  bool WaitForReply(CentralUnitMessage& out, unsigned timeoutMs, int wantedCode,
                    const std::function<void()>& whileWaiting = {});
  void ClearReplyQueue();
  // A delegate's request reported by the central unit (a NEXT_REQUEST reply
  // naming a unit) that no request poll took: it came after its poll had
  // timed out, or inside another exchange. The unit cleared the request as it
  // reported it, so nothing asks for it again; the next poll takes it from
  // here, oldest first. A request cleared at the central unit since is gone
  // here too.
  bool TakeLateRequest(CentralUnitMessage& out);
  std::size_t LateRequests() const;
  // Replies waiting in the queue (including any left from an earlier exchange).
  std::size_t PendingReplies() const;
  void SetError(int code) { error_.store(code); }
  int TakeError() { return error_.exchange(CU_LINK_ERROR_NONE); }
  // Whole frames heard from the line so far, spoiled ones too: a line that
  // answers anything at all is not silent.
  std::uint32_t FramesHeard() const { return framesHeard_.load(std::memory_order_acquire); }
  // Of those and the frames cut off at a bad length, the ones spoiled on the
  // line: something came, whose sender nobody can tell.
  std::uint32_t FramesSpoiled() const { return framesSpoiled_.load(std::memory_order_acquire); }

  // The receiver, one byte at a time (link thread).
  void ReceiveByte(std::uint8_t byte);
  // One pass of the thread body: answer a start or stop request, read what
  // has arrived, write what is queued. Returns false when the port failed.
  bool Pass();

 protected:
  void Execute() override;

 private:
  void RecordError(int code);
  // Conversing thread: a reply no exchange takes; kept when it reports a request.
  void Unanswered(const CentralUnitMessage& message);
  void StoreReply();
  void ResetReceiver();
  void Transmit();
  bool Receive();
  void Wake();
  // Link thread: after the line hung up, the port is opened again until it is
  // back; the hang-up is recorded once, not on every pass while it lasts.
  void RecoverLine(bool passOk);

  std::unique_ptr<LinkPort> ownPort_;  // before port_: port_ may refer to it
  LinkPort& port_;
  Clock& clock_;
  Threading threading_;
  int wakeFd_ = -1;

  // Port control.
  std::atomic<bool> started_{false};
  // A start or stop of the line's service, handed to the link thread and
  // answered by it.
  enum class PortRequest { None, Start, Stop, Done };
  std::atomic<PortRequest> request_{PortRequest::None};
  bool lineDown_ = false;  // link thread: the line hung up and is not back yet

  // Receiver (link thread only).
  // Where the receiver is in a frame: waiting for its start byte, then its
  // length, its address, its payload and its checksum.
  enum class ReceiverState { AwaitStart, Length, Address, Payload, Checksum };
  ReceiverState rxState_ = ReceiverState::AwaitStart;
  std::uint8_t rxSum_ = 0;
  std::uint8_t rxLength_ = 0;
  std::uint32_t rxAddress_ = 0;
  int rxAddressIndex_ = 1;
  std::size_t rxPayloadCount_ = 0;
  std::size_t rxFill_ = 0;
  std::array<std::uint8_t, CentralUnitFrame::kMaxPayload> rxPayload_{};

  // Reply queue: the link thread moves the write index, the conversing thread
  // the read index. Each slot carries the exchange it belongs to, so a reply
  // that was late for an earlier request is never taken for a later one.
  struct Slot {
    CentralUnitMessage message;
    std::uint32_t exchange = 0;
  };
  std::array<Slot, kReplySlots> replies_{};
  std::atomic<std::size_t> replyWrite_{0};
  std::atomic<std::size_t> replyRead_{0};
  std::atomic<std::uint32_t> exchange_{0};  // bumped by SendFrame
  std::uint32_t writtenExchange_ = 0;       // link thread: the exchange last written
  // What the current exchange asked (conversing thread). A reply names the
  // unit asked or the central unit, and carries the request's code or an
  // acknowledge; one that does not answers an earlier request, though it
  // came after this one went out (a copy the line delivered late).
  struct Asked {
    bool made = false;  // no request yet: every reply answers
    std::uint32_t address = 0;
    std::uint8_t code = 0;
  } asked_;
  bool AnswersAsked(const CentralUnitMessage& message) const;
  std::mutex replyMutex_;  // only for the wake-up of WaitForReply
  std::condition_variable replyArrived_;

  // Requests reported after their poll, oldest first (conversing threads).
  static constexpr std::size_t kLateRequests = 64;
  mutable std::mutex lateMutex_;
  std::deque<CentralUnitMessage> lateRequests_;

  // Transmit ring: the conversing thread moves the head, the link thread the tail.
  std::array<std::uint8_t, kRingSize> ring_{};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};

  std::atomic<int> error_{CU_LINK_ERROR_NONE};
  std::atomic<std::uint32_t> framesHeard_{0};
  std::atomic<std::uint32_t> framesSpoiled_{0};
};

}  // namespace vandrel
