/*
 * Simulates up to seven VISCA cameras sharing one line. Feed cuts the byte stream into packets at
 * 0xFF, and Packet sorts them into broadcasts, inquiries and commands after looking for a scripted
 * fault to apply. Inquiries are answered at once, while an accepted command takes a socket, is
 * acknowledged and waits in moves_ until Advance finds it due and completes it. Time comes only
 * from the caller, so Advance has to be called for moves to finish; NextDue tells when.
 */
#include "tools/camera-sim/ViscaChain.h"

#include <algorithm>

namespace camsim {

namespace {

struct FaultWord {
  const char* name;
  FaultKind kind;
};
// Serves both directions: ParseFault looks up the word, FaultName the kind. A kind without a row
// here cannot be scripted and is shown as "?".
constexpr FaultWord kFaults[] = {
    {"silent", FaultKind::Silent},
    {"buffer-full", FaultKind::BufferFull},
    {"syntax", FaultKind::Syntax},
    {"length", FaultKind::Length},
    {"not-executable", FaultKind::NotExecutable},
    {"no-socket", FaultKind::NoSocket},
    {"cancel", FaultKind::Cancel},
    {"no-completion", FaultKind::NoCompletion},
    {"garbage", FaultKind::Garbage},
    {"long-inquiry", FaultKind::LongInquiry},
    {"count", FaultKind::Count},
    {"bad-socket", FaultKind::BadSocket},
};

// Noise as a damaged line brings it: a byte that names no camera (skipped up
// to its FF), then stray bytes that are no first byte of any reply.
const Bytes kGarbage = {0x00, 0x3C, 0x7F, 0xFF, 0x0F, 0x55};

// Error codes of the error reply y0 6s ee FF.
constexpr std::uint8_t kLengthError = 0x01, kSyntaxError = 0x02, kBufferFull = 0x03, kCancelled = 0x04,
                       kNoSocket = 0x05, kNotExecutable = 0x41;

// First byte of a camera's replies: camera 1 gives 0x90, camera 7 gives 0xF0.
std::uint8_t Head(int camera) { return static_cast<std::uint8_t>((camera + 8) << 4); }

// Four bytes of one nibble each, most significant first; false when a byte
// carries more than a nibble.
bool Nibbles(const Bytes& packet, std::size_t at, std::uint16_t& out) {
  out = 0;
  // The bytes 01 02 03 04 give 0x1234. The four bytes must exist, so callers check the packet size
  // first.
  for (std::size_t i = at; i < at + 4; ++i) {
    if (packet[i] > 0x0F) return false;
    out = static_cast<std::uint16_t>(out << 4 | packet[i]);
  }
  return true;
}

void PutNibbles(Bytes& out, std::uint16_t value) {
  // The reverse of Nibbles. No byte exceeds 0x0F, so a value can never contain the end mark 0xFF.
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0x0F));
}

bool Starts(const Bytes& packet, std::initializer_list<std::uint8_t> prefix) {
  // Compares from the second byte on, as the first carries the address; the packet must be at
  // least one byte longer than the prefix.
  return packet.size() >= prefix.size() + 1 && std::equal(prefix.begin(), prefix.end(), packet.begin() + 1);
}

}  // namespace

const char* FaultName(FaultKind kind) {
  for (const FaultWord& f : kFaults)
    if (f.kind == kind) return f.name;
  return "?";
}

