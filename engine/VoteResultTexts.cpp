/*
 * Finds a vote's word by adding the result to the first word's string number, so those strings
 * must stay consecutive.
 */
#include "engine/VoteResultTexts.h"

#include "engine/StringTable.h"
#include "engine/VoteNames.h"

namespace vandrel {

QString GetVoteResultText(int result, bool closed) {
  if (closed) return LoadStr(strClosedVote).left(kVoteResultTextMax);
  if (result < VOTE_RESULT_NONE || result > VOTE_RESULT_ABSENT) return {};
  return LoadStr(strVoteHasNotVoted + result).left(kVoteResultTextMax);
}

}  // namespace vandrel
