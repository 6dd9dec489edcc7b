#pragma once

// Replacing the delegate unit of one seat by another unit number (a unit
// whose battery failed, or whose vote could not be read): the checks before
// the operator is asked, and the one write to the seat's Seating row.

#include <QString>
#include <cstdint>

namespace vandrel {

class Dataset;
class Table;

enum class UnitReplacementOutcome {
  Allowed,       // the checks passed (nothing written yet)
  Replaced,      // the seat's row carries the new unit
  InvalidUnit,   // the new number is no delegate unit's
  UnitInUse,     // another seat carries the new number: OtherSeat
  SeatNotFound,  // the seat's row is gone, or its unit changed meanwhile
  NotStored,     // the table refused the post: Error (nothing was written)
};

struct UnitReplacementResult {
  UnitReplacementOutcome Outcome = UnitReplacementOutcome::Allowed;
  std::int32_t OtherSeat = 0;  // UnitInUse: that seat's number
  QString Error;               // NotStored: the table's message
};

// What may be refused before asking: a number below the first delegate
// unit's (TDM3::FIRST_DELEGATE_UNIT_ID, 1000) or beyond a
// unit number's range), or one another Seating row already carries (both
// seats would answer to it). Reads the rows by position.
UnitReplacementResult CheckUnitReplacement(const Dataset& seating, std::int32_t seatNumberID, std::int64_t newUnit);

// Writes the new unit into the Seating row of the seat when that row still
// carries the old unit; the table's position is kept and an edit the table
// refuses is cancelled whole. The checks above are made again first.
UnitReplacementResult ReplaceSeatUnit(Table& seating, std::int32_t seatNumberID, std::int32_t oldUnit,
                                      std::int64_t newUnit);

}  // namespace vandrel
