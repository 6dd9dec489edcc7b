/*
 * Keeps the rows of one SQLite table in memory as a cursor with a current row, field access,
 * searching, editing and links to detail tables. Open takes a connection from the session and Load
 * fills rows_: each row read is calculated, filtered and then sorted. Reads go through Value,
 * which picks the row under evaluation, the edit buffer or the stored row according to state_.
 * Edit and Insert work on buffer_ alone until Post writes it to the database and files it into
 * rows_ at its sorted place. Moves and reloads first settle a pending edit through
 * CheckBrowseMode, then tell the views and reload the detail tables.
 */
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"

#include <sqlite3.h>

#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/os/AsciiCase.h"

namespace vandrel {
namespace fs = std::filesystem;

namespace {

bool IsText(FieldType type) { return type == FieldType::String || type == FieldType::Memo; }
// Booleans and auto-increment numbers count as whole numbers here, so they are held as int, bound
// as integers and rounded and range-checked by the same code as Integer.
bool IsWhole(FieldType type) {
  return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::AutoInc ||
         type == FieldType::Boolean;
}
bool IsReal(FieldType type) { return type == FieldType::Float || type == FieldType::Currency; }

// The type a field's values have in a row, nulls included. Types not named here, such as String
// and Memo, are held as QString, and CompareValues relies on that to tell texts from numbers.
QMetaType MetaTypeOf(FieldType type) {
  if (IsWhole(type)) return QMetaType::fromType<int>();
  if (IsReal(type)) return QMetaType::fromType<double>();
  if (type == FieldType::Time) return QMetaType::fromType<QTime>();
  return QMetaType::fromType<QString>();
}

// Code-point order of two texts (the order of their UTF-8 bytes), with ASCII
// letters folded when caseInsensitive.
int CompareText(const QString& a, const QString& b, bool caseInsensitive) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (caseInsensitive) {
      // Adding 32 turns an ASCII capital into its small letter ('A' is 65, 'a' is 97). Letters
      // outside ASCII are compared as they stand, whatever the flag says.
      if (x >= 'A' && x <= 'Z') x = static_cast<char16_t>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<char16_t>(y + 32);
    }
    if (x == y) continue;
    // UTF-16 units do not sort in code-point order, because surrogates (D800 to DFFF) lie below
    // E000 to FFFF yet stand for higher code points. The two ranges are swapped: FF21 becomes F721
    // and the surrogate D83D becomes F83D, so a character beyond FFFF sorts after FF21, as its
    // UTF-8 bytes would.
    auto fix = [](char16_t u) -> int { return u >= 0xE000 ? u - 0x800 : (u >= 0xD800 ? u + 0x2000 : u); };
    return fix(x) < fix(y) ? -1 : 1;
  }
  // One text is the beginning of the other, and the shorter one comes first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Texts in runs of digits and runs of other characters: digit runs compare
// by value, other runs as CompareText does. Of texts equal so, the one whose
// first differing number has fewer leading zeros comes first ("2" before "02").
int CompareTextNumbersByValue(const QString& a, const QString& b, bool caseInsensitive) {
  auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
  // Remembers the first difference in leading zeros. It decides at the very end and only when all
  // else is equal, so "02a" still comes before "2b".
  int zeros = 0;
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = isDigit(a[i]), db = isDigit(b[j]);
    // A digit against another character: these two can't be equal, so this one character settles
    // the order.
    if (da != db) return CompareText(a.mid(i, 1), b.mid(j, 1), caseInsensitive);  // as the characters
    qsizetype ei = i, ej = j;
    while (ei < a.size() && isDigit(a[ei]) == da) ++ei;
    while (ej < b.size() && isDigit(b[ej]) == db) ++ej;
    if (da) {
      // Skips leading zeros but leaves at least one digit, so "000" still has the value 0. With
      // the zeros gone a longer run is a larger number, and runs of equal length compare digit by
      // digit. No conversion takes place, so long numbers can't overflow: "a2" against "a10" gives
      // lengths 1 and 2, and "a2" comes first.
      qsizetype zi = i, zj = j;
      while (zi + 1 < ei && a[zi] == QLatin1Char('0')) ++zi;
      while (zj + 1 < ej && b[zj] == QLatin1Char('0')) ++zj;
      const qsizetype li = ei - zi, lj = ej - zj;
      if (li != lj) return li < lj ? -1 : 1;
      if (int c = QStringView(a).sliced(zi, li).compare(QStringView(b).sliced(zj, lj)); c != 0) return c < 0 ? -1 : 1;
      if (zeros == 0 && zi - i != zj - j) zeros = zi - i < zj - j ? -1 : 1;
    } else if (int c = CompareText(a.mid(i, ei - i), b.mid(j, ej - j), caseInsensitive); c != 0) {
      return c;
    }
    i = ei;
    j = ej;
  }
  // Whatever is left over makes a text the later one, and this counts before the leading zeros do:
  // "02" comes before "2a".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return zeros;
}

// Nulls first, then numbers (times count as their milliseconds), then texts.
int CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive, bool numbersByValue = false) {
  // Two nulls are equal, which lets a sort go on to the next field and lets WriteRow see a field
  // that stayed null as unchanged.
  bool an = a.isNull(), bn = b.isNull();
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  auto rank = [](const QVariant& v) { return v.metaType().id() == QMetaType::QString ? 1 : 0; };
  int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 1)
    return numbersByValue ? CompareTextNumbersByValue(a.toString(), b.toString(), caseInsensitive)
                          : CompareText(a.toString(), b.toString(), caseInsensitive);
  auto number = [](const QVariant& v) -> double {
    if (v.metaType().id() == QMetaType::QTime) return v.toTime().msecsSinceStartOfDay();
    return v.toDouble();
  };
  // Two ints are compared as ints; any other pair of numbers or times goes through double.
  if (a.metaType().id() == QMetaType::Int && b.metaType().id() == QMetaType::Int) {
    int x = a.toInt(), y = b.toInt();
    return x == y ? 0 : (x < y ? -1 : 1);
  }
  double x = number(a), y = number(b);
  return x == y ? 0 : (x < y ? -1 : 1);
}

}  // namespace

Table::Table(TableSession& session) : session_(session) {}

