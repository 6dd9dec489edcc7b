#include "platform/canvas/SystemColors.h"

namespace vandrel {

namespace {
// The classic "Windows Standard" scheme, as RGB triples by index.
constexpr int kClassic[syscolor::kCount][3] = {
    {212, 208, 200},  // scroll bar
    {58, 110, 165},   // desktop background
    {10, 36, 106},    // active caption
    {128, 128, 128},  // inactive caption
    {212, 208, 200},  // menu
    {255, 255, 255},  // window
    {0, 0, 0},        // window frame
    {0, 0, 0},        // menu text
    {0, 0, 0},        // window text
    {255, 255, 255},  // caption text
    {212, 208, 200},  // active border
    {212, 208, 200},  // inactive border
    {128, 128, 128},  // application work space
    {10, 36, 106},    // highlight
    {255, 255, 255},  // highlight text
    {212, 208, 200},  // button face
    {128, 128, 128},  // button shadow
    {128, 128, 128},  // grey text
    {0, 0, 0},        // button text
    {212, 208, 200},  // inactive caption text
    {255, 255, 255},  // button highlight
    {64, 64, 64},     // 3D dark shadow
    {212, 208, 200},  // 3D light
    {0, 0, 0},        // info text
    {255, 255, 225},  // info background
    {181, 181, 181},  // (unassigned)
    {0, 0, 128},      // hot-tracked item
    {166, 202, 240},  // gradient of the active caption
    {192, 192, 192},  // gradient of the inactive caption
    {10, 36, 106},    // menu highlight
    {212, 208, 200},  // menu bar
};
}  // namespace

Color SystemColorRGB(int index) {
  if (index < 0 || index >= syscolor::kCount) return 0;
  return MakeRGB(kClassic[index][0], kClassic[index][1], kClassic[index][2]);
}

Color ColorToRGB(Color color) {
  if ((color & 0xFF000000u) == 0xFF000000u) return SystemColorRGB(static_cast<int>(color & 0xFF));
  return color;
}

}  // namespace vandrel
