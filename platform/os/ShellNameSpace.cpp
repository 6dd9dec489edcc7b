/*
 * Turns identifier lists into native paths and back, lists and describes folders, and renames,
 * links, copies and trashes the files behind them. An item's payload is a kind byte and raw name
 * bytes; the first item of an absolute list picks the root path that later entries are added to. A
 * ShellFolder comes from Bind, which notes its path, mounts or write access once, and its methods
 * then take relative lists of one item. Entry kinds and names found while listing go into a static
 * cache by path, which the sort keys read. The copy, link and trash operations work on cleaned
 * absolute paths.
 */
#include "platform/os/ShellNameSpace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/os/TreeRemoval.h"

namespace vandrel {

namespace {

// Trailing slashes go because the prefix tests and joins add their own. A home of "/" stays as it
// is and callers treat it apart, since every path would lie under it.
QByteArray HomeNative() {
  QByteArray home = QFile::encodeName(QDir::homePath());
  while (home.size() > 1 && home.endsWith('/')) home.chop(1);
  return home;
}

// The slash added to the folder makes whole components match: "/home/user2" is not under
// "/home/user". The root is handled apart, as "//" would match nothing useful.
bool UnderFolder(const QByteArray& path, const QByteArray& folder) {
  return folder == "/" ? path.startsWith('/') : (path == folder || path.startsWith(folder + "/"));
}

// The components of an absolute path without ".", ".." and empty ones; false
// for a relative path.
bool SplitPath(const QByteArray& path, QList<QByteArray>& parts) {
  if (!path.startsWith('/')) return false;
  // Works on the text alone, so links are not followed: "/a/./b/../c" gives a and c, and ".." at
  // the root is dropped. Parts are added to the caller's list, which must start out empty.
  for (const QByteArray& part : path.split('/')) {
    if (part.isEmpty() || part == ".") continue;
    if (part == "..") {
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts.append(part);
  }
  return true;
}

QByteArray JoinPath(const QByteArray& folder, const QByteArray& name) {
  return folder.endsWith('/') ? folder + name : folder + "/" + name;
}

// What may stand as one directory entry. Refusing ".." and slashes keeps an item directly inside
// its folder when JoinPath adds it; a zero byte would end the path early in the system calls.
bool ValidName(const QByteArray& name) {
  return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

struct ItemParts {
  ShellItemKind kind = ShellItemKind::Entry;
  QByteArray bytes;
};

// The first byte is the kind, the rest its bytes. An unknown kind matches no case and ends in
// nothing. Home and FileSystem take their path from elsewhere, so bytes after their kind are kept
// but not checked.
std::optional<ItemParts> DecodeItem(const std::vector<std::uint8_t>& payload) {
  if (payload.empty()) return std::nullopt;
  ItemParts parts;
  parts.kind = static_cast<ShellItemKind>(payload[0]);
  parts.bytes =
      QByteArray(reinterpret_cast<const char*>(payload.data()) + 1, static_cast<qsizetype>(payload.size() - 1));
  switch (parts.kind) {
    case ShellItemKind::Home:
    case ShellItemKind::FileSystem: return parts;
    case ShellItemKind::Volume: {
      // A mount point as the kernel names it: absolute, no empty, "." or ".." component.
      if (!parts.bytes.startsWith('/') || parts.bytes == "/" || parts.bytes.endsWith('/')) return std::nullopt;
      for (const QByteArray& part : parts.bytes.mid(1).split('/'))
        if (!ValidName(part)) return std::nullopt;
      return parts;
    }
    case ShellItemKind::Entry: return ValidName(parts.bytes) ? std::optional(parts) : std::nullopt;
  }
  return std::nullopt;
}

// Folder methods take a relative list of exactly one item; a longer, empty or malformed list gives
// nothing, which they answer with an empty, zero or last-ranked result or a refusal.
std::optional<ItemParts> SingleItem(const IdList& rel) {
  const auto payloads = IdListPayloads(rel);
  if (payloads.size() != 1) return std::nullopt;
  return DecodeItem(payloads[0]);
}

// The order of kinds at the root: home, file system, mounts. The 4 is for a kind outside the enum;
// SortKeyOf uses 5 for items that do not decode.
int KindRank(ShellItemKind kind) {
  switch (kind) {
    case ShellItemKind::Home: return 0;
    case ShellItemKind::FileSystem: return 1;
    case ShellItemKind::Volume: return 2;
    case ShellItemKind::Entry: return 3;
  }
  return 4;
}

bool IsFolderPath(const QByteArray& path) {
  struct stat st {};
  return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder, or a shortcut to one (a symbolic link or a ".desktop" link).
bool IsFolderItem(const QByteArray& path) { return IsFolderPath(path) || !DesktopLinkFolder(path).isEmpty(); }

QString ErrnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Write access by the mode bits (no further system call per item); the
// system still decides when a write is tried.
bool WritableByMode(const struct stat& st) {
  static const uid_t uid = ::geteuid();
  static const gid_t gid = ::getegid();
  // The first class that fits decides alone, as usual with Unix permissions: an owner without the
  // write bit gets false even if group or others may write. Root passes whatever the bits say.
  if (uid == 0) return true;
  if (st.st_uid == uid) return st.st_mode & S_IWUSR;
  if (st.st_gid == gid) return st.st_mode & S_IWGRP;
  return st.st_mode & S_IWOTH;
}

// The folder-ness and decoded names of one folder's entries, filled as they
// are met, so that sorting thousands of items costs no stat per comparison.
struct EntryCache {
  struct Entry {
    bool folder = false;
    QString name;
  };
  std::unordered_map<std::string, Entry> entries;
};

}  // namespace

// The suffix test comes first so that files with other names are not opened. Only a local link
// whose target is a folder right now gives a path; empty means no folder link. It goes one step
// only: a target that is itself a ".desktop" file is no folder.
QByteArray DesktopLinkFolder(const QByteArray& path) {
  if (!path.endsWith(".desktop")) return {};
  const std::optional<DesktopEntry> entry = ReadDesktopEntryFile(path);
  if (!entry || entry->type != QLatin1String("Link")) return {};
  const std::optional<QString> local = LinkLocalPath(*entry);
  if (!local) return {};
  const QByteArray target = QFile::encodeName(*local);
  return IsFolderPath(target) ? target : QByteArray();
}

// An Entry named "ab" becomes a payload of 3 bytes and an item of size 5, followed by the
// terminator. The name goes in as raw bytes, so it need not be valid text.
IdList MakeShellItem(ShellItemKind kind, const QByteArray& bytes) {
  std::vector<std::uint8_t> payload;
  payload.reserve(static_cast<std::size_t>(bytes.size()) + 1);
  payload.push_back(static_cast<std::uint8_t>(kind));
  payload.insert(payload.end(), bytes.begin(), bytes.end());
  return MakeIdListItem(payload.data(), payload.size());
}

QString ComputerCaption() { return QStringLiteral("Computer"); }
QString HomeCaption() { return QStringLiteral("Home"); }
QString FileSystemCaption() { return QStringLiteral("File System"); }

// Empty for a nil, empty or malformed list, for a bad item and for a wrong order: the first item
// must be a root kind and each later one an Entry. A last item that is a folder link keeps the
// link file's own path, so the link itself can be addressed; IdListToFolderNativePath goes on into
// it.
QByteArray IdListToNativePath(const IdList& list) {
  const auto payloads = IdListPayloads(list);
  if (payloads.empty()) return {};
  QByteArray path;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    const std::optional<ItemParts> item = DecodeItem(payloads[i]);
    if (!item) return {};
    if (i == 0) {
      switch (item->kind) {
        case ShellItemKind::Home: path = HomeNative(); break;
        case ShellItemKind::FileSystem: path = "/"; break;
        case ShellItemKind::Volume: path = item->bytes; break;
        case ShellItemKind::Entry: return {};
      }
    } else {
      if (item->kind != ShellItemKind::Entry) return {};
      path = JoinPath(path, item->bytes);
      // Items inside a ".desktop" folder link lie in the folder it names, as
      // the system finds them inside a symbolic link's.
      if (i + 1 < payloads.size())
        if (const QByteArray target = DesktopLinkFolder(path); !target.isEmpty()) path = target;
    }
  }
  return path;
}

QString IdListToPath(const IdList& list) { return QFile::decodeName(IdListToNativePath(list)); }

QByteArray IdListToFolderNativePath(const IdList& list) {
  const QByteArray path = IdListToNativePath(list);
  const QByteArray target = DesktopLinkFolder(path);
  return target.isEmpty() ? path : target;
}

QString IdListToFolderPath(const IdList& list) { return QFile::decodeName(IdListToFolderNativePath(list)); }

// Does not ask whether the path exists. Home wins over a mount, and a mount other than "/" over
// the file system root. With home "/home/user", the path "/home/user/docs/a" has 4 parts: 2 are
// skipped for the Home item, and docs and a become entries. Only a relative path gives nil.
IdList PathToIdListUnchecked(const QByteArray& path) {
  QList<QByteArray> parts;
  if (!SplitPath(path, parts)) return {};
  QByteArray clean = "/" + parts.join('/');
  IdList list;
  int skip = 0;
  const QByteArray home = HomeNative();
  if (home != "/" && UnderFolder(clean, home)) {
    list = MakeShellItem(ShellItemKind::Home, {});
    QList<QByteArray> homeParts;
    SplitPath(home, homeParts);
    skip = static_cast<int>(homeParts.size());
  } else {
    const std::vector<MountEntry> mounts = ReadMounts();
    const MountEntry* mount = MountOf(mounts, clean);
    if (mount && mount->mountPoint != "/") {
      list = MakeShellItem(ShellItemKind::Volume, mount->mountPoint);
      QList<QByteArray> mountParts;
      SplitPath(mount->mountPoint, mountParts);
      skip = static_cast<int>(mountParts.size());
    } else {
      list = MakeShellItem(ShellItemKind::FileSystem, {});
    }
  }
  for (qsizetype i = skip; i < parts.size(); ++i)
    list = ConcatIdLists(list, MakeShellItem(ShellItemKind::Entry, parts[i]));
  return list;
}

std::optional<IdList> NativePathToIdList(const QByteArray& path) {
  struct stat st {};
  // lstat rather than stat, so a broken symbolic link still gets its list.
  if (path.isEmpty() || !path.startsWith('/') || ::lstat(path.constData(), &st) != 0) return std::nullopt;
  IdList list = PathToIdListUnchecked(path);
  if (list.empty()) return std::nullopt;
  return list;
}

std::optional<IdList> PathToIdList(const QString& path) { return NativePathToIdList(QFile::encodeName(path)); }

QString GetIdListFriendlyName(const IdList& list) {
  TScIdListArray array(list);
  const int count = array.GetCount();
  // Nil and malformed lists count 0 items as well and get the root's caption.
  if (count == 0) return ComputerCaption();
  std::unique_ptr<ShellFolder> parent = ShellFolder::Bind(array.GetAncestor(1));
  if (!parent) {
    const auto payloads = IdListPayloads(list);
    const std::optional<ItemParts> last = DecodeItem(payloads.back());
    return last ? QFile::decodeName(last->bytes) : QString();
  }
  return parent->GetDisplayNameOf(array.GetItem(count - 1), DISPLAY_NAME_IN_FOLDER);
}

// ---- ShellFolder ----

namespace {
// One cache per folder object would be lost between calls that bind anew;
// keep the last few folders' caches keyed by path.
EntryCache& CacheOf(const QByteArray& path) {
  // The map is emptied when it holds more than 64 folders, even if the wanted one is among them,
  // so a returned reference must not be kept over another call. Folder objects bound to the same
  // path share one cache.
  static std::unordered_map<std::string, EntryCache> caches;
  if (caches.size() > 64) caches.clear();
  return caches[path.toStdString()];
}
}  // namespace

std::unique_ptr<ShellFolder> ShellFolder::Bind(const IdList& absList) {
  std::unique_ptr<ShellFolder> folder(new ShellFolder);
  // Nil, the empty list and a malformed one all bind to the root. Its mounts are read once here,
  // so a folder object does not see later changes to them.
  if (absList.empty() || TScIdListArray(absList).GetCount() == 0) {
    folder->abs_ = EmptyIdList();
    folder->computer_ = true;
    folder->mounts_ = ReadMounts();
    return folder;
  }
  folder->path_ = IdListToFolderNativePath(absList);
  if (folder->path_.isEmpty() || !IsFolderPath(folder->path_)) return nullptr;
  folder->abs_ = CopyIdList(absList);
  folder->writable_ = ::access(folder->path_.constData(), W_OK) == 0;
  return folder;
}

// Gives the entries in the order the system delivers them, unsorted. False means that the folder
// could not be opened and leaves items empty. The root has folders only, so without
// SHCONTF_FOLDERS it succeeds with no items.
bool ShellFolder::EnumObjects(std::uint32_t flags, std::vector<IdList>& items) const {
  items.clear();
  const bool folders = flags & SHCONTF_FOLDERS;
  const bool others = flags & SHCONTF_NONFOLDERS;
  const bool hidden = flags & SHCONTF_INCLUDEHIDDEN;
  if (computer_) {
    if (!folders) return true;
    const QByteArray home = HomeNative();
    if (home != "/" && IsFolderPath(home)) items.push_back(MakeShellItem(ShellItemKind::Home, {}));
    items.push_back(MakeShellItem(ShellItemKind::FileSystem, {}));
    // Leaves out the mounts that already stand as File System or Home, so these are not shown
    // twice.
    for (const MountEntry& m : mounts_)
      if (m.mountPoint != "/" && m.mountPoint != home)
        items.push_back(MakeShellItem(ShellItemKind::Volume, m.mountPoint));
    return true;
  }
  DIR* dir = ::opendir(path_.constData());
  if (!dir) return false;
  EntryCache& cache = CacheOf(path_);
  // Each listing starts the folder's cache afresh, which drops the old kind of an entry that was
  // changed or deleted since.
  cache.entries.clear();
  const int dirFd = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    if (name[0] == '.' && !hidden) continue;
    bool isFolder = entry->d_type == DT_DIR;
    // The type in the directory entry saves a stat for plain files and folders; only links and
    // file systems that give no type need one.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // A link counts as what it points at; a broken link or a loop is a plain item.
      struct stat st {};
      isFolder = ::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    // A ".desktop" link to a folder counts as the folder, as a symbolic link does.
    if (!isFolder && (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN))
      isFolder = !DesktopLinkFolder(JoinPath(path_, name)).isEmpty();
    if (isFolder ? !folders : !others) continue;
    const QByteArray bytes(name);
    cache.entries[bytes.toStdString()] = EntryCache::Entry{isFolder, QFile::decodeName(bytes)};
    items.push_back(MakeShellItem(ShellItemKind::Entry, bytes));
  }
  ::closedir(dir);
  return true;
}

// The kinds must match the place: root kinds only under the root, entries only in a real folder.
// Anything else gives an empty path, which the callers take as no item.
QByteArray ShellFolder::ItemPath(const IdList& rel) const {
  const std::optional<ItemParts> item = SingleItem(rel);
  if (!item) return {};
  if (computer_) {
    switch (item->kind) {
      case ShellItemKind::Home: return HomeNative();
      case ShellItemKind::FileSystem: return "/";
      case ShellItemKind::Volume: return item->bytes;
      case ShellItemKind::Entry: return {};
    }
  }
  if (item->kind != ShellItemKind::Entry) return {};
  return JoinPath(path_, item->bytes);
}

// Zero means that the item is malformed, does not fit this folder or is gone.
std::uint32_t ShellFolder::GetAttributesOf(const IdList& rel) const {
  const std::optional<ItemParts> item = SingleItem(rel);
  if (!item) return 0;
  const QByteArray path = ItemPath(rel);
  if (path.isEmpty()) return 0;
  if (computer_) {
    std::uint32_t a = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER | SFGAO_CANCOPY;
    if (::access(path.constData(), W_OK) == 0) a |= SFGAO_DROPTARGET;
    if (item->kind == ShellItemKind::Volume)
      for (const MountEntry& m : mounts_)
        if (m.mountPoint == item->bytes && (m.kind == DriveKind::Removable || m.kind == DriveKind::Optical))
          a |= SFGAO_REMOVABLE;
    return a;
  }
  struct stat lst {};
  if (::lstat(path.constData(), &lst) != 0) return 0;
  // Starts from the entry itself, not from what it points at; the two shortcut cases below then
  // look at the target to decide whether it opens as a folder.
  std::uint32_t a = SFGAO_FILESYSTEM | SFGAO_CANCOPY;
  bool folder = S_ISDIR(lst.st_mode);
  // An entry of a program or a place is a shortcut as a symbolic link is.
  if (S_ISREG(lst.st_mode) && item->bytes.endsWith(".desktop") && IsShortcut(path)) {
    a |= SFGAO_LINK;
    folder = !DesktopLinkFolder(path).isEmpty();
  }
  if (S_ISLNK(lst.st_mode)) {
    a |= SFGAO_LINK;
    struct stat st {};
    folder = ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  // Every folder may hold folders: the tree learns the truth when it opens one.
  if (folder) a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
  if (item->bytes.startsWith('.')) a |= SFGAO_HIDDEN;
  const bool writable = WritableByMode(lst);
  // A symbolic link's own mode bits say nothing about writing to its target, so a link is never
  // marked read-only.
  if (!writable && !S_ISLNK(lst.st_mode)) a |= SFGAO_READONLY;
  if (folder && writable) a |= SFGAO_DROPTARGET;
  // Renaming and deleting change the parent folder, so its write access decides.
  if (writable_) a |= SFGAO_CANMOVE | SFGAO_CANLINK | SFGAO_CANRENAME | SFGAO_CANDELETE;
  return a;
}

QString ShellFolder::GetDisplayNameOf(const IdList& rel, int kind) const {
  const std::optional<ItemParts> item = SingleItem(rel);
  if (!item) return {};
  if (kind == DISPLAY_NAME_FOR_PARSING) return QFile::decodeName(ItemPath(rel));
  switch (item->kind) {
    case ShellItemKind::Home: return HomeCaption();
    case ShellItemKind::FileSystem: return FileSystemCaption();
    case ShellItemKind::Volume: {
      for (const MountEntry& m : mounts_)
        if (m.mountPoint == item->bytes) return DriveCaption(m);
      MountEntry m;
      m.mountPoint = item->bytes;
      return DriveCaption(m);
    }
    case ShellItemKind::Entry: return QFile::decodeName(item->bytes);
  }
  return {};
}

ShellFolder::Details ShellFolder::GetDetails(const IdList& rel) const {
  Details d;
  const QByteArray path = ItemPath(rel);
  if (path.isEmpty()) return d;
  struct stat st {};
  // A broken link has no target to describe, so the link itself is used. When both calls fail the
  // details keep their defaults.
  if (::stat(path.constData(), &st) != 0 && ::lstat(path.constData(), &st) != 0) return d;
  d.folder = S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !DesktopLinkFolder(path).isEmpty());
  d.size = d.folder ? 0 : static_cast<std::int64_t>(st.st_size);
  d.modified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.st_mtime));
  d.type = FileTypeName(path, d.folder);
  return d;
}

