/*
 * Shows the shell namespace as a tree, with item data kept in a map keyed by node and children
 * read one level at a time on expansion. A new selection reaches the linked list and combo at
 * once, or after a delay through a timer that refreshes share. While the tree changes its own
 * state lock_ is raised, so echoes from the folder locators and the linked controls stop there. A
 * refresh compares the loaded nodes with what their folders now list, and is put off while Busy or
 * editing_ is set. Menu verbs, drops and new folders end in such a refresh.
 */
#include "controls/ScShellTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <algorithm>

#include "controls/ScShellCombo.h"
#include "controls/ScShellList.h"
#include "controls/ScStateColors.h"
#include "platform/os/ChangeHandlerThread.h"
#include "platform/os/DialogService.h"

namespace vandrel {

// ---- TScShellTreeData ----

TScShellTreeData::TScShellTreeData(TScCustomShellTree& owner, TScShellTreeData* parent, const IdList& idList)
    : owner_(owner), parent_(parent) {
  if (parent) {
    rel_ = CopyIdList(idList);
  } else {
    // A root keeps its whole list and its last item.
    const TScIdListArray items(idList);
    rel_ = items.GetCount() > 0 ? items.GetLast() : CopyIdList(idList);
    abs_ = CopyIdList(idList);
  }
}

// An empty abs_ means not built yet. The list is then put together up the parent chain and cached:
// under a root [A, B], a child C gives [A, B, C].
const IdList& TScShellTreeData::GetAbsIdList() {
  if (abs_.empty()) abs_ = parent_ ? ConcatIdLists(parent_->GetAbsIdList(), rel_) : CopyIdList(rel_);
  return abs_;
}

// Bound on first use and kept until ResetCache or SetRelIdList. A failed bind leaves null, so the
// next call tries again.
ShellFolder* TScShellTreeData::GetFolder() {
  // Bound from the node's own absolute list, so a root refills from its own list too.
  if (!folder_) folder_ = ShellFolder::Bind(GetAbsIdList());
  return folder_.get();
}

// A child borrows the folder its parent node has cached. A root binds its parent anew on each
// call, which destroys the folder returned by the call before, so callers must not keep that
// pointer.
ShellFolder* TScShellTreeData::GetParentFolder() {
  if (parent_) return parent_->GetFolder();
  const IdList parentList = TScIdListArray(GetAbsIdList()).GetAncestor(1);
  parentFolder_ = parentList.empty() ? nullptr : ShellFolder::Bind(parentList);
  return parentFolder_.get();
}

bool TScShellTreeData::CanRename() {
  if (!parent_ || IdListSize(GetAbsIdList()) <= 2) return false;
  ShellFolder* folder = GetParentFolder();
  return folder && (folder->GetAttributesOf(rel_) & SFGAO_CANRENAME);
}

// Only this node's absolute list is rebuilt here. Nodes below keep cached lists with the old item
// until their ResetCache runs, which Edit takes care of.
void TScShellTreeData::SetRelIdList(const IdList& list) {
  abs_.clear();
  folder_.reset();
  rel_ = CopyIdList(list);
  abs_ = parent_ ? ConcatIdLists(parent_->GetAbsIdList(), rel_) : CopyIdList(rel_);
}

void TScShellTreeData::ResetCache() {
  // A root's list is its own, not built from a parent.
  if (parent_) abs_.clear();
  folder_.reset();
}

// ---- TScCustomShellTree ----

namespace {
// Whether a drive item of Computer answers: only network drives are asked,
// with the bounded wait.
bool NetworkVolumeAnswers(const IdList& rel) {
  // Anything but a single volume item counts as answering, so ordinary items never wait for a
  // network check.
  const auto payloads = IdListPayloads(rel);
  if (payloads.size() != 1 || payloads[0].empty() ||
      static_cast<ShellItemKind>(payloads[0][0]) != ShellItemKind::Volume)
    return true;
  // The payload's first byte is the item kind and the rest is the mount point: a kind byte
  // followed by /mnt/nas gives an 8-byte path.
  const QByteArray point(reinterpret_cast<const char*>(payloads[0].data()) + 1,
                         static_cast<qsizetype>(payloads[0].size() - 1));
  for (const MountEntry& m : ReadMounts())
    if (m.mountPoint == point) return IsNetDriveConnected(m);
  // A volume missing from the mount table is not held to be offline.
  return true;
}
}  // namespace

TScCustomShellTree::TScCustomShellTree() {
  baseFolder_.OnChange = [this](TScShellLocator&) { BaseFolderChanged(); };
  selectedFolder_.OnChange = [this](TScShellLocator&) { SelectedFolderChanged(); };
  timer_.OnTimer = [this] { ChangeTimerFired(); };
  // Cleans up every record of a node before it goes. The user's handler runs first, while the item
  // data still exists.
  OnDeletion = [this](TTreeNode* node) {
    if (TScShellTreeData* d = GetShellData(node); d && OnDeleteItem)
      GuardedCall(Sender, [&] { OnDeleteItem(Sender, node, d); });
    if (node == lastAdded_) lastAdded_ = nullptr;
    // Watch slots are emptied, not removed, because a slot's position is its number in the change
    // thread.
    std::replace(watched_.begin(), watched_.end(), node, static_cast<TTreeNode*>(nullptr));
    offline_.erase(node);
    data_.erase(node);
    // The raw pointer referred to the data just destroyed by the erase.
    node->Data = nullptr;
  };
}

// The link runs both ways: the old list is told to let go before the new one is linked and shown
// the tree's current folder.
void TScCustomShellTree::SetShellList(TScCustomShellList* list) {
  if (shellList_ == list) return;
  if (shellList_) shellList_->SetLinkedTree(nullptr);
  shellList_ = list;
  if (shellList_) {
    shellList_->SetLinkedTree(this);
    shellList_->ShowFolderOfTree(selectedFolder_);
  }
}

// The linked controls drop their pointers to the tree first. The notifier goes before its
// descriptor is closed, and OnDeletion is cleared so that later node deletions cannot reach
// members already torn down.
TScCustomShellTree::~TScCustomShellTree() {
  if (shellList_) shellList_->SetLinkedTree(nullptr);
  if (linkedCombo_) linkedCombo_->SetLinkedTree(nullptr);
  mountWatch_.reset();
  if (mountFd_ >= 0) ::close(mountFd_);
  changeThread_.reset();
  OnDeletion = nullptr;
  data_.clear();
}

// Looks the node up by address without dereferencing it, so a pointer to a deleted node gives null
// here.
TScShellTreeData* TScCustomShellTree::GetShellData(const TTreeNode* node) const {
  if (!node) return nullptr;
  auto it = data_.find(node);
  return it == data_.end() ? nullptr : it->second.get();
}

TTreeNode* TScCustomShellTree::GetFirstShellRoot() const {
  for (int i = 0; i < RootCount(); ++i)
    if (IsShellNode(Root(i))) return Root(i);
  return nullptr;
}

// With no node given the first shell root is returned, whatever rel holds. Otherwise children
// match only when their lists have equal size and equal bytes.
TTreeNode* TScCustomShellTree::FindChildNode(TTreeNode* node, const IdList& rel) const {
  if (!node) return GetFirstShellRoot();
  for (int i = 0; i < node->Count(); ++i) {
    TScShellTreeData* d = GetShellData(node->Item(i));
    if (d && IdListSize(d->RelIdList()) == IdListSize(rel) &&
        std::equal(rel.begin(), rel.begin() + IdListSize(rel), d->RelIdList().begin()))
      return node->Item(i);
  }
  return nullptr;
}

std::uint32_t TScCustomShellTree::EnumFlags() const {
  std::uint32_t flags = SHCONTF_FOLDERS;
  if (options_ & stoIncludeNonFolders) flags |= SHCONTF_NONFOLDERS;
  if (options_ & stoShowHidden) flags |= SHCONTF_INCLUDEHIDDEN;
  return flags;
}

// The XOR leaves just the bits that differ, so watching starts or stops only when
// stoDynamicRefresh really flips. The other options are read when the tree next fills or
// refreshes.
void TScCustomShellTree::SetOptions(std::uint32_t options) {
  const std::uint32_t changed = options_ ^ options;
  options_ = options;
  if (changed & stoDynamicRefresh) {
    if (options_ & stoDynamicRefresh)
      StartChangeWatch();
    else if (changeThread_)
      changeThread_->RemoveAllWatches();
  }
}

void TScCustomShellTree::SortChildren(TTreeNode* node) {
  // The folder's order, keyed once per child rather than once per comparison.
  ShellFolder* folder = nullptr;
  if (node) {
    if (TScShellTreeData* d = GetShellData(node)) folder = d->GetFolder();
  }
  // Roots have no common folder to order them, so a null node leaves them as they are.
  if (!folder) return;
  std::unordered_map<const TTreeNode*, ShellFolder::SortKey> keys;
  for (int i = 0; i < node->Count(); ++i)
    if (TScShellTreeData* d = GetShellData(node->Item(i))) keys[node->Item(i)] = folder->SortKeyOf(d->RelIdList());
  TScCustomTreeView::SortChildren(node, [&](const TTreeNode* a, const TTreeNode* b) {
    auto ka = keys.find(a);
    auto kb = keys.find(b);
    if (ka == keys.end() || kb == keys.end()) return false;
    return ShellFolder::CompareKeys(ka->second, kb->second) < 0;
  });
}

void TScCustomShellTree::FillTree() {
  // The tree must not be emptied under an open menu, drag or edit; the request is remembered and
  // served later by RefreshTree.
  if (Busy || editing_) {
    refreshPending_ = true;
    return;
  }
  // With the lock up, dropping the selection and the nodes does not pass an empty folder on to the
  // linked controls.
  ++lock_;
  SetSelected(nullptr);
  Clear();
  std::unique_ptr<ShellFolder> root = ShellFolder::Bind(baseFolder_.GetIdList());
  // A base folder that is gone leaves the tree empty rather than failing the window.
  if (root) FillNode(root.get(), nullptr);
  // The lock has to be down again by here, since SelectIdList returns at once while it is held.
  --lock_;
  if (!selectedFolder_.GetIdList().empty())
    SelectIdList(selectedFolder_.GetIdList());
  else if (RootCount() > 0) {
    passOnAtOnce_ = true;
    SetSelected(Root(0));
  }
  // A change still waiting on the timer is carried out now, without asking the linked controls to
  // flush theirs.
  FlushPendingChange(false);
  if (options_ & stoDynamicRefresh) StartChangeWatch();
}

// With a null node this first creates the root from the base folder; with a node it adds that
// folder's items below it. The node must have no children yet, as nothing here looks for
// duplicates.
void TScCustomShellTree::FillNode(ShellFolder* folder, TTreeNode* node) {
  if (OnFillStart) OnFillStart();
  // Its destructor reports completion on every way out, so each OnFillStart is paired with an
  // OnFillComplete even on the early returns.
  struct Complete {
    TScCustomShellTree& tree;
    ~Complete() {
      if (tree.OnFillComplete) tree.OnFillComplete();
    }
  } complete{*this};
  bool rootCreated = false;
  IdList parentAbs;
  if (!node) {
    const IdList rootList = CopyIdList(baseFolder_.GetIdList());
    node = AddChild(nullptr, GetIdListFriendlyName(rootList).toStdString());
    auto data = std::make_unique<TScShellTreeData>(*this, nullptr, rootList);
    node->Data = data.get();
    data_[node] = std::move(data);
    // Set before the folder is read, so a root whose listing fails keeps its expand button.
    node->SetHasChildren(true);
    lastAdded_ = node;
    if (OnInsertItem) OnInsertItem(node);
    parentAbs = rootList;
    rootCreated = true;
  } else {
    TScShellTreeData* d = GetShellData(node);
    if (!d) return;
    parentAbs = d->GetAbsIdList();
  }
  if (!folder) return;
  std::vector<IdList> items;
  if (!folder->EnumObjects(EnumFlags(), items)) return;  // unreadable: the node stays expandable
  for (const IdList& item : items) AddItem(*folder, parentAbs, item, node);
  // An empty but readable folder loses its button, unlike an unreadable one, which returned above.
  if (node->Count() == 0) node->SetHasChildren(false);
  SortChildren(node);
  if (rootCreated) Expand(node);
}

// Adds one item unless it is gone, filtered out or refused by OnAddItem. The return value tells
// callers whether lastAdded_ is the new node.
bool TScCustomShellTree::AddItem(ShellFolder& folder, const IdList& parentAbs, const IdList& rel,
                                 TTreeNode* parentNode) {
  const std::uint32_t attributes = folder.GetAttributesOf(rel);
  if (attributes == 0) return false;  // gone meanwhile
  // Without stoVirtualFolders an item must belong to the file system or lead to it.
  if (!(options_ & stoVirtualFolders) && !(attributes & (SFGAO_FILESYSANCESTOR | SFGAO_FILESYSTEM))) return false;
  bool allow = true;
  if (OnAddItem) OnAddItem(folder, parentAbs, rel, attributes, allow);
  if (!allow) return false;
  TTreeNode* node = AddChild(parentNode, folder.GetDisplayNameOf(rel, DISPLAY_NAME_IN_FOLDER).toStdString());
  const bool folderish = attributes & SFGAO_FOLDER;
  const bool subfolders = attributes & SFGAO_HASSUBFOLDER;
  // When files are shown every folder gets a button, as it may hold files only. Otherwise a folder
  // needs a subfolder: one holding just files gets no button.
  node->SetHasChildren((options_ & stoIncludeNonFolders) ? (folderish || subfolders) : (folderish && subfolders));
  node->Cut = attributes & SFGAO_HIDDEN;
  if (folder.IsComputer() && !NetworkVolumeAnswers(rel)) {
    // An offline drive stays in the tree but is greyed and has no button, and CanExpand refuses
    // it, so nothing tries to read it.
    offline_.insert(node);
    node->Cut = true;
    node->SetHasChildren(false);
  }
  // The data is registered before OnInsertItem runs, so the handler can already look the node up.
  auto data = std::make_unique<TScShellTreeData>(*this, GetShellData(parentNode), rel);
  node->Data = data.get();
  data_[node] = std::move(data);
  lastAdded_ = node;
  if (OnInsertItem) OnInsertItem(node);
  return true;
}

// Reads the children on the first expansion. While filling_ is set every expansion is refused,
// which keeps a callback during a read from starting a second one.
bool TScCustomShellTree::CanExpand(TTreeNode* node) {
  if (filling_) return false;
  if (!node || IsOffline(node)) return false;
  if (node->Count() == 0 && node->HasChildren() && IsShellNode(node)) {
    LoadChildren(node);
    // A folder that cannot be read stays closed (and expandable).
    if (node->Count() == 0) return false;
  }
  return true;
}

void TScCustomShellTree::LoadChildren(TTreeNode* node) {
  TScShellTreeData* d = GetShellData(node);
  // Loaded nodes and nodes without a button are left alone; a caller that wants an empty node read
  // must set HasChildren first.
  if (!d || node->Count() > 0 || !node->HasChildren()) return;
  filling_ = true;
  FillNode(d->GetFolder(), node);
  filling_ = false;
  // A newly read folder is watched too.
  if ((options_ & stoDynamicRefresh) && changeThread_ && node->Count() > 0) {
    int slot = -1;
    const QByteArray path = d->FolderNativePath();
    if (!path.isEmpty() && changeThread_->AddWatch(path, (options_ & stoIncludeNonFolders) ? 3 : 2, slot, false)) {
      // The slot number indexes watched_, so the vector grows to slot + 1 entries when needed.
      if (slot >= static_cast<int>(watched_.size())) watched_.resize(static_cast<size_t>(slot) + 1);
      watched_[static_cast<size_t>(slot)] = node;
    }
  }
}

// Walks from the root towards the target, one list item per level, expanding on the way. Under a
// base of 2 items, a target of 4 is looked up with items 2 and 3.
void TScCustomShellTree::SelectIdList(const IdList& absIdList) {
  if (lock_ > 0) return;
  passOnAtOnce_ = true;
  TTreeNode* root = GetFirstShellRoot();
  if (!root) return;
  const TScIdListArray target(absIdList);
  const int n = target.GetCount();
  const int b = TScIdListArray(baseFolder_.GetIdList()).GetCount();
  if (n == 0) {
    SetSelected(root);
    return;
  }
  TTreeNode* node = root;
  Expand(node);
  // A target no longer than the base cannot lie below it, so the root itself is selected.
  if (b >= n) {
    SetSelected(node);
    return;
  }
  for (int i = b; i < n; ++i) {
    const IdList item = target.GetItem(i);
    TTreeNode* child = FindChildNode(node, item);
    if (!child) {
      TScShellTreeData* d = GetShellData(node);
      ShellFolder* folder = d ? d->GetFolder() : nullptr;
      // An item the listing left out, such as a hidden folder, is added on demand. If that fails,
      // the walk beeps and selects the deepest node it reached.
      if (!folder || !AddItem(*folder, d->GetAbsIdList(), item, node)) {
        ScBeep();
        break;
      }
      child = lastAdded_;
      SortChildren(node);
    }
    // Only the folders on the way are opened; the target itself keeps its state.
    if (i < n - 1) Expand(child);
    node = child;
  }
  SetSelected(node);
  MakeVisible(node);
}

QString TScCustomShellTree::GetSelectedPathName() {
  TScShellTreeData* d = GetShellData(GetActiveNode());
  return d ? d->GetPathName() : QString();
}

// Stops at the root when levels is larger than the depth: 5 levels up from depth 2 ends at the
// root. On a root nothing happens.
void TScCustomShellTree::GoUp(int levels) {
  TTreeNode* node = GetActiveNode();
  if (!node || !node->Parent()) return;
  for (int i = 0; i < levels && node->Parent(); ++i) node = node->Parent();
  passOnAtOnce_ = true;
  SetSelected(node);
}

void TScCustomShellTree::SetSelectedFolder(const TScShellLocator& locator) {
  if (IsLoading() || lock_ > 0) {
    // Busy with its own change: only the list hears of the tree's folder.
    if (shellList_) shellList_->ShowFolderOfTree(selectedFolder_);
    return;
  }
  // The locator's OnChange then selects the matching node through SelectedFolderChanged.
  selectedFolder_.Assign(&locator);
}

void TScCustomShellTree::BaseFolderChanged() {
  if (IsLoading()) return;
  // The old selection may not exist under the new base. Once it is cleared, FillTree selects the
  // new root instead.
  selectedFolder_.Clear();
  if (options_ & stoAutoFill) {
    passOnAtOnce_ = true;
    FillTree();
  }
}

void TScCustomShellTree::SelectedFolderChanged() {
  // While PassOn holds the lock SelectIdList does nothing, so a folder set by the tree does not
  // select its own node again.
  if (RootCount() > 0) SelectIdList(selectedFolder_.GetIdList());
}

// Unlocked, a selection is passed on at once when the code asked for it, else after the delay.
// Locked or loading, only selectedFolder_ is updated and the linked controls hear nothing.
void TScCustomShellTree::Change(TTreeNode* node) {
  TScShellTreeData* d = GetShellData(node);
  if (lock_ <= 0 && !IsLoading()) {
    TScCustomTreeView::Change(node);
    if (!d) return;
    if (passOnAtOnce_) {
      PassOn(node);
    } else {
      // Keyboard browsing: pass the folder on only after a pause.
      timerTag_ = 1;
      timer_.Start(kScShellSelectionDelay, true);
    }
  } else if (d) {
    ++lock_;
    selectedFolder_.SetIdList(d->GetAbsIdList());
    --lock_;
  }
}

// Gives the node's folder to the list and the combo under the lock, so their answers through
// SetSelectedFolder cannot select again.
void TScCustomShellTree::PassOn(TTreeNode* node) {
  TScShellTreeData* d = GetShellData(node);
  if (!d) return;
  ++lock_;
  selectedFolder_.SetIdList(d->GetAbsIdList());
  if (shellList_) shellList_->ShowFolderOfTree(selectedFolder_);
  if (linkedCombo_) ShellComboSetFolder(*linkedCombo_, selectedFolder_);
  --lock_;
  // The request for speed holds for one selection; the next one waits for the timer unless it asks
  // again.
  passOnAtOnce_ = false;
  // Called with the lock released, so a handler may select another folder itself.
  if (OnShellChange) OnShellChange(node);
}

void TScCustomShellTree::FlushPendingChange(bool notifyLinked) {
  if (notifyLinked) {
    // The linked controls are flushed with false, so they do not call back and flush this tree in
    // a circle.
    if (shellList_) shellList_->FlushPendingChange(false);
    ShellComboNotifyLinked(linkedCombo_, false);
  }
  if (timer_.Active()) ChangeTimerFired();
}

// One timer serves two jobs, told apart by the tag: 1 passes the selection on, 2 refreshes. A
// later request replaces the tag of an earlier one.
void TScCustomShellTree::ChangeTimerFired() {
  timer_.Stop();
  // The tag is taken and cleared before acting, because PassOn and RefreshTree may lead to a new
  // request that must survive.
  const int tag = timerTag_;
  timerTag_ = 0;
  if (tag == 1) PassOn(Selected());
  if (tag == 2) RefreshTree();
}

// Updates the loaded nodes in place, so expanded branches stay open, and fills the tree only when
// it has no root.
void TScCustomShellTree::RefreshTree() {
  if (Busy || editing_) {
    refreshPending_ = true;
    return;
  }
  if (RootCount() == 0) {
    FillTree();
    return;
  }
  if (OnFillStart) OnFillStart();
  ++lock_;
  // The selection is dropped during the update, since its node may be deleted. RefreshNode moves
  // remembered up to a surviving node when that happens.
  TTreeNode* remembered = Selected();
  SetSelected(nullptr);
  for (int i = 0; i < RootCount(); ++i) RefreshNode(Root(i), remembered);
  --lock_;
  if (remembered) {
    passOnAtOnce_ = true;
    SetSelected(remembered);
  }
  if (OnFillComplete) OnFillComplete();
  if (options_ & stoDynamicRefresh) StartChangeWatch();
}

// Matches the node's children against a fresh listing, then recurses. With children A, B, C and a
// listing of B, C, D, the nodes B and C stay, A is deleted and D is added.
void TScCustomShellTree::RefreshNode(TTreeNode* node, TTreeNode*& remembered) {
  TScShellTreeData* d = GetShellData(node);
  // A node with a button but no children has not been read yet, so there is nothing to compare.
  // One without a button is read, which finds a first subfolder made since.
  if (!d || (node->Count() == 0 && node->HasChildren())) return;
  // The cached folder must go first, so that the listing comes from a newly bound one.
  d->ResetCache();
  ShellFolder* folder = d->GetFolder();
  TScPidlList old;
  for (int i = 0; i < node->Count(); ++i)
    if (TScShellTreeData* cd = GetShellData(node->Item(i))) old.AddObject(cd->RelIdList(), node->Item(i));
  old.Duplicates = TDuplicates::dupAccept;
  old.SetSorted(true);
  std::vector<IdList> items;
  // A folder gone or unreadable lists nothing: every child of it goes.
  if (folder) folder->EnumObjects(EnumFlags(), items);
  std::vector<bool> seen(items.size(), false);
  for (std::size_t i = items.size(); i-- > 0;) {
    const int at = old.IndexOf(items[i]);
    if (at >= 0) {
      // Matched children leave the old list, so whatever remains in it is no longer in the folder.
      old.Delete(at);
      seen[i] = true;
    }
  }
  for (int i = old.Count(); i-- > 0;) {
    auto* child = static_cast<TTreeNode*>(old.GetObject(i));
    // If the deleted child is the remembered node or one of its ancestors, the selection falls
    // back to this node.
    for (TTreeNode* p = remembered; p; p = p->Parent())
      if (p == child) {
        remembered = node;
        break;
      }
    DeleteNode(child);
  }
  bool added = false;
  if (folder)
    for (std::size_t i = 0; i < items.size(); ++i)
      if (!seen[i]) added = AddItem(*folder, d->GetAbsIdList(), items[i], node) || added;
  if (added) {
    SortChildren(node);
    // A folder that was empty before has no button yet and needs one now.
    if (node->Count() > 0 && !node->HasChildren()) node->SetHasChildren(true);
  }
  if (node->Count() == 0) node->SetHasChildren(false);
  for (int i = 0; i < node->Count(); ++i) RefreshNode(node->Item(i), remembered);
}

void TScCustomShellTree::DoNodeContextMenu(TTreeNode* node, Point& pos, QObject*& menu) {
  TScCustomTreeView::DoNodeContextMenu(node, pos, menu);
  if (!(options_ & stoContextMenus) || !IsShellNode(node) || !ShowShellMenu) return;
  // While the menu is being shown RefreshTree only notes the request, so the node it is built for
  // is not deleted; the noted refresh runs afterwards.
  Busy = true;
  ShowShellContextMenu(node, pos);
  Busy = false;
  // Clearing the menu keeps a second one from being shown after the shell menu.
  menu = nullptr;
  if (refreshPending_) {
    refreshPending_ = false;
    RefreshTree();
  }
}

// ---- Change watching ----

void TScCustomShellTree::StartChangeWatch() {
  // Socket notifiers need a running Qt application, so without one the tree does no watching.
  if (!QCoreApplication::instance()) return;
  if (!changeThread_)
    changeThread_ = std::make_unique<TChangeHandlerThread>([this](int slot) { ChangeNotified(slot); });
  // All watches are set up anew, because the loaded nodes and their order may have changed since
  // the last time.
  changeThread_->RemoveAllWatches();
  watched_.assign(TChangeHandlerThread::kSlots, nullptr);
  const std::uint32_t filter = (options_ & stoIncludeNonFolders) ? 3 : 2;
  // Folders whose nodes are loaded, from the top: the first 63 are watched.
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) {
    TScShellTreeData* d = GetShellData(node);
    if (!d || node->Count() == 0 || IsOffline(node)) continue;
    const QByteArray path = d->FolderNativePath();
    int slot = -1;
    if (path.isEmpty()) continue;
    if (!changeThread_->AddWatch(path, filter, slot, false)) {
      // A failure with every slot taken ends the search; any other failure skips just this folder.
      if (changeThread_->WatchCount() >= TChangeHandlerThread::kSlots) break;
      continue;
    }
    watched_[static_cast<size_t>(slot)] = node;
  }
  // Drives that come and go: the mount table signals every change.
  if (!mountWatch_) {
    mountFd_ = ::open(MountTableChangePath(), O_RDONLY | O_CLOEXEC);
    if (mountFd_ >= 0) {
      // A mount change is signalled as an exceptional condition on the descriptor, not as readable
      // data.
      mountWatch_ = std::make_unique<QSocketNotifier>(mountFd_, QSocketNotifier::Exception);
      AcknowledgeMountTableChange(mountFd_);
      QObject::connect(mountWatch_.get(), &QSocketNotifier::activated, [this] {
        AcknowledgeMountTableChange(mountFd_);
        MountsChanged();
      });
    }
  }
}

