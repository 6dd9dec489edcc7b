#include "platform/tables/InOneWrite.h"

#include <memory>

#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

void ReadAgainAfterRollback(Table& table) {
  const ShortReadLockWait brief;
  try {
    table.Refresh();
  } catch (const DatabaseError& error) {
    if (error.Failure() != DatabaseFailure::Refused) throw;
  }
}

void InOneWrite(Table& table, const std::function<void()>& work) {
  // A write refused at its beginning has posted nothing: the table holds
  // what its file holds, and reading it again would wait for the same lock.
  auto transaction = std::make_unique<TableTransaction>(table.Session(), table.FilePath());
  try {
    try {
      work();
    } catch (...) {
      if (table.GetState() != Table::State::Browse) table.Cancel();
      throw;
    }
    transaction->Commit();
  } catch (...) {
    // Read again only once the write is rolled back: inside it the table
    // would read the rows that never reached the file.
    transaction.reset();
    ReadAgainAfterRollback(table);
    throw;
  }
}

}  // namespace vandrel
