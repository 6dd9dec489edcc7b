// The status window's texts without a window: versions, serial numbers,
// channel states and levels in volts with the locale's separator.

#include <gtest/gtest.h>

#include "console/StatusBox.h"

namespace vandrel {
namespace {

// Checks four text helpers by plain calls with fixed inputs and exact expected strings, so a
// change of padding, rounding or separator shows up here.
TEST(TStatusBox, TextsOfVersionsSerialsStatesAndLevels) {
  const struct {
    std::uint16_t version;
    // The number counts hundredths: 206 splits into 2 and 06, and 5 needs the padding zero to give
    // 0.05.
    const char* text;
  } versions[] = {{206, "2.06"}, {5, "0.05"}, {124, "1.24"}, {0, "0.00"}, {1000, "10.00"}};
  for (const auto& v : versions) EXPECT_EQ(UnitVersionText(v.version), v.text) << v.version;

  EXPECT_EQ(SerialNumberText(0), "00000000");
  EXPECT_EQ(SerialNumberText(1234), "00001234");
  // Eight digits is a minimum width: the largest 32-bit value keeps all ten.
  EXPECT_EQ(SerialNumberText(4294967295u), "4294967295");

  EXPECT_EQ(ChannelStateText(false, true), "- - - -");
  // A true second argument overrides the first.
  EXPECT_EQ(ChannelStateText(true, true), "- - - -");
  EXPECT_EQ(ChannelStateText(true, false), "Busy");
  EXPECT_EQ(ChannelStateText(false, false), "Free");

  const NumberFormat point{u'.', u','};
  const NumberFormat comma{u',', u'.'};
  const struct {
    std::uint8_t level;
    const char* pointText;
    // Full scale 255 is 5 volts, rounded to two decimals: 128 * 5 / 255 = 2.5098 gives 2.51, and 1
    // gives 0.0196, so 0.02.
    const char* commaText;
  } levels[] = {{0, "0.00 Volt", "0,00 Volt"},
                {255, "5.00 Volt", "5,00 Volt"},
                {51, "1.00 Volt", "1,00 Volt"},
                {128, "2.51 Volt", "2,51 Volt"},
                {1, "0.02 Volt", "0,02 Volt"}};
  for (const auto& l : levels) {
    EXPECT_EQ(LevelVoltText(l.level, point), l.pointText);
    EXPECT_EQ(LevelVoltText(l.level, comma), l.commaText);
  }
  EXPECT_EQ(LevelVoltText(255), "5.00 Volt");  // the test locale, C.UTF-8
}

}  // namespace
}  // namespace vandrel
