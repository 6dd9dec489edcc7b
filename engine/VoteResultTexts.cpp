#include "engine/VoteResultTexts.h"

#include "engine/StringTable.h"

namespace vandrel {

QString GetVoteResultText(int result, bool closed) {
  if (closed) return LoadStr(strClosedVote).left(kVoteResultTextMax);
  if (result < 0 || result > 4) return {};
  return LoadStr(strVoteHasNotVoted + result).left(kVoteResultTextMax);
}

}  // namespace vandrel