// Takes the table out of both ends of its links: its master must no longer call MasterChanged on
// it, and its details must not reach for a master that is gone. The details keep the rows they
// have loaded.
Table::~Table() {
  if (master_) SetMasterSource(nullptr, {}, {});
  for (Table* detail : details_) detail->master_ = nullptr;
  if (connection_) session_.Release(*connection_);
}

void Table::Fail(const std::string& what, DatabaseFailure failure) const {
  throw DatabaseError("Table '" + TableNameOfFile(fileName_) + "' (" + FilePath().string() + "): " + what, failure);
}

void Table::CheckActive() const {
  if (state_ == State::Inactive) Fail("cannot perform this operation on a closed dataset");
}

// Folder and file name make up the path by which Open asks for its connection, so both stay fixed
// while the table is open.
void Table::SetDatabaseName(const fs::path& folder) {
  if (Active()) Fail("cannot change the folder of an open table");
  folder_ = folder;
}

void Table::SetTableName(const std::string& fileName) {
  if (Active()) Fail("cannot change the file of an open table");
  fileName_ = fileName;
}

// Calculated fields are given their index and their slot in each row when the table opens, so a
// field added later would have neither.
void Table::AddCalculatedField(FieldDef field) {
  if (Active()) Fail("fields are declared before the table opens");
  calculatedDefs_.push_back(std::move(field));
}

void Table::AddLookupField(FieldDef field, const std::string& keyField, Table* lookupTable,
                           const std::string& lookupKeyField, const std::string& resultField) {
  if (Active()) Fail("fields are declared before the table opens");
  lookupDefs_.push_back({std::move(field), keyField, lookupTable, lookupKeyField, resultField});
}

// Leaves the old master's list before joining the new one, so that a table stands in one list at a
// time. A null master ends the link, and an open table is then read again without the restriction
// to a master value.
void Table::SetMasterSource(Table* master, const std::string& masterField, const std::string& detailField) {
  if (master_) {
    auto& list = master_->details_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  master_ = master;
  masterField_ = masterField;
  detailField_ = detailField;
  if (master_) master_->details_.push_back(this);
  if (Active()) MasterChanged();
}

void Table::SetFiltered(bool filtered) {
  if (filtered_ == filtered) return;
  filtered_ = filtered;
  if (Active()) Refresh();
}

// On a closed table the name is just stored, and Open finds out whether the index exists. On an
// open table it is checked before anything changes, so an unknown name leaves order and position
// alone. An empty name means row identity order.
void Table::SetIndexName(const std::string& name) {
  if (!Active()) {
    indexName_ = name;
    return;
  }
  if (!name.empty() && !connection_->FindIndex(name))
    Fail("index '" + name + "' does not exist", DatabaseFailure::Damaged);
  CheckBrowseMode();
  // Taken after CheckBrowseMode, since a post may have moved or added the current row. The row is
  // found again by its identity because sorting changes its position; -1 stands for no row.
  std::int64_t id = CurrentRow() ? CurrentRow()->id : -1;
  indexName_ = name;
  sortFields_ = SortFields();
  Sort();
  int at = FindRow(id);
  current_ = at < 0 ? 0 : at;
  eof_ = bof_ = rows_.empty();
  RowsChanged();
}

void Table::SetNumbersByValue(bool on) {
  if (on == numbersByValue_) return;
  if (!Active()) {
    numbersByValue_ = on;
    return;
  }
  CheckBrowseMode();
  std::int64_t id = CurrentRow() ? CurrentRow()->id : -1;
  numbersByValue_ = on;
  Sort();
  int at = FindRow(id);
  current_ = at < 0 ? 0 : at;
  eof_ = bof_ = rows_.empty();
  RowsChanged();
}

// Turns the index name into field numbers for Compare and sets sortCaseInsensitive_ along the way,
// so both have to be renewed together. Without an index the list is empty and Compare is left with
// the row identity.
std::vector<int> Table::SortFields() {
  std::vector<int> out;
  sortCaseInsensitive_ = false;
  if (indexName_.empty()) return out;
  const IndexDef* index = connection_->FindIndex(indexName_);
  if (!index) Fail("index '" + indexName_ + "' does not exist", DatabaseFailure::Damaged);
  sortCaseInsensitive_ = index->caseInsensitive;
  for (const std::string& name : index->fields) {
    int at = FieldIndex(name);
    // Index fields must be columns of the table itself. Data fields come first in fields_, so a
    // number from dataFieldCount_ up is a calculated or lookup field.
    if (at < 0 || at >= dataFieldCount_)
      Fail("index '" + indexName_ + "' names an unknown field " + name, DatabaseFailure::Damaged);
    out.push_back(at);
  }
  return out;
}

// Does nothing on an open table. BeforeOpen runs before the path is formed, so it may still set
// the folder, file name, fields or index. A failure on the way gives the connection back and
// leaves the table closed.
void Table::Open() {
  if (Active()) return;
  if (fileName_.empty()) throw DatabaseError("No table name given");
  if (BeforeOpen) BeforeOpen(*this);
  TableConnection& connection = session_.Acquire(FilePath());
  // The local reference outlives connection_, which the failure path clears before it releases the
  // connection.
  connection_ = &connection;
  try {
    fields_ = connection.Layout().fields;
    dataFieldCount_ = static_cast<int>(fields_.size());
    kinds_.assign(fields_.size(), FieldKind::Data);
    // The order of fields_ is fixed: data, then calculated, then lookup fields. A row's values
    // hold just the first two groups under the same numbers; with 5 data and 2 calculated fields a
    // row has slots 0 to 6, and the first lookup field is number 7 without a slot.
    for (const FieldDef& def : calculatedDefs_) {
      fields_.push_back(def);
      kinds_.push_back(FieldKind::Calculated);
    }
    lookups_.clear();
    for (const LookupDecl& decl : lookupDefs_) {
      LookupLink link{static_cast<int>(fields_.size()), -1, decl.table, decl.lookupKeyField, decl.resultField};
      fields_.push_back(decl.field);
      kinds_.push_back(FieldKind::Lookup);
      lookups_.push_back(link);
    }
    // Done once all fields are in place, as a key may be a data or a calculated field. A lookup
    // field can't be a key, because RowValue takes the key straight from the row's slots.
    for (size_t i = 0; i < lookups_.size(); ++i) {
      lookups_[i].keyField = FieldIndex(lookupDefs_[i].keyField);
      if (lookups_[i].keyField < 0 || kinds_[static_cast<size_t>(lookups_[i].keyField)] == FieldKind::Lookup)
        Fail("lookup key field '" + lookupDefs_[i].keyField + "' does not exist");
    }
    if (master_ && FieldIndex(detailField_) < 0) Fail("detail field '" + detailField_ + "' does not exist");
    sortFields_ = SortFields();
    // Set before Load, because Calculate and Accept put back the state they found after each
    // handler.
    state_ = State::Browse;
    Load();
  } catch (...) {
    state_ = State::Inactive;
    rows_.clear();
    connection_ = nullptr;
    session_.Release(connection);
    throw;
  }
  current_ = 0;
  eof_ = bof_ = true;
  eof_ = rows_.empty();
  RowsChanged();
  if (AfterOpen) AfterOpen(*this);
  // Details opened before their master hold no rows yet; now they can read those that belong to
  // its first row.
  for (Table* detail : details_) detail->MasterChanged();
}

// A pending edit is dropped here, not posted; BeforeClose is the last moment at which a handler
// can still post it.
void Table::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(*this);
  state_ = State::Inactive;
  modified_ = false;
  rows_.clear();
  rows_.shrink_to_fit();
  eof_ = bof_ = true;
  if (connection_) session_.Release(*connection_);
  connection_ = nullptr;
  RowsChanged();
  if (AfterClose) AfterClose(*this);
  // With the master inactive ReadRows gives a detail no rows, so open details become empty but
  // stay open.
  for (Table* detail : details_) detail->MasterChanged();
}

