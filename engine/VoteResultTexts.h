#pragma once

#include <QString>

namespace vandrel {

// Each vote word fits the 64-byte buffer the windows and reports keep it in.
inline constexpr int kVoteResultTextMax = 63;

// The word for a vote result (0 has not voted, 1 no, 2 abstain, 3 yes,
// 4 absent), or the closed-vote word when closed is set: the one rule the
// engine, the voting tab, the audience display and the vote reports share. A
// result outside 0..4 has no word (an empty text).
QString GetVoteResultText(int result, bool closed);

}  // namespace vandrel
