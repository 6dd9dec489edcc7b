#include "console/TickReads.h"

#include "platform/tables/Dataset.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

TickRead ReadOnTick(TickReadHost& host, const std::filesystem::path& file, const std::function<void()>& read) {
  try {
    const ShortLockWaits brief;
    read();
  } catch (const DatabaseError& e) {
    // A file the disk refused is told its own way, once; so is a lock,
    // named in the status bar while it lasts.
    if (host.TableWriteFailed(e.what())) return TickRead::Refused;
    if (e.Failure() != DatabaseFailure::Refused) throw;
    host.TableReadSkipped(file, e.what());
    return TickRead::Skipped;
  }
  host.TableReadTaken(file);
  return TickRead::Done;
}

}  // namespace vandrel
