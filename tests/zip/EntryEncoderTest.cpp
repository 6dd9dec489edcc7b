/*
 * Compares EntryEncoder with the archiver, byte for byte. ArchiveOneFile writes a real archive and
 * cuts out the entry's data; OptionsOfEntry and HeaderRandomBytes recover from it how the entry
 * was coded and which random bytes were drawn, and EncodeEntry must then reproduce it. Further
 * tests check that primed blocks join into one valid deflate stream and that stored blocks may be
 * coded in any order. An encoder is used in a fixed order: Header, then the data, then Trailer.
 */
#include "zip/EntryEncoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipCrypto.h"

namespace vandrel::zip {
namespace {
namespace fs = std::filesystem;
using namespace vandrel::zip::test;

// One input of the comparison. An empty password means no encryption, whatever cipher is named, so
// cases without one can leave the cipher at its default.
struct EncoderCase {
  const char* name;
  std::string content;
  int mode;  // compression mode: 0 stores
  std::string password;
  TZaCryptoAlgorithm cipher = TZaCryptoAlgorithm::caPkzipClassic;
};

// The archiver's own bytes for one file: its entry and the data behind the
// local header.
struct ArchivedEntry {
  RawEntry entry;
  std::string data;
};

// Packs the content as a single file and takes the archive apart again. The archive lies outside
// the folder being packed, so it cannot become an entry of itself.
ArchivedEntry ArchiveOneFile(const EncoderCase& c, unsigned deflateThreads) {
  const fs::path root = MakeTempFolder("encoder");
  test::WriteFileText(root / "in" / "file.bin", c.content);
  TZipArchiver zip;
  zip.DeflateThreads = deflateThreads;
  zip.SetCompressionMode(c.mode);
  zip.SetPassword(c.password);
  zip.EncryptionMethod = c.cipher;
  zip.FileName = (root / "one.zip").string();
  zip.OpenArchive(fmCreate);
  zip.BaseDir = (root / "in").string();
  zip.AddFiles("*.*");
  zip.CloseArchive();
  const std::string bytes = test::ReadFileText(root / "one.zip");
  RawArchive archive = ParseArchive(bytes);
  // ADD_FAILURE marks the test as failed without leaving it, so an empty entry is returned for the
  // caller to go on with.
  if (!archive.ok || archive.entries.size() != 1) {
    ADD_FAILURE() << "archive not read: " << archive.error;
    return {};
  }
  const RawEntry& e = archive.entries[0];
  // The compressed size covers everything behind the local header, so for an encrypted entry the
  // slice also holds its encryption header and trailer.
  return {e, bytes.substr(size_t(e.dataOffset), e.compressed)};
}

// The random bytes the archiver drew for an entry's encryption header: the
// AES salt stands in the clear, the traditional header's first ten bytes
// come back by decrypting it with the password.
std::vector<uint8_t> HeaderRandomBytes(const ArchivedEntry& a, EntryCipher cipher, const std::string& password) {
  const auto* data = reinterpret_cast<const uint8_t*>(a.data.data());
  if (cipher == EntryCipher::Traditional) {
    ZipCryptoKeys keys;
    InitZipCryptoKeys(password, keys);
    std::vector<uint8_t> plain;
    for (size_t i = 0; i < 10; ++i) {
      // The keys move on with the plain byte, not the encrypted one, so each byte has to be
      // decrypted before the update. Swapping the two steps would spoil every byte after the
      // first.
      plain.push_back(uint8_t(data[i] ^ ZipCryptoStreamByte(keys)));
      UpdateZipCryptoKeys(plain.back(), keys);
    }
    return plain;
  }
  // The salt is half as long as the key: 128 / 16 = 8 bytes, 192 / 16 = 12, 256 / 16 = 16.
  return std::vector<uint8_t>(data, data + AesKeyBits(cipher) / 16);
}

// How the archiver coded that entry, read from the entry itself.
EntryEncoderOptions OptionsOfEntry(const ArchivedEntry& a, const EncoderCase& c) {
  EntryEncoderOptions options;
  options.level = c.mode;
  options.password = c.password;
  const RawEntry& e = a.entry;
  uint16_t method = e.method;
  // Bit 0 of the flags marks an encrypted entry. Method 99 then says AES, and the method really
  // used has moved to the extra field; with traditional encryption it stays in its normal place.
  if (e.flags & 1) {
    if (e.method == 99) {
      // The AES extra field: id, size, version, "AE", strength, real method.
      EXPECT_EQ(ExtraIds(e.extra), std::vector<uint16_t>{0x9901});
      // Two bytes each for id, size, version and "AE" put the strength at offset 8.
      const int strength = uint8_t(e.extra[8]);
      options.cipher = strength == 1 ? EntryCipher::Aes128 : strength == 2 ? EntryCipher::Aes192 : EntryCipher::Aes256;
      // Low byte first: 08 00 gives 8, deflate. The casts to uint8_t keep a char above 0x7F from
      // being extended with its sign and setting the upper bits.
      method = uint16_t(uint8_t(e.extra[9]) | uint8_t(e.extra[10]) << 8);
    } else {
      options.cipher = EntryCipher::Traditional;
    }
  }
  options.deflate = method == 8;
  return options;
}

TEST(EntryEncoderTest, EncoderWritesTheArchiversBytes) {
  // The sizes are chosen around the blocks: some contents fit in one, others need several, and a
  // few end in an odd rest of 5 or 21 bytes.
  const std::vector<EncoderCase> cases = {
      {"stored", TextContent(100000), 0, ""},
      {"deflated", TextContent(200000, 2), 6, ""},
      {"deflated in half-megabyte blocks, incompressible", NoiseContent(1300000, 3), 1, ""},
      {"traditional, stored", TextContent(50000, 4), 0, "s3cret pass"},
      {"traditional, deflated", TextContent(300000, 5), 6, "s3cret pass"},
      {"AES-128, deflated", TextContent(300000, 6), 6, "pw \u00e9", TZaCryptoAlgorithm::caAES_128},
      {"AES-192, stored", NoiseContent(40000, 7), 0, "pw", TZaCryptoAlgorithm::caAES_192},
      {"AES-256, deflated at 9", TextContent(250000, 8), 9, "pw", TZaCryptoAlgorithm::caAES_256},
      // Empty files are stored and never encrypted, whatever was asked.
      {"empty", "", 6, "pw", TZaCryptoAlgorithm::caAES_256},
      {"3 MiB, deflated", TextContent(3 << 20, 9), 6, ""},
      {"3 MiB, traditional, deflated fastest", TextContent(3 << 20, 10), 1, "s3cret pass"},
      {"3 MiB, AES-256, deflated", TextContent(3 << 20, 11), 6, "pw", TZaCryptoAlgorithm::caAES_256},
      // On several threads, stored blocks are summed and encrypted apart.
      {"3 MiB and a bit, stored", NoiseContent((3 << 20) + 5, 12), 0, ""},
      {"3 MiB and a bit, AES-256, stored", NoiseContent((3 << 20) + 21, 13), 0, "pw", TZaCryptoAlgorithm::caAES_256},
      {"2 MiB, AES-128, stored", TextContent(2 << 20, 14), 0, "pw", TZaCryptoAlgorithm::caAES_128},
  };
  // One thread runs one deflate stream through the blocks; more deflate
  // each block on its own.
  for (unsigned threads : {1u, 3u})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + std::string(threads == 1 ? ", one thread" : ", three threads"));
      const ArchivedEntry archived = ArchiveOneFile(c, threads);
      EntryEncoderOptions options = OptionsOfEntry(archived, c);
      // Must follow the thread count, as the two ways of deflating give different bytes for the
      // same content.
      options.primedBlocks = threads > 1;
      if (c.content.empty()) {
        EXPECT_EQ(options.cipher, EntryCipher::None);
        EXPECT_FALSE(options.deflate);
      } else {
        EXPECT_EQ(options.deflate, c.mode > 0);
        // Two booleans that must be opposites: no cipher exactly when there is a password would be
        // wrong, so the cipher is None just for an empty password.
        EXPECT_NE(options.cipher == EntryCipher::None, !c.password.empty());
      }
      if (options.cipher != EntryCipher::None) {
        std::deque<uint8_t> drawn;
        for (uint8_t b : HeaderRandomBytes(archived, options.cipher, c.password)) drawn.push_back(b);
        // Plays the recorded bytes back in place of a random source. The lambda owns its copy and
        // uses it up, so a request for another count, or a second request, fails the check.
        options.randomBytes = [drawn](uint8_t* buffer, size_t count) mutable {
          ASSERT_EQ(count, drawn.size());
          for (size_t i = 0; i < count; ++i, drawn.pop_front()) buffer[i] = drawn.front();
        };
      }
      const auto* input = reinterpret_cast<const uint8_t*>(c.content.data());
      const EncodedEntry encoded = EncodeEntry(options, {input, c.content.size()});
      EXPECT_EQ(encoded.crc32, archived.entry.crc);
      // Has to be an ASSERT: std::equal below reads as many archived bytes as there are encoded
      // ones and would run past a shorter buffer.
      ASSERT_EQ(encoded.data.size(), archived.data.size());
      EXPECT_TRUE(
          std::equal(encoded.data.begin(), encoded.data.end(), reinterpret_cast<const uint8_t*>(archived.data.data())));
    }
}