// Appends either the one row with identity onlyId or, without it, the rows that belong to the
// master's current row, or all rows when there is no master. Calculated slots are made but left
// for Calculate to fill.
void Table::ReadRows(std::vector<Row>& rows, std::int64_t onlyId) {
  const ReadingRows reading;
  std::string sql = "SELECT rowid";
  for (int i = 0; i < dataFieldCount_; ++i) sql += ", " + QuotedSqlName(fields_[static_cast<size_t>(i)].name);
  sql += " FROM " + connection_->QualifiedName();
  // The single-row read does not look at the master. RefreshChanges keeps to that by doing a full
  // Refresh when there is one.
  if (onlyId >= 0) {
    sql += " WHERE rowid = ?";
    sqlite3_stmt* statement = connection_->Prepare(sql);
    sqlite3_bind_int64(statement, 1, onlyId);
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      Row row;
      row.id = sqlite3_column_int64(statement, 0);
      row.values.resize(static_cast<size_t>(dataFieldCount_) + calculatedDefs_.size());
      // Column 0 of the result is the row identity, so field i stands in column i + 1.
      for (int i = 0; i < dataFieldCount_; ++i) row.values[static_cast<size_t>(i)] = ReadValue(statement, i + 1, i);
      rows.push_back(std::move(row));
    }
    // The reset ends the statement's read; without it SQLite would keep the read transaction open.
    // A row that no longer exists is no error: it ends in SQLITE_DONE and rows stays as it was.
    sqlite3_reset(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) connection_->FailWithEngine("cannot read the rows");
    return;
  }
  QVariant masterValue;
  if (master_) {
    // A master that is closed, has no row or has a null in its link field has no details, so
    // nothing is read.
    if (!master_->Active() || master_->RecNo() < 0) return;
    masterValue = master_->FieldByName(masterField_);
    if (masterValue.isNull()) return;
    sql += " WHERE " + QuotedSqlName(fields_[static_cast<size_t>(FieldIndex(detailField_))].name) + " = ?";
  }
  sql += " ORDER BY rowid";
  sqlite3_stmt* statement = connection_->Prepare(sql);
  if (master_) BindValue(statement, 1, FieldIndex(detailField_), masterValue);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    Row row;
    row.id = sqlite3_column_int64(statement, 0);
    row.values.resize(static_cast<size_t>(dataFieldCount_) + calculatedDefs_.size());
    for (int i = 0; i < dataFieldCount_; ++i) row.values[static_cast<size_t>(i)] = ReadValue(statement, i + 1, i);
    rows.push_back(std::move(row));
  }
  // The loop ended on an error, not at the end of the rows. What has been read so far is thrown
  // away, so no caller takes a part of the table for the whole.
  if (rc != SQLITE_DONE) {
    sqlite3_reset(statement);
    rows.clear();
    connection_->FailWithEngine("cannot read the rows");
  }
  sqlite3_reset(statement);
}

// Fills the calculated fields of row by running OnCalcFields with evaluating_ pointing at it: in
// state CalcFields, Value reads from that row and SetFieldValue writes to it. The slots are set to
// null first, so a field the handler leaves out does not keep an older result.
void Table::Calculate(Row& row) {
  for (size_t i = static_cast<size_t>(dataFieldCount_); i < row.values.size(); ++i)
    row.values[i] = NullOf(static_cast<int>(i));
  if (!OnCalcFields || calculatedDefs_.empty()) return;
  // State and row are saved rather than assumed, since this runs while loading, while posting and
  // in the middle of an edit. They are put back on an exception too, or later reads would go to a
  // row that is gone.
  State saved = state_;
  Row* savedRow = evaluating_;
  state_ = State::CalcFields;
  evaluating_ = &row;
  try {
    OnCalcFields(*this);
  } catch (...) {
    state_ = saved;
    evaluating_ = savedRow;
    throw;
  }
  state_ = saved;
  evaluating_ = savedRow;
}

// Asks OnFilterRecord about a row that need not be in rows_, in the same way as Calculate. In
// state Filter the handler can read fields, but SetFieldValue refuses to write.
bool Table::Accept(Row& row) {
  if (!filtered_ || !OnFilterRecord) return true;
  State saved = state_;
  Row* savedRow = evaluating_;
  state_ = State::Filter;
  evaluating_ = &row;
  bool accepted = false;
  try {
    accepted = OnFilterRecord(*this);
  } catch (...) {
    state_ = saved;
    evaluating_ = savedRow;
    throw;
  }
  state_ = saved;
  evaluating_ = savedRow;
  return accepted;
}

