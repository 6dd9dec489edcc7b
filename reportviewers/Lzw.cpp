#include "reportviewers/Lzw.h"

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

// The encoder's table: an entry is a known entry plus one byte, found by
// hashing that pair. Entries 0..255 are the single bytes.
class EncoderTable {
 public:
  EncoderTable() : keys_(kSlots), codes_(kSlots) { Reset(); }
  void Reset() { std::fill(keys_.begin(), keys_.end(), kEmpty); }
  // The code of prefix + byte, or -1.
  int Find(int prefix, std::uint8_t byte) const {
    const std::uint32_t key = Key(prefix, byte);
    for (std::uint32_t slot = Hash(key);; slot = (slot + 1) & (kSlots - 1)) {
      if (keys_[slot] == key) return codes_[slot];
      if (keys_[slot] == kEmpty) return -1;
    }
  }
  void Add(int prefix, std::uint8_t byte, int code) {
    const std::uint32_t key = Key(prefix, byte);
    std::uint32_t slot = Hash(key);
    while (keys_[slot] != kEmpty) slot = (slot + 1) & (kSlots - 1);
    keys_[slot] = key;
    codes_[slot] = static_cast<std::uint16_t>(code);
  }

 private:
  // Four times the entries a table holds, so probes stay short.
  static constexpr std::uint32_t kSlots = 16384;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  static std::uint32_t Key(int prefix, std::uint8_t byte) { return (static_cast<std::uint32_t>(prefix) << 8) | byte; }
  static std::uint32_t Hash(std::uint32_t key) { return (key * 2654435761u) >> 18; }
  std::vector<std::uint32_t> keys_;
  std::vector<std::uint16_t> codes_;
};

}  // namespace

void LZWEncode(QByteArrayView source, QByteArray& dest, TLZWStat* stat) {
  const Clock::time_point start = Clock::now();
  const qsizetype destStart = dest.size();
  const auto* data = reinterpret_cast<const std::uint8_t*>(source.data());
  const qsizetype size = source.size();
  EncoderTable table;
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

void LZWDecode(QByteArrayView source, QByteArray& dest, TLZWStat* stat) {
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
  // Pictures expand to a few times their codes; growing once saves copies.
  dest.reserve(dest.size() + size * 4);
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
      const qsizetype at = dest.size();
      const std::uint32_t n = length[code];
      dest.resize(at + static_cast<qsizetype>(n));
      char* out = dest.data() + at;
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
    if (stat) *stat = Figures(start, size, dest.size() - destStart);
    throw;
  }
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
