/*
 * Shows the contents of one shell folder as a list with name, size, type and modified columns. A
 * change of folderLocator_ leads to FillList, which binds the folder, rebuilds the columns and
 * adds the accepted items; RefreshList later merges in what has changed on disk. Each shell item's
 * Data points at a record owned by data_, so items and records have to be removed together.
 * suppress_ keeps a folder change from running back and forth between the list and its linked tree
 * or combo. Change notices start timer_, which ends in RefreshList, while a drag or label edit
 * postpones both kinds of reload through refreshPending_.
 */
#include "controls/ScShellList.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>

#include "controls/ScShellCombo.h"
#include "controls/ScShellTree.h"
#include "platform/os/ChangeHandlerThread.h"
#include "platform/os/DialogService.h"

namespace vandrel {

// ---- TScShellListData ----

const IdList& TScShellListData::GetAbsIdList() {
  // Built on first use from the shown folder's list and the relative one, so it stays right only
  // while rel_ is unchanged or ResetCache has been called.
  if (abs_.empty()) abs_ = ConcatIdLists(owner_.folderList_, rel_);
  return abs_;
}

// Not cached: each call asks the folder again. Without a bound folder the result is 0, which
// AcceptItem treats as no item.
std::uint32_t TScShellListData::GetAttributes() { return owner_.folder_ ? owner_.folder_->GetAttributesOf(rel_) : 0; }

bool TScShellListData::IsFolder() { return IsBrowsableFolder(GetAttributes(), owner_.Options & sloStreamsAsFolders); }

QString TScShellListData::GetDisplayName() {
  // An empty string stands for "not fetched yet", so the folder is asked only until it returns a
  // name.
  if (displayName_.isEmpty() && owner_.folder_)
    displayName_ = owner_.folder_->GetDisplayNameOf(rel_, DISPLAY_NAME_NORMAL);
  return displayName_;
}

// The absolute list, name and details all derive from rel_, so they must be dropped whenever it is
// replaced, as Edit does after a rename.
void TScShellListData::SetRelIdList(IdList list) {
  rel_ = std::move(list);
  ResetCache();
}

void TScShellListData::ResetCache() {
  abs_.clear();
  displayName_.clear();
  detailsValid_ = false;
}

QString TScShellListData::GetColumnText(int column) {
  // Column 0 is the caption and is not served here; 1 is size, 2 type and 3 modified.
  if (column <= 0 || column > 3) return {};
  if (!detailsValid_ && owner_.folder_) {
    // One call fetches all three texts, so filling a row reads the details once. The arguments run
    // size, modified, type, unlike the column order.
    GetFileDetails(*owner_.folder_, rel_, sizeText_, modifiedText_, typeText_);
    detailsValid_ = true;
  }
  return column == 1 ? sizeText_ : column == 2 ? typeText_ : modifiedText_;
}

// ---- TScCustomShellList ----

std::vector<int>& TScCustomShellList::SavedColumnWidths() {
  // One set of widths shared by all lists in the process, so a width chosen in one list also
  // reaches folders shown in another.
  static std::vector<int> widths;
  return widths;
}

TScCustomShellList::TScCustomShellList() {
  SetStretchLastColumn(false);
  folderLocator_.OnChange = [this](TScShellLocator&) { FolderLocatorChanged(); };
  timer_.OnTimer = [this] {
    // FlushPendingChange calls this handler directly, so the timer must be stopped here or the
    // same refresh would run again when it expires.
    timer_.Stop();
    ++suppress_;
    RefreshList();
    --suppress_;
  };
}

TScCustomShellList::~TScCustomShellList() {
  // The linked controls hold pointers to this list, so they are detached before anything is torn
  // down.
  if (linkedTree_) linkedTree_->SetShellList(nullptr);
  if (linkedCombo_) linkedCombo_->SetLinkedList(nullptr);
  // The watcher's callback captures this, so it is destroyed while the members it uses still
  // exist.
  changeThread_.reset();
  if (lastFolderWasFileSystem_) SaveColumnWidths();
}

TScShellListData* TScCustomShellList::GetItemData(const TListItem* item) const {
  // The pointer is looked up in data_ instead of being cast, so an item with no Data, or with Data
  // that is not one of this list's records, yields null.
  if (!item || !item->Data) return nullptr;
  for (const auto& d : data_)
    if (d.get() == item->Data) return d.get();
  return nullptr;
}

std::uint32_t TScCustomShellList::EnumFlags() const {
  return SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | ((Options & sloShowHidden) ? std::uint32_t{SHCONTF_INCLUDEHIDDEN} : 0u);
}

void TScCustomShellList::FolderLocatorChanged() {
  // While suppress_ is above 0, neither the fill nor the update of the linked control runs, but
  // OnFolderChanged is still raised.
  if (suppress_ <= 0) {
    // Raised during the update so that a linked control answering with the same folder does not
    // start a second fill.
    ++suppress_;
    FillList();
    if (linkedTree_)
      linkedTree_->SetSelectedFolder(folderLocator_);
    else if (linkedCombo_)
      ShellComboSetFolder(*linkedCombo_, folderLocator_);
    --suppress_;
  }
  if (OnFolderChanged) OnFolderChanged();
}

void TScCustomShellList::ShowFolderOfTree(const TScShellLocator& locator) {
  // The folder comes from the tree, so the locator's change must not be sent back to it. The fill
  // is done below instead, and only if the folder differs from the shown one or none is bound.
  ++suppress_;
  folderLocator_.Assign(&locator);
  --suppress_;
  if (folderLocator_.GetIdList() != folderList_ || !folder_) FillList();
}

void TScCustomShellList::FillList() {
  // Clearing the list now would destroy the item being dragged or edited. The request is
  // remembered, and EndDrag or EndLabelEdit then calls RefreshList.
  if (DragInProgress || LabelEditing) {
    refreshPending_ = true;
    return;
  }
  // Items go before their records, because their Data pointers lead into data_.
  ClearItems();
  data_.clear();
  // A new folder shows from its start in every view.
  TopRow = LeftColumn = ScrollY = 0;
  folder_ = ShellFolder::Bind(folderLocator_.GetIdList());
  folderList_ = folder_ ? folder_->AbsIdList() : IdList{};
  // A folder that cannot be bound (gone) leaves the list empty.
  FillFromFolder();
  SortList();
  // Done after sorting, so the focus lands on the item shown first.
  if (ItemCount() > 0) Item(0)->Focused = true;
  if (Options & sloDynamicRefresh) StartChangeWatch();
}

void TScCustomShellList::FillFromFolder() {
  Fire(OnFillStart, Sender);
  // Columns must exist before items are added, since AddShellItem writes one sub-item per column
  // after the first.
  BuildColumns();
  std::vector<IdList> items;
  if (folder_ && folder_->EnumObjects(EnumFlags(), items)) {
    for (IdList& rel : items) {
      std::uint32_t attributes = 0;
      if (AcceptItem(rel, attributes)) AddShellItem(std::move(rel), attributes);
    }
  }
  Fire(OnFillComplete, Sender);
}

void TScCustomShellList::EndDrag() {
  // Cleared before the refresh, which would otherwise only postpone itself again.
  DragInProgress = false;
  if (refreshPending_) {
    refreshPending_ = false;
    RefreshList();
  }
}

void TScCustomShellList::EndLabelEdit() {
  LabelEditing = false;
  if (refreshPending_) {
    refreshPending_ = false;
    RefreshList();
  }
}

QStringList TScCustomShellList::NameMasks() const {
  QStringList masks;
  // For example "*.cpp; *.h" gives the masks "*.cpp" and "*.h".
  for (const QString& m : NameFilter.split(';', Qt::SkipEmptyParts)) masks << m.trimmed();
  return masks;
}

bool TScCustomShellList::MatchesNameFilter(const QString& name, std::uint32_t attributes) const {
  // Folders pass whatever the filter says, so the user can still browse into them.
  if (IsBrowsableFolder(attributes, Options & sloStreamsAsFolders)) return true;
  const QString filter = NameFilter.trimmed();
  // "*.*" means everything here; taken as a wildcard it would demand a dot and drop a name such as
  // "Makefile".
  if (filter.isEmpty() || filter == "*" || filter == "*.*") return true;
  for (const QString& mask : NameMasks()) {
    // File-name masks of the file system: case-sensitive like its names.
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(mask));
    // The converted expression is anchored, so the whole name has to match: "*.txt" accepts
    // "a.txt" but not "a.txt.bak".
    if (re.match(name).hasMatch()) return true;
  }
  return false;
}

