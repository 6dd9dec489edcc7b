/*
 * Holds the groundwork the folder controls share, from shortcut values and message texts to new
 * folders, a locator that reports its changes, and the drag, drop and trash commands. Dropped or
 * pasted data goes through ShellMimePaths, which turns it into native paths, and DropPathsAs can
 * then copy, move or link each of them into a folder. A failed copy, link, move to the trash or
 * mkdir is shown through Dialogs() where it happens, besides returning false. The default key
 * table is shared by the whole program and filled on first use.
 */
#include "controls/ScShellCtrls.h"

#include <sys/stat.h>

#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "controls/ScLabel.h"
#include "platform/os/DialogService.h"
#include "platform/os/FormatText.h"

namespace vandrel {

// ---- Keys ----

QString ShortCutToKeyText(TShortCut shortcut) {
  // Only the low byte picks the name: 0x4074 has key 116 and gives "Ctrl+F5" (116 - 111 = 5). A
  // code without a name keeps the whole value as a number, 300 giving "#300", so KeyTextToShortCut
  // can find it again.
  const int key = shortcut & 0xFF;
  static const char* const named[] = {"Space", "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right", "Down"};
  QString name;
  if (key == 8)
    name = "BkSp";
  else if (key == 9)
    name = "Tab";
  else if (key == 13)
    name = "Enter";
  else if (key == 27)
    name = "Esc";
  else if (key >= 32 && key <= 40)
    name = named[key - 32];
  else if (key == 45)
    name = "Ins";
  else if (key == 46)
    name = "Del";
  else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
    name = QChar(key);
  else if (key >= 96 && key <= 105)
    name = QChar('0' + key - 96);
  else if (key >= 112 && key <= 135)
    name = "F" + QString::number(key - 111);
  else
    name = "#" + QString::number(shortcut);
  if (name.isEmpty()) return {};
  QString text;
  if (shortcut & 0x2000) text += "Shift+";
  if (shortcut & 0x4000) text += "Ctrl+";
  if (shortcut & 0x8000) text += "Alt+";
  return text + name;
}

// Strips the modifier prefixes, then looks for the key value whose ShortCutToKeyText matches the
// rest, so the key names are kept in one place. An unknown name gives 0, without the modifier
// bits.
TShortCut KeyTextToShortCut(const QString& text) {
  QString rest = text;
  int bits = 0;
  // A pass that strips anything is followed by another, which lets the prefixes stand in any
  // order: "Alt+Shift+F5" loses Alt+ in the first pass and Shift+ in the second.
  for (bool found = true; found;) {
    found = false;
    for (auto [prefix, bit] : {std::pair{"Shift+", 0x2000}, {"^", 0x4000}, {"Ctrl+", 0x4000}, {"Alt+", 0x8000}}) {
      if (rest.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) {
        rest = rest.mid(static_cast<qsizetype>(std::strlen(prefix)));
        bits |= bit;
        found = true;
      }
    }
  }
  if (rest.isEmpty()) return 0;
  // The lowest match wins: both 53 and 101 are named "5", and 53 is returned. Values above 255
  // matter for "#" names, whose number is the whole value.
  for (int key = 8; key <= 597; ++key)
    if (ShortCutToKeyText(static_cast<TShortCut>(key)).compare(rest, Qt::CaseInsensitive) == 0)
      return static_cast<TShortCut>(key | bits);
  return 0;
}

// Gives the same values as KeyTextToShortCut, so a key press can be compared with a default key by
// equality: F5 is 112 + 4 = 116, with Ctrl 0x4074. A key outside these lists gives 0 even with
// modifiers held.
TShortCut ShortCutOfKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  int key = 0;
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
    key = 'A' + (qtKey - Qt::Key_A);
  else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    key = '0' + (qtKey - Qt::Key_0);
  else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
    key = 112 + (qtKey - Qt::Key_F1);
  else {
    switch (qtKey) {
      case Qt::Key_Backspace: key = 8; break;
      case Qt::Key_Tab: key = 9; break;
      case Qt::Key_Return:
      case Qt::Key_Enter: key = 13; break;
      case Qt::Key_Escape: key = 27; break;
      case Qt::Key_Space: key = 32; break;
      case Qt::Key_PageUp: key = 33; break;
      case Qt::Key_PageDown: key = 34; break;
      case Qt::Key_End: key = 35; break;
      case Qt::Key_Home: key = 36; break;
      case Qt::Key_Left: key = 37; break;
      case Qt::Key_Up: key = 38; break;
      case Qt::Key_Right: key = 39; break;
      case Qt::Key_Down: key = 40; break;
      case Qt::Key_Insert: key = 45; break;
      case Qt::Key_Delete: key = 46; break;
      default: return 0;
    }
  }
  if (modifiers & Qt::ShiftModifier) key |= 0x2000;
  if (modifiers & Qt::ControlModifier) key |= 0x4000;
  if (modifiers & Qt::AltModifier) key |= 0x8000;
  return static_cast<TShortCut>(key);
}

