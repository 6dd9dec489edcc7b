/*
 * Reads folders and mounted drives through POSIX calls and shows them in a folder tree, a file
 * list, a folder list and a drive combo box that follow one another. A drive chosen in the combo
 * box goes to the folder list, and the folder list or the tree passes its folder on to the
 * attached file list; a path applied to the file list travels the other way and comes back as a
 * folder change. The list classes hold the rows, selection and scroll position, while their
 * widgets paint them, turn input into calls on them and must detach as host before they go. Paths
 * are kept as the system's bytes where they are stored for system calls and become QString at the
 * interface.
 */
#include "controls/ScFilSys.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "controls/ScLabel.h"
#include "controls/ScPainting.h"
#include "controls/ScSelectFolderDialog.h"
#include "controls/ScShellImages.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/forms/ImageList.h"
#include "platform/os/DialogService.h"

namespace vandrel {

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// stat follows symbolic links, so a link to a folder counts as a folder. A path that is missing or
// can't be examined gives false.
bool IsFolder(const QByteArray& path) {
  struct stat st {};
  return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An absolute path without ".", ".." and doubled "/"; empty for a relative one
// (no control resolves a path against the working folder).
QByteArray CleanPath(const QByteArray& path) {
  if (!path.startsWith('/')) return {};
  QList<QByteArray> parts;
  for (const QByteArray& part : path.split('/')) {
    if (part.isEmpty() || part == ".") continue;
    // Resolved on the text alone, without looking at links on disk. A ".." at the root is dropped,
    // so "/a/../../b" becomes "/b".
    if (part == "..") {
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts.append(part);
  }
  // The result has no trailing slash except for the root itself, where no parts are left and "/"
  // remains.
  return "/" + parts.join('/');
}

// The root stays "/" instead of becoming "//", so the result can serve as a prefix for any folder.
QByteArray WithSlash(const QByteArray& path) { return path.endsWith('/') ? path : path + "/"; }

// Compares the decoded text, so case folding works beyond ASCII. Names differing only in case give
// 0; a caller that needs a fixed order between them must break the tie itself.
int CompareNoCase(const QByteArray& a, const QByteArray& b) {
  return QFile::decodeName(a).compare(QFile::decodeName(b), Qt::CaseInsensitive);
}

}  // namespace

TDriveType DriveTypeOf(DriveKind kind) {
  switch (kind) {
    case DriveKind::Fixed: return TDriveType::dtFixed;
    case DriveKind::Removable: return TDriveType::dtFloppy;
    case DriveKind::Optical: return TDriveType::dtCDROM;
    case DriveKind::Network: return TDriveType::dtNetwork;
    case DriveKind::Ram: return TDriveType::dtRAM;
    case DriveKind::None: return TDriveType::dtNoDrive;
  }
  return TDriveType::dtUnknown;
}

// The root file system is listed whatever the types say, so the result still has a drive when the
// set of types is empty, provided "/" is in the mount table.
std::vector<MountEntry> AvailableDrives(const TDriveTypes& types) {
  std::vector<MountEntry> out;
  for (const MountEntry& m : ReadMounts())
    if (m.mountPoint == "/" || types.count(DriveTypeOf(m.kind))) out.push_back(m);
  return out;
}

// ---- TScDirectoryTree ----

TScDirectoryTree::TScDirectoryTree() {
  SetHideSelection(false);
  // Drops the record together with its node. Data points into that record, so it is cleared too
  // and can't be followed after the record is freed.
  OnDeletion = [this](TTreeNode* node) {
    info_.erase(node);
    node->Data = nullptr;
  };
}

TScDirectoryTree::~TScDirectoryTree() {
  // The handler uses info_, which is destroyed before the base class part. Without this, a node
  // deleted during the base's teardown would reach a map that no longer exists.
  OnDeletion = nullptr;
  info_.clear();
}

// Goes through info_ and not through the node's Data, so a null node or one without a record gives
// null. Callers that dereference the result directly rely on the node having been through
// AttachFolderInfo.
TFolderInfo* TScDirectoryTree::Info(const TTreeNode* node) const {
  if (!node) return nullptr;
  auto it = info_.find(node);
  return it == info_.end() ? nullptr : it->second.get();
}

QString TScDirectoryTree::GetNodePath(const TTreeNode* node) const {
  const TFolderInfo* info = Info(node);
  return info ? QFile::decodeName(info->FolderPath) : QString();
}

// info_ owns the record and Data only borrows it. The stored path ends in a slash ("/home" becomes
// "/home/"); path comparisons and the building of child paths depend on that form.
void TScDirectoryTree::AttachFolderInfo(TTreeNode* node, const QByteArray& path) {
  auto info = std::make_unique<TFolderInfo>();
  info->FolderPath = WithSlash(path);
  node->Data = info.get();
  info_[node] = std::move(info);
}

// Names come back in the order the system reads them, unsorted. With firstOnly the reading stops
// at the first match, which is enough to decide on an expand box without going through a large
// folder.
std::vector<QByteArray> TScDirectoryTree::SubfolderNames(const QByteArray& path, bool firstOnly) const {
  std::vector<QByteArray> names;
  DIR* dir = ::opendir(path.constData());
  if (!dir) return names;  // unreadable: no sub-folders shown
  while (dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (name == "." || name == "..") continue;
    if (name.startsWith('.') && !showHidden_) continue;
    bool folder = e->d_type == DT_DIR;
    // The entry type saves a stat call for ordinary entries. A link must be followed to learn what
    // it leads to, and some file systems report no type at all, so these two cases ask IsFolder.
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) folder = IsFolder(WithSlash(path) + name);
    if (!folder) continue;
    names.push_back(name);
    if (firstOnly) break;
  }
  ::closedir(dir);
  return names;
}

// Builds the caption of a root node. For a network drive the source is split into server and
// remote path: "//nas/data/films" gives "nas" and "/data/films", and "nas:/export/films" gives
// "nas" and "/export/films".
QString DriveDisplayText(const MountEntry& drive, TNetworkVolumeFormat format) {
  if (drive.kind != DriveKind::Network) return DriveCaption(drive);
  const QString point = " (" + QFile::decodeName(drive.mountPoint) + ")";
  const QString source = QFile::decodeName(drive.source);
  // "//server/share/..." or "server:/export/...".
  QString server;
  QString remote;
  if (source.startsWith("//")) {
    const qsizetype slash = source.indexOf('/', 2);
    // With no slash after the server name, the length -1 takes the rest of the source and the
    // remote path stays empty.
    server = source.mid(2, slash < 0 ? -1 : slash - 2);
    remote = slash < 0 ? QString() : source.mid(slash);
  } else if (const qsizetype colon = source.indexOf(':'); colon > 0) {
    server = source.left(colon);
    remote = source.mid(colon + 1);
  }
  QString label = VolumeLabel(drive);
  // Without a volume label the last folder of the remote path stands in. For "nas:/export/films/"
  // mounted at /mnt/f, the Explorer format then reads "films on 'nas' (/mnt/f)".
  if (label.isEmpty()) {
    while (remote.endsWith('/')) remote.chop(1);
    label = remote.mid(remote.lastIndexOf('/') + 1);
  }
  switch (format) {
    case TNetworkVolumeFormat::nvfExplorer: return label + " on '" + server + "'" + point;
    case TNetworkVolumeFormat::nvfUNC: return source + point;
    case TNetworkVolumeFormat::nvfVolumeOnly: break;
  }
  return label + point;
}

void TScDirectoryTree::SetNetworkVolumeFormat(TNetworkVolumeFormat value) {
  if (networkVolumeFormat_ == value) return;
  networkVolumeFormat_ = value;
  // Captions are made when the drive nodes are created, so the new format shows only after the
  // nodes are built again.
  Rebuild();
}

TTreeNode* TScDirectoryTree::AddDriveNode(const MountEntry& drive, TTreeNode*) {
  TTreeNode* node = AddChild(nullptr, DriveDisplayText(drive, networkVolumeFormat_).toStdString());
  // The record must be attached before the probe below, which does nothing for a node without one.
  AttachFolderInfo(node, drive.mountPoint);
  // Removable and optical media are not touched until opened.
  if (drive.kind == DriveKind::Removable || drive.kind == DriveKind::Optical)
    node->SetHasChildren(true);
  else
    ProbeForSubfolders(node);
  return node;
}

void TScDirectoryTree::BuildDriveNodes() {
  // While this is set, Change returns at once, so the loss of the selection in Clear does not send
  // an empty folder to the file list and the label.
  rebuilding_ = true;
  Clear();
  drives_.clear();
  for (const MountEntry& drive : AvailableDrives(driveTypes_)) {
    AddDriveNode(drive, nullptr);
    // Remembers which mount points have a root node; RefreshDriveNodes compares the next mount
    // table against this list.
    drives_.push_back(drive.mountPoint);
  }
  rebuilding_ = false;
}

// Brings the roots in line with the mount table while leaving the nodes of drives that stay in
// place, so their opened branches survive. Rebuild, in contrast, starts from nothing.
void TScDirectoryTree::RefreshDriveNodes() {
  const QString kept = GetDirectory();
  rebuilding_ = true;
  const std::vector<MountEntry> now = AvailableDrives(driveTypes_);
  std::vector<QByteArray> points;
  for (const MountEntry& m : now) points.push_back(m.mountPoint);
  // Gone drives go; new ones are added (the roots are kept in mount-point order).
  for (int i = RootCount(); i-- > 0;) {
    const TFolderInfo* info = Info(Root(i));
    QByteArray point = info ? info->FolderPath : QByteArray();
    // Node paths end in a slash and mount points don't: "/mnt/usb/" must become "/mnt/usb" to be
    // found. The root's single slash is kept.
    if (point.size() > 1) point.chop(1);
    if (std::find(points.begin(), points.end(), point) == points.end()) DeleteNode(Root(i));
  }
  for (const MountEntry& m : now)
    if (std::find(drives_.begin(), drives_.end(), m.mountPoint) == drives_.end()) AddDriveNode(m, nullptr);
  // The comparison dereferences both records unchecked, so each root must have its folder info by
  // now.
  TScCustomTreeView::SortChildren(
      nullptr, [this](const TTreeNode* a, const TTreeNode* b) { return Info(a)->FolderPath < Info(b)->FolderPath; });
  drives_ = points;
  // Cleared before the folder is set again, or Change would ignore the new selection.
  rebuilding_ = false;
  // Needed when the selected folder's drive went away. If /mnt/usb is unmounted while /mnt/usb/a
  // was selected, SetDirectory climbs to /mnt/usb, should that folder still exist, and finds it
  // under the root drive. A failure is swallowed, since a mount change is no request of the
  // user's.
  if (!kept.isEmpty() && GetDirectory() != kept) {
    try {
      SetDirectory(kept);
    } catch (const EInOutError&) {
    }
  }
}

// Reads everything again, so a changed caption format or hidden-folder setting reaches each node.
// Opened branches are lost except those on the way back to the kept folder.
void TScDirectoryTree::Rebuild() {
  const QString kept = GetDirectory();
  BuildDriveNodes();
  if (!kept.isEmpty()) {
    try {
      SetDirectory(kept);
    } catch (const EInOutError&) {
    }
  }
}

void TScDirectoryTree::SetDriveTypes(const TDriveTypes& types) {
  driveTypes_ = types;
  // Before the roots are first built the types are only stored; BuildDriveNodes uses them later.
  if (RootCount() > 0) RefreshDriveNodes();
}

void TScDirectoryTree::SetShowHiddenDirs(bool value) {
  if (showHidden_ == value) return;
  showHidden_ = value;
  // A refresh of the drives would not do here, because children already loaded were filtered by
  // the old setting.
  if (RootCount() > 0) Rebuild();
}

// Sets the expand box from the first sub-folder found, without creating child nodes. A node whose
// children are loaded is skipped, as LoadChildren has already settled its box.
void TScDirectoryTree::ProbeForSubfolders(TTreeNode* node) {
  TFolderInfo* info = Info(node);
  if (!info || info->ChildrenLoaded) return;
  node->SetHasChildren(!SubfolderNames(info->FolderPath, true).empty());
}

// Reads the sub-folders once; ChildrenLoaded turns later calls into no-ops until NodeEdited clears
// it. The info pointer stays good while children are added, because the map holds the record by
// unique_ptr.
void TScDirectoryTree::LoadChildren(TTreeNode* node) {
  TFolderInfo* info = Info(node);
  if (!info || info->ChildrenLoaded) return;
  DeleteChildren(node);
  info->ChildrenLoaded = true;
  std::vector<QByteArray> names = SubfolderNames(info->FolderPath, false);
  std::sort(names.begin(), names.end(), [](const QByteArray& a, const QByteArray& b) {
    const int r = CompareNoCase(a, b);
    // Falls back to the bytes so that names differing only in case have a fixed order: "Docs"
    // comes before "docs".
    return r != 0 ? r < 0 : a < b;
  });
  for (const QByteArray& name : names) {
    TTreeNode* child = AddChild(node, QFile::decodeName(name).toStdString());
    // The parent's path already ends in a slash, so the name is simply appended.
    AttachFolderInfo(child, info->FolderPath + name);
  }
  // Takes the expand box away again if the folder proves to have no sub-folders after all, as for
  // a removable drive whose box was set without a look.
  node->SetHasChildren(!names.empty());
}

// Works one level ahead: the node's own children are loaded in full, and each of them is only
// probed, so that its expand box is right as soon as it is shown. False means there is nothing to
// open.
bool TScDirectoryTree::CanExpand(TTreeNode* node) {
  LoadChildren(node);
  for (int i = 0; i < node->Count(); ++i) ProbeForSubfolders(node->Item(i));
  return node->Count() > 0;
}

// Returns the selected folder without its trailing slash, the root as "/", and an empty string
// when nothing is selected. SetDirectory compares against this form.
QString TScDirectoryTree::GetDirectory() const {
  const TFolderInfo* info = Info(Selected());
  if (!info) return {};
  QByteArray path = info->FolderPath;
  if (path.size() > 1) path.chop(1);
  return QFile::decodeName(path);
}

// Climbs from the selection to its root node, whose path is the mount point.
QString TScDirectoryTree::GetDrive() const {
  const TTreeNode* node = Selected();
  while (node && node->Parent()) node = node->Parent();
  const TFolderInfo* info = Info(node);
  if (!info) return {};
  QByteArray path = info->FolderPath;
  if (path.size() > 1) path.chop(1);
  return QFile::decodeName(path);
}

// Searches the root nodes only, so a path that isn't a mount point gives null even if its folder
// is shown deeper in the tree.
TTreeNode* TScDirectoryTree::FindNodeByPath(const QByteArray& path) const {
  const QByteArray wanted = WithSlash(path);
  for (int i = 0; i < RootCount(); ++i)
    if (const TFolderInfo* info = Info(Root(i)); info && info->FolderPath == wanted) return Root(i);
  return nullptr;
}

// Selects a folder by path, opening nodes on the way down. A path that doesn't exist is shortened
// to its nearest existing folder; the selection stays as it was if no shown drive holds the path
// or a folder on the way isn't in the tree.
void TScDirectoryTree::SetDirectory(const QString& argument) {
  if (argument.isEmpty()) return;
  QByteArray path = CleanPath(Native(argument));
  // A relative path is never resolved against the working folder: it names nothing.
  if (path.isEmpty()) throw EInOutError(QString("The %1 directory does not exist").arg(argument).toStdString());
  if (QFile::decodeName(path) == GetDirectory()) return;
  if (!IsFolder(path)) {
    // The deepest existing folder of the path.
    QByteArray prefix = path;
    while (!prefix.isEmpty() && !IsFolder(prefix)) {
      const qsizetype slash = prefix.lastIndexOf('/');
      // Cuts one part a turn: "/a/b" becomes "/a", then "/". The root itself becomes empty, which
      // ends the loop even if "/" can't be examined.
      prefix = slash > 0 ? prefix.left(slash) : (prefix == "/" ? QByteArray() : QByteArray("/"));
    }
    if (prefix.isEmpty()) throw EInOutError(QString("The %1 directory does not exist").arg(argument).toStdString());
    path = prefix;
  }
  // The drive: the longest shown mount point above the path.
  TTreeNode* node = nullptr;
  QByteArray nodePath;
  for (int i = 0; i < RootCount(); ++i) {
    const TFolderInfo* info = Info(Root(i));
    if (!info) continue;
    const QByteArray point = info->FolderPath;
    // Both sides end in a slash, so /mnt/usb2 is not taken for a folder on /mnt/usb. The longer
    // match wins: with "/" and "/home/" shown, /home/docs belongs to "/home/".
    if ((WithSlash(path).startsWith(point)) && point.size() > nodePath.size()) {
      node = Root(i);
      nodePath = point;
    }
  }
  if (!node) return;
  // For /home/docs/a on "/home/" this splits "docs/a/" into "docs", "a" and an empty last part,
  // which the loop skips. For the mount point itself only the empty part remains and the root node
  // is selected.
  const QList<QByteArray> rest = WithSlash(path).mid(nodePath.size()).split('/');
  for (const QByteArray& part : rest) {
    if (part.isEmpty()) continue;
    // Opened on the way down, as a click would: the children get their expand boxes.
    if (!Info(node)->ChildrenLoaded) CanExpand(node);
    TTreeNode* next = nullptr;
    for (int i = 0; i < node->Count(); ++i)
      if (Info(node->Item(i))->FolderPath == Info(node)->FolderPath + part + "/") next = node->Item(i);
    if (!next) return;  // not read (hidden, unreadable): the selection stays
    node = next;
  }
  for (int i = 0; i < node->Count(); ++i) ProbeForSubfolders(node->Item(i));
  SetSelected(node);
  MakeVisible(node);
}

// Passes a new selection on: the drive event first, if the drive differs from the last one seen,
// then the file list and the label, and the base class last. The folder is taken from Selected(),
// not from the argument.
void TScDirectoryTree::Change(TTreeNode* node) {
  if (rebuilding_) return;
  const QString drive = GetDrive();
  if (drive != lastDrive_) {
    lastDrive_ = drive;
    Fire(OnDriveChange, Sender);
  }
  if (fileList_) fileList_->ChangeDirectory(GetDirectory());
  UpdateDirLabel();
  TScCustomTreeView::Change(node);
}

void TScDirectoryTree::SetFileList(TScFileListBox* list) {
  // The old list's back link goes first, so it no longer sends its paths to this tree. The new
  // list gets its folder at the next Change, not here.
  if (fileList_) fileList_->Tree = nullptr;
  fileList_ = list;
  if (fileList_) fileList_->Tree = this;
}

void TScDirectoryTree::SetDirLabel(QLabel* label) {
  dirLabel_ = label;
  UpdateDirLabel();
}

void TScDirectoryTree::UpdateDirLabel() {
  if (!dirLabel_) return;
  const QFontMetrics metrics(dirLabel_->font());
  // A label that has no width yet is given 200 pixels to fit the path into.
  const int width = dirLabel_->width() > 0 ? dirLabel_->width() : 200;
  dirLabel_->setText(CompactPathToWidth(
      GetDirectory(), [&](const QString& t) { return metrics.horizontalAdvance(t); }, width));
}

QString TScDirectoryTree::InvalidNameMessage() {
  return QStringLiteral("A directory name cannot contain any of the following characters:\r\\ / : * ? \" < > |");
}

// Root nodes have no parent and can't be renamed, since their paths are mount points.
bool TScDirectoryTree::NodeEditing(TTreeNode* node) const { return node && node->Parent() && Info(node); }

// Renames the folder on disk first and changes the node only when that worked. A refused name and
// a failed rename both show the message and leave the node as it was.
bool TScDirectoryTree::NodeEdited(TTreeNode* node, const QString& text) {
  TFolderInfo* info = Info(node);
  if (!NodeEditing(node) || !info) return false;
  const QString name = text.trimmed();
  bool valid = !name.isEmpty() && name != "." && name != "..";
  for (QChar c : QStringLiteral("\\/:*?\"<>|"))
    if (name.contains(c)) valid = false;
  const QByteArray parent = Info(node->Parent())->FolderPath;
  QByteArray from = info->FolderPath;
  // The slash is dropped so that both paths have the same form: "/a/old/" becomes "/a/old", to be
  // compared with "/a/" plus the new name.
  from.chop(1);
  const QByteArray to = parent + Native(name);
  // RENAME_NOREPLACE makes the call fail if the target exists; a plain rename would replace an
  // empty folder of that name. An unchanged name skips the call and counts as success.
  if (valid && to != from && ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
    valid = false;
  if (!valid) {
    Dialogs().ShowMessageBox(InvalidNameMessage(), MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, kModalOk, QString());
    return false;
  }
  node->SetText(name.toStdString());
  info->FolderPath = WithSlash(to);
  // The children are read again under the new path.
  info->ChildrenLoaded = false;
  DeleteChildren(node);
  ProbeForSubfolders(node);
  // The selected node is the same but its path is new, so the file list and the label have to be
  // told by hand.
  if (node == Selected()) Change(node);
  return true;
}

TScDirectoryTreeWidget::TScDirectoryTreeWidget(QWidget* parent, const QString& name)
    : TScTreeView(parent, name, std::make_unique<TScDirectoryTree>()) {
  Tree().ImageWidth = GetSystemImageList(0).Size();
  Tree().NodeImage = [this](const TTreeNode* node) { return PictureOf(node); };
  // If the mount table can't be opened, the tree still works but doesn't follow later mounts and
  // unmounts.
  mountFd_ = ::open(MountTableChangePath(), O_RDONLY | O_CLOEXEC);
  if (mountFd_ >= 0) {
    // Linux flags a changed mount table as an exceptional condition on the descriptor, not as new
    // data to read, hence the Exception type.
    auto* notifier = new QSocketNotifier(mountFd_, QSocketNotifier::Exception, this);
    AcknowledgeMountTableChange(mountFd_);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
      AcknowledgeMountTableChange(mountFd_);
      Tree().RefreshDriveNodes();
    });
  }
}