// Reads a fault word, then the count byte for "count" or an optional camera for the others, then
// an optional repeat: "silent 2 x3" silences camera 2 for three packets. On bad input it returns
// nothing and puts the reason in error.
std::optional<Fault> ParseFault(const std::string& text, std::string& error) {
  std::vector<std::string> w = simlib::Words(text);
  if (w.empty()) {
    error = "empty fault";
    return std::nullopt;
  }
  Fault fault;
  auto known = std::find_if(std::begin(kFaults), std::end(kFaults), [&](const FaultWord& f) { return w[0] == f.name; });
  if (known == std::end(kFaults)) {
    error = "unknown fault '" + w[0] + "'";
    return std::nullopt;
  }
  fault.kind = known->kind;
  std::size_t next = 1;
  long value = 0;
  if (fault.kind == FaultKind::Count) {
    if (w.size() < 2 || !simlib::ParseNumber(w[1], value, 0, 255)) {
      error = "count needs the count byte (0 to 255)";
      return std::nullopt;
    }
    // This fault applies to broadcasts, so its number is the byte to send back and not a camera.
    fault.countByte = static_cast<std::uint8_t>(value);
    next = 2;
  } else if (next < w.size() && w[next][0] != 'x') {
    if (!simlib::ParseNumber(w[next], value, 1, ViscaChain::kMaxCameras)) {
      error = "a fault's camera is 1 to 7";
      return std::nullopt;
    }
    fault.camera = static_cast<int>(value);
    ++next;
  }
  if (next < w.size() && (!simlib::ParseRepeat(w[next], fault.count) || next + 1 != w.size())) {
    error = "a fault's count is written x<count>";
    return std::nullopt;
  }
  if (next + 1 < w.size()) {
    error = "unexpected '" + w[next + 1] + "' after the fault";
    return std::nullopt;
  }
  return fault;
}

// The camera count is forced into range: 0 gives one camera.
ViscaChain::ViscaChain(int cameras, std::chrono::milliseconds moveTime, ChainSink& sink)
    : cameras_(std::clamp(cameras, 1, kMaxCameras)), moveTime_(moveTime), sink_(sink) {}

bool ViscaChain::SetPower(int camera, bool on) {
  if (camera < 1 || camera > cameras_) return false;
  State(camera).on = on;
  if (!on) {
    // A camera switched off forgets what it was doing.
    moves_.erase(std::remove_if(moves_.begin(), moves_.end(), [&](const Move& m) { return m.camera == camera; }),
                 moves_.end());
    // Freed together with the moves, since otherwise only a move coming due frees its socket, and
    // these never will.
    State(camera).socketBusy = {false, false};
  }
  return true;
}

// A packet may be spread over several calls; pending_ and overflow_ carry it across.
void ViscaChain::Feed(const std::uint8_t* data, std::size_t size, SimTime now) {
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t b = data[i];
    if (pending_.size() < kMaxPacket)
      pending_.push_back(b);
    else
      ++overflow_;
    // Looks at the byte just received, so the end mark is seen even when the full buffer did not
    // store it. Without that, an overlong packet would swallow the one behind it.
    if (b != 0xFF) continue;
    if (overflow_) {
      sink_.Incoming(pending_, "longer than 16 bytes (" + std::to_string(overflow_) + " more), dropped");
    } else {
      Packet(pending_, now);
    }
    pending_.clear();
    overflow_ = 0;
  }
}

// Takes the first fault in the list that fits both camera and packet kind; the others stay waiting
// for their turn. A fault with camera 0 fits every camera. Broadcasts ask with camera 0, so a
// fault bound to one camera never meets them.
std::optional<Fault> ViscaChain::TakeFault(int camera, PacketKind kind) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->camera != 0 && it->camera != camera) continue;
    bool applies = false;
    switch (it->kind) {
      case FaultKind::Silent:
      case FaultKind::Garbage: applies = true; break;
      case FaultKind::Count: applies = kind == PacketKind::Broadcast; break;
      case FaultKind::BufferFull:
      case FaultKind::Syntax:
      case FaultKind::Length:
      case FaultKind::NotExecutable:
      case FaultKind::NoSocket: applies = kind != PacketKind::Broadcast; break;
      case FaultKind::LongInquiry: applies = kind == PacketKind::Inquiry; break;
      case FaultKind::Cancel:
      case FaultKind::NoCompletion:
      case FaultKind::BadSocket: applies = kind == PacketKind::Command; break;
    }
    if (!applies) continue;
    // Copied before the erase, which would leave the iterator invalid. A count of 3 serves three
    // packets and goes with the third.
    Fault fault = *it;
    if (--it->count <= 0) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

