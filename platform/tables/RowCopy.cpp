/*
 * Copies, rebuilds and rewrites SQLite tables by carrying the rows through memory as RowValues.
 * Each verb holds a connection, reads the rows with one SELECT, prepares their target fields, lets
 * the caller's function alter them, and writes the marked fields inside one WriteScope that rolls
 * back unless committed. All rows of a verb point to one RowShape in the verb's own frame, so a
 * RowValues must not be used after the verb ends, and the shape's lists must be filled before
 * values are looked up by name.
 */
#include "platform/tables/RowCopy.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

#include "platform/os/AsciiCase.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"

namespace vandrel {
namespace fs = std::filesystem;

// The field names of the rows of one transfer: what the source was read
// with, and what the target is written with.
struct RowShape {
  // Both lists run parallel to the values of a row: a position found in source indexes source_,
  // one found in target indexes target_ and written_.
  std::vector<std::string> source;
  std::vector<std::string> target;
};

namespace {

using Stored = RowValues::Stored;

int FindName(const std::vector<std::string>& names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (EqualsAsciiNoCase(names[i], name)) return static_cast<int>(i);
  return -1;
}

Stored ReadStored(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_NULL: return std::monostate{};
    default: {
      // The text is fetched before its length because fetching may convert the value, and the byte
      // count must be that of the converted text. Taking the length explicitly keeps texts with
      // embedded zero bytes whole.
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, column)));
    }
  }
}

