/*
 * Encrypts, decrypts and counter-codes runs of 16-byte AES blocks with the x86 AES instructions.
 * Each entry point loads the caller's expanded round keys once, takes the blocks in groups of
 * eight and finishes the rest singly with the same result. Encryption and counter mode share the
 * helpers, while decryption runs its own rounds on a different key schedule. The only state
 * carried from call to call is the counter, which the caller holds. On other processors the same
 * functions abort.
 */
#include <cstdlib>

#include "zip/CpuInstructions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// AES with the processor's round instructions. Eight blocks go through the
// rounds side by side, so that the latency of one round instruction hides
// behind the others.
namespace vandrel::zip {

#if defined(__x86_64__) || defined(__i386__)

namespace {

constexpr size_t kLanes = 8;

// Enables the instructions for single functions, so the file builds without special compiler
// flags. Each function that uses the intrinsics needs it, and may run only on a processor that has
// them.
#define VANDREL_AES_TARGET __attribute__((target("aes,sse4.1")))

VANDREL_AES_TARGET inline void LoadKeys(const uint8_t* roundKeys, int rounds, __m128i* keys) {
  // There is one key more than there are rounds: 10 rounds read 11 keys, or 176 bytes, and 14
  // rounds read 15, which just fills the callers' arrays. The unaligned load accepts any address.
  for (int r = 0; r <= rounds; ++r) keys[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys + 16 * r));
}

VANDREL_AES_TARGET inline __m128i EncryptOne(__m128i b, const __m128i* keys, int rounds) {
  b = _mm_xor_si128(b, keys[0]);
  for (int r = 1; r < rounds; ++r) b = _mm_aesenc_si128(b, keys[r]);
  return _mm_aesenclast_si128(b, keys[rounds]);
}

VANDREL_AES_TARGET inline void EncryptLanes(__m128i* b, const __m128i* keys, int rounds) {
  for (size_t j = 0; j < kLanes; ++j) b[j] = _mm_xor_si128(b[j], keys[0]);
  for (int r = 1; r < rounds; ++r)
    for (size_t j = 0; j < kLanes; ++j) b[j] = _mm_aesenc_si128(b[j], keys[r]);
  for (size_t j = 0; j < kLanes; ++j) b[j] = _mm_aesenclast_si128(b[j], keys[rounds]);
}

}  // namespace

VANDREL_AES_TARGET void AesEncryptBlocksWithInstructions(const uint8_t* roundKeys, int rounds, uint8_t* blocks,
                                                         size_t count) {
  __m128i keys[15];
  LoadKeys(roundKeys, rounds, keys);
  auto* p = reinterpret_cast<__m128i*>(blocks);
  size_t i = 0;
  // With 19 blocks this loop handles two groups of eight, and the loop after it the last three.
  for (; i + kLanes <= count; i += kLanes) {
    __m128i b[kLanes];
    for (size_t j = 0; j < kLanes; ++j) b[j] = _mm_loadu_si128(p + i + j);
    EncryptLanes(b, keys, rounds);
    for (size_t j = 0; j < kLanes; ++j) _mm_storeu_si128(p + i + j, b[j]);
  }
  for (; i < count; ++i) _mm_storeu_si128(p + i, EncryptOne(_mm_loadu_si128(p + i), keys, rounds));
}

VANDREL_AES_TARGET void AesDecryptBlocksWithInstructions(const uint8_t* roundKeys, int rounds, uint8_t* blocks,
                                                         size_t count) {
  __m128i keys[15];
  LoadKeys(roundKeys, rounds, keys);
  auto* p = reinterpret_cast<__m128i*>(blocks);
  size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    __m128i b[kLanes];
    // aesdec expects the keys in the order of use, last encryption key first, with the inverse
    // MixColumns step already applied to the inner ones. An encryption schedule passed here would
    // give wrong plaintext.
    for (size_t j = 0; j < kLanes; ++j) b[j] = _mm_xor_si128(_mm_loadu_si128(p + i + j), keys[0]);
    for (int r = 1; r < rounds; ++r)
      for (size_t j = 0; j < kLanes; ++j) b[j] = _mm_aesdec_si128(b[j], keys[r]);
    for (size_t j = 0; j < kLanes; ++j) _mm_storeu_si128(p + i + j, _mm_aesdeclast_si128(b[j], keys[rounds]));
  }
  for (; i < count; ++i) {
    __m128i b = _mm_xor_si128(_mm_loadu_si128(p + i), keys[0]);
    for (int r = 1; r < rounds; ++r) b = _mm_aesdec_si128(b, keys[r]);
    _mm_storeu_si128(p + i, _mm_aesdeclast_si128(b, keys[rounds]));
  }
}

VANDREL_AES_TARGET void AesCounterBlocksWithInstructions(const uint8_t* roundKeys, int rounds, uint8_t counter[16],
                                                         const uint8_t* input, uint8_t* output, size_t blocks) {
  __m128i keys[15];
  LoadKeys(roundKeys, rounds, keys);
  // The counter is the low 64-bit lane: adding one there carries within the
  // first 8 bytes only, as the entry format counts.
  const __m128i one = _mm_set_epi64x(0, 1);
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counter));
  const auto* in = reinterpret_cast<const __m128i*>(input);
  auto* out = reinterpret_cast<__m128i*>(output);
  size_t i = 0;
  for (; i + kLanes <= blocks; i += kLanes) {
    __m128i b[kLanes];
    for (size_t j = 0; j < kLanes; ++j) {
      // Counts up before use, so a stored counter of 0 codes the first block with 1.
      c = _mm_add_epi64(c, one);
      b[j] = c;
    }
    EncryptLanes(b, keys, rounds);
    // XOR with the encrypted counters both encrypts and decrypts. Each input block is loaded
    // before its output is stored, so input and output may be the same buffer.
    for (size_t j = 0; j < kLanes; ++j) _mm_storeu_si128(out + i + j, _mm_xor_si128(b[j], _mm_loadu_si128(in + i + j)));
  }
  for (; i < blocks; ++i) {
    c = _mm_add_epi64(c, one);
    _mm_storeu_si128(out + i, _mm_xor_si128(EncryptOne(c, keys, rounds), _mm_loadu_si128(in + i)));
  }
  // Saves the last value used, so the next call continues the key stream: after 10 blocks from 0
  // it holds 10.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(counter), c);
}

#undef VANDREL_AES_TARGET

#else

// Never called: UseAesInstructions is false on other processors.
void AesEncryptBlocksWithInstructions(const uint8_t*, int, uint8_t*, size_t) { std::abort(); }
void AesDecryptBlocksWithInstructions(const uint8_t*, int, uint8_t*, size_t) { std::abort(); }
void AesCounterBlocksWithInstructions(const uint8_t*, int, uint8_t*, const uint8_t*, uint8_t*, size_t) { std::abort(); }

#endif

}  // namespace vandrel::zip
