#pragma once

// Styled-control colours: hue, saturation and luminance, hot-track and gradient colours.

#include <cstdint>

#include "controls/ScCommon.h"

namespace vandrel {

class SettingsStore;

enum TScGradientColorStyle : int { gcsSystem = 0, gcsMSOffice = 1, gcsCustom = 2 };
enum TScVisualStyle : int { vsClassic = 0, vsWinXP = 1, vsGradient = 2 };
enum TScHotTrackColorType : int { htctComplement = 0, htctActual = 1 };

struct HueSatLum {
  std::uint8_t hue = 0, saturation = 0, luminance = 0;  // 0 to 240
};

HueSatLum ColorToHueSatLum(TColor color);
std::uint8_t GetColorHue(TColor color);
// luminance may exceed 240 (up to 255); channels are clamped.
TColor HueSatLumToColor(int hue, int saturation, int luminance);

TColor DarkenColor(TColor color, std::uint8_t amount);
TColor LightenColor(TColor color, std::uint8_t amount);
// 0 gives the colour back unchanged, not even resolved.
TColor ShiftColorLuminance(TColor color, int amount);
TColor MixColors(TColor color1, TColor color2, std::uint8_t weight);
TColor XorColors(TColor color1, TColor color2);
bool AreColorsSimilar(TColor color1, TColor color2);
TColor GetComplementaryColor(TColor color, std::uint8_t luminance);

Rect CenterRectIn(const Rect& rect, int width, int height);

// Visual themes are off on this system: the classic paths are the only ones.
constexpr bool ScThemesActive() { return false; }

// The two library-wide values computed at start: the full-colour flag and the
// colour scheme index. Tests may set the flag.
bool IsTrueColorDisplay();
bool ScIsTrueColor();
void SetScTrueColorForTesting(bool value);
int ScColorScheme();
// Reads the scheme again (as on a theme change).
void RefreshScColorScheme();
// "ColorName" of the theme manager key: 1 "HOMESTEAD", 2 "METALLIC", else 0.
int GetWindowsColorScheme(SettingsStore& store);
int GetWindowsColorScheme();

TColor GetThemeElementColor(int kind);

struct HotTrackColors {
  TColor frame, start, stop;
};
struct GradientColorPair {
  TColor start, stop;
};
struct BarGradientColors {
  TColor stop, start, frame;
};
HotTrackColors GetHotTrackColors(TScGradientColorStyle style);
GradientColorPair GetGradientColorPair(TScGradientColorStyle style);
TColor GetFlatFrameColor(TScGradientColorStyle style);
BarGradientColors GetBarGradientColors(TScGradientColorStyle style);

}  // namespace vandrel