// ignoreNextChange_ swallows one signal, the one expected from a rename or new folder the tree has
// already shown itself. Others start the delayed refresh.
void TScCustomShellTree::ChangeNotified(int) {
  if (ignoreNextChange_ || Busy) {
    ignoreNextChange_ = false;
    return;
  }
  timerTag_ = 2;
  timer_.Start(Focused() ? kScShellRefreshDelayFocused : kScShellRefreshDelayUnfocused, true);
}

// Mount changes do not use up ignoreNextChange_, which stands for a change inside a folder. If the
// tree is busy when the timer fires, RefreshTree puts the work off.
void TScCustomShellTree::MountsChanged() {
  timerTag_ = 2;
  timer_.Start(Focused() ? kScShellRefreshDelayFocused : kScShellRefreshDelayUnfocused, true);
}

// ---- Editing and commands ----

bool TScCustomShellTree::CanEdit(TTreeNode* node) {
  TScShellTreeData* d = GetShellData(node);
  return d && !ReadOnly && d->CanRename();
}

// The name for editing can differ from the one shown in the tree, so it is asked from the parent
// folder anew.
QString TScCustomShellTree::EditingName(TTreeNode* node) {
  TScShellTreeData* d = GetShellData(node);
  ShellFolder* parent = d ? d->GetParentFolder() : nullptr;
  return parent ? parent->GetDisplayNameOf(d->RelIdList(), DISPLAY_NAME_FOR_EDITING) : QString();
}