bool TScCustomShellList::AcceptItem(const IdList& rel, std::uint32_t& attributes) {
  // folder_ must be bound, which both callers check. The attributes are handed back so that
  // AddShellItem need not fetch them again.
  attributes = folder_->GetAttributesOf(rel);
  if (attributes == 0) return false;
  if (!(Options & sloVirtualFolders) && !(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR))) return false;
  // The linked tree shows the folders.
  if ((Options & sloHideTreeFolders) && linkedTree_ && IsBrowsableFolder(attributes, Options & sloStreamsAsFolders))
    return false;
  bool allow = true;
  if (!MatchesNameFilter(folder_->GetDisplayNameOf(rel, DISPLAY_NAME_IN_FOLDER), attributes)) allow = false;
  // Asked last and only for items that passed the other tests, so a handler can refuse an item but
  // cannot bring back a filtered one.
  if (allow && OnAddItem) OnAddItem(*folder_, folderList_, rel, attributes, allow);
  return allow;
}

void TScCustomShellList::AddShellItem(IdList rel, std::uint32_t attributes) {
  // The record lives on the heap, so the pointer kept in item->Data stays valid when data_ grows.
  // Until the push_back at the end, GetItemData returns null for this item.
  auto data = std::make_unique<TScShellListData>(*this, std::move(rel));
  TListItem* item = AddItem(data->GetDisplayName());
  item->Data = data.get();
  // An item that is both shared and a link shows only the share overlay.
  if (attributes & SFGAO_SHARE)
    item->OverlayIndex = 0;
  else if (attributes & SFGAO_LINK)
    item->OverlayIndex = 1;
  // Hidden items, listed only with sloShowHidden, are marked through the Cut state.
  item->Cut = attributes & SFGAO_HIDDEN;
  for (int i = 1; i < static_cast<int>(columns_.size()); ++i) item->SubItems << data->GetColumnText(i);
  data_.push_back(std::move(data));
}

