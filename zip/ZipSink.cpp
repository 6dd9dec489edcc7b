/*
 * Implements the archive's byte targets, a growing memory buffer and a file descriptor. Both keep
 * their own position, which Write advances and ReadAt leaves alone, so copying earlier bytes does
 * not disturb the writing.
 */
#include "zip/ZipSink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/os/AtomicFile.h"

namespace vandrel::zip {

size_t MemorySink::Write(const void* data, size_t size) {
  if (size == 0) return 0;
  // Writing past the end after a Seek fills the gap with zeros, and writing inside the buffer
  // overwrites without shrinking it.
  if (position_ + size > data_.size()) data_.resize(position_ + size);
  std::memcpy(data_.data() + position_, data, size);
  position_ += size;
  return size;
}

bool MemorySink::Truncate(uint64_t size) {
  data_.resize(size);
  if (position_ > size) position_ = size;
  return true;
}

size_t MemorySink::ReadAt(uint64_t position, void* data, size_t size) {
  if (position >= data_.size()) return 0;
  size_t n = std::min<uint64_t>(size, data_.size() - position);
  std::memcpy(data, data_.data() + position, n);
  return n;
}

FileSink::FileSink(int fd, std::string fileName) : fd_(fd), fileName_(std::move(fileName)) {}

FileSink::~FileSink() { Close(); }

bool FileSink::Close() {
  if (fd_ < 0) return true;
  int r = ::close(fd_);
  // Cleared even when close fails, so the destructor cannot close a descriptor number that may
  // have been reused.
  fd_ = -1;
  if (r != 0) {
    error_ = errno;
    return false;
  }
  return true;
}

uint64_t FileSink::Size() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? uint64_t(st.st_size) : 0;
}

size_t FileSink::Write(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  switch (InjectedFileFault(fileName_)) {
    case FileFault::WriteError: error_ = EIO; return 0;
    case FileFault::DiskFull: {
      // Simulates a disk that fills midway: of 9 bytes, 4 are really written and counted before
      // ENOSPC is reported.
      size_t half = size / 2;
      ssize_t n = half ? ::pwrite(fd_, p, half, off_t(position_)) : 0;
      if (n > 0) position_ += uint64_t(n);
      error_ = ENOSPC;
      return n > 0 ? size_t(n) : 0;
    }
    default: break;
  }
  while (done < size) {
    // pwrite may accept just part of the data, so the loop goes on from done, and an interrupted
    // call is repeated.
    ssize_t n = ::pwrite(fd_, p + done, size - done, off_t(position_));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      break;
    }
    if (n == 0) {
      error_ = ENOSPC;
      break;
    }
    done += size_t(n);
    position_ += uint64_t(n);
  }
  return done;
}

bool FileSink::Truncate(uint64_t size) {
  if (::ftruncate(fd_, off_t(size)) != 0) {
    error_ = errno;
    return false;
  }
  // Without this, the next Write would leave a hole after the new end.
  if (position_ > size) position_ = size;
  return true;
}

size_t FileSink::ReadAt(uint64_t position, void* data, size_t size) {
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(data);
  while (done < size) {
    ssize_t n = ::pread(fd_, p + done, size - done, off_t(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // End of file also stops the loop but leaves error_ alone, so a short read can still show an
      // earlier failure's code.
      if (n < 0) error_ = errno;
      break;
    }
    done += size_t(n);
  }
  return done;
}

bool FileSink::Flush() {
  if (::fsync(fd_) != 0) {
    error_ = errno;
    return false;
  }
  return true;
}

}  // namespace vandrel::zip
