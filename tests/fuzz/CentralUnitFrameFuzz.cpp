// The central unit's frame receiver: any byte stream gives whole frames or
// none; every frame taken from it, or kept for the next request poll,
// re-encodes to the very bytes it came in as.
#include <string>

#include "engine/commthrd.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vandrel::CentralUnitFrame;
  using vandrel::CentralUnitMessage;
  // Never started: the receiver is driven byte by byte, as the link thread does.
  vandrel::sercomm link(false, nullptr, nullptr, vandrel::sercomm::Threading::Manual);
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (std::size_t i = 0; i < size; ++i) {
    link.ReceiveByte(data[i]);
    while (link.PendingReplies() > 0) {
      CentralUnitMessage message;
      // A request report answers only a request poll: one naming a unit is
      // kept for the next poll (taken here at once), one naming none dropped.
      if (!link.WaitForReply(message, 1, vandrel::CU_REPLY_ANY) && !link.TakeLateRequest(message)) continue;
      FUZZ_CHECK(message.Length <= CentralUnitFrame::kMaxPayload - 1);
      std::uint8_t payload[CentralUnitFrame::kMaxPayload];
      payload[0] = message.Code;
      std::copy(message.Data.begin(), message.Data.begin() + message.Length, payload + 1);
      CentralUnitFrame frame;
      FUZZ_CHECK(CentralUnitFrame::Build(message.Address, payload, message.Length + 1u, frame));
      // The frame just completed ends at this byte.
      FUZZ_CHECK(frame.size <= i + 1);
      FUZZ_CHECK(input.compare(i + 1 - frame.size, frame.size, reinterpret_cast<const char*>(frame.bytes.data()),
                               frame.size) == 0);
    }
  }
  link.TakeError();
  return 0;
}