void BindStored(sqlite3_stmt* statement, int parameter, const Stored& value) {
  // SQLite numbers parameters from 1, so callers pass their column position plus one.
  // SQLITE_TRANSIENT makes the engine copy the text, so the value need not outlive the call.
  if (auto* i = std::get_if<std::int64_t>(&value))
    sqlite3_bind_int64(statement, parameter, *i);
  else if (auto* d = std::get_if<double>(&value))
    sqlite3_bind_double(statement, parameter, *d);
  else if (auto* s = std::get_if<std::string>(&value))
    sqlite3_bind_text(statement, parameter, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  else
    sqlite3_bind_null(statement, parameter);
}

QVariant ToVariant(const Stored& value) {
  if (auto* i = std::get_if<std::int64_t>(&value)) return QVariant(static_cast<qlonglong>(*i));
  if (auto* d = std::get_if<double>(&value)) return QVariant(*d);
  if (auto* s = std::get_if<std::string>(&value))
    return QVariant(QString::fromUtf8(s->data(), static_cast<qsizetype>(s->size())));
  return {};
}

Stored FromVariant(const QVariant& value) {
  // Tested before the type, because a variant can have a type such as Int and still be null; by
  // type alone it would be stored as 0.
  if (value.isNull() || !value.isValid()) return std::monostate{};
  switch (value.metaType().id()) {
    // A Bool joins the whole numbers, so true is stored as 1 and false as 0.
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::ULongLong: return static_cast<std::int64_t>(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    // Whatever is neither a whole number nor a real is stored as the UTF-8 bytes of its string
    // form.
    default: {
      QByteArray text = value.toString().toUtf8();
      return std::string(text.constData(), static_cast<size_t>(text.size()));
    }
  }
}

// A connection held for one verb, given back when the verb ends.
class HeldConnection {
 public:
  HeldConnection(TableSession& session, const fs::path& file) : session_(session), connection_(session.Acquire(file)) {}
  ~HeldConnection() { session_.Release(connection_); }
  // A copy would release the same connection a second time.
  HeldConnection(const HeldConnection&) = delete;
  HeldConnection& operator=(const HeldConnection&) = delete;
  TableConnection& operator*() const { return connection_; }
  TableConnection* operator->() const { return &connection_; }

 private:
  TableSession& session_;
  TableConnection& connection_;
};

// The writes of one verb: a transaction of its own when none is open on the
// connection, else a savepoint inside the caller's, so that a failure undoes
// this verb's writes and nothing before them.
class WriteScope {
 public:
  // SQLite's autocommit flag is nonzero exactly when no transaction is open. It is read before the
  // BEGIN or SAVEPOINT below changes it, and own_ then picks the matching commit and undo
  // statements.
  explicit WriteScope(TableConnection& connection)
      : connection_(connection), own_(sqlite3_get_autocommit(connection.Handle()) != 0) {
    connection_.Exec(own_ ? "BEGIN IMMEDIATE" : "SAVEPOINT row_transfer");
  }
  ~WriteScope() {
    if (done_) return;
    // Errors are ignored here: after some I/O errors the engine has already
    // rolled back, and the error that ends the verb is already on its way.
    const char* undo = own_ ? "ROLLBACK" : "ROLLBACK TO row_transfer; RELEASE row_transfer";
    // ROLLBACK TO undoes the writes but leaves the savepoint open, so the RELEASE after it is
    // needed to take it off the caller's transaction.
    sqlite3_exec(connection_.Handle(), undo, nullptr, nullptr, nullptr);
  }
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;
  void Commit() {
    // If this throws, done_ stays false and the destructor still undoes the writes.
    connection_.Exec(own_ ? "COMMIT" : "RELEASE row_transfer");
    done_ = true;
  }

 private:
  TableConnection& connection_;
  bool own_;
  bool done_ = false;
};

std::vector<std::string> FieldNames(const TableConnection& connection) {
  std::vector<std::string> names;
  for (const FieldDef& field : connection.Layout().fields) names.push_back(field.name);
  return names;
}

// Puts a CREATE statement into the schema the connection serves its table
// under (a joined file's schema; nothing for the connection's own file).
std::string InSchema(const TableConnection& connection, const std::string& statement) {
  const std::string& qualified = connection.QualifiedName();
  // Looks for the quote, dot, quote between schema and table. In "joined1"."rows" it is found at
  // position 8, so the first 10 characters, "joined1". with its dot, become the schema prefix.
  size_t dot = qualified.rfind("\".\"");
  if (dot == std::string::npos) return statement;
  std::string schema = qualified.substr(0, dot + 2);  // "\"joined1\"."
  for (const char* head : {"CREATE TABLE ", "CREATE UNIQUE INDEX ", "CREATE INDEX "}) {
    std::string_view prefix = head;
    // The schema goes right after the head: CREATE TABLE rows becomes CREATE TABLE "joined1".rows.
    // For an index SQLite wants the schema before the index name, not before the table it is on,
    // so the same insertion serves both.
    if (statement.size() > prefix.size() && StartsWithAsciiNoCase(statement, prefix))
      return statement.substr(0, prefix.size()) + schema + statement.substr(prefix.size());
  }
  return statement;
}

}  // namespace

// The steps the verbs share.
struct RowTransfer {
  // Every row of a table with the named fields, in row-identity order.
  static std::vector<RowValues> Read(TableConnection& connection, const RowShape& shape) {
    // The row's identity takes result column 0, which moves every named field up by one: field i
    // is read from column i + 1.
    std::string sql = "SELECT rowid";
    for (const std::string& name : shape.source) sql += ", " + QuotedSqlName(name);
    sql += " FROM " + connection.QualifiedName() + " ORDER BY rowid";
    sqlite3_stmt* statement = connection.Prepare(sql);
    std::vector<RowValues> rows;
    const int count = static_cast<int>(shape.source.size());
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      RowValues row;
      row.shape_ = &shape;
      row.sourceIdentity_ = sqlite3_column_int64(statement, 0);
      row.source_.reserve(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) row.source_.push_back(ReadStored(statement, i + 1));
      rows.push_back(std::move(row));
    }
    sqlite3_reset(statement);
    // The loop ends on completion and on errors alike; without this check a read that broke off
    // would pass for a shorter table, and a rebuild would lose the remaining rows.
    if (rc != SQLITE_DONE) connection.FailWithEngine("cannot read the rows");
    return rows;
  }

  // The rows in the order of a named index, as a cursor over the table sees
  // them; left as they are when the table has no such index.
  static void OrderByIndex(TableSession& session, TableConnection& connection, const std::string& index,
                           std::vector<RowValues>& rows) {
    // Both an empty name and an unknown index leave the row-identity order made by Read.
    if (index.empty() || !connection.FindIndex(index)) return;
    Table cursor(session);
    cursor.SetDatabaseName(connection.File().parent_path());
    cursor.SetTableName(connection.File().filename().string());
    cursor.SetIndexName(index);
    cursor.Open();
    std::unordered_map<std::int64_t, size_t> rank;
    rank.reserve(rows.size());
    // Each row's rank is its place in the cursor's walk: bookmarks 7, 3, 9 get ranks 0, 1, 2, so
    // rows read as 3, 7, 9 are sorted to 7, 3, 9. The bookmarks serve as row identities here.
    for (cursor.First(); !cursor.Eof(); cursor.Next()) rank.emplace(cursor.GetBookmark(), rank.size());
    cursor.Close();
    std::stable_sort(rows.begin(), rows.end(), [&rank](const RowValues& a, const RowValues& b) {
      return rank[a.sourceIdentity_] < rank[b.sourceIdentity_];
    });
  }

  // Fills each row's target from its source by field name, leaving out the
  // target's auto-increment field.
  static void MatchFields(const TableConnection& target, std::vector<RowValues>& rows) {
    const std::vector<FieldDef>& fields = target.Layout().fields;
    // For each target field, the position of its source field, or -1 for none. With source fields
    // Id, Name, Old and target fields Id (auto-increment), Name, New this becomes -1, 1, -1: only
    // Name is copied, while Id and New stay out of the INSERT unless the caller sets them.
    std::vector<int> from(fields.size(), -1);
    const RowShape* shape = rows.empty() ? nullptr : rows.front().shape_;
    for (size_t i = 0; i < fields.size() && shape; ++i)
      if (fields[i].type != FieldType::AutoInc) from[i] = FindName(shape->source, fields[i].name);
    for (RowValues& row : rows) {
      // Sized for every target field even where nothing matches, because Set and Target index
      // these vectors without a further check.
      row.target_.assign(fields.size(), std::monostate{});
      row.written_.assign(fields.size(), false);
      for (size_t i = 0; i < fields.size(); ++i) {
        if (from[i] < 0) continue;
        row.target_[i] = row.source_[static_cast<size_t>(from[i])];
        row.written_[i] = true;
      }
    }
  }

  static std::vector<CopiedIdentity> Insert(TableConnection& target, std::vector<RowValues>& rows,
                                            const RowCopyOptions& options) {
    // Points into rows, so that vector must not grow or shrink until the inserts are done.
    std::vector<RowValues*> kept;
    kept.reserve(rows.size());
    for (RowValues& row : rows)
      if (!options.adjust || options.adjust(row)) kept.push_back(&row);
    // Sorting comes after adjust has seen all rows, so writeBefore can compare target values that
    // adjust has set. The order decides how an auto-increment field is numbered.
    if (options.writeBefore)
      std::stable_sort(kept.begin(), kept.end(),
                       [&options](const RowValues* a, const RowValues* b) { return options.writeBefore(*a, *b); });
    std::vector<CopiedIdentity> identities;
    identities.reserve(kept.size());
    static const std::vector<std::string> kNoNames;
    const std::vector<std::string>& names = kept.empty() ? kNoNames : kept.front()->shape_->target;
    std::vector<size_t> columns, preparedFor;
    sqlite3_stmt* statement = nullptr;
    for (RowValues* row : kept) {
      WrittenColumns(*row, columns);
      // Rows mostly write the same fields: one statement serves a run of them.
      if (!statement || columns != preparedFor) {
        std::string sql = "INSERT INTO " + target.QualifiedName();
        // SQL has no INSERT with an empty column list, so a row with no written field takes this
        // form and the table's defaults.
        if (columns.empty()) {
          sql += " DEFAULT VALUES";
        } else {
          std::string marks;
          // Columns 1 and 2 of Id, Name, New give (Name, New) VALUES (?, ?), the names being
          // quoted as well.
          for (size_t k = 0; k < columns.size(); ++k) {
            sql += (k ? ", " : " (") + QuotedSqlName(names[columns[k]]);
            marks += k ? ", ?" : "?";
          }
          sql += ") VALUES (" + marks + ")";
        }
        statement = target.Prepare(sql);
        preparedFor = columns;
      }
      for (size_t k = 0; k < columns.size(); ++k)
        BindStored(statement, static_cast<int>(k) + 1, row->target_[columns[k]]);
      target.StepToDone(statement);
      // The engine remembers only the latest insert on the connection, so the new identity is read
      // before the next row is written. The result is in writing order and lacks the rows adjust
      // left out.
      identities.push_back({row->sourceIdentity_, sqlite3_last_insert_rowid(target.Handle())});
    }
    return identities;
  }

  static void WrittenColumns(const RowValues& row, std::vector<size_t>& columns) {
    columns.clear();
    for (size_t i = 0; i < row.written_.size(); ++i)
      if (row.written_[i]) columns.push_back(i);
  }

  // Writes the fields a change set back into each row.
  static void Update(TableConnection& table, std::vector<RowValues>& rows,
                     const std::function<bool(RowValues&)>& change) {
    std::vector<size_t> columns, preparedFor;
    sqlite3_stmt* statement = nullptr;
    for (RowValues& row : rows) {
      // Called between the writes of earlier rows, but all rows were read beforehand, so Source
      // still gives the values from before the verb's own changes.
      if (!change(row)) continue;
      WrittenColumns(row, columns);
      if (columns.empty()) continue;
      // Rows mostly write the same fields: one statement serves a run of them.
      if (!statement || columns != preparedFor) {
        std::string sql;
        for (size_t k = 0; k < columns.size(); ++k)
          sql += (k ? ", " : "") + QuotedSqlName(row.shape_->target[columns[k]]) + " = ?";
        statement = table.Prepare("UPDATE " + table.QualifiedName() + " SET " + sql + " WHERE rowid = ?");
        preparedFor = columns;
      }
      for (size_t k = 0; k < columns.size(); ++k)
        BindStored(statement, static_cast<int>(k) + 1, row.target_[columns[k]]);
      // The identity's parameter follows those of the fields: with two fields written they are 1
      // and 2, and the identity is 3.
      sqlite3_bind_int64(statement, static_cast<int>(columns.size()) + 1, row.sourceIdentity_);
      table.StepToDone(statement);
    }
  }

  // Gives each row a target of full size with nothing marked as written. Target therefore answers
  // null until Set is called, and Update writes just the fields that were set.
  static void StartUpdate(std::vector<RowValues>& rows) {
    for (RowValues& row : rows) {
      row.target_ = row.source_;
      row.written_.assign(row.source_.size(), false);
    }
  }
};