void ViscaChain::Answer(Bytes bytes, SimTime due, std::string note) {
  // The garbage goes before one reply only. For a command that is its ACK or its error, so the
  // later completion carries none.
  if (garbage_) {
    garbage_ = false;
    bytes.insert(bytes.begin(), kGarbage.begin(), kGarbage.end());
    note += note.empty() ? "fault garbage" : "; fault garbage";
  }
  sink_.Reply(std::move(bytes), due, note);
}

void ViscaChain::Error(int camera, int socket, std::uint8_t code, SimTime now, const std::string& note) {
  // Camera 1, socket 0 and code 0x02 give 90 60 02 FF. Socket 0 stands for a command that never
  // got one.
  Answer({Head(camera), static_cast<std::uint8_t>(0x60 | socket), code, 0xFF}, now, note);
}

// Expects the end mark to be included, so that packet[0] exists even for a lone 0xFF.
void ViscaChain::Packet(const Bytes& packet, SimTime now) {
  std::uint8_t first = packet[0];
  if (packet.size() < 3 || (first & 0xF0) != 0x80) {
    sink_.Incoming(packet, "not a packet, dropped");
    return;
  }
  int address = first & 0x0F;
  // The first byte 0x88 addresses the whole chain.
  if (address == 8) {
    Broadcast(packet, now);
    return;
  }
  if (address < 1 || address > cameras_) {
    sink_.Incoming(packet, "no camera " + std::to_string(address) + " on the chain");
    return;
  }
  // Checked before TakeFault, so a packet to a camera that is off uses up no fault.
  if (!State(address).on) {
    sink_.Incoming(packet, "camera " + std::to_string(address) + " is off");
    return;
  }
  PacketKind kind = packet[1] == 0x09 ? PacketKind::Inquiry : PacketKind::Command;
  std::optional<Fault> fault = TakeFault(address, kind);
  std::string note = fault ? std::string("fault ") + FaultName(fault->kind) : std::string();
  sink_.Incoming(packet, note);
  if (fault) {
    switch (fault->kind) {
      case FaultKind::Silent: return;
      // Only raises the flag; the packet is then handled normally and the next Answer adds the
      // noise.
      case FaultKind::Garbage: garbage_ = true; break;
      // These error faults reply instead of running the command, so the camera's state and sockets
      // stay as they were.
      case FaultKind::BufferFull: Error(address, 0, kBufferFull, now, note); return;
      case FaultKind::Syntax: Error(address, 0, kSyntaxError, now, note); return;
      case FaultKind::Length: Error(address, 0, kLengthError, now, note); return;
      case FaultKind::NoSocket: Error(address, 0, kNoSocket, now, note); return;
      case FaultKind::NotExecutable: Error(address, 1, kNotExecutable, now, note); return;
      case FaultKind::LongInquiry: {
        Bytes answer{Head(address), 0x50};
        // With head, 0x50 and end mark the answer has 21 bytes. The mask keeps the filler below
        // 0x10, so no early 0xFF cuts it short.
        for (std::uint8_t i = 0; i < 18; ++i) answer.push_back(i & 0x0F);
        answer.push_back(0xFF);
        Answer(std::move(answer), now, note);
        return;
      }
      default: break;  // the command runs; the fault shapes its replies
    }
  }
  if (kind == PacketKind::Inquiry) {
    Inquiry(address, packet, now);
    return;
  }
  // Commands: the fault (if any) travels with the move.
  std::size_t before = moves_.size();
  Command(address, packet, now);
  // A longer moves_ means that Command accepted the packet. A refused one has already sent its
  // error, gets no ACK, and the fault is spent on it.
  if (fault && moves_.size() > before) {
    Move& move = moves_.back();
    move.cancel = fault->kind == FaultKind::Cancel;
    move.noCompletion = fault->kind == FaultKind::NoCompletion;
    // Sockets 1 and 2 become 3 and 4 in the replies, which no camera here has. The real number
    // stays in move.socket, which Advance needs to free the right one.
    if (fault->kind == FaultKind::BadSocket) move.namedSocket = move.socket + 2;
  }
  // The ACK goes out after the move is set up, so a socket fault names it.
  if (moves_.size() > before) {
    const Move& move = moves_.back();
    // Camera 1 on socket 1 gives 90 41 FF. The garbage note is left out because Answer adds it
    // itself.
    Answer({Head(address), static_cast<std::uint8_t>(0x40 | move.namedSocket), 0xFF}, now,
           fault && fault->kind != FaultKind::Garbage ? note : std::string());
  }
}

