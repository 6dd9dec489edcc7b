/*
 * Presents a dataset to Qt views through a column map that turns view columns into dataset field
 * indexes. The map is rebuilt inside a model reset, so views drop their old indexes when the
 * dataset or the chosen names change. Reads go straight to the dataset by row and field, while an
 * edit first moves the dataset's cursor to the row and then writes there. The dataset's notices
 * come back as a reset or a one-row update, followed by CurrentRowMoved.
 */
#include "platform/forms/DatasetModel.h"

#include "platform/tables/ScopedEdit.h"
#include "platform/tables/Table.h"

namespace vandrel {

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent) { SetDataset(dataset); }

DatasetModel::~DatasetModel() {
  // The pointer is not owned but is used here, so a dataset that goes first must be detached with
  // SetDataset(nullptr).
  if (dataset_) dataset_->RemoveObserver(this);
}

void DatasetModel::SetDataset(Dataset* dataset) {
  beginResetModel();
  if (dataset_) dataset_->RemoveObserver(this);
  dataset_ = dataset;
  if (dataset_) dataset_->AddObserver(this);
  RebuildColumns();
  endResetModel();
}

void DatasetModel::SetColumns(std::vector<std::string> fieldNames) {
  beginResetModel();
  columnNames_ = std::move(fieldNames);
  RebuildColumns();
  endResetModel();
}

void DatasetModel::SetColumnTitle(const std::string& fieldName, const QString& title) {
  titles_[fieldName] = title;
  // The title's own column is not looked up: the whole header range is announced, and with no
  // columns that range would end at -1.
  if (!columns_.empty()) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(columns_.size()) - 1);
}

void DatasetModel::RebuildColumns() {
  columns_.clear();
  if (!dataset_) return;
  if (columnNames_.empty()) {
    for (int i = 0; i < dataset_->FieldCount(); ++i) columns_.push_back(i);
    return;
  }
  for (const std::string& name : columnNames_) {
    int index = dataset_->FieldIndex(name);
    // An unknown name takes no column and later ones close up: A, X, B without a field X gives A
    // and B in columns 0 and 1.
    if (index >= 0) columns_.push_back(index);
  }
}

int DatasetModel::FieldOfColumn(int column) const {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return -1;
  return columns_[static_cast<size_t>(column)];
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !dataset_ || !dataset_->Active()) return 0;
  try {
    return dataset_->RecordCount();
  } catch (const DatabaseError&) {
    // The exception must not pass into the Qt view that asked, so a failed count shows as no rows.
    return 0;
  }
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  int field = FieldOfColumn(index.column());
  if (!index.isValid() || field < 0 || !dataset_) return {};
  if (role == Qt::DisplayRole) return dataset_->DisplayTextAt(index.row(), field);
  if (role == Qt::EditRole) return dataset_->ValueAt(index.row(), field);
  return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  int field = FieldOfColumn(section);
  if (field < 0) return {};
  const std::string& name = dataset_->Field(field).name;
  auto title = titles_.find(name);
  return title != titles_.end() ? title->second : QString::fromStdString(name);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags result = QAbstractTableModel::flags(index);
  if (editable_ && dynamic_cast<Table*>(dataset_)) result |= Qt::ItemIsEditable;
  return result;
}

bool DatasetModel::MoveToRow(int row) {
  if (!dataset_ || !dataset_->Active() || row < 0) return false;
  if (dataset_->RecNo() == row) return true;
  try {
    return dataset_->MoveToRow(row);
  } catch (const DatabaseError& error) {
    lastError_ = QString::fromStdString(error.what());
    return false;
  }
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  auto* table = dynamic_cast<Table*>(dataset_);
  int field = FieldOfColumn(index.column());
  if (!editable_ || !table || role != Qt::EditRole || field < 0) return false;
  try {
    // SetFieldValue takes no row and writes to the current one, so the cursor must be there first.
    if (!MoveToRow(index.row())) return false;
    ScopedEdit edit(*table);
    table->SetFieldValue(field, value);
    edit.Commit();
  } catch (const DatabaseError& error) {
    lastError_ = QString::fromStdString(error.what());
    return false;
  } catch (const DatabaseAbort&) {
    return false;
  }
  return true;
}

void DatasetModel::DatasetChanged() {
  beginResetModel();
  RebuildColumns();
  endResetModel();
  // Sent after the reset has ended, because a reset clears the views' current index and listeners
  // can set it again only then.
  if (dataset_) emit CurrentRowMoved(dataset_->RecNo());
}

void DatasetModel::CurrentRowChanged() {
  if (!dataset_) return;
  int row = dataset_->RecNo();
  // With three columns and row 4, this covers cells (4, 0) to (4, 2); a negative row has no cells
  // but is still signalled below.
  if (row >= 0 && !columns_.empty()) emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
  emit CurrentRowMoved(row);
}

}  // namespace vandrel
