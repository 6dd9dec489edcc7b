#pragma once

// The names of a vote's values as the engine stores and reports them: a
// seat's result (SeatInformation's VoteResult), a vote's outcome and the vote
// machine's state. The numbers are stored in tables and sent in notices:
// they never change.

#include <cstdint>

namespace vandrel {

// A seat's vote result; the vote words are strings 50 + result.
inline constexpr std::int32_t VOTE_RESULT_NONE = 0;
inline constexpr std::int32_t VOTE_RESULT_NO = 1;
inline constexpr std::int32_t VOTE_RESULT_ABSTAIN = 2;
inline constexpr std::int32_t VOTE_RESULT_YES = 3;
inline constexpr std::int32_t VOTE_RESULT_ABSENT = 4;

// How a vote ended.
inline constexpr std::int32_t VOTE_OUTCOME_NONE = 0;
inline constexpr std::int32_t VOTE_OUTCOME_DONE = 1;
inline constexpr std::int32_t VOTE_OUTCOME_FAILED = 2;
inline constexpr std::int32_t VOTE_OUTCOME_CANCELLED = 3;

// The vote machine's state.
inline constexpr std::int32_t VOTE_STATE_IDLE = 0;
inline constexpr std::int32_t VOTE_STATE_RESET = 1;
inline constexpr std::int32_t VOTE_STATE_SENDING = 2;
inline constexpr std::int32_t VOTE_STATE_START_READING = 3;
inline constexpr std::int32_t VOTE_STATE_READING = 4;
inline constexpr std::int32_t VOTE_STATE_LEAVING = 5;

}  // namespace vandrel
