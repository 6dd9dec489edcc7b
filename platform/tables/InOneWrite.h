#pragma once

#include <functional>

namespace vandrel {

class Table;

// Runs work's edits of table (rows posted through its cursor, one commit
// each when alone) in one write of its file: a commit per row holds the
// main window for a minute with hundreds of rows on a busy disk. All rows
// are written, or none: after a failure the edit in progress is cancelled,
// the write rolled back, the table read again, and the error thrown on.
// Another user's lock is waited for once, by the write: the read after its
// rollback waits for it only a moment, and a write refused at its beginning,
// which posted nothing, reads nothing again.
void InOneWrite(Table& table, const std::function<void()>& work);

// Reads the table again after its write was rolled back, waiting only a
// moment for another user's lock: the write has had the one wait the
// operator's step is given. A read the lock refuses leaves the rows the
// table held; the write's own error is the one to tell.
void ReadAgainAfterRollback(Table& table);

}  // namespace vandrel