void TScCustomShellList::SaveColumnWidths() {
  std::vector<int>& saved = SavedColumnWidths();
  saved.clear();
  for (const TListColumn& c : columns_) saved.push_back(c.Width);
}

void TScCustomShellList::BuildColumns() {
  // Must come before the columns are cleared. lastFolderWasFileSystem_ still describes the folder
  // being left, so widths from the computer view are not saved.
  if (!columns_.empty() && lastFolderWasFileSystem_) SaveColumnWidths();
  columns_.clear();
  columns_.push_back({QStringLiteral("Name"), 200, TAlignmentH::taLeftJustify});
  columns_.push_back({QStringLiteral("Size"), 60, TAlignmentH::taRightJustify});
  columns_.push_back({QStringLiteral("Type"), 100, TAlignmentH::taLeftJustify});
  columns_.push_back({QStringLiteral("Modified"), 120, TAlignmentH::taLeftJustify});
  const bool fileSystem = folder_ && !folder_->IsComputer();
  // Widths chosen in one file-system folder carry to the next one shown.
  const std::vector<int>& saved = SavedColumnWidths();
  if (fileSystem)
    for (size_t i = 0; i < saved.size() && i < columns_.size(); ++i) columns_[i].Width = saved[i];
  lastFolderWasFileSystem_ = fileSystem;
  // The sort column counts from 1 and its sign gives the direction: 3 is Type ascending, -3 Type
  // descending. With four columns, anything beyond 4 either way falls back to 1.
  int n = shellSortColumn_;
  if (std::abs(n) > static_cast<int>(columns_.size())) n = 1;
  SetShellSortColumn(n);
}

void TScCustomShellList::SetShellSortColumn(int n) {
  // For example -4 selects column index 3 in descending order.
  SetSortColumn(std::abs(n) - 1);
  SetSortOrder(n < 0 ? TScSortOrder::soDescending : TScSortOrder::soAscending);
  // Tells ColClick that a click handler has already chosen the order.
  sortAssigned_ = true;
  if (n != shellSortColumn_) {
    shellSortColumn_ = n;
    SortList();
  }
}

