/*
 * Checks the colour arithmetic: conversion between RGB and hue, saturation and luminance on a 0 to
 * 240 scale, and the lighter, darker, mixed and complementary colours built on it. Both
 * conversions are compared with values computed by a generated Python script, whose output is read
 * back in the order the cases were written. Later tests pin exact edge values, the gradient
 * colours with themes off and the scheme read from a settings store. The true-colour switch is
 * global, so the test that changes it sets it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "controls/ScColors.h"
#include "platform/os/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

// Round half to even, and whether the value lies so close to a half that
// either neighbour is a correct rounding.
bool RoundingMatches(int got, double exact) {
  double floorValue = std::floor(exact);
  double frac = exact - floorValue;
  // An exact 2.5 accepts both 2 and 3, because floating-point noise may push the value to either
  // side of the half.
  if (std::fabs(frac - 0.5) < 1e-9) return got == floorValue || got == floorValue + 1;
  // In the default rounding mode nearbyint takes halves to the even neighbour.
  return got == static_cast<int>(std::nearbyint(exact));
}

std::vector<Color> SampleColors() {
  std::vector<Color> colors;
  // The steps of 37 and 29 end at 222 and 232, so white, full green and full blue have to come
  // from the list below. The greys there cover zero saturation.
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 37)
      for (int b = 0; b < 256; b += 29) colors.push_back(MakeRGB(r, g, b));
  for (Color c : {0x0000FFu, 0xFFFFFFu, 0u, 0x808080u, 0x00FF00u, 0xFF0000u, 0x7F7F7Fu, 0x010203u, 0xC8D0D4u})
    colors.push_back(c);
  return colors;
}

// Python's colorsys is the independent oracle for both conversions.
TEST(ScColorsTest, HueSatLumAgreesWithColorsys) {
  std::vector<Color> colors = SampleColors();
  std::ostringstream script;
  script << "import colorsys\n";
  script << "for c in [";
  for (Color c : colors) script << c << ",";
  script << "]:\n";
  // Colours hold red in the low byte and blue in the third. colorsys returns hue, luminance,
  // saturation, and the next line prints them as hue, saturation, luminance to match the reading
  // loop.
  script << "  h, l, s = colorsys.rgb_to_hls((c & 255) / 255.0, ((c >> 8) & 255) / 255.0, ((c >> 16) & 255) / 255.0)\n";
  script << "  print(repr(h * 240), repr(s * 240), repr(l * 240))\n";
  auto file = test::MakeTempFolder("colorsys") / "hsl.py";
  test::WriteFileText(file, script.str());
  auto out = test::RunCommand("python3 " + file.string());
  ASSERT_EQ(out.exitCode, 0) << out.output;
  std::istringstream lines(out.output);
  for (Color c : colors) {
    double h, s, l;
    // Stops at the first missing number, since later values would be compared with the wrong
    // colour.
    ASSERT_TRUE(lines >> h >> s >> l);
    HueSatLum got = ColorToHueSatLum(c);
    // Hue is a circle, so 240 equals 0: an exact 239.7 rounds to 240 and may come back as 0.
    EXPECT_TRUE(RoundingMatches(got.hue, h) || (got.hue == 0 && RoundingMatches(240, h))) << std::hex << c;
    EXPECT_TRUE(RoundingMatches(got.saturation, s)) << std::hex << c;
    EXPECT_TRUE(RoundingMatches(got.luminance, l)) << std::hex << c;
  }
}

TEST(ScColorsTest, HueSatLumToColorAgreesWithColorsys) {
  struct Hsl {
    int h, s, l;
  };
  std::vector<Hsl> cases;
  // Luminances 119 to 121 straddle the middle, where the formula changes branch; 250 and 255 lie
  // beyond the scale and must act as full white.
  for (int h = 0; h <= 240; h += 17)
    for (int s = 0; s <= 240; s += 60)
      for (int l : {0, 1, 30, 119, 120, 121, 200, 239, 240, 250, 255}) cases.push_back({h, s, l});
  std::ostringstream script;
  script << "import colorsys\n";
  script << "for h, s, l in [";
  for (const Hsl& c : cases) script << "(" << c.h << "," << c.s << "," << c.l << "),";
  script << "]:\n";
  // The hue divisor is 239; channels are clamped to 1 before scaling.
  script << "  r, g, b = colorsys.hls_to_rgb((h / 239.0) % 1.0, l / 240.0, s / 240.0)\n";
  // A luminance of 250 gives 250/240, which pushes channels above 1; the clamp brings them back to
  // 255.
  script << "  print(*[repr(min(max(x, 0.0), 1.0) * 255) for x in (r, g, b)])\n";
  auto file = test::MakeTempFolder("colorsys") / "rgb.py";
  test::WriteFileText(file, script.str());
  auto out = test::RunCommand("python3 " + file.string());
  ASSERT_EQ(out.exitCode, 0) << out.output;
  std::istringstream lines(out.output);
  for (const Hsl& c : cases) {
    double r, g, b;
    ASSERT_TRUE(lines >> r >> g >> b);
    Color got = HueSatLumToColor(c.h, c.s, c.l);
    std::string where = std::to_string(c.h) + "," + std::to_string(c.s) + "," + std::to_string(c.l);
    // Within one step: the two formulas meet at the rounding edge.
    EXPECT_NEAR(RedOf(got), r, 0.5 + 1e-6) << where;
    EXPECT_NEAR(GreenOf(got), g, 0.5 + 1e-6) << where;
    EXPECT_NEAR(BlueOf(got), b, 0.5 + 1e-6) << where;
  }
}

TEST(ScColorsTest, ConversionEdges) {
  struct Case {
    // Greys have no hue of their own and report 0. For pure red the luminance is (255 + 0) / 510 *
    // 240 = 120.
    Color color;
    int h, s, l;
  } cases[] = {{0x0000FF, 0, 240, 120}, {0xFFFFFF, 0, 0, 240}, {0x000000, 0, 0, 0}};
  for (const Case& c : cases) {
    HueSatLum got = ColorToHueSatLum(c.color);
    EXPECT_EQ(got.hue, c.h);
    EXPECT_EQ(got.saturation, c.s);
    EXPECT_EQ(got.luminance, c.l);
  }
  // Half luminance without saturation is 127.5, which rounds up to 128, or 0x80.
  EXPECT_EQ(HueSatLumToColor(0, 0, 120), 0x808080u);
  // System colours are resolved first.
  EXPECT_EQ(ColorToHueSatLum(clBtnShadow).luminance, 120);
}

TEST(ScColorsTest, DerivedColoursAtTheirEdges) {
  // The luminance here is 64 / 255 * 240, about 60, so taking away 200 stops at 0 instead of going
  // negative.
  EXPECT_EQ(DarkenColor(0x404040, 200), 0u);                    // more than the luminance: black
  EXPECT_EQ(LightenColor(clBtnShadow, 255), 0xFFFFFFu);         // capped at 255 and clamped: white
  EXPECT_EQ(LightenColor(0x0000FF, 120), 0xFFFFFFu);            // 240 or more: white
  EXPECT_EQ(ShiftColorLuminance(clBtnShadow, 0), clBtnShadow);  // not even resolved
  EXPECT_EQ(ShiftColorLuminance(0x808080, -20), DarkenColor(0x808080, 20));
  EXPECT_EQ(ShiftColorLuminance(0x808080, 20), LightenColor(0x808080, 20));
  EXPECT_EQ(ShiftColorLuminance(0x808080, -300), 0u);
  // Darkening keeps hue and saturation.
  HueSatLum before = ColorToHueSatLum(0x3366CC), after = ColorToHueSatLum(DarkenColor(0x3366CC, 40));
  // The result is stored in 8-bit channels, so converting it back may move hue and saturation by
  // one step.
  EXPECT_NEAR(after.hue, before.hue, 1);
  EXPECT_NEAR(after.saturation, before.saturation, 1);
  EXPECT_EQ(after.luminance, before.luminance - 40);

  // The last argument is the weight of the first colour: 255 gives it alone, 0 gives the second
  // alone.
  EXPECT_EQ(MixColors(0x123456, 0xABCDEF, 255), 0x123456u);
  EXPECT_EQ(MixColors(0x123456, 0xABCDEF, 0), 0xABCDEFu);
  EXPECT_EQ(MixColors(clBtnFace, clWindow, 255), ColorToRGB(clBtnFace));
  EXPECT_EQ(MixColors(0x000000, 0xFFFFFF, 128), 0x7F7F7Fu);  // 255 * (1 - 128/255) = 127
  EXPECT_EQ(XorColors(0xFF00FF, 0x0F0F0F), 0xF00FF0u);

  // Similar: hue difference below 20 and luminance below 60.
  const Color red = MakeRGB(255, 0, 0), hue19 = MakeRGB(255, 120, 0), hue20 = MakeRGB(255, 128, 0);
  // With full red and no blue, hue is 40 * green / 255: 120 gives 18.8 and 128 gives 20.1. These
  // two colours therefore sit on either side of the limit.
  ASSERT_EQ(GetColorHue(hue19), 19);
  ASSERT_EQ(GetColorHue(hue20), 20);
  EXPECT_TRUE(AreColorsSimilar(red, hue19));
  EXPECT_FALSE(AreColorsSimilar(red, hue20));
  EXPECT_TRUE(AreColorsSimilar(red, MakeRGB(255, 60, 60)));     // luminance 148 against 120
  EXPECT_FALSE(AreColorsSimilar(red, MakeRGB(255, 150, 150)));  // luminance 191 against 120
  EXPECT_TRUE(AreColorsSimilar(0x000000, 0x101010));            // saturation is ignored

  // Complement: hue 119 goes to 239, hue 120 to 0.
  Color hue119 = MakeRGB(0, 255, 250), hue120 = MakeRGB(0, 255, 255);
  ASSERT_EQ(GetColorHue(hue119), 119);
  ASSERT_EQ(GetColorHue(hue120), 120);
  // The complement keeps the full saturation of 240 and takes its luminance from the second
  // argument.
  EXPECT_EQ(GetComplementaryColor(hue119, 100), HueSatLumToColor(239, 240, 100));
  EXPECT_EQ(GetComplementaryColor(hue120, 100), HueSatLumToColor(0, 240, 100));

  EXPECT_EQ(CenterRectIn({0, 0, 11, 11}, 4, 4), (Rect{3, 3, 7, 7}));
  // The corner is (left + right - size) / 2, truncated towards zero: (-5 + 0 - 2) / 2 = -3.
  // Halving the spare 3 pixels first and adding them to -5 would give -4.
  EXPECT_EQ(CenterRectIn({-5, -5, 0, 0}, 2, 2), (Rect{-3, -3, -1, -1}));
}

TEST(ScColorsTest, GradientStylesWithThemesOff) {
  SetScTrueColorForTesting(true);
  // With themes off the three styles must agree, so one set of expected values serves them all.
  for (TScGradientColorStyle style : {gcsSystem, gcsMSOffice, gcsCustom}) {
    HotTrackColors hot = GetHotTrackColors(style);
    // 77 of 255 is about 30 percent highlight over the window colour.
    TColor mix = MixColors(clHighlight, clWindow, 77);
    EXPECT_EQ(hot.frame, clHighlight);
    EXPECT_EQ(hot.start, LightenColor(mix, 20));
    EXPECT_EQ(hot.stop, mix);
    EXPECT_EQ(GetGradientColorPair(style).start, clWindow);
    EXPECT_EQ(GetGradientColorPair(style).stop, DarkenColor(clBtnFace, 10));
    EXPECT_EQ(GetFlatFrameColor(style), LightenColor(clBtnShadow, 30));
    BarGradientColors bar = GetBarGradientColors(style);
    EXPECT_EQ(bar.stop, DarkenColor(clBtnFace, 20));
    EXPECT_EQ(bar.start, clWindow);
    EXPECT_EQ(bar.frame, DarkenColor(clBtnFace, 40));
  }
  SetScTrueColorForTesting(false);  // a 256-colour display: start equals stop
  HotTrackColors low = GetHotTrackColors(gcsMSOffice);
  EXPECT_EQ(low.start, low.stop);
  // Restores the global switch for tests that run later in the same process.
  SetScTrueColorForTesting(true);
  // Without themes, element kinds 0 to 8 fall back to the button face.
  for (int kind = 0; kind < 9; ++kind) EXPECT_EQ(GetThemeElementColor(kind), clBtnFace);
}

TEST(ScColorsTest, ColourSchemeFromTheThemeManagerValue) {
  auto folder = test::MakeTempFolder("scheme");
  struct Case {
    const char* value;  // nullptr: no value
    int scheme;
  } cases[] = {{nullptr, 0}, {"HomeStead", 1}, {"METALLIC", 2}, {"NormalColor", 0}};
  int n = 0;
  for (const Case& c : cases) {
    // A separate file per case keeps a value written by one from being read by the next.
    SettingsStore store(folder / ("s" + std::to_string(n++) + ".reg"));
    if (c.value) {
      // Passing true creates the key, which a fresh store does not have yet.
      ASSERT_TRUE(store.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager", true));
      store.WriteString("ColorName", c.value);
    }
    // A missing value and "NormalColor" both give scheme 0.
    EXPECT_EQ(GetWindowsColorScheme(store), c.scheme) << (c.value ? c.value : "(none)");
  }
}

}  // namespace
}  // namespace vandrel
