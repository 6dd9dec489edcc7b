/*
 * Finds the MIME type of a file and the installed applications that open a type. The
 * MimeAssociations constructor reads the desktop files and the mimeapps.list files once, in order
 * of weight, and the queries then work on that snapshot, so later changes on disk need a new
 * object. A query walks from the type to its ancestors; for each one, explicit defaults come
 * before registered applications. Hidden entries are kept in the snapshot but filtered out by
 * Entry, through which the results pass.
 */
#include "platform/os/MimeAssociations.h"

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>
#include <set>

#include "platform/os/RegularFile.h"

namespace vandrel {

namespace {

// An unset, empty or relative value gives the fallback, so the result never depends on the working
// directory.
QString AbsoluteEnv(const char* name, const QString& fallback) {
  const QString value = QFile::decodeName(qgetenv(name));
  return value.startsWith('/') ? value : fallback;
}

// Relative parts are dropped one by one: "rel:/opt/share" gives only /opt/share. The fallback is
// used when no absolute part remains.
QStringList AbsoluteEnvList(const char* name, const QString& fallback) {
  QStringList out;
  for (const QString& part : QFile::decodeName(qgetenv(name)).split(':', Qt::SkipEmptyParts))
    if (part.startsWith('/')) out << part;
  return out.isEmpty() ? fallback.split(':') : out;
}

// The current desktop's names, lower case, for "<name>-mimeapps.list".
QStringList CurrentDesktopNames() {
  QStringList names;
  for (const QString& n : QString::fromUtf8(qgetenv("XDG_CURRENT_DESKTOP")).split(':', Qt::SkipEmptyParts))
    names << n.toLower();
  return names;
}

// A mimeapps.list: groups of "type=id;id;" lines.
void ReadMimeAppsList(const QString& path, std::map<QString, QStringList>& defaults,
                      std::map<QString, QStringList>& added, std::map<QString, QStringList>& removed) {
  const std::optional<QByteArray> text = ReadRegularFile(QFile::encodeName(path), 16 * 1024 * 1024);
  if (!text) return;
  std::map<QString, QStringList>* group = nullptr;
  for (const QByteArray& raw : text->split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      // An unknown group sets the pointer to null, so its lines are skipped until the next known
      // header.
      group = line == QLatin1String("[Default Applications]")   ? &defaults
              : line == QLatin1String("[Added Associations]")   ? &added
              : line == QLatin1String("[Removed Associations]") ? &removed
                                                                : nullptr;
      continue;
    }
    const qsizetype eq = line.indexOf('=');
    if (!group || eq <= 0) continue;
    // A type repeated within a group appends to its earlier ids rather than replacing them. Order
    // is preference and the first mention counts: "text/plain=a.desktop;b.desktop;a.desktop;"
    // gives a.desktop, then b.desktop.
    QStringList& ids = (*group)[line.left(eq).trimmed()];
    for (const QString& id : line.mid(eq + 1).split(';', Qt::SkipEmptyParts))
      if (!ids.contains(id.trimmed())) ids << id.trimmed();
  }
}

}  // namespace

