#pragma once

// Reading a file that outside hands name, without waiting on it: a pipe, a
// socket or a device that carries a file's name (an entry, a theme's index, a
// picture) would block a read for good or act on being opened. The file is
// opened without waiting and checked once open, so nothing put in its place
// between a check and the open is read.

#include <QByteArray>
#include <optional>

namespace vandrel {

// The whole of a regular file of at most `largest` bytes; nothing when the
// path is no regular file, cannot be read or is larger.
std::optional<QByteArray> ReadRegularFile(const QByteArray& path, qint64 largest);
// The first `count` bytes (fewer when it is shorter) of a regular file;
// nothing when the path is no regular file or cannot be read.
std::optional<QByteArray> ReadRegularFileStart(const QByteArray& path, qint64 count);

}  // namespace vandrel
