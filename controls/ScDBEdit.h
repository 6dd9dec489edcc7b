#pragma once

// TScCustomDBEdit / TScDBEdit: the framed edit bound to one field of a data
// source's current row (state / widget).

#include <QString>

#include <functional>
#include <string>

#include "controls/ScEdit.h"
#include "controls/ScEditWidget.h"
#include "platform/tables/FieldDataLink.h"

namespace vandrel {

// Shows the field's text; a key that would change the text first puts the
// dataset into edit mode through the field link (and does nothing when that
// is refused); leaving the edit writes the text into the record being
// edited. A write the table refuses keeps the focus with the text selected,
// and the error goes to the application's exception hook. The window is
// read-only while the dataset is not being edited; ReadOnly is the link's
// own flag (and shows ReadOnlyColor).
class TScCustomDBEdit : public TScCustomEdit {
 public:
  TScCustomDBEdit();
  ~TScCustomDBEdit() override;

  DataSource* GetDataSource() const { return link_.GetDataSource(); }
  void SetDataSource(DataSource* source);
  const std::string& DataField() const { return link_.FieldName(); }
  // A new field name first lets a limit taken from the old field's size go.
  void SetDataField(const std::string& name);
  FieldDataLink& DataLink() { return link_; }
  // The link's read-only flag (the window's own follows the editing state).
  bool ReadOnly() const { return dataReadOnly_; }
  void SetReadOnly(bool value);
  bool IsReadOnly() const override { return dataReadOnly_; }
  // The text was changed since the field's text was last shown.
  bool Modified() const { return modified_; }
  // The field's display text (what a copy of the edit shows).
  QString GetDisplayText() const { return link_.DisplayText(); }

  // Asks the link to put the dataset into edit mode; true when editing.
  bool EditCanModify();
  // Shows the field's value again and selects it all.
  void Reset();
  // Writes the text into the field of the record being edited; throws the
  // table's error.
  virtual void UpdateData();

  bool KeyPress(char32_t& key) override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  bool ClipboardEditAllowed() const override;
  void Enter() override;
  void Exit() override;
  void Loaded() override;

  // The widget takes the focus back after a refused write.
  std::function<void()> TakeFocusBack;
  // True once after the state selected all the text (the widget shows it).
  bool TakeSelectAll();

 protected:
  void Change() override;
  virtual void DataChange();
  virtual void EditingChange();
  void ResetMaxLength();
  // DataChange that also replaces a text being typed.
  void ShowField();
  void SetFocused(bool value);
  // Whether a typed character suits the field's type.
  bool IsValidFieldChar(char32_t key) const;

 private:
  FieldDataLink link_;
  bool dataReadOnly_ = false;
  bool focused_ = false;
  bool modified_ = false;
  bool showingField_ = false;
  bool selectAllPending_ = false;
  bool forceShow_ = false;
  Bookmark shownRow_ = kNoBookmark;
  FieldAlignment alignment_ = FieldAlignment::Left;
};

// The widget: the framed edit over the data-aware state.
class TScDBEdit : public TScEdit {
 public:
  TScDBEdit(QWidget* parent, const QString& name);

  TScCustomDBEdit& State() { return static_cast<TScCustomDBEdit&>(TScEdit::State()); }
  const TScCustomDBEdit& State() const { return static_cast<const TScCustomDBEdit&>(TScEdit::State()); }

  // AutomationTarget: a value set as typed, which first asks for edit mode.
  AutomationResult SetValue(const QString& value) override;

 protected:
  void Invalidate() override;
  // Escape goes to the window's Cancel button where it has one.
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vandrel
