#pragma once

// The result table's view of SeatInformation: its rows read without moving
// the cursor, and the update marks the table clears once it has drawn them.

#include <cstddef>
#include <vector>

#include "engine/VoteMachine.h"
#include "platform/tables/Table.h"
#include "seating/VoteResultTable.h"

namespace vandrel {

// Every row of the cursor, in its order (by seat number on the work table).
std::vector<VoteTableRow> ReadVoteTableRows(const Dataset& seatInformation);

// Clears VoteResultUpdated on the rows the table drew (indexes into rows as
// they were drawn) that still hold the result drawn; a row whose result
// changed meanwhile keeps its mark for the next paint. All clears are one
// commit; the cursor keeps its place. Returns the number of rows cleared.
int ClearDrawnUpdateMarks(Table& seatInformation, const std::vector<VoteTableRow>& rows,
                          const std::vector<std::size_t>& drawn);

// The rows the table drew (indexes into rows) as the engine compares them
// before it clears their marks itself.
std::vector<DrawnVoteMark> DrawnVoteMarks(const std::vector<VoteTableRow>& rows, const std::vector<std::size_t>& drawn);

}  // namespace vandrel