// Gathers what the name order needs, so that comparing two keys asks nothing of the disk. An entry
// missing from the cache is examined and added here; a cached kind is used as it stands, even if
// the entry has changed since.
ShellFolder::SortKey ShellFolder::SortKeyOf(const IdList& rel) const {
  SortKey key;
  const std::optional<ItemParts> item = SingleItem(rel);
  if (!item) {
    key.rank = 5;
    return key;
  }
  key.rank = KindRank(item->kind);
  key.bytes = item->bytes;
  if (item->kind != ShellItemKind::Entry) return key;
  EntryCache& cache = CacheOf(path_);
  auto it = cache.entries.find(item->bytes.toStdString());
  if (it == cache.entries.end())
    it = cache.entries
             .emplace(item->bytes.toStdString(),
                      EntryCache::Entry{IsFolderItem(JoinPath(path_, item->bytes)), QFile::decodeName(item->bytes)})
             .first;
  key.folder = it->second.folder;
  key.name = it->second.name;
  return key;
}

// Kind first, then folders before files, then the name without regard to case. The raw bytes break
// ties, so "Readme" and "README" keep a fixed order and two different entries do not compare as
// equal.
int ShellFolder::CompareKeys(const SortKey& a, const SortKey& b) {
  if (a.rank != b.rank) return a.rank - b.rank;
  if (a.folder != b.folder) return a.folder ? -1 : 1;
  const int r = a.name.compare(b.name, Qt::CaseInsensitive);
  if (r != 0) return r;
  return a.bytes < b.bytes ? -1 : (b.bytes < a.bytes ? 1 : 0);
}