QVariant RowValues::Source(std::string_view field) const {
  int at = FindName(shape_->source, field);
  return at < 0 ? QVariant() : ToVariant(source_[static_cast<size_t>(at)]);
}

QVariant RowValues::Target(std::string_view field) const {
  int at = FindName(shape_->target, field);
  // A field not marked as written reads as null even when target_ holds a value for it, as it does
  // after StartUpdate.
  if (at < 0 || !written_[static_cast<size_t>(at)]) return {};
  return ToVariant(target_[static_cast<size_t>(at)]);
}

void RowValues::Set(std::string_view field, const QVariant& value) {
  int at = FindName(shape_->target, field);
  if (at < 0) throw DatabaseError("Field '" + std::string(field) + "' not found in the table written");
  target_[static_cast<size_t>(at)] = FromVariant(value);
  // The mark is what brings the field into the INSERT or UPDATE. This also holds for an
  // auto-increment field, which MatchFields leaves out: setting it writes the given number.
  written_[static_cast<size_t>(at)] = true;
}

std::vector<CopiedIdentity> CopyRows(TableSession& session, const fs::path& from, const fs::path& to,
                                     const RowCopyOptions& options) {
  RowShape shape;
  std::vector<RowValues> rows;
  {
    // The block gives the source connection back before the target is acquired; from then on the
    // rows live in memory alone.
    HeldConnection source(session, from);
    shape.source = FieldNames(*source);
    rows = RowTransfer::Read(*source, shape);
    RowTransfer::OrderByIndex(session, *source, options.sourceIndex, rows);
  }
  HeldConnection target(session, to);
  shape.target = FieldNames(*target);
  RowTransfer::MatchFields(*target, rows);
  // Declared after the connection, so that on an exception the rollback runs first, while the
  // connection is still held.
  WriteScope scope(*target);
  std::vector<CopiedIdentity> identities = RowTransfer::Insert(*target, rows, options);
  scope.Commit();
  return identities;
}