// Called for the picture of each node. A drive's index is looked up once per mount point and kept
// in drivePictures_, so that later calls don't read the mount table again; a folder's index is
// asked for on each call, as it depends on the selection.
const Bitmap* TScDirectoryTreeWidget::PictureOf(const TTreeNode* node) {
  TFolderInfo* info = Tree().Info(node);
  if (!info) return nullptr;
  int index = 0;
  if (node->Level() == 0) {
    const QByteArray point =
        info->FolderPath.size() > 1 && info->FolderPath.endsWith('/') ? info->FolderPath.chopped(1) : info->FolderPath;
    auto known = drivePictures_.find(point);
    if (known == drivePictures_.end()) {
      const std::vector<MountEntry> mounts = ReadMounts();
      const auto mount =
          std::find_if(mounts.begin(), mounts.end(), [&](const MountEntry& m) { return m.mountPoint == point; });
      // A mount point no longer in the table passes null for the drive, and that result is cached
      // like the others.
      known =
          drivePictures_.emplace(point, GetDriveIconIndex(mount == mounts.end() ? nullptr : &*mount, SHGFI_SMALLICON))
              .first;
    }
    index = known->second;
  } else {
    const bool open = node == Tree().Selected();
    index = GetPathIconIndex(QFile::decodeName(info->FolderPath), SHGFI_SMALLICON | (open ? SHGFI_OPENICON : 0u));
  }
  return GetSystemImageList(0).Picture(index);
}

