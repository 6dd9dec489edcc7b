#pragma once

// A chain of VISCA cameras as the controller sees it on its one serial line:
// the broadcasts travel through every camera and come back, each camera
// acknowledges a command on a free socket and sends its completion once the
// move is done, answers inquiries from its position, and sends the error
// replies a camera sends. Injected faults change the next answers. The model
// has no line of its own: it hands every packet and reply to a ChainSink.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tools/simlib/LinePeer.h"

namespace camsim {

using simlib::Bytes;
using simlib::SimTime;

enum class FaultKind {
  Silent,         // no answer at all
  BufferFull,     // error 03 instead of the ACK
  Syntax,         // error 02
  Length,         // error 01
  NotExecutable,  // error 41
  NoSocket,       // error 05
  Cancel,         // ACK, then error 04 instead of the completion; the camera stays put
  NoCompletion,   // ACK and the move, but no completion
  Garbage,        // noise bytes before the answer
  LongInquiry,    // an inquiry answer with 18 data bytes
  Count,          // the AddressSet answer carries the given count byte
  BadSocket,      // ACK and completion name socket 3 or 4
};

struct Fault {
  FaultKind kind = FaultKind::Silent;
  int camera = 0;  // 0: whichever packet comes next
  int count = 1;   // packets it applies to
  std::uint8_t countByte = 0;
};

// "silent", "buffer-full", ... "count BYTE", each optionally followed by a
// camera number and by "x<count>". Empty with error set when the text is no fault.
std::optional<Fault> ParseFault(const std::string& text, std::string& error);
const char* FaultName(FaultKind kind);

struct CameraState {
  bool on = true;
  std::uint16_t zoom = 0;
  std::int16_t pan = 0;
  std::int16_t tilt = 0;
  std::array<bool, 2> socketBusy{false, false};
};

// Where the chain's traffic goes: the line and its log in the simulator, a
// checker in the fuzz target.
class ChainSink {
 public:
  virtual ~ChainSink() = default;
  // A packet from the controller (or bytes that form none), with what became of it.
  virtual void Incoming(const Bytes& packet, const std::string& note) = 0;
  // An answer to put on the line at due.
  virtual void Reply(Bytes bytes, SimTime due, const std::string& note) = 0;
  // A camera reached a new position.
  virtual void Moved(int camera, const CameraState& state) = 0;
};

class ViscaChain {
 public:
  static constexpr int kMaxCameras = 7;
  static constexpr std::size_t kMaxPacket = 16;

  ViscaChain(int cameras, std::chrono::milliseconds moveTime, ChainSink& sink);

  // Bytes from the controller; every packet completed by an FF is answered.
  void Feed(const std::uint8_t* data, std::size_t size, SimTime now);
  // Completes the moves whose time has come.
  void Advance(SimTime now);
  std::optional<SimTime> NextDue() const;

  void AddFault(const Fault& fault) { faults_.push_back(fault); }
  // False when there is no such camera.
  bool SetPower(int camera, bool on);
  int Cameras() const { return cameras_; }
  const CameraState& Camera(int camera) const { return state_[static_cast<std::size_t>(camera - 1)]; }

 private:
  struct Move {
    SimTime due;
    int camera = 0;
    int socket = 0;       // 1 or 2
    int namedSocket = 0;  // the socket the replies name
    std::uint16_t zoom = 0;
    std::int16_t pan = 0;
    std::int16_t tilt = 0;
    // The axes the command drives: a move ends only those, so a zoom that
    // runs beside a turn does not put the turn's start back.
    bool zooms = false;
    bool turns = false;
    bool cancel = false;        // error 04 instead of the completion, no move
    bool noCompletion = false;  // the move without its completion
  };
  enum class PacketKind { Broadcast, Command, Inquiry };

  void Packet(const Bytes& packet, SimTime now);
  void Broadcast(const Bytes& packet, SimTime now);
  void Command(int camera, const Bytes& packet, SimTime now);
  void Inquiry(int camera, const Bytes& packet, SimTime now);
  // The first armed fault that applies to this packet, used up by one.
  std::optional<Fault> TakeFault(int camera, PacketKind kind);
  void Answer(Bytes bytes, SimTime due, std::string note);
  void Error(int camera, int socket, std::uint8_t code, SimTime now, const std::string& note);
  CameraState& State(int camera) { return state_[static_cast<std::size_t>(camera - 1)]; }

  int cameras_;
  std::chrono::milliseconds moveTime_;
  ChainSink& sink_;
  std::array<CameraState, kMaxCameras> state_{};
  std::vector<Move> moves_;
  std::deque<Fault> faults_;
  bool garbage_ = false;      // noise goes before the next answer
  Bytes pending_;             // the packet being received, at most kMaxPacket bytes kept
  std::size_t overflow_ = 0;  // bytes past kMaxPacket in the packet being received
};

}  // namespace camsim
