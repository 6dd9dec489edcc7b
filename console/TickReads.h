#pragma once

// TickReads: a read of a table the main window's tick makes again by itself
// (a view following its table, readings stored once a second). Another
// user's lock that keeps readers out (an exclusive transaction) would hold
// the window for the table's whole wait at every tick, back to back for as
// long as the lock is held: such a read waits only briefly, and refused it is
// skipped, to be made at the next tick, with the status bar naming the table
// meanwhile. The operator's own steps keep their waits.

#include <filesystem>
#include <functional>
#include <string>

namespace vandrel {

// Where a tab tells what became of its tick's reads (RefusedWrites).
class TickReadHost {
 public:
  virtual ~TickReadHost() = default;
  // A write the disk refused: a table's, told once and kept in the status
  // bar until a write of its file is taken (false when the text names no
  // refused table file).
  virtual bool TableWriteFailed(const std::string& text) = 0;
  // A tick's read of file skipped for a lock (text: the table's message),
  // named in the status bar once until the read is taken again.
  virtual void TableReadSkipped(const std::filesystem::path& file, const std::string& text) = 0;
  virtual void TableReadTaken(const std::filesystem::path& file) = 0;
};

// What became of a tick's read.
enum class TickRead {
  Done,     // it ran through
  Skipped,  // another user's lock refused it now: told in the status bar
  Refused,  // the disk refused the file: told once (TableWriteFailed)
};

// Runs read (of file, on the tick) with the short waits for other users'
// locks of reads and of writes (to begin one, and to commit it past another
// user's open read), and tells what became of it as above; any other error
// is thrown.
TickRead ReadOnTick(TickReadHost& host, const std::filesystem::path& file, const std::function<void()>& read);

}  // namespace vandrel
