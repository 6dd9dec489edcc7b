/*
 * Carries out a request to the central unit and the wait for its reply as one locked exchange.
 */
#include "engine/CentralUnitConversation.h"

namespace vandrel {

ConversationLock CentralUnitConversationLock;

bool ConverseWithCentralUnit(sercomm& link, std::uint32_t address, const std::uint8_t* payload, std::uint8_t length,
                             CentralUnitMessage& reply, int wantedCode, unsigned timeoutMs,
                             std::chrono::milliseconds lockBound, const std::function<void()>& whileWaiting) {
  std::unique_lock<ConversationLock> hold(CentralUnitConversationLock, std::defer_lock);
  // The mutex is recursive, so a thread already holding it passes at once; after a timeout no
  // frame has been sent.
  if (!hold.try_lock_for(lockBound)) return false;
  link.SendFrame(address, payload, length);
  return link.WaitForReply(reply, timeoutMs, wantedCode, whileWaiting);
}

}  // namespace vandrel