TScDirectoryTreeWidget::~TScDirectoryTreeWidget() {
  // The tree state belongs to the base class and outlives this part of the widget, so the callback
  // holding this must go first.
  Tree().NodeImage = nullptr;
  // The notifiers are deleted before the descriptor is closed, so none is left watching a closed
  // or reused number.
  for (auto* notifier : findChildren<QSocketNotifier*>()) delete notifier;
  if (mountFd_ >= 0) ::close(mountFd_);
}

// ---- TScFileListBox ----

void TScFileListBox::SetDirectory(const QString& folder) {
  // A relative folder comes out of CleanPath empty, which leaves the list without entries. The
  // folder is read even if it is the one already shown; ChangeDirectory is the call that skips
  // that.
  directory_ = QFile::decodeName(CleanPath(Native(folder)));
  ReadFileNames();
}

void TScFileListBox::ChangeDirectory(const QString& folder) {
  const QString clean = QFile::decodeName(CleanPath(Native(folder)));
  if (clean.isEmpty() || clean == directory_) return;
  SetDirectory(clean);
}

// Fills the list from the folder, the mask and the file type filter, then reports through Change
// once at the end. The selection and the scroll position are reset directly, without events of
// their own.
void TScFileListBox::ReadFileNames() {
  reading_ = true;
  entries_.clear();
  ItemIndex = -1;
  TopIndex = 0;
  const QByteArray dirPath = Native(directory_);
  const QStringList patterns = Mask.split(';', Qt::SkipEmptyParts);
  std::set<QString> seen;  // a name matching two patterns is listed once
  DIR* dir = dirPath.isEmpty() ? nullptr : ::opendir(dirPath.constData());
  std::vector<QByteArray> names;
  // The folder is read once up front, as its names are then tried against every pattern.
  if (dir) {
    while (dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
  }
  // Mask may hold several patterns, as in "*.cpp;*.h"; an empty one lists as "*" does.
  for (const QString& pattern : patterns.isEmpty() ? QStringList{"*"} : patterns) {
    const QByteArray p = Native(pattern.trimmed());
    for (const QByteArray& name : names) {
      if (name == "." || name == "..") continue;
      // A leading dot is matched only by a pattern that names it, as the shell does.
      if (::fnmatch(p.constData(), name.constData(), FNM_PERIOD) != 0) continue;
      const QString key = QFile::decodeName(name);
      if (seen.count(key)) continue;
      struct stat st {};
      const QByteArray full = WithSlash(dirPath) + name;
      // stat describes the target of a link. A link whose target is missing falls back to lstat
      // and is still listed, with the link's own data.
      const bool ok = ::stat(full.constData(), &st) == 0 || ::lstat(full.constData(), &st) == 0;
      TScFileInfo info;
      info.FileName = name;
      info.IsFolder = ok && S_ISDIR(st.st_mode);
      info.FileSize = ok ? static_cast<std::int64_t>(st.st_size) : 0;
      if (info.IsFolder) info.Attributes |= ftDirectory;
      if (name.startsWith('.')) info.Attributes |= ftHidden;
      // Goes by the owner's write bit, not by whether this process may write the file.
      if (ok && !(st.st_mode & S_IWUSR)) info.Attributes |= ftReadOnly;
      if (!info.IsFolder) info.Attributes |= ftArchive;
      // ftNormal in FileType lets everything through; otherwise an entry must share at least one
      // attribute with it.
      if (!(FileType & ftNormal) && !(info.Attributes & FileType)) continue;
      // Being hidden needs its own permission. With FileType set to ftArchive alone, a matching
      // ".x" passes the test above through its archive attribute and is dropped here.
      if ((info.Attributes & ftHidden) && !(FileType & ftHidden) && !(FileType & ftNormal)) continue;
      seen.insert(key);
      entries_.push_back(std::move(info));
    }
  }
  // Folders come first, then names without regard to case. Being stable, the sort leaves names
  // that differ only in case in the order they were added.
  std::stable_sort(entries_.begin(), entries_.end(), [](const TScFileInfo& a, const TScFileInfo& b) {
    if (a.IsFolder != b.IsFolder) return a.IsFolder;
    return CompareNoCase(a.FileName, b.FileName) < 0;
  });
  reading_ = false;
  Change();
}

// The attached edit shows the chosen name, or the mask while nothing is chosen. It is updated
// before OnChange, so a handler sees it in step with the list.
void TScFileListBox::Change() {
  if (FileEdit) FileEdit->setText(ItemIndex >= 0 ? GetSelectedName() : Mask);
  Invalidate();
  Fire(OnChange, nullptr);
}

void TScFileListBox::SetItemIndex(int index) {
  // An index out of range clears the selection instead of failing; the comparison below then
  // avoids an event if nothing was selected anyway.
  if (index < -1 || index >= static_cast<int>(entries_.size())) index = -1;
  if (index == ItemIndex) return;
  ItemIndex = index;
  Change();
}

QString TScFileListBox::GetFilePath() const {
  const QString name = GetSelectedName();
  if (name.isEmpty()) return directory_;
  // The root folder is left out of the join, or the path would start with two slashes.
  return (directory_ == "/" ? QString() : directory_) + "/" + name;
}

QString TScFileListBox::GetLongFilePath() const {
  const QString path = GetFilePath();
  // canonicalFilePath resolves links and is empty for a path that doesn't exist; in that case the
  // plain path is returned.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? path : canonical;
}

void TScFileListBox::SetShowLongNames(bool value) {
  if (showLongNames_ == value) return;
  showLongNames_ = value;
  ReadFileNames();
}

QStringList TScFileListBox::Items() const {
  QStringList out;
  for (const TScFileInfo& e : entries_) out << QFile::decodeName(e.FileName);
  return out;
}

QString TScFileListBox::GetSelectedName() const {
  if (ItemIndex < 0 || ItemIndex >= static_cast<int>(entries_.size())) return {};
  return QFile::decodeName(entries_[static_cast<size_t>(ItemIndex)].FileName);
}

void TScFileListBox::SelectName(const QString& name) {
  const bool changed = name != GetSelectedName();
  // indexOf gives -1 for a name not in the list, so an unknown name clears the selection.
  // ApplyFilePath depends on this to see that a file isn't listed.
  if (changed) ItemIndex = static_cast<int>(Items().indexOf(name));
  // A name chosen in code is scrolled into view, even when it was already chosen.
  const int top = TopIndex;
  MakeVisible(ItemIndex, PageRows());
  if (changed)
    Change();
  else if (TopIndex != top)
    Invalidate();
}

void TScFileListBox::ApplyFilePath(const QString& text) {
  if (text.isEmpty() || text == GetFilePath()) return;
  QString folder = directory_;
  QString file = text;
  const qsizetype slash = text.lastIndexOf('/');
  if (slash >= 0) {
    folder = text.left(slash);
    if (folder.isEmpty()) folder = "/";
    // A relative folder is joined to the list's own folder, not to the process's working folder.
    if (!folder.startsWith('/')) folder = directory_ + "/" + folder;
    file = text.mid(slash + 1);
  }
  // With a folder list or tree attached, the change goes through it, so that its selection moves
  // too; it then calls ChangeDirectory on this list. From here on directory_ may be the new
  // folder.
  if (DirList)
    DirList->SetDirectory(folder);
  else if (Tree)
    Tree->SetDirectory(folder);
  else
    ChangeDirectory(folder);
  if (file.contains('*') || file.contains('?')) {
    Mask = file;
    ReadFileNames();
  } else if (!file.isEmpty()) {
    SelectName(file);
    // The file may exist but be filtered out by the mask. Its own name then becomes the mask, so
    // that the second reading lists it. lstat accepts a link without a target; when the exception
    // is thrown, the folder change made above remains.
    if (ItemIndex < 0) {
      struct stat st {};
      if (::lstat(Native(directory_ + "/" + file).constData(), &st) != 0)
        throw EInOutError(QString("The %1 file does not exist").arg(text).toStdString());
      Mask = file;
      ReadFileNames();
      SelectName(file);
    }
  }
}

void TScFileListBox::DblClick() {
  const QString name = GetSelectedName();
  if (name.isEmpty()) return;
  const QString path = (directory_ == "/" ? QString() : directory_) + "/" + name;
  if (IsFolder(Native(path))) {
    // The trailing slash makes ApplyFilePath take the whole path as a folder, with no file part.
    ApplyFilePath(path + "/");
    return;
  }
  if (!AllowOpen) return;
  if (!OpenUrl(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString()))
    Dialogs().ShowMessageBox(QStringLiteral("Could not open file."), MSGBOX_ICON_INFORMATION, MSGBOX_BUTTONS_OK,
                             kModalOk, QString());
}

// ---- The framed list boxes ----

bool TScFramedListBox::HasFrameProperty(TScFrameControllerPropertyConnection member) const {
  return IsListFrameProperty(member);
}

namespace {

// Fills the list box in its state's colour, paints its frame and leaves the
// painter clipped to and placed at the area inside the frame.
void PaintListBoxBackground(QWidget& widget, QPainter& painter, const TScFramedListBox& box) {
  painter.fillRect(widget.rect(), ToQColor(box.Color()));
  {
    QtCanvas frame(&painter);
    box.PaintFrame(frame, widget.width(), widget.height());
  }
  const int b = TScFramedListBox::kBorder;
  // The clip is set in widget coordinates, before the origin moves. Rows are then painted from
  // 0,0, which is why the mouse code has to subtract the same border.
  painter.setClipRect(b, b, std::max(0, widget.width() - 2 * b), std::max(0, widget.height() - 2 * b));
  painter.translate(b, b);
}

// The vertical scroll bar of a list box widget: inside the frame on the
// right, shown only when the rows don't fit; dragging it moves the top row.
QScrollBar* MakeListScrollBar(QWidget& widget, TScFramedListBox& list) {
  auto* bar = new QScrollBar(Qt::Vertical, &widget);
  // Without focus of its own, the bar leaves the arrow and page keys to the list.
  bar->setFocusPolicy(Qt::NoFocus);
  bar->hide();
  // The function holds references to the widget and the list, so the list must live as long as the
  // widget can receive the bar's signal.
  QObject::connect(bar, &QScrollBar::valueChanged, &widget, [&widget, &list](int value) {
    if (value == list.TopIndex) return;
    list.TopIndex = value;
    widget.update();
  });
  return bar;
}

// Counts whole rows only, so a row cut off at the bottom isn't included. The minimum of 1 matters
// because the column code divides by this number.
int ListVisibleRows(const QWidget& widget, int rowHeight) {
  return std::max(1, (widget.height() - 2 * TScFramedListBox::kBorder) / rowHeight);
}

void SyncListScrollBar(const QWidget& widget, QScrollBar& bar, TScFramedListBox& list, int rows) {
  const int maxTop = list.MaxTopIndex(rows);
  // Clamped first, since fewer rows or a taller widget may have left the old top row beyond the
  // last possible one.
  list.TopIndex = std::clamp(list.TopIndex, 0, maxTop);
  const int b = TScFramedListBox::kBorder;
  const int w = bar.sizeHint().width();
  bar.setGeometry(widget.width() - b - w, b, w, std::max(0, widget.height() - 2 * b));
  // Setting the range and the value would otherwise emit valueChanged and run the scroll handler
  // in the middle of the update.
  const QSignalBlocker block(&bar);
  bar.setRange(0, maxTop);
  bar.setPageStep(rows);
  bar.setValue(list.TopIndex);
  bar.setVisible(maxTop > 0);
}

// The row under a widget position, counting from the top row; -1 above the rows.
int ListRowAt(const QMouseEvent& event, const TScFramedListBox& list, int rowHeight) {
  // The sign is tested before dividing, because -1 / 18 is 0 in C++ and would hit the first row.
  // With a top row of 10 and rows 18 high, y = 40 gives row 12. The result may lie past the last
  // row, so callers check it.
  const int y = static_cast<int>(event.position().y()) - TScFramedListBox::kBorder;
  return y < 0 ? -1 : list.TopIndex + y / rowHeight;
}

}  // namespace

TScFileListBoxWidget::TScFileListBoxWidget(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setFocusPolicy(Qt::StrongFocus);
  scrollBar_ = MakeListScrollBar(*this, list_);
  list_.SetHost(this);
  // Lets the list ask for the current page size when it scrolls a row into view, without knowing
  // the widget.
  list_.PageRows = [this] { return VisibleRows(); };
}

// Detached in the body, while the widget is still whole; list_ is a member and is destroyed
// afterwards.
TScFileListBoxWidget::~TScFileListBoxWidget() { list_.SetHost(nullptr); }

int TScFileListBoxWidget::RowHeight() const { return list_.ItemHeight(fontMetrics().height()); }

int TScFileListBoxWidget::VisibleRows() const { return ListVisibleRows(*this, RowHeight()); }

void TScFileListBoxWidget::SyncScrollBar() {
  if (list_.Columns > 0) {
    // Columns scroll sideways by the wheel and the keys; the top starts a column.
    scrollBar_->hide();
    // Asking for the top row itself moves it to the start of its column: with 5 rows a column, a
    // top of 7 becomes 5.
    list_.MakeVisible(list_.TopIndex, VisibleRows());
    return;
  }
  SyncListScrollBar(*this, *scrollBar_, list_, VisibleRows());
}

void TScFileListBoxWidget::wheelEvent(QWheelEvent* event) {
  const int rows = VisibleRows();
  if (list_.Columns > 0) {
    // A column a step.
    const int shownLast = list_.TopIndex + rows * list_.Columns - 1;
    // Names a row one column beyond the edge and lets MakeVisible scroll to it. With 10 rows, 3
    // columns and the top at 0, the last place shown is 29, the target 39, and the new top 10.
    list_.MakeVisible(event->angleDelta().y() < 0 ? shownLast + rows : std::max(0, list_.TopIndex - rows), rows);
  } else {
    list_.Wheel(event->angleDelta().y() < 0, rows);
  }
  SyncScrollBar();
  update();
  event->accept();
}

// Works out the target row loosely and clamps it at the end. With nothing selected the index is
// -1, so Down starts at row 0. Page keys move by one row less than a page, and Left and Right by a
// whole column.
void TScFileListBoxWidget::keyPressEvent(QKeyEvent* event) {
  const int count = static_cast<int>(list_.Entries().size());
  const int rows = VisibleRows();
  int index = list_.ItemIndex;
  switch (event->key()) {
    case Qt::Key_Down: index = index + 1; break;
    case Qt::Key_Up: index = std::max(0, index - 1); break;
    case Qt::Key_PageDown: index = std::max(0, index) + rows - 1; break;
    case Qt::Key_PageUp: index = std::max(0, index - rows + 1); break;
    case Qt::Key_Home: index = 0; break;
    case Qt::Key_End: index = count - 1; break;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (list_.Columns <= 0) {
        QWidget::keyPressEvent(event);
        return;
      }
      index = event->key() == Qt::Key_Left ? std::max(0, index - rows) : std::min(count - 1, index + rows);
      break;
    default: QWidget::keyPressEvent(event); return;
  }
  // Must come before the clamps: with no entries their upper bound would be -1, below the lower
  // one, which std::clamp doesn't allow.
  if (count == 0) return;
  list_.MakeVisible(std::clamp(index, 0, count - 1), rows);
  list_.SetItemIndex(std::clamp(index, 0, count - 1));
  SyncScrollBar();
  update();
}

void TScFileListBoxWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SyncScrollBar();
}

void TScFileListBoxWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintListBoxBackground(*this, painter, list_);
  const int inner = width() - 2 * TScFramedListBox::kBorder - (scrollBar_->isVisible() ? scrollBar_->width() : 0);
  const int h = RowHeight();
  const int rows = VisibleRows();
  const bool columns = list_.Columns > 0;
  const int w = columns ? inner / list_.Columns : inner;
  const QString dir = list_.Directory();
  const int top = list_.TopIndex;
  const int count = static_cast<int>(list_.Entries().size());
  for (int i = top; i < count; ++i) {
    const int column = columns ? (i - top) / rows : 0;
    const int line = columns ? (i - top) % rows : i - top;
    // Columns end after the last one that fits, even if entries remain. A single column goes on to
    // the bottom edge, so a partly visible row is painted as well.
    if ((columns && column >= list_.Columns) || (!columns && line * h >= height())) break;
    const TScFileInfo& e = list_.Entries()[static_cast<size_t>(i)];
    const int left = column * w;
    const int y = line * h;
    const QRect row(left, y, w, h);
    if (i == list_.ItemIndex) painter.fillRect(row, palette().highlight());
    int x = left + 2;
    if (list_.ShowGlyphs) {
      // The folder controls' pictures (the named icon theme's, else the built-in ones).
      TScSystemImageList& images = GetSystemImageList(0);
      const int index = GetPathIconIndex(dir + "/" + QFile::decodeName(e.FileName), SHGFI_SMALLICON);
      if (const Bitmap* picture = images.Picture(index))
        painter.drawImage(left + 4, y + (h - 16) / 2, picture->Image());
      x = left + 26;
    }
    painter.setPen(i == list_.ItemIndex ? palette().highlightedText().color() : Qt::black);
    // The width is what remains of the column after the picture, so a long name doesn't run into
    // the next column.
    painter.drawText(QRect(x, y, left + w - x, h), Qt::AlignVCenter | Qt::AlignLeft, QFile::decodeName(e.FileName));
  }
}

