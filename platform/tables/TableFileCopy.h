#pragma once

// CopyTableFile: a table file copied whole, as a snapshot of its rows.

#include <filesystem>

#include "platform/tables/TableEngine.h"

namespace vandrel {

// Writes a copy of the table's file into target (a new file), in one read of
// its rows as they stand; the read waits for another user's lock as long as
// the connection's busy time-out. The copy is no write of the table: the
// disk refusing target lists no refused write of it, and a copy taken does
// not take back a refusal of it met before. Throws DatabaseError naming the
// table, the target and the cause.
void CopyTableFile(TableConnection& table, const std::filesystem::path& target);

}  // namespace vandrel
