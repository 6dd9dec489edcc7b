#pragma once

// The helpers of a shell combo box: an image combo box that shows the way
// from Computer down to a folder, one item per level, indented, and moves a
// linked shell tree and shell list with it. The combo's shell state (its
// folder locator and the controls linked to it) is held beside it by a
// TScShellComboLinks; every item carries a TScShellComboData.

#include <memory>
#include <vector>

#include "controls/ScImageComboBox.h"
#include "controls/ScShellCtrls.h"
#include "platform/forms/ImageList.h"

namespace vandrel {

class TScCustomShellList;
class TScCustomShellTree;

// What an item of a shell combo box names.
struct TScShellComboData {
  IdList parentIdList;
  IdList relIdList;
  IdList absIdList;
};

class TScShellComboLinks {
 public:
  explicit TScShellComboLinks(TScCustomImageComboBox& combo);
  ~TScShellComboLinks();
  TScShellComboLinks(const TScShellComboLinks&) = delete;
  TScShellComboLinks& operator=(const TScShellComboLinks&) = delete;

  TScCustomImageComboBox& Combo() const { return combo_; }
  TScShellLocator& FolderLocator() { return folderLocator_; }
  TScCustomShellTree* LinkedTree() const { return linkedTree_; }
  TScCustomShellList* LinkedList() const { return linkedList_; }
  // Links a tree or a list both ways (nullptr unlinks).
  void SetLinkedTree(TScCustomShellTree* tree);
  void SetLinkedList(TScCustomShellList* list);
  // The pictures of the items (the small system pictures they use).
  ImageList& Images() { return images_; }

 private:
  friend TScShellComboData* ShellComboItemData(TScShellComboLinks& combo, int index);
  void FolderChanged();
  void FillCombo();
  void ItemChosen();
  int ImageOf(const IdList& abs);

  TScCustomImageComboBox& combo_;
  TScShellLocator folderLocator_;
  TScCustomShellTree* linkedTree_ = nullptr;
  TScCustomShellList* linkedList_ = nullptr;
  std::vector<std::unique_ptr<TScShellComboData>> data_;
  ImageList images_{nullptr, QStringLiteral("ShellComboImages"), 16, 16};
  std::vector<int> imageOfSystem_;  // system picture -> ours
  NotifyEvent previousOnChange_;
  int filling_ = 0;
};

// The combo's folder locator.
TScShellLocator& ShellComboFolder(TScShellComboLinks& combo);
// The data of the item at an index (nullptr for none).
TScShellComboData* ShellComboItemData(TScShellComboLinks& combo, int index);
// The combo shows the locator's folder.
void ShellComboSetFolder(TScShellComboLinks& combo, const TScShellLocator& locator);
// From the selected item, back over the items at least levels - 1 deeper
// than its parent: the folder that many levels up becomes the combo's.
void ShellComboGoUp(TScShellComboLinks& combo, int levels);
// With notify, the linked tree and list run the refresh they have pending.
void ShellComboNotifyLinked(TScShellComboLinks* combo, bool notify);

}  // namespace vandrel
