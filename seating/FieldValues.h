#pragma once

// FieldInt, FieldText: a field of a dataset's current row, as the seating
// windows read it (null reads 0 and empty).

#include <QString>
#include <cstdint>

#include "platform/tables/Dataset.h"

namespace vandrel {

inline std::int32_t FieldInt(const Dataset& table, const char* field) { return table.FieldByName(field).toInt(); }
inline QString FieldText(const Dataset& table, const char* field) { return table.FieldByName(field).toString(); }

}  // namespace vandrel
