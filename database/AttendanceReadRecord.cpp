/*
 * Reads and updates a table that mixes two kinds of rows, told apart by whether FileIdentity is
 * null. BringUpToDate adds fields the table file lacks, Points and LatestLines each pick out their
 * own kind of row, and Write brings both kinds in line with what the caller holds. Write and the
 * two readers must agree on how times and digests are stored as text.
 */
#include "database/AttendanceReadRecord.h"

#include <algorithm>

#include "database/TableDefinitions.h"
#include "platform/os/AsciiCase.h"
#include "platform/tables/ScopedEdit.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"

namespace vandrel::attendanceread {

namespace {

constexpr const char* kIdentityField = "IDNumber";
constexpr const char* kLatestField = "LatestLine";

// Date and time as the line gives them, readable in the table as it is.
QString StoredTime(const QDateTime& time) { return time.toString(Qt::ISODate); }
// Qt::ISODate keeps whole seconds, so a time with milliseconds would not equal its own stored form
// when Write compares them. Text that does not parse gives an invalid time.
QDateTime ReadTime(const QString& text) { return QDateTime::fromString(text, Qt::ISODate); }

bool IsFileRow(const Table& table) { return !table.FieldByName("FileIdentity").isNull(); }

}  // namespace

void BringUpToDate(const std::filesystem::path& file) {
  const TableDef* def = tables::FindTable(tables::kAttendanceReadFile);
  TableSession session("Upgrade");
  TableConnection& connection = session.Acquire(file);
  std::vector<const FieldDef*> lacking;
  for (const FieldDef& field : def->fields) {
    const auto& have = connection.Layout().fields;
    if (std::none_of(have.begin(), have.end(),
                     [&](const FieldDef& f) { return EqualsAsciiNoCase(f.name, field.name); }))
      lacking.push_back(&field);
  }
  // The added fields share one transaction, committed only after the last ALTER has run; a table
  // that lacks nothing is not written.
  if (!lacking.empty()) {
    TableTransaction transaction(connection);
    for (const FieldDef* field : lacking)
      connection.Exec("ALTER TABLE " + connection.QualifiedName() + " ADD " + QuotedSqlName(field->name) + " " +
                      DeclaredType(*field));
    transaction.Commit();
  }
  session.Release(connection);
}

std::vector<AttendanceReadPoint> Points(Table& table) {
  std::vector<AttendanceReadPoint> points;
  const int file = table.FieldIndex("FileIdentity"), offset = table.FieldIndex("ReadThrough"),
            digest = table.FieldIndex("Digest");
  for (int row = 0; row < table.RecordCount(); ++row) {
    if (table.ValueAt(row, file).isNull()) continue;
    // The digest is base-16 text, as Write stores it: 255 is kept as "ff". As text it keeps all 64
    // bits, which a double could not.
    points.push_back({table.ValueAt(row, file).toString().toStdString(),
                      static_cast<std::uint64_t>(table.ValueAt(row, offset).toDouble()),
                      table.ValueAt(row, digest).toString().toULongLong(nullptr, 16)});
  }
  return points;
}

LatestAttendanceLines LatestLines(Table& table) {
  LatestAttendanceLines latest;
  const int identity = table.FieldIndex(kIdentityField), time = table.FieldIndex(kLatestField);
  // A table without the badge fields yields an empty map instead of an error.
  if (identity < 0 || time < 0) return latest;
  for (int row = 0; row < table.RecordCount(); ++row) {
    const QDateTime at = ReadTime(table.ValueAt(row, time).toString());
    if (!table.ValueAt(row, identity).isNull() && at.isValid()) latest[table.ValueAt(row, identity).toLongLong()] = at;
  }
  return latest;
}

void Write(Table& table, const std::vector<AttendanceReadPoint>* points, const LatestAttendanceLines& latest) {
  table.Refresh();
  // A working copy: each badge found in the table is struck off, and what remains at the end needs
  // a new row.
  LatestAttendanceLines missing = latest;
  for (table.First(); !table.Eof();) {
    if (IsFileRow(table)) {
      // A null points leaves the file rows as they are; an empty vector deletes them all and
      // inserts none.
      if (points) {
        table.Delete();  // on to the row after it, or back to the last row
        // No Next after a Delete, or a row would be skipped. When the last row is deleted, the row
        // before it comes up a second time; nothing changes, as its badge has already left
        // missing.
        continue;
      }
    } else if (const auto found = missing.find(table.FieldByName(kIdentityField).toLongLong());
               found != missing.end()) {
      // A row that already holds this time is not posted again.
      if (ReadTime(table.FieldByName(kLatestField).toString()) != found->second) {
        ScopedEdit edit(table);
        table.SetFieldValue(kLatestField, StoredTime(found->second));
        edit.Commit();
      }
      missing.erase(found);
    }
    table.Next();
  }
  if (points) {
    for (const AttendanceReadPoint& point : *points) {
      ScopedEdit row(table, ScopedEdit::Mode::Insert);
      table.SetFieldValue("FileIdentity", QString::fromStdString(point.file));
      table.SetFieldValue("ReadThrough", static_cast<double>(point.offset));  // exact below 2^53 bytes
      table.SetFieldValue("Digest", QString::number(point.digest, 16));
      row.Commit();
    }
  }
  for (const auto& [identity, time] : missing) {
    ScopedEdit row(table, ScopedEdit::Mode::Insert);
    table.SetFieldValue(kIdentityField, static_cast<qlonglong>(identity));
    table.SetFieldValue(kLatestField, StoredTime(time));
    row.Commit();
  }
}

}  // namespace vandrel::attendanceread
