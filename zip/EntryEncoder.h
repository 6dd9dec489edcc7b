#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The coding of one entry's data as it goes into an archive: CRC-32, raw
// deflate and encryption (traditional or AES), on the caller's buffers. It
// knows no file, sink or event; the archive's entry writer reads the source,
// asks about progress and writes what comes out.
namespace vandrel::zip {

enum class EntryCipher : uint8_t { None, Traditional, Aes128, Aes192, Aes256 };

// One block coded on its own: its raw deflate bytes (or, stored, its input)
// and the CRC-32 register of its input (started from 0xFFFFFFFF).
struct DeflatedBlock {
  std::vector<uint8_t> data;
  uint32_t crcRegister = 0xFFFFFFFF;
  size_t inputSize = 0;
  // The data is AES-encrypted already (EntryEncoder::CodeApart).
  bool encrypted = false;
};

// The dictionary a primed block gets: at most this many bytes of the input
// before it.
constexpr size_t kDeflateDictionarySize = 32768;

// Deflates one block with a stream of its own, primed with dictionary (the
// input before it, up to kDeflateDictionarySize bytes): ends in a sync flush,
// or, when last, finishes the stream. Blocks made so and joined in order are
// one valid raw deflate stream. Thread-safe: it shares nothing.
DeflatedBlock DeflatePrimedBlock(int level, std::span<const uint8_t> dictionary, std::span<const uint8_t> input,
                                 bool last);

struct EntryEncoderOptions {
  // Raw deflate; otherwise the data is copied as it is.
  bool deflate = false;
  // Each block deflated on its own, primed with the 32 KiB of input before
  // it, so that blocks can be deflated on several threads at once
  // (DeflatePrimedBlock). Otherwise one deflate stream runs through the
  // blocks. Either way every block but the last ends in a sync flush.
  bool primedBlocks = false;
  // The compression mode (0 to 9): the deflate level and the block size.
  int level = 6;
  EntryCipher cipher = EntryCipher::None;
  std::string password{};
  // Fills the encryption header's random bytes (the traditional check bytes,
  // the AES salt). Unset, they come from the system's random source; tests
  // set it to repeat an entry byte for byte.
  std::function<void(uint8_t* buffer, size_t count)> randomBytes{};
};

class EntryEncoder {
 public:
  explicit EntryEncoder(EntryEncoderOptions options);
  ~EntryEncoder();
  EntryEncoder(const EntryEncoder&) = delete;
  EntryEncoder& operator=(const EntryEncoder&) = delete;

  // The input each Encode call takes (only the last may be shorter). Every
  // block but the last ends in a sync flush, so the same input gives the
  // same bytes only in the same blocks.
  size_t BlockSize() const { return blockSize_; }

  // The encryption header that opens the entry's data; empty without
  // encryption. Call it once, before the first block. The traditional header
  // carries part of the CRC-32 of the whole input (dataCrc32), so a caller
  // that streams the data has to read it once before; an AES header ignores
  // it.
  std::vector<uint8_t> Header(uint32_t dataCrc32);

  // Codes the next block; last marks the final one (an empty input may be
  // the final block). The result is valid until the next call; for stored,
  // unencrypted data it is the input itself.
  std::span<const uint8_t> Encode(std::span<const uint8_t> input, bool last);

  // Codes the next block when its deflate bytes were made elsewhere
  // (DeflatePrimedBlock, in order): counts its input into the CRC-32 and
  // encrypts the bytes in place. The result is valid while the block is.
  std::span<const uint8_t> EncodeDeflated(DeflatedBlock& block);

  // Stored data can be coded in blocks on several threads at once: CodeApart
  // takes a block's input in block.data, at offset in the entry's input,
  // and gives its CRC-32 register and, for AES, encrypts it in place (the
  // counter mode's keystream at a place depends on nothing else). It is
  // thread-safe; EncodeDeflated then takes the blocks in order, as the
  // authentication code has to see them. CodesApart says whether the entry
  // can be coded so: stored, not with the traditional cipher, and after
  // Header.
  bool CodesApart() const;
  void CodeApart(uint64_t offset, DeflatedBlock& block) const;

  // The bytes that close the entry's data, after the final block: the AES
  // authentication code; empty otherwise.
  std::vector<uint8_t> Trailer();

  // CRC-32 of the input coded so far.
  uint32_t Crc32() const { return ~crc_; }

 private:
  struct Deflater;
  struct Cipher;

  EntryEncoderOptions options_;
  size_t blockSize_;
  uint32_t crc_ = 0xFFFFFFFF;
  std::unique_ptr<Deflater> deflater_;
  std::unique_ptr<Cipher> cipher_;
  std::vector<uint8_t> out_;
  // The last input, the dictionary of the next primed block.
  std::vector<uint8_t> tail_;
  DeflatedBlock primed_;
};

struct EncodedEntry {
  std::vector<uint8_t> data;  // header, coded blocks, trailer
  uint32_t crc32 = 0;
};

// Codes a whole input in the encoder's blocks, as the archive writes it.
EncodedEntry EncodeEntry(const EntryEncoderOptions& options, std::span<const uint8_t> input);

// Key bits of an AES cipher (0 for the others).
int AesKeyBits(EntryCipher cipher);

}  // namespace vandrel::zip
