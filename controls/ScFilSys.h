#pragma once

// The file-system controls: the directory tree (one top node per drive, the
// folders below read when opened), the file list box, the directory list box
// and the drive combo box. "Drives" are the mounted file systems of kept
// kinds (MountTable.h). No control changes the process's working folder.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "controls/ScComboBoxWidget.h"
#include "controls/ScImageComboBox.h"
#include "controls/ScTreeView.h"
#include "controls/ScTreeViewWidget.h"
#include "platform/os/MountTable.h"

class QLabel;
class QLineEdit;
class QScrollBar;

namespace vandrel {

class TScDirectoryListBox;
class TScFileListBox;

// The framework's drive types; a drive of a kind not in a control's set is not shown.
enum class TDriveType { dtUnknown, dtNoDrive, dtFloppy, dtFixed, dtNetwork, dtCDROM, dtRAM };
using TDriveTypes = std::set<TDriveType>;
TDriveType DriveTypeOf(DriveKind kind);
// The drives of a set of types, "/" first.
std::vector<MountEntry> AvailableDrives(const TDriveTypes& types);

// How a network drive's node is captioned: label + " on 'server' (" mount
// point ")", the remote source + " (" mount point ")", or label + " ("
// mount point ")". Other drives are always label + " (" mount point ")".
enum class TNetworkVolumeFormat { nvfExplorer, nvfUNC, nvfVolumeOnly };
// A drive's caption. A network drive's label is its volume label or, as a
// remote file system has none, the last part of its remote path.
QString DriveDisplayText(const MountEntry& drive, TNetworkVolumeFormat format);

// A path that names no folder ("The %s directory does not exist").
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What each folder node carries.
struct TFolderInfo {
  QByteArray FolderPath;  // always ends with "/"
  bool ChildrenLoaded = false;
};

class TScDirectoryTree : public TScCustomTreeView {
 public:
  TScDirectoryTree();
  ~TScDirectoryTree() override;

  // Builds the drive nodes (the widget calls it when its window exists).
  void BuildDriveNodes();
  // Drives that came or went since the last build.
  void RefreshDriveNodes();
  // The selected folder: a drive root as "/" (or its mount point), a folder
  // without its final "/"; empty with no folder selected.
  QString GetDirectory() const;
  // Selects a folder: the deepest existing one of the path. A path none of
  // whose prefixes exists raises EInOutError; the tree stays as it was.
  void SetDirectory(const QString& path);
  // The mount point of the selected folder's drive (its top node).
  QString GetDrive() const;
  TFolderInfo* Info(const TTreeNode* node) const;
  QString GetNodePath(const TTreeNode* node) const;
  TTreeNode* FindNodeByPath(const QByteArray& path) const;

  const TDriveTypes& DriveTypes() const { return driveTypes_; }
  void SetDriveTypes(const TDriveTypes& types);
  bool ShowHiddenDirs() const { return showHidden_; }
  void SetShowHiddenDirs(bool value);
  TNetworkVolumeFormat NetworkVolumeFormat() const { return networkVolumeFormat_; }
  void SetNetworkVolumeFormat(TNetworkVolumeFormat value);
  void Rebuild();

  void SetFileList(TScFileListBox* list);
  TScFileListBox* FileList() const { return fileList_; }
  // The label kept equal to the selected folder (shortened to its width).
  void SetDirLabel(QLabel* label);
  void UpdateDirLabel();

  // Renaming: drive nodes cannot be renamed; a name with any of \ / : * ? " < > |
  // (or "." and "..") is refused with the message naming those characters.
  bool NodeEditing(TTreeNode* node) const;
  bool NodeEdited(TTreeNode* node, const QString& text);
  static QString InvalidNameMessage();

  NotifyEvent OnDriveChange;
  // The list box shown by a double click is not ours to open; the tree only reports.

  // Reads one level and probes the next (public for the widget's expand box).
  void LoadChildren(TTreeNode* node);
  void ProbeForSubfolders(TTreeNode* node);

 protected:
  bool CanExpand(TTreeNode* node) override;
  void Change(TTreeNode* node) override;

 private:
  TTreeNode* AddDriveNode(const MountEntry& drive, TTreeNode* before);
  void AttachFolderInfo(TTreeNode* node, const QByteArray& path);
  std::vector<QByteArray> SubfolderNames(const QByteArray& path, bool firstOnly) const;

  std::unordered_map<const TTreeNode*, std::unique_ptr<TFolderInfo>> info_;
  TDriveTypes driveTypes_{TDriveType::dtUnknown, TDriveType::dtFloppy, TDriveType::dtFixed,
                          TDriveType::dtNetwork, TDriveType::dtCDROM,  TDriveType::dtRAM};
  std::vector<QByteArray> drives_;  // mount points shown
  bool showHidden_ = false;
  TNetworkVolumeFormat networkVolumeFormat_ = TNetworkVolumeFormat::nvfExplorer;
  bool rebuilding_ = false;
  QString lastDrive_;
  TScFileListBox* fileList_ = nullptr;
  QLabel* dirLabel_ = nullptr;
};

// The directory tree's widget (label editing with F2 once ReadOnly is off).
// Drives that come and go: the mount table's change notice rebuilds the drive
// nodes. Each node shows the system's picture of its drive or folder (the
// open folder's for the selected one).
class TScDirectoryTreeWidget : public TScTreeView {
 public:
  TScDirectoryTreeWidget(QWidget* parent, const QString& name);
  ~TScDirectoryTreeWidget() override;
  TScDirectoryTree& Tree() { return static_cast<TScDirectoryTree&>(State()); }