void TScCustomShellList::SortList() {
  // 0 means no shell column: the items are compared by their own text instead of by the folder.
  if (shellSortColumn_ == 0) {
    CustomSort([](const TListItem* a, const TListItem* b) { return CompareItems(a, b, 0); });
    return;
  }
  if (!folder_) return;
  const int column = std::abs(shellSortColumn_) - 1;
  const int sign = shellSortColumn_ < 0 ? -1 : 1;
  CustomSort([&](const TListItem* a, const TListItem* b) {
    TScShellListData* da = GetItemData(a);
    TScShellListData* db = GetItemData(b);
    // Items without a record cannot be compared by the folder and count as equal.
    if (!da || !db) return 0;
    return sign * folder_->CompareIDs(column, da->RelIdList(), db->RelIdList());
  });
}

void TScCustomShellList::ColClick(int column) {
  // Cleared before the base class reports the click. If a handler then calls SetShellSortColumn,
  // its choice stands and the default toggle below is skipped.
  sortAssigned_ = false;
  TScCustomListView::ColClick(column);
  if (sortAssigned_) return;
  // Clicking column index 2 gives k = 3: a list sorted by 3 turns to -3, and any other order, -3
  // included, becomes 3.
  const int k = column + 1;
  SetShellSortColumn(shellSortColumn_ == k ? -k : k);
}

void TScCustomShellList::RefreshList() {
  if (DragInProgress || LabelEditing) {
    refreshPending_ = true;
    return;
  }
  // Nothing to merge with, so a full fill is done, which also sorts.
  if (ItemCount() == 0) {
    FillList();
    return;
  }
  Fire(OnFillStart, Sender);
  // The folder may have been deleted: then every item with data goes.
  std::unique_ptr<ShellFolder> fresh = ShellFolder::Bind(folderList_);
  TScPidlList old;
  for (int i = 0; i < ItemCount(); ++i)
    if (TScShellListData* d = GetItemData(Item(i))) old.AddObject(d->RelIdList(), Item(i));
  old.Duplicates = TDuplicates::dupAccept;
  old.SetSorted(true);
  std::vector<IdList> items;
  if (fresh) fresh->EnumObjects(EnumFlags(), items);
  std::vector<bool> seen(items.size(), false);
  // Matches the new enumeration against the old items, each match using up one old entry. With A,
  // B, C before and B, C, D now, B and C are marked seen, A stays in old and is deleted, and D is
  // added. Matched items are not touched, so they keep their selection and cached texts.
  for (size_t i = items.size(); i-- > 0;) {
    const int at = old.IndexOf(items[i]);
    if (at >= 0) {
      old.Delete(at);
      seen[i] = true;
    }
  }
  // Each deletion shifts the indexes, so the position is looked up again from the item pointer.
  for (int i = 0; i < old.Count(); ++i) DeleteItem(IndexOf(static_cast<TListItem*>(old.GetObject(i))));
  if (fresh) folder_ = std::move(fresh);
  // New items are appended, not sorted in.
  for (size_t i = 0; i < items.size(); ++i) {
    if (seen[i]) continue;
    std::uint32_t attributes = 0;
    if (folder_ && AcceptItem(items[i], attributes)) AddShellItem(std::move(items[i]), attributes);
  }
  Fire(OnFillComplete, Sender);
}

void TScCustomShellList::DeleteItem(int index) {
  if (index < 0 || index >= ItemCount()) return;
  // Taken before the base class destroys the item, because the record is found by this pointer
  // afterwards.
  void* data = Item(index)->Data;
  // The handler runs while both the item and its record still exist.
  if (TScShellListData* d = GetItemData(Item(index)); d && OnDeleteItem)
    GuardedCall(Sender, [&] { OnDeleteItem(Sender, Item(index), d); });
  TScCustomListView::DeleteItem(index);
  data_.erase(std::remove_if(data_.begin(), data_.end(), [data](const auto& d) { return d.get() == data; }),
              data_.end());
}