int ShellFolder::CompareIDs(int column, const IdList& a, const IdList& b) const {
  const SortKey ka = SortKeyOf(a);
  const SortKey kb = SortKeyOf(b);
  // Column 0 or below, or an item that is not an entry, uses the name order; size is column 1,
  // type 2 and date 3. Folders stay in front in each of them, and ties and unknown columns fall
  // back to the keys.
  if (column <= 0 || ka.rank != KindRank(ShellItemKind::Entry) || kb.rank != ka.rank) return CompareKeys(ka, kb);
  const Details da = GetDetails(a);
  const Details db = GetDetails(b);
  if (da.folder != db.folder) return da.folder ? -1 : 1;
  int r = 0;
  if (column == 1)
    r = da.size < db.size ? -1 : (da.size > db.size ? 1 : 0);
  else if (column == 2)
    r = da.type.compare(db.type, Qt::CaseInsensitive);
  else if (column == 3)
    r = da.modified < db.modified ? -1 : (db.modified < da.modified ? 1 : 0);
  return r != 0 ? r : CompareKeys(ka, kb);
}

// Gives the item's new one-item list, since an entry is identified by its name and the old list no
// longer finds it. On failure the result is empty and the reason goes to error, which may be null.
std::optional<IdList> ShellFolder::SetNameOf(const IdList& rel, const QString& name, QString* error) const {
  const std::optional<ItemParts> item = SingleItem(rel);
  auto fail = [&](const QString& text) -> std::optional<IdList> {
    if (error) *error = text;
    return std::nullopt;
  };
  if (!item || item->kind != ShellItemKind::Entry || computer_)
    return fail(QStringLiteral("This item cannot be renamed."));
  const QByteArray newName = QFile::encodeName(name.trimmed());
  if (!ValidName(newName)) return fail(QStringLiteral("The name \"%1\" is not a valid name.").arg(name.trimmed()));
  // Must come before the rename, which would find the unchanged name taken and report that it
  // already exists.
  if (newName == item->bytes) return MakeShellItem(ShellItemKind::Entry, newName);
  const QByteArray from = JoinPath(path_, item->bytes);
  const QByteArray to = JoinPath(path_, newName);
  // The kernel checks for an existing target and renames in one step, so this call replaces no
  // file. EINVAL and ENOSYS are what comes back when the flag or the call is not supported, and
  // only these lead to the fallback.
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
    const int code = errno;
    if (code == EEXIST) return fail(QStringLiteral("\"%1\" already exists.").arg(name.trimmed()));
    if (code != EINVAL && code != ENOSYS) return fail(ErrnoText(code));
    // A file system without the no-replace rename: check, then rename.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) return fail(QStringLiteral("\"%1\" already exists.").arg(name.trimmed()));
    if (::rename(from.constData(), to.constData()) != 0) return fail(ErrnoText(errno));
  }
  return MakeShellItem(ShellItemKind::Entry, newName);
}

