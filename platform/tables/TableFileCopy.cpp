#include "platform/tables/TableFileCopy.h"

#include <sqlite3.h>

#include <string>

#include "platform/tables/TableSchema.h"

namespace vandrel {

void CopyTableFile(TableConnection& table, const std::filesystem::path& target) {
  // Stepped here, not through the connection's StepToDone or its failure:
  // the engine counts a copy as a write, which that bookkeeping would take
  // for a write of the table itself.
  sqlite3_stmt* statement = table.Prepare("VACUUM " + QuotedSqlName(table.Schema()) + " INTO ?");
  sqlite3_bind_text(statement, 1, target.c_str(), -1, SQLITE_TRANSIENT);
  const int rc = sqlite3_step(statement);
  const int code = sqlite3_extended_errcode(table.Handle()) & 0xff;
  const std::string cause = sqlite3_errmsg(table.Handle());
  sqlite3_reset(statement);
  if (rc == SQLITE_DONE) return;
  table.Fail("cannot copy it to " + target.string() + ": " + cause,
             code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? DatabaseFailure::Damaged : DatabaseFailure::Other);
}

}  // namespace vandrel
