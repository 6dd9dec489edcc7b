#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
  return RunCommand("sqlite3 -batch '" + file.string() + "' \"" + sql + "\"").output;
}

}  // namespace vandrel::test