// ---- Commands ----

std::vector<IdList> TScCustomShellList::SelectedRelIdLists() const {
  // Returns copies in list order, so a command that refreshes the list does not invalidate them.
  std::vector<IdList> rels;
  for (int i = 0; i < ItemCount(); ++i)
    if (Item(i)->Selected)
      if (TScShellListData* d = GetItemData(Item(i))) rels.push_back(d->RelIdList());
  return rels;
}

bool TScCustomShellList::IsNetworkFolder() const {
  if (!folder_ || folder_->NativePath().isEmpty()) return false;
  // The mount table is read on each call. Callers refresh directly after a command in such a
  // folder instead of waiting for a change notice.
  const std::vector<MountEntry> mounts = ReadMounts();
  const MountEntry* mount = MountOf(mounts, folder_->NativePath());
  return mount && mount->kind == DriveKind::Network;
}

void TScCustomShellList::FlushPendingChange(bool cascade) {
  // The linked controls are passed false, so the request stops there instead of going round
  // between them.
  if (cascade) {
    ShellComboNotifyLinked(linkedCombo_, false);
    if (linkedTree_) linkedTree_->FlushPendingChange(false);
  }
  if (timer_.Active()) timer_.OnTimer();
}

void TScCustomShellList::BrowseInto(const IdList& abs) {
  if (Options & sloStayInFolder) return;
  // The change goes to the leading control: the tree if linked, else the combo, else this list's
  // own locator, whose OnChange fills the list.
  ClearSelection();
  if (linkedTree_) {
    linkedTree_->SelectedFolder().SetIdList(abs);
  } else if (linkedCombo_) {
    ShellComboFolder(*linkedCombo_).SetIdList(abs);
  } else {
    folderLocator_.SetIdList(abs);
  }
}

bool TScCustomShellList::DoItemOpen(TListItem* item) {
  bool handled = false;
  // True means the default action should still run. For a multiple selection the handler gets a
  // null item.
  if (OnItemOpen) GuardedCall(Sender, [&] { OnItemOpen(item, handled); });
  return !handled;
}

bool TScCustomShellList::OpenFolderShortcut(TScShellListData* data) {
  if (!data) return false;
  TLinkData link;
  // Only a shortcut that resolves to a directory is browsed; for anything else false lets the
  // caller run the default command.
  if (ReadShortcut(data->GetPathName(), link, true) != 0 || !link.findData.directory) return false;
  BrowseInto(link.targetIdList);
  return true;
}

int TScCustomShellList::InvokeDefaultCommand(TScShellListData* data) {
  if (!data || !folder_) return E_INVALIDARG;
  std::unique_ptr<TScShellContextMenu> menu;
  const int r =
      GetContextMenu(*folder_, {data->RelIdList()}, CMF_EXPLORE | CMF_DEFAULTONLY, kScShellFirstCommand, menu);
  if (r != S_OK) return r;
  const int command = menu->GetMenuDefaultItem();
  // Menu commands start at kScShellFirstCommand, while InvokeVerb takes the offset from it. A
  // smaller value means there is no default item, reported as S_FALSE.
  return command >= kScShellFirstCommand ? InvokeVerb(*menu, command - kScShellFirstCommand) : S_FALSE;
}

void TScCustomShellList::OpenItem(TListItem* item) {
  FlushPendingChange(true);
  TScShellListData* d = GetItemData(item);
  if (!d) {
    DoItemOpen(item);
    return;
  }
  if (d->IsFolder()) {
    // Passed as a copy, because browsing refills the list and destroys the record that holds the
    // cached original.
    BrowseInto(IdList(d->GetAbsIdList()));
  } else if (d->IsShortcut()) {
    // A shortcut to a folder is browsed without asking OnItemOpen; other shortcuts ask first and
    // then run their default command.
    if (!OpenFolderShortcut(d) && DoItemOpen(item)) InvokeDefaultCommand(d);
  } else if (DoItemOpen(item)) {
    InvokeDefaultCommand(d);
  }
}

