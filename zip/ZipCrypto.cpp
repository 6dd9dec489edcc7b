/*
 * Encrypts ZIP entries in two ways: the traditional byte-wise cipher, and AES in counter mode with
 * an HMAC over the encrypted data. The traditional functions keep all their state in
 * ZipCryptoKeys, which must take in every plain byte in order. TAESCryptoTransform first derives
 * its keys from password and salt, then processes blocks while the HMAC runs along, and finally
 * yields or checks the authentication code. EncryptAt stands outside that order and leaves the
 * HMAC to Authenticate.
 */
#include "zip/ZipCrypto.h"

#include <cstring>
#include <stdexcept>

#include "zip/Crc32.h"
#include "zip/SecureRandom.h"

namespace vandrel::zip {

void InitZipCryptoKeys(const std::string& password, ZipCryptoKeys& keys) {
  keys = {0x12345678u, 0x23456789u, 0x34567890u};
  for (char c : password) UpdateZipCryptoKeys(uint8_t(c), keys);
}

// The order is part of the cipher: key1 takes the new key0, and key2 takes the new key1.
void UpdateZipCryptoKeys(uint8_t byte, ZipCryptoKeys& keys) {
  keys.key0 = Crc32Byte(byte, keys.key0);
  keys.key1 = (keys.key1 + (keys.key0 & 0xFF)) * 134775813u + 1;
  keys.key2 = Crc32Byte(uint8_t(keys.key1 >> 24), keys.key2);
}

uint8_t ZipCryptoStreamByte(const ZipCryptoKeys& keys) {
  // Widened to 32 bits because a product of two 16-bit values can overflow int. A key2 of
  // 0x34567890 gives t = 0x7892, and 0x7892 * 0x7893 shifted down by 8 ends in the byte 0xAB.
  const uint32_t t = uint16_t(keys.key2 | 2);
  return uint8_t((t * (t ^ 1)) >> 8);
}

uint8_t ZipCryptoEncryptByte(uint8_t byte, ZipCryptoKeys& keys) {
  uint8_t out = byte ^ ZipCryptoStreamByte(keys);
  // The keys advance by the plain byte, not the encrypted one, and only after the stream byte has
  // been taken.
  UpdateZipCryptoKeys(byte, keys);
  return out;
}

void ZipCryptoEncryptBuffer(size_t count, size_t start, uint8_t* buffer, ZipCryptoKeys& keys) {
  for (size_t i = start; i < start + count; ++i) buffer[i] = ZipCryptoEncryptByte(buffer[i], keys);
}

std::vector<uint8_t> MakeZipCryptoHeader(const std::string& password, uint32_t crc32, ZipCryptoKeys& keys) {
  uint8_t random[10];
  FillSecureRandom(random, sizeof random);
  return MakeZipCryptoHeader(password, random, crc32, keys);
}

std::vector<uint8_t> MakeZipCryptoHeader(const std::string& password, const uint8_t (&random)[10], uint32_t crc32,
                                         ZipCryptoKeys& keys) {
  // Starts the keys afresh. When the function returns they have advanced past the 12 header bytes,
  // so the entry's data must be encrypted with these same keys.
  InitZipCryptoKeys(password, keys);
  std::vector<uint8_t> header(random, random + 10);
  header.resize(12);
  // The last two bytes come from the top of the checksum, high byte last: 0xA1B2C3D4 gives 0xB2,
  // then 0xA1. A reader can test the password with them.
  header[10] = uint8_t(crc32 >> 16);
  header[11] = uint8_t(crc32 >> 24);
  ZipCryptoEncryptBuffer(12, 0, header.data(), keys);
  return header;
}

TAESCryptoTransform::TAESCryptoTransform(int keyBits, uint16_t version, uint16_t compressionMethod)
    : hash_(FindHashByName("SHA1")),
      keyLength_(uint16_t((keyBits + 4) / 8)),
      version_(version),
      compressionMethod_(compressionMethod) {}

void TAESCryptoTransform::Initialize(const std::string& password) {
  password_ = password;
  // When decrypting, a salt of the right length is kept, because the entry's keys depend on it;
  // otherwise a new one is made. A salt is half as long as the key, 16 bytes for AES-256.
  if (!(mode_ == Mode::Decrypting && salt_.size() == size_t(keyLength_ / 2))) {
    TPBKDF2 generator(password_, 1000, uint16_t(keyLength_ / 2));
    salt_ = generator.GetSalt();
  }
  DeriveKeys();
}

void TAESCryptoTransform::InitializeWithSalt(const std::string& password, std::vector<uint8_t> salt) {
  password_ = password;
  salt_ = std::move(salt);
  DeriveKeys();
}

void TAESCryptoTransform::DeriveKeys() {
  TPBKDF2 generator(password_, 1000, uint16_t(salt_.size()), salt_.data());
  // One run yields cipher key, HMAC key and verifier in a row: for a 32-byte key that is 66 bytes,
  // split at 32 and 64.
  std::vector<uint8_t> bytes = generator.GetBytes(uint16_t(2 * keyLength_ + 2));
  encryptionKey_.assign(bytes.begin(), bytes.begin() + keyLength_);
  hmacKey_.assign(bytes.begin() + keyLength_, bytes.begin() + 2 * keyLength_);
  passwordVerifier_.assign(bytes.end() - 2, bytes.end());
  HmacInit(hmac_, hash_, hmacKey_.data(), hmacKey_.size());
  cipher_ = std::make_unique<TCipher_AES>(encryptionKey_.data(), encryptionKey_.size());
  cipher_->SetMode(TCipherMode::cmCTR);
  std::fill(bytes.begin(), bytes.end(), 0);
}

// Needs the entry's salt and verifier, so ReadHeader comes first. Two bytes are only a quick test,
// which about one wrong password in 65536 passes. The object's own keys are not touched.
bool TAESCryptoTransform::CheckPassword(const std::string& password) const {
  TPBKDF2 generator(password, 1000, uint16_t(salt_.size()), salt_.data());
  std::vector<uint8_t> bytes = generator.GetBytes(uint16_t(2 * keyLength_ + 2));
  return passwordVerifier_.size() == 2 && bytes[bytes.size() - 2] == passwordVerifier_[0] &&
         bytes[bytes.size() - 1] == passwordVerifier_[1];
}

void TAESCryptoTransform::Reset() {
  password_.clear();
  keyLength_ = 0;
  encryptionKey_.clear();
  hmacKey_.clear();
  passwordVerifier_.clear();
  salt_.clear();
  authenticationCode_.clear();
  cipher_.reset();
}

size_t TAESCryptoTransform::EncryptBlock(const uint8_t* input, size_t count, uint8_t* output) {
  if (!cipher_) throw ECipherException("TCipher_AES is not initialized call Init() or InitKey() before.", 3);
  cipher_->EncryptBuffer(input, output, count);
  // The HMAC covers the encrypted bytes, hence output here and input in DecryptBlock.
  HmacUpdate(hmac_, output, count);
  return count;
}

// Counter mode lets any block be encrypted by its number alone: offset 4096 is block 256. The
// running cipher and HMAC do not move, so the encrypted parts must be passed to Authenticate in
// stream order.
void TAESCryptoTransform::EncryptAt(uint64_t offset, const uint8_t* input, size_t count, uint8_t* output) const {
  if (!cipher_) throw ECipherException("TCipher_AES is not initialized call Init() or InitKey() before.", 3);
  if (offset % 16 != 0) throw std::invalid_argument("AES data is encrypted apart only from a block's start");
  cipher_->CounterAt(offset / 16, input, output, count);
}

void TAESCryptoTransform::Authenticate(const uint8_t* data, size_t count) { HmacUpdate(hmac_, data, count); }

size_t TAESCryptoTransform::DecryptBlock(const uint8_t* input, size_t count, uint8_t* output) {
  if (!cipher_) throw ECipherException("TCipher_AES is not initialized call Init() or InitKey() before.", 3);
  // Done before decrypting, so that input and output may be the same buffer.
  HmacUpdate(hmac_, input, count);
  cipher_->DecryptBuffer(input, output, count);
  return count;
}

std::vector<uint8_t> TAESCryptoTransform::GetHeader() const {
  std::vector<uint8_t> header(salt_);
  header.insert(header.end(), passwordVerifier_.begin(), passwordVerifier_.end());
  return header;
}

void TAESCryptoTransform::ReadHeader(const uint8_t* header, size_t size) {
  const size_t saltLength = keyLength_ / 2;
  if (size < saltLength + 2) throw std::invalid_argument("AES entry header too short");
  salt_.assign(header, header + saltLength);
  DeriveKeys();
  // DeriveKeys has just set the verifier that belongs to password_. The recorded one replaces it,
  // so that CheckPassword compares with the entry and not with the password already held.
  passwordVerifier_.assign(header + saltLength, header + saltLength + 2);
}

std::vector<uint8_t> TAESCryptoTransform::GetAuthenticationCode() {
  if (version_ == 1) return {};
  // Finishes the running HMAC, so this belongs after the last block. The first 10 of its 20 bytes
  // are kept.
  std::vector<uint8_t> mac = HmacFinal(hmac_);
  authenticationCode_.assign(mac.begin(), mac.begin() + 10);
  return authenticationCode_;
}

void TAESCryptoTransform::ReadAuthenticationCode(const uint8_t* code, size_t size) {
  if (version_ == 1) return;
  authenticationCode_.assign(code, code + std::min<size_t>(size, 10));
}

bool TAESCryptoTransform::AuthenticationFailed(uint32_t recordedCrc, uint32_t crc) {
  if (version_ == 1) return recordedCrc != crc;
  std::vector<uint8_t> mac = HmacFinal(hmac_);
  // A recorded code that came in short counts as a failure, and the comparison below can rely on
  // 10 bytes.
  if (authenticationCode_.size() != 10) return true;
  return std::memcmp(mac.data(), authenticationCode_.data(), 10) != 0;
}

// Numbers are written low byte first: version 2, a 32-byte key and method 8 give 02 00 'A' 'E' 03
// 08 00. The real compression method is recorded here.
ZipExtraField TAESCryptoTransform::GetExtraField() const {
  uint8_t strength = keyLength_ == 16 ? 1 : keyLength_ == 24 ? 2 : 3;
  return {0x9901,
          {uint8_t(version_), uint8_t(version_ >> 8), 'A', 'E', strength, uint8_t(compressionMethod_),
           uint8_t(compressionMethod_ >> 8)}};
}

}  // namespace vandrel::zip
