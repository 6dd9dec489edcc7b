#pragma once

// The names the engine shares with the files around it, without the engine:
// the run-time tables' files it opens in the data root and the event-log code
// of its own problems.

#include <cstdint>

namespace vandrel {

// The run-time tables as the engine opens them.
inline constexpr const char* kSpeakerListFile = "SpeakerList.db";
inline constexpr const char* kReplyListFile = "ReplyList.db";
inline constexpr const char* kSeatInformationFile = "SeatInformation.DB";

// Event-log code of the engine's own problems.
inline constexpr std::int32_t kEngineLogCode = 3050;

}  // namespace vandrel
