#include "reportviewers/Lzw.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vandrel::reportviewers {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kTableSize = 4096;
constexpr int kMinWidth = 9;
constexpr int kMaxWidth = 12;

using Clock = std::chrono::steady_clock;

TLZWStat Figures(Clock::time_point start, qsizetype sourceSize, qsizetype destSize) {
  TLZWStat stat;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  stat.ElapsedDays = seconds / 86400.0;
  stat.Throughput = seconds != 0 ? static_cast<double>(sourceSize) / seconds : seconds;
  stat.Ratio =
      sourceSize != 0 ? static_cast<double>(destSize) / static_cast<double>(sourceSize) : static_cast<double>(destSize);
  return stat;
}

// Codes packed most significant bit first; the bytes collect in a block that
// goes to the destination whenever it is nearly full.
class BitWriter {
 public:
  explicit BitWriter(QByteArray& dest) : dest_(dest) {}
  void Put(int code, int width) {
    accumulator_ = (accumulator_ << width) | static_cast<std::uint32_t>(code);
    pending_ += width;
    while (pending_ >= 8) {
      pending_ -= 8;
      block_[used_++] = static_cast<char>((accumulator_ >> pending_) & 0xFF);
      if (used_ > 8186) Flush();
    }
  }
  // Writes the remaining bits, filled with zero bits on the right.
  void Finish() {
    if (pending_ > 0) block_[used_++] = static_cast<char>((accumulator_ << (8 - pending_)) & 0xFF);
    pending_ = 0;
    Flush();
  }

 private:
  void Flush() {
    dest_.append(block_.data(), used_);
    used_ = 0;
  }
  QByteArray& dest_;
  std::array<char, 8200> block_{};
  int used_ = 0;
  std::uint32_t accumulator_ = 0;
  int pending_ = 0;
};

// The encoder's table: an entry is a known entry plus one byte, found
// directly by that pair (0: none; no entry added has a code below 258). A
// reset clears only the pairs that were set.
class EncoderTable {
 public:
  EncoderTable() : child_(static_cast<std::size_t>(kTableSize) * 256, 0) { used_.reserve(kTableSize); }
  void Reset() {
    for (std::uint32_t slot : used_) child_[slot] = 0;
    used_.clear();
  }
  // The code of prefix + byte, or -1.
  int Find(int prefix, std::uint8_t byte) const {
    const std::uint16_t code = child_[Slot(prefix, byte)];
    return code != 0 ? code : -1;
  }
  void Add(int prefix, std::uint8_t byte, int code) {
    const std::uint32_t slot = Slot(prefix, byte);
    child_[slot] = static_cast<std::uint16_t>(code);
    used_.push_back(slot);
  }

 private:
  static std::uint32_t Slot(int prefix, std::uint8_t byte) { return (static_cast<std::uint32_t>(prefix) << 8) | byte; }
  std::vector<std::uint16_t> child_;
  std::vector<std::uint32_t> used_;
};

}  // namespace

void LZWEncode(QByteArrayView source, QByteArray& dest, TLZWStat* stat) {
  const Clock::time_point start = Clock::now();
  const qsizetype destStart = dest.size();
  const auto* data = reinterpret_cast<const std::uint8_t*>(source.data());
  const qsizetype size = source.size();
  // One table per thread, made once: zeroing its 2 MB for every picture
  // cost more than encoding most of them. A reset clears what the last
  // encoding set.
  thread_local EncoderTable table;
  table.Reset();
  BitWriter out(dest);
  int width = kMinWidth;
  int nextFree = kFirstFree;
  // The entry added after the last code: that code's string plus the first
  // byte of the next match, which is known only when the next match starts.
  int pendingPrefix = -1;
  out.Put(kClearCode, width);
  qsizetype pos = 0;
  while (pos < size) {
    if (nextFree >= kTableSize) {
      out.Put(kClearCode, width);
      table.Reset();
      width = kMinWidth;
      nextFree = kFirstFree;
      pendingPrefix = -1;
    } else if (pendingPrefix >= 0) {
      table.Add(pendingPrefix, data[pos], nextFree - 1);
    }
    // The longest known string at pos.
    int code = data[pos++];
    while (pos < size) {
      const int longer = table.Find(code, data[pos]);
      if (longer < 0) break;
      code = longer;
      ++pos;
    }
    out.Put(code, width);
    pendingPrefix = code;
    const int assigned = nextFree++;
    if ((assigned == 511 || assigned == 1023 || assigned == 2047) && width < kMaxWidth) ++width;
  }
  out.Put(kEndCode, width);
  out.Finish();
  if (stat) *stat = Figures(start, size, dest.size() - destStart);
}

