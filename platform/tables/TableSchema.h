#pragma once

// Table and index definitions (TableDef, IndexDef) and their creation.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tables/Dataset.h"

namespace vandrel {

// A named index of a table: its key fields in order, ties broken by the row
// identity. caseInsensitive compares the text keys without regard to case.
struct IndexDef {
  std::string name;
  std::vector<std::string> fields;
  bool unique = false;
  bool caseInsensitive = false;
};

// The layout of one table file: the file name (its one canonical spelling,
// "SpeakerList.db"), the fields and the named indexes. Inside the file the
// table is named after the file without its extension.
struct TableDef {
  std::string fileName;
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indexes;

  std::string TableName() const;
};

// A name (table, column, index) quoted for SQL, inner quotes doubled.
std::string QuotedSqlName(const std::string& name);

// The table name inside a file: the file name without its extension.
std::string TableNameOfFile(const std::string& fileName);

// The statements that create the table and its indexes in an empty file.
std::vector<std::string> CreateTableStatements(const TableDef& def);

// Creates a new table file in folder. The only place where a table file is
// ever created; refuses to touch an existing file. Throws DatabaseError.
void CreateTableFile(const std::filesystem::path& folder, const TableDef& def);

// The declared storage type of a field ("VARCHAR(32)", "INTEGER", "REAL").
std::string DeclaredType(const FieldDef& field);

}  // namespace vandrel