// Renames the item on disk first and touches the node only on success, so a refused name leaves
// the tree as it was.
bool TScCustomShellTree::Edit(TTreeNode* node, const QString& text) {
  TScShellTreeData* d = GetShellData(node);
  const QString name = text.trimmed();
  if (!d || name.isEmpty()) return false;
  ShellFolder* parent = d->GetParentFolder();
  if (!parent) return false;
  // Set before the rename, since the change signal may arrive as soon as the disk is altered; a
  // failure takes it back.
  ignoreNextChange_ = true;
  ++lock_;
  QString error;
  const std::optional<IdList> renamed = parent->SetNameOf(d->RelIdList(), name, &error);
  if (renamed) {
    // GetNext runs through the tree in display order, so all descendants come directly after the
    // node and the first one outside ends the loop. Their cached lists still hold the old name.
    for (TTreeNode* n = node->Count() ? node->Item(0) : nullptr; n; n = n->GetNext()) {
      bool below = false;
      for (TTreeNode* p = n->Parent(); p; p = p->Parent())
        if (p == node) below = true;
      if (!below) break;
      if (TScShellTreeData* cd = GetShellData(n)) cd->ResetCache();
    }
    node->SetText(parent->GetDisplayNameOf(*renamed, DISPLAY_NAME_IN_FOLDER).toStdString());
    d->SetRelIdList(*renamed);
    // Done under the lock, so the new folder list is recorded without a new selection.
    if (node == Selected()) selectedFolder_.SetIdList(d->GetAbsIdList());
    if (node->Parent()) SortChildren(node->Parent());
  } else {
    ignoreNextChange_ = false;
  }
  --lock_;
  // Shown after the lock is released, because a message box runs its own event loop.
  if (!renamed) Dialogs().ShowMessageBox(error, MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, kModalOk, QString());
  if (refreshPending_) {
    refreshPending_ = false;
    RefreshTree();
  }
  return renamed.has_value();
}

