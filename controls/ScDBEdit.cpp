#include "controls/ScDBEdit.h"

#include <QKeyEvent>
#include <QLocale>

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/tables/Table.h"

namespace vandrel {

TScCustomDBEdit::TScCustomDBEdit() {
  // The window starts read-only: browsing shows the field's text.
  TScCustomEdit::SetReadOnly(true);
  link_.OnDataChange = [this] {
    DataChange();
    EditingChange();
  };
  // A post of the record takes what is typed here, even before it was left.
  link_.OnUpdateData = [this] {
    if (modified_ && link_.Editing()) UpdateData();
  };
}

TScCustomDBEdit::~TScCustomDBEdit() {
  link_.OnDataChange = nullptr;
  link_.OnUpdateData = nullptr;
}

void TScCustomDBEdit::SetDataSource(DataSource* source) { link_.SetDataSource(source); }

void TScCustomDBEdit::SetDataField(const std::string& name) {
  if (!IsLoading()) ResetMaxLength();
  link_.SetFieldName(name);
}

void TScCustomDBEdit::SetReadOnly(bool value) {
  if (!StoreChanged(dataReadOnly_, value)) return;
  EditingChange();
  ReadOnlyChanged();
}

void TScCustomDBEdit::ResetMaxLength() {
  if (MaxLength() <= 0 || !link_.HasField()) return;
  const FieldDef& field = link_.Field();
  if (field.type == FieldType::String && field.size == MaxLength()) SetMaxLength(0);
}

void TScCustomDBEdit::DataChange() {
  // Another field of the record being edited changed (a window's code set
  // it): what the user is typing here stays. A move to another row, Escape
  // and the focus changing show the field again.
  Dataset* dataset = link_.ActiveDataSet();
  const Bookmark row = dataset ? dataset->GetBookmark() : kNoBookmark;
  const bool sameRow = row == shownRow_;
  shownRow_ = row;
  if (modified_ && focused_ && sameRow && link_.Editing() && !forceShow_) return;
  showingField_ = true;
  if (link_.HasField()) {
    const FieldAlignment alignment = link_.Alignment();
    if (alignment != alignment_) {
      SetTextSilently({});
      alignment_ = alignment;
    }
    SetAlignment(alignment == FieldAlignment::Right    ? taRightJustify
                 : alignment == FieldAlignment::Center ? taCenter
                                                       : taLeftJustify);
    const FieldDef& field = link_.Field();
    if (field.type == FieldType::String && MaxLength() == 0) SetMaxLength(field.size);
    SetText(link_.DisplayText().toStdString());
  } else {
    alignment_ = FieldAlignment::Left;
    SetAlignment(taLeftJustify);
    SetText({});
  }
  showingField_ = false;
  modified_ = false;
}

// A read-only link never edits, whatever the dataset's state.
void TScCustomDBEdit::EditingChange() { TScCustomEdit::SetReadOnly(dataReadOnly_ || !link_.Editing()); }

void TScCustomDBEdit::Change() {
  if (!showingField_) modified_ = true;
  TScCustomEdit::Change();
}

bool TScCustomDBEdit::EditCanModify() {
  if (dataReadOnly_) return false;
  const bool editing = link_.Edit();
  EditingChange();
  return editing;
}

bool TScCustomDBEdit::IsValidFieldChar(char32_t key) const {
  if (!link_.HasField()) return true;
  const QLocale locale;
  const char32_t point = locale.decimalPoint().isEmpty() ? U'.' : locale.decimalPoint().toStdU32String()[0];
  switch (link_.Field().type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc: return (key >= U'0' && key <= U'9') || key == U'+' || key == U'-';
    case FieldType::Float:
    case FieldType::Currency:
      return (key >= U'0' && key <= U'9') || key == U'+' || key == U'-' || key == U'E' || key == U'e' || key == point;
    default: return true;
  }
}

void TScCustomDBEdit::ShowField() {
  forceShow_ = true;
  DataChange();
  forceShow_ = false;
}

void TScCustomDBEdit::Reset() {
  ShowField();
  SelectAll();
  selectAllPending_ = true;
  Invalidate();
}

bool TScCustomDBEdit::TakeSelectAll() {
  const bool pending = selectAllPending_;
  selectAllPending_ = false;
  return pending;
}

bool TScCustomDBEdit::KeyPress(char32_t& key) {
  if (key == 27) {
    if (!TScCustomEdit::KeyPress(key) && key == 0) return false;
    Reset();
    key = 0;
    return false;
  }
  if (key >= 32 && !IsValidFieldChar(key)) {
    InvalidKeyPressed();
    key = 0;
    return false;
  }
  // Backspace, Ctrl+V, Ctrl+X and every printable character change the text.
  if ((key == 8 || key == 22 || key == 24 || key >= 32) && !EditCanModify()) {
    key = 0;
    return false;
  }
  return TScCustomEdit::KeyPress(key);
}

void TScCustomDBEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  TScCustomEdit::KeyDown(key, shift);
  if (key == Qt::Key_Delete || (key == Qt::Key_Insert && (shift & Qt::ShiftModifier))) EditCanModify();
}

