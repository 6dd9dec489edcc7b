#pragma once

// The system image list of the folder controls: one picture per kind of
// item (folder, drive, document of a MIME type, program), small (16 pixels)
// or large (32), and two overlay images: 1 the shared-item hand, 2 the
// shortcut arrow. The pictures come from the freedesktop icon theme the
// settings name ("IconTheme" under the key kScShellSettingsKey); without one,
// or where the theme has no picture, they are drawn here in the classic
// palette, so that a machine without a theme shows the same pictures.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "platform/os/ShellIdList.h"

namespace vandrel {

struct MountEntry;

inline constexpr const char* kScShellSettingsKey = "\\Software\\Vandrel\\QVControl\\Shell";

// The flags GetIdListIconIndex takes.
enum : std::uint32_t { SHGFI_LARGEICON = 0x0, SHGFI_SMALLICON = 0x1, SHGFI_OPENICON = 0x2 };
// The overlay images.
enum : int { kShellOverlayShare = 1, kShellOverlayLink = 2 };

// The built-in pictures, by kind.
enum class TScShellPicture {
  Document,
  Text,
  Image,
  Audio,
  Video,
  Archive,
  Program,
  Folder,
  FolderOpen,
  Computer,
  Home,
  FixedDrive,
  RemovableDrive,
  OpticalDrive,
  NetworkDrive,
  NetworkDriveOffline,
  RamDrive,
  Count
};
// A built-in picture drawn at a size (classic palette, transparent ground).
Bitmap DrawShellPicture(TScShellPicture kind, int size);
// An overlay drawn at a size (the shortcut arrow in its white box; the hand).
Bitmap DrawShellOverlay(int overlay, int size);

class TScSystemImageList {
 public:
  explicit TScSystemImageList(int size);
  int Size() const { return size_; }
  int Count() const { return static_cast<int>(pictures_.size()); }
  // The index of the picture for a theme icon name (tried in order), else
  // of the built-in kind.
  int IndexOf(const QStringList& themeNames, TScShellPicture builtIn);
  // A picture, with an overlay image (0 none) drawn over its lower left.
  const Bitmap* Picture(int index, int overlay = 0);
  // Whether a picture came from the theme.
  bool FromTheme(int index) const;
  // The pictures already chosen for items (by list and flags), so that
  // painting does not look at the files again.
  std::map<QByteArray, int>& ItemCache() { return byItem_; }

 private:
  int size_;
  QString theme_;
  std::vector<Bitmap> pictures_;
  std::vector<bool> fromTheme_;
  std::map<QString, int> byName_;
  std::map<std::pair<int, int>, Bitmap> overlaid_;
  std::map<QByteArray, int> byItem_;
};

// The theme the settings name (empty when none, or when it is not installed).
QString ShellIconThemeName();
// The system image list: size 0 small, 1 large. Made on first use with the
// theme the settings name then.
TScSystemImageList& GetSystemImageList(int size);
// Makes the lists anew on their next use (after the settings changed).
void ResetSystemImageLists();
// The overlays are part of every list from its start; kept for the callers
// that install them first.
void InstallOverlayImages();

// The picture index of an item by its absolute list: SHGFI_SMALLICON for the
// small list, SHGFI_OPENICON for an open folder's. A network drive that does
// not answer gets the offline picture only when asked for with offline set.
int GetIdListIconIndex(const IdList& absIdList, std::uint32_t flags, bool offline = false);
// The same for a path (a ".desktop" file shows its own Icon).
int GetPathIconIndex(const QString& path, std::uint32_t flags);
// The picture index of a drive by its kind (a fixed drive's for none).
int GetDriveIconIndex(const MountEntry* mount, std::uint32_t flags);

}  // namespace vandrel