void TScFileListBoxWidget::mousePressEvent(QMouseEvent* event) {
  const int b = TScFramedListBox::kBorder;
  // Must agree with the column width in paintEvent. The scroll bar can be left out here because it
  // is hidden when columns are shown.
  const int columnWidth = list_.Columns > 0 ? (width() - 2 * b) / list_.Columns : 0;
  const int index = list_.IndexAt(static_cast<int>(event->position().x()) - b,
                                  static_cast<int>(event->position().y()) - b, RowHeight(), VisibleRows(), columnWidth);
  // A click below the last entry clears the selection.
  list_.SetItemIndex(index < static_cast<int>(list_.Entries().size()) ? index : -1);
  update();
}

void TScFileListBoxWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends this event in place of the second press, so the row is selected here before DblClick
  // acts on it. On empty space that clears the selection and DblClick does nothing.
  mousePressEvent(event);
  list_.DblClick();
  update();
}

void TScFileListBoxWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  list_.Enter();
}

void TScFileListBoxWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  list_.Exit();
}

void TScFileListBoxWidget::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  list_.MouseEnter();
}

void TScFileListBoxWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  list_.MouseLeave();
}

void TScFileListBoxWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // isEnabled() also reflects a disabled parent, so the list's state follows the whole chain and
  // not only this widget's own setting.
  if (event->type() == QEvent::EnabledChange) list_.SetEnabled(isEnabled());
}