 private:
  const Bitmap* PictureOf(const TTreeNode* node);

  int mountFd_ = -1;
  // The drives' pictures by mount point: the mount table is read once a drive.
  std::map<QByteArray, int> drivePictures_;
};

// ---- The file list box ----

enum TFileAttr : std::uint32_t {
  ftReadOnly = 1,
  ftHidden = 2,
  ftSystem = 4,
  ftVolumeID = 8,
  ftDirectory = 16,
  ftArchive = 32,
  ftNormal = 128
};

struct TScFileInfo {
  QByteArray FileName;
  std::uint32_t Attributes = 0;
  std::int64_t FileSize = 0;
  bool IsFolder = false;
};

// The frame and colour rules of the file-system list boxes: the shared state
// colours and frame, without the read-only and flat-button members (a list
// box has neither) and without a notification filter.
class TScFramedListBox : public TScStateColoredControl {
 public:
  // The frame's width on every side, custom or the sunken border.
  static constexpr int kBorder = 2;
  bool HasFrameProperty(TScFrameControllerPropertyConnection member) const override;
  bool HasFrameControllerNotifications() const override { return false; }
  // The first row shown; rows: how many fit.
  int TopIndex = 0;
  // How many whole rows the widget shows (the widget answers), so that a
  // name chosen in code can be brought into view.
  std::function<int()> PageRows = [] { return 1; };
  virtual int RowCount() const { return 0; }
  int MaxTopIndex(int rows) const { return std::max(0, RowCount() - std::max(1, rows)); }
  // One wheel step of the system's wheel lines; upwards the list stays put
  // when fewer lines than a step remain above.
  void Wheel(bool down, int rows);
  // Brings the row at index into view.
  void MakeVisible(int index, int rows);
};

class TScFileListBox : public TScFramedListBox {
 public:
  // The folder listed (no final "/", except "/").
  QString Directory() const { return directory_; }
  void SetDirectory(const QString& folder);
  // Patterns joined by ";" (case-sensitive, as the file system is).
  QString Mask = QStringLiteral("*");
  std::uint32_t FileType = ftNormal;
  bool ShowGlyphs = true;
  // Reads the folder: every name once, folders first, each group by name ignoring case.
  void ReadFileNames();
  // Moves to a folder when it differs; the process's working folder is never touched.
  void ChangeDirectory(const QString& folder);
  // A typed path: the folder part changes the folder, a pattern becomes the
  // mask, a plain name is selected; a missing file raises EInOutError
  // "The %s file does not exist".
  void ApplyFilePath(const QString& text);
  QString GetSelectedName() const;
  void SelectName(const QString& name);
  int ItemIndex = -1;
  // A row chosen by the user (a click, a key): Change when it differs.
  void SetItemIndex(int index);
  // The folder and the chosen name joined; the folder alone without one.
  QString GetFilePath() const;
  // Names are always the long ones here: the long path is the full path of
  // GetFilePath with each link resolved where it exists, the short path is
  // GetFilePath itself.
  QString GetLongFilePath() const;
  QString GetShortFilePath() const { return GetFilePath(); }
  // Above 0: the names run down in columns, this many across the width, and
  // the list scrolls a column at a time (the first name shown starts one).
  int Columns = 0;
  // Brings the name at index into view, by rows or, with Columns, by columns.
  void MakeVisible(int index, int rows);
  // The name at a point inside the frame (rows tall, columns colWidth wide), -1 none.
  int IndexAt(int x, int y, int rowHeight, int rows, int colWidth) const;
  // Kept for stored forms: every name is its long name; setting it reads the names again.
  bool ShowLongNames() const { return showLongNames_; }
  void SetShowLongNames(bool value);
  // An edit kept showing the chosen name, or the mask while none is chosen.
  QLineEdit* FileEdit = nullptr;
  // The directory list box that lists into this box (it moves the folder).
  TScDirectoryListBox* DirList = nullptr;
  // A double click: a folder is entered; a file is opened with its program
  // (AllowOpen only) through the URL opener, "Could not open file." when that fails.
  bool AllowOpen = false;
  void DblClick();
  const std::vector<TScFileInfo>& Entries() const { return entries_; }
  int RowCount() const override { return static_cast<int>(entries_.size()); }
  QStringList Items() const;
  // The font's text height minus one; never below 18 with glyphs.
  int ItemHeight(int textMetricHeight) const;
  TScDirectoryTree* Tree = nullptr;
  NotifyEvent OnChange;
  // The names or the choice changed: the edit follows, OnChange fires.
  void Change();

