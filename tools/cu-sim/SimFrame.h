#pragma once

// The simulator's own frame codec. It is written apart from the console's
// link on purpose, so that one misreading of the frame layout cannot hide
// itself by being made on both ends.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/simlib/LinePeer.h"

namespace cusim {

using simlib::Bytes;
using simlib::Hex;

struct SimFrame {
  std::uint32_t address = 0;
  Bytes payload;  // code first, then the data
  std::uint8_t Code() const { return payload.empty() ? 0 : payload[0]; }
  // Data byte n is payload byte n + 1; missing bytes read as 0.
  std::uint8_t Data(std::size_t n) const { return n + 1 < payload.size() ? payload[n + 1] : 0; }
};

// The line bytes of a frame: 01, total length, address (3 bytes, high first),
// payload, then the complement of the byte sum.
Bytes Encode(std::uint32_t address, const Bytes& payload);

// Splits a byte stream into frames. Feed it whatever arrives; complete frames
// are collected, and everything that is not a frame is counted as noise.
class FrameScanner {
 public:
  struct Result {
    std::vector<SimFrame> frames;
    std::vector<Bytes> rejected;  // raw bytes of frames with a bad length or check byte
  };
  Result Feed(const std::uint8_t* data, std::size_t size);
  std::size_t Noise() const { return noise_; }

 private:
  Bytes pending_;
  std::size_t noise_ = 0;
};

}  // namespace cusim
