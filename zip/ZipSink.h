#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where archive bytes go. The archive core writes through this interface, so
// the same code writes a file or a memory buffer (and later a volume set).
namespace vandrel::zip {

class ZipSink {
 public:
  virtual ~ZipSink() = default;
  virtual uint64_t Position() const = 0;
  virtual uint64_t Size() const = 0;
  virtual void Seek(uint64_t position) = 0;
  // Writes at the position and advances it by what was written. Returns the
  // bytes written; fewer than asked means failure (LastError says why).
  virtual size_t Write(const void* data, size_t size) = 0;
  virtual bool Truncate(uint64_t size) = 0;
  // Reads bytes already written (for copying parts of an archive); returns
  // the bytes read.
  virtual size_t ReadAt(uint64_t position, void* data, size_t size) = 0;
  // Pushes the bytes to the storage device.
  virtual bool Flush() = 0;
  // errno of the last failure (0 when none).
  virtual int LastError() const = 0;
  // The file behind the sink (empty for memory).
  virtual std::string FileName() const { return {}; }
};

class MemorySink : public ZipSink {
 public:
  uint64_t Position() const override { return position_; }
  uint64_t Size() const override { return data_.size(); }
  void Seek(uint64_t position) override { position_ = position; }
  size_t Write(const void* data, size_t size) override;
  bool Truncate(uint64_t size) override;
  size_t ReadAt(uint64_t position, void* data, size_t size) override;
  bool Flush() override { return true; }
  int LastError() const override { return 0; }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  uint64_t position_ = 0;
};

// A file opened (or created) by the sink; closed when destroyed. Write faults
// injected through the storage test seam apply to it.
class FileSink : public ZipSink {
 public:
  // Takes over an open descriptor.
  FileSink(int fd, std::string fileName);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  uint64_t Position() const override { return position_; }
  uint64_t Size() const override;
  void Seek(uint64_t position) override { position_ = position; }
  size_t Write(const void* data, size_t size) override;
  bool Truncate(uint64_t size) override;
  size_t ReadAt(uint64_t position, void* data, size_t size) override;
  bool Flush() override;
  int LastError() const override { return error_; }
  std::string FileName() const override { return fileName_; }
  // Closes the descriptor; false (with LastError) when the close fails.
  bool Close();

 private:
  int fd_;
  std::string fileName_;
  uint64_t position_ = 0;
  int error_ = 0;
};

}  // namespace vandrel::zip
