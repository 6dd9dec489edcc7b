#pragma once

// The application palette in the classic system colours.

class QPalette;

namespace vandrel {

// Every palette role from the one fixed table of classic system colours
// (window face, text, highlight, 3D edges, tool tips; grey text when
// disabled), so no widget falls back to the desktop's colours.
QPalette ClassicPalette();

// Makes ClassicPalette the application's palette (a Qt application must
// exist); every window made before or after takes it.
void UseClassicPalette();

}  // namespace vandrel
