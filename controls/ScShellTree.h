#pragma once

// TScCustomShellTree: the folders of our shell name space below a base folder
// as a styled tree view, filled lazily, following the file system through
// the change thread and the mount table.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

#include "controls/ScShellCtrls.h"
#include "controls/ScShellMenu.h"
#include "controls/ScTimer.h"
#include "controls/ScTreeView.h"

class QMimeData;
class QSocketNotifier;

namespace vandrel {

class TChangeHandlerThread;
class TScCustomShellList;
class TScCustomShellTree;
class TScShellComboLinks;

// What each node the tree makes carries (its Data).
class TScShellTreeData {
 public:
  TScShellTreeData(TScCustomShellTree& owner, TScShellTreeData* parent, const IdList& idList);
  TScShellTreeData* Parent() const { return parent_; }
  const IdList& RelIdList() const { return rel_; }
  // The node's absolute list (cached).
  const IdList& GetAbsIdList();
  // The node's own folder, bound on first use; nullptr when it cannot be.
  ShellFolder* GetFolder();
  // The folder holding the node (a root's is bound from its own list).
  ShellFolder* GetParentFolder();
  bool CanRename();
  // The folder the node browses (a folder shortcut's target) as its text
  // and as its bytes, and the node's own item (the shortcut itself).
  QString GetPathName() { return IdListToFolderPath(GetAbsIdList()); }
  QByteArray FolderNativePath() { return IdListToFolderNativePath(GetAbsIdList()); }
  QByteArray NativePath() { return IdListToNativePath(GetAbsIdList()); }
  void SetRelIdList(const IdList& list);
  // Drops the cached list and folder (a renamed ancestor).
  void ResetCache();

 private:
  TScCustomShellTree& owner_;
  TScShellTreeData* parent_;
  IdList rel_;
  IdList abs_;
  std::unique_ptr<ShellFolder> folder_;
  std::unique_ptr<ShellFolder> parentFolder_;
};

// Options (bit = ordinal).
enum TScShellTreeOption : std::uint32_t {
  stoAutoFill = 1u << 0,
  stoVirtualFolders = 1u << 1,
  stoDesignInteractive = 1u << 2,
  stoDefaultKeyHandling = 1u << 3,
  stoContextMenus = 1u << 4,
  stoDynamicRefresh = 1u << 5,
  stoIncludeNonFolders = 1u << 6,
  stoOleDrag = 1u << 7,
  stoOleDrop = 1u << 8,
  stoShowHidden = 1u << 9,
};
inline constexpr std::uint32_t kScShellTreeDefaultOptions = 955;

using TScShAddItemEvent = std::function<void(const ShellFolder& parent, const IdList& parentAbs, const IdList& rel,
                                             std::uint32_t attributes, bool& allowAdd)>;

class TScCustomShellTree : public TScCustomTreeView {
 public:
  TScCustomShellTree();
  ~TScCustomShellTree() override;

  TScShellLocator& BaseFolder() { return baseFolder_; }
  void SetBaseFolder(const TScShellLocator& locator) { baseFolder_.Assign(&locator); }
  TScShellLocator& SelectedFolder() { return selectedFolder_; }
  void SetSelectedFolder(const TScShellLocator& locator);
  std::uint32_t Options() const { return options_; }
  void SetOptions(std::uint32_t options);
  // A linked shell list shows the selected folder; its browsing moves the tree.
  TScCustomShellList* ShellList() const { return shellList_; }
  void SetShellList(TScCustomShellList* list);
  // A linked shell combo box shows the selected folder too (set by the combo).
  TScShellComboLinks* LinkedCombo() const { return linkedCombo_; }
  void SetLinkedCombo(TScShellComboLinks* combo) { linkedCombo_ = combo; }
  bool ReadOnly = false;

  void FillTree();
  void RefreshTree();
  void SelectIdList(const IdList& absIdList);
  QString GetSelectedPathName();
  void GoUp(int levels);
  TScShellTreeData* GetShellData(const TTreeNode* node) const;
  bool IsShellNode(const TTreeNode* node) const { return GetShellData(node) != nullptr; }
  TTreeNode* GetFirstShellRoot() const;
  TTreeNode* FindChildNode(TTreeNode* node, const IdList& rel) const;
  void SortChildren(TTreeNode* node);
  void FlushPendingChange(bool notifyLinked);

  // ---- Dragging over the tree ----
  // The system's hover rectangle and time.
  static constexpr int kHoverWidth = 2;
  static constexpr int kHoverHeight = 2;
  static constexpr int kHoverTimeMs = 400;
  // A drag entered at a client point (the clock in milliseconds).
  void DragEnteredAt(Point client, std::int64_t nowMs);
  // A drag over a client point: near the top or bottom edge the tree scrolls
  // a row (at most every 100 ms); resting within the hover rectangle for the
  // hover time over a folder whose sub-folders were not read yet opens it.
  void DragAutoScrollExpand(Point client, std::int64_t nowMs);

