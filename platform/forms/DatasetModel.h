#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "platform/tables/Dataset.h"

namespace vandrel {

// A Qt table model over a dataset, for the grids: one row per dataset row,
// one column per shown field. It follows the dataset's changes (not while its
// controls are disabled) and moves the dataset's cursor only when a view asks
// it to. Edits through the model go to an editable dataset's Edit/Post; a
// refused edit leaves the dataset as it was and keeps the error text.
class DatasetModel : public QAbstractTableModel, public DatasetObserver {
  Q_OBJECT

 public:
  explicit DatasetModel(Dataset* dataset = nullptr, QObject* parent = nullptr);
  ~DatasetModel() override;

  void SetDataset(Dataset* dataset);
  Dataset* GetDataset() const { return dataset_; }
  // The fields shown, in order; empty shows every field.
  void SetColumns(std::vector<std::string> fieldNames);
  void SetColumnTitle(const std::string& fieldName, const QString& title);
  // The dataset field shown in a column, or -1.
  int FieldOfColumn(int column) const;
  // Makes a row the dataset's current row, in one scroll however far it is.
  bool MoveToRow(int row);
  void SetEditable(bool editable) { editable_ = editable; }
  const QString& LastError() const { return lastError_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // DatasetObserver
  void DatasetChanged() override;
  void CurrentRowChanged() override;

 signals:
  void CurrentRowMoved(int row);

 private:
  void RebuildColumns();

  Dataset* dataset_ = nullptr;
  std::vector<std::string> columnNames_;
  std::vector<int> columns_;
  std::map<std::string, QString> titles_;
  bool editable_ = false;
  QString lastError_;
};

}  // namespace vandrel