void TScFramedListBox::Wheel(bool down, int rows) {
  if (down) {
    TopIndex = std::min(TopIndex + kScWheelScrollLines, MaxTopIndex(rows));
  } else if (TopIndex - kScWheelScrollLines >= 0) {
    TopIndex -= kScWheelScrollLines;
  }
}

// Scrolls no further than needed: with 10 rows and the top at 0, index 12 moves the top to 3. A
// negative index, meaning no selection, leaves the position alone.
void TScFramedListBox::MakeVisible(int index, int rows) {
  if (index < 0) return;
  rows = std::max(1, rows);
  if (index < TopIndex) TopIndex = index;
  if (index >= TopIndex + rows) TopIndex = index - rows + 1;
  TopIndex = std::clamp(TopIndex, 0, MaxTopIndex(rows));
}

// With columns, whole columns are scrolled and the top stays a multiple of rows. For 46 entries,
// 10 rows and 3 columns, index 45 lies in column 4, so the first column becomes 2 and the top 20.
void TScFileListBox::MakeVisible(int index, int rows) {
  if (Columns <= 0) {
    TScFramedListBox::MakeVisible(index, rows);
    return;
  }
  if (index < 0) return;
  rows = std::max(1, rows);
  const int column = index / rows;
  int first = TopIndex / rows;
  if (column < first) first = column;
  if (column >= first + Columns) first = column - Columns + 1;
  const int lastColumn = std::max(0, RowCount() - 1) / rows;
  // The last possible first column is the one that puts the final entry's column at the right
  // edge.
  TopIndex = std::clamp(first, 0, std::max(0, lastColumn - Columns + 1)) * rows;
}

