#pragma once

// The commands of the folder controls' items, built on the desktop's own
// standards: "Open" runs the application the desktop associates with the
// item's MIME type, "Open with" lists the ones registered for it, "Send To"
// hands the items to the entries of the user's send-to folder, beside the
// controls' own cut, copy, paste, delete (to the trash), rename, new folder.
// A menu is built for items of one folder (or for the folder itself) and
// its commands are invoked by number or by verb.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/os/DesktopEntry.h"
#include "platform/os/ShellIdList.h"
#include "platform/os/ShellNameSpace.h"

class QObject;

namespace vandrel {

// Results of the menu calls.
inline constexpr int S_OK = 0;
inline constexpr int S_FALSE = 1;
inline constexpr int E_FAIL = static_cast<int>(0x80004005u);
inline constexpr int E_INVALIDARG = static_cast<int>(0x80070057u);

// How a menu is asked for.
enum : std::uint32_t { CMF_NORMAL = 0x0, CMF_DEFAULTONLY = 0x1, CMF_EXPLORE = 0x4, CMF_CANRENAME = 0x10 };
// The first command number of an item's menu; Send To entries are 1 to 999.
inline constexpr int kScShellFirstCommand = 1000;
// Command offsets (from the first command number).
enum TScShellCommandOffset : int {
  scoOpen = 0,
  scoExplore = 1,
  scoCut = 16,
  scoCopy = 17,
  scoRename = 18,
  scoDelete = 19,
  scoPaste = 20,
  scoNewFolder = 21,
  scoCopyPath = 22,
  scoOpenWith = 200,  // + the application's position in OpenWith
};

struct TScShellMenuItem {
  enum Submenu { None, OpenWith, SendTo };
  int command = 0;  // 0: a separator
  QString verb;     // "open", "explore", "openwith", "sendto", "cut", "copy", "paste", "delete", "rename", ...
  QString caption;
  QString helpText;  // the hint while the mouse is on it: an application's comment
  bool enabled = true;
  bool isDefault = false;
  int imageIndex = -1;  // small system image; -1 none
  Submenu submenu = None;
};

class TScShellContextMenu {
 public:
  IdList folderAbs;               // the folder holding the items
  QByteArray folderPath;          // its path (empty for Computer)
  std::vector<IdList> items;      // relative lists; none: the folder's own menu
  std::vector<QByteArray> paths;  // the items' paths
  std::vector<std::uint32_t> attributes;
  std::vector<DesktopEntry> openWith;   // the applications of the items' type
  std::vector<TScShellMenuItem> Items;  // in menu order; a submenu's entries follow its title, marked with it
  int firstId = kScShellFirstCommand;

  // The default command's number, -1 without one.
  int GetMenuDefaultItem() const;
  // The offset of a verb's command, -1 when the menu has none (or it is disabled).
  int FindVerbCommand(const QString& verb) const;
  // The verb of a command offset; empty for none.
  QString GetCommandString(int offset) const;
  const TScShellMenuItem* ItemOfCommand(int command) const;
  // Whether the items are all browsable folders (a single item when one).
  bool SingleFolder() const;
};

// The menu of items of a folder (no items: of the folder itself). E_FAIL
// when the folder has no path (Computer) and no items are given, or an item
// is unknown.
int GetContextMenu(const ShellFolder& folder, const std::vector<IdList>& items, std::uint32_t flags, int firstId,
                   std::unique_ptr<TScShellContextMenu>& menu);
// Runs a command by offset. Open with, open, cut, copy, paste, delete, new
// folder and copy path act here; rename is the control's (S_FALSE).
int InvokeContextMenuCommand(TScShellContextMenu& menu, int offset);
// By verb ("open", "copy", ...); S_FALSE when the menu has no such command.
int InvokeVerb(TScShellContextMenu& menu, const QString& verb);
// By offset.
int InvokeVerb(TScShellContextMenu& menu, int offset);

// The hint of the command under the mouse while a menu is open: the
// command's help text, empty for a Send To entry (below the first command
// number), a submenu's title or a command without one. The handler, when
// set, gets the control and the text.
using TScPopupHintEvent = std::function<void(QObject* control, const QString& hint)>;
void ContextMenuSelect(const TScShellContextMenu& menu, int command, bool popup, QObject* control,
                       const TScPopupHintEvent& hintHandler);

// Opens files with the applications the desktop gives their types (files of
// one application together). A trusted ".desktop" program runs itself, and
// a ".desktop" link opens its place. False, with a message shown, when a
// file has no application or one cannot be started.
bool OpenPathsWithDefault(const std::vector<QByteArray>& paths);

// ---- Send To ----

// The user's send-to folder: $XDG_DATA_HOME/Vandrel/SendTo.
QString SendToFolder();
struct TScSendToEntry {
  QString fileName;  // the entry's name in the folder
  QString caption;   // an application's Name, else the name without its ending
  int imageIndex = -1;
  bool application = false;  // else a folder
  QString target;            // the folder's path, or the entry's file
};
// The unit-wide list of the send-to folder's entries, sorted by file name;
// filled by SendToMenuInitPopup.
std::vector<TScSendToEntry>& SendToList();
// Adds a folder's entries matching the masks: ".desktop" applications, links
// to folders (desktop links and symbolic links) and folders; hidden names
// and other files are left out.
void AddSendToFiles(const QString& folder, const QStringList& masks, std::vector<TScSendToEntry>& list);
// Fills the list anew from the send-to folder (when its submenu opens).
void SendToMenuInitPopup(std::vector<TScSendToEntry>& list);
// Hands paths to an entry of SendToList by file name: an application gets
// them through its Exec line, a folder a copy of each. False when it failed
// (a message was shown) or there is no such entry.
bool SendToTarget(const QString& entryName, const std::vector<QByteArray>& paths);
// A typed character in the open submenu: the next entry after the
// highlighted one (then from the top) whose caption starts with it; run it
// when it is the only one, else select it; close when none does.
enum : int { MNC_IGNORE = 0, MNC_CLOSE = 1, MNC_EXECUTE = 2, MNC_SELECT = 3 };
struct TScMenuCharAnswer {
  int position = -1;
  int action = MNC_CLOSE;
};
TScMenuCharAnswer SendToMenuChar(QChar typed, int highlighted, const std::vector<TScSendToEntry>& list);
// The size of an entry's line: its caption's width + 32, the menu's line height + 2.
struct TScMenuItemSize {
  int width = 0;
  int height = 0;
};
TScMenuItemSize SendToMenuMeasureItem(const TScSendToEntry& entry, int captionWidth, int menuLineHeight);

}  // namespace vandrel
