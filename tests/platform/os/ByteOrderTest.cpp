#include <gtest/gtest.h>

#include "platform/os/ByteOrder.h"

namespace vandrel {
namespace {

// The most significant byte comes first; the signed reader keeps the sign
// bit; an offset reaching past either end reads as 0 instead of past the
// bytes (a font file cut short must not be read beyond its end).
TEST(ByteOrderTest, ReadsBigEndianWithinTheBytesOnly) {
  const QByteArray bytes("\x12\x34\x56\x78\xFF\xFE", 6);
  struct Case {
    qsizetype at;
    std::uint32_t u32;
    int u16, s16;
  };
  const Case cases[] = {
      {0, 0x12345678u, 0x1234, 0x1234},
      {2, 0x5678FFFEu, 0x5678, 0x5678},
      {4, 0, 0xFFFE, -2},
      {5, 0, 0, 0},
      {6, 0, 0, 0},
      {-1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(BigEndianU32(bytes, c.at), c.u32);
    EXPECT_EQ(BigEndianU16(bytes, c.at), c.u16);
    EXPECT_EQ(BigEndianS16(bytes, c.at), c.s16);
  }
  EXPECT_EQ(BigEndianU32(QByteArray(), 0), 0u);
}

}  // namespace
}  // namespace vandrel
