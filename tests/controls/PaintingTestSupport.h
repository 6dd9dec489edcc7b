#pragma once

// The painting tests' shared pieces: pixel maps over the classic colours.

#include <map>
#include <string>
#include <vector>

#include "controls/ScCommon.h"
#include "platform/canvas/EmfRecords.h"
#include "tests/support/canvas/CanvasImages.h"
#include "tests/support/canvas/RecordedTexts.h"

namespace vandrel::test {

using Rows = std::vector<std::string>;

// S shadow (grey 128), H highlight (also white), D 3D dark shadow, F button
// face (also 3D light), K black; anything else is "?" and the background ".".
inline std::map<Color, char> ClassicLegend() {
  return {{ColorToRGB(clBtnShadow), 'S'},
          {ColorToRGB(clBtnHighlight), 'H'},
          {ColorToRGB(cl3DDkShadow), 'D'},
          {ColorToRGB(clBtnFace), 'F'},
          {ColorToRGB(clBlack), 'K'}};
}

// The legend with more colours added (they win over the classic letters).
inline std::map<Color, char> LegendWith(const std::map<Color, char>& more) {
  std::map<Color, char> legend = ClassicLegend();
  for (const auto& [color, letter] : more) legend[ColorToRGB(color)] = letter;
  return legend;
}

// One column of a pixel map, top to bottom.
inline std::string Column(const Rows& rows, size_t x) {
  std::string column;
  for (const std::string& row : rows) column += x < row.size() ? row[x] : ' ';
  return column;
}

// The texts a painting draws, in order, read back from its record list.
inline std::vector<DrawnText> RecordedTexts(int w, int h, const Drawing& paint) {
  return TextRecords(Record(w, h, paint));
}

}  // namespace vandrel::test
