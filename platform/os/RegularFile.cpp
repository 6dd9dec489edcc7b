/*
 * Reads a regular file, whole or only its start, through one helper that opens first and then
 * checks the open descriptor.
 */
#include "platform/os/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vandrel {

namespace {

std::optional<QByteArray> ReadRegular(const QByteArray& path, qint64 count, bool whole) {
  // O_NONBLOCK lets the open of a pipe without a writer return at once, so that fstat can then
  // refuse it.
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (whole && st.st_size > count)) {
    ::close(fd);
    return std::nullopt;
  }
  // The size is that of the fstat. A file that shrinks meanwhile ends the loop early and is cut to
  // what was read; later growth is not read.
  QByteArray bytes(static_cast<qsizetype>(std::min<qint64>(count, st.st_size)), Qt::Uninitialized);
  qsizetype done = 0;
  bool failed = false;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    failed = n < 0;
    if (n <= 0) break;
    done += n;
  }
  ::close(fd);
  if (failed) return std::nullopt;
  bytes.truncate(done);
  return bytes;
}

}  // namespace

std::optional<QByteArray> ReadRegularFile(const QByteArray& path, qint64 largest) {
  return ReadRegular(path, largest, true);
}

std::optional<QByteArray> ReadRegularFileStart(const QByteArray& path, qint64 count) {
  return ReadRegular(path, count, false);
}

}  // namespace vandrel
