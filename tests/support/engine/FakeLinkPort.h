#pragma once

// A port in memory for the link's tests: what the link writes is kept write
// by write, and what the test puts in comes out in reads of a chosen size.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/commthrd.h"

namespace vandrel::test {

class FakeLinkPort final : public LinkPort {
 public:
  using Bytes = std::vector<std::uint8_t>;

  bool IsOpen() const override { return open; }
  ssize_t Read(std::uint8_t* buffer, std::size_t size) override {
    std::lock_guard lock(mutex_);
    if (readFails) return -1;
    std::size_t n = std::min({size, input_.size(), readChunk});
    std::copy_n(input_.begin(), n, buffer);
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
    ++reads;
    return static_cast<ssize_t>(n);
  }
  ssize_t Write(const std::uint8_t* data, std::size_t size) override {
    std::lock_guard lock(mutex_);
    std::size_t n = std::min(size, writeLimit);
    if (n == 0) return 0;
    writes.emplace_back(data, data + n);
    return static_cast<ssize_t>(n);
  }
  // Waits like a real port (in 1 ms steps), so a link thread on it does not spin.
  bool WaitReadable(int timeoutMs, int) override {
    for (int waited = 0;; ++waited) {
      {
        std::lock_guard lock(mutex_);
        if (!input_.empty()) return true;
      }
      if (waited >= timeoutMs) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void Purge(bool receive, bool transmit) override {
    std::lock_guard lock(mutex_);
    if (receive) {
      input_.clear();
      ++receivePurges;
    }
    if (transmit) ++transmitPurges;
  }
  bool ClearLineErrors() override {
    std::lock_guard lock(mutex_);
    bool any = lineError;
    lineError = false;
    return any;
  }

  void Feed(const Bytes& bytes) {
    std::lock_guard lock(mutex_);
    input_.insert(input_.end(), bytes.begin(), bytes.end());
  }
  void SetLineError() {
    std::lock_guard lock(mutex_);
    lineError = true;
  }
  // Everything written so far, joined.
  Bytes Written() {
    std::lock_guard lock(mutex_);
    Bytes all;
    for (const Bytes& w : writes) all.insert(all.end(), w.begin(), w.end());
    return all;
  }

  bool open = true;
  bool readFails = false;
  bool lineError = false;
  std::size_t readChunk = 4096;   // most bytes one read returns
  std::size_t writeLimit = 4096;  // most bytes one write takes
  std::vector<Bytes> writes;
  int reads = 0;
  int receivePurges = 0;
  int transmitPurges = 0;

 private:
  std::mutex mutex_;
  std::deque<std::uint8_t> input_;
};

// A reply frame as the central unit sends it, built here by hand so that the
// link's own builder is not checked against itself.
inline std::vector<std::uint8_t> HandFrame(std::uint32_t address, std::vector<std::uint8_t> payload) {
  std::vector<std::uint8_t> f{0x01, static_cast<std::uint8_t>(payload.size() + 6),
                              static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
                              static_cast<std::uint8_t>(address)};
  f.insert(f.end(), payload.begin(), payload.end());
  unsigned sum = 0;
  for (std::uint8_t b : f) sum += b;
  f.push_back(static_cast<std::uint8_t>(0xFF - (sum & 0xFF)));
  return f;
}

}  // namespace vandrel::test