void TScCustomShellList::OpenSelection() {
  // Flushed first, so that the selection below is read from the refreshed list.
  FlushPendingChange(true);
  const std::vector<IdList> rels = SelectedRelIdLists();
  // A single item, or the focused one when none is selected, goes through OpenItem. Two or more
  // share one menu and its default command, so folders among them are not browsed here.
  if (rels.size() < 2) {
    TListItem* item = Selected();
    if (!item) item = ItemFocused();
    if (item) OpenItem(item);
    return;
  }
  if (!folder_ || !DoItemOpen(nullptr)) return;
  std::unique_ptr<TScShellContextMenu> menu;
  if (GetContextMenu(*folder_, rels, CMF_EXPLORE | CMF_DEFAULTONLY, kScShellFirstCommand, menu) != S_OK) return;
  const int command = menu->GetMenuDefaultItem();
  if (command >= kScShellFirstCommand) InvokeVerb(*menu, command - kScShellFirstCommand);
}

int TScCustomShellList::InvokeSelectionVerb(const QString& verb) {
  const std::vector<IdList> rels = SelectedRelIdLists();
  if (rels.empty() || !folder_) return E_FAIL;
  std::unique_ptr<TScShellContextMenu> menu;
  const int r = GetContextMenu(*folder_, rels, CMF_EXPLORE, kScShellFirstCommand, menu);
  if (r != S_OK) return r;
  const int result = InvokeVerb(*menu, verb);
  if (IsNetworkFolder()) RefreshList();
  return result;
}

int TScCustomShellList::InvokeFolderVerb(const QString& verb) {
  if (!folder_) return E_FAIL;
  std::unique_ptr<TScShellContextMenu> menu;
  // An empty item list asks for the menu of the folder itself.
  const int r = GetContextMenu(*folder_, {}, CMF_EXPLORE, kScShellFirstCommand, menu);
  return r != S_OK ? r : InvokeVerb(*menu, verb);
}

void TScCustomShellList::GoUp(int levels) {
  if (Options & sloStayInFolder) return;
  if (linkedTree_) {
    linkedTree_->GoUp(levels);
    return;
  }
  if (linkedCombo_) {
    ShellComboGoUp(*linkedCombo_, levels);
    return;
  }
  const TScIdListArray array(folderList_);
  // The step is limited to the depth: 5 levels with a count of 2 asks for ancestor 2. With a count
  // of 0 nothing happens.
  if (array.GetCount() >= 1) folderLocator_.SetIdList(array.GetAncestor(std::min(levels, array.GetCount())));
}

bool TScCustomShellList::CanEdit(TListItem* item) {
  TScShellListData* d = GetItemData(item);
  return d && !ReadOnly && d->CanRename();
}

bool TScCustomShellList::Edit(TListItem* item, const QString& text) {
  TScShellListData* d = GetItemData(item);
  const QString name = text.trimmed();
  if (!d || !folder_ || name.isEmpty()) return false;
  // Set before renaming so that the change notice it causes does not start a refresh. On failure
  // it is cleared again, or it would swallow the next unrelated notice.
  ignoreNextChange_ = true;
  QString error;
  std::optional<IdList> renamed = folder_->SetNameOf(d->RelIdList(), name, &error);
  if (!renamed) {
    ignoreNextChange_ = false;
    Dialogs().ShowMessageBox(error, MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, kModalOk, QString());
    return false;
  }
  // Drops the cached name, so the caption set next is the new one. The item keeps its place, as
  // nothing sorts it in again.
  d->SetRelIdList(*renamed);
  item->Caption = d->GetDisplayName();
  return true;
}

bool TScCustomShellList::NewFolderAndEdit() {
  const QByteArray shown = folder_ ? folder_->NativePath() : QByteArray();
  QString name;
  ignoreNextChange_ = true;
  if (shown.isEmpty() || !CreateNewFolder(QFile::decodeName(shown), name)) {
    ignoreNextChange_ = false;
    return false;
  }
  // The change notice is being ignored, so the new folder has to be brought in here before its
  // item can be looked up by caption.
  RefreshList();
  for (int i = 0; i < ItemCount(); ++i)
    if (Item(i)->Caption == name) {
      ClearSelection();
      Item(i)->Selected = true;
      if (OnStartEdit) OnStartEdit(Item(i));
    }
  // True says the folder was created, even if no item shows it, as with sloHideTreeFolders and a
  // linked tree.
  return true;
}

