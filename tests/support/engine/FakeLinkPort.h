#pragma once

// A port in memory for the link's tests: what the link writes is kept write
// by write, and what the test puts in comes out in reads of a chosen size.
// A peer that answers what is written (InMemoryCentralUnit) hooks onWrite.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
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
    std::size_t n = 0;
    {
      std::lock_guard lock(mutex_);
      n = std::min(size, writeLimit);
      if (n == 0) return 0;
      writes.emplace_back(data, data + n);
    }
    // Outside the lock: the hook answers by feeding the port.
    if (onWrite) onWrite(data, n);
    return static_cast<ssize_t>(n);
  }
  // Waits like a real port (in 1 ms steps), so a link thread on it does not
  // spin; a wake-up (something to send) ends the wait, as on a real port.
  bool WaitReadable(int timeoutMs, int wakeFd) override {
    for (int waited = 0;; ++waited) {
      {
        std::lock_guard lock(mutex_);
        if (!input_.empty()) return true;
      }
      if (waited >= timeoutMs) return false;
      if (wakeFd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      pollfd wake{wakeFd, POLLIN, 0};
      if (::poll(&wake, 1, 1) > 0 && (wake.revents & POLLIN) != 0) {
        std::uint8_t drain[64];
        while (::read(wakeFd, drain, sizeof drain) > 0) {
        }
        return false;
      }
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
  // Called with the bytes each write took, on the writing thread, after they
  // were kept. Set before the link starts.
  std::function<void(const std::uint8_t*, std::size_t)> onWrite;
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
