/*
 * Searches the names row by row without moving the cursor, which moves only on a hit.
 */
#include "seating/SeatSearch.h"

#include "platform/tables/Table.h"

namespace vandrel {

std::string FindNextSeatName(Table& seats, const QString& text, bool matchCase, bool withOrdinary) {
  const int count = seats.RecordCount();
  const int start = seats.RecNo();
  // A single seat leaves no other seat to look at.
  if (count <= 1 || start < 0 || text.isEmpty()) return {};
  const QString wanted = matchCase ? text : text.toUpper();
  std::vector<std::string> fields;
  if (withOrdinary) fields.push_back("OrdinaryDelegateNameLookup");
  fields.push_back("DelegateNameLookup");
  // With 5 seats and the cursor on row 3, steps 1 to 4 visit rows 4, 0, 1 and 2.
  for (int step = 1; step < count; ++step) {
    const int row = (start + step) % count;
    for (const std::string& field : fields) {
      const QString name = seats.ValueAt(row, seats.FieldIndex(field)).toString();
      if ((matchCase ? name : name.toUpper()).contains(wanted)) {
        seats.MoveToRow(row);
        return field;
      }
    }
  }
  return {};
}

}  // namespace vandrel
