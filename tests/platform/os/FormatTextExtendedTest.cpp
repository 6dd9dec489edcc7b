/*
 * Checks long double values written with fixed decimals, text read back to numbers, and halves
 * rounded to the even neighbour. Both tables run with a default NumberFormat, which uses a point;
 * single checks after them swap in a decimal comma. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/os/FormatText.h"

namespace vandrel {
namespace {

TEST(FormatTextExtendedTest, FixedTextRoundsHalvesToEvenAtTheDecimals) {
  const NumberFormat point;
  struct Case {
    long double value;
    int decimals;
    const char* text;
  };
  // Ties such as 0.125 and 0.375 are exact in binary, so they test the rule itself: they give 0.12
  // and 0.38, both ending in an even digit. 999999999999999999 needs the long double literal, as a
  // double would round it to 1e18. 1e20 has more digits than the 18 passed below and takes the
  // exponent form.
  const std::vector<Case> cases = {
      {0, 0, "0"},
      {1.5L, 1, "1.5"},
      {1, 1, "1.0"},
      {2.5L, 0, "2"},
      {3.5L, 0, "4"},
      {-2.5L, 0, "-2"},
      {0.125L, 2, "0.12"},
      {0.375L, 2, "0.38"},
      {-0.04L, 1, "0.0"},  // no "-0.0"
      {0.96L, 0, "1"},
      {0.06L, 1, "0.1"},
      {123456789.0L, 3, "123456789.000"},
      {999999999999999999.0L, 0, "999999999999999999"},
      {1e20L, 2, "1.00000000000000000E+20"},
      {65535, 0, "65535"},
      {-7.25L, 3, "-7.250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToFixedText(c.value, c.decimals, 18, point), QString::fromLatin1(c.text));
  }
  EXPECT_EQ(FloatToFixedText(1.5L, 2, 18, NumberFormat{u',', u'.'}), QStringLiteral("1,50"));
  EXPECT_EQ(FloatToFixedText(std::numeric_limits<long double>::quiet_NaN(), 0, 18, point), QStringLiteral("NAN"));
  EXPECT_EQ(FloatToFixedText(-std::numeric_limits<long double>::infinity(), 0, 18, point), QStringLiteral("-INF"));
}

TEST(FormatTextExtendedTest, TextToFloatReadsNumbersAndRefusesTheRest) {
  const NumberFormat point;
  struct Case {
    const char* text;
    bool ok;
    long double value;
  };
  // Digits on one side of the point are enough, but a point alone is refused. Values are compared
  // exactly, so "1.5e-1" must give the same long double as the literal 0.15L.
  const std::vector<Case> cases = {
      {"0", true, 0},      {"  42 ", true, 42}, {"-1.5", true, -1.5L}, {"+3", true, 3},
      {"2.", true, 2},     {".5", true, 0.5L},  {"1E3", true, 1000},   {"1.5e-1", true, 0.15L},
      {"", false, 0},      {"abc", false, 0},   {"1a", false, 0},      {"--1", false, 0},
      {"1.2.3", false, 0}, {"1E", false, 0},    {".", false, 0},       {"1e99999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = TextToFloat(QString::fromLatin1(c.text), point);
    // A mismatch ends the test here, before *v could read an empty optional.
    ASSERT_EQ(v.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*v, c.value);
    }
  }
  const auto comma = TextToFloat(QStringLiteral("1,25"), NumberFormat{u',', u'.'});
  ASSERT_TRUE(comma.has_value());
  EXPECT_EQ(*comma, 1.25L);
}

TEST(FormatTextExtendedTest, RoundHalfEvenLong) {
  EXPECT_EQ(RoundHalfEvenLong(2.5L), 2.0L);
  EXPECT_EQ(RoundHalfEvenLong(3.5L), 4.0L);
  EXPECT_EQ(RoundHalfEvenLong(-2.5L), -2.0L);
  EXPECT_EQ(RoundHalfEvenLong(2.4L), 2.0L);
  EXPECT_EQ(RoundHalfEvenLong(-2.6L), -3.0L);
}

}  // namespace
}  // namespace vandrel
