#pragma once

// CRC-32 of entry data.

#include <cstddef>
#include <cstdint>

// CRC-32 of the zip format (reflected, polynomial 0xEDB88320). The register is
// not inverted here: callers start from 0xFFFFFFFF and invert the result.
namespace vandrel::zip {

uint32_t UpdateCrc32(uint32_t crc, const void* buffer, size_t count);
inline void UpdateCrc32Var(const void* buffer, size_t count, uint32_t& crc) { crc = UpdateCrc32(crc, buffer, count); }
// One table step, as the traditional encryption's key update uses it.
uint32_t Crc32Byte(uint8_t byte, uint32_t crc);

}  // namespace vandrel::zip
