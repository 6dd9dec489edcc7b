#include "engine/VoteSeatStep.h"

#include "engine/VoteNames.h"
#include "engine/VoteResultTexts.h"

namespace vandrel {

bool VoteReadingDue(const VoteSeatRow& row, bool finalPhase) {
  if (row.FinalReadDone != 0) return false;
  if (row.ReadError == 0) return true;
  const bool spoiled = row.ReadError == 1 && row.ManuallyEntered == 0;
  if (!spoiled) return false;
  // The sweep asks a spoiled reading once more, and then leaves it to the
  // operator; not a seat awaiting its delegate's cast, asked at every visit,
  // nor a delegate who left since that ask (his row written Absent): he is
  // asked as any delegate back.
  const bool askedOnce = row.AskedAgainInFinalSweep && row.VoteResult != VOTE_RESULT_ABSENT;
  return row.AwaitingCast || !(finalPhase && askedOnce);
}

VoteSeatStep DecideVoteSeat(const VoteSeatRow& row, bool finalPhase) {
  VoteSeatStep step;
  // A reading spoiled on the line (and not entered by hand) is asked again
  // on the following passes, and once more in the final sweep: a line
  // glitch must not turn a cast vote into a hand entry.
  step.Spoiled = row.ReadError == 1 && row.ManuallyEntered == 0;
  if (!row.Voter) return step;
  if (row.Present && VoteReadingDue(row, finalPhase)) {
    step.Action = VoteSeatAction::Read;
    step.AskedAgainNow = step.Spoiled && finalPhase && !row.AwaitingCast;
  } else if (row.Present && row.ReadError == 1) {
    if (finalPhase && row.ManuallyEntered == 1 && row.FinalReadDone == 0)
      step.Action = VoteSeatAction::MarkFinalReadDone;
  } else if (!row.Present &&
             (row.VoteResult != VOTE_RESULT_ABSENT || row.ManuallyEntered != 0 || row.FinalReadDone != 0)) {
    // Also a row read Absent (the no-cast treatment) in the final sweep: its
    // delegate, back, is read again.
    step.Action = VoteSeatAction::MarkAbsent;
  }
  return step;
}

VoteSeatValues ReadAgainValues(bool unitInVoteMode) {
  VoteSeatValues values = {
      {"VoteResult", VOTE_RESULT_NONE}, {"VoteResultString", GetVoteResultText(VOTE_RESULT_NONE, false)},
      {"VoteResultReadError", 0},       {"VoteResultUpdated", 1},
      {"VoteResultManuallyEntered", 0}, {"VoteResultFinalReadDone", 0}};
  if (!unitInVoteMode) values.emplace_back("VotingSendVoteMode", 1);
  return values;
}

VoteSeatValues AbsentValues() {
  return {{"VoteResult", VOTE_RESULT_ABSENT},
          {"VoteResultString", GetVoteResultText(VOTE_RESULT_ABSENT, false)},
          {"VoteResultManuallyEntered", 0},
          {"VoteResultFinalReadDone", 0}};
}

bool VoteSeatCounted(const VoteSeatRow& row) {
  return row.FinalReadDone == 1 && !(row.ReadError == 1 && row.ManuallyEntered == 0);
}

std::int32_t CountedVote(std::int32_t reading, std::int32_t noCastTreatment) {
  if (reading != VOTE_RESULT_NONE) return reading;
  if (noCastTreatment == NO_CAST_VOTE_ABSENT) return VOTE_RESULT_ABSENT;
  if (noCastTreatment == NO_CAST_VOTE_ABSTAIN) return VOTE_RESULT_ABSTAIN;
  return reading;
}

}  // namespace vandrel
