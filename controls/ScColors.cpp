/*
 * Converts colours between RGB and a hue, saturation and luminance form, and derives the shades
 * the styled controls paint with: hot-track fills, gradients and flat frames. System colours can
 * be passed in, since ColorToHueSatLum and MixColors resolve their input through ColorToRGB first.
 * The full-colour flag and the scheme index are worked out on first use and then kept;
 * RefreshScColorScheme reads the scheme again. While ScThemesActive returns false, the fixed
 * scheme table stays out of play and the shades come from system colours.
 */
#include "controls/ScColors.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/os/AsciiCase.h"
#include "platform/os/SettingsStore.h"

namespace vandrel {

namespace {

// Round to nearest, halves to even.
int RoundEven(long double v) { return static_cast<int>(std::nearbyint(v)); }

struct SchemeRow {
  TColor selectionFrame, selectionStart, selectionStop, gradientStart, gradientStop, flatFrame;
};
// The row index is the result of GetWindowsColorScheme, 0 to 2; a new scheme number needs a row
// here, as the readers do not check the index.
constexpr SchemeRow kSchemes[3] = {
    {0x800000, 0xC2EEFF, 0xA0D9FF, 0xFFEFE3, 0xEABB99, 0xBF7F57},
    {0x385D3F, 0xC2EEFF, 0xA0D9FF, 0xEDFFFF, 0x92C7B8, 0x77A17F},
    {0x6F4B4B, 0xC2EEFF, 0xA0D9FF, 0xFFF9F9, 0xD0BCBD, 0xB19F9F},
};

bool ThemedOffice(TScGradientColorStyle style) { return style == gcsMSOffice && ScThemesActive(); }

std::optional<bool>& TrueColorSlot() {
  static std::optional<bool> value;
  return value;
}

std::optional<int>& SchemeSlot() {
  static std::optional<int> value;
  return value;
}

}  // namespace

// Pure red has a maximum of 1 and a minimum of 0, so luminance 0.5 and saturation 1, returned as
// hue 0, saturation 240, luminance 120.
HueSatLum ColorToHueSatLum(TColor color) {
  Color c = ColorToRGB(color);
  long double r = RedOf(c) / 255.0L, g = GreenOf(c) / 255.0L, b = BlueOf(c) / 255.0L;
  long double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  long double l = (mx + mn) / 2, h = 0, s = 0;
  // Greys skip this block: hue and saturation stay 0, and d, which would be 0, is not divided by.
  if (mx != mn) {
    long double d = mx - mn;
    s = l < 0.5L ? d / (mx + mn) : d / (2 - mx - mn);
    if (r == mx) {
      h = (g - b) / d;
    } else if (g == mx) {
      h = (b - r) / d + 2;
    } else {
      h = (r - g) / d + 4;
    }
    h /= 6;
    // Red as the largest channel with more blue than green gives a negative angle: 1, 0, 0.5
    // yields -0.083, wrapped to 0.917 and returned as 220.
    if (h < 0) h += 1;
  }
  return {static_cast<std::uint8_t>(RoundEven(h * 240)), static_cast<std::uint8_t>(RoundEven(s * 240)),
          static_cast<std::uint8_t>(RoundEven(l * 240))};
}

std::uint8_t GetColorHue(TColor color) { return ColorToHueSatLum(color).hue; }

TColor HueSatLumToColor(int hue, int saturation, int luminance) {
  long double L = luminance / 240.0L, S = saturation / 240.0L, H = hue / 239.0L;
  long double v = L < 0.5L ? L * (1 + S) : L + S - L * S;
  // Black leaves here, before the division by v below.
  if (v <= 0) return 0;
  long double m = 2 * L - v;
  int sextant = static_cast<int>(std::trunc(6 * H));
  long double f = 6 * H - sextant;
  long double vsf = v * ((v - m) / v) * f;
  long double mid1 = m + vsf, mid2 = v - vsf;
  long double r, g, b;
  switch (sextant) {
    case 1: r = mid2, g = v, b = m; break;
    case 2: r = m, g = v, b = mid1; break;
    case 3: r = m, g = mid2, b = v; break;
    case 4: r = mid1, g = m, b = v; break;
    case 5: r = v, g = m, b = mid2; break;
    default: r = v, g = mid1, b = m; break;
  }
  // Luminance 255 makes L 1.0625, so channels can exceed 1; the cap brings them back to 255.
  auto channel = [](long double x) { return RoundEven(std::min(x, 1.0L) * 255); };
  return MakeRGB(channel(r), channel(g), channel(b));
}

TColor DarkenColor(TColor color, std::uint8_t amount) {
  HueSatLum hsl = ColorToHueSatLum(color);
  return HueSatLumToColor(hsl.hue, hsl.saturation, std::max(hsl.luminance - amount, 0));
}

TColor LightenColor(TColor color, std::uint8_t amount) {
  HueSatLum hsl = ColorToHueSatLum(color);
  return HueSatLumToColor(hsl.hue, hsl.saturation, std::min(hsl.luminance + amount, 255));
}

// The cap comes before the cast, which would otherwise wrap 300 to 44.
TColor ShiftColorLuminance(TColor color, int amount) {
  if (amount < 0) return DarkenColor(color, static_cast<std::uint8_t>(std::min(-amount, 255)));
  if (amount > 0) return LightenColor(color, static_cast<std::uint8_t>(std::min(amount, 255)));
  return color;
}

// The weight is the share of color1: 255 gives color1, 0 gives color2, and 77 about 30 percent of
// color1.
TColor MixColors(TColor color1, TColor color2, std::uint8_t weight) {
  Color a = ColorToRGB(color1), b = ColorToRGB(color2);
  float x = weight / 255.0f;
  auto mix = [x](int c1, int c2) {
    float v = c1 * x + (1 - x) * c2;
    return static_cast<int>(std::nearbyint(v));
  };
  return MakeRGB(mix(RedOf(a), RedOf(b)), mix(GreenOf(a), GreenOf(b)), mix(BlueOf(a), BlueOf(b)));
}

TColor XorColors(TColor color1, TColor color2) { return (ColorToRGB(color1) ^ ColorToRGB(color2)) & 0xFFFFFF; }

// Both limits are exclusive and saturation is left out: hues 100 and 119 with luminances 90 and
// 149 count as similar, a hue gap of 20 does not.
bool AreColorsSimilar(TColor color1, TColor color2) {
  HueSatLum a = ColorToHueSatLum(color1), b = ColorToHueSatLum(color2);
  return std::abs(a.hue - b.hue) < 20 && std::abs(a.luminance - b.luminance) < 60;
}

// Half a turn of the 240-step hue circle, 30 to 150 or 200 to 80, at full saturation whatever the
// source had.
TColor GetComplementaryColor(TColor color, std::uint8_t luminance) {
  int h = GetColorHue(color);
  h = h < 120 ? h + 120 : h - 120;
  return HueSatLumToColor(h, 240, luminance);
}

Rect CenterRectIn(const Rect& rect, int width, int height) {
  int left = (rect.left + rect.right - width) / 2;
  int top = (rect.top + rect.bottom - height) / 2;
  return {left, top, left + width, top + height};
}

bool IsTrueColorDisplay() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
  return !screen || screen->depth() > 8;  // no palette limit; images are always 32-bit
}

