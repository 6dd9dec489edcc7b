#pragma once

// The traditional zip cipher's keys and the AES transform of entries.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zip/CipherAes.h"
#include "zip/Pbkdf2.h"
#include "zip/ZipFormat.h"

// Entry encryption: the zip format's traditional encryption and the AES
// transform of the AE-1/AE-2 entry layout.
namespace vandrel::zip {

struct ZipCryptoKeys {
  uint32_t key0, key1, key2;
};
void InitZipCryptoKeys(const std::string& password, ZipCryptoKeys& keys);
void UpdateZipCryptoKeys(uint8_t byte, ZipCryptoKeys& keys);
uint8_t ZipCryptoStreamByte(const ZipCryptoKeys& keys);
uint8_t ZipCryptoEncryptByte(uint8_t byte, ZipCryptoKeys& keys);
void ZipCryptoEncryptBuffer(size_t count, size_t start, uint8_t* buffer, ZipCryptoKeys& keys);
// The 12 encrypted header bytes: ten random bytes from the system random
// source, then bits 16-23 and 24-31 of the entry's CRC-32. The keys are left
// ready for the data.
std::vector<uint8_t> MakeZipCryptoHeader(const std::string& password, uint32_t crc32, ZipCryptoKeys& keys);
// The same header around ten random bytes the caller drew.
std::vector<uint8_t> MakeZipCryptoHeader(const std::string& password, const uint8_t (&random)[10], uint32_t crc32,
                                         ZipCryptoKeys& keys);

class TAESCryptoTransform {
 public:
  enum class Mode : uint8_t { Encrypting = 0, Decrypting = 1 };
  // KeyBits 128, 192 or 256; Version 1 (AE-1) or 2 (AE-2); the entry's real method.
  TAESCryptoTransform(int keyBits, uint16_t version, uint16_t compressionMethod);

  // Keys the transform; encrypting (or decrypting without a salt) draws a new
  // random salt of KeyLength / 2 bytes.
  void Initialize(const std::string& password);
  // Keys the transform with a salt the caller drew (KeyLength / 2 bytes).
  void InitializeWithSalt(const std::string& password, std::vector<uint8_t> salt);
  bool CheckPassword(const std::string& password) const;
  const std::vector<uint8_t>& GetKey() const { return encryptionKey_; }
  const std::string& GetPassword() const { return password_; }
  void SetTransformMode(Mode mode) { mode_ = mode; }
  void Reset();
  size_t EncryptBlock(const uint8_t* input, size_t count, uint8_t* output);
  size_t DecryptBlock(const uint8_t* input, size_t count, uint8_t* output);
  // EncryptBlock in two halves, for data encrypted on several threads at
  // once: EncryptAt encrypts bytes that lie offset bytes (a multiple of 16)
  // into the entry's data and touches no state; the encrypted bytes then go
  // to Authenticate in their order. An entry is encrypted either this way or
  // through EncryptBlock, not both.
  void EncryptAt(uint64_t offset, const uint8_t* input, size_t count, uint8_t* output) const;
  void Authenticate(const uint8_t* data, size_t count);
  // Salt then password verifier.
  std::vector<uint8_t> GetHeader() const;
  // Reads salt and verifier from a header as GetHeader gives it.
  void ReadHeader(const uint8_t* header, size_t size);
  size_t GetHeaderSize() const { return keyLength_ / 2 + 2; }
  // The first 10 bytes of the HMAC-SHA1 over the encrypted data; empty for AE-1.
  std::vector<uint8_t> GetAuthenticationCode();
  void ReadAuthenticationCode(const uint8_t* code, size_t size);
  size_t GetTrailerSize() const { return version_ == 1 ? 0 : 10; }
  bool AuthenticationFailed(uint32_t recordedCrc, uint32_t crc);
  ZipExtraField GetExtraField() const;

  uint16_t KeyLength() const { return keyLength_; }
  const std::vector<uint8_t>& Salt() const { return salt_; }

 private:
  void DeriveKeys();

  Mode mode_ = Mode::Encrypting;
  HmacContext hmac_;
  const HashDescriptor* hash_;
  std::unique_ptr<TCipher_AES> cipher_;
  uint16_t keyLength_;
  std::vector<uint8_t> encryptionKey_, hmacKey_, passwordVerifier_, salt_, authenticationCode_;
  std::string password_;
  uint16_t version_;
  uint16_t compressionMethod_;
};

}  // namespace vandrel::zip
