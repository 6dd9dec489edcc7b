/*
 * Turns an address and payload into line bytes and finds such frames again in a received stream.
 * Encode keeps no state, while FrameScanner::Feed holds an unfinished tail in pending_, so a frame
 * may arrive in any number of pieces. Feed judges the length first and the check byte second.
 */
#include "tools/cu-sim/SimFrame.h"

#include <numeric>

namespace cusim {

Bytes Encode(std::uint32_t address, const Bytes& payload) {
  Bytes out;
  out.reserve(payload.size() + 6);
  out.push_back(0x01);
  out.push_back(static_cast<std::uint8_t>(payload.size() + 6));
  out.push_back(static_cast<std::uint8_t>((address >> 16) & 0xFF));
  out.push_back(static_cast<std::uint8_t>((address >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(address & 0xFF));
  out.insert(out.end(), payload.begin(), payload.end());
  unsigned total = std::accumulate(out.begin(), out.end(), 0u);
  // Makes the byte sum of the whole frame end in FF, which is what Feed tests. Address 0 with
  // payload 02 gives 01 07 00 00 00 02, sum 0A, so the check byte is F5.
  out.push_back(static_cast<std::uint8_t>(0xFF - (total & 0xFF)));
  return out;
}

FrameScanner::Result FrameScanner::Feed(const std::uint8_t* data, std::size_t size) {
  Result result;
  pending_.insert(pending_.end(), data, data + size);
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    if (pending_[pos] != 0x01) {
      ++noise_;
      ++pos;
      continue;
    }
    if (pos + 1 >= pending_.size()) break;  // need the length byte
    std::size_t length = pending_[pos + 1];
    // Seven is a frame with one payload byte; 38 leaves room for 32.
    if (length < 7 || length > 38) {
      result.rejected.emplace_back(pending_.begin() + pos, pending_.begin() + pos + 2);
      pos += 2;
      continue;
    }
    if (pos + length > pending_.size()) break;  // the rest is still on its way
    unsigned total = 0;
    for (std::size_t i = 0; i < length; ++i) total += pending_[pos + i];
    if ((total & 0xFF) != 0xFF) {
      // Resynchronise just after this start byte: the length may have been noise.
      result.rejected.emplace_back(pending_.begin() + pos, pending_.begin() + pos + length);
      pos += 1;
      continue;
    }
    SimFrame frame;
    frame.address = (std::uint32_t{pending_[pos + 2]} << 16) | (std::uint32_t{pending_[pos + 3]} << 8) |
                    std::uint32_t{pending_[pos + 4]};
    frame.payload.assign(pending_.begin() + pos + 5, pending_.begin() + pos + length - 1);
    result.frames.push_back(std::move(frame));
    pos += length;
  }
  pending_.erase(pending_.begin(), pending_.begin() + pos);
  return result;
}

}  // namespace cusim
