#include "engine/VoteSeatStep.h"

#include "engine/VoteNames.h"

namespace vandrel {

bool VoteReadingDue(const VoteSeatRow& row, bool finalPhase) {
  if (row.FinalReadDone != 0) return false;
  if (row.ReadError == 0) return true;
  const bool spoiled = row.ReadError == 1 && row.ManuallyEntered == 0;
  return spoiled && !(finalPhase && row.AskedAgainInFinalSweep);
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
    step.AskedAgainNow = step.Spoiled && finalPhase;
  } else if (row.Present && row.ReadError == 1) {
    if (finalPhase && row.ManuallyEntered == 1 && row.FinalReadDone == 0)
      step.Action = VoteSeatAction::MarkFinalReadDone;
  } else if (!row.Present && row.VoteResult != VOTE_RESULT_ABSENT) {
    step.Action = VoteSeatAction::MarkAbsent;
  }
  return step;
}

std::int32_t CountedVote(std::int32_t reading, std::int32_t noCastTreatment) {
  if (reading != VOTE_RESULT_NONE) return reading;
  if (noCastTreatment == NO_CAST_VOTE_ABSENT) return VOTE_RESULT_ABSENT;
  if (noCastTreatment == NO_CAST_VOTE_ABSTAIN) return VOTE_RESULT_ABSTAIN;
  return reading;
}

}  // namespace vandrel