void ViscaChain::Broadcast(const Bytes& packet, SimTime now) {
  std::optional<Fault> fault = TakeFault(0, PacketKind::Broadcast);
  std::string note = fault ? std::string("fault ") + FaultName(fault->kind) : std::string();
  bool ifClear = packet == Bytes{0x88, 0x01, 0x00, 0x01, 0xFF};
  // An address runs from 1 to 7: a first number outside that is no address
  // set a camera takes (and its count could come back as the end mark).
  bool addressSet = packet.size() == 4 && packet[1] == 0x30 && packet[2] >= 1 && packet[2] <= 7;
  if (!ifClear && !addressSet) {
    sink_.Incoming(packet, "unknown broadcast");
    return;
  }
  sink_.Incoming(packet, note);
  if (fault && fault->kind == FaultKind::Silent) return;
  if (fault && fault->kind == FaultKind::Garbage) garbage_ = true;
  if (ifClear) {
    // Every camera empties its command buffers as the broadcast passes.
    for (int c = 1; c <= cameras_; ++c) State(c).socketBusy = {false, false};
    // The dropped moves send neither a completion nor a cancel error; only the broadcast itself
    // comes back.
    moves_.clear();
    Answer(packet, now, note);
    return;
  }
  // Each camera takes the number it receives as its address and passes on
  // the next one; the last camera's number comes back.
  std::uint8_t count = static_cast<std::uint8_t>(packet[2] + cameras_);
  if (fault && fault->kind == FaultKind::Count) count = fault->countByte;
  // Two cameras answer 88 30 01 FF with 88 30 03 FF. Without a fault the count is at most 7 + 7 =
  // 14.
  Answer({0x88, 0x30, count, 0xFF}, now, note);
}

// Turns a packet into a Move that holds absolute targets, starting from the current position.
// Nothing in the camera's state changes yet but the socket; Advance applies the targets later. A
// refused command adds no move, which is how Packet recognises it.
void ViscaChain::Command(int camera, const Bytes& packet, SimTime now) {
  CameraState& state = State(camera);
  Move move;
  move.camera = camera;
  move.zoom = state.zoom;
  move.pan = state.pan;
  move.tilt = state.tilt;
  bool known = true, wellFormed = true;
  if (Starts(packet, {0x01, 0x04, 0x47})) {
    // Address, three command bytes, four nibbles and the end mark make 9. The size is tested
    // first, so Nibbles never reads past the packet.
    wellFormed = packet.size() == 9 && Nibbles(packet, 4, move.zoom);
    move.zooms = true;
  } else if (Starts(packet, {0x01, 0x06, 0x04})) {
    wellFormed = packet.size() == 5;
    move.pan = move.tilt = 0;
    move.turns = true;
  } else if (Starts(packet, {0x01, 0x06, 0x02}) || Starts(packet, {0x01, 0x06, 0x03})) {
    move.turns = true;
    std::uint16_t pan = 0, tilt = 0;
    // The two bytes at 4 and 5 are not read; pan starts at 6 and tilt at 10, which with the end
    // mark makes 15 bytes.
    wellFormed = packet.size() == 15 && Nibbles(packet, 6, pan) && Nibbles(packet, 10, tilt);
    if (packet[3] == 0x02) {
      // The 16 bits are read as a signed number: 0F 0F 0F 0F is 0xFFFF, which is -1.
      move.pan = static_cast<std::int16_t>(pan);
      move.tilt = static_cast<std::int16_t>(tilt);
    } else {
      // Adds to the present position and keeps the low 16 bits: from -16 (0xFFF0), a step of
      // 0x0020 gives 0x10010, cut to 16.
      move.pan = static_cast<std::int16_t>(static_cast<std::uint16_t>(state.pan) + pan);
      move.tilt = static_cast<std::int16_t>(static_cast<std::uint16_t>(state.tilt) + tilt);
    }
  } else {
    known = false;
  }
  if (!known || !wellFormed) {
    Error(camera, 0, known ? kLengthError : kSyntaxError, now, known ? "malformed command" : "unknown command");
    return;
  }
  // Each camera runs two commands at a time, so a third one sent before either is finished gets
  // the no-socket error.
  auto free = std::find(state.socketBusy.begin(), state.socketBusy.end(), false);
  if (free == state.socketBusy.end()) {
    Error(camera, 0, kNoSocket, now, "both sockets busy");
    return;
  }
  *free = true;
  // Sockets count from 1 on the line but from 0 in socketBusy. Both numbers start equal; only the
  // bad-socket fault parts them.
  move.socket = move.namedSocket = static_cast<int>(free - state.socketBusy.begin()) + 1;
  move.due = now + moveTime_;
  moves_.push_back(move);
}

