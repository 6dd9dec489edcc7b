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

// The least significant byte comes first, at every width, and the writer
// gives back what the reader reads.
TEST(ByteOrderTest, ReadsAndWritesLittleEndian) {
  std::uint8_t bytes[8] = {0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0x00, 0x80};
  EXPECT_EQ(LittleEndianU16(bytes), 0x5678);
  EXPECT_EQ(LittleEndianU16(bytes + 4), 0xFFFE);
  EXPECT_EQ(LittleEndianU32(bytes), 0x12345678u);
  EXPECT_EQ(LittleEndianU64(bytes), 0x8000FFFE12345678ull);
  PutLittleEndianU32(bytes + 2, 0xA1B2C3D4u);
  EXPECT_EQ(LittleEndianU32(bytes + 2), 0xA1B2C3D4u);
  EXPECT_EQ(bytes[2], 0xD4);
  EXPECT_EQ(bytes[1], 0x56);  // the bytes around are left alone
  EXPECT_EQ(bytes[6], 0x00);
}

}  // namespace
}  // namespace vandrel