// Leaves current_, eof_ and bof_ untouched, though the rows may now be fewer; each caller sets
// them afterwards and calls RowsChanged.
void Table::Load() {
  // Taken before the read: a row written meanwhile is read again next time.
  // Kept only once the rows are read: a read another user's lock refused
  // leaves the rows, and what the next read must take in, as they were.
  const std::uint64_t readAt = connection_->Journal().Now();
  const std::int64_t dataVersion = connection_->DataVersion();
  std::vector<Row> rows;
  ReadRows(rows);
  std::vector<Row> kept;
  kept.reserve(rows.size());
  for (Row& row : rows) {
    // Calculated first, so that the filter handler can decide on calculated fields as well.
    Calculate(row);
    if (Accept(row)) kept.push_back(std::move(row));
  }
  rows_ = std::move(kept);
  readAt_ = readAt;
  dataVersion_ = dataVersion;
  Sort();
}

// The row identity breaks ties, so two different rows never compare equal. That gives rows with
// the same key a fixed order and makes SortedPosition's answer the one possible place.
int Table::Compare(const Row& a, const Row& b) const {
  const bool nocase = sortCaseInsensitive_;
  for (int field : sortFields_) {
    int c = CompareValues(a.values[static_cast<size_t>(field)], b.values[static_cast<size_t>(field)], nocase,
                          numbersByValue_);
    if (c != 0) return c;
  }
  return a.id == b.id ? 0 : (a.id < b.id ? -1 : 1);
}

void Table::Sort() {
  std::sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) { return Compare(a, b) < 0; });
}

// Needs rows_ sorted by the present index, and the row's former copy taken out beforehand, as Post
// and RefreshChanges do.
int Table::SortedPosition(const Row& row) const {
  auto at = std::lower_bound(rows_.begin(), rows_.end(), row,
                             [this](const Row& a, const Row& b) { return Compare(a, b) < 0; });
  return static_cast<int>(at - rows_.begin());
}

// Goes through the rows one by one, because they are ordered by the index and not by identity.
int Table::FindRow(std::int64_t id) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].id == id) return static_cast<int>(i);
  return -1;
}

// Null for an empty table and also while a row is being appended, when current_ stands one past
// the last stored row. The pointer goes into rows_ and holds only until rows_ changes.
const Table::Row* Table::CurrentRow() const {
  if (rows_.empty() || current_ < 0 || current_ >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[static_cast<size_t>(current_)];
}

// ---------------------------------------------------------------------------
// Navigation

void Table::CheckBrowseMode() {
  CheckActive();
  if (state_ == State::Edit || state_ == State::Insert) {
    NotifyUpdateRecord();  // what the controls hold counts as a change
    if (modified_)
      Post();
    else
      Cancel();
  }
}

// Called after each move, even one that ended on the same row. The details are reloaded last,
// after the views and AfterScroll.
void Table::Scrolled() {
  NotifyCurrentRowChanged();
  if (AfterScroll) AfterScroll(*this);
  for (Table* detail : details_) detail->MasterChanged();
}

void Table::First() {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  current_ = 0;
  bof_ = true;
  eof_ = rows_.empty();
  Scrolled();
}

void Table::Next() {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  bof_ = false;
  // Stepping past the last row keeps the cursor there and sets eof_. With 3 rows, Next from row 1
  // goes to row 2 with eof_ false, and one more Next stays on 2 and sets it, so a loop that runs
  // until eof_ also visits the last row.
  if (rows_.empty() || current_ + 1 >= static_cast<int>(rows_.size())) {
    eof_ = true;
  } else {
    ++current_;
    eof_ = false;
  }
  Scrolled();
}

void Table::Prior() {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  eof_ = false;
  // The mirror of Next: bof_ is set by the step that finds no row before the first, not by
  // reaching the first row.
  if (current_ <= 0) {
    bof_ = true;
    eof_ = rows_.empty();
  } else {
    --current_;
    bof_ = false;
  }
  Scrolled();
}

void Table::Last() {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  current_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
  // Set at once, unlike on reaching the last row with Next. Likewise First sets bof_ at once.
  eof_ = true;
  bof_ = rows_.empty();
  Scrolled();
}

int Table::RecordCount() const {
  CheckActive();
  return static_cast<int>(rows_.size());
}

// Counts from 0; -1 means closed or without rows. While a row is appended to a table that has
// rows, it equals the number of stored rows.
int Table::RecNo() const {
  if (state_ == State::Inactive || rows_.empty()) return -1;
  return current_;
}

// A bookmark is the row's identity, so it stays good when the rows are sorted anew or reloaded.
// GotoBookmark returns false for a row that has been deleted or filtered out.
Bookmark Table::GetBookmark() const {
  const Row* row = CurrentRow();
  return row && Active() ? row->id : kNoBookmark;
}

bool Table::GotoBookmark(Bookmark bookmark) {
  CheckBrowseMode();
  return ScrollTo(FindRow(bookmark));
}

bool Table::MoveToRow(int row) {
  CheckBrowseMode();
  return ScrollTo(row);
}

// The bounds are checked before BeforeScroll, so a failed move runs no handlers and leaves the
// cursor alone. Both end flags are cleared even when the target is the first or last row.
bool Table::ScrollTo(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
  if (BeforeScroll) BeforeScroll(*this);
  current_ = row;
  eof_ = bof_ = false;
  Scrolled();
  return true;
}

// ---------------------------------------------------------------------------
// Fields

int Table::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (EqualsAsciiNoCase(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

// A null that still carries its field's type, unlike the invalid value returned for a field number
// that does not exist.
QVariant Table::NullOf(int index) const { return QVariant(MetaTypeOf(Field(index).type)); }

// Lookup fields have no slot in the row; their value is fetched from the other table at each read
// and so follows that table's rows as they are now. A null key, a closed lookup table or a key not
// found gives a null.
QVariant Table::RowValue(const Row& row, int index) const {
  if (index < 0 || index >= FieldCount()) return {};
  if (kinds_[static_cast<size_t>(index)] != FieldKind::Lookup) return row.values[static_cast<size_t>(index)];
  for (const LookupLink& link : lookups_) {
    if (link.field != index) continue;
    QVariant key = row.values[static_cast<size_t>(link.keyField)];
    if (key.isNull() || !link.table || !link.table->Active()) return NullOf(index);
    QVariant value = link.table->Lookup(link.lookupKeyField, key, link.resultField);
    return value.isNull() ? NullOf(index) : value;
  }
  return {};
}

QVariant Table::Value(int index) const {
  if (index < 0 || index >= FieldCount()) return {};
  // Handlers may run in the middle of an edit, and then the row being calculated or filtered has
  // to come before the buffer and the current row.
  if (evaluating_ && (state_ == State::CalcFields || state_ == State::Filter)) return RowValue(*evaluating_, index);
  if (state_ == State::Edit || state_ == State::Insert) return RowValue(buffer_, index);
  const Row* row = CurrentRow();
  if (!row) return NullOf(index);
  return RowValue(*row, index);
}

QVariant Table::ValueAt(int row, int index) const {
  // The row being edited is shown from the buffer; its copy in rows_ keeps the old values until
  // Post.
  if (row == RecNo() && state_ == State::Edit) return Value(index);
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  return RowValue(rows_[static_cast<size_t>(row)], index);
}

// Row numbers as a view shows them, with a row being inserted at current_ though it is not in
// rows_. With current_ at 2, shown row 2 is the buffer and shown row 3 is stored row 2.
QVariant Table::ShownValueAt(int row, int index) const {
  if (state_ == State::Insert) {
    if (row == current_) return Value(index);
    if (row > current_) --row;  // the stored rows below the new one
  }
  return ValueAt(row, index);
}

Bookmark Table::BookmarkAt(int row) const {
  if (!Active() || row < 0 || row >= static_cast<int>(rows_.size())) return kNoBookmark;
  return rows_[static_cast<size_t>(row)].id;
}

// Brings a value into the form its field holds: a null of the right type, or a text, int, double
// or time. Empty text becomes null, so a text field makes no difference between the two. Values
// that do not fit throw, except that long texts are cut.
QVariant Table::Normalise(int index, const QVariant& value) const {
  const FieldDef& field = Field(index);
  if (value.isNull() || !value.isValid()) return NullOf(index);
  auto bad = [&](const QString& text) -> QVariant {
    Fail("'" + text.toStdString() + "' is not a valid value for field '" + field.name + "'");
  };
  if (IsText(field.type)) {
    QString text = value.metaType().id() == QMetaType::QTime ? value.toTime().toString(QStringLiteral("HH:mm:ss"))
                                                             : value.toString();
    if (text.isEmpty()) return NullOf(index);
    // The one place where a text is cut to its field's size.
    if (field.size > 0 && text.size() > field.size) {
      qsizetype keep = field.size;
      // The size counts UTF-16 units, and a cut must not split a surrogate pair. With size 5 and a
      // pair in units 5 and 6, 4 units are kept.
      if (text[keep - 1].isHighSurrogate()) --keep;
      text.truncate(keep);
    }
    return text;
  }
  if (value.metaType().id() == QMetaType::QString && value.toString().trimmed().isEmpty()) return NullOf(index);
  if (IsWhole(field.type)) {
    bool ok = false;
    double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number)) bad(value.toString());
    // Fractions are rounded to the nearest whole number, halves away from zero: 2.5 becomes 3 and
    // -2.5 becomes -3. The range is checked after that, so 32767.4 still fits a SmallInt and
    // 32767.5 does not.
    long long whole = std::llround(number);
    long long low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    if (field.type == FieldType::SmallInt) {
      low = -32768;
      high = 32767;
    }
    if (whole < low || whole > high)
      Fail("value " + std::to_string(whole) + " is out of range for field '" + field.name + "'");
    return QVariant(static_cast<int>(whole));
  }
  if (IsReal(field.type)) {
    bool ok = false;
    double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number)) bad(value.toString());
    return QVariant(number);
  }
  if (field.type == FieldType::Time) {
    if (value.metaType().id() == QMetaType::QTime) {
      QTime time = value.toTime();
      if (!time.isValid()) bad(value.toString());
      return time;
    }
    if (value.metaType().id() == QMetaType::QString) {
      QString text = value.toString().trimmed();
      // Tried in turn until one fits the whole text: "9:05" fails the first two and is taken by
      // the last as 09:05:00.
      for (const char* format : {"H:mm:ss", "H:mm:ss.zzz", "H:mm"}) {
        QTime time = QTime::fromString(text, QString::fromLatin1(format));
        if (time.isValid()) return time;
      }
      bad(text);
    }
    bool ok = false;
    long long ms = value.toLongLong(&ok);
    // Plain numbers are milliseconds since midnight; the last one allowed is 86399999, or
    // 23:59:59.999.
    if (!ok || ms < 0 || ms >= 86400000LL) bad(value.toString());
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
  }
  return value;
}