void LZWDecode(QByteArrayView source, QByteArray& dest, TLZWStat* stat, qsizetype maxOutput) {
  const Clock::time_point start = Clock::now();
  const qsizetype destStart = dest.size();
  const auto* data = reinterpret_cast<const std::uint8_t*>(source.data());
  const qsizetype size = source.size();
  // Entry e is the string of prefix_[e] followed by last_[e]; first_[e] is its
  // first byte and length_[e] its length.
  std::array<std::uint16_t, kTableSize> prefix{};
  std::array<std::uint8_t, kTableSize> last{};
  std::array<std::uint8_t, kTableSize> first{};
  std::array<std::uint32_t, kTableSize> length{};
  for (int i = 0; i < 256; ++i) {
    last[i] = first[i] = static_cast<std::uint8_t>(i);
    length[i] = 1;
  }
  int width = kMinWidth;
  int nextFree = kFirstFree;
  // The newest entry, whose last byte comes with the next code; -1 when none
  // waits (just after a clear code, or once the table is full).
  int pending = -1;
  std::uint32_t accumulator = 0;
  int bits = 0;
  qsizetype pos = 0;
  // The expansion goes into dest's own bytes, grown by doubling and cut to
  // what was written at the end (also after an error).
  qsizetype used = dest.size();
  dest.resize(used + std::max<qsizetype>(size * 4, 4096));
  const auto finish = [&] { dest.resize(used); };
  const auto readCode = [&]() {
    while (bits < width) {
      if (pos >= size) throw ELZWError("LZWDecode: End of stream");
      accumulator = (accumulator << 8) | data[pos++];
      bits += 8;
    }
    bits -= width;
    return static_cast<int>((accumulator >> bits) & ((1u << width) - 1));
  };
  try {
    for (int code = readCode(); code != kEndCode; code = readCode()) {
      if (code == kClearCode) {
        width = kMinWidth;
        nextFree = kFirstFree;
        pending = -1;
        continue;
      }
      if (code >= nextFree) throw ELZWError("LZWDecode: code>=idxCodeTable");
      if (pending >= 0) {
        // A code may name the entry it completes: then that entry starts, and
        // so ends, with the byte its prefix starts with.
        last[pending] = first[code];
        pending = -1;
      }
      const std::uint32_t n = length[code];
      if (maxOutput >= 0 && used - destStart + static_cast<qsizetype>(n) > maxOutput)
        throw ELZWError("LZWDecode: output too large");
      if (used + static_cast<qsizetype>(n) > dest.size())
        dest.resize(std::max(dest.size() * 2, used + static_cast<qsizetype>(n)));
      char* out = dest.data() + used;
      used += n;
      for (int e = code, i = static_cast<int>(n) - 1; i >= 0; --i) {
        out[i] = static_cast<char>(last[e]);
        e = prefix[e];
      }
      // A full table takes no more entries: a stream that goes on without a
      // clear code keeps its 12-bit codes.
      if (nextFree < kTableSize) {
        prefix[nextFree] = static_cast<std::uint16_t>(code);
        first[nextFree] = first[code];
        length[nextFree] = n + 1;
        pending = nextFree++;
        if ((nextFree == 512 || nextFree == 1024 || nextFree == 2048) && width < kMaxWidth) ++width;
      }
    }
  } catch (...) {
    finish();
    if (stat) *stat = Figures(start, size, dest.size() - destStart);
    throw;
  }
  finish();
  if (stat) *stat = Figures(start, size, dest.size() - destStart);
}

QByteArray LZWEncode(QByteArrayView source) {
  QByteArray dest;
  LZWEncode(source, dest);
  return dest;
}

QByteArray LZWDecode(QByteArrayView source) {
  QByteArray dest;
  LZWDecode(source, dest);
  return dest;
}

}  // namespace vandrel::reportviewers
