/*
 * Turns the text of the kernel's mount table into the list of drives and answers questions about
 * single drives. ReadMounts runs the chain: ParseMountInfo splits and classifies the lines,
 * KeptMounts reduces them to one entry per mount point with "/" first, and UsableMounts drops the
 * points that cannot be opened. The label, caption and path lookups work on those entries and
 * store nothing. Two replaceable settings, the table's file and the network check, each sit behind
 * a mutex of their own; the second mutex also guards the table of network looks still running.
 */
#include "platform/os/MountTable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os/MainThread.h"

namespace vandrel {

namespace {

// The added slash keeps the match on whole path components: /media/usb lies in /media, /mediafiles
// does not. A folder of "/" would match hardly anything here, which is why MountOf tests for the
// root separately.
bool StartsWithFolder(const QByteArray& path, const QByteArray& folder) {
  return path == folder || path.startsWith(folder + "/");
}

// "\040" and the like, as the kernel escapes blanks, tabs, newlines and backslashes.
QByteArray Unescape(const QByteArray& field) {
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1];
      const char b = field[i + 2];
      const char c = field[i + 3];
      // The first digit stops at 3 so that the value fits a byte: \040 gives 0*64 + 4*8 + 0 = 32,
      // a blank. A backslash without three such digits after it is copied as it stands.
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out.append(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
        i += 3;
        continue;
      }
    }
    out.append(field[i]);
  }
  return out;
}

}  // namespace

// The order of the tests decides. The root is Fixed before its file system is looked at, and the
// kernel's trees are ruled out before a type is matched, so a vfat mounted below /dev is None. A
// type in none of the lists ends as None too.
DriveKind ClassifyMount(const QByteArray& fsType, const QByteArray& source, const QByteArray& mountPoint) {
  if (mountPoint == "/") return DriveKind::Fixed;
  // The kernel's own trees are never drives, whatever is mounted there.
  for (const char* pseudo : {"/proc", "/sys", "/dev", "/run/user", "/run/lock", "/run/credentials"})
    if (StartsWithFolder(mountPoint, pseudo) && !StartsWithFolder(mountPoint, "/run/media")) return DriveKind::None;
  // Only the exact point is refused, so that mounts below /run/media go on to the type tests.
  if (mountPoint == "/run") return DriveKind::None;
  static const char* const optical[] = {"iso9660", "udf"};
  static const char* const network[] = {"nfs", "nfs4", "cifs", "smb3",      "smbfs", "fuse.sshfs", "sshfs",
                                        "9p",  "afs",  "ceph", "glusterfs", "davfs", "fuse.davfs"};
  static const char* const removableFs[] = {"vfat", "exfat", "msdos", "fat", "hfsplus", "ntfs", "ntfs3", "fuseblk"};
  static const char* const fixedFs[] = {"ext2", "ext3",     "ext4", "xfs",      "btrfs", "f2fs",
                                        "jfs",  "reiserfs", "zfs",  "bcachefs", "nilfs2"};
  for (const char* t : optical)
    if (fsType == t) return DriveKind::Optical;
  for (const char* t : network)
    if (fsType == t) return DriveKind::Network;
  if (fsType == "ramfs") return DriveKind::Ram;
  // tmpfs is a RAM drive only where a person put it, not the system's own scratch trees.
  if (fsType == "tmpfs")
    return StartsWithFolder(mountPoint, "/mnt") || StartsWithFolder(mountPoint, "/media") ? DriveKind::Ram
                                                                                          : DriveKind::None;
  // The disk file systems count only with a source under /dev/: ext4 from /dev/sdb1 is Removable
  // at /media/x and Fixed at /data, and None when its source is something else.
  const bool device = source.startsWith("/dev/");
  const bool mediaPlace = StartsWithFolder(mountPoint, "/media") || StartsWithFolder(mountPoint, "/run/media");
  for (const char* t : removableFs)
    if (fsType == t) return device ? (mediaPlace ? DriveKind::Removable : DriveKind::Fixed) : DriveKind::None;
  for (const char* t : fixedFs)
    if (fsType == t) return device ? (mediaPlace ? DriveKind::Removable : DriveKind::Fixed) : DriveKind::None;
  return DriveKind::None;
}

