/*
 * Gives datasets their shared value formatting, fallbacks for row access and observer
 * notification, and implements a dataset held in vectors. Row notifications that arrive while
 * controls are disabled collapse into one flag, which the last EnableControls turns into a single
 * DatasetChanged. MemoryDataset keeps its position as row_ with eof_ and bof_, and its own methods
 * send no notifications.
 */
#include "platform/tables/Dataset.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>

#include "platform/os/AsciiCase.h"

namespace vandrel {

QString Dataset::DisplayText(int index) const { return FormatValue(Field(index), Value(index)); }

QString Dataset::DisplayTextAt(int row, int index) const { return FormatValue(Field(index), ValueAt(row, index)); }

QString Dataset::ShownDisplayTextAt(int row, int index) const {
  return FormatValue(Field(index), ShownValueAt(row, index));
}

// Only the current row can be read without moving the cursor here, so other rows come back null
// unless a subclass overrides this.
QVariant Dataset::ValueAt(int row, int index) const {
  if (row == RecNo()) return Value(index);
  return {};
}

bool Dataset::MoveToRow(int row) {
  // A dataset that cannot jump walks; the ones the program shows jump.
  if (row < 0 || row >= RecordCount()) return false;
  // Row 3 is reached by First and three Next calls. RecNo then confirms the position, so a
  // subclass must override RecNo for this to succeed.
  First();
  for (int i = 0; i < row && !Eof(); ++i) Next();
  return RecNo() == row;
}

void Dataset::EnableControls() {
  // Calls nest: after two DisableControls the first EnableControls only lowers the count to 1. A
  // surplus call leaves it at 0.
  if (disabledCount_ > 0) --disabledCount_;
  if (disabledCount_ == 0 && changedWhileDisabled_) {
    // Cleared before notifying, so an observer that disables and enables controls in its handler
    // does not set off the same notification again.
    changedWhileDisabled_ = false;
    NotifyDatasetChanged();
  }
}

void Dataset::AddObserver(DatasetObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void Dataset::RemoveObserver(DatasetObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Dataset::NotifyDatasetChanged() {
  if (ControlsDisabled()) {
    changedWhileDisabled_ = true;
    return;
  }
  // The copy keeps the loop valid when a handler adds or removes observers.
  for (DatasetObserver* observer : std::vector<DatasetObserver*>(observers_)) observer->DatasetChanged();
}

void Dataset::NotifyCurrentRowChanged() {
  if (ControlsDisabled()) {
    // A mere row move sets the same flag, so it is later reported as DatasetChanged, not as
    // CurrentRowChanged.
    changedWhileDisabled_ = true;
    return;
  }
  for (DatasetObserver* observer : std::vector<DatasetObserver*>(observers_)) observer->CurrentRowChanged();
}

void Dataset::NotifyUpdateRecord() {
  for (DatasetObserver* observer : std::vector<DatasetObserver*>(observers_)) observer->UpdateRecord();
}

QString Dataset::FormatValue(const FieldDef& field, const QVariant& value) {
  // Tested before the type, or a null Boolean would show as False.
  if (value.isNull()) return {};
  switch (field.type) {
    case FieldType::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Time: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FieldType::Date: return value.toDate().toString(QStringLiteral("dd-MM-yyyy"));
    case FieldType::DateTime: return value.toDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
    default: return value.toString();
  }
}

QVariant Dataset::FieldByName(std::string_view name) const {
  int index = FieldIndex(name);
  if (index < 0) throw DatabaseError("Field '" + std::string(name) + "' not found", DatabaseFailure::Damaged);
  return Value(index);
}

MemoryDataset::MemoryDataset(std::vector<FieldDef> fields) : fields_(std::move(fields)) {}

void MemoryDataset::AddField(FieldDef field) {
  fields_.push_back(std::move(field));
  // Rows stay as long as fields_, because Value and ValueAt check the index against FieldCount()
  // only.
  for (auto& row : rows_) row.resize(fields_.size());
}

void MemoryDataset::AppendRow(std::vector<QVariant> values) {
  values.resize(fields_.size());
  rows_.push_back(std::move(values));
  // The first row makes the cursor valid and clears eof_; later rows leave the cursor where it is.
  if (rows_.size() == 1) First();
}

void MemoryDataset::Clear() {
  rows_.clear();
  row_ = 0;
  eof_ = bof_ = true;
}

void MemoryDataset::First() {
  row_ = 0;
  bof_ = true;
  eof_ = rows_.empty();
}

void MemoryDataset::Next() {
  bof_ = false;
  // With three rows and row_ 2, 2 + 1 >= 3 sets eof_ and row_ stays 2, so Value still has a row to
  // read.
  if (rows_.empty() || row_ + 1 >= static_cast<int>(rows_.size())) {
    eof_ = true;
    return;
  }
  ++row_;
  eof_ = false;
}

void MemoryDataset::Prior() {
  eof_ = false;
  if (row_ == 0) {
    bof_ = true;
    eof_ = rows_.empty();
    return;
  }
  // After Next has hit the end row_ is still the last row, so Prior goes to the one before it.
  --row_;
  bof_ = false;
}

void MemoryDataset::Last() {
  row_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
  // Set at once although the last row is current, so a loop going backwards must test Bof().
  eof_ = true;
  bof_ = rows_.empty();
}

int MemoryDataset::RecordCount() const {
  if (countFails_) throw DatabaseError("record count failed");
  return static_cast<int>(rows_.size());
}

int MemoryDataset::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (EqualsAsciiNoCase(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

QVariant MemoryDataset::Value(int index) const {
  if (rows_.empty() || index < 0 || index >= FieldCount()) return {};
  return rows_[static_cast<size_t>(row_)][static_cast<size_t>(index)];
}

QVariant MemoryDataset::ValueAt(int row, int index) const {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || index < 0 || index >= FieldCount()) return {};
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(index)];
}

Bookmark MemoryDataset::GetBookmark() const { return rows_.empty() ? kNoBookmark : row_; }

bool MemoryDataset::GotoBookmark(Bookmark bookmark) {
  // A bookmark is the row's index, so kNoBookmark (-1) fails here, as does an index past the end
  // after Clear.
  if (bookmark < 0 || bookmark >= static_cast<Bookmark>(rows_.size())) return false;
  row_ = static_cast<int>(bookmark);
  eof_ = bof_ = false;
  return true;
}

bool MemoryDataset::MoveToRow(int row) { return GotoBookmark(row); }

}  // namespace vandrel
