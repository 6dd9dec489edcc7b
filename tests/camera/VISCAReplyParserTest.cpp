// The VISCA reply parser over byte strings: what it makes of each reply, of
// malformed ones and of garbage between them.

#include "camera/VISCAReplyParser.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/camera/FakeCameraPort.h"

namespace vandrel {
namespace {

using test::Hex;

std::string Describe(const VISCAReply& r) {
  switch (r.type) {
    case VISCAReply::Type::Ack: return "ack " + std::to_string(r.camera) + "/" + std::to_string(r.socket);
    case VISCAReply::Type::Completion: return "completion " + std::to_string(r.camera) + "/" + std::to_string(r.socket);
    case VISCAReply::Type::Inquiry:
      return "inquiry " + std::to_string(r.camera) + " " +
             test::HexOf(test::Bytes(r.data.begin(), r.data.begin() + r.length));
    case VISCAReply::Type::Error:
      return "error " + std::to_string(r.camera) + "/" + std::to_string(r.socket) + " " + std::to_string(r.code);
    case VISCAReply::Type::NetworkChange: return "network " + std::to_string(r.camera);
    case VISCAReply::Type::IfClear: return "ifclear";
    case VISCAReply::Type::AddressSet: return "addressset " + std::to_string(r.code);
    case VISCAReply::Type::BadAddress: return "badaddress " + std::to_string(r.code);
    case VISCAReply::Type::BadSocket: return "badsocket " + std::to_string(r.camera) + "/" + std::to_string(r.socket);
  }
  return "?";
}

std::string ParseAll(const std::string& hex) {
  VISCAReplyParser parser;
  std::string out;
  VISCAReply reply;
  for (std::uint8_t b : Hex(hex))
    if (parser.Feed(b, reply)) out += (out.empty() ? "" : "; ") + Describe(reply);
  return out;
}

TEST(VISCAReplyParser, ReadsEachReplyAndSkipsWhatIsMalformed) {
  struct Row {
    const char* bytes;
    const char* replies;
  } const rows[] = {
      {"90 41 FF", "ack 1/1"},
      {"F0 42 FF", "ack 7/2"},
      {"A0 51 FF", "completion 2/1"},
      {"90 50 FF", "completion 1/0"},
      {"90 50 0A 0B 0C 0D FF", "inquiry 1 0A 0B 0C 0D"},
      {"90 60 02 FF", "error 1/0 2"},
      {"90 61 04 FF", "error 1/1 4"},
      {"90 60 41 FF", "error 1/0 65"},
      {"90 60 07 FF 90 41 FF", "ack 1/1"},  // an unknown error code is skipped
      {"90 38 FF", "network 1"},
      {"88 01 00 01 FF", "ifclear"},
      {"88 30 03 FF", "addressset 3"},
      {"88 30 01 FF", "addressset 1"},
      {"88 30 08 FF", "addressset 8"},
      // a count byte outside 01..08 drops the packet; an FF in its place ends
      // it, so the next reply is read as usual
      {"88 30 00 FF 90 41 FF", "ack 1/1"},
      {"88 30 09 FF 90 41 FF", "ack 1/1"},
      {"88 30 0F FF", ""},
      {"88 30 FF 90 41 FF", "ack 1/1"},
      {"88 30 FF 88 30 02 FF", "addressset 2"},
      // a camera address of 0 (80) or below the chain's range
      {"80 41 FF 90 41 FF", "badaddress 128; ack 1/1"},
      {"00 FF 10 41 FF", "badaddress 0; badaddress 16"},
      // sockets above 2 touch nothing
      {"90 43 FF", "badsocket 1/3"},
      {"90 5F FF 90 41 FF", "badsocket 1/15; ack 1/1"},
      {"90 63 04 FF", "badsocket 1/3"},
      // bytes outside a reply and broken replies
      {"01 02 FF 90 41 FF", "ack 1/1"},
      {"90 41 00 FF 90 42 FF", "ack 1/2"},
      {"90 FF 90 41 FF", "ack 1/1"},  // an FF that breaks a reply also ends it
      {"88 02 FF 88 01 00 02 FF 88 01 00 01 FF", "ifclear"},
      {"88 30 02 00 FF 90 41 FF", "ack 1/1"},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseAll(row.bytes), row.replies) << row.bytes;
}

TEST(VISCAReplyParser, AnAnswerOf17DataBytesIsTakenAnd18AreDropped) {
  const std::string seventeen = "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 01 02";
  EXPECT_EQ(ParseAll("B0 50 " + seventeen + " FF"), "inquiry 3 " + seventeen);
  EXPECT_EQ(ParseAll("B0 50 " + seventeen + " 03 FF 90 41 FF"), "ack 1/1");
}

TEST(VISCAReplyParser, AFloodOfGarbageNeverLeavesItOutsideItsStates) {
  VISCAReplyParser parser;
  VISCAReply reply;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245 + 12345;
    parser.Feed(static_cast<std::uint8_t>(seed >> 16), reply);
    ASSERT_GE(parser.State(), 0);
    ASSERT_LE(parser.State(), VISCAReplyParser::kSkip);
  }
  parser.Feed(0xFF, reply);
  EXPECT_EQ(ParseAll("FF 90 41 FF"), "ack 1/1");
}

}  // namespace
}  // namespace vandrel
