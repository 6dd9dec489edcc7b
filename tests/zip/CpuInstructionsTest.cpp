/*
 * Runs the same hashing or encryption twice, once with the CPU instructions allowed and once
 * without, and demands identical results. AllowCpuInstructions is the shared switch behind this:
 * the code under test consults it, and the tests leave it on when they finish, because the later
 * ones ask the Use functions whether to skip. One test compares the detected features with the
 * kernel's own list, and the last one encrypts an entry with the instructions and decrypts it with
 * the portable code.
 */
#include "zip/CpuInstructions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zip/CipherAes.h"
#include "zip/HashRegistry.h"
#include "zip/Pbkdf2.h"
#include "zip/ZipCrypto.h"

// The paths over the CPU's AES and SHA instructions against the portable code
// on random inputs of every length up to 4 KiB.
namespace vandrel::zip {
namespace {

// Inclusive upper bound of the length loops: 256 AES blocks of 16 bytes, or 64 SHA-1 blocks of 64
// bytes.
constexpr size_t kMaxLength = 4096;

// The generator comes by reference, so successive calls continue one sequence and data, key and
// vector differ. The tests seed it with fixed numbers, which makes a failing length repeatable.
std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t n) {
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = uint8_t(random());
  return bytes;
}

// Runs work once with the instructions and once with the portable code.
template <typename Work>
auto BothWays(Work work) {
  // Since work is called twice, it must build its cipher or hash state inside itself; state kept
  // from the first call would make the second result differ for no good reason.
  AllowCpuInstructions(true);
  auto fast = work();
  AllowCpuInstructions(false);
  auto portable = work();
  AllowCpuInstructions(true);
  return std::pair{fast, portable};
}

// The flags the kernel read from the same CPU, or an empty set where it gives
// none.
std::set<std::string> KernelCpuFlags() {
  // Where the file does not exist the stream fails, the loop body never runs and the empty set is
  // returned.
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    // rfind with position 0 tests for a prefix. The first such line decides, so the flags are
    // those of the first processor listed.
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    std::set<std::string> flags;
    // Splits at white space: "flags : fpu aes" leaves " fpu aes" after the colon and gives the set
    // {aes, fpu}.
    for (std::string flag; words >> flag;) flags.insert(flag);
    return flags;
  }
  return {};
}

TEST(CpuInstructionsTest, FeaturesAgreeWithTheKernelAndFollowTheSwitch) {
  const auto flags = KernelCpuFlags();
  if (flags.empty()) GTEST_SKIP() << "the kernel lists no CPU flags here";
  const bool sse41 = flags.count("sse4_1") != 0;
  // Each feature is expected together with SSE4.1; a CPU listing aes without sse4_1 must report
  // false.
  EXPECT_EQ(UseAesInstructions(), sse41 && flags.count("aes"));
  EXPECT_EQ(UseShaInstructions(), sse41 && flags.count("sha_ni"));
  EXPECT_EQ(CpuHasCarrylessMultiply(), sse41 && flags.count("pclmulqdq"));
  EXPECT_EQ(UseCarrylessMultiply(), CpuHasCarrylessMultiply());

  // With the switch off the Use functions answer false, while CpuHasCarrylessMultiply keeps
  // describing the hardware.
  AllowCpuInstructions(false);
  EXPECT_FALSE(UseAesInstructions());
  EXPECT_FALSE(UseShaInstructions());
  EXPECT_FALSE(UseCarrylessMultiply());
  EXPECT_EQ(CpuHasCarrylessMultiply(), sse41 && flags.count("pclmulqdq"));
  AllowCpuInstructions(true);
}

TEST(CpuInstructionsTest, Sha1AndHmacMatchThePortableCodeAtEveryLength) {
  if (!UseShaInstructions()) GTEST_SKIP() << "no SHA instructions on this CPU";
  std::mt19937 random(1);
  const std::vector<uint8_t> data = RandomBytes(random, kMaxLength);
  const std::vector<uint8_t> key = RandomBytes(random, 20);
  // Starts at 0 so the empty message is covered, and by stepping one byte passes every position at
  // which the padding can fall in a 64-byte block. ASSERT stops at the first bad length.
  for (size_t n = 0; n <= kMaxLength; ++n) {
    auto [fast, portable] = BothWays([&] { return HashData(Sha1Descriptor(), data.data(), n); });
    ASSERT_EQ(fast, portable) << n;
  }
  // Fed in uneven pieces, as the entry writer feeds the authentication code.
  for (size_t piece : {1u, 63u, 64u, 65u, 1000u}) {
    auto [fast, portable] = BothWays([&] {
      HmacContext c;
      HmacInit(c, &Sha1Descriptor(), key.data(), key.size());
      for (size_t at = 0; at < data.size(); at += piece)
        HmacUpdate(c, data.data() + at, std::min(piece, data.size() - at));
      return HmacFinal(c);
    });
    EXPECT_EQ(fast, portable) << piece;
  }
}