bool TScCustomDBEdit::ClipboardEditAllowed() const { return const_cast<TScCustomDBEdit*>(this)->EditCanModify(); }

void TScCustomDBEdit::UpdateData() {
  const QString text = QString::fromStdString(Text());
  if (!link_.SetValue(text.isEmpty() ? QVariant() : QVariant(text))) {
    if (link_.LastError().isEmpty()) throw DatabaseAbort();
    throw DatabaseError(link_.LastError().toStdString());
  }
  // The field's own text of what was written (a text cut to the field's size).
  ShowField();
}

void TScCustomDBEdit::SetFocused(bool value) {
  if (focused_ == value) return;
  focused_ = value;
  // The field's text again, as the new state shows it.
  ShowField();
}

void TScCustomDBEdit::Enter() {
  SetFocused(true);
  TScCustomEdit::Enter();
}

void TScCustomDBEdit::Exit() {
  if (link_.Editing() && modified_) {
    try {
      UpdateData();
    } catch (...) {
      // The text typed stays, selected, and so does the focus.
      SelectAll();
      selectAllPending_ = true;
      Invalidate();
      if (TakeFocusBack) TakeFocusBack();
      const std::exception_ptr error = std::current_exception();
      GuardedCall(Sender, [error] { std::rethrow_exception(error); });
      return;
    }
  }
  SetFocused(false);
  TScCustomEdit::Exit();
}

void TScCustomDBEdit::Loaded() {
  TScCustomEdit::Loaded();
  ResetMaxLength();
}

// ---- The widget ----

TScDBEdit::TScDBEdit(QWidget* parent, const QString& name)
    : TScEdit(parent, name, std::make_unique<TScCustomDBEdit>()) {
  State().TakeFocusBack = [this] { setFocus(Qt::OtherFocusReason); };
}

AutomationResult TScDBEdit::SetValue(const QString& value) {
  if (isEnabled() && !State().EditCanModify())
    return AutomationResult::Error(QStringLiteral("the record is not editable"));
  return TScEdit::SetValue(value);
}

void TScDBEdit::keyPressEvent(QKeyEvent* event) {
  // Escape is the window's first, as from any other field: a dialog's Cancel
  // button takes it. Only in a window without one does the field take it
  // and show the field's text again, undoing what was typed.
  const auto* form = dynamic_cast<const Form*>(window());
  if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && form &&
      form->TakesEscape()) {
    event->ignore();
    return;
  }
  TScEdit::keyPressEvent(event);
}

void TScDBEdit::Invalidate() {
  TScEdit::Invalidate();
  if (State().TakeSelectAll()) selectAll();
}

}  // namespace vandrel
