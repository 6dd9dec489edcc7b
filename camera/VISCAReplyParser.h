#pragma once

// The VISCA reply parser: bytes from the camera chain in, one whole reply out
// at its closing FF. It holds no more than one reply's bytes, so nothing a
// chain sends can make it write outside its buffer.

#include <array>
#include <cstdint>

namespace vandrel {

struct VISCAReply {
  enum class Type {
    Ack,            // y0 4s FF
    Completion,     // y0 5s FF
    Inquiry,        // y0 50 d1 .. dn FF, 1 <= n <= 17
    Error,          // y0 6s ee FF, code ee
    NetworkChange,  // y0 3s FF
    IfClear,        // 88 01 00 01 FF
    AddressSet,     // 88 30 0w FF, code w (the count byte, 1 to 8)
    BadAddress,     // a first byte naming no camera 1 to 7; code the byte
    BadSocket,      // an ACK, completion, answer or error naming a socket above 2
  };
  Type type = Type::Ack;
  int camera = 0;  // 1..7
  int socket = 0;
  int code = 0;
  int length = 0;  // data bytes of an inquiry answer
  std::array<std::uint8_t, 17> data{};
};

class VISCAReplyParser {
 public:
  static constexpr int kMaxData = 17;
  static constexpr int kSkip = 11;  // dropping bytes up to the next FF

  // Takes one byte; true when it completed a reply (or named a bad address or
  // socket), which is then in out.
  bool Feed(std::uint8_t byte, VISCAReply& out);
  void Reset() { state_ = 0; }
  int State() const { return state_; }

 private:
  void Skip(std::uint8_t byte) { state_ = byte == 0xFF ? 0 : kSkip; }

  int state_ = 0;
  int camera_ = 0;
  int socket_ = 0;
  int error_ = 0;
  int broadcast_ = 0;
  int count_ = 0;
  int fill_ = 0;
  std::array<std::uint8_t, kMaxData> data_{};
};

}  // namespace vandrel