  // ---- Editing and commands ----
  bool CanEdit(TTreeNode* node);
  // The name the editor starts with.
  QString EditingName(TTreeNode* node);
  // Ends an edit with the new name (blanks trimmed); a refused name keeps the
  // old one and shows why. True when renamed.
  bool Edit(TTreeNode* node, const QString& text);
  // A new folder in the selected one, then its name is edited.
  bool CreateFolder();
  // Moves the node's item to the trash after a confirmation naming it.
  bool DeleteItem(TTreeNode* node);
  // A verb of the node's menu ("open", "copy", "cut", "paste", "delete",
  // ...), then a refresh; S_FALSE for a root or a node without shell data.
  int InvokeNodeVerb(TTreeNode* node, const QString& verb);
  // The node's menu at a client position, shown by the widget; the chosen
  // command comes back to RunShellMenuCommand.
  void ShowShellContextMenu(TTreeNode* node, Point pos);
  void RunShellMenuCommand(TTreeNode* node, TScShellContextMenu& menu, int command);
  // Send To entry index (of SendToList) with the node's folder.
  void SendToItem(TTreeNode* node, int index);
  // A network drive that did not answer when its node was made: shown
  // ghosted with the not-connected picture, never opened or watched.
  bool IsOffline(const TTreeNode* node) const { return offline_.count(node) > 0; }
  // Whether a node is still in the tree (a menu may outlive it).
  bool HasNode(const TTreeNode* node) const;
  // The default keys; true when the key was one of them.
  bool ShellKeyDown(int qtKey, Qt::KeyboardModifiers modifiers);
  // Copy, cut and paste through the clipboard (file URIs).
  bool CopyToClipboard(TTreeNode* node, bool cut);
  bool PasteInto(TTreeNode* node);
  // Drag data of a node (text/uri-list and our own block); nullptr for a root.
  QMimeData* MakeDragData(TTreeNode* node);
  // A drop on a node's folder: copy, move or link; existing names refused.
  bool DropOn(TTreeNode* node, const QMimeData& data, TScDropKind kind);
  // The same for paths taken from a drop earlier (a drop menu's answer), then a refresh.
  bool DropPathsOn(const QByteArray& folder, const std::vector<QByteArray>& paths, TScDropKind kind);

  // ---- Change watching ----
  // The change thread's notice for a watched folder; restarts the refresh timer.
  void ChangeNotified(int slot);
  // The mount table changed: drives come and go.
  void MountsChanged();
  TChangeHandlerThread* ChangeThread() const { return changeThread_.get(); }
  TScTimer& ChangeTimer() { return timer_; }
  void ChangeTimerFired();
  // Marks the next notice as our own doing (a rename, a new folder).
  void IgnoreNextChange() { ignoreNextChange_ = true; }
  bool Busy = false;
  // The end of a drag from the tree: no longer busy, and a refresh that waited runs now.
  void EndDrag();

  // Events.
  TScShAddItemEvent OnAddItem;
  std::function<void(TTreeNode*)> OnInsertItem;
  // Before a node with shell data goes.
  std::function<void(QObject*, TTreeNode*, TScShellTreeData*)> OnDeleteItem;
  std::function<void()> OnFillStart;
  std::function<void()> OnFillComplete;
  // A node's label editing starts (the widget opens its editor).
  std::function<void(TTreeNode*)> OnStartEdit;
  // The help text of the menu command under the mouse (empty without one).
  TScPopupHintEvent OnPopupHint;
  // The selected shell node changed (passed on at once or after the delay).
  std::function<void(TTreeNode*)> OnShellChange;
  // The widget shows a node's menu at a client point.
  std::function<void(TTreeNode*, std::shared_ptr<TScShellContextMenu>, Point)> ShowShellMenu;
  // A mouse click passes the selection on without the keyboard's delay.
  void ClickPassesOnAtOnce() { passOnAtOnce_ = true; }
  bool Editing() const { return editing_; }
  void SetEditing(bool value) { editing_ = value; }

 protected:
  bool CanExpand(TTreeNode* node) override;
  void Change(TTreeNode* node) override;
  void DoNodeContextMenu(TTreeNode* node, Point& pos, QObject*& menu) override;

 private:
  friend class TScShellTreeData;
  void FillNode(ShellFolder* folder, TTreeNode* node);
  bool AddItem(ShellFolder& folder, const IdList& parentAbs, const IdList& rel, TTreeNode* parentNode);
  void RefreshNode(TTreeNode* node, TTreeNode*& remembered);
  void LoadChildren(TTreeNode* node);
  void SelectionChanged();
  void PassOn(TTreeNode* node);
  void StartChangeWatch();
  void BaseFolderChanged();
  void SelectedFolderChanged();
  std::uint32_t EnumFlags() const;

  TScShellLocator baseFolder_;
  TScShellLocator selectedFolder_;
  TScCustomShellList* shellList_ = nullptr;
  TScShellComboLinks* linkedCombo_ = nullptr;
  std::uint32_t options_ = kScShellTreeDefaultOptions;
  std::unordered_map<const TTreeNode*, std::unique_ptr<TScShellTreeData>> data_;
  std::set<const TTreeNode*> offline_;
  TScTimer timer_;
  int timerTag_ = 0;
  std::unique_ptr<TChangeHandlerThread> changeThread_;
  std::vector<TTreeNode*> watched_;  // by slot
  std::unique_ptr<QSocketNotifier> mountWatch_;
  int mountFd_ = -1;
  TTreeNode* lastAdded_ = nullptr;
  int lock_ = 0;
  bool passOnAtOnce_ = false;
  bool ignoreNextChange_ = false;
  bool refreshPending_ = false;
  bool filling_ = false;
  bool editing_ = false;
  Point lastDragPoint_{};
  std::int64_t lastAutoScroll_ = 0;
  std::int64_t hoverStart_ = 0;
};

}  // namespace vandrel
