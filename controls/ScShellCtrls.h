#pragma once

// What the folder controls (shell tree, shell list, folder dialogs) share:
// the default keys, timings, texts, new folders, the folder locator, the
// drag data, our own context-menu commands.

#include <QtCore/qnamespace.h>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/os/ShellIdList.h"
#include "platform/os/ShellNameSpace.h"

class QMimeData;

namespace vandrel {

// ---- Timings and distances ----
inline constexpr int kScShellRefreshDelayUnfocused = 2000;  // ms after a change notice, unfocused
inline constexpr int kScShellRefreshDelayFocused = 400;     // the same while focused
inline constexpr int kScShellSelectionDelay = 500;          // keyboard selection passed on after
inline constexpr int kScShellNewFolderAttempts = 50;

// ---- Keys ----
// A shortcut: the key in the low byte, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
using TShortCut = std::uint16_t;
// "Ctrl+A" for 0x4041; empty when the low byte names no key.
QString ShortCutToKeyText(TShortCut shortcut);
// Prefixes "Shift+", "^", "Ctrl+", "Alt+" in any order and case, then a key
// name; 0 when it names none.
TShortCut KeyTextToShortCut(const QString& text);
// The Qt key and modifiers as a shortcut value (0 for keys without one).
TShortCut ShortCutOfKey(int qtKey, Qt::KeyboardModifiers modifiers);

// The default keys of the folder controls, in table order: select all,
// delete, copy, cut, paste, refresh, rename.
enum TScShellDefaultKey { skSelectAll, skDelete, skCopy, skCut, skPaste, skRefresh, skRename, skCount };
struct TScShellControlDefKeyRec {
  QString keyText;
  TShortCut shortcut = 0;
};
// Filled once (InitDefaultKeys) from the key texts.
const TScShellControlDefKeyRec* ShellControlDefaultKeys();
void InitDefaultKeys();

// ---- Texts ----
// "%1".."%50" replaced by the strings; "%%" is a percent sign. More than 50
// strings raise std::invalid_argument "FormatStrPos: Too many substitution strings".
QString FormatStrPos(const QString& format, const QStringList& strings);
// Kilobytes rounded up, with the locale's thousands separators: "2KB" for 1025 bytes.
QString FileSizeText(std::int64_t size);

// ---- Folders ----
// Makes "New Folder", "New Folder (2)" ... (50 tries), then "fldr", "fldr2"
// ... in the parent; a failure other than an existing name shows a warning
// naming the folder. True with the name made.
bool CreateNewFolder(const QString& parentPath, QString& newName);
// A folder the controls can browse into (archives that are folders and
// streams at once count only when asked).
bool IsBrowsableFolder(std::uint32_t attributes, bool streamsAreFolders);
// The size, modified and type texts of an item of a folder.
void GetFileDetails(const ShellFolder& folder, const IdList& rel, QString& sizeText, QString& modifiedText,
                    QString& typeText);

// ---- The locator: a place of the name space ----
class TScShellLocator {
 public:
  // nil: none (the empty list, Computer, is held as none).
  const IdList& GetIdList() const { return list_; }
  void SetIdList(const IdList& list);
  QString GetPathName() const { return IdListToFolderPath(list_); }
  // A path that names no existing place clears the locator.
  void SetPathName(const QString& path);
  void Clear() { SetIdList({}); }
  void Assign(const TScShellLocator* source);
  bool Equals(const TScShellLocator& other) const;
  std::function<void(TScShellLocator&)> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange(*this);
  }
  IdList list_;
};

// ---- Drag and clipboard data ----
// The private type of our identifier-list block; other programs get text/uri-list.
inline constexpr const char* kShellIdListMimeType = "application/x-vandrel-shell-idlist-array";
// A cut (move on paste) is marked by this type beside the URIs.
inline constexpr const char* kShellCutMimeType = "application/x-vandrel-shell-cut";
// The data of items of one folder, sized from their real paths.
QMimeData* MakeShellMimeData(const IdList& parentAbs, const std::vector<IdList>& rels, bool cut = false);
// The native paths a drop or paste carries: our block when it is well formed,
// else the local file URIs.
std::vector<QByteArray> ShellMimePaths(const QMimeData& data);
// Copies (or moves) each path into a folder through our own code; an existing
// name is refused with a message, and one message names the items that were
// left out (pipes, sockets, devices). True when all went.
bool DropPathsIntoFolder(const std::vector<QByteArray>& paths, const QByteArray& folder, bool move);

// What a drop does: copy, move (Shift held) or link (Ctrl and Shift held).
enum TScDropKind { sdkCopy, sdkMove, sdkLink };
TScDropKind DropKindOfKeys(Qt::KeyboardModifiers modifiers);
Qt::DropAction DropActionOfKind(TScDropKind kind);
// A drop of paths into a folder: copies or moves as DropPathsIntoFolder,
// or makes a symbolic link to each, an existing name refused with a message.
bool DropPathsAs(const std::vector<QByteArray>& paths, const QByteArray& folder, TScDropKind kind);

// ---- Commands the item menus share (ScShellMenu.h) ----
// Delete: asks "Move "name" to the trash?" (Yes, No; No is the default, so
// an unattended run deletes nothing), then moves it to the trash. True when it went.
bool ConfirmAndTrash(const QByteArray& path);
// Opens a folder in the file manager through the URL opener (SetUrlOpener).
bool OpenInFileManager(const QByteArray& folder);

}  // namespace vandrel
