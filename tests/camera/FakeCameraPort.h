#pragma once

// A camera port in memory: what the link writes is kept (and, when an answer
// function is set, answered packet by packet as a camera chain would), and
// the test puts reply bytes on the line.

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "camera/CameraLink.h"

namespace vandrel::test {

using Bytes = std::vector<std::uint8_t>;

class FakeCameraPort final : public CameraPort {
 public:
  // Called for every packet the link writes (up to and including its FF);
  // what it returns arrives on the line.
  std::function<Bytes(const Bytes& packet)> answer;
  bool refuseOpen = false;
  bool acceptNothing = false;  // every write takes no bytes

  bool Open(int, const std::string& path, const SerialLineSettings& line) override {
    std::lock_guard lock(mutex_);
    if (refuseOpen) {
      error_ = "cannot open " + path;
      return false;
    }
    open_ = true;
    line_ = line;
    return true;
  }
  void Close() override {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  bool IsOpen() const override {
    std::lock_guard lock(mutex_);
    return open_;
  }
  const std::string& LastError() const override { return error_; }
  ssize_t Read(std::uint8_t* buffer, std::size_t size) override {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    while (n < size && !rx_.empty()) {
      buffer[n++] = rx_.front();
      rx_.pop_front();
    }
    return static_cast<ssize_t>(n);
  }
  ssize_t Write(const std::uint8_t* data, std::size_t size) override {
    std::unique_lock lock(mutex_);
    if (acceptNothing) return 0;
    tx_.insert(tx_.end(), data, data + size);
    for (std::size_t i = 0; i < size; ++i) {
      packet_.push_back(data[i]);
      if (data[i] != 0xFF) continue;
      if (answer) {
        Bytes reply = answer(packet_);
        rx_.insert(rx_.end(), reply.begin(), reply.end());
      }
      packet_.clear();
    }
    written_.notify_all();
    return static_cast<ssize_t>(size);
  }
  int TransmitQueued() const override { return 0; }
  bool WaitReadable(int timeoutMs, int wakeFd) override {
    {
      std::lock_guard lock(mutex_);
      if (!rx_.empty()) return true;
    }
    pollfd p{wakeFd, POLLIN, 0};
    if (::poll(&p, 1, std::min(timeoutMs, 5)) > 0) {
      std::uint64_t drain;
      (void)!::read(wakeFd, &drain, sizeof drain);
    }
    std::lock_guard lock(mutex_);
    return !rx_.empty();
  }
  void Purge(bool receive, bool) override {
    std::lock_guard lock(mutex_);
    if (receive) rx_.clear();
  }
  bool ClearLineErrors() override { return false; }

  // Test side.
  void Feed(const Bytes& bytes) {
    std::lock_guard lock(mutex_);
    rx_.insert(rx_.end(), bytes.begin(), bytes.end());
  }
  Bytes Written() const {
    std::lock_guard lock(mutex_);
    return tx_;
  }
  void ClearWritten() {
    std::lock_guard lock(mutex_);
    tx_.clear();
  }
  // Waits (bounded) until at least count bytes have been written in all.
  bool WaitWritten(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return written_.wait_for(lock, bound, [&] { return tx_.size() >= count; });
  }
  SerialLineSettings Line() const {
    std::lock_guard lock(mutex_);
    return line_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable written_;
  bool open_ = false;
  std::string error_;
  SerialLineSettings line_;
  std::deque<std::uint8_t> rx_;
  Bytes tx_;
  Bytes packet_;
};

// Bytes from hexadecimal text: "90 41 FF".
inline Bytes Hex(const std::string& text) {
  Bytes out;
  unsigned value = 0;
  int digits = 0;
  for (char ch : text) {
    int d = ch >= '0' && ch <= '9'   ? ch - '0'
            : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
            : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                     : -1;
    if (d < 0) continue;
    value = value * 16 + static_cast<unsigned>(d);
    if (++digits == 2) {
      out.push_back(static_cast<std::uint8_t>(value));
      value = 0;
      digits = 0;
    }
  }
  return out;
}

inline std::string HexOf(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

}  // namespace vandrel::test
