/*
 * Shows one field of a data source's current row as the pane's caption; the link's change
 * callback, a new source and the end of loading all run DataChange, which reads the link afresh.
 */
#include "controls/ScDBStatusPane.h"

namespace vandrel {

TScDBStatusPane::TScDBStatusPane() {
  link_.OnDataChange = [this] { DataChange(); };
}

TScDBStatusPane::~TScDBStatusPane() {
  // Cleared first, so that detaching the source cannot call DataChange on a pane being destroyed.
  link_.OnDataChange = nullptr;
  link_.SetDataSource(nullptr);
}

void TScDBStatusPane::SetDataField(const std::string& name) {
  link_.SetFieldName(name);
  // During loading the hint is left to Loaded; a field not found keeps the old hint.
  if (!IsLoading() && link_.HasField()) SetHint(link_.DisplayLabel().toStdString());
}

void TScDBStatusPane::SetDataSource(DataSource* source) {
  link_.SetDataSource(source);
  DataChange();
}

void TScDBStatusPane::Loaded() {
  TScCustomFieldStatus::Loaded();
  if (link_.HasField()) SetHint(link_.DisplayLabel().toStdString());
  DataChange();
}

void TScDBStatusPane::DataChange() {
  if (!link_.HasField()) {
    // Only the caption is reset; the alignment stays as last set.
    SetCaption("");
    return;
  }
  switch (link_.Alignment()) {
    case FieldAlignment::Left: SetAlignment(taLeftJustify); break;
    case FieldAlignment::Right: SetAlignment(taRightJustify); break;
    case FieldAlignment::Center: SetAlignment(taCenter); break;
  }
  SetCaption(link_.DisplayText().toStdString());
}

}  // namespace vandrel
