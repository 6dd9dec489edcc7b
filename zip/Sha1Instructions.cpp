#include <cstdlib>

#include "zip/CpuInstructions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// SHA-1 with the processor's SHA instructions: each instruction does four
// rounds, and the message schedule is built four words at a time.
namespace vandrel::zip {

#if defined(__x86_64__) || defined(__i386__)

__attribute__((target("sha,sse4.1"))) void Sha1BlocksWithInstructions(uint32_t state[5], const uint8_t* data,
                                                                      size_t blocks) {
  // Big-endian words, the first in the highest lane, as the instructions take them.
  const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abcdBefore = abcd, eBefore = e0;
    __m128i m[4];
    for (int k = 0; k < 4; ++k)
      m[k] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k)), byteOrder);
    // Four rounds per group; E of a group comes from A of the state before
    // the previous group, added to the group's message words.
    __m128i previous = abcd;
    __m128i e = _mm_add_epi32(e0, m[0]);
    abcd = _mm_sha1rnds4_epu32(abcd, e, 0);
#define VANDREL_SHA1_GROUP(g, f)                                                                                \
  do {                                                                                                          \
    if ((g) >= 4)                                                                                               \
      m[(g) % 4] = _mm_sha1msg2_epu32(                                                                          \
          _mm_xor_si128(_mm_sha1msg1_epu32(m[(g) % 4], m[((g) + 1) % 4]), m[((g) + 2) % 4]), m[((g) + 3) % 4]); \
    e = _mm_sha1nexte_epu32(previous, m[(g) % 4]);                                                              \
    previous = abcd;                                                                                            \
    abcd = _mm_sha1rnds4_epu32(abcd, e, f);                                                                     \
  } while (false)
    VANDREL_SHA1_GROUP(1, 0);
    VANDREL_SHA1_GROUP(2, 0);
    VANDREL_SHA1_GROUP(3, 0);
    VANDREL_SHA1_GROUP(4, 0);
    VANDREL_SHA1_GROUP(5, 1);
    VANDREL_SHA1_GROUP(6, 1);
    VANDREL_SHA1_GROUP(7, 1);
    VANDREL_SHA1_GROUP(8, 1);
    VANDREL_SHA1_GROUP(9, 1);
    VANDREL_SHA1_GROUP(10, 2);
    VANDREL_SHA1_GROUP(11, 2);
    VANDREL_SHA1_GROUP(12, 2);
    VANDREL_SHA1_GROUP(13, 2);
    VANDREL_SHA1_GROUP(14, 2);
    VANDREL_SHA1_GROUP(15, 3);
    VANDREL_SHA1_GROUP(16, 3);
    VANDREL_SHA1_GROUP(17, 3);
    VANDREL_SHA1_GROUP(18, 3);
    VANDREL_SHA1_GROUP(19, 3);
#undef VANDREL_SHA1_GROUP
    // E after the last group: A of the state before it, rotated, plus E before the block.
    e0 = _mm_sha1nexte_epu32(previous, eBefore);
    abcd = _mm_add_epi32(abcd, abcdBefore);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

#else

// Never called: UseShaInstructions is false on other processors.
void Sha1BlocksWithInstructions(uint32_t*, const uint8_t*, size_t) { std::abort(); }

#endif

}  // namespace vandrel::zip