// ---- Shortcuts ----

namespace {
std::optional<DesktopEntry> ShortcutEntryOf(const QByteArray& path) {
  if (!IsDesktopFileName(QFile::decodeName(path))) return std::nullopt;
  std::optional<DesktopEntry> entry = ReadDesktopEntryFile(path);
  if (!entry || (entry->type != QLatin1String("Link") && entry->type != QLatin1String("Application")))
    return std::nullopt;
  return entry;
}

void FillFindData(const QByteArray& path, TLinkData::FindData& data) {
  struct stat st {};
  data = {};
  if (path.isEmpty() || ::stat(path.constData(), &st) != 0) return;
  data.exists = true;
  data.directory = S_ISDIR(st.st_mode);
  data.size = data.directory ? 0 : static_cast<std::int64_t>(st.st_size);
  data.modified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.st_mtime));
}
}  // namespace

// A symbolic link counts whether or not its target exists; a regular file counts only if it reads
// as a Link or Application entry, so its name alone is not enough.
bool IsShortcut(const QByteArray& path) {
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return true;
  return S_ISREG(st.st_mode) && ShortcutEntryOf(path).has_value();
}

// Looks through symbolic links at the file itself: a regular file owned by this user or by root,
// and executable for the process. Its contents are not looked at.
bool IsTrustedDesktopFile(const QByteArray& path) {
  struct stat st {};
  if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_uid == ::geteuid() || st.st_uid == 0) && ::access(path.constData(), X_OK) == 0;
}

