#pragma once

// Our small shell name space over the file system. The root "Computer" (the
// empty list, no path) holds "Home", "File System" ("/") and the mounted
// volumes; below them each item is one path component. A path under the home
// folder maps through Home. Paths are native bytes, case-sensitive, and a
// folder path has no final "/" except "/".

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/os/DesktopEntry.h"
#include "platform/os/MountTable.h"
#include "platform/os/ShellIdList.h"

namespace vandrel {

// Item attributes (the values the folder controls test).
enum : std::uint32_t {
  SFGAO_CANCOPY = 0x1,
  SFGAO_CANMOVE = 0x2,
  SFGAO_CANLINK = 0x4,
  SFGAO_CANRENAME = 0x10,
  SFGAO_CANDELETE = 0x20,
  SFGAO_DROPTARGET = 0x100,
  SFGAO_LINK = 0x10000,
  SFGAO_SHARE = 0x20000,
  SFGAO_READONLY = 0x40000,
  SFGAO_HIDDEN = 0x80000,
  SFGAO_STREAM = 0x400000,
  SFGAO_REMOVABLE = 0x2000000,
  SFGAO_FILESYSANCESTOR = 0x10000000,
  SFGAO_FOLDER = 0x20000000,
  SFGAO_FILESYSTEM = 0x40000000,
  SFGAO_HASSUBFOLDER = 0x80000000u,
};

// What an enumeration lists.
enum : std::uint32_t { SHCONTF_FOLDERS = 0x20, SHCONTF_NONFOLDERS = 0x40, SHCONTF_INCLUDEHIDDEN = 0x80 };

// Display-name kinds.
enum : int {
  DISPLAY_NAME_NORMAL = 0,
  DISPLAY_NAME_IN_FOLDER = 1,
  DISPLAY_NAME_FOR_PARSING = 2,
  DISPLAY_NAME_FOR_EDITING = 3
};

// The first payload byte of an item.
enum class ShellItemKind : std::uint8_t { Home = 'H', FileSystem = 'R', Volume = 'V', Entry = 'E' };

// One item of a list: its kind and bytes (a name; a volume's mount point).
IdList MakeShellItem(ShellItemKind kind, const QByteArray& bytes);

// The root's captions.
QString ComputerCaption();    // "Computer"
QString HomeCaption();        // "Home"
QString FileSystemCaption();  // "File System"

// The native path of an absolute list; empty for Computer, nil and bad lists.
QByteArray IdListToNativePath(const IdList& list);
QString IdListToPath(const IdList& list);
// The path of the folder a list names: its own path, or for a ".desktop"
// link to a local folder (a folder shortcut as a symbolic link to a folder
// is) the folder it names. A list's inner items pass through such links
// wherever they lie (IdListToNativePath); only the last item is the file.
QByteArray IdListToFolderNativePath(const IdList& list);
QString IdListToFolderPath(const IdList& list);
// The folder a ".desktop" link names when it is a link to a local folder
// (a file URL or an absolute path); empty for anything else.
QByteArray DesktopLinkFolder(const QByteArray& path);
// The absolute list of an existing path (symbolic links are not followed);
// nothing for a relative or missing path. A final "/" is ignored.
std::optional<IdList> PathToIdList(const QString& path);
std::optional<IdList> NativePathToIdList(const QByteArray& path);
// The same without the existence check (the items a path would have).
IdList PathToIdListUnchecked(const QByteArray& path);

// The last item's display name of an absolute list ("Computer" for the empty list).
QString GetIdListFriendlyName(const IdList& list);

// A folder of the name space, bound to its absolute list.
class ShellFolder {
 public:
  // Nothing when the list is malformed or its path is no readable folder.
  static std::unique_ptr<ShellFolder> Bind(const IdList& absList);

  const IdList& AbsIdList() const { return abs_; }
  const QByteArray& NativePath() const { return path_; }
  bool IsComputer() const { return computer_; }

