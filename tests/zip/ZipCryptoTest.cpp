/*
 * Checks the archive's cryptography from the bottom up: CRC-32 and SHA-1 first, then HMAC and
 * PBKDF2, then the AES block and its buffer modes, and last the two entry encryptions that combine
 * such parts. Primitives are held against published vectors, modes against small models or a round
 * trip, and random salts and headers against repetition. When several tests fail together, the
 * earliest one is usually the place to start. Test inputs are fixed or generated from a fixed
 * seed, so apart from the salt and header tests a failure repeats exactly.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zip/CipherAes.h"
#include "zip/CpuInstructions.h"
#include "zip/Crc32.h"
#include "zip/HashRegistry.h"
#include "zip/Pbkdf2.h"
#include "zip/ZipCrypto.h"

namespace vandrel::zip {
namespace {

// Reads two digits at a time, so "7f" gives 127; an odd last digit is ignored.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}
// Writes lower-case digits, high half first, so 0x5A gives "5a"; expected values in the tables
// must be lower case to match.
std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(CryptoTest, Crc32CheckValueAndPieces) {
  // UpdateCrc32 works on the raw register: the caller starts it at all ones and inverts the
  // result. Only with both steps do these nine digits give the standard check value.
  const std::string digits = "123456789";
  EXPECT_EQ(~UpdateCrc32(0xFFFFFFFF, digits.data(), digits.size()), 0xCBF43926u);
  // Any split gives the same register, and the one-byte step agrees with the buffer step.
  std::string text(1000, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = char(i * 7 + 3);
  const uint32_t whole = UpdateCrc32(0xFFFFFFFF, text.data(), text.size());
  // 333 is a multiple of neither 16 nor 64, so the second call starts off any block boundary with
  // a register carried over from the first.
  uint32_t pieces = UpdateCrc32(0xFFFFFFFF, text.data(), 333);
  pieces = UpdateCrc32(pieces, text.data() + 333, text.size() - 333);
  uint32_t bytewise = 0xFFFFFFFF;
  for (char c : text) bytewise = Crc32Byte(uint8_t(c), bytewise);
  EXPECT_EQ(whole, pieces);
  EXPECT_EQ(whole, bytewise);
}

// The buffer step folds 64 bytes at a time with the carry-less multiply where
// the CPU has it and leaves the rest to zlib: both agree with the one-byte
// step at every length and alignment around the fold's steps, from any
// register.
TEST(CryptoTest, Crc32BufferStepAgreesWithTheByteStepAtEveryLengthAndAlignment) {
  std::vector<uint8_t> data(3 << 20);
  uint32_t seed = 1;
  // A linear congruential generator in wrapping 32-bit arithmetic. Bits 16 to 23 are used because
  // the lowest bits repeat after a few steps; the first byte is 1103527590 >> 16 = 16838, cut to
  // 198.
  for (auto& b : data) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  auto bytewise = [&](uint32_t crc, size_t at, size_t n) {
    for (size_t i = 0; i < n; ++i) crc = Crc32Byte(data[at + i], crc);
    return crc;
  };
  // The second pass forbids the special instructions, so the plain path is tested even on a
  // processor that has them.
  for (bool instructions : {true, false}) {
    AllowCpuInstructions(instructions);
    // Sixteen offsets cover each position within a 16-byte vector, and lengths up to 400 run from
    // empty through six 64-byte steps with a 16-byte rest.
    for (size_t offset = 0; offset < 16; ++offset)
      for (size_t n = 0; n <= 400; ++n)
        for (uint32_t start : {0xFFFFFFFFu, 0x12345678u})
          ASSERT_EQ(UpdateCrc32(start, data.data() + offset, n), bytewise(start, offset, n))
              << instructions << " " << offset << " " << n;
    // Long runs that start off alignment; the longer one covers offsets 3 up to size - 2, so it
    // also ends off a block boundary.
    for (size_t n : {size_t(1) << 20, data.size() - 5})
      EXPECT_EQ(UpdateCrc32(0xFFFFFFFF, data.data() + 3, n), bytewise(0xFFFFFFFF, 3, n)) << instructions << " " << n;
  }
  // The setting outlives this test, so it is switched back on for the ones that follow.
  AllowCpuInstructions(true);
}

TEST(CryptoTest, Sha1Vectors) {
  // The lengths exercise the padding. The 56-byte message leaves no room for the marker and the
  // 8-byte length (56 + 1 + 8 = 65), so it spills into a second 64-byte block; a million bytes is
  // exactly 15625 blocks, so the padding fills one of its own.
  struct Case {
    std::string message;
    std::string digest;
  } cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  const HashDescriptor& sha1 = Sha1Descriptor();
  for (const auto& c : cases) EXPECT_EQ(ToHex(HashData(sha1, c.message.data(), c.message.size())), c.digest);
  // Fed in uneven pieces.
  Sha1State state;
  Sha1Init(state);
  const std::string m = cases[3].message;
  // The first byte is buffered, the next 63 complete that block exactly, and the remaining 999936
  // bytes are whole blocks. This tests both the buffered and the direct way in.
  Sha1Update(state, m.data(), 1);
  Sha1Update(state, m.data() + 1, 63);
  Sha1Update(state, m.data() + 64, m.size() - 64);
  std::vector<uint8_t> digest(20);
  Sha1Final(state, digest.data());
  EXPECT_EQ(ToHex(digest), cases[3].digest);
}

TEST(CryptoTest, HashRegistryFindsSha1ByIdAndName) {
  for (const char* name : {"SHA1", "sha1", "Sha1"}) EXPECT_EQ(FindHashByName(name), &Sha1Descriptor()) << name;
  EXPECT_EQ(FindHashByName("MD5"), nullptr);
  EXPECT_EQ(FindHashById(3), &Sha1Descriptor());
  EXPECT_EQ(FindHashById(9), nullptr);
  EXPECT_EQ(FindHashById(4), nullptr);
  // A descriptor whose check value does not fit must be refused, and the refusal must leave the
  // entry already registered under 3 in place.
  HashDescriptor wrong = Sha1Descriptor();
  wrong.checkValue = 1;
  EXPECT_FALSE(RegisterHash(3, &wrong));
  EXPECT_EQ(FindHashById(3), &Sha1Descriptor());
}

TEST(CryptoTest, HmacSha1Rfc2202) {
  // The 80-byte keys exceed SHA-1's 64-byte block and are hashed to 20 bytes before use, while
  // shorter keys are filled up with zeros. The truncation case is compared here with its full
  // 20-byte code.
  struct Case {
    std::vector<uint8_t> key;
    std::vector<uint8_t> data;
    std::string mac;
  } cases[] = {
      {std::vector<uint8_t>(20, 0x0b), Bytes("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {Bytes("Jefe"), Bytes("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::vector<uint8_t>(20, 0xaa), std::vector<uint8_t>(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<uint8_t>(50, 0xcd),
       "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::vector<uint8_t>(20, 0x0c), Bytes("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::vector<uint8_t>(80, 0xaa), Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::vector<uint8_t>(80, 0xaa),
       Bytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const auto& c : cases) {
    HmacContext context;
    HmacInit(context, &Sha1Descriptor(), c.key.data(), c.key.size());
    HmacUpdate(context, c.data.data(), c.data.size());
    EXPECT_EQ(ToHex(HmacFinal(context)), c.mac);
  }
  // Without a hash the three calls must still be harmless and end in an empty code.
  HmacContext none;
  HmacInit(none, nullptr, "k", 1);
  HmacUpdate(none, "x", 1);
  EXPECT_TRUE(HmacFinal(none).empty());
}

TEST(CryptoTest, Pbkdf2Rfc6070) {
  // A length of 25 needs two 20-byte SHA-1 blocks, the second cut to 5 bytes, and 16 cuts the
  // first. The last row gives its string lengths explicitly because a plain literal would end at
  // the embedded zero byte.
  struct Case {
    std::string password, salt;
    uint32_t iterations;
    uint16_t length;
    std::string derived;
  } cases[] = {
      {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const auto& c : cases) {
    TPBKDF2 generator(c.password, c.iterations, uint16_t(c.salt.size()),
                      reinterpret_cast<const uint8_t*>(c.salt.data()));
    EXPECT_EQ(ToHex(generator.GetBytes(c.length)), c.derived) << c.password << " " << c.iterations;
  }
  std::vector<uint8_t> out;
  // A missing hash is reported as 1. The second call, with 0 as its sixth argument, reports 0, and
  // out must still be empty after both.
  EXPECT_EQ(Pbkdf2(nullptr, "p", 1, 20, out, 1, 1, reinterpret_cast<const uint8_t*>("s")), 1);
  EXPECT_EQ(Pbkdf2(&Sha1Descriptor(), "p", 1, 20, out, 0, 1, reinterpret_cast<const uint8_t*>("s")), 0);
  EXPECT_TRUE(out.empty());
}

TEST(CryptoTest, Aes128192256Fips197) {
  const std::vector<uint8_t> plain = FromHex("00112233445566778899aabbccddeeff");
  // The round count is the number of 4-byte key words plus 6, so keys of 16, 24 and 32 bytes give
  // 10, 12 and 14. An empty cipher marks the row that has its own plaintext and result, filled in
  // by the loop below.
  struct Case {
    std::string key;
    int rounds;
    std::string cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 14, "8ea2b7ca516745bfeafc49904b496089"},
      // Appendix B of the standard.
      {"2b7e151628aed2a6abf7158809cf4f3c", 10, ""},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> key = FromHex(c.key);
    TCipher_AES aes(key.data(), key.size());
    EXPECT_EQ(aes.Rounds(), c.rounds);
    std::vector<uint8_t> block = c.cipher.empty() ? FromHex("3243f6a8885a308d313198a2e0370734") : plain;
    aes.EncryptOneBlock(block.data());
    EXPECT_EQ(ToHex(block), c.cipher.empty() ? "3925841d02dc09fbdc118597196a0b32" : c.cipher);
    // The block was encrypted in place, so decrypting it with the same object must restore the
    // input.
    aes.DecryptOneBlock(block.data());
    EXPECT_EQ(ToHex(block), c.cipher.empty() ? "3243f6a8885a308d313198a2e0370734" : ToHex(plain));
  }
  // A 20-byte key is padded with zeros to 24 bytes.
  const std::vector<uint8_t> key20 = FromHex("000102030405060708090a0b0c0d0e0f10111213");
  std::vector<uint8_t> key24 = key20;
  key24.resize(24, 0);
  TCipher_AES a(key20.data(), key20.size()), b(key24.data(), key24.size());
  std::vector<uint8_t> x = plain, y = plain;
  a.EncryptOneBlock(x.data());
  b.EncryptOneBlock(y.data());
  EXPECT_EQ(a.Rounds(), 12);
  EXPECT_EQ(x, y);
}

TEST(CryptoTest, BufferModesRoundTripAndCheckTheKey) {
  const std::vector<uint8_t> key = FromHex("000102030405060708090a0b0c0d0e0f");
  // 100 bytes are six blocks and a 4-byte tail, so the block modes must also handle a partial
  // block without changing the length.
  std::vector<uint8_t> data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13);
  for (auto mode :
       {TCipherMode::cmCTSx, TCipherMode::cmCBCx, TCipherMode::cmCFB8, TCipherMode::cmOFB8, TCipherMode::cmCTR}) {
    // Two objects are needed because encrypting moves the feedback on; decryption has to start
    // from the same initial state as encryption did.
    TCipher_AES enc(key.data(), key.size()), dec(key.data(), key.size());
    enc.SetMode(mode);
    dec.SetMode(mode);
    std::vector<uint8_t> c(data.size()), p(data.size());
    enc.EncryptBuffer(data.data(), c.data(), c.size());
    EXPECT_NE(c, data);
    dec.DecryptBuffer(c.data(), p.data(), p.size());
    EXPECT_EQ(p, data) << int(mode);
  }
  TCipher_AES unkeyed;
  uint8_t b[4] = {};
  // Caught by hand because both the error code and the class name in the message are checked,
  // which EXPECT_THROW cannot do.
  try {
    unkeyed.EncryptBuffer(b, b, 4);
    FAIL() << "no exception";
  } catch (const ECipherException& e) {
    EXPECT_EQ(e.ErrorCode(), 3);
    EXPECT_NE(std::string(e.what()).find("TCipher_AES"), std::string::npos);
  }
}

// The authentication modes against a model built on the block operation:
// only the feedback changes, the output stays as it was, and decrypting
// computes the same code.
TEST(CryptoTest, AuthenticationModesOnlyChangeTheFeedback) {
  const std::vector<uint8_t> key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  std::vector<uint8_t> data(37);  // two blocks and a tail
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 29 + 1);
  TCipher_AES model(key.data(), key.size());
  // Takes its block by value, so the caller's feedback stays intact and can still be combined with
  // the result.
  auto e = [&](std::vector<uint8_t> block) {
    model.EncryptOneBlock(block.data());
    return block;
  };
  for (auto mode : {TCipherMode::cmCBCMAC, TCipherMode::cmCTSMAC, TCipherMode::cmCFBMAC8}) {
    SCOPED_TRACE(int(mode));
    // The starting feedback is read from a freshly keyed cipher rather than assumed to be zero.
    std::vector<uint8_t> f = TCipher_AES(key.data(), key.size()).Feedback();
    if (mode == TCipherMode::cmCFBMAC8) {
      // One block operation per data byte: the feedback is encrypted, its first byte drops out,
      // and the data byte XORed with the first result byte enters at the end. The feedback stays
      // 16 bytes long.
      for (uint8_t in : data) {
        const std::vector<uint8_t> b = e(f);
        f.erase(f.begin());
        f.push_back(uint8_t(in ^ b[0]));
      }
    } else {
      size_t i = 0;
      for (; i + 16 <= data.size(); i += 16) {
        std::vector<uint8_t> x(16);
        for (size_t k = 0; k < 16; ++k) x[k] = data[i + k] ^ f[k];
        const std::vector<uint8_t> b = e(x);
        // The two modes differ only here: cmCBCMAC XORs the old feedback into the encrypted block,
        // while cmCTSMAC keeps the encrypted block alone.
        for (size_t k = 0; k < 16; ++k) f[k] = mode == TCipherMode::cmCBCMAC ? uint8_t(b[k] ^ f[k]) : b[k];
      }
      // After the whole blocks at 0 and 16, the 5-byte tail causes one more step, in which the
      // feedback is XORed with its own encryption.
      const std::vector<uint8_t> b = e(f);
      for (size_t k = 0; k < 16; ++k) f[k] ^= b[k];
    }
    for (bool decrypt : {false, true}) {
      TCipher_AES mac(key.data(), key.size());
      mac.SetMode(mode);
      // Filled with a marker value so that any write to the output shows. Both directions get the
      // same input and must reach the same feedback.
      std::vector<uint8_t> out(data.size(), 0xEE);
      if (decrypt)
        mac.DecryptBuffer(data.data(), out.data(), data.size());
      else
        mac.EncryptBuffer(data.data(), out.data(), data.size());
      EXPECT_EQ(mac.Feedback(), f);
      EXPECT_EQ(out, std::vector<uint8_t>(data.size(), 0xEE));
    }
  }
}

TEST(CryptoTest, CounterModeStartsAtOneAndPiecesEqualOnePiece) {
  const std::vector<uint8_t> key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  // With zero data the output is the keystream itself, which lets its first block be compared
  // directly with an encrypted counter.
  std::vector<uint8_t> data(200, 0);
  TCipher_AES whole(key.data(), key.size());
  whole.SetMode(TCipherMode::cmCTR);
  std::vector<uint8_t> one(data.size());
  whole.EncryptBuffer(data.data(), one.data(), data.size());
  // The first keystream block is the encrypted little-endian counter 1.
  std::vector<uint8_t> counter(16, 0);
  counter[0] = 1;
  TCipher_AES plain(key.data(), key.size());
  plain.EncryptOneBlock(counter.data());
  EXPECT_EQ(std::vector<uint8_t>(one.begin(), one.begin() + 16), counter);
  for (std::vector<size_t> sizes : {std::vector<size_t>{1, 15, 33}, {16, 16, 1}, {7}, {0, 199}}) {
    TCipher_AES pieces(key.data(), key.size());
    pieces.SetMode(TCipherMode::cmCTR);
    std::vector<uint8_t> out(data.size());
    size_t at = 0;
    for (size_t k = 0; at < data.size(); ++k) {
      // Once the list is used up, the last size plus one repeats: {7} gives 7, 8, 8 and so on, and
      // {0, 199} gives 0, 199, then the one byte left. Pieces thus end inside blocks, and an empty
      // piece must not move the counter.
      size_t n = std::min(k < sizes.size() ? sizes[k] : sizes.back() + 1, data.size() - at);
      pieces.EncryptBuffer(data.data() + at, out.data() + at, n);
      at += n;
    }
    EXPECT_EQ(out, one);
  }
}

TEST(CryptoTest, AesTransformLayoutAndFreshSalts) {
  // The header is a salt of half the key length plus a 2-byte password check: 8 + 2, 12 + 2 and 16
  // + 2 bytes.
  struct Case {
    int bits;
    size_t header;
    uint8_t strength;
  } cases[] = {{128, 10, 1}, {192, 14, 2}, {256, 18, 3}};
  for (const auto& c : cases) {
    TAESCryptoTransform t(c.bits, 2, 8);
    t.Initialize("secret");
    EXPECT_EQ(t.GetHeader().size(), c.header);
    EXPECT_EQ(t.GetHeaderSize(), c.header);
    EXPECT_EQ(t.GetTrailerSize(), 10u);
    ZipExtraField field = t.GetExtraField();
    EXPECT_EQ(field.id, 0x9901);
    // The layout is the version as two bytes, low byte first, the letters AE, the key strength,
    // and the real compression method as two bytes. Version 2 and method 8 come from the
    // constructor arguments.
    EXPECT_EQ(field.data, (std::vector<uint8_t>{2, 0, 'A', 'E', c.strength, 8, 0}));
    // Decrypting with the header and the right password gives the data back and the code matches.
    std::vector<uint8_t> data(77, 'z'), enc(77), dec(77);
    t.EncryptBlock(data.data(), 40, enc.data());
    // The first 40 bytes end 8 bytes into the third block, so this call must go on in the middle
    // of the keystream. The code is taken only after the last piece, since it covers all the
    // encrypted data.
    t.EncryptBlock(data.data() + 40, 37, enc.data() + 40);
    std::vector<uint8_t> code = t.GetAuthenticationCode();
    ASSERT_EQ(code.size(), 10u);
    TAESCryptoTransform r(c.bits, 2, 8);
    r.SetTransformMode(TAESCryptoTransform::Mode::Decrypting);
    r.Initialize("secret");
    const std::vector<uint8_t> header = t.GetHeader();
    // The salt travels in the header, so the mode and password are set first and the password can
    // be checked only after this call. The failed check with "Secret" must not disturb the
    // decryption that follows.
    r.ReadHeader(header.data(), header.size());
    EXPECT_TRUE(r.CheckPassword("secret"));
    EXPECT_FALSE(r.CheckPassword("Secret"));
    r.DecryptBlock(enc.data(), enc.size(), dec.data());
    EXPECT_EQ(dec, data);
    r.ReadAuthenticationCode(code.data(), code.size());
    EXPECT_FALSE(r.AuthenticationFailed(0, 0));
  }
  TAESCryptoTransform v1(256, 1, 0);
  v1.Initialize("p");
  EXPECT_EQ(v1.GetTrailerSize(), 0u);
  EXPECT_TRUE(v1.GetAuthenticationCode().empty());
  // Salts come from the random source: many transforms never share one.
  std::set<std::vector<uint8_t>> salts;
  // The set drops duplicates, so a size of 50 means that no salt came up twice even though the
  // password is the same.
  for (int i = 0; i < 50; ++i) {
    TAESCryptoTransform t(128, 2, 8);
    t.Initialize("same password");
    salts.insert(t.Salt());
  }
  EXPECT_EQ(salts.size(), 50u);
  // Salt bytes use the full byte range (255 included) over enough draws.
  std::set<uint8_t> seen;
  // 400 salts of 16 bytes are 6400 draws; the chance that some byte value is missing by accident
  // is only a few in a billion.
  for (int i = 0; i < 400; ++i) {
    TPBKDF2 g("p", 1, 16);
    for (uint8_t b : g.GetSalt()) seen.insert(b);
  }
  EXPECT_EQ(seen.size(), 256u);
}

TEST(CryptoTest, TraditionalHeaderCarriesTheCrcAndDecrypts) {
  for (const std::string password : {"", "secret"}) {
    ZipCryptoKeys keys;
    const uint32_t crc = 0xA1B2C3D4;
    std::vector<uint8_t> header = MakeZipCryptoHeader(password, crc, keys);
    ASSERT_EQ(header.size(), 12u);
    ZipCryptoKeys dec;
    InitZipCryptoKeys(password, dec);
    std::vector<uint8_t> plain(12);
    for (int i = 0; i < 12; ++i) {
      // The stream byte comes from the keys as they stand before this byte, and the keys then
      // advance with the plain byte, not the encrypted one. Swapping these steps would garble the
      // rest of the header.
      plain[i] = header[i] ^ ZipCryptoStreamByte(dec);
      UpdateZipCryptoKeys(plain[i], dec);
    }
    // The last two bytes hold the upper half of the CRC, low byte first: 0xA1B2C3D4 >> 16 is
    // 0xA1B2, stored as B2, A1.
    EXPECT_EQ(plain[10], 0xB2);
    EXPECT_EQ(plain[11], 0xA1);
    // Two headers for the same entry differ in their random part.
    ZipCryptoKeys other;
    EXPECT_NE(MakeZipCryptoHeader(password, crc, other), header);
  }
  // The key set-up of the format: the published initial values.
  ZipCryptoKeys keys;
  // Each password character would change the keys, so an empty password shows the starting
  // constants unmixed.
  InitZipCryptoKeys("", keys);
  EXPECT_EQ(keys.key0, 0x12345678u);
  EXPECT_EQ(keys.key1, 0x23456789u);
  EXPECT_EQ(keys.key2, 0x34567890u);
}

}  // namespace
}  // namespace vandrel::zip