bool TScCustomShellTree::CreateFolder() {
  const QString parent = GetSelectedPathName();
  if (parent.isEmpty()) return false;
  QString name;
  ignoreNextChange_ = true;
  if (!CreateNewFolder(parent, name)) {
    ignoreNextChange_ = false;
    return false;
  }
  // Brings the new folder into an already loaded parent; LoadChildren below covers a parent not
  // read before.
  RefreshTree();
  TTreeNode* node = GetActiveNode();
  if (!node) return true;
  // LoadChildren ignores a node without a button, and a folder that was empty until now has none.
  node->SetHasChildren(true);
  LoadChildren(node);
  Expand(node);
  for (int i = 0; i < node->Count(); ++i)
    if (QString::fromStdString(node->Item(i)->Text()) == name) {
      passOnAtOnce_ = true;
      SetSelected(node->Item(i));
      if (OnStartEdit) OnStartEdit(node->Item(i));
      break;
    }
  return true;
}

bool TScCustomShellTree::DeleteItem(TTreeNode* node) {
  TScShellTreeData* d = GetShellData(node);
  if (!d || !d->Parent()) return false;
  if (!ConfirmAndTrash(d->NativePath())) return false;
  RefreshTree();
  return true;
}

bool TScCustomShellTree::HasNode(const TTreeNode* node) const { return node && data_.count(node) > 0; }

