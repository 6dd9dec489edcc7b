/*
 * Encodes bytes in one pass, four at a time, each group read as a big-endian number and written in
 * base 85.
 */
#include "reportviewers/Ascii85.h"

#include <cstdint>

namespace vandrel::reportviewers {

QByteArray ASCII85Encode(QByteArrayView source) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(source.data());
  const qsizetype size = source.size();
  QByteArray out;
  // Five characters per four bytes, a line break per 200, the end marker.
  out.reserve(size / 4 * 5 + size / 160 * 2 + 8);
  int lineCount = 0;
  for (qsizetype at = 0; at < size; at += 4) {
    const int n = static_cast<int>(std::min<qsizetype>(4, size - at));
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | (i < n ? data[at + i] : 0);
    // Only a full group may become "z", which could not tell how many bytes a short one had.
    if (n == 4 && value == 0) {
      out.append('z');
    } else {
      char digits[5];
      for (int i = 4; i >= 0; --i) {
        digits[i] = static_cast<char>(value % 85 + 33);
        value /= 85;
      }
      // The single byte 0x41, padded with zeros, gives "5l": two characters.
      out.append(digits, n + 1);
    }
    // A "z" also counts as five, so lines with zero groups break earlier.
    lineCount += n + 1;
    if (lineCount > 200) {
      out.append("\r\n");
      lineCount = 0;
    }
  }
  out.append("~>");
  return out;
}

}  // namespace vandrel::reportviewers
