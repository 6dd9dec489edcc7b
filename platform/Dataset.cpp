/*
 * Keeps a table of records in memory with a cursor on one of them, and reads that record's fields
 * by index or by name. The cursor is row_ with the flags eof_ and bof_, which the moving methods
 * set together. FieldByName and DisplayText build on FieldIndex and Value, so they read the record
 * the cursor is on.
 */
#include "platform/Dataset.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cctype>

namespace vandrel {

namespace {
bool SameFieldName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters: tolower is undefined for a negative char, which a byte above 127
           // can be.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

QString Dataset::DisplayText(int index) const {
  QVariant value = Value(index);
  // A null shows as empty text, so a null Boolean stays blank instead of reading "False".
  if (value.isNull()) return {};
  switch (Field(index).type) {
    case FieldType::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Time: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FieldType::Date: return value.toDate().toString(QStringLiteral("dd-MM-yyyy"));
    case FieldType::DateTime: return value.toDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
    default: return value.toString();
  }
}

QVariant Dataset::FieldByName(std::string_view name) const {
  int index = FieldIndex(name);
  if (index < 0) throw DatabaseError("Field '" + std::string(name) + "' not found");
  return Value(index);
}

MemoryDataset::MemoryDataset(std::vector<FieldDef> fields) : fields_(std::move(fields)) {}

void MemoryDataset::AddField(FieldDef field) {
  fields_.push_back(std::move(field));
  // Rows already stored get null values for the new field; Value relies on each row being as long
  // as fields_.
  for (auto& row : rows_) row.resize(fields_.size());
}

void MemoryDataset::AppendRow(std::vector<QVariant> values) {
  values.resize(fields_.size());
  rows_.push_back(std::move(values));
  // Only the first row moves the cursor, which clears eof_; later rows leave it where it is.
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
  // On the last row only eof_ changes and row_ stays, so Value still reads that row. With two
  // rows, the first Next goes to row 1 and the second sets eof_.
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
  --row_;
  bof_ = false;
}

void MemoryDataset::Last() {
  row_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
  eof_ = true;
  bof_ = rows_.empty();
}

int MemoryDataset::RecordCount() const {
  if (countFails_) throw DatabaseError("record count failed");
  return static_cast<int>(rows_.size());
}

int MemoryDataset::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (SameFieldName(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

QVariant MemoryDataset::Value(int index) const {
  if (rows_.empty() || index < 0 || index >= FieldCount()) return {};
  return rows_[static_cast<size_t>(row_)][static_cast<size_t>(index)];
}

Bookmark MemoryDataset::GetBookmark() const { return rows_.empty() ? kNoBookmark : row_; }

bool MemoryDataset::GotoBookmark(Bookmark bookmark) {
  if (bookmark < 0 || bookmark >= static_cast<Bookmark>(rows_.size())) return false;
  row_ = static_cast<int>(bookmark);
  eof_ = bof_ = false;
  return true;
}

}  // namespace vandrel
