#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/TestSupport.h"

namespace vandrel::test {

// A small table with every kind of field the program's tables use.
inline TableDef PersonTable() {
  return TableDef{"Person.db",
                  {{"Id", FieldType::AutoInc},
                   {"Name", FieldType::String, 8, true},
                   {"Score", FieldType::Integer},
                   {"Weight", FieldType::Float},
                   {"Spoken", FieldType::Time},
                   {"Level", FieldType::SmallInt},
                   {"Fee", FieldType::Currency}},
                  {{"byName", {"Name"}},
                   {"byScore", {"Score"}},
                   {"byScoreName", {"Score", "Name"}},
                   {"byNameNoCase", {"Name"}, false, true}}};
}

// A fresh folder holding an empty Person.db.
inline std::filesystem::path PersonFolder() {
  std::filesystem::path folder = MakeTempFolder("tables");
  CreateTableFile(folder, PersonTable());
  return folder;
}

// Empty tables of the given layouts in a fresh folder.
inline std::filesystem::path MakeTables(const std::vector<TableDef>& tables, const std::string& hint) {
  std::filesystem::path folder = MakeTempFolder(hint);
  for (const TableDef& def : tables) CreateTableFile(folder, def);
  return folder;
}

// Opens a cursor on folder's Person.db in the order of index.
inline void OpenPersons(Table& table, const std::filesystem::path& folder, const std::string& index = {}) {
  table.SetDatabaseName(folder);
  table.SetTableName("Person.db");
  table.SetIndexName(index);
  table.Open();
}

inline void AddPerson(Table& table, const QString& name, const QVariant& score) {
  table.Append();
  table.SetFieldValue("Name", name);
  table.SetFieldValue("Score", score);
  table.Post();
}

// The rows as "name:score" in the cursor's order, leaving it on its last row.
inline std::string Walk(Table& table) {
  std::string out;
  for (table.First(); !table.Eof(); table.Next()) {
    if (!out.empty()) out += ' ';
    out +=
        table.FieldByName("Name").toString().toStdString() + ":" +
        (table.FieldByName("Score").isNull() ? std::string("-") : std::to_string(table.FieldByName("Score").toInt()));
  }
  return out;
}

// Runs sqlite3 on a file and returns its output.
inline std::string Sqlite(const std::filesystem::path& file, const std::string& sql) {
  // A busy timeout: the file may be held by the code under test for a moment.
  return RunCommand("sqlite3 -batch -cmd '.timeout 5000' '" + file.string() + "' \"" + sql + "\"").output;
}

// Runs an SQL script on a file from outside the table layer (making tables
// of older layouts, changing rows behind a cursor's back); creates the file
// when missing. A failing script fails the test.
inline void SqlScript(const std::filesystem::path& file, const std::string& script) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  int rc = sqlite3_exec(db, ("PRAGMA journal_mode=DELETE;" + script).c_str(), nullptr, nullptr, &message);
  std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << file << ": " << text;
}

}  // namespace vandrel::test
