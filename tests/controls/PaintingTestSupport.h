#pragma once

// The painting tests' shared pieces: pixel maps over the classic colours.

#include <map>
#include <string>
#include <vector>

#include "controls/ScCommon.h"
#include "platform/canvas/EmfRecords.h"
#include "tests/support/canvas/CanvasImages.h"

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

// A text drawn, as the recording canvas wrote it: its reference point.
struct DrawnText {
  int x = 0, y = 0;
  std::string text;
  bool operator==(const DrawnText&) const = default;
};

// The texts a painting draws, in order, read back from its record list.
inline std::vector<DrawnText> RecordedTexts(int w, int h, const Drawing& paint) {
  const std::vector<std::uint8_t> bytes = Record(w, h, paint);
  std::vector<DrawnText> texts;
  emf::Reader reader(bytes);
  while (auto record = reader.Next()) {
    if (record->Type() != emf::kExtTextOutW) continue;
    const auto x = record->I32(36), y = record->I32(40);
    const auto count = record->U32(44), offset = record->U32(48);
    if (!x || !y || !count || !offset) continue;
    std::u16string text;
    for (std::uint32_t i = 0; i < *count; ++i)
      if (auto c = record->U16(*offset + 2 * i)) text += static_cast<char16_t>(*c);
    texts.push_back({*x, *y, emf::Utf16ToUtf8(text)});
  }
  return texts;
}

}  // namespace vandrel::test
