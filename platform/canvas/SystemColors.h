#pragma once

// The classic system colours, one fixed table.

#include <cstdint>

namespace vandrel {

// A colour as the program stores it: 0x00BBGGRR for a plain colour, or
// 0xFF0000nn for the system colour with index nn.
using Color = std::uint32_t;

// The "no colour" value: a line drawn in it is left out.
constexpr Color kColorNone = 0x1FFFFFFF;

// Indexes of the system colours (the low byte of a system colour value).
namespace syscolor {
constexpr int kScrollBar = 0, kBackground = 1, kActiveCaption = 2, kInactiveCaption = 3, kMenu = 4, kWindow = 5,
              kWindowFrame = 6, kMenuText = 7, kWindowText = 8, kCaptionText = 9, kActiveBorder = 10,
              kInactiveBorder = 11, kAppWorkSpace = 12, kHighlight = 13, kHighlightText = 14, kBtnFace = 15,
              kBtnShadow = 16, kGrayText = 17, kBtnText = 18, kInactiveCaptionText = 19, kBtnHighlight = 20,
              k3DDkShadow = 21, k3DLight = 22, kInfoText = 23, kInfoBk = 24, kHotLight = 26,
              kGradientActiveCaption = 27, kGradientInactiveCaption = 28, kMenuHilight = 29, kMenuBar = 30;
constexpr int kCount = 31;
constexpr Color Value(int index) { return 0xFF000000u | static_cast<Color>(index); }
}  // namespace syscolor

// The colour of a system colour index in the fixed classic scheme; the same on
// every machine, whatever the desktop theme. Unknown indexes give black.
Color SystemColorRGB(int index);

// Resolves a system colour to its plain RGB value; any other value comes back
// unchanged.
Color ColorToRGB(Color color);

constexpr int RedOf(Color c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Color c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr Color MakeRGB(int r, int g, int b) {
  return static_cast<Color>(r & 0xFF) | (static_cast<Color>(g & 0xFF) << 8) | (static_cast<Color>(b & 0xFF) << 16);
}

}  // namespace vandrel
