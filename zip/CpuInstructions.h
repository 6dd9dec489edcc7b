#pragma once

// The CPU's AES and SHA instructions for the entry ciphers and hashes, and
// the check for its carry-less multiply.

#include <cstddef>
#include <cstdint>

// Block functions that use the AES and SHA-1 instructions of x86 processors,
// compiled for those instructions alone (no compiler flag for the whole
// program), and the run-time check that decides whether the coders may call
// them. The portable code stays the reference they must match.
namespace vandrel::zip {

// Whether this CPU has the instructions (AES with SSE4.1; SHA with SSE4.1)
// and they are allowed.
bool UseAesInstructions();
bool UseShaInstructions();
// Whether this CPU has the carry-less multiply (PCLMULQDQ) with SSE4.1, as a
// CRC-32 folding routine needs; the Use form also honours
// AllowCpuInstructions, so tests can run the portable code beside it.
bool CpuHasCarrylessMultiply();
bool UseCarrylessMultiply();
// Tests turn the instructions off to run the portable code beside them.
// Process-wide; on by default.
void AllowCpuInstructions(bool allowed);

// AES over whole 16-byte blocks in place. The round keys are (rounds + 1)
// blocks of 16 bytes in the order the rounds use them; for decryption those
// of the equivalent inverse cipher (reversed, the middle ones passed through
// InvMixColumns).
void AesEncryptBlocksWithInstructions(const uint8_t* roundKeys, int rounds, uint8_t* blocks, size_t count);
void AesDecryptBlocksWithInstructions(const uint8_t* roundKeys, int rounds, uint8_t* blocks, size_t count);
// Counter mode over whole blocks: before each block the counter's first 8
// bytes, a little-endian number, go up by one, and the block is xored with
// the counter encrypted. input and output may be the same.
void AesCounterBlocksWithInstructions(const uint8_t* roundKeys, int rounds, uint8_t counter[16], const uint8_t* input,
                                      uint8_t* output, size_t blocks);

// SHA-1 compression of whole 64-byte blocks into the five state words.
void Sha1BlocksWithInstructions(uint32_t state[5], const uint8_t* data, size_t blocks);

}  // namespace vandrel::zip
