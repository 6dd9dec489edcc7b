#pragma once

// EmfToWmf: a metafile record list as a placeable Windows metafile.

#include <cstdint>
#include <optional>
#include <vector>

namespace vandrel {

struct WmfConversion {
  std::vector<std::uint8_t> bytes;  // the placeable metafile
  std::size_t converted = 0;        // records written in the 16-bit form
  std::size_t skipped = 0;          // records the 16-bit form has nothing for
  bool damaged = false;             // the record list stopped at a damaged record
};

// Converts the record list record for record into the 16-bit metafile form
// other programs open as a picture: the placeable header (bounds and units
// per inch from the list's header), objects in the 16-bit object table, texts
// in Windows-1252 ("?" for a character outside it), bitmaps as they are.
// Coordinates are scaled down when the page does not fit 16 bits. A clip
// region becomes rectangle clips (its box less the gaps between its
// rectangles), a transparent copy a mask and a picture copied over each
// other. Every read is checked as the player checks it; a list without a
// valid header gives nothing.
std::optional<WmfConversion> EmfToWmf(const std::vector<std::uint8_t>& emf);

}  // namespace vandrel