std::vector<CopiedIdentity> RebuildTable(TableSession& session, const fs::path& file, const TableTemplate& layout,
                                         const RowCopyOptions& options) {
  HeldConnection table(session, file);
  // The write begins before the read: BEGIN IMMEDIATE takes the write lock at once, so no other
  // connection can change rows between reading them and dropping the table.
  WriteScope scope(*table);
  RowShape shape;
  shape.source = FieldNames(*table);
  std::vector<RowValues> rows = RowTransfer::Read(*table, shape);
  RowTransfer::OrderByIndex(session, *table, options.sourceIndex, rows);
  // Cached statements would hold the old table open.
  table->ReloadLayout();
  // SQLite drops the table's indexes with it, and the template's statements have to create them
  // anew. Until the inserts are done the rows exist only in memory, and a failure brings the old
  // table back through the scope's rollback.
  table->Exec("DROP TABLE " + table->QualifiedName());
  for (const std::string& statement : layout.Statements()) table->Exec(InSchema(*table, statement));
  // The target's field names and types must come from the table just created, not from the layout
  // of the dropped one.
  table->ReloadLayout();
  shape.target = FieldNames(*table);
  RowTransfer::MatchFields(*table, rows);
  std::vector<CopiedIdentity> identities = RowTransfer::Insert(*table, rows, options);
  scope.Commit();
  return identities;
}

void UpdateRows(TableSession& session, const fs::path& file, const std::vector<std::string>& fields,
                const std::function<bool(RowValues&)>& change) {
  HeldConnection table(session, file);
  RowShape shape;
  const std::vector<std::string> names = FieldNames(*table);
  for (const std::string& field : fields) {
    int at = FindName(names, field);
    if (at < 0) table->Fail("field '" + field + "' not found");
    // Takes the table's own spelling of the name, whatever case the caller used. An unknown field
    // ends the verb before any transaction is begun.
    shape.source.push_back(names[static_cast<size_t>(at)]);
  }
  // With equal lists one position means the same field in source_ and target_, which StartUpdate
  // relies on when it copies one to the other.
  shape.target = shape.source;
  WriteScope scope(*table);
  std::vector<RowValues> rows = RowTransfer::Read(*table, shape);
  RowTransfer::StartUpdate(rows);
  RowTransfer::Update(*table, rows, change);
  scope.Commit();
}

}  // namespace vandrel
