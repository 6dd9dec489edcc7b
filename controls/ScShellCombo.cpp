/*
 * Keeps a combo box, a shell tree and a shell list on the same folder. The folder locator is the
 * centre: choosing an item or going up sets it, and its change handler rebuilds the items and
 * passes the folder to the linked controls. The filling_ counter marks work in progress, so that
 * changes coming back meanwhile are not passed round again.
 */
#include "controls/ScShellCombo.h"

#include <QPixmap>

#include "controls/ScShellImages.h"
#include "controls/ScShellList.h"
#include "controls/ScShellTree.h"

namespace vandrel {

// The combo is held by reference and must outlive this object. Its earlier OnChange handler is
// kept, runs first on each change, and is put back by the destructor.
TScShellComboLinks::TScShellComboLinks(TScCustomImageComboBox& combo) : combo_(combo) {
  folderLocator_.OnChange = [this](TScShellLocator&) { FolderChanged(); };
  previousOnChange_ = combo_.OnChange;
  combo_.OnChange = [this](QObject* sender) {
    if (previousOnChange_) previousOnChange_(sender);
    ItemChosen();
  };
  combo_.SetImages(&images_);
  FillCombo();
}

TScShellComboLinks::~TScShellComboLinks() {
  SetLinkedTree(nullptr);
  SetLinkedList(nullptr);
  combo_.OnChange = previousOnChange_;
  combo_.SetImages(nullptr);
  ++filling_;
  combo_.ClearItems();
}

// The member is set before the tree is told, so a call back with the same tree ends at the first
// test. A tree with a selection gives its folder to the combo; an unlinked list instead takes the
// combo's folder.
void TScShellComboLinks::SetLinkedTree(TScCustomShellTree* tree) {
  if (linkedTree_ == tree) return;
  TScCustomShellTree* before = linkedTree_;
  linkedTree_ = tree;
  if (before && before->LinkedCombo() == this) before->SetLinkedCombo(nullptr);
  if (tree) {
    tree->SetLinkedCombo(this);
    if (!tree->SelectedFolder().GetIdList().empty()) folderLocator_.Assign(&tree->SelectedFolder());
  }
}

void TScShellComboLinks::SetLinkedList(TScCustomShellList* list) {
  if (linkedList_ == list) return;
  TScCustomShellList* before = linkedList_;
  linkedList_ = list;
  if (before && before->LinkedCombo() == this) before->SetLinkedCombo(nullptr);
  if (list) {
    list->SetLinkedCombo(this);
    if (!linkedTree_) list->SetFolderLocator(folderLocator_);
  }
}

// Copies each system picture once. For system index 7 and an empty table, the table grows to 8
// entries of -1, and entry 7 then gets our index. A missing picture stays -1 and is tried again
// next time.
int TScShellComboLinks::ImageOf(const IdList& abs) {
  const int system = GetIdListIconIndex(abs, SHGFI_SMALLICON);
  if (system < 0) return -1;
  if (system >= static_cast<int>(imageOfSystem_.size())) imageOfSystem_.resize(static_cast<size_t>(system) + 1, -1);
  int& ours = imageOfSystem_[static_cast<size_t>(system)];
  if (ours < 0)
    if (const Bitmap* picture = GetSystemImageList(0).Picture(system))
      ours = images_.Add(QPixmap::fromImage(picture->Image()));
  return ours;
}

void TScShellComboLinks::FillCombo() {
  ++filling_;
  // Items go before data_, since they hold raw pointers into it.
  combo_.ClearItems();
  data_.clear();
  // The way down: Computer, then each folder on the way, one level deeper each.
  const IdList& target = folderLocator_.GetIdList();
  const TScIdListArray levels(target);
  const int count = levels.GetCount();
  // For a folder 3 levels deep this makes 4 items: depth 0 is Computer, depth 1 takes ancestor 2,
  // and depth 3 takes ancestor 0, the folder itself.
  for (int depth = 0; depth <= count; ++depth) {
    auto data = std::make_unique<TScShellComboData>();
    data->absIdList = depth == 0 ? EmptyIdList() : levels.GetAncestor(count - depth);
    data->parentIdList = depth == 0 ? IdList{} : levels.GetAncestor(count - depth + 1);
    data->relIdList = depth == 0 ? EmptyIdList() : levels.GetItem(depth - 1);
    TScImageComboBoxItem* item =
        combo_.AddItem(GetIdListFriendlyName(data->absIdList).toStdString(), ImageOf(data->absIdList), depth);
    item->Data = data.get();
    data_.push_back(std::move(data));
  }
  combo_.SetItemIndex(combo_.Count() - 1);
  --filling_;
}

void TScShellComboLinks::FolderChanged() {
  FillCombo();
  // A change arriving while the linked controls are being moved still rebuilds the items, but
  // stops here.
  if (filling_ > 0) return;
  ++filling_;
  if (linkedTree_) linkedTree_->SetSelectedFolder(folderLocator_);
  // A list that belongs to the linked tree is left to that tree.
  if (linkedList_ && (!linkedTree_ || linkedTree_->ShellList() != linkedList_))
    linkedList_->SetFolderLocator(folderLocator_);
  --filling_;
}

void TScShellComboLinks::ItemChosen() {
  if (filling_ > 0) return;
  // The list is copied because setting the locator rebuilds the items and frees the data it came
  // from.
  if (TScShellComboData* data = ShellComboItemData(*this, combo_.ItemIndex()))
    folderLocator_.SetIdList(IdList(data->absIdList));
}

TScShellLocator& ShellComboFolder(TScShellComboLinks& combo) { return combo.FolderLocator(); }

TScShellComboData* ShellComboItemData(TScShellComboLinks& combo, int index) {
  const TScImageComboBoxItem* item = combo.Combo().GetImageComboBoxItem(index);
  if (!item) return nullptr;
  // The item's pointer is returned only if data_ owns it.
  for (const auto& data : combo.data_)
    if (data.get() == item->Data) return data.get();
  return nullptr;
}

void ShellComboSetFolder(TScShellComboLinks& combo, const TScShellLocator& locator) {
  combo.FolderLocator().Assign(&locator);
}

void ShellComboGoUp(TScShellComboLinks& combo, int levels) {
  TScCustomImageComboBox& box = combo.Combo();
  const int selected = box.ItemIndex();
  const TScImageComboBoxItem* current = box.GetImageComboBoxItem(selected);
  if (!current) return;
  int i = selected;
  while (i >= 0) {
    const TScImageComboBoxItem* item = box.GetImageComboBoxItem(i);
    // From indent 3, levels = 1 stops at the first item below 3, the parent; levels = 3 reaches
    // Computer at 0, and levels = 4 finds nothing and changes nothing.
    if (!item || item->IndentLevel() < current->IndentLevel() - levels + 1) break;
    --i;
  }
  if (i < 0 || i == selected) return;
  if (TScShellComboData* data = ShellComboItemData(combo, i)) combo.FolderLocator().SetIdList(IdList(data->absIdList));
}

void ShellComboNotifyLinked(TScShellComboLinks* combo, bool notify) {
  if (!combo || !notify) return;
  if (combo->LinkedTree()) combo->LinkedTree()->FlushPendingChange(false);
  if (combo->LinkedList()) combo->LinkedList()->FlushPendingChange(false);
}

}  // namespace vandrel
