/*
 * Turns an entry's raw bytes into what is stored for it: an optional encryption header, the data
 * deflated and encrypted as the options ask, and an optional authentication code. An encoder is
 * driven in that order, Header, then the blocks through Encode or EncodeDeflated, then Trailer,
 * because the running CRC register and the cipher state advance with each block. Blocks may also
 * be prepared out of order, by DeflatePrimedBlock or CodeApart, and EncodeDeflated then joins them
 * to the running state. EncodeEntry makes the whole sequence for data held in memory.
 */
#include "zip/EntryEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "zip/Crc32.h"
#include "zip/SecureRandom.h"
#include "zip/ZaUClasses.h"
#include "zip/ZipCrypto.h"

namespace vandrel::zip {

// zlib keeps a pointer back to its stream, so the stream stays where it was
// made. (Not in the anonymous namespace: EntryEncoder::Deflater, which the
// header names, derives from it.)
struct RawDeflater {
  z_stream z{};
  explicit RawDeflater(int level) {
    // Negative window bits select raw deflate, with no zlib header or checksum, over a 32 KiB
    // window.
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("error " + std::to_string(Z_STREAM_ERROR));
  }
  ~RawDeflater() { deflateEnd(&z); }
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  // Deflates one block into out and returns the bytes produced: a sync flush
  // after every block but the last, which finishes the stream.
  size_t Block(std::span<const uint8_t> input, bool last, std::vector<uint8_t>& out) {
    // The 64 bytes beyond the bound keep the first pass from doubling the buffer. out only grows,
    // so the return value, not out.size(), tells how much of it is output.
    out.resize(std::max<size_t>(out.size(), deflateBound(&z, uLong(input.size())) + 64));
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = uInt(input.size());
    size_t produced = 0;
    int result;
    do {
      // zlib repeats the flush marker when a sync flush is continued with too little room, so each
      // call gets at least 64 bytes.
      if (out.size() - produced < 64) out.resize(out.size() * 2);
      z.next_out = out.data() + produced;
      z.avail_out = uInt(out.size() - produced);
      result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
      // Z_BUF_ERROR only says that no progress was possible; the loop condition then decides
      // whether to go on.
      if (result < 0 && result != Z_BUF_ERROR) throw std::runtime_error("error " + std::to_string(result));
      produced = out.size() - z.avail_out;
    } while (last ? result != Z_STREAM_END : (z.avail_out == 0 || z.avail_in > 0));
    return produced;
  }
};

struct EntryEncoder::Deflater : RawDeflater {
  using RawDeflater::RawDeflater;
};

// The sync flush ends a block on a byte boundary, so blocks deflated on different threads can be
// put one after another as a single stream. Matches may reach back into the dictionary, which must
// therefore be the bytes directly before input.
DeflatedBlock DeflatePrimedBlock(int level, std::span<const uint8_t> dictionary, std::span<const uint8_t> input,
                                 bool last) {
  DeflatedBlock block;
  block.inputSize = input.size();
  block.crcRegister = UpdateCrc32(0xFFFFFFFF, input.data(), input.size());
  // Each thread keeps its stream and its output buffer from block to block:
  // a reset stream deflates as a new one, and memory a thread has touched
  // once costs no page faults again.
  thread_local std::unique_ptr<RawDeflater> deflater;
  thread_local int deflaterLevel = -1;
  thread_local std::vector<uint8_t> scratch;
  if (!deflater || deflaterLevel != level) {
    // Emptied first, so that if the constructor throws, the next call finds no stream and builds
    // one whatever deflaterLevel says.
    deflater.reset();
    deflater = std::make_unique<RawDeflater>(level);
    deflaterLevel = level;
  } else if (deflateReset(&deflater->z) != Z_OK) {
    throw std::runtime_error("error " + std::to_string(Z_STREAM_ERROR));
  }
  if (dictionary.size() > kDeflateDictionarySize) dictionary = dictionary.last(kDeflateDictionarySize);
  if (!dictionary.empty()) {
    const int result = deflateSetDictionary(&deflater->z, dictionary.data(), uInt(dictionary.size()));
    if (result != Z_OK) throw std::runtime_error("error " + std::to_string(result));
  }
  const size_t produced = deflater->Block(input, last, scratch);
  block.data.assign(scratch.begin(), scratch.begin() + long(produced));
  return block;
}

// Holds AES when aes is set, otherwise the traditional keys. Either state moves on with the data,
// so Encrypt must see the bytes once and in order.
struct EntryEncoder::Cipher {
  std::unique_ptr<TAESCryptoTransform> aes;
  ZipCryptoKeys keys{};

