#include "reports/RgCompress.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "reports/RgStream.h"

namespace vandrel::reports {
namespace {

std::vector<std::uint8_t> Code(const std::vector<std::uint8_t>& input) {
  TRgStream out(std::numeric_limits<std::int32_t>::max());
  {
    TRgCompress coder(out, true);
    for (auto b : input) coder.Compress(b);
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(out.Size()));
  out.SetPosition(0);
  out.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& coded, std::size_t count) {
  TRgStream in(std::numeric_limits<std::int32_t>::max());
  in.WriteBuffer(coded.data(), static_cast<std::int64_t>(coded.size()));
  in.SetPosition(0);
  TRgCompress coder(in, false);
  std::vector<std::uint8_t> out(count);
  for (auto& b : out) coder.Expand(b);
  EXPECT_EQ(in.Position(), in.Size()) << "decoding n values consumes exactly the bytes coding them made";
  return out;
}

TEST(TRgCompress, KnownVectors) {
  // From the initial tree: 0 is the path 0000000 then 1 (bit 0 first in the
  // byte, so the root's bit is the lowest): one byte 0x80, written at once.
  EXPECT_EQ(Code({0}), (std::vector<std::uint8_t>{0x80}));
  // Nothing coded, nothing written (the destructor has no pending bit).
  EXPECT_TRUE(Code({}).empty());
  // 255 takes 9 bits: a second byte with one bit left over.
  EXPECT_EQ(Code({255}).size(), 2u);
  for (int v = 0; v < 255; ++v) EXPECT_EQ(Code({static_cast<std::uint8_t>(v)}).size(), 1u) << v;
}

TEST(TRgCompress, RepeatedValueGetsShorterCodes) {
  const std::vector<std::uint8_t> same(1000, 'A');
  const auto coded = Code(same);
  EXPECT_LT(coded.size(), 400u);
  EXPECT_EQ(Decode(coded, same.size()), same);
}

TEST(TRgCompress, RandomDataRoundTripsAndPagesDecodeApart) {
  std::mt19937 random(7);
  std::vector<std::vector<std::uint8_t>> pages;
  for (int size : {1, 2, 255, 4096, 20000}) {
    std::vector<std::uint8_t> page(static_cast<std::size_t>(size));
    for (auto& b : page) b = static_cast<std::uint8_t>(random() % (size % 2 ? 256 : 7));
    pages.push_back(page);
  }
  // Two coders one after the other in one stream: each page decodes on its own.
  std::vector<std::vector<std::uint8_t>> coded;
  for (const auto& page : pages) coded.push_back(Code(page));
  for (std::size_t i = pages.size(); i-- > 0;) EXPECT_EQ(Decode(coded[i], pages[i].size()), pages[i]) << i;
}

TEST(TRgCompress, ExpandingPastTheDataThrows) {
  const auto coded = Code({1, 2, 3});
  EXPECT_THROW(Decode(coded, 100), EStreamError);
}

}  // namespace
}  // namespace vandrel::reports
