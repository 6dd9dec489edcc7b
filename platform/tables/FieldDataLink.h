#pragma once

// A control's link to one field of a data source's current row.

#include <QString>
#include <QVariant>
#include <functional>
#include <string>

#include "platform/tables/DataSource.h"

namespace vandrel {

class Table;

enum class FieldAlignment { Left, Right, Center };

// Follows one field, found by name each time it is asked, so a dataset that
// is closed, replaced or loses the field reads as "no field" rather than a
// stale one. OnDataChange fires whenever what the field shows may have
// changed: the row moved, the values changed, the dataset, source or field
// name changed, the source was enabled again or destroyed.
class FieldDataLink : public DataSourceLink {
 public:
  FieldDataLink() = default;
  ~FieldDataLink() override;
  FieldDataLink(const FieldDataLink&) = delete;
  FieldDataLink& operator=(const FieldDataLink&) = delete;

  DataSource* GetDataSource() const { return source_; }
  void SetDataSource(DataSource* source);
  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& name);

  // The dataset when the source has one and it is open, else nullptr.
  Dataset* ActiveDataSet() const;
  // The field's index in the active dataset, or -1.
  int FieldIndex() const;
  bool HasField() const { return FieldIndex() >= 0; }
  // The field's definition; only while HasField().
  const FieldDef& Field() const;

  // The current row's text of the field; empty without a field or rows.
  QString DisplayText() const;
  QVariant Value() const;
  // Numbers to the right, everything else to the left.
  FieldAlignment Alignment() const;
  static FieldAlignment AlignmentOf(FieldType type);
  // The field's label for captions and hints (its name); empty without a field.
  QString DisplayLabel() const;

  // Editing through a Table: Edit puts the row into edit mode (only when the
  // source is enabled and allows automatic editing, or the row is being
  // edited already); SetValue then writes the field and Post stores the row.
  // Each answers false, leaving the row as it was, when the dataset is not an
  // editable table or refuses; LastError keeps the refusal's text.
  bool Editing() const;
  bool Edit();
  bool SetValue(const QVariant& value);
  bool Post();
  const QString& LastError() const { return lastError_; }

  std::function<void()> OnDataChange;
  // The row is about to be posted: the control writes what it holds (may
  // throw to stop the post).
  std::function<void()> OnUpdateData;

  // DataSourceLink
  void DataSetChanged() override { Changed(); }
  void RecordChanged() override { Changed(); }
  void UpdateRecord() override {
    if (OnUpdateData) OnUpdateData();
  }
  void DataSourceDestroyed(DataSource& source) override;

 private:
  void Changed();
  Table* EditableTable() const;
  template <class F>
  bool Guarded(F f);

  DataSource* source_ = nullptr;
  std::string fieldName_;
  QString lastError_;
};

}  // namespace vandrel
