/*
 * Stores and returns bytes at a movable position, first in a vector and, once that outgrows the
 * limit, in a temporary file. Read and Write act on position_ and move it by the bytes handled;
 * Write calls SpillToFile when memory_ has passed the limit, and from then on both work through
 * the descriptor. They give pread and pwrite explicit offsets, so position_ is what counts, not
 * the descriptor's own offset. The lock is recursive because methods call each other while holding
 * it, as SaveToStream does with SetPosition and Read.
 */
#include "reports/RgStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vandrel::reports {

namespace {

// Reads errno, so it must run before another system call can change it.
QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Creates the file and leaves it open; its descriptor and name.
int MakeTempFile(QString& name) {
  // mkstemp overwrites the six X characters in place, so the pattern needs a writable buffer, and
  // the name can be decoded only afterwards.
  QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/RGPXXXXXX"));
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0)
    throw EStreamError(
        QStringLiteral("Cannot create a temporary page file in %1: %2").arg(QDir::tempPath(), ErrnoText()));
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  name = QFile::decodeName(pattern);
  return fd;
}

}  // namespace

// The descriptor is closed at once but the file stays on disk, so its name remains taken; deleting
// it is up to the caller.
QString TempFilename() {
  QString name;
  ::close(MakeTempFile(name));
  return name;
}

TRgStream::TRgStream(std::int32_t memoryLimit) : name_(QStringLiteral("page stream")), memoryLimit_(memoryLimit) {}

TRgStream::TRgStream(const QString& fileName) : inMemory_(false), readOnly_(true), name_(fileName) {
  fd_ = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) Fail(QStringLiteral("cannot be opened: %1").arg(ErrnoText()));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    // The text is taken before close, which may change errno. The destructor does not run when a
    // constructor throws, so the descriptor has to be closed here.
    const QString why = ErrnoText();
    ::close(fd_);
    fd_ = -1;
    Fail(QStringLiteral("cannot be read: %1").arg(why));
  }
  fileSize_ = st.st_size;
}

TRgStream::~TRgStream() {
  std::lock_guard guard(lock_);
  if (fd_ >= 0) ::close(fd_);
  if (!tempName_.isEmpty()) QFile::remove(tempName_);
}

void TRgStream::Fail(const QString& what) const { throw EStreamError(QStringLiteral("%1 %2").arg(name_, what)); }

std::int64_t TRgStream::Read(void* buffer, std::int64_t count) {
  std::lock_guard guard(lock_);
  if (count <= 0) return 0;
  if (inMemory_) {
    const auto size = static_cast<std::int64_t>(memory_.size());
    // A position past the end gives a negative remainder, which the clamp turns into 0. With 10
    // bytes stored, position 8 and count 5 yield 2 bytes, position 12 none.
    const std::int64_t n = std::clamp<std::int64_t>(size - position_, 0, count);
    if (n > 0) std::memcpy(buffer, memory_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  std::int64_t done = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t got = ::pread(fd_, out + done, static_cast<std::size_t>(count - done), position_ + done);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(QStringLiteral("cannot be read: %1").arg(ErrnoText()));
    }
    if (got == 0) break;
    done += got;
  }
  position_ += done;
  return done;
}

void TRgStream::ReadBuffer(void* buffer, std::int64_t count) {
  std::lock_guard guard(lock_);
  const std::int64_t at = position_;
  if (Read(buffer, count) != count)
    Fail(QStringLiteral("ends before its data: %1 bytes wanted at offset %2").arg(count).arg(at));
}

std::int64_t TRgStream::Write(const void* buffer, std::int64_t count) {
  std::lock_guard guard(lock_);
  if (count <= 0) return 0;
  if (readOnly_) Fail(QStringLiteral("is open for reading only"));
  if (inMemory_) {
    // Writing past the end fills the gap with zeros: position 12 in a 10-byte buffer with 4 bytes
    // to write resizes it to 16, and bytes 10 and 11 are 0.
    const auto end = static_cast<std::size_t>(position_ + count);
    if (end > memory_.size()) memory_.resize(end);
    std::memcpy(memory_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ += count;
    if (static_cast<std::int64_t>(memory_.size()) > memoryLimit_) SpillToFile();
    return count;
  }
  std::int64_t done = 0;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t put = ::pwrite(fd_, in + done, static_cast<std::size_t>(count - done), position_ + done);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(QStringLiteral("cannot be written: %1").arg(ErrnoText()));
    }
    done += put;
  }
  position_ += done;
  fileSize_ = std::max(fileSize_, position_);
  return done;
}

// Members change only after the last byte is written, so a failed spill leaves the stream in
// memory with its content intact.
void TRgStream::SpillToFile() {
  QString name;
  const int fd = MakeTempFile(name);
  std::size_t done = 0;
  while (done < memory_.size()) {
    const ssize_t put = ::write(fd, memory_.data() + done, memory_.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const QString why = ErrnoText();
      ::close(fd);
      QFile::remove(name);
      throw EStreamError(QStringLiteral("Cannot write the temporary page file %1: %2").arg(name, why));
    }
    done += static_cast<std::size_t>(put);
  }
  // From now on the file is the stream; the position stays where the write left it.
  fd_ = fd;
  tempName_ = name;
  name_ = name;
  fileSize_ = static_cast<std::int64_t>(memory_.size());
  // Swapping with an empty vector frees the memory, which clear() need not do.
  std::vector<std::uint8_t>().swap(memory_);
  inMemory_ = false;
}

std::int64_t TRgStream::Seek(std::int64_t offset, Origin origin) {
  std::lock_guard guard(lock_);
  std::int64_t base = 0;
  if (origin == Origin::Current) base = position_;
  if (origin == Origin::End) base = Size();
  const std::int64_t target = base + offset;
  if (target < 0) Fail(QStringLiteral("cannot seek before its start"));
  position_ = target;
  return position_;
}

std::int64_t TRgStream::Size() {
  std::lock_guard guard(lock_);
  return inMemory_ ? static_cast<std::int64_t>(memory_.size()) : fileSize_;
}

std::int64_t TRgStream::Position() {
  std::lock_guard guard(lock_);
  return position_;
}

void TRgStream::SaveToStream(QIODevice& dest) {
  std::lock_guard guard(lock_);
  SetPosition(0);
  std::vector<char> chunk(10240);
  for (;;) {
    const std::int64_t got = Read(chunk.data(), static_cast<std::int64_t>(chunk.size()));
    if (got == 0) break;
    if (dest.write(chunk.data(), got) != got)
      throw EStreamError(QStringLiteral("Cannot write the pages: %1").arg(dest.errorString()));
  }
}

}  // namespace vandrel::reports