void Table::SetFieldValue(std::string_view name, const QVariant& value) {
  int index = FieldIndex(name);
  if (index < 0) Fail("field '" + std::string(name) + "' not found", DatabaseFailure::Damaged);
  SetFieldValue(index, value);
}

// Writes into the row being calculated or into the edit buffer, depending on the state; nothing
// reaches the database before Post.
void Table::SetFieldValue(int index, const QVariant& value) {
  if (index < 0 || index >= FieldCount()) Fail("field number " + std::to_string(index) + " not found");
  FieldKind kind = kinds_[static_cast<size_t>(index)];
  const FieldDef& field = Field(index);
  // A handler in OnCalcFields may set calculated fields alone. This branch returns without calling
  // Calculate, so the handler can't set itself off again.
  if (state_ == State::CalcFields) {
    if (kind != FieldKind::Calculated) Fail("field '" + field.name + "' cannot be modified while calculating");
    evaluating_->values[static_cast<size_t>(index)] = Normalise(index, value);
    return;
  }
  if (state_ != State::Edit && state_ != State::Insert) Fail("dataset not in edit or insert mode");
  if (kind == FieldKind::Lookup) Fail("field '" + field.name + "' cannot be modified");
  // The number comes from the row identity that SQLite hands out; WriteRow fills it in after the
  // insert.
  if (field.type == FieldType::AutoInc) Fail("field '" + field.name + "' cannot be modified");
  QVariant normal = Normalise(index, value);
  buffer_.values[static_cast<size_t>(index)] = normal;
  modified_ = true;
  // Calculated fields may depend on this one, so they are worked out anew before the views are
  // told.
  if (kind == FieldKind::Data) Calculate(buffer_);
  NotifyCurrentRowChanged();
}

// ---------------------------------------------------------------------------
// Searching

