#pragma once

// TScMRUComboBox: an edit-style combo box that keeps what the user entered,
// most recent first, in a settings store.

#include <array>
#include <string>
#include <vector>

#include "controls/ScComboBox.h"

namespace vandrel {

class TScRegIniFile;

// A text confirmed with Enter, left by moving the focus away, or picked
// from the list moves to the top; the list is written to the store's
// section MruSection as MruID_Count and MruID_Item0, MruID_Item1, ...
// (at most MaxHistory entries).
class TScMRUComboBox : public TScCustomComboBox {
 public:
  // The context menu's commands, in their order.
  enum MenuCommand : int { mcUndo, mcSep1, mcCut, mcCopy, mcPaste, mcDelete, mcSep2, mcSelectAll, mcSep3, mcRemove };
  struct MenuItem {
    std::string caption;  // "-" for a separator
    bool enabled = true;
  };
  // The edit commands' captions (the program may give translated ones).
  static std::array<std::string, 6> EditCommandCaptions;

  TScMRUComboBox();
  ~TScMRUComboBox() override;

  TScRegIniFile* MruRegIniFile() const { return mruRegIniFile_; }
  void SetMruRegIniFile(TScRegIniFile* store);
  std::string MruPath;
  std::string MruSection;
  std::string MruID;
  int MaxHistory() const { return maxHistory_; }
  // Never below 0.
  void SetMaxHistory(int value) { maxHistory_ = value < 0 ? 0 : value; }
  bool SelectFirstItemOnLoad = false;
  const std::string& RemoveItemCaption() const { return removeItemCaption_; }
  void SetRemoveItemCaption(const std::string& caption);
  bool DataLoaded() const { return dataLoaded_; }

  // Reorder: the stored order comes first (after loading a form).
  void LoadMRUData(bool reorder);
  void SaveMRUData();
  void UpdateMRUList();
  void UpdateMRUListFromCloseUp();

  void Loaded() override;
  // The first showing of a control made in code reads the history.
  void CreateWnd();
  void Exit() override;
  void CloseUp(bool accepted) override;

  // The context menu as it opens: captions and enabled states.
  std::vector<MenuItem> MenuItems(bool canUndo, bool clipboardHasText) const;
  // Removes the current text from the history; the text empties.
  void RemoveItemClick();

  NotifyEvent OnEnterKeyPressed;
  NotifyEvent OnEscapeKeyPressed;

 protected:
  void KeyPress(char32_t& key) override;
  void Notification(TScComponent* component, Operation operation) override;

 private:
  bool StoreUsable() const;
  // Runs fn on the store (the component's, or a temporary one on MruPath).
  template <class F>
  void WithStore(F&& fn);

  TScRegIniFile* mruRegIniFile_ = nullptr;
  int maxHistory_ = 25;
  std::string removeItemCaption_ = "&Remove item from history list";
  bool dataLoaded_ = false;
};

}  // namespace vandrel
