#include "platform/tables/InOneWrite.h"

#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

void InOneWrite(Table& table, const std::function<void()>& work) {
  try {
    TableTransaction transaction(table.Session(), table.FilePath());
    try {
      work();
    } catch (...) {
      if (table.GetState() != Table::State::Browse) table.Cancel();
      throw;
    }
    transaction.Commit();
  } catch (...) {
    // Read again only once the write is rolled back: inside it the table
    // would read the rows that never reached the file.
    table.Refresh();
    throw;
  }
}

}  // namespace vandrel
