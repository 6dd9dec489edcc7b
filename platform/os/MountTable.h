#pragma once

// The "drives" of our shell name space: the mounted file systems of kept
// kinds, read from the kernel's mount table. Pseudo file systems never show.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

namespace vandrel {

// The kinds the folder controls know; None is a mount we do not show.
enum class DriveKind { None, Fixed, Removable, Optical, Network, Ram };

struct MountEntry {
  QByteArray mountPoint;  // native bytes, no final "/" except "/"
  QByteArray fsType;
  QByteArray source;
  DriveKind kind = DriveKind::None;
};

// The kind of a mount by its file-system type, its device and where it is
// mounted. "/" is always Fixed.
DriveKind ClassifyMount(const QByteArray& fsType, const QByteArray& source, const QByteArray& mountPoint);

// The entries of /proc/self/mountinfo text (mount point unescaped from its
// octal escapes), in file order, every kind; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(const QByteArray& text);

// The drives: "/" first, then each mount of a kept kind in mount-point order.
// A mount point mounted over again counts once, as its last mount (a changed
// medium is a new mount at the same point).
std::vector<MountEntry> KeptMounts(const std::vector<MountEntry>& all);
// Whether a drive's mount point is a folder a user can open: a directory
// (a single file bind-mounted over another is none) this process may list
// and enter. "/" always is; a network mount is taken as one unseen.
bool UsableMountFolder(const MountEntry& mount);
// The mounts whose mount point is a usable folder, in their order.
std::vector<MountEntry> UsableMounts(std::vector<MountEntry> mounts);
// The usable KeptMounts of this process's mount table.
std::vector<MountEntry> ReadMounts();
// The file ReadMounts reads in the mountinfo layout: empty (the default) for
// this process's own table. Tests stand a table of their own in with it (a
// network mount, say). Returns the one set before.
QByteArray SetMountInfoFile(QByteArray path);

// The volume label of a mount's device ("" when it has none), from
// /dev/disk/by-label.
QString VolumeLabel(const MountEntry& mount);
// A drive's caption: label + " (" + mount point + ")"; with an empty label
// the caption begins with the blank.
QString DriveCaption(const MountEntry& mount);
// The mount that holds a path (the longest kept mount point that is a prefix).
const MountEntry* MountOf(const std::vector<MountEntry>& mounts, const QByteArray& path);

// Whether a drive answers. Only a network mount is asked (its mount point is
// looked at, on a thread of its own): the caller waits at most the bound,
// processing events, and a mount that has not answered by then counts as not
// connected. While that look is still stuck, later calls for the same mount
// answer false at once; the stuck thread holds up nothing, not even the
// program's end. Every other drive is connected.
bool IsNetDriveConnected(const MountEntry& mount, std::chrono::milliseconds bound = std::chrono::milliseconds(2000));
// The look itself (default: the mount point's status can be read); tests
// stand a server in with it. Returns the one installed before.
using NetDriveCheck = std::function<bool(const QByteArray& mountPoint)>;
NetDriveCheck SetNetDriveCheck(NetDriveCheck check);

// A path that changes when the mount table does: /proc/self/mounts signals
// POLLPRI on every change.
const char* MountTableChangePath();
// After a change notice: reads the table through, so the notice is not given
// again until the next change.
void AcknowledgeMountTableChange(int fd);

}  // namespace vandrel
