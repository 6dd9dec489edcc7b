#pragma once

// Icon files of a freedesktop icon theme: a theme is a folder named after it
// under $HOME/.icons, $XDG_DATA_HOME/icons or $XDG_DATA_DIRS/icons, whose
// index.theme lists its size folders and the themes it inherits from
// ("hicolor" last of all).

#include <QString>
#include <QStringList>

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
// The icon names a MIME type goes by, best first: its own icon name, its
// generic one, then "text-x-generic" or "application-x-generic" by its kind
// ("folder" for folders).
QStringList MimeTypeIconNames(const QString& mimeType);

}  // namespace vandrel
