#pragma once

// The voting tab's rules below its window: whether vote mode may start, the
// vote time the operator typed, bad readings settled by hand or read again,
// and which rows and order each vote report runs over. They work on
// SeatInformation rows through the dataset they are given.

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "programreports/VoteRowFilter.h"

namespace vandrel {

class Dataset;
class Table;

// Why vote mode may not start (none: it may).
enum class VoteModeRefusal { None, TwoWithOne, CorruptList, NobodyPresent };

// Walks the rows from the first and counts the present voters; a present
// voter on unit 0 stops the walk as a corrupt list (an absent one on unit 0
// is ignored). The reply function 2 refuses before anything is read.
VoteModeRefusal CheckVoteModeStart(Table& seats, std::int32_t replyFunction, std::int32_t& presentVoters);
// The present voters among the seats' rows (TDM3::IsPresentVoter).
std::int32_t CountPresentVoterRows(Table& seats);
// The string id of a refusal's message (0 for none).
int VoteModeRefusalMessage(VoteModeRefusal refusal);

// The status line's word of the present voters whose units have not taken
// vote mode, by seat in the order given: the count and at most the first
// five seats. Empty when every unit has taken it.
QString VoteModeNotTakenText(const std::vector<std::int32_t>& seats);

// A vote time as the operator typed it: hours:minutes:seconds,
// minutes:seconds or seconds.
struct VoteTimeEntry {
  enum Kind { Accepted, Invalid, OutOfRange } kind = Invalid;
  std::int32_t seconds = -1;
};
// engineAccepts: the engine's setter in validate-only mode.
VoteTimeEntry CheckVoteTime(const QString& text, const std::function<bool(std::int32_t)>& engineAccepts);

// Whether an action on a bad reading may touch a row: a vote runs (its
// Cancel is offered), the row is a present voter and its reading failed,
// whether or not a result was entered by hand since (a hand entry may be
// entered again or read again). A row that was read, an absent voter and a
// non-voter keep their readings. The Action button, the grid's menu and each
// of the menu's commands ask this one rule.
bool BadReadingActionAllowed(const Dataset& row, bool voteRunning);

// The current row's failed reading settled by hand: result 0 to 3 with its
// open-vote word, marked updated and entered by hand; the read error stays
// (the row remains faulty but counts as settled). A result outside 0 to 3, or
// a row that fails the rule, is refused (false, nothing written).
bool EnterReadingByHand(Table& row, std::int32_t result, bool voteRunning);
// The current row read again (ReadAgainValues): no result, error, hand mark
// and final sweep's mark cleared, so that the seat is read again even after
// the vote's time, and vote mode sent again to a unit that is not in it. A
// row that fails the rule is refused (false, nothing written).
bool TryReadingAgain(Table& row, bool voteRunning);
// The menu's choice that reads the unit again instead of entering a result.
constexpr std::int32_t kReadAgain = -1;
// The bad reading of the seat settled as the operator chose (a result 0 to
// 3, or kReadAgain), in one write of the seat table: the rows are read again
// inside it, so the rule is asked of the row as the engine last wrote it,
// and no write of the engine's comes between the question and the answer.
// False, nothing written, when the seat is not among the rows or its row
// fails the rule, or once the rows hold the vote's final count (the engine
// ends the vote with them: an entry then would differ from its tally). The
// seat's row is left current.
bool SettleBadReading(Table& rows, std::int32_t seat, std::int32_t choice, bool voteRunning);
// Present voters whose reading failed and was not settled by hand (the rows
// the engine counts as bad readings), walked with the cursor's place kept.
int CountUnsettledBadReadings(Table& rows);

// Which rows and order a vote report runs over: the voting tab's list filter
// and the index.
enum class VoteReportKind { Short, FullByName, FullBySeat };
struct VoteReportRows {
  reports::VoteRowFilter filter = reports::VoteRowFilter::Voters;
  std::string index;
};
// Every report runs over the voters' rows as the vote left them, its print,
// its file and the operator's export alike: a voter gone by the vote's end is
// Absent in his row, so the short result's lists of names need no test of
// presence, which may have changed since the vote ended.
VoteReportRows RowsForVoteReport(VoteReportKind kind);

}  // namespace vandrel
