#pragma once

// TRgStream: the page store's stream, in memory up to a limit, then in a temporary file.

#include <QString>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace vandrel::reports {

// A stream that cannot do what was asked: a file that cannot be created or
// opened, a failed write, a read past the end, damaged page-file bytes. The
// text names the file.
class EStreamError : public std::runtime_error {
 public:
  explicit EStreamError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A byte stream that lives in memory until it grows past its memory limit and
// then moves, once and for good, into a temporary file of its own (mode 0600
// in the temporary folder, named "RGP..."), which it deletes when destroyed.
// A stream opened on an existing file reads that file and never deletes it.
// Every operation holds the stream's recursive lock.
class TRgStream {
 public:
  enum class Origin { Beginning, Current, End };

  // In memory, empty.
  explicit TRgStream(std::int32_t memoryLimit);
  // On an existing file, for reading; EStreamError when it cannot be opened.
  explicit TRgStream(const QString& fileName);
  TRgStream(const TRgStream&) = delete;
  TRgStream& operator=(const TRgStream&) = delete;
  ~TRgStream();

  // Bytes read, fewer at the end of the stream.
  std::int64_t Read(void* buffer, std::int64_t count);
  // Bytes written; EStreamError when the bytes cannot be stored.
  std::int64_t Write(const void* buffer, std::int64_t count);
  std::int64_t Seek(std::int64_t offset, Origin origin);
  // Reads exactly count bytes; EStreamError naming the stream when fewer are left.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count) { Write(buffer, count); }
  std::int64_t Size();
  std::int64_t Position();
  void SetPosition(std::int64_t position) { Seek(position, Origin::Beginning); }

  void LockStream() { lock_.lock(); }
  void UnlockStream() { lock_.unlock(); }
  std::recursive_mutex& Lock() { return lock_; }

  // Copies the whole content from position 0 into dest, in chunks.
  void SaveToStream(QIODevice& dest);

  bool InMemory() const { return inMemory_; }
  // The temporary file this stream made; empty while in memory or on a given file.
  const QString& TempFileName() const { return tempName_; }
  std::int32_t MemoryLimit() const { return memoryLimit_; }
  // What error messages call the stream: the file name, or a name given.
  const QString& Name() const { return name_; }
  void SetName(const QString& name) { name_ = name; }

 private:
  void SpillToFile();
  [[noreturn]] void Fail(const QString& what) const;

  std::recursive_mutex lock_;
  bool inMemory_ = true;
  std::vector<std::uint8_t> memory_;
  int fd_ = -1;
  bool readOnly_ = false;
  std::int64_t position_ = 0;
  std::int64_t fileSize_ = 0;
  QString tempName_;
  QString name_;
  std::int32_t memoryLimit_ = 0;
};

// A new, empty, uniquely named file "RGP..." in the temporary folder (mode
// 0600); its name. EStreamError when none can be made.
QString TempFilename();

}  // namespace vandrel::reports
