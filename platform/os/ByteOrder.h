#pragma once

// Numbers read from bytes in a fixed order, whatever the machine's own.

#include <QByteArray>
#include <cstdint>

// The readers take an offset into bytes read from a file; an offset whose
// number would reach past either end reads as 0, so a damaged file gives
// wrong numbers the caller's own checks reject, never a read out of bounds.
namespace vandrel {

inline std::uint32_t BigEndianU32(const QByteArray& bytes, qsizetype at) {
  if (at < 0 || at > bytes.size() - 4) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

inline int BigEndianU16(const QByteArray& bytes, qsizetype at) {
  if (at < 0 || at > bytes.size() - 2) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
  return (p[0] << 8) | p[1];
}

inline int BigEndianS16(const QByteArray& bytes, qsizetype at) {
  return static_cast<std::int16_t>(BigEndianU16(bytes, at));
}

}  // namespace vandrel
