#pragma once

// The vote machine's decision for one seat of a reading pass, from the seat's
// row alone: no table, no line, no lock, so that every combination of the
// row's marks can be tried in a test.

#include <QVariant>

#include <cstdint>
#include <utility>
#include <vector>

namespace vandrel {

// What a NoCastedVoteTreatment setting makes of a unit that answers "not
// voted".
inline constexpr std::int32_t NO_CAST_VOTE_KEPT = 0;
inline constexpr std::int32_t NO_CAST_VOTE_ABSENT = 1;
inline constexpr std::int32_t NO_CAST_VOTE_ABSTAIN = 2;

// A seat's row as a reading pass sees it. The marks are the stored integers,
// compared as the seat table holds them.
struct VoteSeatRow {
  bool Voter = false;    // DoesVote, with a weight that counts
  bool Present = false;  // IsPresent
  std::int32_t VoteResult = 0;
  std::int32_t ReadError = 0;           // VoteResultReadError
  std::int32_t ManuallyEntered = 0;     // VoteResultManuallyEntered
  std::int32_t FinalReadDone = 0;       // VoteResultFinalReadDone
  bool AskedAgainInFinalSweep = false;  // the final sweep asked its spoiled reading once more
  // Its unit took vote mode only after the vote's time, or answered none of
  // the exchanges the passes had with it during the time, and has answered
  // no cast since: its delegate has not had the time to vote, so its "no
  // vote" is no answer.
  bool AwaitingCast = false;
};

enum class VoteSeatAction {
  None,
  Read,               // ask the unit for its vote
  MarkFinalReadDone,  // a reading entered by hand stands for the final sweep's
  MarkAbsent,         // a voter who left: absent, not read
};

struct VoteSeatStep {
  VoteSeatAction Action = VoteSeatAction::None;
  // The last reading spoiled on the line and was not entered by hand.
  bool Spoiled = false;
  // Read: the final sweep asks a spoiled reading again, once (not a seat
  // awaiting its delegate's cast, which it asks at every visit).
  bool AskedAgainNow = false;
};

// Whether a present voter is read on the line: not yet read in the final
// sweep, and its reading not spoiled, or spoiled on the line and not yet asked
// again in the final sweep. A seat awaiting its delegate's cast is read at
// every visit, and a delegate back (his row written Absent since the sweep
// asked it) is asked as any returning delegate.
bool VoteReadingDue(const VoteSeatRow& row, bool finalPhase);

// The step a reading pass takes for the seat.
VoteSeatStep DecideVoteSeat(const VoteSeatRow& row, bool finalPhase);

// Fields of a seat's row and the values a write gives them.
using VoteSeatValues = std::vector<std::pair<const char*, QVariant>>;

// The row of a reading tried again (the operator's Try again): no result, no
// error, no hand entry, and not taken by the final sweep, so that the seat is
// due again whatever phase the vote is in; a unit not in vote mode is sent
// it again first.
VoteSeatValues ReadAgainValues(bool unitInVoteMode);

// The row of a voter who left: Absent, neither entered by hand nor taken by
// the final sweep. A delegate back before the vote's end is read again; a
// reading he had entered by hand is a bad reading again, never an entry of
// "Absent".
VoteSeatValues AbsentValues();

// Whether a present voter's row stands as the vote's final count takes it:
// taken by the final sweep (read, or entered by hand) and no bad reading left
// unsettled. The vote ends once every present voter's row does.
bool VoteSeatCounted(const VoteSeatRow& row);

// The result stored for a valid reading (0 not voted .. 4 absent): "not voted"
// becomes what the treatment says.
std::int32_t CountedVote(std::int32_t reading, std::int32_t noCastTreatment);

}  // namespace vandrel
