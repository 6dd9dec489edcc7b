/*
 * Checks two free functions: NumericTextToValue, which turns an edit's text into a long double
 * using the given separators, and RoundToInt64, which brings such a value down to 64 bits. Chained
 * together, they must carry every digit of the 64-bit limits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "controls/ScNumericText.h"

namespace vandrel {
namespace {

TEST(ScNumericTextTest, ParsesTheEditsTexts) {
  const NumberFormat dot{u'.', u','};
  struct Case {
    const char* text;
    bool scientific;
    long double expected;
  };
  // The scientific flag changes more than exponents: with it off, "1E3" loses its letter and reads
  // as 13. An opening parenthesis alone does not negate, so "(5" is 5. Malformed numbers such as
  // "1.2.3" give 0.
  const Case cases[] = {
      {"(1,234)", true, -1234},  {"1,234", true, 1234},   {"-5", true, -5},      {"-5", false, -5},
      {"5-", true, 5},           {"5-", false, 0},        {"1-2", false, 0},     {"", true, 0},
      {"   ", true, 0},          {"+7", true, 7},         {"(5", true, 5},       {"1.5E3", true, 1500},
      {"1.5E-3", true, 0.0015L}, {"1E3", false, 13},      {"2e-2", true, 0.02L}, {"abc", true, 0},
      {" 12 345 ", true, 12345}, {"(1.5E2)", true, -150}, {"1.2.3", true, 0},    {"-", true, 0},
      {"()", true, 0},           {"--5", false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumericTextToValue(QString::fromUtf8(c.text), c.scientific, dot), c.expected)
        << c.text << (c.scientific ? " sci" : "");
  }
}

TEST(ScNumericTextTest, UsesThePlatformsDecimalSeparator) {
  const NumberFormat comma{u',', u'.'};
  // With the marks swapped, the '.' is dropped as a thousands mark and the ',' starts the
  // fraction.
  EXPECT_EQ(NumericTextToValue("1.234,5", true, comma), 1234.5L);
  EXPECT_EQ(NumericTextToValue("(2,25)", true, comma), -2.25L);
}

TEST(ScNumericTextTest, SixtyFourBitIntegersRoundTripAndSaturate) {
  const NumberFormat dot{u'.', u','};
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // 2^63 - 1 needs 63 significant bits, so the intermediate value must not pass through a double.
  EXPECT_EQ(RoundToInt64(NumericTextToValue("9,223,372,036,854,775,807", true, dot)), kMax);
  EXPECT_EQ(RoundToInt64(NumericTextToValue("-9223372036854775808", true, dot)), kMin);
  EXPECT_EQ(RoundToInt64(static_cast<long double>(kMax)), kMax);
  EXPECT_EQ(RoundToInt64(static_cast<long double>(kMin)), kMin);
  // Beyond 64 bits: the ends, never an undefined conversion.
  EXPECT_EQ(RoundToInt64(NumericTextToValue("123456789012345678901234567890", true, dot)), kMax);
  EXPECT_EQ(RoundToInt64(NumericTextToValue("(123456789012345678901234567890)", true, dot)), kMin);
  EXPECT_EQ(RoundToInt64(std::numeric_limits<long double>::infinity()), kMax);
  // NaN has no nearer end to saturate to, so it gets a fixed result, 0.
  EXPECT_EQ(RoundToInt64(std::numeric_limits<long double>::quiet_NaN()), 0);
  // Halves to even.
  EXPECT_EQ(RoundToInt64(2.5L), 2);
  EXPECT_EQ(RoundToInt64(3.5L), 4);
  EXPECT_EQ(RoundToInt64(-2.5L), -2);
  EXPECT_EQ(RoundToInt64(3.7L), 4);
}

}  // namespace
}  // namespace vandrel