// Inflates raw deflate data; false when it is not one finished stream.
bool Inflate(const std::vector<uint8_t>& data, std::string& out) {
  z_stream z{};
  // Negative window bits tell zlib to expect raw deflate data without its header and checksum.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  // Z_FINISH in a single call needs room for the whole output. 8 MiB is ample for the largest
  // content passed in, 3 MiB and 77 bytes.
  out.assign(8 << 20, '\0');
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int result = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Reaching the end is not enough: had a block in the middle been marked as final, inflate would
  // stop there with input left over.
  const bool whole = result == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return whole;
}

TEST(EntryEncoderTest, PrimedBlocksJoinIntoOneStreamAndMatchOneStreamInSize) {
  // Compressible text whose blocks refer back across their borders, and
  // noise, at the three block sizes.
  for (int level : {1, 6, 9}) {
    for (const std::string& content : {TextContent(3 << 20, 21), NoiseContent((3 << 20) + 77, 22)}) {
      SCOPED_TRACE(level);
      EntryEncoderOptions options;
      options.deflate = true;
      options.level = level;
      const auto* input = reinterpret_cast<const uint8_t*>(content.data());
      const EncodedEntry serial = EncodeEntry(options, {input, content.size()});
      options.primedBlocks = true;
      const EncodedEntry primed = EncodeEntry(options, {input, content.size()});
      EXPECT_EQ(primed.crc32, serial.crc32);
      std::string back;
      ASSERT_TRUE(Inflate(primed.data, back));
      EXPECT_TRUE(back == content);
      // The dictionary keeps what the blocks share: the size stays with one stream's.
      EXPECT_LT(double(primed.data.size()), double(serial.data.size()) * 1.005);
      // Every block but the last ends in a sync flush marker: the blocks made
      // one by one, as a pool makes them, join into the same bytes.
      EntryEncoder encoder(options);
      std::vector<uint8_t> joined;
      size_t at = 0;
      std::span<const uint8_t> all(input, content.size());
      do {
        const size_t n = std::min(encoder.BlockSize(), content.size() - at);
        // A block may refer back to the content just before it, so it gets up to
        // kDeflateDictionarySize bytes of that. The first block, at 0, has an empty dictionary.
        const auto dictionary =
            all.subspan(at - std::min(at, kDeflateDictionarySize), std::min(at, kDeflateDictionarySize));
        // The last argument is true for the final block alone, which closes the stream.
        DeflatedBlock block = DeflatePrimedBlock(level, dictionary, all.subspan(at, n), at + n == content.size());
        if (at + n < content.size()) {
          ASSERT_GE(block.data.size(), 4u);
          // An empty stored block, with length 0000 and its complement FFFF. It ends on a byte
          // boundary, which is what allows the next block to be appended as whole bytes.
          EXPECT_EQ(std::vector<uint8_t>(block.data.end() - 4, block.data.end()),
                    (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF}));
        }
        const auto coded = encoder.EncodeDeflated(block);
        joined.insert(joined.end(), coded.begin(), coded.end());
        at += n;
      } while (at < content.size());
      // Blocks made by hand must equal those EncodeEntry made from the whole content, so the block
      // borders and dictionaries used here are part of the contract.
      EXPECT_EQ(joined, primed.data);
      EXPECT_EQ(encoder.Crc32(), serial.crc32);
    }
  }
}