  void Encrypt(uint8_t* data, size_t size) {
    if (aes)
      aes->EncryptBlock(data, size, data);
    else
      ZipCryptoEncryptBuffer(size, 0, data, keys);
  }
};

int AesKeyBits(EntryCipher cipher) {
  switch (cipher) {
    case EntryCipher::Aes128: return 128;
    case EntryCipher::Aes192: return 192;
    case EntryCipher::Aes256: return 256;
    case EntryCipher::None:
    case EntryCipher::Traditional: break;
  }
  return 0;
}

EntryEncoder::EntryEncoder(EntryEncoderOptions options)
    : options_(std::move(options)), blockSize_(CompressionBufferSize(options_.level)) {
  if (!options_.randomBytes)
    options_.randomBytes = [](uint8_t* buffer, size_t count) { FillSecureRandom(buffer, count); };
  // Primed blocks use the per-thread streams of DeflatePrimedBlock, so only a continuous stream
  // needs a deflater here.
  if (options_.deflate && !options_.primedBlocks) deflater_ = std::make_unique<Deflater>(options_.level);
}

EntryEncoder::~EntryEncoder() = default;

// Creates the cipher state that the later calls depend on; a second call would restart it and is
// refused. Only the traditional header uses dataCrc32.
std::vector<uint8_t> EntryEncoder::Header(uint32_t dataCrc32) {
  if (options_.cipher == EntryCipher::None) return {};
  if (cipher_) throw std::logic_error("The entry's encryption header is made once");
  cipher_ = std::make_unique<Cipher>();
  if (options_.cipher == EntryCipher::Traditional) {
    uint8_t random[10];
    options_.randomBytes(random, sizeof random);
    return MakeZipCryptoHeader(options_.password, random, dataCrc32, cipher_->keys);
  }
  // AE-2, as the entry writer marks it in the entry's extra field.
  const int bits = AesKeyBits(options_.cipher);
  cipher_->aes = std::make_unique<TAESCryptoTransform>(bits, 2, options_.deflate ? kMethodDeflate : kMethodStored);
  cipher_->aes->SetTransformMode(TAESCryptoTransform::Mode::Encrypting);
  // The salt is half as long as the key: 16 bytes for AES-256.
  std::vector<uint8_t> salt(size_t(cipher_->aes->KeyLength() / 2));
  options_.randomBytes(salt.data(), salt.size());
  cipher_->aes->InitializeWithSalt(options_.password, std::move(salt));
  return cipher_->aes->GetHeader();
}

// The result points into this encoder's buffers, or is the input itself when the data is neither
// deflated nor encrypted, so use it before the next call.
std::span<const uint8_t> EntryEncoder::Encode(std::span<const uint8_t> input, bool last) {
  if (options_.cipher != EntryCipher::None && !cipher_)
    throw std::logic_error("The entry's encryption header comes before its data");
  if (options_.deflate && options_.primedBlocks) {
    primed_ = DeflatePrimedBlock(options_.level, tail_, input, last);
    const size_t keep = std::min(input.size(), kDeflateDictionarySize);
    // Only this input's end is kept: after a 100-byte block the next one is primed with 100 bytes.
    tail_.assign(input.end() - long(keep), input.end());
    return EncodeDeflated(primed_);
  }
  crc_ = UpdateCrc32(crc_, input.data(), input.size());
  size_t size = input.size();
  if (deflater_) {
    size = deflater_->Block(input, last, out_);
  } else if (cipher_) {
    // Encryption works in place, so the caller's bytes are copied first.
    out_.assign(input.begin(), input.end());
  } else {
    return input;
  }
  if (cipher_) cipher_->Encrypt(out_.data(), size);
  return {out_.data(), size};
}

// Blocks must come in entry order, each once, since their data may be encrypted in place.
std::span<const uint8_t> EntryEncoder::EncodeDeflated(DeflatedBlock& block) {
  if (options_.cipher != EntryCipher::None && !cipher_)
    throw std::logic_error("The entry's encryption header comes before its data");
  // The block's register was started afresh: joined to the running one as
  // the CRC-32 of the two pieces one after the other.
  crc_ = ~uint32_t(crc32_combine(~crc_, ~block.crcRegister, z_off_t(block.inputSize)));
  // A block from CodeApart is already ciphertext, but the authentication code still has to take it
  // in order.
  if (cipher_ && block.encrypted)
    cipher_->aes->Authenticate(block.data.data(), block.data.size());
  else if (cipher_)
    cipher_->Encrypt(block.data.data(), block.data.size());
  return block.data;
}

bool EntryEncoder::CodesApart() const {
  if (options_.deflate) return false;
  if (options_.cipher == EntryCipher::None) return true;
  // AES can start at any offset, while the traditional keys depend on every byte before. Until
  // Header has made the cipher, this is false for AES too.
  return cipher_ && cipher_->aes;
}

// Leaves the encoder's running CRC alone; EncodeDeflated adds the block's own register later.
void EntryEncoder::CodeApart(uint64_t offset, DeflatedBlock& block) const {
  if (!CodesApart()) throw std::logic_error("This entry's blocks are coded in order");
  block.crcRegister = UpdateCrc32(0xFFFFFFFF, block.data.data(), block.data.size());
  block.inputSize = block.data.size();
  block.encrypted = cipher_ != nullptr;
  if (cipher_) cipher_->aes->EncryptAt(offset, block.data.data(), block.data.size(), block.data.data());
}

std::vector<uint8_t> EntryEncoder::Trailer() {
  if (!cipher_ || !cipher_->aes) return {};
  return cipher_->aes->GetAuthenticationCode();
}

EncodedEntry EncodeEntry(const EntryEncoderOptions& options, std::span<const uint8_t> input) {
  EntryEncoder encoder(options);
  EncodedEntry entry;
  auto append = [&entry](std::span<const uint8_t> bytes) {
    entry.data.insert(entry.data.end(), bytes.begin(), bytes.end());
  };
  // The header precedes the data, so the CRC needs a pass of its own beforehand.
  append(encoder.Header(~UpdateCrc32(0xFFFFFFFF, input.data(), input.size())));
  size_t at = 0;
  // Runs once even for empty input, so a deflated entry still gets its final block. With blocks of
  // 100, 250 bytes go as 100, 100 and 50, the third marked last.
  do {
    const size_t n = std::min(encoder.BlockSize(), input.size() - at);
    append(encoder.Encode(input.subspan(at, n), at + n == input.size()));
    at += n;
  } while (at < input.size());
  append(encoder.Trailer());
  entry.crc32 = encoder.Crc32();
  return entry;
}

}  // namespace vandrel::zip