// Returns 0 when read, -1 when fileName is no shortcut or cannot be read, and -2 when the list was
// asked for but the target does not exist or gives none. On -2 the other fields are already
// filled. Of the caller's data only resolveOption survives the reset.
int ReadShortcut(const QString& fileName, TLinkData& data, bool wantIdList) {
  const QByteArray path = QFile::encodeName(fileName);
  const std::uint8_t resolve = data.resolveOption;
  data = TLinkData{};
  data.resolveOption = resolve;
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) return -1;
  if (S_ISLNK(st.st_mode)) {
    QByteArray target(4096, 0);
    const ssize_t n = ::readlink(path.constData(), target.data(), static_cast<std::size_t>(target.size()));
    if (n <= 0) return -1;
    target.truncate(n);
    // A relative target is relative to the link's own folder.
    if (!target.startsWith('/')) target = path.left(path.lastIndexOf('/') + 1) + target;
    // Cleaned as text, without following further links: a link "/a/b/l" to "../c" first becomes
    // "/a/b/../c" and then "/a/c".
    data.targetPath = QDir::cleanPath(QFile::decodeName(target));
    data.workingDirectory = QFileInfo(data.targetPath).path();
  } else {
    const std::optional<DesktopEntry> entry = S_ISREG(st.st_mode) ? ShortcutEntryOf(path) : std::nullopt;
    if (!entry) return -1;
    data.description = entry->comment;
    data.iconLocation = entry->icon;
    data.workingDirectory = entry->workingDirectory;
    if (entry->type == QLatin1String("Link")) {
      data.targetPath = LinkLocalPath(*entry).value_or(entry->url);
    } else {
      const std::optional<QStringList> argv = SplitExecLine(entry->exec);
      if (!argv) return -1;
      QString program = argv->front();
      if (!program.contains('/')) {
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty()) program = found;
      }
      data.targetPath = program;
      data.arguments = argv->mid(1).join(' ');
    }
  }
  FillFindData(QFile::encodeName(data.targetPath), data.findData);
  data.validFields = kLinkDataAllFields;
  if (wantIdList) {
    const std::optional<IdList> list = data.findData.exists ? PathToIdList(data.targetPath) : std::optional<IdList>();
    if (!list) return -2;
    data.targetIdList = *list;
  }
  return 0;
}