// Runs a verb through a menu that is built but never shown. Roots give S_FALSE, and the tree is
// refreshed whatever the verb's result.
int TScCustomShellTree::InvokeNodeVerb(TTreeNode* node, const QString& verb) {
  TScShellTreeData* d = GetShellData(node);
  if (!d || !node->Parent()) return S_FALSE;
  ShellFolder* parent = d->GetParentFolder();
  if (!parent) return E_FAIL;
  std::unique_ptr<TScShellContextMenu> menu;
  const int r = GetContextMenu(*parent, {d->RelIdList()}, CMF_EXPLORE, kScShellFirstCommand, menu);
  if (r != S_OK) return r;
  const int result = InvokeVerb(*menu, verb);
  RefreshTree();
  return result;
}

void TScCustomShellTree::ShowShellContextMenu(TTreeNode* node, Point pos) {
  TScShellTreeData* d = GetShellData(node);
  if (!d || !ShowShellMenu || IdListSize(d->GetAbsIdList()) <= 2) return;
  ShellFolder* parent = d->GetParentFolder();
  if (!parent) return;
  std::unique_ptr<TScShellContextMenu> menu;
  const std::uint32_t flags = ReadOnly ? CMF_EXPLORE : CMF_EXPLORE | CMF_CANRENAME;
  if (GetContextMenu(*parent, {d->RelIdList()}, flags, kScShellFirstCommand, menu) != S_OK) return;
  // A root's item cannot go: it is the tree's base.
  if (!node->Parent())
    for (TScShellMenuItem& item : menu->Items)
      if (item.verb == QLatin1String("delete") || item.verb == QLatin1String("rename") ||
          item.verb == QLatin1String("cut"))
        item.enabled = false;
  // Rename needs no entry here: for a read-only tree the menu was asked for without CMF_CANRENAME.
  if (ReadOnly)
    for (TScShellMenuItem& item : menu->Items)
      if (item.verb == QLatin1String("newfolder") || item.verb == QLatin1String("delete") ||
          item.verb == QLatin1String("paste") || item.verb == QLatin1String("cut"))
        item.enabled = false;
  ShowShellMenu(node, std::shared_ptr<TScShellContextMenu>(std::move(menu)), pos);
}

