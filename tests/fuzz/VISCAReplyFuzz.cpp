// The VISCA reply parser: any byte stream leaves it in one of its states, and
// every reply it completes is exactly the bytes that ended at that byte, with
// a camera of 1 to 7, a socket of at most 2, at most 17 data bytes and a
// count of 1 to 8; every FF ends a packet.
#include <cstdint>
#include <vector>

#include "camera/VISCAReplyParser.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using vandrel::VISCAReply;

// The bytes of a reply as a camera chain sends it.
std::vector<std::uint8_t> Encode(const VISCAReply& r) {
  const auto y = static_cast<std::uint8_t>((r.camera + 8) << 4);
  const auto s = static_cast<std::uint8_t>(r.socket);
  switch (r.type) {
    case VISCAReply::Type::Ack: return {y, static_cast<std::uint8_t>(0x40 | s), 0xFF};
    case VISCAReply::Type::Completion: return {y, static_cast<std::uint8_t>(0x50 | s), 0xFF};
    case VISCAReply::Type::NetworkChange: return {y, static_cast<std::uint8_t>(0x30 | s), 0xFF};
    case VISCAReply::Type::Error:
      return {y, static_cast<std::uint8_t>(0x60 | s), static_cast<std::uint8_t>(r.code), 0xFF};
    case VISCAReply::Type::Inquiry: {
      std::vector<std::uint8_t> bytes{y, static_cast<std::uint8_t>(0x50 | s)};
      bytes.insert(bytes.end(), r.data.begin(), r.data.begin() + r.length);
      bytes.push_back(0xFF);
      return bytes;
    }
    case VISCAReply::Type::IfClear: return {0x88, 0x01, 0x00, 0x01, 0xFF};
    case VISCAReply::Type::AddressSet: return {0x88, 0x30, static_cast<std::uint8_t>(r.code), 0xFF};
    default: return {};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vandrel::VISCAReplyParser parser;
  VISCAReply reply;
  for (std::size_t i = 0; i < size; ++i) {
    const bool completed = parser.Feed(data[i], reply);
    FUZZ_CHECK(parser.State() >= 0 && parser.State() <= vandrel::VISCAReplyParser::kSkip);
    // An FF always ends a packet, so the next one is read from its start.
    FUZZ_CHECK(data[i] != 0xFF || parser.State() == 0);
    if (!completed) continue;
    if (reply.type == VISCAReply::Type::BadAddress) {
      FUZZ_CHECK(reply.code == data[i]);
      continue;
    }
    if (reply.type == VISCAReply::Type::BadSocket) {
      FUZZ_CHECK(reply.camera >= 1 && reply.camera <= 7 && reply.socket > 2);
      continue;
    }
    if (reply.type != VISCAReply::Type::IfClear && reply.type != VISCAReply::Type::AddressSet) {
      FUZZ_CHECK(reply.camera >= 1 && reply.camera <= 7);
      FUZZ_CHECK(reply.type == VISCAReply::Type::NetworkChange || reply.socket <= 2);
    }
    FUZZ_CHECK(reply.type != VISCAReply::Type::Inquiry || (reply.length >= 1 && reply.length <= 17));
    FUZZ_CHECK(reply.type != VISCAReply::Type::AddressSet || (reply.code >= 1 && reply.code <= 8));
    const std::vector<std::uint8_t> bytes = Encode(reply);
    FUZZ_CHECK(!bytes.empty() && bytes.size() <= i + 1);
    FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(), data + i + 1 - bytes.size()));
  }
  return 0;
}