// Maps a point inside the frame to an entry. With 10 rows, columns 100 wide and a top of 20, x =
// 250 in row 3 gives 20 + 2 * 10 + 3 = 43. The result can exceed the number of entries, which the
// caller has to check.
int TScFileListBox::IndexAt(int x, int y, int rowHeight, int rows, int colWidth) const {
  if (x < 0 || y < 0 || rowHeight <= 0) return -1;
  const int row = y / rowHeight;
  if (Columns <= 0) return TopIndex + row;
  // The strip below the last full row belongs to no entry; without this test it would hit the top
  // of the next column.
  if (row >= rows || colWidth <= 0 || x / colWidth >= Columns) return -1;
  return TopIndex + x / colWidth * rows + row;
}

int TScFileListBox::ItemHeight(int textMetricHeight) const {
  const int h = textMetricHeight - 1;
  // The minimum of 18 leaves room for the 16-pixel pictures when the font is small.
  return ShowGlyphs ? std::max(18, h) : h;
}

// ---- TScDirectoryListBox ----

void TScDirectoryListBox::SetDirectory(const QString& folder) {
  // The argument may refer to text inside items_, as when a row is double-clicked, and BuildList
  // clears those items. It is turned into a path of its own here and must not be read after
  // BuildList.
  QByteArray path = CleanPath(Native(folder));
  // Unlike the tree, this list throws nothing for a relative or missing folder: it falls back to
  // the root or to the nearest folder that exists.
  if (path.isEmpty()) path = "/";
  // Climb to an existing folder; "/" always ends the climb.
  while (path != "/" && !IsFolder(path)) {
    const qsizetype slash = path.lastIndexOf('/');
    path = slash > 0 ? path.left(slash) : QByteArray("/");
  }
  directory_ = QFile::decodeName(path);
  BuildList();
  if (fileList_) fileList_->ChangeDirectory(directory_);
  UpdateDirLabel();
}

void TScDirectoryListBox::SetFileList(TScFileListBox* list) {
  // The back link is cleared only if it still points here, as another folder list may have taken
  // over the file list since.
  if (fileList_ && fileList_->DirList == this) fileList_->DirList = nullptr;
  fileList_ = list;
  if (fileList_) {
    fileList_->DirList = this;
    if (!directory_.isEmpty()) fileList_->ChangeDirectory(directory_);
  }
}

void TScDirectoryListBox::SetDirLabel(QLabel* label) {
  dirLabel_ = label;
  UpdateDirLabel();
}

void TScDirectoryListBox::UpdateDirLabel() {
  if (!dirLabel_) return;
  const QFontMetrics metrics(dirLabel_->font());
  const int width = dirLabel_->width() > 0 ? dirLabel_->width() : 200;
  dirLabel_->setText(CompactPathToWidth(
      directory_, [&](const QString& t) { return metrics.horizontalAdvance(t); }, width));
}

void TScDirectoryListBox::SetShowLongNames(bool value) {
  if (showLongNames_ == value) return;
  showLongNames_ = value;
  BuildList();
  UpdateDirLabel();
}

