/*
 * Keeps a combo box's items as a history list and mirrors it in a settings store. Confirming,
 * leaving, picking or removing a text changes the items in memory first, and SaveMRUData then
 * writes the whole list. All reading and writing passes through WithStore, which does nothing
 * until a section, an ID and either a path or a store component are set. dataLoaded_ records a
 * finished load, so that CreateWnd does not repeat it.
 */
#include "controls/ScMRUComboBox.h"

#include <algorithm>
#include <memory>

#include "controls/ScRegIniFile.h"

namespace vandrel {

// MenuItems picks these by index, so translated captions must keep this order.
std::array<std::string, 6> TScMRUComboBox::EditCommandCaptions = {"&Undo",  "Cu&t",    "&Copy",
                                                                  "&Paste", "&Delete", "Select &All"};

// A sorted list would undo the most recent first order.
TScMRUComboBox::TScMRUComboBox() { SetSorted(false); }

TScMRUComboBox::~TScMRUComboBox() {
  // Withdraws from the store component, so that it does not later notify a destroyed combo box.
  if (mruRegIniFile_) RemoveFreeNotification(mruRegIniFile_);
}

void TScMRUComboBox::SetMruRegIniFile(TScRegIniFile* store) {
  if (store == mruRegIniFile_) return;
  if (mruRegIniFile_) RemoveFreeNotification(mruRegIniFile_);
  mruRegIniFile_ = store;
  if (mruRegIniFile_) mruRegIniFile_->FreeNotification(this);
}

void TScMRUComboBox::Notification(TScComponent* component, Operation operation) {
  TScCustomComboBox::Notification(component, operation);
  // The store component is going away. From here on WithStore falls back on MruPath, if one is
  // set.
  if (operation == Operation::Remove && component == mruRegIniFile_) mruRegIniFile_ = nullptr;
}

void TScMRUComboBox::SetRemoveItemCaption(const std::string& caption) { removeItemCaption_ = caption; }

bool TScMRUComboBox::StoreUsable() const {
  return (!MruPath.empty() || mruRegIniFile_) && !MruSection.empty() && !MruID.empty();
}

template <class F>
void TScMRUComboBox::WithStore(F&& fn) {
  if (!StoreUsable()) return;
  // The component takes precedence over MruPath. The temporary store below lasts only for this
  // call, so fn must not keep a reference to it.
  if (mruRegIniFile_) {
    fn(*mruRegIniFile_);
    return;
  }
  auto temporary = std::make_unique<TScRegIniFile>();
  temporary->SetPathType(ptRegistry);
  temporary->SetPath(MruPath);
  fn(*temporary);
}

void TScMRUComboBox::LoadMRUData(bool reorder) {
  WithStore([&](TScRegIniFile& store) {
    // A count beyond what is ever written (junk, or a negative one) reads
    // no further than MaxHistory.
    const int n = std::clamp(store.ReadInteger(MruSection, MruID + "_Count", 0), 0, maxHistory_);
    for (int i = 0; i < n; ++i) {
      const std::string s = store.ReadString(MruSection, MruID + "_Item" + std::to_string(i), "");
      if (s.empty()) continue;
      int at = IndexOf(s);
      if (at < 0) at = Add(s);
      // With A, B in the list and C, A stored, C is added and moved to 0, then A stays at 1: C, A,
      // B. Skipped empty entries can leave i beyond the last index, hence the min.
      if (reorder) Move(at, std::min(i, Count() - 1));
    }
    if (SelectFirstItemOnLoad && Count() > 0) SetItemIndex(0);
    // Set inside the callback, so an unusable store leaves it false and a later CreateWnd can
    // still load.
    dataLoaded_ = true;
  });
}

void TScMRUComboBox::SaveMRUData() {
  WithStore([&](TScRegIniFile& store) {
    const int count = std::min(Count(), maxHistory_);
    store.WriteInteger(MruSection, MruID + "_Count", count);
    for (int i = 0; i < count; ++i) store.WriteString(MruSection, MruID + "_Item" + std::to_string(i), Item(i));
    // The positions from count on that exist (below MaxHistory) go; only
    // entries the store holds are looked at, whatever MaxHistory says.
    const std::string prefix = MruID + "_Item";
    for (const std::string& line : store.ReadSectionValues(MruSection)) {
      const std::string name = line.substr(0, line.find('='));
      if (name.size() <= prefix.size() || QString::fromStdString(name.substr(0, prefix.size()))
                                                  .compare(QString::fromStdString(prefix), Qt::CaseInsensitive) != 0)
        continue;
      const std::string digits = name.substr(prefix.size());
      // Nine digits fit an int, so stoi cannot overflow.
      if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
      const int position = std::stoi(digits);
      // With 3 entries and a MaxHistory of 25, positions 3 to 24 go; a position of 30 is left
      // alone.
      if (position >= count && position < maxHistory_) store.DeleteKey(MruSection, name);
    }
  });
}

void TScMRUComboBox::UpdateMRUList() {
  const std::string text = Text();
  if (text.empty()) return;
  const int at = IndexOf(text);
  if (at < 0) {
    Insert(0, text);
  } else {
    Move(at, 0);
    if (Style() == csDropDownList)
      SetItemIndex(0);
    else
      ForceText(text);
  }
  SaveMRUData();
}

void TScMRUComboBox::UpdateMRUListFromCloseUp() {
  if (ItemIndex() < 0) return;
  Move(ItemIndex(), 0);
  SetItemIndex(0);
  SaveMRUData();
}

void TScMRUComboBox::Loaded() {
  TScCustomComboBox::Loaded();
  LoadMRUData(true);
}

void TScMRUComboBox::CreateWnd() {
  // While a form is loading this is left to Loaded, which also applies the stored order.
  if (!IsLoading() && !dataLoaded_ && StoreUsable()) LoadMRUData(false);
}

void TScMRUComboBox::Exit() {
  TScCustomComboBox::Exit();
  UpdateMRUList();
}

void TScMRUComboBox::CloseUp(bool accepted) {
  // Read before the base class closes the list, so only a real close-up updates the history.
  const bool wasDropped = DroppedDown();
  TScCustomComboBox::CloseUp(accepted);
  if (wasDropped) UpdateMRUListFromCloseUp();
}

void TScMRUComboBox::KeyPress(char32_t& key) {
  if (key == U'\r' && !DroppedDown()) {
    UpdateMRUList();
    Fire(OnEnterKeyPressed, Sender);
    if (TabOnEnter()) {
      // A zero key marks the Enter as used up.
      key = 0;
      if (FocusNext) FocusNext();
    }
    return;
  }
  if (key == 27) {
    Fire(OnEscapeKeyPressed, Sender);
    return;
  }
  TScCustomComboBox::KeyPress(key);
}

std::vector<TScMRUComboBox::MenuItem> TScMRUComboBox::MenuItems(bool canUndo, bool clipboardHasText) const {
  const bool selection = SelLength() > 0;
  const bool text = !Text().empty();
  const auto& c = EditCommandCaptions;
  // The order must match MenuCommand. The captions have no separators, so their indexes differ:
  // mcCut is 2 but uses c[1].
  return {{c[0], canUndo},   {"-", true}, {c[1], selection}, {c[2], selection}, {c[3], clipboardHasText},
          {c[4], selection}, {"-", true}, {c[5], text},      {"-", true},       {removeItemCaption_, text}};
}

void TScMRUComboBox::RemoveItemClick() {
  const int at = IndexOf(Text());
  if (at >= 0) {
    Delete(at);
    SaveMRUData();
  }
  // The text is emptied and the change reported even when it was not in the history.
  ForceText("");
  Change();
}

}  // namespace vandrel