 protected:
  // The frame is left alone while the names are read.
  void RepaintFrame() override {
    if (!reading_) Invalidate();
  }

 private:
  QString directory_;
  std::vector<TScFileInfo> entries_;
  bool reading_ = false;
  bool showLongNames_ = true;
};

// The file list box's widget: the names with folders first, a double click acts.
class TScFileListBoxWidget : public QWidget, private TScControlHost {
 public:
  TScFileListBoxWidget(QWidget* parent, const QString& name);
  ~TScFileListBoxWidget() override;
  TScFileListBox& List() { return list_; }
  int RowHeight() const;
  // How many whole rows fit inside the frame.
  int VisibleRows() const;
  QScrollBar* VerticalScrollBar() const { return scrollBar_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Invalidate() override {
    SyncScrollBar();
    update();
  }
  // Shows the scroll bar when the rows don't fit and sets its range and position.
  void SyncScrollBar();
  TScFileListBox list_;
  QScrollBar* scrollBar_ = nullptr;
};

// ---- The directory list box ----

class TScDirectoryListBox : public TScFramedListBox {
 public:
  QString Directory() const { return directory_; }
  // Climbs to the nearest existing folder (at the latest "/"); the linked
  // file list box and label follow.
  void SetDirectory(const QString& folder);
  // The file list box this box lists into, and the label kept showing the
  // folder (shortened to its width).
  TScFileListBox* FileList() const { return fileList_; }
  void SetFileList(TScFileListBox* list);
  void SetDirLabel(QLabel* label);
  void UpdateDirLabel();
  // Kept for stored forms: every name is its long name; setting it lists again.
  bool ShowLongNames() const { return showLongNames_; }
  void SetShowLongNames(bool value);
  struct Item {
    QString text;
    QString path;
    bool currentLevel = false;  // the path's own folders (open), else a sub-folder
  };
  const std::vector<Item>& Items() const { return items_; }
  int RowCount() const override { return static_cast<int>(items_.size()); }
  // The row of the folder shown: the last of the path's own folders.
  int CurrentIndex() const;
  // The indent of an item: its index x 4 + 2, sub-folders (number of "/" in
  // the folder) x 4 + 6.
  int Indent(int index) const;

 private:
  void BuildList();
  QString directory_;
  std::vector<Item> items_;
  TScFileListBox* fileList_ = nullptr;
  QLabel* dirLabel_ = nullptr;
  bool showLongNames_ = true;
};

// The directory list box's widget: the path's folders open, then the
// sub-folders one step deeper; a double click moves to the folder.
class TScDirectoryListBoxWidget : public QWidget, private TScControlHost {
 public:
  TScDirectoryListBoxWidget(QWidget* parent, const QString& name);
  ~TScDirectoryListBoxWidget() override;
  TScDirectoryListBox& List() { return list_; }
  int RowHeight() const { return std::max(16, fontMetrics().height() + 2); }
  // How many whole rows fit inside the frame.
  int VisibleRows() const;
  QScrollBar* VerticalScrollBar() const { return scrollBar_; }
  NotifyEvent OnChange;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Invalidate() override;
  TScDirectoryListBox list_;
  QScrollBar* scrollBar_ = nullptr;
};

// ---- The drive combo box ----

class TScDriveComboBox {
 public:
  TDriveTypes DriveTypes{TDriveType::dtFloppy, TDriveType::dtFixed, TDriveType::dtNetwork, TDriveType::dtCDROM,
                         TDriveType::dtRAM};
  // The items: each drive as its mount point and label; a removable one as
  // its mount point alone (its medium is not read).
  void BuildList();
  const QStringList& Items() const { return items_; }
  const std::vector<MountEntry>& Drives() const { return drives_; }

 private:
  QStringList items_;
  std::vector<MountEntry> drives_;
};

// The drive combo box's state: the image combo box, telling its widget
// first when the user chose a drive.
class TScDriveComboState : public TScCustomImageComboBox {
 public:
  std::function<void()> OnDriveChosen;
  void Change() override {
    if (OnDriveChosen) OnDriveChosen();
    TScCustomImageComboBox::Change();
  }
};

// The drive combo box's widget: the image combo box over the drives, a
// picture per kind (removable, fixed, optical, network, RAM).
class TScDriveComboBoxWidget : public TScComboWidgetOf<TScDriveComboState> {
 public:
  TScDriveComboBoxWidget(QWidget* parent, const QString& name);
  TScDriveComboBox& Drives() { return drives_; }
  // Fills the items from the drives of DriveTypes.
  void BuildList();
  // The mount point of the chosen drive, empty for none.
  QString Drive();
  // Chooses the drive mounted at a mount point; false when none is listed.
  bool SetDrive(const QString& mountPoint);
  static int ImageIndexOf(DriveKind kind);
  // The directory list box that moves to the root of each drive chosen.
  TScDirectoryListBox* DirList = nullptr;

 private:
  void DriveChosen();
  TScDriveComboBox drives_;
  ImageList* images_ = nullptr;
};

}  // namespace vandrel