TEST(EntryEncoderTest, StoredBlocksCodedApartInAnyOrderGiveTheBytesOfOneRun) {
  const std::string content = NoiseContent((2 << 20) + 1000, 31);
  const auto* input = reinterpret_cast<const uint8_t*>(content.data());
  for (EntryCipher cipher : {EntryCipher::None, EntryCipher::Aes128, EntryCipher::Aes256}) {
    SCOPED_TRACE(int(cipher));
    EntryEncoderOptions options;
    options.cipher = cipher;
    options.password = "pw";
    // Fixed bytes instead of random ones, so that both encoders below use the same salt and their
    // output can be compared.
    options.randomBytes = [](uint8_t* buffer, size_t count) { std::fill(buffer, buffer + count, uint8_t(7)); };
    const EncodedEntry whole = EncodeEntry(options, {input, content.size()});
    EntryEncoder encoder(options);
    // Comes first, because the keys that CodeApart needs are set up along with the header.
    std::vector<uint8_t> joined = encoder.Header(0);
    ASSERT_TRUE(encoder.CodesApart());
    // Blocks of 64 KiB and a short one, coded last to first.
    constexpr size_t kBlock = 65536;
    // Rounds up: 2098152 bytes make 32 full blocks and one of 1000, 33 in all.
    std::vector<DeflatedBlock> blocks((content.size() + kBlock - 1) / kBlock);
    // Tests i before lowering it, so the body sees 32 down to 0 and the unsigned index never wraps
    // into a block number.
    for (size_t i = blocks.size(); i-- > 0;) {
      const size_t at = i * kBlock;
      blocks[i].data.assign(input + at, input + std::min(content.size(), at + kBlock));
      // The offset in the whole content is passed along, since a block coded out of order cannot
      // take its place in the keystream from the blocks before it.
      encoder.CodeApart(at, blocks[i]);
    }
    for (DeflatedBlock& block : blocks) {
      // The joining still runs from first to last: the checksum and the trailer depend on the
      // order of the bytes.
      const auto coded = encoder.EncodeDeflated(block);
      joined.insert(joined.end(), coded.begin(), coded.end());
    }
    const std::vector<uint8_t> trailer = encoder.Trailer();
    joined.insert(joined.end(), trailer.begin(), trailer.end());
    EXPECT_EQ(encoder.Crc32(), whole.crc32);
    EXPECT_TRUE(joined == whole.data);
  }
  // Deflated or traditionally encrypted data is coded in order only.
  EntryEncoderOptions deflated;
  deflated.deflate = true;
  EXPECT_FALSE(EntryEncoder(deflated).CodesApart());
  EntryEncoderOptions traditional;
  traditional.cipher = EntryCipher::Traditional;
  traditional.password = "pw";
  EntryEncoder encoder(traditional);
  // The header is written first so that the answer below comes from the cipher, not from an
  // encoder that is not ready yet.
  encoder.Header(0);
  EXPECT_FALSE(encoder.CodesApart());
}

