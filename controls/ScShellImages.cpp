/*
 * Supplies the pictures of the folder controls as indexes into two image lists, a small one of 16
 * pixels and a large one of 32. A path, drive or identifier list is first turned into a choice of
 * theme icon names and a built-in picture; IndexOf then takes the first name that yields a
 * readable image, or draws the built-in one on a 16 x 16 grid. The lists, made on first use, cache
 * their pictures, overlays and item indexes until ResetSystemImageLists drops them. An index
 * therefore means something only for the list it came from, and only until that reset.
 */
#include "controls/ScShellImages.h"

#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPolygonF>
#include <QUrl>

#include "platform/os/DesktopEntry.h"
#include "platform/os/IconTheme.h"
#include "platform/os/MountTable.h"
#include "platform/os/RegularFile.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/ShellNameSpace.h"

namespace vandrel {

namespace {

// The classic sixteen colours the pictures are drawn in.
const QColor kPicBlack(0x00, 0x00, 0x00);
const QColor kPicMaroon(0x80, 0x00, 0x00);
const QColor kPicGreen(0x00, 0x80, 0x00);
const QColor kPicOlive(0x80, 0x80, 0x00);
const QColor kPicNavy(0x00, 0x00, 0x80);
const QColor kPicTeal(0x00, 0x80, 0x80);
const QColor kPicSilver(0xC0, 0xC0, 0xC0);
const QColor kPicGray(0x80, 0x80, 0x80);
const QColor kPicRed(0xFF, 0x00, 0x00);
const QColor kPicLime(0x00, 0xFF, 0x00);
const QColor kPicYellow(0xFF, 0xFF, 0x00);
const QColor kPicBlue(0x00, 0x00, 0xFF);
const QColor kPicAqua(0x00, 0xFF, 0xFF);
const QColor kPicWhite(0xFF, 0xFF, 0xFF);

// Drawing on a 16 x 16 grid, scaled to the picture's size.
struct PicGrid {
  QPainter& p;
  // fillRect uses neither pen nor brush, so boxes come out the same whatever Poly or an ellipse
  // has left set on the painter.
  void Box(double x, double y, double w, double h, const QColor& c) const { p.fillRect(QRectF(x, y, w, h), c); }
  // A filled box with a one-unit outline.
  void Framed(double x, double y, double w, double h, const QColor& fill, const QColor& line) const {
    // The outline is a full box with a smaller one laid over it: Framed(1, 2, 6, 3) leaves a
    // filling of 4 x 1 inside. Width and height must be above 2 for any filling to show.
    Box(x, y, w, h, line);
    Box(x + 1, y + 1, w - 2, h - 2, fill);
  }
  void Poly(std::initializer_list<QPointF> points, const QColor& fill, const QColor& line) const {
    p.setPen(QPen(line, 1.0));
    p.setBrush(fill);
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
  }
};

// The base of the document pictures. Callers draw their marks on it afterwards, since the page
// would cover anything drawn before.
void DrawPage(const PicGrid& g) {
  g.Framed(3, 1, 10, 14, kPicWhite, kPicBlack);
  // The folded corner.
  g.p.setCompositionMode(QPainter::CompositionMode_Source);
  // Source mode writes the transparent colour over the page; in the normal mode, drawing with full
  // transparency would change nothing and the corner would stay white.
  g.Box(10, 1, 3, 3, Qt::transparent);
  // The normal mode must be back before callers go on drawing on the page.
  g.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  g.Box(9, 1, 1, 4, kPicBlack);
  g.Box(9, 4, 4, 1, kPicBlack);
  g.Box(10, 2, 1, 1, kPicBlack);
  g.Box(11, 3, 1, 1, kPicBlack);
  g.Box(12, 4, 1, 1, kPicBlack);
}

// The drive takes six rows from top: 5 puts it in the middle of the grid, while 2 ends it at row 7
// and leaves room for the network line below.
void DrawDrive(const PicGrid& g, double top) {
  g.Framed(1, top, 14, 6, kPicSilver, kPicBlack);
  g.Box(2, top + 4, 12, 1, kPicGray);
  g.Box(2, top + 1, 12, 1, kPicWhite);
  g.Box(11, top + 2, 2, 1, kPicLime);
}

void DrawFolder(const PicGrid& g, bool open) {
  g.Framed(1, 2, 6, 3, kPicYellow, kPicOlive);
  // The body starts on the tab's last row and covers its lower outline, so the two read as one
  // shape.
  g.Framed(1, 4, 14, 10, kPicYellow, kPicOlive);
  g.Box(2, 5, 12, 1, kPicWhite);
  if (open) g.Poly({{4, 8}, {15.5, 8}, {12.5, 13.5}, {1, 13.5}}, kPicYellow, kPicOlive);
}

}  // namespace

Bitmap DrawShellPicture(TScShellPicture kind, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  // From here on one unit is size / 16 pixels, so a 32 pixel picture has two pixels to a unit and
  // the drawing code needs no second set of coordinates.
  p.scale(size / 16.0, size / 16.0);
  p.setPen(Qt::NoPen);
  const PicGrid g{p};
  switch (kind) {
    case TScShellPicture::Document: DrawPage(g); break;
    case TScShellPicture::Text:
      DrawPage(g);
      for (int y : {6, 8, 10, 12}) g.Box(5, y, 6, 1, kPicGray);
      break;
    case TScShellPicture::Image:
      DrawPage(g);
      g.Box(5, 6, 6, 6, kPicAqua);
      g.Box(5, 10, 6, 2, kPicGreen);
      g.Box(9, 7, 1, 1, kPicYellow);
      break;
    case TScShellPicture::Audio:
      DrawPage(g);
      g.Box(9, 6, 1, 6, kPicNavy);
      g.Box(10, 6, 2, 1, kPicNavy);
      g.Box(7, 10, 3, 2, kPicNavy);
      break;
    case TScShellPicture::Video:
      DrawPage(g);
      g.Box(5, 6, 6, 7, kPicBlack);
      for (int y : {7, 9, 11}) {
        g.Box(5, y, 1, 1, kPicWhite);
        g.Box(10, y, 1, 1, kPicWhite);
      }
      // Covers columns 6 to 9 only, so the white holes at columns 5 and 10 stay visible as the
      // edges of a film strip.
      g.Box(6, 7, 4, 5, kPicTeal);
      break;
    case TScShellPicture::Archive:
      DrawPage(g);
      g.Box(7, 1, 2, 14, kPicOlive);
      for (int y = 2; y < 14; y += 2) g.Box(7, y, 1, 1, kPicYellow);
      g.Box(6, 9, 4, 3, kPicGray);
      break;
    case TScShellPicture::Program:
      g.Framed(1, 2, 14, 12, kPicWhite, kPicBlack);
      g.Box(2, 3, 12, 2, kPicNavy);
      g.Box(12, 3, 1, 1, kPicSilver);
      g.Box(2, 5, 12, 1, kPicSilver);
      break;
    case TScShellPicture::Folder: DrawFolder(g, false); break;
    case TScShellPicture::FolderOpen: DrawFolder(g, true); break;
    case TScShellPicture::Computer:
      g.Framed(2, 1, 12, 9, kPicSilver, kPicBlack);
      g.Box(4, 3, 8, 5, kPicTeal);
      g.Box(6, 10, 4, 1, kPicGray);
      g.Framed(3, 11, 10, 3, kPicSilver, kPicBlack);
      break;
    case TScShellPicture::Home:
      g.Framed(3, 7, 10, 8, kPicWhite, kPicBlack);
      // Drawn after the walls, so the roof's lower edge covers their top outline.
      g.Poly({{1, 8}, {8, 1}, {15, 8}}, kPicMaroon, kPicBlack);
      g.Box(7, 10, 3, 5, kPicNavy);
      break;
    case TScShellPicture::FixedDrive: DrawDrive(g, 5); break;
    case TScShellPicture::RemovableDrive:
      DrawDrive(g, 5);
      g.Box(3, 7, 7, 1, kPicBlack);
      break;
    case TScShellPicture::OpticalDrive:
      p.setPen(QPen(kPicBlack, 1.0));
      p.setBrush(kPicSilver);
      p.drawEllipse(QRectF(1, 1, 14, 14));
      p.setBrush(kPicWhite);
      p.drawEllipse(QRectF(6, 6, 4, 4));
      g.Box(3, 5, 2, 2, kPicAqua);
      break;
    case TScShellPicture::NetworkDrive:
    case TScShellPicture::NetworkDriveOffline:
      DrawDrive(g, 2);
      g.Box(7, 8, 2, 4, kPicBlack);
      g.Box(1, 12, 14, 2, kPicTeal);
      g.Box(1, 12, 14, 1, kPicGreen);
      // Both network pictures share the drive and its line; the offline one only adds a red cross
      // on the right half.
      if (kind == TScShellPicture::NetworkDriveOffline) {
        p.setPen(QPen(kPicRed, 2.0));
        p.drawLine(QPointF(8, 7), QPointF(15, 15));
        p.drawLine(QPointF(15, 7), QPointF(8, 15));
      }
      break;
    case TScShellPicture::RamDrive:
      g.Framed(1, 4, 14, 8, kPicGreen, kPicBlack);
      for (int x : {3, 7, 11}) g.Box(x, 6, 2, 3, kPicBlack);
      for (int x = 2; x < 14; x += 2) g.Box(x, 12, 1, 2, kPicYellow);
      break;
    // Count is no picture of its own and leaves the image fully transparent.
    case TScShellPicture::Count: break;
  }
  // The painter must be finished with the image before it is copied into the bitmap.
  p.end();
  return Bitmap(image);
}

// Draws only the mark, in the lower left of an otherwise transparent square, so that Picture can
// lay it over any picture of the same size. An unknown overlay number gives an empty square.
Bitmap DrawShellOverlay(int overlay, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.scale(size / 16.0, size / 16.0);
  p.setPen(Qt::NoPen);
  const PicGrid g{p};
  if (overlay == kShellOverlayLink) {
    g.Framed(0, 8, 8, 8, kPicWhite, kPicBlack);
    // The arrow bends up to the right.
    g.Box(2, 12, 1, 3, kPicBlack);
    g.Box(2, 12, 3, 1, kPicBlack);
    g.Poly({{4, 10}, {6.5, 12}, {4, 14}}, kPicBlack, kPicBlack);
  } else if (overlay == kShellOverlayShare) {
    g.Box(0, 12, 4, 4, kPicBlue);
    g.Box(4, 11, 5, 3, kPicYellow);
    g.Box(4, 14, 6, 1, kPicBlack);
    g.Box(9, 11, 1, 3, kPicBlack);
  }
  p.end();
  return Bitmap(image);
}

// ---- TScSystemImageList ----

TScSystemImageList::TScSystemImageList(int size) : size_(size), theme_(ShellIconThemeName()) {}

// The key joins the names and the built-in kind, so the same request is searched for only once,
// even when it ended in the built-in picture. The order of the names is their order of preference.
int TScSystemImageList::IndexOf(const QStringList& themeNames, TScShellPicture builtIn) {
  const QString key = themeNames.join('|') + '#' + QString::number(static_cast<int>(builtIn));
  if (auto it = byName_.find(key); it != byName_.end()) return it->second;
  Bitmap picture;
  bool fromTheme = false;
  for (const QString& name : themeNames) {
    QString file;
    if (name.startsWith('/'))
      file = name;  // an entry may name its picture's file
    else if (!theme_.isEmpty())
      file = FindIconFile(theme_, name, size_);
    // Also the way out for a plain name when no theme is set; a name that is a full path is still
    // tried then.
    if (file.isEmpty()) continue;
    // A picture file is read only where it is a regular file (an entry may
    // name any path as its picture).
    const std::optional<QByteArray> bytes = ReadRegularFile(QFile::encodeName(file), 16 * 1024 * 1024);
    if (!bytes) continue;
    QImage image = QImage::fromData(*bytes);
    if (image.isNull()) continue;
    // The longer side is fitted to the square, upwards as well as downwards. At size 32 a 64 x 32
    // image becomes 32 x 16 and is then centred 8 pixels from the top.
    if (image.width() != size_ || image.height() != size_)
      image = image.scaled(size_, size_, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage square(size_, size_, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    // The temporary painter ends with this statement, so the square is complete when it is copied
    // below.
    QPainter(&square).drawImage((size_ - image.width()) / 2, (size_ - image.height()) / 2, image);
    picture = Bitmap(square);
    fromTheme = true;
    break;
  }
  if (!fromTheme) {
    // One built-in picture per kind, whatever names asked for it.
    const QString builtInKey = '#' + QString::number(static_cast<int>(builtIn));
    if (auto it = byName_.find(builtInKey); it != byName_.end()) {
      // The new key points at the picture already in the list, and nothing is added.
      byName_[key] = it->second;
      return it->second;
    }
    picture = DrawShellPicture(builtIn, size_);
    // Count() is the index the picture gets from push_back below, so this line must come before
    // it; after it, the same index is Count() - 1.
    byName_[builtInKey] = Count();
  }
  pictures_.push_back(std::move(picture));
  // Runs parallel to pictures_: both must grow together, or FromTheme answers for the wrong
  // picture.
  fromTheme_.push_back(fromTheme);
  byName_[key] = Count() - 1;
  return Count() - 1;
}

// An index outside the list gives null, and an unknown overlay gives the plain picture. A picture
// with an overlay is put together on first request and then kept in overlaid_ under its index and
// overlay.
const Bitmap* TScSystemImageList::Picture(int index, int overlay) {
  if (index < 0 || index >= Count()) return nullptr;
  if (overlay != kShellOverlayShare && overlay != kShellOverlayLink) return &pictures_[static_cast<size_t>(index)];
  auto it = overlaid_.find({index, overlay});
  if (it == overlaid_.end()) {
    // Painting detaches this copy, so the plain picture in the list stays unmarked.
    QImage image = pictures_[static_cast<size_t>(index)].Image().convertToFormat(QImage::Format_ARGB32);
    QPainter p(&image);
    p.drawImage(0, 0, DrawShellOverlay(overlay, size_).Image());
    p.end();
    it = overlaid_.emplace(std::pair{index, overlay}, Bitmap(image)).first;
  }
  return &it->second;
}

bool TScSystemImageList::FromTheme(int index) const {
  return index >= 0 && index < Count() && fromTheme_[static_cast<size_t>(index)];
}

// ---- The lists ----

namespace {
// Size 0 is the small list; any other value means the large one.
std::unique_ptr<TScSystemImageList>& SystemListSlot(int size) {
  static std::unique_ptr<TScSystemImageList> lists[2];
  return lists[size == 0 ? 0 : 1];
}

struct PictureChoice {
  QStringList names;
  TScShellPicture builtIn = TScShellPicture::Document;
};

// The families go by prefix, archives and programs by exact type. Whatever matches neither, such
// as "application/pdf", gets the plain page.
TScShellPicture PictureOfMimeType(const QString& type) {
  if (type.startsWith(QLatin1String("text/"))) return TScShellPicture::Text;
  if (type.startsWith(QLatin1String("image/"))) return TScShellPicture::Image;
  if (type.startsWith(QLatin1String("audio/"))) return TScShellPicture::Audio;
  if (type.startsWith(QLatin1String("video/"))) return TScShellPicture::Video;
  static const char* const archives[] = {
      "application/zip",  "application/x-tar",   "application/gzip",    "application/x-7z-compressed",
      "application/x-xz", "application/x-bzip2", "application/vnd.rar", "application/x-compressed-tar"};
  for (const char* a : archives)
    if (type == QLatin1String(a)) return TScShellPicture::Archive;
  static const char* const programs[] = {"application/x-executable", "application/x-sharedlib",
                                         "application/x-shellscript", "application/x-pie-executable"};
  for (const char* a : programs)
    if (type == QLatin1String(a)) return TScShellPicture::Program;
  return TScShellPicture::Document;
}

PictureChoice ChoiceOfDrive(const MountEntry* mount, bool offline) {
  // A drive missing from the mount table is shown as a hard disk.
  if (!mount) return {{"drive-harddisk"}, TScShellPicture::FixedDrive};
  switch (mount->kind) {
    case DriveKind::Removable: return {{"drive-removable-media"}, TScShellPicture::RemovableDrive};
    case DriveKind::Optical: return {{"media-optical", "drive-optical"}, TScShellPicture::OpticalDrive};
    case DriveKind::Network:
      // No theme names are given here, so the crossed-out built-in picture is used under every
      // theme.
      if (offline) return {{}, TScShellPicture::NetworkDriveOffline};
      return {{"folder-remote", "network-server"}, TScShellPicture::NetworkDrive};
    case DriveKind::Ram: return {{"media-flash", "drive-harddisk"}, TScShellPicture::RamDrive};
    default: return {{"drive-harddisk"}, TScShellPicture::FixedDrive};
  }
}

PictureChoice ChoiceOfPath(const QString& path, bool open) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  // stat follows symbolic links, so a link to a folder gets the folder's picture. A dangling link
  // fails here and is judged by its name further down.
  if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (open) return {{"folder-open", "folder"}, TScShellPicture::FolderOpen};
    return {{"folder"}, TScShellPicture::Folder};
  }
  if (IsDesktopFileName(path)) {
    if (std::optional<DesktopEntry> entry = ReadDesktopEntry(path)) {
      QStringList names;
      // The entry's own icon comes first; the general names added below serve when it cannot be
      // found or read.
      if (!entry->icon.isEmpty()) names << entry->icon;
      if (entry->type == QLatin1String("Link")) {
        const std::optional<QString> local = LinkLocalPath(*entry);
        struct stat target {};
        // A link entry is shown as a folder only if its local target exists and is one; other
        // links, remote ones included, get the page.
        if (local && ::stat(QFile::encodeName(*local).constData(), &target) == 0 && S_ISDIR(target.st_mode))
          return {names << QStringLiteral("folder"), TScShellPicture::Folder};
        return {names << QStringLiteral("text-html"), TScShellPicture::Document};
      }
      return {names << QStringLiteral("application-x-executable"), TScShellPicture::Program};
    }
  }
  static const QMimeDatabase db;
  // By the name only: a folder of thousands of files is not read for its pictures.
  QString type = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
  // This is the type for names that tell nothing, so only those files cost another stat. With the
  // owner's execute bit set such a file counts as a program, while "notes.txt" keeps its text
  // picture even if executable.
  if (type == QLatin1String("application/octet-stream") && ::stat(native.constData(), &st) == 0 &&
      (st.st_mode & S_IXUSR))
    type = QStringLiteral("application/x-executable");
  return {MimeTypeIconNames(type), PictureOfMimeType(type)};
}

}  // namespace

// Read when a list is made. An empty result, for a missing setting or a theme that does not exist,
// leaves plain icon names unsearched and so leads to the built-in pictures.
QString ShellIconThemeName() {
  try {
    SettingsStore store;
    if (!store.OpenKey(kScShellSettingsKey, false) || !store.ValueExists("IconTheme")) return {};
    const QString name = QString::fromStdString(store.ReadString("IconTheme")).trimmed();
    return IconThemeExists(name) ? name : QString();
  } catch (const SettingsError&) {
    // An unreadable value names no theme: the built-in pictures.
    return {};
  }
}

// Each list keeps the theme name it was made with, so a changed setting shows only after
// ResetSystemImageLists.
TScSystemImageList& GetSystemImageList(int size) {
  std::unique_ptr<TScSystemImageList>& slot = SystemListSlot(size);
  if (!slot) slot = std::make_unique<TScSystemImageList>(size == 0 ? 16 : 32);
  return *slot;
}

// References to the lists and pointers to their pictures dangle after this, and old indexes must
// be asked for again. The item caches go with the lists that hold them.
void ResetSystemImageLists() {
  SystemListSlot(0).reset();
  SystemListSlot(1).reset();
}

// Nothing needs installing, as Picture draws the overlays when they are first asked for.
void InstallOverlayImages() {}

int GetPathIconIndex(const QString& path, std::uint32_t flags) {
  const PictureChoice choice = ChoiceOfPath(path, flags & SHGFI_OPENICON);
  return GetSystemImageList((flags & SHGFI_SMALLICON) ? 0 : 1).IndexOf(choice.names, choice.builtIn);
}

int GetDriveIconIndex(const MountEntry* mount, std::uint32_t flags) {
  // Passes the drive as online, so the crossed-out picture comes only through GetIdListIconIndex.
  const PictureChoice choice = ChoiceOfDrive(mount, false);
  return GetSystemImageList((flags & SHGFI_SMALLICON) ? 0 : 1).IndexOf(choice.names, choice.builtIn);
}

namespace {
// Only a list of a single item can be one of the special places. Its first byte is the kind, and
// for a volume the remaining bytes are the mount point.
int IconIndexOfIdList(const IdList& absIdList, std::uint32_t flags, bool offline) {
  TScSystemImageList& list = GetSystemImageList((flags & SHGFI_SMALLICON) ? 0 : 1);
  const auto payloads = IdListPayloads(absIdList);
  if (payloads.empty()) return list.IndexOf({"computer"}, TScShellPicture::Computer);
  if (payloads.size() == 1 && !payloads[0].empty()) {
    const auto kind = static_cast<ShellItemKind>(payloads[0][0]);
    if (kind == ShellItemKind::Home) return list.IndexOf({"user-home"}, TScShellPicture::Home);
    if (kind == ShellItemKind::FileSystem) return list.IndexOf({"drive-harddisk"}, TScShellPicture::FixedDrive);
    if (kind == ShellItemKind::Volume) {
      // A drive's picture by its kind: its mount point is never looked at.
      const QByteArray point(reinterpret_cast<const char*>(payloads[0].data()) + 1,
                             static_cast<qsizetype>(payloads[0].size() - 1));
      const std::vector<MountEntry> mounts = ReadMounts();
      const MountEntry* mount = nullptr;
      // There is no early exit, so among several mounts on the same point the last one listed
      // decides. The pointer refers into mounts, which must live until the choice is made.
      for (const MountEntry& m : mounts)
        if (m.mountPoint == point) mount = &m;
      const PictureChoice choice = ChoiceOfDrive(mount, offline);
      return list.IndexOf(choice.names, choice.builtIn);
    }
  }
  const QString path = IdListToPath(absIdList);
  // An item without a path still gets a valid index, that of the plain page.
  if (path.isEmpty()) return list.IndexOf({}, TScShellPicture::Document);
  return GetPathIconIndex(path, flags);
}
}  // namespace

int GetIdListIconIndex(const IdList& absIdList, std::uint32_t flags, bool offline) {
  std::map<QByteArray, int>& cache = GetSystemImageList((flags & SHGFI_SMALLICON) ? 0 : 1).ItemCache();
  QByteArray key(reinterpret_cast<const char*>(absIdList.data()), static_cast<qsizetype>(absIdList.size()));
  // The same item has other pictures when open or offline, so both flags go into the key: open
  // adds 1, offline 2, both together 3. The size is not needed, because each list has its own
  // cache.
  key += static_cast<char>((flags & SHGFI_OPENICON ? 1 : 0) | (offline ? 2 : 0));
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // A folder of many thousands of items is not kept whole.
  if (cache.size() > 8192) cache.clear();
  // Found once, the index is returned from then on without another look at the disk, until the
  // cache is emptied or the lists are reset.
  const int index = IconIndexOfIdList(absIdList, flags, offline);
  cache.emplace(key, index);
  return index;
}

}  // namespace vandrel
