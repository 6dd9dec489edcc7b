#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/tables/Table.h"

namespace vandrel {

// Opens the tables in the order given (those already open stay open): either
// every one is open afterwards, or, at the first that cannot open, every table
// of the list is closed again and the error is returned. Nothing when all are
// open. An exception other than a DatabaseError (an aborting open handler)
// passes on, after the same closing.
std::optional<std::string> OpenAllOrNone(const std::vector<Table*>& tables);

}  // namespace vandrel