void TScCustomShellTree::RunShellMenuCommand(TTreeNode* node, TScShellContextMenu& menu, int command) {
  if (!HasNode(node)) return;  // gone with a refresh while the menu was open
  // Numbers 1 to 999 are Send To entries, so command 3 is entry 2. From 1000 up the offset counts:
  // 1018 gives 18, scoRename.
  if (command >= 1 && command < kScShellFirstCommand) {
    SendToItem(node, command - 1);
    return;
  }
  const int offset = command - kScShellFirstCommand;
  switch (offset) {
    case scoRename:
      if (CanEdit(node) && OnStartEdit) OnStartEdit(node);
      return;
    case scoOpen:
      // The tree opens a folder itself: it is selected and shown open.
      passOnAtOnce_ = true;
      SetSelected(node);
      Expand(node);
      return;
    case scoNewFolder:
      // CreateFolder works in the tree's active node, so the node the menu belongs to is selected
      // first.
      if (node != Selected()) {
        passOnAtOnce_ = true;
        SetSelected(node);
      }
      CreateFolder();
      return;
    default: break;
  }
  InvokeVerb(menu, offset);
  RefreshTree();
}

void TScCustomShellTree::SendToItem(TTreeNode* node, int index) {
  TScShellTreeData* d = GetShellData(node);
  const std::vector<TScSendToEntry>& list = SendToList();
  // The entry list is shared and refilled at each opening of a Send To menu, so the index is
  // checked against its present size.
  if (!d || index < 0 || index >= static_cast<int>(list.size())) return;
  const QByteArray path = d->NativePath();
  if (!path.isEmpty()) SendToTarget(list[static_cast<size_t>(index)].fileName, {path});
}

