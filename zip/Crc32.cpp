#include "zip/Crc32.h"

#include <zlib.h>

#include <array>

#include "zip/CpuInstructions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vandrel::zip {
namespace {

// Generated at compile time from the polynomial: the one source of the table.
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}
constexpr auto kTable = MakeTable();

// zlib's crc32 takes and gives the finished value, the register inverted.
uint32_t ZlibCrc32(uint32_t crc, const uint8_t* p, size_t count) {
  while (count > 0) {
    const uInt n = count > (1u << 30) ? uInt(1u << 30) : uInt(count);
    crc = ~uint32_t(crc32(~crc & 0xFFFFFFFFu, p, n));
    p += n;
    count -= n;
  }
  return crc;
}

#if defined(__x86_64__) || defined(__i386__)

// Folding with the carry-less multiply: four 128-bit lanes take 64 bytes a
// step, each lane multiplied forward by x^(4*128) (and x^(4*128+64) for its
// high half) modulo the polynomial, so the lanes' products never wait on one
// another; at the end the lanes fold into one, that one to 64 and 32 bits,
// and a Barrett reduction gives the register. The constants are those powers
// of x modulo the bit-reflected polynomial, and the polynomial and its
// Barrett quotient, all bit-reflected. count is a multiple of 16, at least 64.
#define VANDREL_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

VANDREL_CLMUL_TARGET inline __m128i Fold(__m128i lane, __m128i constants, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

VANDREL_CLMUL_TARGET inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

VANDREL_CLMUL_TARGET uint32_t FoldCrc32WithInstructions(uint32_t crc, const uint8_t* p, size_t count) {
  const __m128i fourLanes = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i oneLane = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i to32 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(int(crc)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  count -= 64;
  for (; count >= 64; p += 64, count -= 64) {
    x1 = Fold(x1, fourLanes, Load(p));
    x2 = Fold(x2, fourLanes, Load(p + 16));
    x3 = Fold(x3, fourLanes, Load(p + 32));
    x4 = Fold(x4, fourLanes, Load(p + 48));
  }
  x1 = Fold(x1, oneLane, x2);
  x1 = Fold(x1, oneLane, x3);
  x1 = Fold(x1, oneLane, x4);
  for (; count >= 16; p += 16, count -= 16) x1 = Fold(x1, oneLane, Load(p));

  // 128 bits to 64: the low half moves up by x^64 onto the high half.
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, oneLane, 0x10));
  // 64 to 32: the low 32 bits move up by x^32.
  x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), to32, 0x00));
  // Barrett reduction: the quotient from mu, then the remainder.
  __m128i q = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10), low32);
  x = _mm_xor_si128(x, _mm_clmulepi64_si128(q, barrett, 0x00));
  return uint32_t(_mm_extract_epi32(x, 1));
}

#endif

}  // namespace

uint32_t Crc32Byte(uint8_t byte, uint32_t crc) { return kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8); }

uint32_t UpdateCrc32(uint32_t crc, const void* buffer, size_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
#if defined(__x86_64__) || defined(__i386__)
  if (count >= 64 && UseCarrylessMultiply()) {
    const size_t whole = count & ~size_t(15);
    crc = FoldCrc32WithInstructions(crc, p, whole);
    p += whole;
    count -= whole;
  }
#endif
  return ZlibCrc32(crc, p, count);
}

}  // namespace vandrel::zip
