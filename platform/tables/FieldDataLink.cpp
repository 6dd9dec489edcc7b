/*
 * Ties a control to one named field of the dataset behind a data source, for reading and editing.
 * Dataset and field are looked up again on each call, so a closed dataset or an unknown name
 * simply gives no field. Edits need the dataset to be a Table and run through Guarded, which turns
 * the table layer's exceptions into false and a text in lastError_.
 */
#include "platform/tables/FieldDataLink.h"

#include "platform/tables/Table.h"

namespace vandrel {

FieldDataLink::~FieldDataLink() {
  if (source_) source_->RemoveLink(this);
}

void FieldDataLink::SetDataSource(DataSource* source) {
  if (source == source_) return;
  if (source_) source_->RemoveLink(this);
  source_ = source;
  if (source_) source_->AddLink(this);
  Changed();
}

void FieldDataLink::SetFieldName(const std::string& name) {
  if (name == fieldName_) return;
  fieldName_ = name;
  Changed();
}

void FieldDataLink::DataSourceDestroyed(DataSource& source) {
  if (&source != source_) return;
  // No RemoveLink here: the source has already emptied its list before it tells the links.
  source_ = nullptr;
  Changed();
}

Dataset* FieldDataLink::ActiveDataSet() const {
  Dataset* dataset = source_ ? source_->DataSet() : nullptr;
  return dataset && dataset->Active() ? dataset : nullptr;
}

int FieldDataLink::FieldIndex() const {
  Dataset* dataset = ActiveDataSet();
  return dataset && !fieldName_.empty() ? dataset->FieldIndex(fieldName_) : -1;
}

// Callers check HasField() first, since without an active dataset the pointer is null.
const FieldDef& FieldDataLink::Field() const { return ActiveDataSet()->Field(FieldIndex()); }

QString FieldDataLink::DisplayText() const {
  const int index = FieldIndex();
  return index < 0 ? QString() : ActiveDataSet()->DisplayText(index);
}

QVariant FieldDataLink::Value() const {
  const int index = FieldIndex();
  return index < 0 ? QVariant() : ActiveDataSet()->Value(index);
}

FieldAlignment FieldDataLink::AlignmentOf(FieldType type) {
  switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Currency: return FieldAlignment::Right;
    default: return FieldAlignment::Left;
  }
}

FieldAlignment FieldDataLink::Alignment() const {
  return HasField() ? AlignmentOf(Field().type) : FieldAlignment::Left;
}

QString FieldDataLink::DisplayLabel() const { return HasField() ? QString::fromStdString(Field().name) : QString(); }

void FieldDataLink::Changed() {
  if (OnDataChange) OnDataChange();
}

// Null when no dataset is active and also when the active one is not a Table, such as a
// MemoryDataset.
Table* FieldDataLink::EditableTable() const { return dynamic_cast<Table*>(ActiveDataSet()); }

bool FieldDataLink::Editing() const {
  Table* table = EditableTable();
  return table && (table->GetState() == Table::State::Edit || table->GetState() == Table::State::Insert);
}

// Runs a table operation; a refusal becomes false and the error's text.
template <class F>
bool FieldDataLink::Guarded(F f) {
  try {
    f();
    lastError_.clear();
    return true;
  } catch (const DatabaseError& error) {
    lastError_ = QString::fromUtf8(error.what());
  } catch (const DatabaseAbort&) {
    // An abort returns false with an empty text, so the control has nothing more to show.
    // Exceptions of other types pass through to the caller.
    lastError_.clear();
  }
  return false;
}

bool FieldDataLink::Edit() {
  // An edit already under way returns before the Enabled and AutoEdit checks, which therefore only
  // stop this link from starting one.
  if (Editing()) return true;
  Table* table = EditableTable();
  if (!table || !HasField()) {
    lastError_ = QStringLiteral("no editable field");
    return false;
  }
  // source_ cannot be null here, because the table was found through it.
  if (!source_->Enabled() || !source_->AutoEdit) {
    lastError_ = QStringLiteral("the data source does not edit");
    return false;
  }
  return Guarded([&] { table->Edit(); });
}

bool FieldDataLink::SetValue(const QVariant& value) {
  if (!Editing() && !Edit()) return false;
  // Needed when the table was already in edit mode, as Edit() and its own field check were then
  // skipped.
  if (!HasField()) {
    lastError_ = QStringLiteral("no editable field");
    return false;
  }
  return Guarded([&] { EditableTable()->SetFieldValue(FieldIndex(), value); });
}

bool FieldDataLink::Post() {
  if (!Editing()) {
    lastError_ = QStringLiteral("not editing");
    return false;
  }
  Table* table = EditableTable();
  const bool posted = Guarded([&] { table->Post(); });
  // A refused post that leaves the table in Edit or Insert is cancelled, so the pending row is
  // given up. Cancel runs outside Guarded, which keeps the post's error text in lastError_.
  if (!posted && Editing()) table->Cancel();
  return posted;
}

}  // namespace vandrel