namespace {
// The rows follow the order of TScShellDefaultKey, so a new key needs its row at the matching
// place. The shortcut values stay 0 until InitDefaultKeys has run.
TScShellControlDefKeyRec* KeyTable() {
  static TScShellControlDefKeyRec table[skCount] = {{"Ctrl+A"}, {"Del"}, {"Ctrl+C"}, {"Ctrl+X"},
                                                    {"Ctrl+V"}, {"F5"},  {"F2"}};
  return table;
}
}  // namespace

const TScShellControlDefKeyRec* ShellControlDefaultKeys() {
  InitDefaultKeys();
  return KeyTable();
}

void InitDefaultKeys() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int i = 0; i < skCount; ++i) KeyTable()[i].shortcut = KeyTextToShortCut(KeyTable()[i].keyText);
}

// ---- Texts ----

QString FormatStrPos(const QString& format, const QStringList& strings) {
  if (format.isEmpty()) return {};
  if (strings.size() > 50) throw std::invalid_argument("FormatStrPos: Too many substitution strings");
  QString out;
  out.reserve(format.size());
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    const QChar next = format[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (next.isDigit() && next != '0') {
      // Up to two digits are taken: "%12" is the twelfth string, not the first followed by a 2. A
      // number beyond the strings given inserts nothing. Inserted text is not scanned again, so a
      // percent sign in a file name stays itself.
      int n = next.digitValue();
      ++i;
      if (i + 1 < format.size() && format[i + 1].isDigit()) {
        n = n * 10 + format[i + 1].digitValue();
        ++i;
      }
      if (n >= 1 && n <= strings.size()) out += strings[n - 1];
    } else {
      out += c;
    }
  }
  return out;
}

QString FileSizeText(std::int64_t size) {
  // Dividing first keeps the largest sizes from overflowing, as adding 1023 beforehand would. 0
  // gives 0, 1024 gives 1 and 1025 gives 2.
  const std::int64_t kb = size / 1024 + (size % 1024 ? 1 : 0);
  return QLocale().toString(static_cast<qlonglong>(kb)) + "KB";
}

// ---- Folders ----

bool CreateNewFolder(const QString& parentPath, QString& newName) {
  QByteArray parent = QFile::encodeName(parentPath);
  if (parent.isEmpty()) return false;  // no working folder is ever used
  if (!parent.endsWith('/')) parent += '/';
  auto warn = [](const QString& reason, const QString& name) {
    Dialogs().ShowMessageBox(FormatStrPos("Unable to create the folder '%2'\n\n%1", {reason, name}),
                             MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_OK, kModalOk, QString());
  };
  for (int pattern = 0; pattern < 2; ++pattern) {
    for (int i = 1; i <= kScShellNewFolderAttempts; ++i) {
      const QString name = pattern == 0 ? (i == 1 ? QString("New Folder") : QString("New Folder (%1)").arg(i))
                                        : (i == 1 ? QString("fldr") : QString("fldr%1").arg(i));
      const QByteArray path = parent + QFile::encodeName(name);
      // mkdir tests the name and takes it in one step, so no other program can get in between a
      // check and the making. The umask still narrows the mode.
      if (::mkdir(path.constData(), 0770) == 0) {
        newName = name;
        return true;
      }
      // Only a taken name leads to another try; any other error ends the search with a message.
      if (errno == EEXIST) continue;
      warn(QString::fromLocal8Bit(std::strerror(errno)), name);
      return false;
    }
  }
  warn(QString::fromLocal8Bit(std::strerror(EEXIST)), "New Folder");
  return false;
}

