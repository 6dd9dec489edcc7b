#pragma once

#include <QVariant>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tables/Dataset.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

// Options of Locate and Lookup.
struct LocateOptions {
  bool caseInsensitive = false;
  bool partialKey = false;  // a text key matches the start of the field
};

// A cursor over one table file: the program's dataset. It reads a snapshot
// of the rows in the order of its current index (ties broken by row identity)
// and re-reads it on Refresh; posts and deletes write by row identity at once.
// Rows other sessions posted appear after Refresh. Errors are DatabaseError
// (naming the table and its file); DatabaseAbort from an event handler stops
// the operation silently and passes on to the caller.
class Table : public Dataset {
 public:
  enum class State { Inactive, Browse, Edit, Insert, CalcFields, Filter };
  using Event = std::function<void(Table&)>;
  using FilterEvent = std::function<bool(Table&)>;

  explicit Table(TableSession& session);
  ~Table() override;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Where the table lives: its folder ("database name") and file name.
  void SetDatabaseName(const std::filesystem::path& folder);
  void SetTableName(const std::string& fileName);
  const std::filesystem::path& DatabaseName() const { return folder_; }
  const std::string& TableName() const { return fileName_; }
  std::filesystem::path FilePath() const { return folder_ / fileName_; }
  TableSession& Session() const { return session_; }

  // The current index by name; empty for the row-identity order. On an open
  // table the rows are re-sorted and the current row kept.
  void SetIndexName(const std::string& name);
  const std::string& IndexName() const { return indexName_; }
  // Text keys of the current index compare their runs of digits by value
  // ("2" before "10", "2.9" before "2.10"), the rest as the index does. The
  // file's index keeps its own order: only this cursor's order changes. On
  // an open table the rows are re-sorted and the current row kept.
  void SetNumbersByValue(bool on);
  bool NumbersByValue() const { return numbersByValue_; }

  // Derived fields, declared before Open. A calculated field gets its value
  // from OnCalcFields (SetFieldValue in the CalcFields state); a lookup field
  // is the resultField of the row of lookupTable whose lookupKeyField equals
  // this row's keyField.
  void AddCalculatedField(FieldDef field);
  void AddLookupField(FieldDef field, const std::string& keyField, Table* lookupTable,
                      const std::string& lookupKeyField, const std::string& resultField);

  // Master-detail: only rows whose detailField equals the master's current
  // masterField are seen; they follow the master's row. New rows get the
  // master's value. Pass nullptr to remove the link.
  void SetMasterSource(Table* master, const std::string& masterField, const std::string& detailField);

  // Record filter: while Filtered is set, only rows for which OnFilterRecord
  // returns true are seen. Takes effect at once on an open table.
  void SetFiltered(bool filtered);
  bool Filtered() const { return filtered_; }

  void Open();
  void Close();
  bool Active() const override { return state_ != State::Inactive; }
  State GetState() const { return state_; }
  bool Modified() const { return modified_; }

  // Dataset
  void First() override;
  void Next() override;
  void Prior() override;
  void Last() override;
  bool Eof() const override { return eof_; }
  bool Bof() const override { return bof_; }
  int RecordCount() const override;
  int FieldCount() const override { return static_cast<int>(fields_.size()); }
  const FieldDef& Field(int index) const override { return fields_.at(static_cast<size_t>(index)); }
  int FieldIndex(std::string_view name) const override;
  QVariant Value(int index) const override;
  Bookmark GetBookmark() const override;
  bool GotoBookmark(Bookmark bookmark) override;
  bool MoveToRow(int row) override;
  int RecNo() const override;
  QVariant ValueAt(int row, int index) const override;
  // While a row is inserted it shows at the cursor's place, above the stored
  // row that was current; an appended one after the last stored row.
  QVariant ShownValueAt(int row, int index) const override;
  int NewRowAt() const override { return state_ == State::Insert ? current_ : -1; }
  Bookmark BookmarkAt(int row) const override;

  // Finds the first row (in index order) whose fields equal the values and
  // makes it current; false and no move when there is none. fields is a list
  // separated by ';'.
  bool Locate(const std::string& fields, const std::vector<QVariant>& values, LocateOptions options = {});
  bool Locate(const std::string& field, const QVariant& value, LocateOptions options = {}) {
    return Locate(field, std::vector<QVariant>{value}, options);
  }
  // The resultField of the first row whose keyField equals key, without
  // moving; null when there is none.
  QVariant Lookup(const std::string& keyField, const QVariant& key, const std::string& resultField) const;

  void Edit();
  void Insert();
  // Insert, with the new row placed after the last stored one.
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Sets a field of the row being edited or inserted, converting the value to
  // the field's type (Alpha(n) texts truncated to n characters, empty texts
  // null). Throws DatabaseError outside edit and insert and on bad values.
  void SetFieldValue(int index, const QVariant& value);
  void SetFieldValue(std::string_view name, const QVariant& value);