// ---- File operations ----

QString FileTypeName(const QByteArray& path, bool folder) {
  static const QMimeDatabase db;
  if (folder) return db.mimeTypeForName(QStringLiteral("inode/directory")).comment();
  return db.mimeTypeForFile(QFile::decodeName(path), QMimeDatabase::MatchExtension).comment();
}

namespace {

QByteArray TrashHome() {
  QByteArray data = qgetenv("XDG_DATA_HOME");
  // The base directory rules make a relative XDG_DATA_HOME invalid, so it is ignored as if it were
  // unset.
  if (data.isEmpty() || !data.startsWith('/')) data = HomeNative() + "/.local/share";
  return data + "/Trash";
}

// The order counts: mkdir makes one level only, so the trash folder comes before the two inside
// it. An existing name is accepted only if lstat finds a real folder there, not a link to one.
bool MakeTrashDirs(const QByteArray& trash) {
  for (const QByteArray& dir : {trash, trash + "/files", trash + "/info"}) {
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

bool SameDevice(const QByteArray& a, const QByteArray& b) {
  struct stat sa {};
  struct stat sb {};
  return ::lstat(a.constData(), &sa) == 0 && ::lstat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// A folder by its identity, whatever name reaches it.
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::shared_ptr<const FolderIdentity> parent;  // the folder above it in the copy
};

bool SameIdentity(const struct stat& st, const FolderIdentity& id) {
  return st.st_dev == id.device && st.st_ino == id.inode;
}

// Whether a folder is the folder of that identity or lies inside it, by the
// folders themselves: a link, a bind mount or ".." in a name cannot hide it.
bool FolderWithin(const QByteArray& folder, const struct stat& outer) {
  // O_PATH opens the folder as a place only, without read permission on it, so the walk can also
  // pass folders that cannot be listed.
  int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool within = false;
  // A bound on the walk up: no real folder is nested deeper than this.
  for (int depth = 0; depth < 65536; ++depth) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) break;
    if (st.st_dev == outer.st_dev && st.st_ino == outer.st_ino) {
      within = true;
      break;
    }
    const int up = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat above {};
    // The root's ".." is the root itself, which ends the walk. The old descriptor is closed before
    // fd takes the new one, so at most one is left for the close after the loop.
    const bool top = up < 0 || ::fstat(up, &above) != 0 || (above.st_dev == st.st_dev && above.st_ino == st.st_ino);
    ::close(fd);
    fd = up;
    if (top) break;
  }
  if (fd >= 0) ::close(fd);
  return within;
}

// The link's text is copied unchanged, so a relative target is read from the new place. symlink
// fails on an existing name and replaces nothing.
bool CopyLink(const QByteArray& from, const QByteArray& to, QString* error) {
  QByteArray target(PATH_MAX, 0);
  const ssize_t n = ::readlink(from.constData(), target.data(), static_cast<std::size_t>(target.size()));
  if (n < 0 || ::symlink(target.left(n).constData(), to.constData()) != 0) {
    if (error) *error = ErrnoText(errno);
    return false;
  }
  return true;
}

enum class FileCopy { Done, NoFile, Failed };

// Copies a regular file. The source is opened without waiting and checked
// once open: a pipe put in its place meanwhile is never read.
FileCopy CopyFileBytes(const QByteArray& from, const QByteArray& to, std::vector<char>& buffer, QString* error) {
  const int in = ::open(from.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0) {
    if (error) *error = ErrnoText(errno);
    if (in >= 0) ::close(in);
    return FileCopy::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(in);
    return FileCopy::NoFile;
  }
  // O_EXCL refuses an existing name. Only the permission bits are carried over, less the process's
  // umask; set-id bits and times are not.
  const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    if (error) *error = ErrnoText(errno);
    ::close(in);
    return FileCopy::Failed;
  }
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  if (!ok && error) *error = ErrnoText(errno);
  // Some file systems report a failed write only at close, so its result counts. An earlier error
  // keeps its own text.
  if (::close(out) != 0 && ok) {
    ok = false;
    if (error) *error = ErrnoText(errno);
  }
  ::close(in);
  return ok ? FileCopy::Done : FileCopy::Failed;
}

