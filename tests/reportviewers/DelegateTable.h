#pragma once

// A delegates table file for the report tests that read a real table: a field
// of each kind the table layer reads back as created (numbers, texts, memo,
// blob), and a row per name (seat by order, a town of its own).
#include <QStringList>
#include <filesystem>

#include "platform/tables/Table.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel::reportviewers::tabletest {

inline TableDef DelegateTableDef() {
  return TableDef{"Delegates.db",
                  {{"Id", FieldType::AutoInc},
                   {"Name", FieldType::String, 20},
                   {"Photo", FieldType::Blob},
                   {"Seat", FieldType::SmallInt},
                   {"Town", FieldType::String, 40},
                   {"Notes", FieldType::Memo},
                   {"Fee", FieldType::Currency},
                   {"Home Town", FieldType::String, 5}},
                  {{"byName", {"Name"}}}};
}

// A fresh folder holding Delegates.db with the rows.
inline std::filesystem::path DelegateTables(const QStringList& names) {
  std::filesystem::path folder = vandrel::test::MakeTables({DelegateTableDef()}, "rgtable");
  TableSession session;
  Table table(session);
  table.SetDatabaseName(folder);
  table.SetTableName("Delegates.db");
  table.Open();
  int seat = 1;
  for (const QString& name : names) {
    table.Append();
    table.SetFieldValue("Name", name);
    table.SetFieldValue("Seat", seat++);
    table.SetFieldValue("Town", QStringLiteral("Town of ") + name);
    table.Post();
  }
  return folder;
}

// Opens folder's Delegates.db.
inline void OpenDelegates(Table& table, const std::filesystem::path& folder) {
  table.SetDatabaseName(folder);
  table.SetTableName("Delegates.db");
  table.Open();
}

}  // namespace vandrel::reportviewers::tabletest
