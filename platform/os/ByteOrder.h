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

// Little-endian numbers at a pointer into bytes the caller has already
// checked to hold them, and the writers of 32-bit ones into such bytes.
inline std::uint16_t LittleEndianU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t LittleEndianU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

inline std::int32_t LittleEndianI32(const std::uint8_t* p) { return static_cast<std::int32_t>(LittleEndianU32(p)); }

inline std::uint64_t LittleEndianU64(const std::uint8_t* p) {
  return std::uint64_t{LittleEndianU32(p)} | (std::uint64_t{LittleEndianU32(p + 4)} << 32);
}

inline void PutLittleEndianU32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void PutLittleEndianI32(std::uint8_t* p, std::int32_t value) {
  PutLittleEndianU32(p, static_cast<std::uint32_t>(value));
}

}  // namespace vandrel
