#pragma once

// FeeCache: the fee types and their steps in memory, for the attendance and
// fee reports that look them up many times per delegate.

#include <QVariant>
#include <filesystem>
#include <string>
#include <vector>

#include "programreports/ReportHost.h"

namespace vandrel {
class TableSession;
}

namespace vandrel::reports {

// The whole minutes since midnight (0 to 1439) of a fee step's time of day.
// The time is taken to whole seconds first, so a step stored at 01:30:00 is
// minute 90 whatever the arithmetic; whole days are dropped, a time that
// rounds up to the next midnight stays in the day's last minute, a null time
// is minute 0.
std::int32_t FeeStepMinutes(const QVariant& feeTime);

// The fee types of one delegate database (FeeType.db in its byFeeName order),
// each with its steps (Fee.DB in its FeeTypeID order).
class FeeCache {
 public:
  // Reads both tables of the database folder through the session, with
  // cursors of its own (the data module's cursors stay where they are). On
  // a table that cannot be read the cache keeps what it held and the error
  // is in LastError; false then.
  bool Build(TableSession& session, const std::filesystem::path& databaseFolder);
  void Clear() { entries_.clear(); }

  const std::vector<FeeCacheEntry>& Entries() const { return entries_; }
  const std::string& LastError() const { return lastError_; }

 private:
  std::vector<FeeCacheEntry> entries_;
  std::string lastError_;
};

}  // namespace vandrel::reports
