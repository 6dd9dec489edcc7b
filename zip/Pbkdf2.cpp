/*
 * Derives keys from passwords with PBKDF2, built on HMAC over a hash descriptor. HmacInit starts
 * the inner hash, HmacUpdate feeds it and HmacFinal wraps the result in the outer hash. TPBKDF2
 * holds password, salt and iteration count, and derives through Pbkdf2Sha1.
 */
#include "zip/Pbkdf2.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zip/SecureRandom.h"

namespace vandrel::zip {

void HmacInit(HmacContext& c, const HashDescriptor* descriptor, const void* key, size_t keyLength) {
  c.descriptor = descriptor;
  c.key.clear();
  if (!descriptor) return;
  c.key.assign(descriptor->blockLength, 0);
  // With SHA-1, a 65-byte key becomes its 20-byte digest followed by 44 zeros; a key of exactly 64
  // bytes is used as it is.
  if (keyLength > descriptor->blockLength) {
    std::vector<uint8_t> digest = HashData(*descriptor, key, keyLength);
    std::memcpy(c.key.data(), digest.data(), digest.size());
  } else if (keyLength > 0) {
    std::memcpy(c.key.data(), key, keyLength);
  }
  std::vector<uint8_t> pad(c.key);
  for (auto& b : pad) b ^= 0x36;
  descriptor->init(c.state);
  descriptor->update(c.state, pad.data(), pad.size());
}

void HmacUpdate(HmacContext& c, const void* data, size_t length) {
  if (c.descriptor) c.descriptor->update(c.state, data, length);
}

// Finishes the inner state, so the context can't take more data until HmacInit runs again. The
// outer hash starts here from the stored key.
std::vector<uint8_t> HmacFinal(HmacContext& c) {
  if (!c.descriptor) return {};
  const HashDescriptor& d = *c.descriptor;
  std::vector<uint8_t> inner(d.digestLength);
  d.finish(c.state, inner.data());
  std::vector<uint8_t> pad(c.key);
  for (auto& b : pad) b ^= 0x5C;
  HashState outer;
  d.init(outer);
  d.update(outer, pad.data(), pad.size());
  d.update(outer, inner.data(), inner.size());
  std::vector<uint8_t> digest(d.digestLength);
  d.finish(outer, digest.data());
  return digest;
}

int Pbkdf2(const HashDescriptor* descriptor, const void* password, size_t passwordLength, uint16_t derivedLength,
           std::vector<uint8_t>& derived, uint32_t iterations, uint16_t saltLength, const uint8_t* salt) {
  derived.clear();
  if (!descriptor) return 1;
  const size_t hlen = descriptor->digestLength;
  if (hlen == 0) return 2;
  // Returns 0 with derived empty, so the code alone doesn't tell a caller that bytes were made.
  if (iterations < 1) return 0;
  derived.reserve(derivedLength);
  // The keyed inner and outer states are the same for every step: key once, copy per step.
  HmacContext keyed;
  HmacInit(keyed, descriptor, password, passwordLength);
  // Each block yields hlen bytes, and its number, counted from 1, goes in after the salt. For 66
  // bytes with SHA-1 that is four blocks, the last giving 6.
  for (uint32_t block = 1; derived.size() < derivedLength; ++block) {
    const uint8_t counter[4] = {uint8_t(block >> 24), uint8_t(block >> 16), uint8_t(block >> 8), uint8_t(block)};
    // Copying the context copies the raw hash state, so a registered hash must not keep pointers
    // into its own state.
    HmacContext c = keyed;
    HmacUpdate(c, salt, saltLength);
    HmacUpdate(c, counter, 4);
    std::vector<uint8_t> u = HmacFinal(c);
    std::vector<uint8_t> t = u;
    for (uint32_t i = 1; i < iterations; ++i) {
      HmacContext step = keyed;
      HmacUpdate(step, u.data(), u.size());
      u = HmacFinal(step);
      // Every step's output is folded into t, while u alone feeds the next step.
      for (size_t k = 0; k < hlen; ++k) t[k] ^= u[k];
    }
    size_t take = std::min(hlen, size_t(derivedLength) - derived.size());
    derived.insert(derived.end(), t.begin(), t.begin() + long(take));
  }
  return 0;
}

void Pbkdf2Sha1(const void* password, size_t passwordLength, uint16_t derivedLength, std::vector<uint8_t>& derived,
                uint32_t iterations, uint16_t saltLength, const uint8_t* salt) {
  if (Pbkdf2(FindHashById(kSha1Id), password, passwordLength, derivedLength, derived, iterations, saltLength, salt) !=
      0) {
    std::fputs("Runtime error 254: SHA-1 is not registered\n", stderr);
    std::abort();
  }
}

// The salt is random, so deriving the same key later needs the value from GetSalt.
TPBKDF2::TPBKDF2(std::string password, uint32_t iterationCount, uint16_t saltLength)
    : iterationCount_(iterationCount), salt_(saltLength), password_(std::move(password)) {
  FillSecureRandom(salt_.data(), salt_.size());
}

TPBKDF2::TPBKDF2(std::string password, uint32_t iterationCount, uint16_t saltLength, const uint8_t* salt)
    : iterationCount_(iterationCount), salt_(salt, salt + saltLength), password_(std::move(password)) {}

// Starts over on each call and does not continue a stream: GetBytes(16) gives the first 16 bytes
// of GetBytes(32). Ask for all the bytes needed at once.
std::vector<uint8_t> TPBKDF2::GetBytes(uint16_t count) const {
  std::vector<uint8_t> out;
  Pbkdf2Sha1(password_.data(), password_.size(), count, out, iterationCount_, uint16_t(salt_.size()), salt_.data());
  return out;
}

}  // namespace vandrel::zip
