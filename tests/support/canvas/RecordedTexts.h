#pragma once

// The texts of a record list as the recording canvas wrote them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas/EmfRecords.h"

namespace vandrel::test {

// A text drawn: its reference point and its characters.
struct DrawnText {
  int x = 0, y = 0;
  std::string text;
  bool operator==(const DrawnText&) const = default;
};

// The texts of the record list, in order.
inline std::vector<DrawnText> TextRecords(const std::vector<std::uint8_t>& bytes) {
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