// True means the key was used, even when the command could not act on the node. During an edit all
// keys are left to the editor.
bool TScCustomShellTree::ShellKeyDown(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (!(options_ & stoDefaultKeyHandling) || editing_) return false;
  const TShortCut shortcut = ShortCutOfKey(qtKey, modifiers);
  if (!shortcut) return false;
  const TScShellControlDefKeyRec* keys = ShellControlDefaultKeys();
  TTreeNode* node = Selected();
  for (int entry : {skRename, skRefresh, skCut, skCopy, skPaste, skDelete}) {
    if (keys[entry].shortcut != shortcut) continue;
    switch (entry) {
      case skRename:
        if (CanEdit(node) && OnStartEdit) OnStartEdit(node);
        return true;
      case skRefresh: RefreshTree(); return true;
      case skCut: InvokeNodeVerb(node, QStringLiteral("cut")); return true;
      case skCopy: InvokeNodeVerb(node, QStringLiteral("copy")); return true;
      case skPaste:
        // The root is the base folder itself: paste goes into it all the same.
        if (node && !node->Parent())
          PasteInto(node);
        else
          InvokeNodeVerb(node, QStringLiteral("paste"));
        RefreshTree();
        return true;
      case skDelete:
        InvokeNodeVerb(node, QStringLiteral("delete"));
        RefreshTree();
        return true;
      default: break;
    }
  }
  // Shift+Del deletes the same way.
  if (keys[skDelete].shortcut == (shortcut & ~0x2000)) {
    InvokeNodeVerb(node, QStringLiteral("delete"));
    RefreshTree();
    return true;
  }
  return false;
}