// The names in a folder, read whole so that no folder stays open while the
// copy goes deeper.
bool FolderNames(const QByteArray& folder, std::vector<QByteArray>& names, QString* error) {
  DIR* dir = ::opendir(folder.constData());
  if (!dir) {
    if (error) *error = ErrnoText(errno);
    return false;
  }
  while (dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return true;
}

// Copies folders, regular files and symbolic links (as links) from a work
// list, so that no depth of folders can exhaust the stack. Other kinds
// (pipes, sockets, devices) and a folder that holds itself (a bind mount)
// are left out and named in skipped.
bool CopyTree(const QByteArray& from, const QByteArray& to, QString* error, std::vector<QByteArray>& skipped) {
  struct Step {
    QByteArray from;
    QByteArray to;
    std::shared_ptr<const FolderIdentity> folder;  // the folder being copied into this step's parent
  };
  std::vector<Step> work{{from, to, nullptr}};
  std::vector<char> buffer(64 * 1024);
  while (!work.empty()) {
    const Step step = std::move(work.back());
    work.pop_back();
    struct stat st {};
    if (::lstat(step.from.constData(), &st) != 0) {
      if (error) *error = ErrnoText(errno);
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      if (!CopyLink(step.from, step.to, error)) return false;
      continue;
    }
    if (S_ISREG(st.st_mode)) {
      const FileCopy done = CopyFileBytes(step.from, step.to, buffer, error);
      if (done == FileCopy::Failed) return false;
      if (done == FileCopy::NoFile) skipped.push_back(step.from);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      skipped.push_back(step.from);
      continue;
    }
    bool loop = false;
    // Compares the folder with those above it on the source side; meeting one again means that the
    // tree leads back into itself and the copy would go round without end.
    for (const FolderIdentity* f = step.folder.get(); f && !loop; f = f->parent.get()) loop = SameIdentity(st, *f);
    if (loop) {
      skipped.push_back(step.from);
      continue;
    }
    // The names are read before the new folder is made, so a folder that cannot be opened leaves
    // no empty copy. mkdir fails on an existing name, so nothing is merged into another folder.
    std::vector<QByteArray> names;
    if (!FolderNames(step.from, names, error)) return false;
    if (::mkdir(step.to.constData(), 0770) != 0) {
      if (error) *error = ErrnoText(errno);
      return false;
    }
    auto self = std::make_shared<const FolderIdentity>(FolderIdentity{st.st_dev, st.st_ino, step.folder});
    // Last name first on the list: the items are copied in the folder's order.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
      work.push_back({JoinPath(step.from, *it), JoinPath(step.to, *it), self});
  }
  return true;
}

// What stays of a copy that failed and could not be taken away again; a
// deep item's path is cut in its middle.
QString PartialCopyLeftText(const QByteArray& copy, const TreeRemoval& removal) {
  constexpr int kShownChars = 120;
  QString item = QFile::decodeName(removal.firstLeft);
  // A path of 200 characters is shown as its first 40, an ellipsis and its last 80, which favours
  // the end, where the item's own name is.
  if (item.size() > kShownChars) item = item.left(kShownChars / 3) + u'…' + item.right(kShownChars * 2 / 3);
  const QString stays =
      QStringLiteral("The part already copied could not be removed: \"%1\" stays").arg(QFile::decodeName(copy));
  if (item.isEmpty()) return QStringLiteral("%1 (%2).").arg(stays, removal.firstLeftError);
  if (removal.itemsLeft == 1)
    return QStringLiteral("%1; \"%2\" in it could not be removed (%3).").arg(stays, item, removal.firstLeftError);
  return QStringLiteral("%1; %2 items in it could not be removed, the first \"%3\" (%4).")
      .arg(stays, QString::number(removal.itemsLeft), item, removal.firstLeftError);
}

}  // namespace