// Rows for the path come first, then the sub-folders. /home/docs gives "/", "home" and "docs"
// marked as current levels, followed by what docs contains. CurrentIndex and Indent rely on this
// order.
void TScDirectoryListBox::BuildList() {
  items_.clear();
  const QByteArray path = Native(directory_);
  items_.push_back({QStringLiteral("/"), QStringLiteral("/"), true});
  QByteArray so_far;
  for (const QByteArray& part : path.split('/')) {
    if (part.isEmpty()) continue;
    so_far += "/" + part;
    items_.push_back({QFile::decodeName(part), QFile::decodeName(so_far), true});
  }
  std::vector<QByteArray> subs;
  // A folder that can't be read leaves just the rows of its path, through which the user can still
  // go back up.
  if (DIR* dir = ::opendir(path.constData())) {
    while (dirent* e = ::readdir(dir)) {
      const QByteArray name(e->d_name);
      if (name == "." || name == ".." || name.startsWith('.')) continue;
      if (IsFolder(WithSlash(path) + name)) subs.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(subs.begin(), subs.end(), [](const QByteArray& a, const QByteArray& b) { return CompareNoCase(a, b) < 0; });
  for (const QByteArray& s : subs)
    items_.push_back({QFile::decodeName(s), QFile::decodeName(WithSlash(path) + s), false});
  // The folder shown is the last of the path's rows: a deep path keeps it in view.
  TopIndex = 0;
  MakeVisible(CurrentIndex(), PageRows());
  Invalidate();
}

// Counts the leading run of path rows, whose last one is the folder shown. Before the first
// BuildList there are no rows and the result is -1.
int TScDirectoryListBox::CurrentIndex() const {
  int index = -1;
  for (size_t i = 0; i < items_.size() && items_[i].currentLevel; ++i) index = static_cast<int>(i);
  return index;
}

// Steps 4 pixels a level: in /home/docs the path rows start at 2, 6 and 10, and the sub-folders at
// 14, one step further. The root is counted as no level, although its path is a slash, so its
// sub-folders start at 6.
int TScDirectoryListBox::Indent(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return 0;
  if (items_[static_cast<size_t>(index)].currentLevel) return index * 4 + 2;
  const int slashes = directory_ == "/" ? 0 : static_cast<int>(directory_.count('/'));
  return slashes * 4 + 6;
}

TScDirectoryListBoxWidget::TScDirectoryListBoxWidget(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  setFocusPolicy(Qt::StrongFocus);
  scrollBar_ = MakeListScrollBar(*this, list_);
  list_.SetHost(this);
  list_.PageRows = [this] { return VisibleRows(); };
}

TScDirectoryListBoxWidget::~TScDirectoryListBoxWidget() { list_.SetHost(nullptr); }

int TScDirectoryListBoxWidget::VisibleRows() const { return ListVisibleRows(*this, RowHeight()); }

// The bar depends on the number of rows, the widget's height and the top row, so it is brought in
// line before each repaint asked for here.
void TScDirectoryListBoxWidget::Invalidate() {
  SyncListScrollBar(*this, *scrollBar_, list_, VisibleRows());
  update();
}

void TScDirectoryListBoxWidget::wheelEvent(QWheelEvent* event) {
  list_.Wheel(event->angleDelta().y() < 0, VisibleRows());
  Invalidate();
  event->accept();
}

void TScDirectoryListBoxWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Invalidate();
}

void TScDirectoryListBoxWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintListBoxBackground(*this, painter, list_);
  const Bitmap* folderPicture =
      GetSystemImageList(0).Picture(GetSystemImageList(0).IndexOf({"folder"}, TScShellPicture::Folder));
  const int h = RowHeight();
  const auto& items = list_.Items();
  const int top = list_.TopIndex;
  const int w = width() - (scrollBar_->isVisible() ? scrollBar_->width() : 0);
  for (int i = top; i < static_cast<int>(items.size()) && (i - top) * h < height(); ++i) {
    const int indent = list_.Indent(i);
    const int y = (i - top) * h;
    if (folderPicture) painter.drawImage(indent, y + (h - 16) / 2, folderPicture->Image());
    const bool current = items[static_cast<size_t>(i)].path == list_.Directory();
    // Starts right of the picture, which therefore keeps its own background in the highlighted
    // row.
    if (current) painter.fillRect(QRect(indent + 18, y, w, h), palette().highlight());
    painter.setPen(current ? palette().highlightedText().color() : Qt::black);
    painter.drawText(QRect(indent + 20, y, w - indent - 20, h), Qt::AlignVCenter | Qt::AlignLeft,
                     items[static_cast<size_t>(i)].text);
  }
}

void TScDirectoryListBoxWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  const int index = ListRowAt(*event, list_, RowHeight());
  if (index < 0 || index >= static_cast<int>(list_.Items().size())) return;
  list_.SetDirectory(list_.Items()[static_cast<size_t>(index)].path);
  Invalidate();
  // Sent for a double click on a row, even if it names the folder already shown. A folder set from
  // code through the list doesn't pass here.
  Fire(OnChange, this);
}

void TScDirectoryListBoxWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  list_.Enter();
}

void TScDirectoryListBoxWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  list_.Exit();
}

void TScDirectoryListBoxWidget::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  list_.MouseEnter();
}

void TScDirectoryListBoxWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  list_.MouseLeave();
}

void TScDirectoryListBoxWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) list_.SetEnabled(isEnabled());
}

// ---- TScDriveComboBox ----

void TScDriveComboBox::BuildList() {
  items_.clear();
  drives_.clear();
  for (const MountEntry& m : ReadMounts()) {
    const TDriveType type = DriveTypeOf(m.kind);
    if (type == TDriveType::dtUnknown || type == TDriveType::dtNoDrive || !DriveTypes.count(type)) continue;
    const QString point = QFile::decodeName(m.mountPoint);
    items_ << (m.kind == DriveKind::Removable ? point : DriveCaption(m).trimmed());
    drives_.push_back(m);
  }
}

// ---- TScDriveComboBoxWidget ----

TScDriveComboBoxWidget::TScDriveComboBoxWidget(QWidget* parent, const QString& name)
    : TScComboWidgetOf<TScDriveComboState>(parent, name) {
  State().OnDriveChosen = [this] { DriveChosen(); };
  images_ = new ImageList(this, QStringLiteral("DriveImages"), 16, 16);
  // The drive pictures of the folder controls, and a network drive not connected.
  for (TScShellPicture kind :
       {TScShellPicture::RemovableDrive, TScShellPicture::FixedDrive, TScShellPicture::OpticalDrive,
        TScShellPicture::NetworkDrive, TScShellPicture::RamDrive, TScShellPicture::NetworkDriveOffline})
    images_->Add(QPixmap::fromImage(DrawShellPicture(kind, 16).Image()));
  State().SetImages(images_);
  BuildList();
}

int TScDriveComboBoxWidget::ImageIndexOf(DriveKind kind) {
  switch (kind) {
    case DriveKind::Removable: return 0;
    case DriveKind::Fixed: return 1;
    case DriveKind::Optical: return 2;
    case DriveKind::Network: return 3;
    case DriveKind::Ram: return 4;
    case DriveKind::None: break;
  }
  return -1;
}

void TScDriveComboBoxWidget::BuildList() {
  drives_.BuildList();
  State().ClearItems();
  // Rows are added in the order of the drives, which lets Drive use the selected row's number as
  // an index into them.
  for (size_t i = 0; i < drives_.Drives().size(); ++i)
    State().AddItem(drives_.Items()[static_cast<qsizetype>(i)].toStdString(),
                    IsNetDriveConnected(drives_.Drives()[i]) ? ImageIndexOf(drives_.Drives()[i].kind) : 5, 0);
}

// The mount point must match exactly, so "/mnt/usb/" doesn't find "/mnt/usb". An unknown one
// returns false and leaves the selection alone.
bool TScDriveComboBoxWidget::SetDrive(const QString& mountPoint) {
  for (size_t i = 0; i < drives_.Drives().size(); ++i)
    if (QFile::decodeName(drives_.Drives()[i].mountPoint) == mountPoint) {
      State().SetItemIndex(static_cast<int>(i));
      DriveChosen();
      return true;
    }
  return false;
}

void TScDriveComboBoxWidget::DriveChosen() {
  const QString drive = Drive();
  if (DirList && !drive.isEmpty()) DirList->SetDirectory(drive);
}

// Empty when no row is selected or the row has no drive behind it; DriveChosen then leaves the
// folder list where it is.
QString TScDriveComboBoxWidget::Drive() {
  const int index = State().ItemIndex();
  if (index < 0 || index >= static_cast<int>(drives_.Drives().size())) return {};
  return QFile::decodeName(drives_.Drives()[static_cast<size_t>(index)].mountPoint);
}

}  // namespace vandrel