bool ScIsTrueColor() {
  if (!TrueColorSlot()) TrueColorSlot() = IsTrueColorDisplay();
  return *TrueColorSlot();
}

void SetScTrueColorForTesting(bool value) { TrueColorSlot() = value; }

int GetWindowsColorScheme(SettingsStore& store) {
  try {
    if (!store.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager", false)) return 0;
    if (!store.ValueExists("ColorName")) return 0;
    std::string name = store.ReadString("ColorName");
    // Upper-casing first makes the match ignore case; other names fall through to 0.
    name = AsciiUpper(name);
    if (name == "HOMESTEAD") return 1;
    if (name == "METALLIC") return 2;
  } catch (const SettingsError&) {
    // An unreadable value counts as no value: the default scheme.
  }
  return 0;
}

int GetWindowsColorScheme() {
  SettingsStore store;
  return GetWindowsColorScheme(store);
}

int ScColorScheme() {
  if (!SchemeSlot()) SchemeSlot() = GetWindowsColorScheme();
  return *SchemeSlot();
}

void RefreshScColorScheme() { SchemeSlot() = GetWindowsColorScheme(); }

TColor GetThemeElementColor(int) {
  // Without visual themes every element answers the button face.
  return clBtnFace;
}

HotTrackColors GetHotTrackColors(TScGradientColorStyle style) {
  HotTrackColors c;
  if (ThemedOffice(style)) {
    const SchemeRow& row = kSchemes[ScColorScheme()];
    c = {row.selectionFrame, row.selectionStart, row.selectionStop};
  } else {
    TColor mix = MixColors(clHighlight, clWindow, 77);
    c = {clHighlight, LightenColor(mix, 20), mix};
  }
  // Equal ends turn the gradient into a plain fill.
  if (!ScIsTrueColor()) c.start = c.stop;
  return c;
}

GradientColorPair GetGradientColorPair(TScGradientColorStyle style) {
  if (ThemedOffice(style)) {
    const SchemeRow& row = kSchemes[ScColorScheme()];
    return {row.gradientStart, row.gradientStop};
  }
  return {clWindow, DarkenColor(clBtnFace, 10)};
}

TColor GetFlatFrameColor(TScGradientColorStyle style) {
  if (ThemedOffice(style)) return kSchemes[ScColorScheme()].flatFrame;
  return LightenColor(clBtnShadow, 30);
}

BarGradientColors GetBarGradientColors(TScGradientColorStyle style) {
  if (ThemedOffice(style)) {
    const SchemeRow& row = kSchemes[ScColorScheme()];
    // The fields run stop, start, frame, so the gradient's stop comes first and serves again as
    // the frame.
    return {row.gradientStop, row.gradientStart, row.gradientStop};
  }
  return {DarkenColor(clBtnFace, 20), clWindow, DarkenColor(clBtnFace, 40)};
}

}  // namespace vandrel
