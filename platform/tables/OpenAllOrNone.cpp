/*
 * Opens a list of tables in order and, on any exception, closes the whole list, handing back a
 * DatabaseError as its text and rethrowing everything else.
 */
#include "platform/tables/OpenAllOrNone.h"

namespace vandrel {

namespace {
void CloseAll(const std::vector<Table*>& tables) {
  for (Table* table : tables) table->Close();
}
}  // namespace

std::optional<std::string> OpenAllOrNone(const std::vector<Table*>& tables) {
  try {
    for (Table* table : tables)
      if (!table->Active()) table->Open();
  } catch (const DatabaseError& error) {
    CloseAll(tables);
    return std::string(error.what());
  } catch (...) {
    CloseAll(tables);
    throw;
  }
  return std::nullopt;
}

}  // namespace vandrel