void TScCustomShellList::ShowShellContextMenu(Point pos) {
  if (!folder_ || !ShowShellMenu) return;
  const std::vector<IdList> rels = SelectedRelIdLists();
  std::uint32_t flags = CMF_EXPLORE;
  // Renaming is offered only when the focused item has a path and the list is not read-only.
  if (TScShellListData* focused = GetItemData(ItemFocused()); focused && !focused->GetPathName().isEmpty() && !ReadOnly)
    flags |= CMF_CANRENAME;
  std::unique_ptr<TScShellContextMenu> menu;
  if (GetContextMenu(*folder_, rels, flags, kScShellFirstCommand, menu) != S_OK) return;
  // Shared ownership lets the handler keep the menu after this call returns.
  ShowShellMenu(std::shared_ptr<TScShellContextMenu>(std::move(menu)), pos);
}

void TScCustomShellList::RunShellMenuCommand(TScShellContextMenu& menu, int command) {
  // Commands below kScShellFirstCommand are Send To entries counted from 1, so command 1 is index
  // 0.
  if (command >= 1 && command < kScShellFirstCommand) {
    SendToItem(command - 1);
    return;
  }
  const int offset = command - kScShellFirstCommand;
  switch (offset) {
    case scoRename:
      if (TListItem* item = ItemFocused(); item && CanEdit(item) && OnStartEdit) OnStartEdit(item);
      return;
    case scoOpen:
      // The list opens its items itself: folders show here, the rest by their application.
      OpenSelection();
      return;
    case scoNewFolder:
      // The folder's own menu has no items, and the new folder then goes straight into editing;
      // otherwise the menu's verb runs.
      if (menu.items.empty()) {
        NewFolderAndEdit();
        return;
      }
      break;
    default: break;
  }
  InvokeVerb(menu, offset);
  // What changed the shown folder shows at once, not only after its change notice.
  if (offset == scoPaste || offset == scoDelete || offset == scoNewFolder || IsNetworkFolder()) RefreshList();
}

void TScCustomShellList::SendToItem(int index) {
  const std::vector<TScSendToEntry>& list = SendToList();
  if (index < 0 || index >= static_cast<int>(list.size()) || !folder_) return;
  std::vector<QByteArray> paths;
  for (const IdList& rel : SelectedRelIdLists())
    if (QByteArray path = folder_->ItemPath(rel); !path.isEmpty()) paths.push_back(path);
  SendToTarget(list[static_cast<size_t>(index)].fileName, paths);
}

QMimeData* TScCustomShellList::MakeDragData() {
  std::vector<IdList> rels;
  for (TListItem* item : SelectedItems())
    if (TScShellListData* d = GetItemData(item)) rels.push_back(d->RelIdList());
  if (rels.empty()) return nullptr;
  return MakeShellMimeData(folderList_, rels);
}

QByteArray TScCustomShellList::DropFolderOf(TListItem* target) const {
  // A drop on a folder item goes into that folder; on any other item or on empty space it goes
  // into the shown one. An empty result makes DropPathsInto refuse the drop.
  if (TScShellListData* d = GetItemData(target); d && d->IsFolder()) return IdListToFolderNativePath(d->GetAbsIdList());
  return folder_ ? folder_->NativePath() : QByteArray();
}

bool TScCustomShellList::DropInto(TListItem* target, const QMimeData& data, TScDropKind kind) {
  return DropPathsInto(DropFolderOf(target), ShellMimePaths(data), kind);
}

bool TScCustomShellList::DropPathsInto(const QByteArray& folder, const std::vector<QByteArray>& paths,
                                       TScDropKind kind) {
  if (folder.isEmpty() || paths.empty()) return false;
  const bool ok = DropPathsAs(paths, folder, kind);
  // Refreshed whether or not the drop succeeded.
  RefreshList();
  return ok;
}

void TScCustomShellList::DragStarted(bool rightButton) {
  // From here until EndDrag, fills and refreshes are postponed and change notices are dropped.
  DragInProgress = true;
  rightButtonBypass_ = rightButton;
}

