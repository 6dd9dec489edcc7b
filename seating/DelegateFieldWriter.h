#pragma once

// WriteDelegateField: one field of many delegates written at once, for the
// whole-hall steps (the roll call's start and cancel, the name-order marks).

#include <QVariant>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vandrel {

class TDM1;

// Writes each delegate's value into field in one transaction, past the data
// module's per-row events, then brings its views up to date once: the
// delegate and seat cursors are re-read, and with seatInformation the
// run-time seat table takes the changed delegates in one write (presence
// reaches the engine). A delegate that no longer exists is skipped, and so
// is one whose value, as the write reads it, onlyWhere (when given) refuses.
void WriteDelegateField(TDM1& dm1, const char* field, const std::vector<std::pair<std::int32_t, QVariant>>& values,
                        bool seatInformation,
                        const std::function<bool(std::int32_t id, const QVariant& current)>& onlyWhere = {});

}  // namespace vandrel
