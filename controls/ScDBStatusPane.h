#pragma once

// TScDBStatusPane: a field status pane that shows one field of a data
// source's current row.

#include <string>

#include "controls/ScStatusPane.h"
#include "platform/tables/FieldDataLink.h"

namespace vandrel {

// Follows the current row: every data change rewrites the caption (the
// field's display text) and the alignment (the field's); without a field
// (none named, the dataset closed, the field gone) the caption is empty.
class TScDBStatusPane : public TScCustomFieldStatus {
 public:
  TScDBStatusPane();
  ~TScDBStatusPane() override;

  const std::string& DataField() const { return link_.FieldName(); }
  // The hint becomes the field's display label once the field is found.
  void SetDataField(const std::string& name);
  DataSource* GetDataSource() const { return link_.GetDataSource(); }
  void SetDataSource(DataSource* source);
  bool ShowHint = true;

  void Loaded() override;

 private:
  void DataChange();
  FieldDataLink link_;
};

}  // namespace vandrel
