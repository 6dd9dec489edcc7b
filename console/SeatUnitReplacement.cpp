/*
 * Checks a new unit number against the seating rows and, for a replacement, checks it again and
 * writes it to the seat's row. Only the outcome Allowed lets the write go on, and it is then
 * turned into Replaced or the reason for stopping. The check reads by row and field index; the
 * write has to move to the row, so it keeps the position.
 */
#include "console/SeatUnitReplacement.h"

#include "database/DataModule3.h"
#include "platform/tables/RowGuards.h"
#include "platform/tables/ScopedEdit.h"
#include "platform/tables/Table.h"

namespace vandrel {

UnitReplacementResult CheckUnitReplacement(const Dataset& seating, std::int32_t seatNumberID, std::int64_t newUnit) {
  UnitReplacementResult result;
  // The number comes in 64 bits so that 2147483648 is refused here and not cut; the cast to 32
  // bits at the write relies on this.
  if (newUnit < TDM3::FIRST_DELEGATE_UNIT_ID || newUnit > INT32_MAX) {
    result.Outcome = UnitReplacementOutcome::InvalidUnit;
    return result;
  }
  if (!seating.Active()) return result;
  const int idField = seating.FieldIndex("SeatNumberID");
  const int unitField = seating.FieldIndex("DelegateUnitID");
  const int seatField = seating.FieldIndex("SeatNumber");
  if (idField < 0 || unitField < 0) return result;
  const int count = seating.RecordCount();
  for (int row = 0; row < count; ++row) {
    // The seat's own row is passed over, so the unit it already carries does not count as in use.
    if (seating.ValueAt(row, idField).toInt() == seatNumberID) continue;
    if (seating.ValueAt(row, unitField).toLongLong() != newUnit) continue;
    result.Outcome = UnitReplacementOutcome::UnitInUse;
    result.OtherSeat = seatField < 0 ? 0 : seating.ValueAt(row, seatField).toInt();
    return result;
  }
  return result;
}

UnitReplacementResult ReplaceSeatUnit(Table& seating, std::int32_t seatNumberID, std::int32_t oldUnit,
                                      std::int64_t newUnit) {
  UnitReplacementResult result = CheckUnitReplacement(seating, seatNumberID, newUnit);
  if (result.Outcome != UnitReplacementOutcome::Allowed) return result;
  PositionKeeper keep(seating);
  // The fields are read only once Locate has found the row, since they belong to the current row.
  if (!seating.Locate("SeatNumberID", seatNumberID) || seating.FieldByName("DelegateUnitID").toInt() != oldUnit) {
    result.Outcome = UnitReplacementOutcome::SeatNotFound;
    return result;
  }
  try {
    // Declared inside the try, so a failed post leaves the edit's scope before a handler sets the
    // outcome.
    ScopedEdit edit(seating);
    seating.SetFieldValue("DelegateUnitID", static_cast<std::int32_t>(newUnit));
    edit.Commit();
  } catch (const DatabaseError& error) {
    result.Outcome = UnitReplacementOutcome::NotStored;
    result.Error = QString::fromUtf8(error.what());
    return result;
  } catch (const DatabaseAbort&) {
    result.Outcome = UnitReplacementOutcome::NotStored;
    return result;
  }
  result.Outcome = UnitReplacementOutcome::Replaced;
  return result;
}

}  // namespace vandrel