  // Writes buffered changes to disk: a pending edit is posted; posted rows
  // are on disk already when Post returns.
  void FlushBuffers();
  // Re-reads the rows; the current row stays current while it exists.
  void Refresh();
  // The same for a cursor whose filter and calculated fields read only the
  // row itself: re-reads only the rows written since the cursor last read
  // its table (through any cursor or SQL of its session), placing each where
  // its index puts it; when it cannot tell which rows those are (another
  // session or process wrote the file, too many rows were written, a detail
  // cursor) it re-reads them all. The cost follows the rows written, not the
  // table's size. Where no row of its own was written but a table its
  // look-ups read has changed its rows, its views are told all the same: a
  // looked-up value is read from that table as it is shown.
  void RefreshChanges();
  // Counts each change of the rows this cursor holds, so that the cursors
  // whose look-ups read it can tell that what they show has changed.
  std::uint64_t RowsVersion() const { return rowsVersion_; }
  // Deletes every row of the table.
  void EmptyTable();

  // Events, as the data modules bind them.
  Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  Event BeforeInsert, AfterInsert, OnNewRecord, BeforeEdit, AfterEdit;
  Event BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
  Event BeforeScroll, AfterScroll, OnCalcFields;
  FilterEvent OnFilterRecord;

 private:
  struct Row {
    std::int64_t id = 0;
    std::vector<QVariant> values;  // data fields, then calculated fields
  };
  struct LookupLink {
    int field;
    int keyField;
    Table* table;
    std::string lookupKeyField;
    std::string resultField;
    std::uint64_t seenRows = 0;  // the looked-up table's RowsVersion when last looked at
  };
  struct LookupDecl {
    FieldDef field;
    std::string keyField;
    Table* table;
    std::string lookupKeyField;
    std::string resultField;
  };
  enum class FieldKind { Data, Calculated, Lookup };

  [[noreturn]] void Fail(const std::string& what, DatabaseFailure failure = DatabaseFailure::Other) const;
  void CheckActive() const;
  void CheckBrowseMode();
  void Load();
  // All rows, or only the one with the given identity (none when it is gone).
  void ReadRows(std::vector<Row>& rows, std::int64_t onlyId = -1);
  bool Accept(Row& row);
  void Calculate(Row& row);
  void Sort();
  int Compare(const Row& a, const Row& b) const;
  std::vector<int> SortFields();
  int FindRow(std::int64_t id) const;
  int SortedPosition(const Row& row) const;
  const Row* CurrentRow() const;
  QVariant RowValue(const Row& row, int index) const;
  QVariant Normalise(int index, const QVariant& value) const;
  QVariant NullOf(int index) const;
  void WriteRow(Row& row, bool inserting);
  void BindValue(void* statement, int parameter, int index, const QVariant& value) const;
  QVariant ReadValue(void* statement, int column, int index) const;
  void Scrolled();
  // The rows changed (read again, written, deleted): the views hear of it.
  void RowsChanged();
  // Whether a table the look-ups read has changed its rows since the last look.
  bool LookedUpTablesChanged();
  // One scroll to a row position, with its events; false when there is none.
  bool ScrollTo(int row);
  void MasterChanged();
  bool MatchesAt(const Row& row, const std::vector<int>& fields, const std::vector<QVariant>& values,
                 LocateOptions options) const;
  std::vector<int> ParseFieldList(const std::string& list) const;

  TableSession& session_;
  TableConnection* connection_ = nullptr;
  std::filesystem::path folder_;
  std::string fileName_;
  std::string indexName_;
  std::vector<FieldDef> fields_;
  std::vector<FieldKind> kinds_;
  int dataFieldCount_ = 0;
  std::vector<FieldDef> calculatedDefs_;
  std::vector<LookupDecl> lookupDefs_;
  std::vector<LookupLink> lookups_;
  std::vector<int> sortFields_;
  bool sortCaseInsensitive_ = false;
  bool numbersByValue_ = false;
  std::uint64_t rowsVersion_ = 0;

  Table* master_ = nullptr;
  std::string masterField_, detailField_;
  std::vector<Table*> details_;
  bool filtered_ = false;

  State state_ = State::Inactive;
  std::vector<Row> rows_;
  int current_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  Row buffer_;
  bool modified_ = false;
  Row* evaluating_ = nullptr;  // the row under OnCalcFields or OnFilterRecord
  // Where the session's row journal and the file's data version stood when
  // the rows were last read.
  std::uint64_t readAt_ = 0;
  std::int64_t dataVersion_ = -1;
};

}  // namespace vandrel