std::vector<int> Table::ParseFieldList(const std::string& list) const {
  std::vector<int> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) {
      int index = FieldIndex(name);
      if (index < 0) Fail("field '" + name + "' not found", DatabaseFailure::Damaged);
      out.push_back(index);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Expects one value per field, with values for fields other than text already normalised. A null
// matches nothing but a null, and partialKey applies to each text field in the list.
bool Table::MatchesAt(const Row& row, const std::vector<int>& fields, const std::vector<QVariant>& values,
                      LocateOptions options) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    QVariant have = RowValue(row, fields[i]);
    const QVariant& want = values[i];
    if (want.isNull() || have.isNull()) {
      if (want.isNull() != have.isNull()) return false;
      continue;
    }
    if (IsText(Field(fields[i]).type)) {
      QString a = have.toString(), b = want.toString();
      // Qt folds letters beyond ASCII as well, unlike CompareText, so a search without regard to
      // case can find a text that the sort order treats as different.
      Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
      bool match = options.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
      if (!match) return false;
    } else if (CompareValues(have, want, false) != 0) {
      return false;
    }
  }
  return true;
}

// Moves to the first match in the present order, searching from the top and not from the current
// row. Without a match the cursor stays where it was, but a pending edit has been posted or
// cancelled all the same.
bool Table::Locate(const std::string& fields, const std::vector<QVariant>& values, LocateOptions options) {
  CheckBrowseMode();
  std::vector<int> indexes = ParseFieldList(fields);
  if (indexes.size() != values.size()) Fail("Locate needs one value per field");
  std::vector<QVariant> keys;
  for (size_t i = 0; i < indexes.size(); ++i) {
    const QVariant& value = values[i];
    // Text keys are used as given, because Normalise would cut them: in a field of size 3 the key
    // "ABCD" would become "ABC" and find the wrong row.
    if (value.isNull() || IsText(Field(indexes[i]).type))
      keys.push_back(value);
    else
      keys.push_back(Normalise(indexes[i], value));
  }
  // The common search, one whole-number field: compare the stored numbers.
  const bool wholeKey = indexes.size() == 1 && kinds_[static_cast<size_t>(indexes[0])] != FieldKind::Lookup &&
                        IsWhole(Field(indexes[0]).type) && !keys[0].isNull();
  const int wanted = wholeKey ? keys[0].toInt() : 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (wholeKey) {
      const QVariant& have = rows_[i].values[static_cast<size_t>(indexes[0])];
      if (have.isNull()) continue;
      if (have.metaType().id() == QMetaType::Int ? *static_cast<const int*>(have.constData()) != wanted
                                                 : have.toInt() != wanted)
        continue;
    } else if (!MatchesAt(rows_[i], indexes, keys, options)) {
      continue;
    }
    return ScrollTo(static_cast<int>(i));
  }
  return false;
}

// Reads a field of the first matching row without moving the cursor or touching a pending edit. It
// searches rows_, so rows hidden by the filter or by the master link are not found.
QVariant Table::Lookup(const std::string& keyField, const QVariant& key, const std::string& resultField) const {
  CheckActive();
  std::vector<int> indexes = ParseFieldList(keyField);
  int result = FieldIndex(resultField);
  if (result < 0) Fail("field '" + resultField + "' not found");
  if (indexes.size() != 1) Fail("Lookup takes one key field");
  QVariant wanted = key;
  if (!wanted.isNull() && !IsText(Field(indexes[0]).type)) {
    try {
      wanted = Normalise(indexes[0], key);
    } catch (const DatabaseError&) {
      // A key that can't be a value of the field can't match a row either, so the answer is "not
      // found", where Locate would throw.
      return {};
    }
  }
  for (const Row& row : rows_)
    if (MatchesAt(row, indexes, {wanted}, {})) return RowValue(row, result);
  return {};
}

// ---------------------------------------------------------------------------
// Editing

void Table::Edit() {
  CheckActive();
  if (state_ == State::Edit || state_ == State::Insert) return;
  if (rows_.empty()) {
    Insert();
    return;
  }
  if (BeforeEdit) BeforeEdit(*this);
  buffer_ = *CurrentRow();
  modified_ = false;
  state_ = State::Edit;
  NotifyCurrentRowChanged();
  if (AfterEdit) AfterEdit(*this);
}

// The new row lives in buffer_ alone; rows_ and current_ stay as they are until Post or Cancel.
void Table::Insert() {
  CheckBrowseMode();
  if (BeforeInsert) BeforeInsert(*this);
  buffer_ = Row{};
  buffer_.values.resize(static_cast<size_t>(dataFieldCount_) + calculatedDefs_.size());
  for (size_t i = 0; i < buffer_.values.size(); ++i) buffer_.values[i] = NullOf(static_cast<int>(i));
  // Set before the handlers run, since SetFieldValue refuses to write outside Edit and Insert.
  state_ = State::Insert;
  modified_ = false;
  if (master_ && master_->Active() && master_->RecNo() >= 0) {
    // The new row takes over the master's value, so that it belongs to the master row it was
    // entered under.
    int detail = FieldIndex(detailField_);
    buffer_.values[static_cast<size_t>(detail)] = Normalise(detail, master_->FieldByName(masterField_));
  }
  try {
    if (OnNewRecord) OnNewRecord(*this);
    Calculate(buffer_);
  } catch (...) {
    state_ = State::Browse;
    modified_ = false;
    throw;
  }
  NotifyCurrentRowChanged();
  if (AfterInsert) AfterInsert(*this);
  // Defaults alone (the master's value, OnNewRecord's, AfterInsert's) do
  // not make a row worth posting: one left untouched is dropped.
  modified_ = false;
}

void Table::Append() {
  Insert();
  // Set after Insert, whose CheckBrowseMode may still post a row and change the count. The place
  // one past the end makes the views show the new row last.
  current_ = static_cast<int>(rows_.size());
  NotifyCurrentRowChanged();
}

