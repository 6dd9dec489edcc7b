#pragma once

// TScCustomShellList: the items of one folder of our shell name space as a
// styled list view: columns Name, Size, Type, Modified, sorting in the
// folder's order, a name filter, a refresh that follows the folder on disk.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "controls/ScListView.h"
#include "controls/ScShellCtrls.h"
#include "controls/ScShellMenu.h"
#include "controls/ScTimer.h"

class QMimeData;

namespace vandrel {

class TChangeHandlerThread;
class TScCustomShellList;
class TScCustomShellTree;
class TScShellComboLinks;

// What each item the list makes carries.
class TScShellListData {
 public:
  TScShellListData(TScCustomShellList& owner, IdList rel) : owner_(owner), rel_(std::move(rel)) {}
  const IdList& RelIdList() const { return rel_; }
  const IdList& GetAbsIdList();
  QString GetPathName() { return IdListToPath(GetAbsIdList()); }
  std::uint32_t GetAttributes();
  bool IsFolder();
  // A symbolic link, or a desktop entry of a program or a place.
  bool IsShortcut() { return GetAttributes() & SFGAO_LINK; }
  bool CanRename() { return GetAttributes() & SFGAO_CANRENAME; }
  QString GetDisplayName();
  void SetRelIdList(IdList list);
  void ResetCache();
  // Column 1 size, 2 type, 3 modified; 0 and others empty.
  QString GetColumnText(int column);

 private:
  TScCustomShellList& owner_;
  IdList rel_;
  IdList abs_;
  QString displayName_;
  QString sizeText_, typeText_, modifiedText_;
  bool detailsValid_ = false;
};

enum TScShellListOption : std::uint32_t {
  sloAutoFill = 1u << 0,
  sloVirtualFolders = 1u << 1,
  sloDesignInteractive = 1u << 2,
  sloDefaultKeyHandling = 1u << 3,
  sloContextMenus = 1u << 4,
  sloStayInFolder = 1u << 5,
  sloDynamicRefresh = 1u << 6,
  sloHideTreeFolders = 1u << 7,
  sloOleDrag = 1u << 8,
  sloOleDrop = 1u << 9,
  sloShowHidden = 1u << 10,
  sloStreamsAsFolders = 1u << 11,
};
inline constexpr std::uint32_t kScShellListDefaultOptions = sloAutoFill | sloVirtualFolders | sloDefaultKeyHandling |
                                                            sloContextMenus | sloDynamicRefresh | sloOleDrag |
                                                            sloOleDrop | sloShowHidden | sloStreamsAsFolders;

class TScCustomShellList : public TScCustomListView {
 public:
  TScCustomShellList();
  ~TScCustomShellList() override;

  TScShellLocator& FolderLocator() { return folderLocator_; }
  void SetFolderLocator(const TScShellLocator& locator) { folderLocator_.Assign(&locator); }
  std::uint32_t Options = kScShellListDefaultOptions;
  ShellFolder* Folder() const { return folder_.get(); }
  const IdList& FolderIdList() const { return folderList_; }

  // The linked tree (set by the tree); browsing goes through it.
  TScCustomShellTree* LinkedTree() const { return linkedTree_; }
  void SetLinkedTree(TScCustomShellTree* tree) { linkedTree_ = tree; }
  // The linked shell combo box (set by the combo); browsing goes through it
  // when no tree is linked.
  TScShellComboLinks* LinkedCombo() const { return linkedCombo_; }
  void SetLinkedCombo(TScShellComboLinks* combo) { linkedCombo_ = combo; }
  // A refresh the change timer holds back runs now (with cascade, the
  // linked combo's and tree's too).
  void FlushPendingChange(bool cascade);
  // The shown folder lies on a network file system.
  bool IsNetworkFolder() const;
  // The tree's folder, shown without telling the tree back.
  void ShowFolderOfTree(const TScShellLocator& locator);
  void FillList();
  void RefreshList();
  void DeleteItem(int index) override;
  TScShellListData* GetItemData(const TListItem* item) const;

  // ---- Sorting: 1-based column, negative descending ----
  int ShellSortColumn() const { return shellSortColumn_; }
  void SetShellSortColumn(int n);
  void SortList();
  void ColClick(int column) override;

  // ---- Name filter: masks joined by ";" ----
  QString NameFilter;
  QStringList NameMasks() const;
  bool MatchesNameFilter(const QString& name, std::uint32_t attributes) const;

