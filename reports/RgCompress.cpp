#include "reports/RgCompress.h"

#include "reports/RgStream.h"

namespace vandrel::reports {

namespace {
constexpr std::uint8_t kBitMask[8] = {1, 2, 4, 8, 16, 32, 64, 128};
}

namespace {
constexpr std::size_t kOutputChunk = 4096;
}

TRgCompress::TRgCompress(TRgStream& stream, bool compress)
    : stream_(&stream), compress_(compress), bitPosition_(compress ? 0 : 7) {
  InitializeSplay();
}

TRgCompress::TRgCompress(const std::uint8_t* data, std::size_t size)
    : input_(data), inputLeft_(size), compress_(false), bitPosition_(7) {
  InitializeSplay();
}

TRgCompress::~TRgCompress() {
  if (!compress_ || (!pending_ && output_.empty())) return;
  try {
    Flush();
  } catch (const EStreamError&) {
    // See the header: a caller that needs the error flushes first.
  }
}

void TRgCompress::InitializeSplay() {
  // The complete binary tree in heap order: every value starts with a code
  // of 8 bits, the last one (255) with 9.
  for (int i = 1; i <= 512; ++i) up_[i] = static_cast<std::uint8_t>((i - 1) / 2);
  for (int i = 0; i <= 255; ++i) {
    left_[i] = static_cast<std::uint16_t>(2 * i + 1);
    right_[i] = static_cast<std::uint16_t>(2 * i + 2);
  }
}

void TRgCompress::Put(std::uint8_t byte) {
  output_.push_back(byte);
  if (output_.size() >= kOutputChunk) {
    stream_->WriteBuffer(output_.data(), static_cast<std::int64_t>(output_.size()));
    output_.clear();
  }
}

void TRgCompress::Flush() {
  if (pending_) {
    output_.push_back(outByte_);
    outByte_ = 0;
    bitPosition_ = 0;
    pending_ = false;
  }
  if (output_.empty()) return;
  // Cleared first: a failing write is reported once, not again by the destructor.
  std::vector<std::uint8_t> bytes;
  bytes.swap(output_);
  stream_->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TRgCompress::Compress(std::uint8_t value) {
  // The path from the leaf up, then emitted from the root down. A code is
  // at most 256 steps long (a degenerate tree).
  int count = 0;
  int a = value + 256;
  do {
    const int parent = up_[a];
    path_[static_cast<std::size_t>(count++)] = right_[parent] == a;
    a = parent;
  } while (a != 0);
  while (count > 0) {
    if (path_[static_cast<std::size_t>(--count)]) outByte_ |= kBitMask[bitPosition_];
    pending_ = true;
    if (bitPosition_ == 7) {
      Put(outByte_);
      outByte_ = 0;
      bitPosition_ = 0;
      pending_ = false;
    } else {
      ++bitPosition_;
    }
  }
  Splay(value);
}

std::uint8_t TRgCompress::GetByte() {
  if (!stream_) {
    if (inputLeft_ == 0) throw EStreamError("the coded data ends before its values");
    --inputLeft_;
    return *input_++;
  }
  std::uint8_t byte = 0;
  stream_->ReadBuffer(&byte, 1);
  return byte;
}

std::uint8_t TRgCompress::Expand() {
  int a = 0;
  while (a < 256) {
    if (bitPosition_ == 7) {
      inByte_ = GetByte();
      bitPosition_ = 0;
    } else {
      ++bitPosition_;
    }
    a = (inByte_ & kBitMask[bitPosition_]) ? right_[a] : left_[a];
  }
  // Node 512 is the leaf no value codes to: only data this coder did not
  // write leads there.
  if (a == 512) throw EStreamError("damaged compressed page data");
  const auto value = static_cast<std::uint8_t>(a - 256);
  Splay(value);
  return value;
}

void TRgCompress::Splay(std::uint8_t value) {
  int a = value + 256;
  for (;;) {
    const int c = up_[a];
    if (c == 0) return;
    const int d = up_[c];
    int b = left_[d];
    if (c == b) {
      b = right_[d];
      right_[d] = static_cast<std::uint16_t>(a);
    } else {
      left_[d] = static_cast<std::uint16_t>(a);
    }
    if (left_[c] == a)
      left_[c] = static_cast<std::uint16_t>(b);
    else
      right_[c] = static_cast<std::uint16_t>(b);
    up_[a] = static_cast<std::uint8_t>(d);
    up_[b] = static_cast<std::uint8_t>(c);
    a = d;
  }
}

}  // namespace vandrel::reports
