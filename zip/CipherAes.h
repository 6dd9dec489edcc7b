#pragma once

// The AES block cipher TCipher_AES and its base TCipher.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "zip/CodingLink.h"

// Block ciphers for the archive encryption: the cipher base with its block
// modes, and AES.
namespace vandrel::zip {

class ECipherException : public std::runtime_error {
 public:
  ECipherException(const std::string& message, int errorCode) : std::runtime_error(message), errorCode_(errorCode) {}
  int ErrorCode() const { return errorCode_; }

 private:
  int errorCode_;
};

enum class TCipherMode : uint8_t {
  cmCTSx = 0,  // block chaining with a running feedback; a tail is xored with E(F)
  cmCBCx = 1,
  cmCFB8 = 2,
  cmOFB8 = 3,
  cmCTR = 4,  // the counter mode of zip AES entries: little-endian 64-bit counter from 1
  cmECBx = 5,
  // Message authentication: only the feedback changes, the output is not written.
  cmCBCMAC = 6,   // B = E(P xor F), F = B xor F
  cmCTSMAC = 7,   // F = E(P xor F)
  cmCFBMAC8 = 8,  // per byte as cmCFB8, the feedback taking in xor B[0]
};

class TCipher : public TCodingLink {
 public:
  ~TCipher() override;
  TCipher(const TCipher&) = delete;
  TCipher& operator=(const TCipher&) = delete;

  // Keys the cipher (a key longer than KeySize is cut) and starts the
  // feedback from the initial vector (zeros when none is given).
  void Init(const void* key, size_t size, const void* initialVector = nullptr);
  TCipherMode Mode() const { return mode_; }
  void SetMode(TCipherMode mode) { mode_ = mode; }
  size_t BufSize() const { return bufSize_; }
  size_t KeySize() const { return keySize_; }
  bool Initialized() const { return initialized_; }

  // Both work in place when input == output. Raise ECipherException (code 3)
  // before Init.
  void EncryptBuffer(const uint8_t* input, uint8_t* output, size_t size);
  void DecryptBuffer(const uint8_t* input, uint8_t* output, size_t size);
  // Restarts the feedback and the counter from the initial vector.
  void ResetFeedback();
  // The running feedback: the authentication code of the MAC modes.
  const std::vector<uint8_t>& Feedback() const { return feedback_; }

  // As a link of a coding chain: the feedback restarts at the start and the
  // end of every coding (except a check-only one), and the cipher codes the
  // actions in CodeModes (none unless set).
  void StartCoding(int action) override;
  void FinishCoding(int action) override;
  void CodeData(uint8_t* buffer, size_t size, int action) override;
  virtual void SelfTest() { throw std::runtime_error("Not implemented 14"); }

  virtual const char* ClassName() const = 0;
  virtual void EncryptOneBlock(uint8_t* block) const = 0;
  virtual void DecryptOneBlock(uint8_t* block) const = 0;

 protected:
  TCipher(size_t bufSize, size_t keySize);
  virtual void SetKey(const uint8_t* key, size_t size) = 0;
  // Counter mode over whole blocks: before each block the counter's first 8
  // bytes (a little-endian number) go up by one, and the block is xored with
  // the counter encrypted. A cipher with a faster way overrides it.
  virtual void CounterBlocks(uint8_t* counter, const uint8_t* input, uint8_t* output, size_t blocks);

 private:
  void CheckInitialized() const;
  void NextKeystream();
  void MacBuffer(const uint8_t* input, size_t size);

  size_t bufSize_;
  size_t keySize_;
  bool initialized_ = false;
  TCipherMode mode_ = TCipherMode::cmCTSx;
  std::vector<uint8_t> vector_, feedback_, buffer_;
  std::vector<uint8_t> counter_, keystream_;
  size_t counterPosition_ = 0;
};

class TCipher_AES : public TCipher {
 public:
  TCipher_AES();
  // Keyed at once; the mode stays cmCTSx until changed.
  TCipher_AES(const void* key, size_t size);
  ~TCipher_AES() override;
  const char* ClassName() const override { return "TCipher_AES"; }
  void SelfTest() override { throw std::runtime_error("Not implemented 20"); }
  int Rounds() const { return rounds_; }
  void EncryptOneBlock(uint8_t* block) const override;
  void DecryptOneBlock(uint8_t* block) const override;
  // Counter mode as cmCTR codes it from its start, for bytes that lie
  // firstBlock blocks into the stream: the keystream at a place depends on
  // nothing else, so this touches no state and pieces of one stream may be
  // coded on several threads at once. input and output may be the same.
  void CounterAt(uint64_t firstBlock, const uint8_t* input, uint8_t* output, size_t size) const;

 protected:
  void SetKey(const uint8_t* key, size_t size) override;
  void CounterBlocks(uint8_t* counter, const uint8_t* input, uint8_t* output, size_t blocks) override;

 private:
  int rounds_ = 0;
  uint32_t encryptKeys_[60] = {};
  uint32_t decryptKeys_[60] = {};
  // The same round keys as bytes, for the CPU's AES instructions.
  uint8_t encryptKeyBytes_[240] = {};
  uint8_t decryptKeyBytes_[240] = {};
};

}  // namespace vandrel::zip