// Answers at once without taking a socket and reports the position reached so far, not the target
// of a move still running.
void ViscaChain::Inquiry(int camera, const Bytes& packet, SimTime now) {
  const CameraState& state = State(camera);
  Bytes answer{Head(camera), 0x50};
  // Comparing the whole packet also fixes its length; the camera's own first byte is copied in,
  // since the address was checked before.
  if (packet == Bytes{packet[0], 0x09, 0x04, 0x47, 0xFF}) {
    PutNibbles(answer, state.zoom);
  } else if (packet == Bytes{packet[0], 0x09, 0x06, 0x12, 0xFF}) {
    // A negative value goes out in its 16-bit form: -1 becomes 0F 0F 0F 0F.
    PutNibbles(answer, static_cast<std::uint16_t>(state.pan));
    PutNibbles(answer, static_cast<std::uint16_t>(state.tilt));
  } else {
    Error(camera, 0, kSyntaxError, now, "unknown inquiry");
    return;
  }
  answer.push_back(0xFF);
  Answer(std::move(answer), now, {});
}

void ViscaChain::Advance(SimTime now) {
  // Stable, so that moves due at the same moment finish in the order in which they were accepted.
  std::stable_sort(moves_.begin(), moves_.end(), [](const Move& a, const Move& b) { return a.due < b.due; });
  while (!moves_.empty() && moves_.front().due <= now) {
    Move move = moves_.front();
    moves_.erase(moves_.begin());
    CameraState& state = State(move.camera);
    // Freed before the outcome is looked at, so cancelled moves and those without a completion
    // release their socket too.
    state.socketBusy[static_cast<std::size_t>(move.socket - 1)] = false;
    if (move.cancel) {
      Error(move.camera, move.namedSocket, kCancelled, now, "fault cancel");
      continue;
    }
    // Writes only what the command concerned. The move also carries the other values as they were
    // at its start, and storing those would undo a zoom or turn that finished meanwhile.
    if (move.zooms) state.zoom = move.zoom;
    if (move.turns) {
      state.pan = move.pan;
      state.tilt = move.tilt;
    }
    sink_.Moved(move.camera, state);
    // The camera has moved and the sink knows it; only the reply is withheld.
    if (move.noCompletion) continue;
    // Camera 1 on socket 1 gives 90 51 FF.
    Answer({Head(move.camera), static_cast<std::uint8_t>(0x50 | move.namedSocket), 0xFF}, now,
           move.namedSocket != move.socket ? "fault bad-socket" : "");
  }
}

// Searches for the earliest move, because moves_ is put in order only inside Advance.
std::optional<SimTime> ViscaChain::NextDue() const {
  if (moves_.empty()) return std::nullopt;
  return std::min_element(moves_.begin(), moves_.end(), [](const Move& a, const Move& b) { return a.due < b.due; })
      ->due;
}

}  // namespace camsim
