/*
 * Builds the context menu for items of one folder, or for the folder itself, and runs its
 * commands; it also opens paths with their default applications and fills the Send To list.
 * GetContextMenu stores ids, paths and attributes in the menu, so a command later acts on what was
 * there when the menu was built. Each runnable entry has the number firstId plus an offset, and
 * InvokeContextMenuCommand takes the offset, which InvokeVerb can find from a verb. Send To
 * entries have no such offsets: SendToTarget finds them by file name in SendToList, which must
 * have been filled before.
 */
#include "controls/ScShellMenu.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <map>

#include "controls/ScLabel.h"
#include "controls/ScShellCtrls.h"
#include "controls/ScShellImages.h"
#include "platform/os/DialogService.h"
#include "platform/os/MimeAssociations.h"

namespace vandrel {

namespace {

void ShowShellError(const QString& text) {
  Dialogs().ShowMessageBox(text, MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, kModalOk, QString());
}

// Null without an application object or with a plain QCoreApplication; the callers then behave as
// if there were no clipboard.
QGuiApplication* ShellGuiApp() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

bool ClipboardHasPaths() {
  QGuiApplication* app = ShellGuiApp();
  const QMimeData* data = app ? app->clipboard()->mimeData() : nullptr;
  return data && (data->hasUrls() || data->hasFormat(kShellIdListMimeType));
}

int ApplicationImage(const DesktopEntry& entry) {
  return GetSystemImageList(0).IndexOf(entry.icon.isEmpty()
                                           ? QStringList{"application-x-executable"}
                                           : QStringList{entry.icon, QStringLiteral("application-x-executable")},
                                       TScShellPicture::Program);
}

}  // namespace

// ---- TScShellContextMenu ----

int TScShellContextMenu::GetMenuDefaultItem() const {
  // Returns the full command number, while FindVerbCommand returns the offset: with firstId 100,
  // an entry at offset 3 gives 103 here and 3 there.
  for (const TScShellMenuItem& item : Items)
    if (item.isDefault && item.enabled) return item.command;
  return -1;
}

// Disabled entries are passed over as if absent. With a firstId above 0 the "Open with" title,
// whose command is 0, is skipped too, so the verb "openwith" finds the first application listed.
int TScShellContextMenu::FindVerbCommand(const QString& verb) const {
  for (const TScShellMenuItem& item : Items)
    if (item.command >= firstId && item.enabled && item.verb.compare(verb, Qt::CaseInsensitive) == 0)
      return item.command - firstId;
  return -1;
}

QString TScShellContextMenu::GetCommandString(int offset) const {
  const TScShellMenuItem* item = ItemOfCommand(firstId + offset);
  return item ? item->verb : QString();
}

// Command 0 belongs to separators and submenu titles, of which there can be several, so it never
// matches. The pointer is good only until Items changes.
const TScShellMenuItem* TScShellContextMenu::ItemOfCommand(int command) const {
  for (const TScShellMenuItem& item : Items)
    if (item.command == command && command != 0) return &item;
  return nullptr;
}

void ContextMenuSelect(const TScShellContextMenu& menu, int command, bool popup, QObject* control,
                       const TScPopupHintEvent& hintHandler) {
  if (!hintHandler) return;
  const TScShellMenuItem* item = command >= menu.firstId && !popup ? menu.ItemOfCommand(command) : nullptr;
  // A submenu title or an entry outside the menu's range sends an empty text, which clears the
  // hint of the entry highlighted before.
  hintHandler(control, item ? item->helpText : QString());
}

bool TScShellContextMenu::SingleFolder() const {
  return items.size() == 1 && IsBrowsableFolder(attributes.front(), true);
}

// On failure the caller's menu is left null. One item without a path or attributes, such as a file
// deleted meanwhile, fails the whole menu. An empty item list asks for the folder's own menu and
// needs a folder with a native path.
int GetContextMenu(const ShellFolder& folder, const std::vector<IdList>& items, std::uint32_t flags, int firstId,
                   std::unique_ptr<TScShellContextMenu>& menu) {
  menu.reset();
  auto built = std::make_unique<TScShellContextMenu>();
  built->firstId = firstId;
  built->folderAbs = CopyIdList(folder.AbsIdList());
  built->folderPath = folder.NativePath();
  for (const IdList& rel : items) {
    const QByteArray path = folder.ItemPath(rel);
    const std::uint32_t attributes = folder.GetAttributesOf(rel);
    if (path.isEmpty() || attributes == 0) return E_FAIL;
    built->items.push_back(CopyIdList(rel));
    built->paths.push_back(path);
    built->attributes.push_back(attributes);
  }
  if (items.empty() && built->folderPath.isEmpty()) return E_FAIL;
  // A negative offset gives command 0, an entry that cannot be run; with firstId 100, offset 2
  // gives 102. The returned reference lasts only until the next add, which may move the Items
  // storage.
  auto add = [&](int offset, const char* verb, const QString& caption, bool enabled) -> TScShellMenuItem& {
    TScShellMenuItem item;
    item.command = offset < 0 ? 0 : firstId + offset;
    item.verb = QLatin1String(verb);
    item.caption = caption;
    item.enabled = enabled;
    built->Items.push_back(item);
    return built->Items.back();
  };
  auto separator = [&] { add(-1, "", QString(), true); };
  // True for an empty item list, so it is asked only where there are items.
  auto allHave = [&](std::uint32_t bit) {
    return std::all_of(built->attributes.begin(), built->attributes.end(),
                       [bit](std::uint32_t a) { return (a & bit) != 0; });
  };
  const bool single = built->items.size() == 1;
  // Paste and New Folder need one clear destination: the shown folder or a single selected folder.
  // A selected file, or two folders, leaves both entries out.
  const bool pasteTarget = built->items.empty() || built->SingleFolder();
  if (!built->items.empty()) {
    add(scoOpen, "open", QStringLiteral("Open"), true).isDefault = true;
    if (!(flags & CMF_DEFAULTONLY)) {
      // Open with: the applications of the items' type, when they share one.
      QString type;
      bool shared = true;
      for (const QByteArray& path : built->paths) {
        const QString t = MimeTypeOfFile(path);
        if (type.isEmpty()) type = t;
        shared = shared && t == type;
      }
      // A text file together with a picture makes shared false; openWith then stays empty and the
      // title is disabled.
      if (shared && !type.isEmpty()) built->openWith = MimeAssociations().Applications(type);
      TScShellMenuItem& title = add(-1, "openwith", QStringLiteral("Open with"), !built->openWith.empty());
      title.submenu = TScShellMenuItem::OpenWith;
      for (size_t i = 0; i < built->openWith.size(); ++i) {
        // The offset encodes the position in openWith, which InvokeContextMenuCommand subtracts
        // out again. An ampersand is doubled so that it is shown and not taken as a shortcut mark:
        // "R&D" becomes "R&&D".
        TScShellMenuItem& app = add(scoOpenWith + static_cast<int>(i), "openwith",
                                    QString(built->openWith[i].name).replace('&', "&&"), true);
        app.submenu = TScShellMenuItem::OpenWith;
        app.imageIndex = ApplicationImage(built->openWith[i]);
        app.helpText = built->openWith[i].comment;
      }
    }
  }
  // A double click needs only the default entry, so "Open" alone is returned. Without items the
  // menu is empty and the result still S_OK.
  if (flags & CMF_DEFAULTONLY) {
    menu = std::move(built);
    return S_OK;
  }
  add(scoExplore, "explore", QStringLiteral("Open in File Manager"),
      built->SingleFolder() || !built->folderPath.isEmpty());
  separator();
  if (!built->items.empty()) {
    add(-1, "sendto", QStringLiteral("Send To"), true).submenu = TScShellMenuItem::SendTo;
    separator();
    add(scoCut, "cut", QStringLiteral("Cut"), allHave(SFGAO_CANMOVE));
    add(scoCopy, "copy", QStringLiteral("Copy"), allHave(SFGAO_CANCOPY));
  }
  // The clipboard is checked once, here; the entry keeps that state while the menu lives.
  if (pasteTarget) add(scoPaste, "paste", QStringLiteral("Paste"), ClipboardHasPaths());
  separator();
  if (!built->items.empty()) {
    add(scoDelete, "delete", QStringLiteral("Delete"), allHave(SFGAO_CANDELETE));
    add(scoRename, "rename", QStringLiteral("Rename"),
        single && (flags & CMF_CANRENAME) && (built->attributes.front() & SFGAO_CANRENAME));
    separator();
  }
  if (pasteTarget) add(scoNewFolder, "newfolder", QStringLiteral("New Folder"), true);
  add(scoCopyPath, "copypath", QStringLiteral("Copy Path"), true);
  menu = std::move(built);
  return S_OK;
}

// Runs one entry by its offset. Unknown or disabled entries give E_INVALIDARG. S_FALSE means no
// error but not fully done here: nothing to paste, some item not deleted, or a rename left to the
// control.
int InvokeContextMenuCommand(TScShellContextMenu& menu, int offset) {
  const TScShellMenuItem* item = menu.ItemOfCommand(menu.firstId + offset);
  if (!item || !item->enabled) return E_INVALIDARG;
  // Where a paste or a new folder goes: the one folder item, else the folder.
  const QByteArray target = menu.SingleFolder() ? menu.paths.front() : menu.folderPath;
  QGuiApplication* app = ShellGuiApp();
  switch (offset) {
    case scoOpen: return OpenPathsWithDefault(menu.paths) ? S_OK : E_FAIL;
    case scoExplore: return OpenInFileManager(target) ? S_OK : E_FAIL;
    case scoCut:
    case scoCopy:
      if (!app) return E_FAIL;
      // Neither cut nor copy touches a file yet. The paste branch tells them apart by looking for
      // kShellCutMimeType.
      app->clipboard()->setMimeData(MakeShellMimeData(menu.folderAbs, menu.items, offset == scoCut));
      return S_OK;
    case scoPaste: {
      const QMimeData* data = app ? app->clipboard()->mimeData() : nullptr;
      if (!data || target.isEmpty()) return E_FAIL;
      const std::vector<QByteArray> paths = ShellMimePaths(*data);
      if (paths.empty()) return S_FALSE;
      return DropPathsIntoFolder(paths, target, data->hasFormat(kShellCutMimeType)) ? S_OK : E_FAIL;
    }
    case scoDelete: {
      bool all = true;
      // The call stands before "&& all" on purpose: the other way round, one refusal would skip
      // the remaining items. With the second of three refused, the third is still asked about and
      // the result is S_FALSE.
      for (const QByteArray& path : menu.paths) all = ConfirmAndTrash(path) && all;
      return all ? S_OK : S_FALSE;
    }
    case scoNewFolder: {
      QString name;
      return !target.isEmpty() && CreateNewFolder(QFile::decodeName(target), name) ? S_OK : E_FAIL;
    }
    case scoCopyPath: {
      if (!app) return E_FAIL;
      QStringList texts;
      for (const QByteArray& path : menu.paths) texts << QFile::decodeName(path);
      // The folder's own menu has no items, so its path is copied instead.
      if (texts.isEmpty()) texts << QFile::decodeName(menu.folderPath);
      app->clipboard()->setText(texts.join('\n'));
      return S_OK;
    }
    case scoRename: return S_FALSE;  // the control edits the name in place
    default: break;
  }
  // With three applications the offsets scoOpenWith to scoOpenWith + 2 are valid. The list is the
  // one stored when the menu was built, so positions still match the captions.
  if (offset >= scoOpenWith && offset < scoOpenWith + static_cast<int>(menu.openWith.size())) {
    QString error;
    if (LaunchDesktopEntry(menu.openWith[static_cast<size_t>(offset - scoOpenWith)], menu.paths, &error)) return S_OK;
    ShowShellError(error);
    return E_FAIL;
  }
  return E_INVALIDARG;
}

int InvokeVerb(TScShellContextMenu& menu, const QString& verb) {
  const int offset = menu.FindVerbCommand(verb);
  return offset < 0 ? S_FALSE : InvokeContextMenuCommand(menu, offset);
}

int InvokeVerb(TScShellContextMenu& menu, int offset) { return InvokeContextMenuCommand(menu, offset); }

// Groups the files by default application and starts each application once with all its files. For
// a.txt, b.png and c.txt the text editor gets a.txt and c.txt, then the viewer gets b.png. A
// failure is shown and makes the result false, but the other paths are still opened.
bool OpenPathsWithDefault(const std::vector<QByteArray>& paths) {
  const MimeAssociations associations;
  std::map<QString, std::pair<DesktopEntry, std::vector<QByteArray>>> byApplication;
  std::vector<QString> order;
  bool all = true;
  for (const QByteArray& path : paths) {
    // Files go on as the bytes they are: a name that is no valid UTF-8 must
    // not reach the program as another name.
    QByteArray openFile = path;
    // A program's entry runs, a link opens its place; only entries the user
    // marked as programs (executable), never one that merely lies among files.
    const QString file = QFile::decodeName(path);
    // An entry that fails this check, cannot be read or has another type is opened below like an
    // ordinary file, by its MIME type.
    if (IsDesktopFileName(file) && IsTrustedDesktopFile(path)) {
      if (std::optional<DesktopEntry> entry = ReadDesktopEntry(file)) {
        QString error;
        if (entry->type == QLatin1String("Application")) {
          // Programs start right here, ahead of the grouped files, and get no files passed.
          if (!LaunchDesktopEntry(*entry, {}, &error)) {
            ShowShellError(error);
            all = false;
          }
          continue;
        }
        if (entry->type == QLatin1String("Link")) {
          const std::optional<QString> local = LinkLocalPath(*entry);
          if (!local) {
            // A link with no local path is handed on as a URL and joins no group.
            if (!OpenUrl(QUrl(entry->url).toString(QUrl::FullyEncoded).toStdString())) all = false;
            continue;
          }
          openFile = QFile::encodeName(*local);
        }
      }
    }
    const std::optional<DesktopEntry> application = associations.DefaultApplication(MimeTypeOfFile(openFile));
    if (!application) {
      // Shows the name after the last slash; without a slash lastIndexOf gives -1, and mid(0) is
      // the whole name.
      ShowShellError(QStringLiteral("No program is registered to open \"%1\".")
                         .arg(QFile::decodeName(openFile.mid(openFile.lastIndexOf('/') + 1))));
      all = false;
      continue;
    }
    // Inserts only for the first file of an application, so order holds each id once and in the
    // order met; the map itself sorts by id.
    auto [it, added] = byApplication.try_emplace(application->id, *application, std::vector<QByteArray>());
    if (added) order.push_back(application->id);
    it->second.second.push_back(openFile);
  }
  for (const QString& id : order) {
    const auto& [entry, files] = byApplication.at(id);
    QString error;
    if (!LaunchDesktopEntry(entry, files, &error)) {
      ShowShellError(error);
      all = false;
    }
  }
  return all;
}

// ---- Send To ----

QString SendToFolder() { return XdgDataHome() + QStringLiteral("/Vandrel/SendTo"); }

// One list for the whole program, created at the first call and empty until something fills it.
std::vector<TScSendToEntry>& SendToList() {
  static std::vector<TScSendToEntry> list;
  return list;
}

// Appends to the list without clearing it. A file name already present is skipped, so a file
// matching two masks appears once.
void AddSendToFiles(const QString& folder, const QStringList& masks, std::vector<TScSendToEntry>& list) {
  const QDir dir(folder);
  for (const QString& mask : masks) {
    for (const QFileInfo& info : dir.entryInfoList({mask}, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
      if (info.fileName().startsWith('.')) continue;
      if (std::any_of(list.begin(), list.end(), [&](const TScSendToEntry& e) { return e.fileName == info.fileName(); }))
        continue;
      TScSendToEntry entry;
      entry.fileName = info.fileName();
      entry.caption = info.isDir() ? info.fileName() : info.completeBaseName();
      if (info.isDir()) {
        entry.target = info.absoluteFilePath();  // a folder, or a symbolic link to one
      } else if (IsDesktopFileName(info.fileName())) {
        const std::optional<DesktopEntry> desktop = ReadDesktopEntry(info.absoluteFilePath());
        if (!desktop || desktop->hidden) continue;
        entry.caption = desktop->name;
        if (desktop->type == QLatin1String("Application")) {
          entry.application = true;
          // The target is the entry file, not the program it names; SendToTarget reads that file
          // again when the entry is used.
          entry.target = info.absoluteFilePath();
        } else if (const std::optional<QString> local =
                       desktop->type == QLatin1String("Link") ? LinkLocalPath(*desktop) : std::nullopt;
                   local && QFileInfo(*local).isDir()) {
          entry.target = *local;
        } else {
          // A link to a web page or to a single file is no place to drop into, so it is left out.
          continue;
        }
      } else {
        continue;
      }
      entry.imageIndex = GetPathIconIndex(info.absoluteFilePath(), SHGFI_SMALLICON);
      list.push_back(entry);
    }
  }
  // Sorted by file name, not by the caption shown, and with case counting: "Zip.desktop" comes
  // before "apps.desktop".
  std::sort(list.begin(), list.end(),
            [](const TScSendToEntry& a, const TScSendToEntry& b) { return a.fileName < b.fileName; });
}

// Rereads the folder, so entries added or removed since the last time show up. Indexes into the
// earlier contents no longer hold.
void SendToMenuInitPopup(std::vector<TScSendToEntry>& list) {
  list.clear();
  AddSendToFiles(SendToFolder(), {QStringLiteral("*")}, list);
}

// Searches the shared SendToList, so filling some other list does not help. Returns false, without
// a message, for an unknown name or no paths.
bool SendToTarget(const QString& entryName, const std::vector<QByteArray>& paths) {
  const std::vector<TScSendToEntry>& list = SendToList();
  auto it = std::find_if(list.begin(), list.end(), [&](const TScSendToEntry& e) { return e.fileName == entryName; });
  if (it == list.end() || paths.empty()) return false;
  if (!it->application) return DropPathsIntoFolder(paths, QFile::encodeName(it->target), false);
  const std::optional<DesktopEntry> entry = ReadDesktopEntry(it->target);
  // Preset for an entry file that has gone or become unreadable since the list was filled; a
  // launch gets the same string for its own message.
  QString error = QStringLiteral("\"%1\" cannot be read.").arg(it->fileName);
  if (entry && LaunchDesktopEntry(*entry, paths, &error)) return true;
  ShowShellError(error);
  return false;
}

// Searches from the entry after the highlighted one and wraps round, so repeated typing steps
// through the matches. With Desk, Docs and Mail and Desk highlighted, "d" visits 1, 2, 0 and
// selects Docs, as two match; "m" matches only Mail and executes it. No match returns the default
// answer.
TScMenuCharAnswer SendToMenuChar(QChar typed, int highlighted, const std::vector<TScSendToEntry>& list) {
  TScMenuCharAnswer answer;
  const int count = static_cast<int>(list.size());
  if (count == 0) return answer;
  const QChar upper = typed.toUpper();
  const int start = highlighted < 0 ? 0 : highlighted + 1;
  int first = -1;
  int matches = 0;
  for (int step = 0; step < count; ++step) {
    const int i = (start + step) % count;
    if (list[static_cast<size_t>(i)].caption.startsWith(upper, Qt::CaseInsensitive)) {
      if (first < 0) first = i;
      ++matches;
    }
  }
  if (first < 0) return answer;
  answer.position = first;
  answer.action = matches == 1 ? MNC_EXECUTE : MNC_SELECT;
  return answer;
}

// A caption 100 wide in a menu with lines of 20 gives an entry of 132 by 22.
TScMenuItemSize SendToMenuMeasureItem(const TScSendToEntry&, int captionWidth, int menuLineHeight) {
  return {captionWidth + 32, menuLineHeight + 2};
}

}  // namespace vandrel
