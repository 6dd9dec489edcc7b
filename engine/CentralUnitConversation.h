#pragma once

// Only one conversation with the central unit at a time. Whoever sends a
// frame and waits for its reply holds this lock across both; the main
// thread's own sequences (start-up query, settings, shut-down) hold it for the
// whole sequence, after deactivating the engine. It is a timed lock so that
// the engine can give up instead of waiting on a main thread that waits on
// the engine.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "engine/commthrd.h"

namespace vandrel {

using ConversationLock = std::recursive_timed_mutex;
extern ConversationLock CentralUnitConversationLock;

// One request and its reply under the conversation lock: SendFrame, then
// WaitForReply for the wanted code. False when the lock could not be had
// within lockBound, or no wanted reply came. whileWaiting: as WaitForReply's.
bool ConverseWithCentralUnit(sercomm& link, std::uint32_t address, const std::uint8_t* payload, std::uint8_t length,
                             CentralUnitMessage& reply, int wantedCode, unsigned timeoutMs = CU_REPLY_TIMEOUT_MS,
                             std::chrono::milliseconds lockBound = std::chrono::milliseconds(2000),
                             const std::function<void()>& whileWaiting = {});

}  // namespace vandrel