QString XdgDataHome() { return AbsoluteEnv("XDG_DATA_HOME", QDir::homePath() + "/.local/share"); }
QStringList XdgDataDirs() { return AbsoluteEnvList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")); }
QString XdgConfigHome() { return AbsoluteEnv("XDG_CONFIG_HOME", QDir::homePath() + "/.config"); }
QStringList XdgConfigDirs() { return AbsoluteEnvList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")); }

QString MimeTypeOfFile(const QByteArray& path) {
  static const QMimeDatabase db;
  const QString name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
  struct stat st {};
  // A path that cannot be examined, such as one that does not exist yet, is still typed by its
  // name's ending. stat follows symbolic links, so a link gets the type of its target.
  if (::stat(path.constData(), &st) != 0) return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
  // Folders and special files are answered from their mode alone, before any content is read;
  // reading from a pipe could block or consume its data.
  if (S_ISDIR(st.st_mode)) return QStringLiteral("inode/directory");
  if (S_ISFIFO(st.st_mode)) return QStringLiteral("inode/fifo");
  if (S_ISSOCK(st.st_mode)) return QStringLiteral("inode/socket");
  if (S_ISCHR(st.st_mode)) return QStringLiteral("inode/chardevice");
  if (S_ISBLK(st.st_mode)) return QStringLiteral("inode/blockdevice");
  // As much of the start as the type database's rules look at.
  return db.mimeTypeForFileNameAndData(name, ReadRegularFileStart(path, 16 * 1024).value_or(QByteArray())).name();
}

QString MimeTypeOfFile(const QString& path) { return MimeTypeOfFile(QFile::encodeName(path)); }

// The order is the order of preference: the type as given, its canonical name if it was an alias,
// then its ancestors. Thus text/x-csrc also leads to text/plain. A type unknown to the database
// yields only itself.
QStringList MimeTypeAndAncestors(const QString& type) {
  static const QMimeDatabase db;
  QStringList out{type};
  const QMimeType mime = db.mimeTypeForName(type);
  if (mime.isValid()) {
    if (mime.name() != type) out << mime.name();  // an alias names its type
    for (const QString& parent : mime.allAncestors())
      if (!out.contains(parent)) out << parent;
  }
  return out;
}

MimeAssociations::MimeAssociations() {
  // The user's own folder comes first, so a desktop file there overrides the system's file of the
  // same id.
  QStringList dataDirs{XdgDataHome()};
  dataDirs << XdgDataDirs();
  // The desktop files: the first of an id found wins, later ones are shadowed.
  for (const QString& dir : dataDirs) {
    const QString apps = dir + "/applications";
    QDirIterator it(apps, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext()) found << it.next();
    // Directory iteration has no fixed order, and two files can share an id: "a-b.desktop" and
    // "a/b.desktop" both become "a-b.desktop". Sorting makes the same one win each time, here the
    // first, as '-' sorts before '/'.
    found.sort();
    for (const QString& file : found) {
      // The id is the path below the applications folder with slashes turned to dashes:
      // "/usr/share/applications/kde4/viewer.desktop" becomes "kde4-viewer.desktop".
      QString id = file.mid(apps.size() + 1);
      id.replace('/', '-');
      if (entries_.count(id)) continue;
      std::optional<DesktopEntry> entry = ReadDesktopEntry(file);
      // A file that yields no entry does not claim its id, so a folder of less weight can still
      // supply it.
      if (!entry) continue;
      entry->id = id;
      // A hidden entry still shadows the same id further down: it was deleted.
      entries_.emplace(id, *entry);
      // Keeps the order of discovery, which the map sorted by id loses; Registered relies on it
      // for precedence.
      order_.push_back(id);
    }
  }
  QStringList listFiles;
  const QStringList desktops = CurrentDesktopNames();
  auto addFolder = [&](const QString& dir) {
    // Within a folder the desktop's own lists outweigh the common one: with XDG_CURRENT_DESKTOP
    // set to "ubuntu:GNOME" the order is ubuntu-mimeapps.list, gnome-mimeapps.list, mimeapps.list.
    for (const QString& d : desktops) listFiles << dir + "/" + d + "-mimeapps.list";
    listFiles << dir + "/mimeapps.list";
  };
  // The sequence of these calls is the precedence of the lists: user configuration, system
  // configuration, then the data folders.
  addFolder(XdgConfigHome());
  for (const QString& dir : XdgConfigDirs()) addFolder(dir);
  for (const QString& dir : dataDirs) addFolder(dir + "/applications");
  for (const QString& path : listFiles) {
    ListFile list;
    ReadMimeAppsList(path, list.defaults, list.added, list.removed);
    if (!list.defaults.empty() || !list.added.empty() || !list.removed.empty()) lists_.push_back(std::move(list));
  }
}

std::optional<DesktopEntry> MimeAssociations::Entry(const QString& id) const {
  auto it = entries_.find(id);
  // A hidden entry or one that is not an application looks the same to callers as an id that was
  // not found.
  if (it == entries_.end() || it->second.hidden || it->second.type != QLatin1String("Application")) return std::nullopt;
  return it->second;
}

std::vector<QString> MimeAssociations::Registered(const QString& exactType) const {
  std::vector<QString> ids;
  std::set<QString> removed;
  auto take = [&](const QString& id) {
    // Ids in the lists may name applications that are not installed, so each must resolve through
    // Entry before it is taken.
    if (removed.count(id) || std::find(ids.begin(), ids.end(), id) != ids.end() || !Entry(id)) return;
    ids.push_back(id);
  };
  // A list's removals hide what lists of less weight and the desktop files add.
  for (const ListFile& list : lists_) {
    // Removals go in before the same list's additions, so an id in both is dropped. Ids taken from
    // earlier lists stay: if the first list adds a.desktop and the second removes it, it remains,
    // but one removed by the first cannot be added by the second.
    if (auto it = list.removed.find(exactType); it != list.removed.end())
      for (const QString& id : it->second) removed.insert(id);
    if (auto it = list.added.find(exactType); it != list.added.end())
      for (const QString& id : it->second) take(id);
  }
  // Each id in order_ was put into entries_ in the same step, so at() finds it.
  for (const QString& id : order_)
    if (entries_.at(id).mimeTypes.contains(exactType)) take(id);
  return ids;
}

// All lists are searched for a usable default before registrations are considered, and ids without
// a usable entry are passed over. Removed associations do not affect an explicit default, only the
// fallback to the first registered application.
std::optional<DesktopEntry> MimeAssociations::DefaultForExactType(const QString& exactType) const {
  for (const ListFile& list : lists_)
    if (auto it = list.defaults.find(exactType); it != list.defaults.end())
      for (const QString& id : it->second)
        if (std::optional<DesktopEntry> entry = Entry(id)) return entry;
  const std::vector<QString> ids = Registered(exactType);
  if (!ids.empty()) return Entry(ids.front());
  return std::nullopt;
}

std::optional<DesktopEntry> MimeAssociations::DefaultApplication(const QString& mimeType) const {
  // The closer type wins outright: an application merely registered for text/x-csrc is chosen over
  // an explicit default for text/plain.
  for (const QString& type : MimeTypeAndAncestors(mimeType))
    if (std::optional<DesktopEntry> entry = DefaultForExactType(type)) return entry;
  return std::nullopt;
}

std::vector<DesktopEntry> MimeAssociations::Applications(const QString& mimeType) const {
  std::vector<DesktopEntry> out;
  // An application registered for both a type and its ancestor is listed once, at its first and
  // therefore best position.
  auto add = [&](const DesktopEntry& entry) {
    for (const DesktopEntry& e : out)
      if (e.id == entry.id) return;
    out.push_back(entry);
  };
  // Added first so that the default heads the list; the registrations below then skip it as a
  // duplicate.
  if (std::optional<DesktopEntry> def = DefaultApplication(mimeType)) add(*def);
  for (const QString& type : MimeTypeAndAncestors(mimeType))
    for (const QString& id : Registered(type))
      if (std::optional<DesktopEntry> entry = Entry(id)) add(*entry);
  return out;
}

}  // namespace vandrel
