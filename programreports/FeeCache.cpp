/*
 * Loads the fee types and their steps from two tables into one vector, so that reports can look up
 * fees without touching the database. Build reads the types first, because a step is attached to
 * an entry that must already exist, and passes each step's time through FeeStepMinutes to get the
 * minute that fees are chosen by.
 */
#include "programreports/FeeCache.h"

#include <QTime>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "platform/tables/Table.h"

namespace vandrel::reports {

namespace {

constexpr std::int64_t kMsPerDay = 24LL * 60 * 60 * 1000;
constexpr std::int64_t kLastSecondOfDay = 24LL * 60 * 60 - 1;

}  // namespace

std::int32_t FeeStepMinutes(const QVariant& feeTime) {
  if (feeTime.isNull()) return 0;
  std::int64_t ms = 0;
  if (feeTime.metaType().id() == QMetaType::QTime) {
    const QTime time = feeTime.toTime();
    if (!time.isValid()) return 0;
    ms = time.msecsSinceStartOfDay();
  } else {
    bool ok = false;
    // Anything but a QTime is taken as a count of milliseconds; a value that does not convert
    // counts as minute 0.
    ms = feeTime.toLongLong(&ok);
    if (!ok) return 0;
  }
  // The part of the day, as the time's distance from its whole days.
  ms = std::llabs(ms % kMsPerDay);
  // Whole seconds before minutes: no fraction of a day stands between a
  // stored 01:30:00 and minute 90.
  const std::int64_t seconds = std::min((ms + 500) / 1000, kLastSecondOfDay);
  // Rounding can reach 86400 seconds, which the cap holds at 86399: 86,399,700 ms gives minute
  // 1439 instead of 1440.
  return static_cast<std::int32_t>(seconds / 60);
}

bool FeeCache::Build(TableSession& session, const std::filesystem::path& databaseFolder) {
  // Filled apart from entries_ and moved in at the end, so an error halfway through cannot leave
  // types without their steps.
  std::vector<FeeCacheEntry> built;
  try {
    Table types(session);
    types.SetDatabaseName(databaseFolder);
    types.SetTableName("FeeType.db");
    types.SetIndexName("byFeeName");
    types.Open();
    Table fees(session);
    fees.SetDatabaseName(databaseFolder);
    fees.SetTableName("Fee.DB");
    fees.SetIndexName("FeeTypeID");
    fees.Open();

    const int typeID = types.FieldIndex("FeeTypeID");
    const int method = types.FieldIndex("FeeMethod");
    // Holds positions, not pointers, since push_back may move the entries. emplace ignores an id
    // it already has, so a second type with the same id stays in the list without steps.
    std::unordered_map<std::int32_t, size_t> entryOf;
    for (int row = 0; row < types.RecordCount(); ++row) {
      FeeCacheEntry entry;
      entry.FeeTypeID = types.ValueAt(row, typeID).toInt();
      entry.FeeMethod = types.ValueAt(row, method).toString();
      entryOf.emplace(entry.FeeTypeID, built.size());
      built.push_back(std::move(entry));
    }
    // Steps keep Fee.DB's order; each goes to the first type of its id.
    const int stepType = fees.FieldIndex("FeeTypeID");
    const int amount = fees.FieldIndex("FeeAmount");
    const int time = fees.FieldIndex("FeeTime");
    for (int row = 0; row < fees.RecordCount(); ++row) {
      const QVariant type = fees.ValueAt(row, stepType);
      // A null id would convert to 0 and could attach the step to a type numbered 0.
      if (type.isNull()) continue;
      const auto found = entryOf.find(type.toInt());
      if (found == entryOf.end()) continue;
      built[found->second].Steps.push_back(
          {static_cast<float>(fees.ValueAt(row, amount).toDouble()), FeeStepMinutes(fees.ValueAt(row, time))});
    }
  } catch (const DatabaseError& error) {
    lastError_ = error.what();
    return false;
  }
  entries_ = std::move(built);
  lastError_.clear();
  return true;
}

}  // namespace vandrel::reports