// The item is described relative to its parent's list, so a root, having no parent node, cannot be
// dragged.
QMimeData* TScCustomShellTree::MakeDragData(TTreeNode* node) {
  TScShellTreeData* d = GetShellData(node);
  if (!d || !d->Parent()) return nullptr;
  return MakeShellMimeData(d->Parent()->GetAbsIdList(), {d->RelIdList()});
}

bool TScCustomShellTree::CopyToClipboard(TTreeNode* node, bool cut) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  TScShellTreeData* d = GetShellData(node);
  if (!app || !d || !d->Parent()) return false;
  // The clipboard takes ownership of the data object.
  app->clipboard()->setMimeData(MakeShellMimeData(d->Parent()->GetAbsIdList(), {d->RelIdList()}, cut));
  return true;
}

bool TScCustomShellTree::PasteInto(TTreeNode* node) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  TScShellTreeData* d = GetShellData(node);
  if (!app || !d) return false;
  const QMimeData* data = app->clipboard()->mimeData();
  if (!data) return false;
  // The mark left by a cut turns the paste into a move; without it the files are copied.
  return DropOn(node, *data, data->hasFormat(kShellCutMimeType) ? sdkMove : sdkCopy);
}

bool TScCustomShellTree::DropOn(TTreeNode* node, const QMimeData& data, TScDropKind kind) {
  TScShellTreeData* d = GetShellData(node);
  if (!d) return false;
  return DropPathsOn(d->FolderNativePath(), ShellMimePaths(data), kind);
}

bool TScCustomShellTree::DropPathsOn(const QByteArray& folder, const std::vector<QByteArray>& paths, TScDropKind kind) {
  if (folder.isEmpty() || paths.empty()) return false;
  const bool ok = DropPathsAs(paths, folder, kind);
  // Refreshed after a failed drop too, as some of the paths may have been handled before the
  // failure.
  RefreshTree();
  return ok;
}

void TScCustomShellTree::EndDrag() {
  // Busy must be cleared first, otherwise RefreshTree would only put the refresh off again.
  Busy = false;
  if (refreshPending_) {
    refreshPending_ = false;
    RefreshTree();
  }
}

// ---- Dragging over the tree ----

void TScCustomShellTree::DragEnteredAt(Point client, std::int64_t nowMs) {
  // Both clocks start at entry, so the tree neither scrolls nor opens a node the moment a drag
  // arrives.
  lastAutoScroll_ = nowMs;
  lastDragPoint_ = client;
  hoverStart_ = nowMs;
}

// Called repeatedly during a drag with the current time: scrolls near the edges and opens the node
// the pointer rests on.
void TScCustomShellTree::DragAutoScrollExpand(Point client, std::int64_t nowMs) {
  // At most one scroll step per 100 ms, however often the call comes. In a tree 300 wide, x below
  // 26 steps left and x above 274 steps right.
  if (nowMs - lastAutoScroll_ > 100) {
    // A step sideways is one indent, as the scroll bar's arrows step; the
    // widget keeps the rows from scrolling past their widest.
    const int top = TopRow(), left = LeftPixel();
    if (client.x < 26) SetLeftPixel(left - Indent());
    if (client.x > Width() - 26) SetLeftPixel(left + Indent());
    if (client.y < 20) SetTopRow(top - 1);
    if (client.y > Height() - 20) SetTopRow(top + 1);
    // After a scroll another row lies under the pointer, so the resting time starts over.
    if (TopRow() != top || LeftPixel() != left) hoverStart_ = nowMs;
    lastAutoScroll_ = nowMs;
  }
  const Point last = lastDragPoint_;
  const bool inside = client.x >= last.x - kHoverWidth / 2 && client.x < last.x + kHoverWidth &&
                      client.y >= last.y - kHoverHeight / 2 && client.y < last.y + kHoverHeight;
  // Leaving the area around the resting point makes the present position the new one; small
  // movements inside it let the clock run on.
  if (!inside) {
    lastDragPoint_ = client;
    hoverStart_ = nowMs;
    return;
  }
  if (nowMs - hoverStart_ <= kHoverTimeMs) return;
  if (TTreeNode* node = NodeAt(last.x, last.y); node && node->HasChildren() && node->Count() == 0) {
    try {
      Expand(node);
    } catch (const std::exception&) {
      // Without its button a node that failed to open is not tried again on the next rest.
      node->SetHasChildren(false);
    }
  }
  lastDragPoint_ = client;
  hoverStart_ = nowMs;
}

}  // namespace vandrel
