/*
 * Finds the file that shows a named icon at a wanted pixel size, by reading freedesktop icon
 * themes from disk. An index text is parsed into a list of inherited themes and a list of sized
 * folders; the lookup walks those folders, then the inherited themes depth first, then "hicolor",
 * then the plain pixmaps folder. One visited list runs through the whole search, so a theme
 * reached twice is searched once. Indexes are not kept between calls: each lookup reads them
 * again. A separate helper turns a MIME type into icon names to try, from the most specific to the
 * most general.
 */
#include "platform/os/IconTheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <climits>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/os/MimeAssociations.h"
#include "platform/os/RegularFile.h"

namespace vandrel {

namespace {

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The index of the first base folder that holds the theme: it describes it.
IconThemeIndex ReadThemeIndex(const QString& theme) {
  for (const QString& base : IconThemeBaseDirs()) {
    const std::optional<QByteArray> text =
        ReadRegularFile(QFile::encodeName(base + "/" + theme + "/index.theme"), 1024 * 1024);
    if (!text) continue;
    IconThemeIndex index = ParseIconThemeIndex(*text);
    // Parsing succeeds on any text, even an empty one, so this flag is what tells a theme that
    // exists from one with no index at all.
    index.found = true;
    return index;
  }
  return {};
}

}  // namespace

IconThemeIndex ParseIconThemeIndex(const QByteArray& text) {
  IconThemeIndex index;
  QString group;
  std::map<QString, std::map<QString, QString>> groups;
  for (const QByteArray& raw : text.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[') && line.endsWith(']')) {
      group = line.mid(1, line.size() - 2);
      continue;
    }
    const qsizetype eq = line.indexOf('=');
    // A line without a key before "=" is dropped, and emplace keeps the first value when a key is
    // repeated within a group.
    if (eq > 0) groups[group].emplace(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  // operator[] adds an empty group when the text has none, so the lists below come out empty. The
  // reference stays good because std::map does not move its entries.
  const auto& head = groups[QStringLiteral("Icon Theme")];
  auto listOf = [&](const char* key) {
    auto it = head.find(QLatin1String(key));
    return it == head.end() ? QStringList() : it->second.split(',', Qt::SkipEmptyParts);
  };
  for (const QString& inherit : listOf("Inherits")) index.inherits << inherit.trimmed();
  QStringList dirNames = listOf("Directories");
  dirNames << listOf("ScaledDirectories");
  for (const QString& rawName : dirNames) {
    const QString name = rawName.trimmed();
    auto g = groups.find(name);
    // A folder that is listed but has no group of its own has no known size, so it is left out.
    if (g == groups.end()) continue;
    auto num = [&](const char* key, int fallback) {
      auto it = g->second.find(QLatin1String(key));
      bool ok = false;
      const int v = it == g->second.end() ? fallback : it->second.toInt(&ok);
      // A missing key and a value that is no number both give the fallback.
      return ok || it == g->second.end() ? v : fallback;
    };
    IconThemeDir dir;
    dir.path = name;
    dir.size = num("Size", 0);
    dir.scale = num("Scale", 1);
    // Both bounds default to the size read just before, so the order of these reads matters:
    // Size=48 alone gives 48 to 48.
    dir.minSize = num("MinSize", dir.size);
    dir.maxSize = num("MaxSize", dir.size);
    dir.threshold = num("Threshold", 2);
    // Values no theme can mean are refused, so the lookup's arithmetic
    // stays within its numbers.
    if (!InRange(dir.size, 1, kLargestIconSize) || !InRange(dir.scale, 1, kLargestIconScale) ||
        !InRange(dir.minSize, 1, kLargestIconSize) || !InRange(dir.maxSize, 1, kLargestIconSize) ||
        !InRange(dir.threshold, 0, kLargestIconSize))
      continue;
    const QString type = g->second.count(QStringLiteral("Type")) ? g->second.at(QStringLiteral("Type")) : QString();
    // A missing or unknown type counts as Threshold.
    dir.kind = type == QLatin1String("Fixed")      ? IconThemeDir::Fixed
               : type == QLatin1String("Scalable") ? IconThemeDir::Scalable
                                                   : IconThemeDir::Threshold;
    index.dirs.push_back(dir);
  }
  return index;
}

bool IconThemeDirMatchesSize(const IconThemeDir& d, int size) {
  // Folders drawn for a higher scale never match exactly; they can still win by distance.
  if (d.scale != 1) return false;
  switch (d.kind) {
    case IconThemeDir::Fixed: return d.size == size;
    case IconThemeDir::Scalable: return d.minSize <= size && size <= d.maxSize;
    case IconThemeDir::Threshold: return d.size - d.threshold <= size && size <= d.size + d.threshold;
  }
  return false;
}

// Distance in real pixels, with the scale multiplied in: a Fixed folder of size 24 at scale 2 is 0
// away from 48 and 16 away from 32. Zero means the size lies within the folder's range.
int IconThemeDirSizeDistance(const IconThemeDir& d, int size) {
  switch (d.kind) {
    case IconThemeDir::Fixed: return std::abs(d.size * d.scale - size);
    case IconThemeDir::Scalable:
      if (size < d.minSize * d.scale) return d.minSize * d.scale - size;
      if (size > d.maxSize * d.scale) return size - d.maxSize * d.scale;
      return 0;
    case IconThemeDir::Threshold:
      if (size < (d.size - d.threshold) * d.scale) return d.minSize * d.scale - size;
      if (size > (d.size + d.threshold) * d.scale) return size - d.maxSize * d.scale;
      return 0;
  }
  return INT_MAX;
}

namespace {

QString LookupThemeIcon(const QString& theme, const IconThemeIndex& index, const QString& name, int size,
                        const QStringList& extensions) {
  const QStringList bases = IconThemeBaseDirs();
  auto fileIn = [&](const IconThemeDir& d) -> QString {
    // Base folders go outside and extensions inside, so an earlier base wins even with a less
    // preferred extension.
    for (const QString& base : bases)
      for (const QString& ext : extensions) {
        const QString file = base + "/" + theme + "/" + d.path + "/" + name + "." + ext;
        if (QFileInfo(file).isFile()) return file;
      }
    return {};
  };
  // Exact matches come first, in the order of the index; the nearest size is sought only when none
  // of them holds the icon.
  for (const IconThemeDir& d : index.dirs)
    if (IconThemeDirMatchesSize(d, size))
      if (QString file = fileIn(d); !file.isEmpty()) return file;
  QString closest;
  int best = INT_MAX;
  for (const IconThemeDir& d : index.dirs) {
    const int distance = IconThemeDirSizeDistance(d, size);
    // Checked before the disk is touched. On equal distances the earlier folder stays, and a
    // distance of INT_MAX is never taken.
    if (distance >= best) continue;
    if (QString file = fileIn(d); !file.isEmpty()) {
      closest = file;
      best = distance;
    }
  }
  return closest;
}

QString FindInTheme(const QString& theme, const QString& name, int size, const QStringList& extensions,
                    QStringList& visited) {
  // Themes may inherit each other in a circle; the visited list ends that, and its length bounds a
  // long chain.
  if (visited.contains(theme) || visited.size() > 32) return {};
  visited << theme;
  const IconThemeIndex index = ReadThemeIndex(theme);
  if (!index.found) return {};
  if (QString file = LookupThemeIcon(theme, index, name, size, extensions); !file.isEmpty()) return file;
  for (const QString& parent : index.inherits)
    if (QString file = FindInTheme(parent, name, size, extensions, visited); !file.isEmpty()) return file;
  return {};
}

// Names become parts of a path, so one with a slash, or one that means a folder itself or its
// parent, is refused.
bool ValidIconName(const QString& name) {
  return !name.isEmpty() && !name.contains('/') && name != QLatin1String(".") && name != QLatin1String("..");
}

}  // namespace

QStringList IconThemeBaseDirs() {
  QStringList dirs{QDir::homePath() + "/.icons", XdgDataHome() + "/icons"};
  for (const QString& d : XdgDataDirs()) dirs << d + "/icons";
  return dirs;
}

bool IconThemeExists(const QString& theme) { return ValidIconName(theme) && ReadThemeIndex(theme).found; }

QString FindIconFile(const QString& theme, const QString& iconName, int size, const QStringList& extensions) {
  if (!ValidIconName(iconName) || !ValidIconName(theme)) return {};
  QStringList visited;
  if (QString file = FindInTheme(theme, iconName, size, extensions, visited); !file.isEmpty()) return file;
  // Returns at once if "hicolor" was already searched as a parent, since the visited list is
  // shared with the first search.
  if (QString file = FindInTheme(QStringLiteral("hicolor"), iconName, size, extensions, visited); !file.isEmpty())
    return file;
  for (const QString& ext : extensions) {
    const QString file = QStringLiteral("/usr/share/pixmaps/") + iconName + "." + ext;
    if (QFileInfo(file).isFile()) return file;
  }
  return {};
}

QStringList MimeTypeIconNames(const QString& mimeType) {
  static const QMimeDatabase db;
  if (mimeType == QLatin1String("inode/directory")) return {QStringLiteral("folder")};
  QStringList names;
  const QMimeType mime = db.mimeTypeForName(mimeType);
  if (mime.isValid()) {
    names << mime.iconName();
    if (!names.contains(mime.genericIconName())) names << mime.genericIconName();
  } else {
    // A copy, because replace changes the string in place: an unknown "text/x-foo" gives
    // "text-x-foo", then "text-x-generic".
    QString own = mimeType;
    names << own.replace('/', '-');
  }
  const QString generic = mimeType.startsWith(QLatin1String("text/")) ? QStringLiteral("text-x-generic")
                                                                      : QStringLiteral("application-x-generic");
  if (!names.contains(generic)) names << generic;
  return names;
}

}  // namespace vandrel