  // The items (one-item relative lists), in directory order; false when the
  // folder cannot be read (unreadable, deleted meanwhile).
  bool EnumObjects(std::uint32_t flags, std::vector<IdList>& items) const;
  std::uint32_t GetAttributesOf(const IdList& rel) const;
  QString GetDisplayNameOf(const IdList& rel, int kind) const;
  QByteArray ItemPath(const IdList& rel) const;
  // What column 0 orders by: the root's items in their fixed order, then
  // folders before the rest, then the name ignoring case, then the bytes.
  struct SortKey {
    int rank = 0;
    bool folder = false;
    QString name;
    QByteArray bytes;
  };
  SortKey SortKeyOf(const IdList& rel) const;
  static int CompareKeys(const SortKey& a, const SortKey& b);
  // Column 0 name (folders first), 1 size, 2 type, 3 modified; negative,
  // zero or positive. Ties fall back to the name, then the bytes.
  int CompareIDs(int column, const IdList& a, const IdList& b) const;
  // Renames an item in this folder: blanks trimmed; a name with "/", "." or
  // ".." and one that exists are refused. The new relative list, or nothing
  // with error set.
  std::optional<IdList> SetNameOf(const IdList& rel, const QString& name, QString* error) const;
  // The detail texts of an item.
  struct Details {
    bool folder = false;
    std::int64_t size = 0;
    QDateTime modified;
    QString type;
  };
  Details GetDetails(const IdList& rel) const;

 private:
  ShellFolder() = default;
  IdList abs_;
  QByteArray path_;
  bool computer_ = false;
  bool writable_ = false;
  std::vector<MountEntry> mounts_;  // Computer's volumes
};

// ---- Shortcuts ----

// A shortcut is a symbolic link, or a ".desktop" file of type Link or
// Application (a program's entry).
bool IsShortcut(const QByteArray& path);
// Whether a ".desktop" file may be run as a program: its owner is the user
// (or root) and it is marked executable, as desktops ask before they trust
// an entry found among files.
bool IsTrustedDesktopFile(const QByteArray& path);

// What a shortcut points at.
struct TLinkData {
  QString targetPath;             // the target's path (a link's URL when it is no local file)
  std::uint32_t validFields = 0;  // 63 once the fields below were read
  QString description;
  QString arguments;  // a program's arguments (its Exec line after the program)
  QString iconLocation;
  int iconIndex = 0;
  QString workingDirectory;
  int showCommand = 1;  // shown normally
  std::uint16_t hotKey = 0;
  std::uint8_t resolveOption = 0;
  IdList targetIdList;  // when asked for
  struct FindData {
    bool exists = false;
    bool directory = false;
    std::int64_t size = 0;
    QDateTime modified;
  } findData;
};
inline constexpr std::uint32_t kLinkDataAllFields = 63;
// Reads a shortcut file into data: 0 on success, -1 when the file is no
// shortcut or cannot be read, -2 when its target's list was asked for and
// the target does not exist.
int ReadShortcut(const QString& fileName, TLinkData& data, bool wantIdList);

// ---- File operations of the folder controls ----

// Moves a file or folder to the user's trash (the freedesktop layout: the
// item in Trash/files, its .trashinfo in Trash/info), on the home trash's
// file system or in the volume's own .Trash-<uid>. Nothing is ever unlinked:
// when no trash can take the item it stays, and error tells why.
bool MoveToTrash(const QByteArray& path, QString* error);
// Copies (or moves) a file or folder into a folder; an existing name there is
// refused, nothing is overwritten, and a folder is never copied into itself
// (by the folders' identity, not their names). Folders, regular files and
// symbolic links (as links) are copied; other kinds (pipes, sockets,
// devices) are left out and their paths added to skipped. Moves across file
// systems copy, then take the source away only once the copy is whole: with
// items left out, the source stays.
bool CopyIntoFolder(const QByteArray& source, const QByteArray& folder, bool move, QString* error,
                    std::vector<QByteArray>* skipped = nullptr);
// Makes a symbolic link in a folder to a file or folder, named as it; an
// existing name there is refused.
bool LinkIntoFolder(const QByteArray& source, const QByteArray& folder, QString* error);
// The mime type's comment of a file ("Folder" for folders).
QString FileTypeName(const QByteArray& path, bool folder);

}  // namespace vandrel