// Parameters count from 1. Values are stored as ReadValue expects them, times as milliseconds
// since midnight.
void Table::BindValue(void* s, int parameter, int index, const QVariant& value) const {
  auto* statement = static_cast<sqlite3_stmt*>(s);
  FieldType type = Field(index).type;
  if (value.isNull()) {
    sqlite3_bind_null(statement, parameter);
  } else if (IsWhole(type)) {
    sqlite3_bind_int64(statement, parameter, value.toLongLong());
  } else if (IsReal(type)) {
    sqlite3_bind_double(statement, parameter, value.toDouble());
  } else if (type == FieldType::Time) {
    sqlite3_bind_int64(statement, parameter, value.toTime().msecsSinceStartOfDay());
  } else {
    QByteArray text = value.toString().toUtf8();
    // The byte array ends with this block, before the statement runs, so SQLite is told to make
    // its own copy.
    sqlite3_bind_text(statement, parameter, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
}

QVariant Table::ReadValue(void* s, int column, int index) const {
  auto* statement = static_cast<sqlite3_stmt*>(s);
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return NullOf(index);
  FieldType type = Field(index).type;
  if (IsWhole(type)) return QVariant(static_cast<int>(sqlite3_column_int64(statement, column)));
  if (IsReal(type)) return QVariant(sqlite3_column_double(statement, column));
  if (type == FieldType::Time) {
    sqlite3_int64 ms = sqlite3_column_int64(statement, column);
    // A number that is no time of day reads as null instead of failing the whole load.
    if (ms < 0 || ms >= 86400000LL) return NullOf(index);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
  }
  // The text is asked for before its length, so that the length is that of the UTF-8 form.
  const unsigned char* text = sqlite3_column_text(statement, column);
  int bytes = sqlite3_column_bytes(statement, column);
  return QString::fromUtf8(reinterpret_cast<const char*>(text), bytes);
}

// Writes to the database only; Post brings rows_ up to date. It has to run before that, because an
// update is compared with the row still at current_.
void Table::WriteRow(Row& row, bool inserting) {
  const std::string table = connection_->QualifiedName();
  std::vector<int> columns;
  if (inserting) {
    for (int i = 0; i < dataFieldCount_; ++i)
      if (Field(i).type != FieldType::AutoInc && !row.values[static_cast<size_t>(i)].isNull()) columns.push_back(i);
    std::string sql;
    if (columns.empty()) {
      // With all fields null there is no column to name, and SQLite accepts no empty column list.
      sql = "INSERT INTO " + table + " DEFAULT VALUES";
    } else {
      std::string names, marks;
      for (size_t k = 0; k < columns.size(); ++k) {
        names += (k ? ", " : "") + QuotedSqlName(Field(columns[k]).name);
        marks += k ? ", ?" : "?";
      }
      sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    }
    sqlite3_stmt* statement = connection_->Prepare(sql);
    for (size_t k = 0; k < columns.size(); ++k)
      BindValue(statement, static_cast<int>(k) + 1, columns[k], row.values[static_cast<size_t>(columns[k])]);
    connection_->StepToDone(statement);
    // The identity is needed for sorting, bookmarks and later updates. The auto-increment field,
    // where there is one, holds the same number.
    row.id = sqlite3_last_insert_rowid(connection_->Handle());
    if (connection_->AutoIncField() >= 0)
      row.values[static_cast<size_t>(connection_->AutoIncField())] = QVariant(static_cast<int>(row.id));
    return;
  }
  const Row* original = CurrentRow();
  for (int i = 0; i < dataFieldCount_; ++i) {
    const QVariant& now = row.values[static_cast<size_t>(i)];
    const QVariant& was = original->values[static_cast<size_t>(i)];
    // Only changed fields are written, so another user's change to a different field of the row
    // survives. The comparison minds case, so turning "abc" into "Abc" is written.
    if (now.isNull() != was.isNull() || CompareValues(now, was, false) != 0) columns.push_back(i);
  }
  if (columns.empty()) return;
  std::string sql = "UPDATE " + table + " SET ";
  for (size_t k = 0; k < columns.size(); ++k) sql += (k ? ", " : "") + QuotedSqlName(Field(columns[k]).name) + " = ?";
  sql += " WHERE rowid = ?";
  sqlite3_stmt* statement = connection_->Prepare(sql);
  for (size_t k = 0; k < columns.size(); ++k)
    BindValue(statement, static_cast<int>(k) + 1, columns[k], row.values[static_cast<size_t>(columns[k])]);
  // The identity takes the parameter after the last field: with 3 changed fields it is number 4.
  sqlite3_bind_int64(statement, static_cast<int>(columns.size()) + 1, row.id);
  connection_->StepToDone(statement);
  // SQLite counts a matched row even if its values stay the same, so zero means that no row has
  // this identity any more.
  if (sqlite3_changes(connection_->Handle()) == 0) Fail("the row was deleted by another user");
}

void Table::Post() {
  CheckActive();
  if (state_ != State::Edit && state_ != State::Insert) Fail("dataset not in edit or insert mode");
  // Text typed into a control and not yet written goes into the row first.
  NotifyUpdateRecord();
  // Runs before the check for required fields, so a handler can still fill them in.
  if (BeforePost) BeforePost(*this);
  for (int i = 0; i < dataFieldCount_; ++i) {
    const FieldDef& field = Field(i);
    if (field.required && field.type != FieldType::AutoInc && buffer_.values[static_cast<size_t>(i)].isNull())
      Fail("field '" + field.name + "' must have a value");
  }
  bool inserting = state_ == State::Insert;
  Row row = buffer_;
  WriteRow(row, inserting);  // throws with the edit kept: nothing was written
  state_ = State::Browse;
  modified_ = false;
  int was = current_;
  // The old copy goes first: its key may have changed, and SortedPosition needs the remaining rows
  // in order.
  if (!inserting) rows_.erase(rows_.begin() + current_);
  Calculate(row);
  if (Accept(row)) {
    int at = SortedPosition(row);
    rows_.insert(rows_.begin() + at, std::move(row));
    current_ = at;
  } else {
    // The filter hides the row just written, so the cursor stays at its old position or moves to
    // the last row. With 5 rows and the last one edited, 4 remain and current_ goes from 4 to 3.
    current_ = std::min(was, static_cast<int>(rows_.size()) - 1);
    if (current_ < 0) current_ = 0;
  }
  eof_ = bof_ = rows_.empty();
  RowsChanged();
  if (AfterPost) AfterPost(*this);
  for (Table* detail : details_) detail->MasterChanged();
}

// Harmless when nothing is being edited. A BeforeCancel that throws leaves the edit as it was,
// since the state changes after it.
void Table::Cancel() {
  CheckActive();
  if (state_ != State::Edit && state_ != State::Insert) return;
  if (BeforeCancel) BeforeCancel(*this);
  state_ = State::Browse;
  modified_ = false;
  buffer_ = Row{};
  // An appended row stood after the last stored one.
  current_ = std::max(0, std::min(current_, static_cast<int>(rows_.size()) - 1));
  NotifyCurrentRowChanged();
  if (AfterCancel) AfterCancel(*this);
}

// A row being inserted is not stored yet, so deleting it means cancelling it. An edit of a stored
// row is dropped with the row, without a post.
void Table::Delete() {
  CheckActive();
  if (state_ == State::Insert) {
    Cancel();
    return;
  }
  if (rows_.empty()) Fail("cannot perform this operation on an empty dataset");
  if (BeforeDelete) BeforeDelete(*this);
  if (state_ == State::Edit) {
    state_ = State::Browse;
    modified_ = false;
  }
  sqlite3_stmt* statement = connection_->Prepare("DELETE FROM " + connection_->QualifiedName() + " WHERE rowid = ?");
  sqlite3_bind_int64(statement, 1, CurrentRow()->id);
  connection_->StepToDone(statement);
  rows_.erase(rows_.begin() + current_);
  // The row after the deleted one moves up into its place. After deleting the last of 3 rows the
  // cursor goes from 2 to 1.
  if (current_ >= static_cast<int>(rows_.size())) current_ = std::max(0, static_cast<int>(rows_.size()) - 1);
  eof_ = bof_ = rows_.empty();
  RowsChanged();
  if (AfterDelete) AfterDelete(*this);
  for (Table* detail : details_) detail->MasterChanged();
}

// Saves what has been typed without moving. An edit with no changes stays open, where
// CheckBrowseMode would cancel it.
void Table::FlushBuffers() {
  CheckActive();
  if (state_ != State::Edit && state_ != State::Insert) return;
  NotifyUpdateRecord();
  if (modified_) Post();
}

void Table::Refresh() {
  CheckBrowseMode();
  std::int64_t id = CurrentRow() ? CurrentRow()->id : -1;
  int was = current_;
  Load();
  int at = FindRow(id);
  // When the row is gone, the cursor stays at the same position, or on the last row if there are
  // now fewer.
  current_ = at >= 0 ? at : std::max(0, std::min(was, static_cast<int>(rows_.size()) - 1));
  eof_ = bof_ = rows_.empty();
  RowsChanged();
  for (Table* detail : details_) detail->MasterChanged();
}

// Brings the rows up to date by reading again just those the journal lists since readAt_. It falls
// back to a full Refresh when the table has a master, when the data version is not the one the
// last load saw, or when the journal can't tell.
void Table::RefreshChanges() {
  CheckBrowseMode();
  std::vector<std::int64_t> changed;
  RowJournal& journal = connection_->Journal();
  const std::uint64_t now = journal.Now();
  if (master_ || connection_->DataVersion() != dataVersion_ ||
      !journal.ChangedSince(connection_->Schema(), connection_->TableName(), readAt_, changed)) {
    Refresh();
    return;
  }
  readAt_ = now;
  if (changed.empty()) {
    // No row of this table changed, but its lookup fields may now show other values, so the views
    // are told without a new rows version.
    if (LookedUpTablesChanged()) NotifyDatasetChanged();
    return;
  }
  const std::int64_t id = CurrentRow() ? CurrentRow()->id : -1;
  const int was = current_;
  for (std::int64_t rowId : changed) {
    // The old copy is removed whether the row was changed, deleted or posted by this table itself,
    // so a row never stands in the list twice.
    const int old = FindRow(rowId);
    if (old >= 0) rows_.erase(rows_.begin() + old);
    std::vector<Row> read;
    ReadRows(read, rowId);
    // No longer in the table: the row was deleted, and taking out its old copy was all there was
    // to do.
    if (read.empty()) continue;
    Calculate(read.front());
    if (!Accept(read.front())) continue;
    const int at = SortedPosition(read.front());
    rows_.insert(rows_.begin() + at, std::move(read.front()));
  }
  const int at = FindRow(id);
  current_ = at >= 0 ? at : std::max(0, std::min(was, static_cast<int>(rows_.size()) - 1));
  eof_ = bof_ = rows_.empty();
  RowsChanged();
  for (Table* detail : details_) detail->MasterChanged();
}

void Table::RowsChanged() {
  // Tables that look up values in this one compare this number with the one they saw last, so each
  // change to rows_ has to pass through here.
  ++rowsVersion_;
  NotifyDatasetChanged();
}

// Asking also marks the changes as seen, so a second call says no until a looked-up table changes
// again. The loop goes through all links, as stopping at the first would leave the others to be
// reported later.
bool Table::LookedUpTablesChanged() {
  bool changed = false;
  for (LookupLink& link : lookups_) {
    if (!link.table || link.table->RowsVersion() == link.seenRows) continue;
    link.seenRows = link.table->RowsVersion();
    changed = true;
  }
  return changed;
}

// Reads the rows for the master's new current row and starts at the first. A pending edit is
// cancelled rather than posted, and the change passes on to this table's own details.
void Table::MasterChanged() {
  if (!Active()) return;
  if (state_ == State::Edit || state_ == State::Insert) Cancel();
  Load();
  current_ = 0;
  bof_ = true;
  eof_ = rows_.empty();
  RowsChanged();
  for (Table* detail : details_) detail->MasterChanged();
}

void Table::EmptyTable() {
  CheckActive();
  if (state_ == State::Edit || state_ == State::Insert) Cancel();
  // A table that holds no row is left as it is: deleting nothing would still
  // write the file and wait for the disk, and a start empties several tables
  // that are empty already.
  sqlite3_stmt* anyRow = connection_->Prepare("SELECT 1 FROM " + connection_->QualifiedName() + " LIMIT 1");
  const int found = sqlite3_step(anyRow);
  // Ends the read before the delete starts.
  sqlite3_reset(anyRow);
  if (found != SQLITE_ROW && found != SQLITE_DONE) connection_->FailWithEngine("cannot read whether it holds rows");
  // Removes all rows of the table, including those that the filter or the master link keeps out of
  // rows_. SQLite may do this in one step without calling the update hook; the journal notices by
  // the change count, and the next RefreshChanges reads the whole table.
  if (found == SQLITE_ROW) connection_->Exec("DELETE FROM " + connection_->QualifiedName());
  rows_.clear();
  current_ = 0;
  eof_ = bof_ = true;
  RowsChanged();
  for (Table* detail : details_) detail->MasterChanged();
}

}  // namespace vandrel
