#pragma once

// Typed reads of a field of a dataset's current row.

#include <cstdint>
#include <string_view>

#include "platform/tables/Dataset.h"

namespace vandrel {

// The field as an integer; a null field gives 0. Throws DatabaseError as
// FieldByName does.
inline std::int32_t IntOf(const Dataset& dataset, std::string_view field) { return dataset.FieldByName(field).toInt(); }

}  // namespace vandrel