bool IsBrowsableFolder(std::uint32_t attributes, bool streamsAreFolders) {
  if (!(attributes & SFGAO_FOLDER)) return false;
  return streamsAreFolders || !(attributes & SFGAO_STREAM);
}

void GetFileDetails(const ShellFolder& folder, const IdList& rel, QString& sizeText, QString& modifiedText,
                    QString& typeText) {
  sizeText.clear();
  modifiedText.clear();
  typeText.clear();
  if (folder.IsComputer()) {
    typeText = "System Folder";
    return;
  }
  const ShellFolder::Details d = folder.GetDetails(rel);
  // Without a valid modified time all three texts stay empty, the type included.
  if (!d.modified.isValid()) return;
  if (!d.folder) sizeText = FileSizeText(d.size);
  const QLocale locale;
  modifiedText =
      ShortDateText(d.modified.date(), locale) + u' ' + locale.toString(d.modified.time(), QLocale::ShortFormat);
  typeText = d.type;
}

// ---- TScShellLocator ----

void TScShellLocator::SetIdList(const IdList& list) {
  // The change is settled against the old list before that is replaced, and OnChange runs last, so
  // a handler already reads the new place. A failed comparison is not reported as a change, though
  // the new list is still stored.
  bool changed;
  if (!list_.empty()) {
    const int r = CompareAbsIdLists(list_, list.empty() ? IdList{} : list);
    changed = r != 0 && r != kIdListCompareFailed;
  } else {
    changed = !list.empty() && IdListSize(list) > 2;
  }
  list_ = IdListSize(list) > 2 ? CopyIdList(list) : IdList{};
  if (changed) Changed();
}

void TScShellLocator::SetPathName(const QString& path) {
  const std::optional<IdList> list = PathToIdList(path);
  SetIdList(list ? *list : IdList{});
}

bool TScShellLocator::Equals(const TScShellLocator& other) const {
  if (&other == this) return true;
  if (list_.empty() || other.list_.empty()) return list_.empty() && other.list_.empty();
  return CompareAbsIdLists(list_, other.list_) == 0;
}

// Copies the place but not the handler; a null source clears. An equal place is not reported, so
// two locators that assign to each other from OnChange come to rest.
void TScShellLocator::Assign(const TScShellLocator* source) {
  if (!source) {
    if (list_.empty()) return;
    list_.clear();
    Changed();
    return;
  }
  if (Equals(*source)) return;
  list_ = source->list_;
  Changed();
}

// ---- Drag and clipboard data ----

QMimeData* MakeShellMimeData(const IdList& parentAbs, const std::vector<IdList>& rels, bool cut) {
  // The caller owns the result until a drag or the clipboard takes it. An item without a path is
  // missing from the URLs but still in the block, and a parent that cannot be bound leaves the
  // URLs empty.
  auto* data = new QMimeData;
  const std::unique_ptr<ShellFolder> folder = ShellFolder::Bind(parentAbs);
  QList<QUrl> urls;
  if (folder)
    for (const IdList& rel : rels) {
      const QByteArray path = folder->ItemPath(rel);
      if (!path.isEmpty()) urls.append(QUrl::fromEncoded(FileUrlOfPath(path)));
    }
  data->setUrls(urls);
  const std::vector<std::uint8_t> block = BuildShellIdListArray(parentAbs, rels);
  data->setData(kShellIdListMimeType,
                QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));
  if (cut) data->setData(kShellCutMimeType, "1");
  return data;
}

std::vector<QByteArray> ShellMimePaths(const QMimeData& data) {
  std::vector<QByteArray> paths;
  if (data.hasFormat(kShellIdListMimeType)) {
    const QByteArray raw = data.data(kShellIdListMimeType);
    const auto block = ReadShellIdListArray(reinterpret_cast<const std::uint8_t*>(raw.constData()),
                                            static_cast<std::size_t>(raw.size()));
    // A well-formed block settles the answer even if none of its items has a path. The URLs are
    // read only when the block is absent or malformed, so no item comes back from both.
    if (block) {
      for (const IdList& rel : block->items) {
        const QByteArray path = IdListToNativePath(ConcatIdLists(block->parent, rel));
        if (!path.isEmpty()) paths.push_back(path);
      }
      return paths;
    }
  }
  // A file URL's path as its bytes: a name that is no valid UTF-8 stays itself.
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) paths.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
  return paths;
}

