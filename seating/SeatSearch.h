#pragma once

// FindNextSeatName: the seating editor's name search over the seats.

#include <QString>
#include <string>

namespace vandrel {

class Table;

// Looks at the seats after the current one, wrapping from the last to the
// first, until it is back at the current seat, which is not looked at: in
// each the ordinary delegate's name first (when withOrdinary), then the
// seated delegate's. A name containing text is a hit: the cursor moves to
// that seat and the field that matched is returned. Without a hit the cursor
// stays and the result is empty. Unless matchCase, both sides are compared
// upper-cased (in the Unicode sense).
std::string FindNextSeatName(Table& seats, const QString& text, bool matchCase, bool withOrdinary);

}  // namespace vandrel
