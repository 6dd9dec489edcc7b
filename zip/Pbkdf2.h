#pragma once

// TPBKDF2: password-based key derivation over HMAC.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zip/HashRegistry.h"

// HMAC over a registered hash, PBKDF2, and the key generator object of the
// AES entry encryption.
namespace vandrel::zip {

struct HmacContext {
  HashState state;
  std::vector<uint8_t> key;  // block-length bytes (the key, hashed when longer)
  const HashDescriptor* descriptor = nullptr;
};
// A context without a descriptor ignores updates and yields nothing.
void HmacInit(HmacContext& context, const HashDescriptor* descriptor, const void* key, size_t keyLength);
void HmacUpdate(HmacContext& context, const void* data, size_t length);
std::vector<uint8_t> HmacFinal(HmacContext& context);

// 0 done, 1 no descriptor, 2 digest length 0. Fewer than one iteration yields zero bytes.
int Pbkdf2(const HashDescriptor* descriptor, const void* password, size_t passwordLength, uint16_t derivedLength,
           std::vector<uint8_t>& derived, uint32_t iterations, uint16_t saltLength, const uint8_t* salt);
// The same over SHA-1; aborts the program when SHA-1 is not registered.
void Pbkdf2Sha1(const void* password, size_t passwordLength, uint16_t derivedLength, std::vector<uint8_t>& derived,
                uint32_t iterations, uint16_t saltLength, const uint8_t* salt);

class TPBKDF2 {
 public:
  // A new salt of SaltLength bytes from the system random source.
  TPBKDF2(std::string password, uint32_t iterationCount, uint16_t saltLength);
  // Takes the given salt.
  TPBKDF2(std::string password, uint32_t iterationCount, uint16_t saltLength, const uint8_t* salt);

  std::vector<uint8_t> GetBytes(uint16_t count) const;
  const std::vector<uint8_t>& GetSalt() const { return salt_; }

 private:
  uint32_t iterationCount_;
  std::vector<uint8_t> salt_;
  std::string password_;
};

}  // namespace vandrel::zip