// Follows the layout of the freedesktop trash: the item goes into files, and a .trashinfo record
// of the same name into info. The item itself is never unlinked; on failure it stays where it was.
bool MoveToTrash(const QByteArray& path, QString* error) {
  auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  QList<QByteArray> parts;
  if (!SplitPath(path, parts) || parts.isEmpty()) return fail(QStringLiteral("This item cannot be deleted."));
  const QByteArray clean = "/" + parts.join('/');
  struct stat st {};
  if (::lstat(clean.constData(), &st) != 0) return fail(ErrnoText(errno));
  // The home trash when the item lives on its file system, else the volume's own.
  QByteArray trash = TrashHome();
  QByteArray recorded = clean;
  const QByteArray trashParent = trash.left(trash.lastIndexOf('/'));
  QDir().mkpath(QFile::decodeName(trashParent));
  if (!SameDevice(clean, trashParent)) {
    const std::vector<MountEntry> all = ParseMountInfo([] {
      QFile f("/proc/self/mountinfo");
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    // The longest mount point that holds the item is the one taken. For "/media/disk/a/b" that is
    // "/media/disk" rather than "/", so user 1000 gets the trash "/media/disk/.Trash-1000" and the
    // recorded path is "a/b", relative to the mount.
    QByteArray top = "/";
    for (const MountEntry& m : all)
      if (UnderFolder(clean, m.mountPoint) && m.mountPoint.size() > top.size()) top = m.mountPoint;
    trash = JoinPath(top, ".Trash-" + QByteArray::number(static_cast<qulonglong>(::getuid())));
    recorded = top == "/" ? clean : clean.mid(top.size() + 1);
  }
  // Neither something already in the trash nor a folder that holds the trash can go in; the latter
  // would have to move into itself.
  if (UnderFolder(clean, trash) || UnderFolder(trash, clean))
    return fail(QStringLiteral("This item cannot be deleted."));
  if (!MakeTrashDirs(trash)) return fail(QStringLiteral("The trash folder cannot be used."));
  const QByteArray base = parts.last();
  for (int i = 1; i < 10000; ++i) {
    const QByteArray name = i == 1 ? base : base + "." + QByteArray::number(i);
    const QByteArray info = trash + "/info/" + name + ".trashinfo";
    // Creating the info file with O_EXCL claims the name before the item moves, so two programs
    // doing this cannot both take it. A taken name is tried again as "a.txt.2", "a.txt.3" and so
    // on.
    const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return fail(ErrnoText(errno));
    }
    const QByteArray text = "[Trash Info]\nPath=" + recorded.toPercentEncoding("/") + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
                            "\n";
    const bool written = ::write(fd, text.constData(), static_cast<std::size_t>(text.size())) == text.size();
    ::close(fd);
    const QByteArray target = trash + "/files/" + name;
    if (written && ::renameat2(AT_FDCWD, clean.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
      return true;
    // Saved at once, since the calls that follow may change errno. An item in files without its
    // info file gives EEXIST here; the claim is then taken back and the next number tried.
    const int code = errno;
    ::unlink(info.constData());
    if (written && code == EEXIST) continue;
    return fail(written ? ErrnoText(code) : QStringLiteral("The trash folder cannot be written."));
  }
  return fail(QStringLiteral("The trash folder is full."));
}

// Both paths are cleaned as text and the link gets an absolute target, so it does not depend on
// the folder it lies in. Its name is the source's last component.
bool LinkIntoFolder(const QByteArray& source, const QByteArray& folder, QString* error) {
  QList<QByteArray> parts;
  QList<QByteArray> folderParts;
  QString text;
  if (!SplitPath(source, parts) || parts.isEmpty() || !SplitPath(folder, folderParts)) {
    text = QStringLiteral("This item cannot be linked.");
  } else {
    const QByteArray to = JoinPath("/" + folderParts.join('/'), parts.last());
    // The link is made in one step that never replaces: an existing name stays.
    if (::symlink(("/" + parts.join('/')).constData(), to.constData()) == 0) return true;
    text = errno == EEXIST ? QStringLiteral("\"%1\" already exists.").arg(QFile::decodeName(parts.last()))
                           : ErrnoText(errno);
  }
  if (error) *error = text;
  return false;
}

// A move tries a rename first and falls back to copying and trashing only between file systems.
// False leaves the reason in error. Items left out of a copy do not make the call fail; they are
// added to skipped when it is given.
bool CopyIntoFolder(const QByteArray& source, const QByteArray& folder, bool move, QString* error,
                    std::vector<QByteArray>* skipped) {
  auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  QList<QByteArray> parts;
  QList<QByteArray> folderParts;
  if (!SplitPath(source, parts) || parts.isEmpty() || !SplitPath(folder, folderParts))
    return fail(QStringLiteral("This item cannot be copied."));
  const QByteArray from = "/" + parts.join('/');
  const QByteArray into = "/" + folderParts.join('/');
  struct stat st {};
  if (::lstat(from.constData(), &st) != 0) return fail(ErrnoText(errno));
  // The target and every folder above it against the source itself, so that
  // a link back to the source (a Send To entry, say) is caught as well.
  if (S_ISDIR(st.st_mode) && (UnderFolder(into, from) || FolderWithin(into, st)))
    return fail(QStringLiteral("A folder cannot be copied into itself."));
  const QByteArray to = JoinPath(into, parts.last());
  if (::lstat(to.constData(), &st) == 0)
    return fail(QStringLiteral("\"%1\" already exists.").arg(QFile::decodeName(parts.last())));
  if (move) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EXDEV) return fail(ErrnoText(errno));
  }
  std::vector<QByteArray> left;
  if (!CopyTree(from, to, error, left)) {
    // Takes away what the failed copy made; if something stays, that is added to the copy's own
    // error text instead of replacing it.
    const TreeRemoval removal = RemoveTree(to);
    if (error && !removal.Whole()) *error += QStringLiteral("\n\n") + PartialCopyLeftText(to, removal);
    return false;
  }
  if (skipped) skipped->insert(skipped->end(), left.begin(), left.end());
  // The copy is whole; the source goes to the trash rather than being
  // unlinked. With items left out it is not whole, and the source stays.
  if (move && left.empty()) {
    QString ignored;
    MoveToTrash(from, &ignored);
  }
  return true;
}

}  // namespace vandrel