TEST(CpuInstructionsTest, AesModesMatchThePortableCodeAtEveryLength) {
  if (!UseAesInstructions()) GTEST_SKIP() << "no AES instructions on this CPU";
  std::mt19937 random(2);
  const std::vector<uint8_t> data = RandomBytes(random, kMaxLength);
  for (size_t keyLength : {16u, 24u, 32u}) {
    const std::vector<uint8_t> key = RandomBytes(random, keyLength);
    const std::vector<uint8_t> vector = RandomBytes(random, 16);
    for (TCipherMode mode : {TCipherMode::cmCTR, TCipherMode::cmCBCx, TCipherMode::cmECBx, TCipherMode::cmCBCMAC}) {
      // The 32-byte key is tried at each length from 0 to 4096, the shorter keys at every seventh
      // to save time. As 7 and 16 share no factor, those steps still reach every remainder of a
      // 16-byte block.
      for (size_t n = 0; n <= kMaxLength; n += keyLength == 32 ? 1 : 7) {
        auto code = [&](bool decrypt) {
          TCipher_AES cipher(key.data(), key.size());
          cipher.Init(key.data(), key.size(), vector.data());
          cipher.SetMode(mode);
          std::vector<uint8_t> out(n);
          // Two calls, so a counter mode carries its keystream across them.
          const size_t first = n / 3;
          // Decrypting is fed the same random bytes, not real ciphertext, because the two paths
          // need to agree with each other and not to restore anything. With n = 100 the calls take
          // 33 and 67 bytes, so the first ends inside a block.
          if (decrypt) {
            cipher.DecryptBuffer(data.data(), out.data(), first);
            cipher.DecryptBuffer(data.data() + first, out.data() + first, n - first);
          } else {
            cipher.EncryptBuffer(data.data(), out.data(), first);
            cipher.EncryptBuffer(data.data() + first, out.data() + first, n - first);
          }
          // The feedback register is compared too: a path that gives the right output but leaves a
          // wrong state behind would otherwise go wrong at some later call.
          out.insert(out.end(), cipher.Feedback().begin(), cipher.Feedback().end());
          return out;
        };
        auto [fastEnc, portableEnc] = BothWays([&] { return code(false); });
        ASSERT_EQ(fastEnc, portableEnc) << keyLength << " " << int(mode) << " " << n;
        auto [fastDec, portableDec] = BothWays([&] { return code(true); });
        ASSERT_EQ(fastDec, portableDec) << keyLength << " " << int(mode) << " " << n;
      }
    }
  }
}

TEST(CpuInstructionsTest, CounterCarriesWithinItsFirstEightBytes) {
  if (!UseAesInstructions()) GTEST_SKIP() << "no AES instructions on this CPU";
  // A counter one block short of wrapping its 64 bits: the next blocks count
  // from zero again and byte 8 stays untouched.
  const std::vector<uint8_t> key(32, 7);
  std::vector<uint8_t> start(16, 0xFF);
  start[0] = 0xFD;
  // A marker right behind the counter: a carry running out of the first eight bytes would change
  // it and with it the keystream.
  start[8] = 0x42;
  // Encrypting zeros in counter mode yields the bare keystream; 20 blocks run well past the wrap.
  const std::vector<uint8_t> zeros(16 * 20, 0);
  auto [fast, portable] = BothWays([&] {
    TCipher_AES cipher(key.data(), key.size());
    cipher.Init(key.data(), key.size(), start.data());
    cipher.SetMode(TCipherMode::cmCTR);
    std::vector<uint8_t> out(zeros.size());
    cipher.EncryptBuffer(zeros.data(), out.data(), out.size());
    return out;
  });
  EXPECT_EQ(fast, portable);
}

TEST(CpuInstructionsTest, EntryEncryptionDecryptsWithThePortableCode) {
  if (!UseAesInstructions() || !UseShaInstructions()) GTEST_SKIP() << "no AES or SHA instructions on this CPU";
  std::mt19937 random(3);
  const std::vector<uint8_t> data = RandomBytes(random, 3 * kMaxLength + 5);
  // The writer works in pieces of 1000 bytes, 12 whole and one of 293, while the reader below
  // takes all 12293 bytes in one call. The split must not influence the result.
  TAESCryptoTransform writer(256, 2, 8);
  writer.Initialize("pass word");
  std::vector<uint8_t> encrypted(data.size());
  for (size_t at = 0; at < data.size(); at += 1000)
    writer.EncryptBlock(data.data() + at, std::min<size_t>(1000, data.size() - at), encrypted.data() + at);
  // Taken after the last block, since the code covers all the encrypted data.
  const std::vector<uint8_t> code = writer.GetAuthenticationCode();
  const std::vector<uint8_t> header = writer.GetHeader();
  // Switched off before the reader exists, so its key derivation runs on the portable code as well
  // as its decryption.
  AllowCpuInstructions(false);
  TAESCryptoTransform reader(256, 2, 8);
  reader.SetTransformMode(TAESCryptoTransform::Mode::Decrypting);
  reader.Initialize("pass word");
  // The header carries the writer's salt, without which the same password would lead to other
  // keys.
  reader.ReadHeader(header.data(), header.size());
  std::vector<uint8_t> plain(data.size());
  reader.DecryptBlock(encrypted.data(), encrypted.size(), plain.data());
  reader.ReadAuthenticationCode(code.data(), code.size());
  EXPECT_FALSE(reader.AuthenticationFailed(0, 0));
  AllowCpuInstructions(true);
  EXPECT_EQ(plain, data);
}

}  // namespace
}  // namespace vandrel::zip
