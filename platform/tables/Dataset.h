#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

// What a failure says of the table's file. A file that is not there, or
// whose content cannot be read (not a database, damaged, or a layout that
// is not the table's: no table of its name, an index or a field missing),
// fails again however often it is tried. A sound file that did not take a
// read or write now (a lock another user holds past the wait, a full disk,
// an I/O error of the medium) is Refused: the same work may pass once the
// lock or the disk lets it. Any other failure (too many open files, a
// permission, a constraint) is Other, and may pass or not.
enum class DatabaseFailure { Other, Missing, Damaged, Refused };

// The one error type of the table layer: a message that names the table and
// file where it can, and what the failure says of the file.
class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& what, DatabaseFailure failure = DatabaseFailure::Other)
      : std::runtime_error(what), failure_(failure) {}
  DatabaseFailure Failure() const { return failure_; }

 private:
  DatabaseFailure failure_;
};

// The silent abort: stops an operation (a post, a delete) without a message,
// because its handler has already told the operator.
class DatabaseAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "operation aborted"; }
};

enum class FieldType {
  Unknown,
  String,    // Alpha(n)
  SmallInt,  // Short: 16 bits
  Integer,   // Long Integer: 32 bits
  AutoInc,
  Float,     // Number
  Currency,  // Money
  Boolean,
  Date,
  Time,  // milliseconds since midnight in the table; QTime as a value
  DateTime,
  Memo,
  Blob,
};

struct FieldDef {
  std::string name;
  FieldType type = FieldType::Unknown;
  int size = 0;  // characters for String, else 0
  bool required = false;
};

// A view of a dataset (a grid's model) that follows its changes. Calls
// arrive on the dataset's own thread; none while controls are disabled.
class DatasetObserver {
 public:
  virtual ~DatasetObserver() = default;
  // Rows were added, removed, reordered or re-read.
  virtual void DatasetChanged() = 0;
  // The current row moved or its values changed.
  virtual void CurrentRowChanged() {}
  // The row being edited is about to be posted: a view holding changes not
  // yet written into it writes them now (and may throw to stop the post).
  // Told also while controls are disabled.
  virtual void UpdateRecord() {}
};

// A position a dataset can return to.
using Bookmark = std::int64_t;
constexpr Bookmark kNoBookmark = -1;

// What the readers of a table see of it (the report engine, the grids, the
// expression aggregates): a cursor over rows with typed fields. Values are
// QVariants; a null field is a null QVariant of the field's type (isNull()).
// Field names compare without regard to case.
class Dataset {
 public:
  virtual ~Dataset() = default;

  virtual bool Active() const = 0;
  virtual void First() = 0;
  virtual void Next() = 0;  // on the last row: Eof() becomes true, the row stays current
  virtual void Prior() = 0;
  virtual void Last() = 0;
  virtual bool Eof() const = 0;
  virtual bool Bof() const = 0;
  // Throws DatabaseError when the count cannot be had.
  virtual int RecordCount() const = 0;

  virtual int FieldCount() const = 0;
  virtual const FieldDef& Field(int index) const = 0;
  // -1 when there is no such field.
  virtual int FieldIndex(std::string_view name) const = 0;
  // The current row's value; null QVariant when the dataset is empty.
  virtual QVariant Value(int index) const = 0;
  // The text a grid or a report shows for the current row's value.
  virtual QString DisplayText(int index) const;

  // The positioned moves: each makes one row current with a single scroll
  // however far the row lies, where stepping there would scroll past every
  // row between. GotoBookmark is false when the row is gone, MoveToRow (a
  // 0-based position) when there is no such row; neither moves then.
  virtual Bookmark GetBookmark() const = 0;
  virtual bool GotoBookmark(Bookmark bookmark) = 0;
  virtual bool MoveToRow(int row);

  // While disabled, views of the dataset do not follow its movements; the
  // last EnableControls tells them once that everything may have changed.
  virtual void DisableControls() { ++disabledCount_; }
  virtual void EnableControls();
  bool ControlsDisabled() const { return disabledCount_ > 0; }

  // Random access for views: the position of the current row (0-based, -1
  // when there is none) and any row's values, without moving the cursor.
  // ValueAt's rows are the stored ones, RecordCount of them (a row being
  // edited shows what its edit holds): what a loop over the rows reads.
  virtual int RecNo() const { return -1; }
  virtual QVariant ValueAt(int row, int index) const;
  QString DisplayTextAt(int row, int index) const;
  // A row being added (not yet stored) is shown among the stored ones: its
  // place in ShownValueAt's rows, or -1 when none is being added. The rows
  // shown are then one more than RecordCount, the stored rows from that
  // place on one further down. A view (a grid) reads the rows shown; without
  // a row being added they are ValueAt's.
  virtual int NewRowAt() const { return -1; }
  int ShownRowCount() const { return RecordCount() + (NewRowAt() >= 0 ? 1 : 0); }
  virtual QVariant ShownValueAt(int row, int index) const { return ValueAt(row, index); }
  QString ShownDisplayTextAt(int row, int index) const;
  // The bookmark of the stored row at a position (RecordCount's rows), or
  // kNoBookmark; the cursor does not move.
  virtual Bookmark BookmarkAt(int row) const {
    (void)row;
    return kNoBookmark;
  }
  // The text shown for a value of a field.
  static QString FormatValue(const FieldDef& field, const QVariant& value);

  void AddObserver(DatasetObserver* observer);
  void RemoveObserver(DatasetObserver* observer);

  bool IsEmpty() const { return RecordCount() == 0; }
  // Throws DatabaseError naming the field when it does not exist.
  QVariant FieldByName(std::string_view name) const;
  bool HasField(std::string_view name) const { return FieldIndex(name) >= 0; }

 protected:
  void NotifyDatasetChanged();
  void NotifyCurrentRowChanged();
  void NotifyUpdateRecord();

 private:
  int disabledCount_ = 0;
  bool changedWhileDisabled_ = false;
  std::vector<DatasetObserver*> observers_;
};

// A dataset held in memory: rows of values in insertion order. For tests and
// for reports fed from lists rather than tables.
class MemoryDataset : public Dataset {
 public:
  explicit MemoryDataset(std::vector<FieldDef> fields = {});
  void AddField(FieldDef field);
  // Values in field order; missing trailing values are null.
  void AppendRow(std::vector<QVariant> values);
  void Clear();
  void SetActive(bool active) { active_ = active; }
  // Test seam: RecordCount() throws while set.
  void SetRecordCountFails(bool fails) { countFails_ = fails; }
  int RowIndex() const { return row_; }

  bool Active() const override { return active_; }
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
  int RecNo() const override { return rows_.empty() ? -1 : row_; }
  QVariant ValueAt(int row, int index) const override;

 private:
  std::vector<FieldDef> fields_;
  std::vector<std::vector<QVariant>> rows_;
  bool active_ = true;
  bool countFails_ = false;
  int row_ = 0;
  bool eof_ = true;
  bool bof_ = true;
};

}  // namespace vandrel