std::vector<MountEntry> ParseMountInfo(const QByteArray& text) {
  std::vector<MountEntry> out;
  for (const QByteArray& line : text.split('\n')) {
    // id parent major:minor root mount-point options [optional fields...] - fstype source super-options
    const QList<QByteArray> fields = line.split(' ');
    // The optional fields vary in number, so type and source are found from the lone dash. With no
    // optional field the dash has index 6, the least accepted; a line without a dash gives -1 and
    // is skipped as well.
    const qsizetype dash = fields.indexOf(QByteArray("-"));
    if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size()) continue;
    MountEntry entry;
    entry.mountPoint = Unescape(fields[4]);
    if (!entry.mountPoint.startsWith('/')) continue;
    while (entry.mountPoint.size() > 1 && entry.mountPoint.endsWith('/')) entry.mountPoint.chop(1);
    entry.fsType = Unescape(fields[dash + 1]);
    entry.source = Unescape(fields[dash + 2]);
    entry.kind = ClassifyMount(entry.fsType, entry.source, entry.mountPoint);
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<MountEntry> KeptMounts(const std::vector<MountEntry>& all) {
  // The map's key gives both one entry per mount point and the sorted order of the result.
  std::map<QByteArray, MountEntry> byPoint;
  for (const MountEntry& m : all) {
    if (m.mountPoint == "/") continue;
    // A later mount at the same point hides the earlier one, whatever its kind.
    if (m.kind == DriveKind::None)
      byPoint.erase(m.mountPoint);
    else
      byPoint[m.mountPoint] = m;
  }
  std::vector<MountEntry> out;
  // The root is built by hand, so it comes first and is there even when the input is empty or
  // names no "/". The last "/" line supplies its type and source.
  MountEntry root;
  root.mountPoint = "/";
  root.kind = DriveKind::Fixed;
  for (const MountEntry& m : all)
    if (m.mountPoint == "/") {
      root.fsType = m.fsType;
      root.source = m.source;
    }
  out.push_back(root);
  for (auto& [point, m] : byPoint) out.push_back(m);
  return out;
}

bool UsableMountFolder(const MountEntry& mount) {
  if (mount.mountPoint == "/") return true;
  // A network mount point is not looked at: a server that went away would
  // hold the look up, and such a mount is a folder in any case.
  if (mount.kind == DriveKind::Network) return true;
  struct stat info {};
  if (::stat(mount.mountPoint.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  // Read permission lists the folder and execute permission enters it; a drive needs both.
  return ::access(mount.mountPoint.constData(), R_OK | X_OK) == 0;
}

std::vector<MountEntry> UsableMounts(std::vector<MountEntry> mounts) {
  std::erase_if(mounts, [](const MountEntry& m) { return !UsableMountFolder(m); });
  return mounts;
}

namespace {

std::mutex& MountInfoFileMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a reference, so the caller must hold MountInfoFileMutex for as long as it uses it.
QByteArray& MountInfoFileSlot() {
  static QByteArray path;
  return path;
}

// Returns a copy made under the lock, so the file itself is read without holding it.
QByteArray MountInfoFile() {
  std::lock_guard<std::mutex> lock(MountInfoFileMutex());
  return MountInfoFileSlot().isEmpty() ? QByteArray("/proc/self/mountinfo") : MountInfoFileSlot();
}

}  // namespace

QByteArray SetMountInfoFile(QByteArray path) {
  std::lock_guard<std::mutex> lock(MountInfoFileMutex());
  QByteArray before = std::move(MountInfoFileSlot());
  MountInfoFileSlot() = std::move(path);
  return before;
}

std::vector<MountEntry> ReadMounts() {
  QFile file(QFile::decodeName(MountInfoFile()));
  // A table that cannot be opened still gives one drive, the root that KeptMounts makes from
  // nothing.
  if (!file.open(QIODevice::ReadOnly)) return KeptMounts({});
  // Read as a stream: the file reports no size.
  return UsableMounts(KeptMounts(ParseMountInfo(file.readAll())));
}

// Searches backwards: the folder holds links named after labels, so each link is resolved until
// one leads to the mount's own device. Both sides are canonical paths, so a source that is itself
// a link still matches.
QString VolumeLabel(const MountEntry& mount) {
  if (!mount.source.startsWith("/dev/")) return {};
  const QString device = QFileInfo(QFile::decodeName(mount.source)).canonicalFilePath();
  // A device that does not exist has an empty canonical path, and so has a dangling link; without
  // this return the two would match.
  if (device.isEmpty()) return {};
  QDir dir("/dev/disk/by-label");
  // The links lead to device nodes, which Qt lists under System and not under Files.
  for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    if (QFileInfo(dir.filePath(name)).canonicalFilePath() == device) {
      // udev escapes blanks and slashes in label names as \x20 and the like.
      QByteArray raw = name.toUtf8();
      QByteArray label;
      for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
          bool ok = false;
          // In MY\x20DISK the digits 20 read in base 16 give 32, a blank. Digits that do not parse
          // leave the backslash to be copied like other bytes.
          const int v = raw.mid(i + 2, 2).toInt(&ok, 16);
          if (ok) {
            label.append(static_cast<char>(v));
            i += 3;
            continue;
          }
        }
        label.append(raw[i]);
      }
      // Decoding waits until the bytes are all unescaped, so a UTF-8 character written as several
      // escapes comes out whole.
      return QString::fromUtf8(label);
    }
  }
  return {};
}