bool TScCustomShellList::TakeRightButtonUpBypass() {
  // Only the button-up that ends the drag skips the list's own handling.
  const bool bypass = rightButtonBypass_;
  rightButtonBypass_ = false;
  return bypass;
}

void TScCustomShellList::DoItemPopup(TListItem* item, Point pos, QObject*& menu) {
  TScCustomListView::DoItemPopup(item, pos, menu);
  if (!(Options & sloContextMenus) || DragInProgress) return;
  (void)item;  // the selection is the menu's items
  ShowShellContextMenu(pos);
  // The shell menu has been handled here, so any menu chosen by the base class is withdrawn.
  menu = nullptr;
}

void TScCustomShellList::EditLabel(TListItem* item) {
  if (item && CanEdit(item) && OnStartEdit) OnStartEdit(item);
}

void TScCustomShellList::ShowPlainMenu(Point pos) {
  if (!(Options & sloContextMenus) || DragInProgress) {
    TScCustomListView::ShowPlainMenu(pos);
    return;
  }
  // Over no item: the shown folder's own menu.
  ClearSelection();
  // With the selection cleared the item list is empty, which is what selects the folder's menu.
  ShowShellContextMenu(pos);
}

bool TScCustomShellList::ShellKeyDown(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (!(Options & sloDefaultKeyHandling) || LabelEditing) return false;
  const TShortCut shortcut = ShortCutOfKey(qtKey, modifiers);
  if (!shortcut) return false;
  const TScShellControlDefKeyRec* keys = ShellControlDefaultKeys();
  for (int entry : {skSelectAll, skRefresh, skCopy, skCut, skPaste, skRename, skDelete}) {
    if (keys[entry].shortcut != shortcut) continue;
    switch (entry) {
      case skSelectAll: SelectAll(); break;
      // A full reload, unlike the merge after paste or delete: it sorts again and starts from the
      // top without the old selection.
      case skRefresh: FillList(); break;
      case skCopy: InvokeSelectionVerb(QStringLiteral("copy")); break;
      case skCut: InvokeSelectionVerb(QStringLiteral("cut")); break;
      case skPaste:
        InvokeFolderVerb(QStringLiteral("paste"));
        RefreshList();
        break;
      case skRename:
        if (TListItem* item = ItemFocused(); item && CanEdit(item) && OnStartEdit) OnStartEdit(item);
        break;
      case skDelete:
        InvokeSelectionVerb(QStringLiteral("delete"));
        RefreshList();
        break;
      default: break;
    }
    // A matching key counts as used even when its command could do nothing, such as a rename that
    // CanEdit refuses.
    return true;
  }
  // Shift+Del deletes as Del does.
  if (keys[skDelete].shortcut == (shortcut & ~0x2000)) {
    // Tried only after the loop found no exact match, so a table that gives Shift+Del to another
    // command keeps it.
    InvokeSelectionVerb(QStringLiteral("delete"));
    RefreshList();
    return true;
  }
  return false;
}

// ---- Change watching ----

void TScCustomShellList::StartChangeWatch() {
  // The list has just been filled, so a refresh still waiting is no longer needed.
  timer_.Stop();
  if (!QCoreApplication::instance() || !folder_ || folder_->NativePath().isEmpty()) return;
  if (!changeThread_)
    changeThread_ = std::make_unique<TChangeHandlerThread>([this](int slot) { ChangeNotified(slot); });
  else
    changeThread_->RemoveAllWatches();
  int slot = -1;
  // Only changes to file and folder names are asked for, so a new size or date alone does not
  // refresh the list.
  changeThread_->AddWatch(folder_->NativePath(), FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME, slot,
                          false);
}

void TScCustomShellList::ChangeNotified(int) {
  // A notice is dropped during a drag or after the list's own change. The flag is used up by one
  // notice, so later ones count again.
  if (ignoreNextChange_ || DragInProgress) {
    ignoreNextChange_ = false;
    return;
  }
  // The refresh waits for a delay that depends on focus; FlushPendingChange can bring it forward.
  timer_.Start(Focused() ? kScShellRefreshDelayFocused : kScShellRefreshDelayUnfocused, true);
}

}  // namespace vandrel