namespace {
// The items a copy left out, by their paths below the folder they were sent
// from; a long list is cut short.
QString LeftOutText(const std::vector<QByteArray>& skipped, const QByteArray& sentFrom, bool move) {
  constexpr std::size_t kShown = 10;
  QStringList names;
  for (std::size_t i = 0; i < skipped.size() && i < kShown; ++i) {
    const QByteArray& path = skipped[i];
    // With sentFrom "/a/b", "/a/b/c/pipe" is shown as "c/pipe". The added slash keeps "/a/bc" from
    // matching, and a path from elsewhere is shown whole.
    names << QFile::decodeName(path.startsWith(sentFrom + "/") ? path.mid(sentFrom.size() + 1) : path);
  }
  if (skipped.size() > kShown) names << QStringLiteral("(and %1 more)").arg(skipped.size() - kShown);
  QString text =
      QStringLiteral("These items are no files, folders or links and were not copied:\n\n%1").arg(names.join('\n'));
  if (move) text += QStringLiteral("\n\nThe originals stay where they were.");
  return text;
}
}  // namespace

// A failed path does not stop the others: each failure gets its own message, while left-out items
// are gathered over all paths for one message at the end. Left-out items alone already make the
// result false.
bool DropPathsIntoFolder(const std::vector<QByteArray>& paths, const QByteArray& folder, bool move) {
  bool all = true;
  std::vector<QByteArray> skipped;
  QByteArray sentFrom;
  for (const QByteArray& path : paths) {
    QString error;
    if (!CopyIntoFolder(path, folder, move, &error, &skipped)) {
      all = false;
      Dialogs().ShowMessageBox(error, MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, kModalOk, QString());
    }
    // "/a/b" gives "/a". A path directly in the root gives an empty text, so a later path may
    // still set the folder.
    if (sentFrom.isEmpty()) sentFrom = path.left(path.lastIndexOf('/'));
  }
  if (!skipped.empty()) {
    all = false;
    Dialogs().ShowMessageBox(LeftOutText(skipped, sentFrom, move), MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_OK, kModalOk,
                             QString());
  }
  return all;
}

TScDropKind DropKindOfKeys(Qt::KeyboardModifiers modifiers) {
  // Ctrl alone copies, just as no key does.
  if (!(modifiers & Qt::ShiftModifier)) return sdkCopy;
  return (modifiers & Qt::ControlModifier) ? sdkLink : sdkMove;
}

Qt::DropAction DropActionOfKind(TScDropKind kind) {
  return kind == sdkLink ? Qt::LinkAction : kind == sdkMove ? Qt::MoveAction : Qt::CopyAction;
}

bool DropPathsAs(const std::vector<QByteArray>& paths, const QByteArray& folder, TScDropKind kind) {
  if (kind != sdkLink) return DropPathsIntoFolder(paths, folder, kind == sdkMove);
  bool all = true;
  for (const QByteArray& path : paths) {
    QString error;
    if (LinkIntoFolder(path, folder, &error)) continue;
    all = false;
    Dialogs().ShowMessageBox(error, MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, kModalOk, QString());
  }
  return all;
}

// ---- Commands ----

bool ConfirmAndTrash(const QByteArray& path) {
  if (path.isEmpty()) return false;
  const QString name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
  Question q;
  q.text = QString("Move \"%1\" to the trash?").arg(name);
  q.iconKind = MSGBOX_ICON_QUESTION;
  q.buttons = {QuestionButton::Yes, QuestionButton::No};
  // No is the default: an unanswered question deletes nothing.
  q.defaultButton = QuestionButton::No;
  q.escapeButton = QuestionButton::No;
  // A refusal and a failed move both return false, but only the failed move shows a message.
  if (Dialogs().Ask(q) != QuestionButton::Yes) return false;
  QString error;
  if (MoveToTrash(path, &error)) return true;
  Dialogs().ShowMessageBox(error, MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, kModalOk, QString());
  return false;
}

bool OpenInFileManager(const QByteArray& folder) {
  if (folder.isEmpty()) return false;
  return OpenUrl(FileUrlOfPath(folder).toStdString());
}

}  // namespace vandrel