QString DriveCaption(const MountEntry& mount) {
  return VolumeLabel(mount) + " (" + QFile::decodeName(mount.mountPoint) + ")";
}

// With /media and /media/usb both kept, /media/usb/a belongs to the longer one. The result points
// into the caller's vector and is valid only as long as that is unchanged; it is null when no
// entry holds the path.
const MountEntry* MountOf(const std::vector<MountEntry>& mounts, const QByteArray& path) {
  const MountEntry* best = nullptr;
  for (const MountEntry& m : mounts)
    if ((m.mountPoint == "/" || StartsWithFolder(path, m.mountPoint)) &&
        (!best || m.mountPoint.size() > best->mountPoint.size()))
      best = &m;
  return best;
}

namespace {

// Shared by the waiting caller and the looking thread, so it lives until the last of them lets go.
// The thread sets connected before done, so whoever sees done also reads the final answer.
struct NetDriveLook {
  std::atomic<bool> done{false};
  std::atomic<bool> connected{false};
};

std::mutex& NetDriveMutex() {
  static std::mutex mutex;
  return mutex;
}

NetDriveCheck& NetDriveCheckSlot() {
  static NetDriveCheck check;
  return check;
}

// Looks still running, by mount point. Never destroyed: a look stuck at the
// program's end must not find its table gone.
std::map<QByteArray, std::shared_ptr<NetDriveLook>>& NetDriveLooks() {
  static auto* looks = new std::map<QByteArray, std::shared_ptr<NetDriveLook>>;
  return *looks;
}

// May block for as long as a server stays silent, so IsNetDriveConnected runs it on a thread of
// its own.
bool StatMountPoint(const QByteArray& mountPoint) {
  struct stat info {};
  return ::stat(mountPoint.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

NetDriveCheck SetNetDriveCheck(NetDriveCheck check) {
  std::lock_guard<std::mutex> lock(NetDriveMutex());
  NetDriveCheck before = std::move(NetDriveCheckSlot());
  NetDriveCheckSlot() = std::move(check);
  return before;
}

bool IsNetDriveConnected(const MountEntry& mount, std::chrono::milliseconds bound) {
  if (mount.kind != DriveKind::Network) return true;
  std::shared_ptr<NetDriveLook> look;
  NetDriveCheck check;
  {
    std::lock_guard<std::mutex> lock(NetDriveMutex());
    auto& looks = NetDriveLooks();
    if (auto it = looks.find(mount.mountPoint); it != looks.end()) {
      if (!it->second->done) return false;  // the last look is still stuck: no second wait
      // A finished look can remain here when its caller had stopped waiting. Its answer may be
      // old, so it is dropped and a new look begins.
      looks.erase(it);
    }
    look = std::make_shared<NetDriveLook>();
    looks[mount.mountPoint] = look;
    // The check is copied under the lock, so the thread can run it unlocked and a later
    // SetNetDriveCheck does not disturb it.
    check = NetDriveCheckSlot() ? NetDriveCheckSlot() : NetDriveCheck(StatMountPoint);
  }
  // A detached thread: a server that never answers keeps only this thread,
  // which the process's end takes down with it.
  std::thread([look, check = std::move(check), point = mount.mountPoint] {
    const bool connected = check(point);
    look->connected = connected;
    look->done = true;
  }).detach();
  WaitProcessingEvents([&] { return look->done.load(); }, nullptr, bound);
  // On a timeout the entry stays in the table, which is how the next call knows that this mount is
  // stuck.
  if (!look->done) return false;
  std::lock_guard<std::mutex> lock(NetDriveMutex());
  auto& looks = NetDriveLooks();
  // Only this call's own look is removed: while events were processed, another call may have put a
  // newer one in its place.
  if (auto it = looks.find(mount.mountPoint); it != looks.end() && it->second == look) looks.erase(it);
  return look->connected;
}

const char* MountTableChangePath() { return "/proc/self/mounts"; }

// The descriptor may stand at the end after an earlier notice, so the reading starts again from
// the beginning. The content is thrown away; a negative descriptor is ignored.
void AcknowledgeMountTableChange(int fd) {
  if (fd < 0) return;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace vandrel
