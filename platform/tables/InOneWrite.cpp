#include "platform/tables/InOneWrite.h"

#include <memory>

#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

namespace {

// Reads the table again after its write was rolled back, waiting only a
// moment for another user's lock: the write has had the one wait the
// operator's step is given. A read the lock refuses leaves the rows the
// table held; the write's own error is the one told.
void ReadAgainAfterRollback(Table& table) {
  const ShortReadLockWait brief;
  try {
    table.Refresh();
  } catch (const DatabaseError& error) {
    if (error.Failure() != DatabaseFailure::Refused) throw;
  }
}

}  // namespace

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
