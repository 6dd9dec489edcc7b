#pragma once

// The table layer's bulk verbs CopyRows, RebuildTable, UpdateRows and their RowValues and options.

#include <QVariant>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/tables/TableEngine.h"
#include "platform/tables/TableTemplate.h"

// The verbs serve layout upgrades. Values travel as the table files store
// them, unchanged unless a caller sets them.
namespace vandrel {

struct RowShape;

// One row on its way: the values its source stores, and the values the row
// will be written with. Field names compare without regard to case.
class RowValues {
 public:
  // A value as a table file stores it.
  using Stored = std::variant<std::monostate, std::int64_t, double, std::string>;

  // A source field as stored: whole numbers as qlonglong, reals as double,
  // texts as QString; a null QVariant for a null and for a field the source
  // does not have.
  QVariant Source(std::string_view field) const;
  // The value a target field will be written with, in the same form; null
  // for a field that will not be written.
  QVariant Target(std::string_view field) const;
  // Writes a target field with a value (a null QVariant writes null). Throws
  // DatabaseError when the target has no such field.
  void Set(std::string_view field, const QVariant& value);
  // The source row's identity.
  std::int64_t SourceIdentity() const { return sourceIdentity_; }

 private:
  friend struct RowTransfer;
  const RowShape* shape_ = nullptr;
  std::int64_t sourceIdentity_ = 0;
  std::vector<Stored> source_;
  std::vector<Stored> target_;
  std::vector<bool> written_;  // per target field
};

struct RowCopyOptions {
  // The order the rows are read in: the order of this index of the source,
  // as the source's cursors see it; row-identity order when empty or when the
  // source has no such index.
  std::string sourceIndex;
  // Sees every row once its target holds the source's fields of the same
  // names; may set target fields, and leaves the row out by returning false.
  std::function<bool(RowValues&)> adjust;
  // When given, the rows are written in this order; rows it holds equal keep
  // the order they were read in.
  std::function<bool(const RowValues&, const RowValues&)> writeBefore;
};

// A copied row: its identity in the source and in the target.
struct CopiedIdentity {
  std::int64_t source = 0;
  std::int64_t target = 0;
};

// Copies every row of the table file from into the table file to: each
// target field takes the source field of the same name, and the target's
// auto-increment field numbers the rows anew in the order they are written.
// The writes are one transaction: the copy's own when none is open on the
// target, else a part of the open one that fails as a whole. Both files are
// served by session (joined, when the caller's transaction spans them).
// Throws DatabaseError; the target is then as it was.
std::vector<CopiedIdentity> CopyRows(TableSession& session, const std::filesystem::path& from,
                                     const std::filesystem::path& to, const RowCopyOptions& options = {});

// Replaces the table in file by the empty one of a template and copies its
// rows back as CopyRows does, in one transaction (as above).
std::vector<CopiedIdentity> RebuildTable(TableSession& session, const std::filesystem::path& file,
                                         const TableTemplate& layout, const RowCopyOptions& options = {});

// Changes rows of the table in file in place: change sees every row with the
// named fields read (Source) and sets the fields to write; a row it returns
// false for, or sets nothing in, stays as it is. One transaction (as above).
// Throws DatabaseError naming a field the table does not have.
void UpdateRows(TableSession& session, const std::filesystem::path& file, const std::vector<std::string>& fields,
                const std::function<bool(RowValues&)>& change);

}  // namespace vandrel
