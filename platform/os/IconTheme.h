#pragma once

// Icon files of a freedesktop icon theme: a theme is a folder named after it
// under $HOME/.icons, $XDG_DATA_HOME/icons or $XDG_DATA_DIRS/icons, whose
// index.theme lists its size folders and the themes it inherits from
// ("hicolor" last of all).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace vandrel {

// The folders themes are looked for in, most important first.
QStringList IconThemeBaseDirs();
// Whether a theme of that name is installed (it has an index.theme).
bool IconThemeExists(const QString& theme);
// The file of an icon of a theme for a size in pixels: the exact size in the
// theme, then the closest size, then in the themes it inherits from, then in
// "hicolor", then unthemed in /usr/share/pixmaps; only the given file
// endings count ("png", "xpm"; "svg" where it can be drawn). Empty when none.
QString FindIconFile(const QString& theme, const QString& iconName, int size,
                     const QStringList& extensions = {QStringLiteral("png"), QStringLiteral("xpm")});
// One size folder of a theme, as its index.theme describes it.
struct IconThemeDir {
  QString path;  // relative to the theme's folder
  int size = 0;
  int scale = 1;
  int minSize = 0;
  int maxSize = 0;
  int threshold = 2;
  enum Kind { Fixed, Scalable, Threshold } kind = Threshold;
};
struct IconThemeIndex {
  bool found = false;
  std::vector<IconThemeDir> dirs;
  QStringList inherits;
};
// The values a theme can mean: sizes of 1 to this many pixels, scales of 1
// to kLargestIconScale, a threshold of 0 up to the largest size.
inline constexpr int kLargestIconSize = 4096;
inline constexpr int kLargestIconScale = 16;
// An index.theme's text: its "[Icon Theme]" group's Directories and
// Inherits, and a group per folder. A folder with a value outside what a
// theme can mean is left out (found stays false: the caller sets it).
IconThemeIndex ParseIconThemeIndex(const QByteArray& text);
// Whether a folder holds icons for a size (at scale 1), and how far its
// icons are from that size (0 when they fit), measured by the folder's type
// (fixed, scalable or threshold) as a theme's lookup picks its pictures.
bool IconThemeDirMatchesSize(const IconThemeDir& dir, int size);
int IconThemeDirSizeDistance(const IconThemeDir& dir, int size);

// The icon names a MIME type goes by, best first: its own icon name, its
// generic one, then "text-x-generic" or "application-x-generic" by its kind
// ("folder" for folders).
QStringList MimeTypeIconNames(const QString& mimeType);

}  // namespace vandrel