  // ---- Commands ----
  // A folder shows its contents, a shortcut to a folder the target's; any
  // other item runs its default command ("Open": the application the
  // desktop gives its type) unless OnItemOpen handles it.
  void OpenItem(TListItem* item);
  // Enter, a double click: the selected item as OpenItem; several at once
  // through their combined menu's default command.
  void OpenSelection();
  bool OpenFolderShortcut(TScShellListData* data);
  int InvokeDefaultCommand(TScShellListData* data);
  // A verb of the selected items' menu ("copy", "cut", "delete", ...).
  int InvokeSelectionVerb(const QString& verb);
  // A verb of the shown folder's own menu ("paste").
  int InvokeFolderVerb(const QString& verb);
  // OnItemOpen: true when nobody handled the opening.
  bool DoItemOpen(TListItem* item);
  void BrowseInto(const IdList& abs);
  void GoUp(int levels);
  bool CanEdit(TListItem* item);
  bool Edit(TListItem* item, const QString& text);
  // The menu of the selected items at a client position (none selected:
  // the shown folder's), shown by the widget; its chosen command comes back
  // to RunShellMenuCommand.
  void ShowShellContextMenu(Point pos);
  void RunShellMenuCommand(TScShellContextMenu& menu, int command);
  // Send To entry index (of SendToList) with the selected items.
  void SendToItem(int index);
  bool ReadOnly = false;
  bool ShellKeyDown(int qtKey, Qt::KeyboardModifiers modifiers);
  QMimeData* MakeDragData();
  bool DropInto(TListItem* target, const QMimeData& data, TScDropKind kind);
  // The folder a drop on an item goes into: a folder item's, else the shown one.
  QByteArray DropFolderOf(TListItem* target) const;
  // A drop of paths taken earlier (a drop menu's answer) into a folder, then a refresh.
  bool DropPathsInto(const QByteArray& folder, const std::vector<QByteArray>& paths, TScDropKind kind);
  // A drag started with the right button: the button-up that ends it goes to
  // the default handling (once).
  void DragStarted(bool rightButton);
  bool TakeRightButtonUpBypass();

  // ---- Change watching ----
  void ChangeNotified(int slot);
  TScTimer& ChangeTimer() { return timer_; }
  TChangeHandlerThread* ChangeThread() const { return changeThread_.get(); }
  bool DragInProgress = false;
  // A name being edited in place: refreshes wait for its end, as for a drag.
  bool LabelEditing = false;
  // The end of a drag or of an edit: a refresh that waited runs now.
  void EndDrag();
  void EndLabelEdit();

  // Our own menu replaces the list view's menus (with sloContextMenus and
  // while no drag from this list runs).
  void DoItemPopup(TListItem* item, Point pos, QObject*& menu) override;
  // A slow second click on a name edits it, as F2 does.
  void EditLabel(TListItem* item) override;
  void ShowPlainMenu(Point pos) override;

  // The column widths shared by every shell list (the last file-system folder's).
  static std::vector<int>& SavedColumnWidths();

  std::function<void(TListItem*, bool& handled)> OnItemOpen;
  // Around every fill and refresh; before an item with shell data goes.
  NotifyEvent OnFillStart;
  NotifyEvent OnFillComplete;
  std::function<void(QObject*, TListItem*, TScShellListData*)> OnDeleteItem;
  std::function<void()> OnFolderChanged;
  std::function<void(TListItem*)> OnStartEdit;
  // The help text of the menu command under the mouse (empty without one).
  TScPopupHintEvent OnPopupHint;
  // The widget shows a menu at a client position; the command chosen goes
  // to RunShellMenuCommand.
  std::function<void(std::shared_ptr<TScShellContextMenu>, Point)> ShowShellMenu;
  std::function<void(const ShellFolder&, const IdList&, const IdList&, std::uint32_t, bool&)> OnAddItem;

 private:
  friend class TScShellListData;
  void FolderLocatorChanged();
  void FillFromFolder();
  bool AcceptItem(const IdList& rel, std::uint32_t& attributes);
  void AddShellItem(IdList rel, std::uint32_t attributes);
  void BuildColumns();
  void SaveColumnWidths();
  void StartChangeWatch();
  std::uint32_t EnumFlags() const;
  std::vector<IdList> SelectedRelIdLists() const;
  bool NewFolderAndEdit();

  TScShellLocator folderLocator_;
  TScCustomShellTree* linkedTree_ = nullptr;
  TScShellComboLinks* linkedCombo_ = nullptr;
  std::unique_ptr<ShellFolder> folder_;
  IdList folderList_;
  std::vector<std::unique_ptr<TScShellListData>> data_;
  int shellSortColumn_ = 1;
  bool sortAssigned_ = false;
  bool lastFolderWasFileSystem_ = false;
  int suppress_ = 0;
  bool ignoreNextChange_ = false;
  bool refreshPending_ = false;
  bool rightButtonBypass_ = false;
  TScTimer timer_;
  std::unique_ptr<TChangeHandlerThread> changeThread_;
};

}  // namespace vandrel