TEST(EntryEncoderTest, EmptyInputDeflatesToAFinishedStream) {
  EntryEncoderOptions options;
  options.deflate = true;
  const EncodedEntry encoded = EncodeEntry(options, {});
  EXPECT_EQ(encoded.crc32, 0u);
  // No input still gives output, as a deflate stream needs a final block to be complete.
  ASSERT_FALSE(encoded.data.empty());
  z_stream z{};
  ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  // Nothing is expected in here, but inflate wants a valid output buffer even for an empty stream.
  uint8_t out[16];
  z.next_in = const_cast<Bytef*>(encoded.data.data());
  z.avail_in = uInt(encoded.data.size());
  z.next_out = out;
  z.avail_out = sizeof out;
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.total_out, 0u);
  EXPECT_EQ(z.avail_in, 0u);
  inflateEnd(&z);
}

TEST(EntryEncoderTest, EncryptedDataNeedsItsHeaderFirst) {
  EntryEncoderOptions options;
  options.cipher = EntryCipher::Aes256;
  options.password = "pw";
  EntryEncoder encoder(options);
  const uint8_t byte = 'x';
  // Before the header there are no keys to encrypt with. The refused call leaves the encoder
  // usable, as the next line shows.
  EXPECT_THROW(encoder.Encode({&byte, 1}, true), std::logic_error);
  EXPECT_EQ(encoder.Header(0).size(), 16u + 2u);  // salt and password verifier
  // A second header is refused; it would belong to another salt than the data that follows.
  EXPECT_THROW(encoder.Header(0), std::logic_error);
}

}  // namespace
}  // namespace vandrel::zip
