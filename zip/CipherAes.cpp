/*
 * Implements block cipher modes on top of a one-block primitive, and AES as that primitive. The
 * base class keeps the running feedback, the counter and the unused keystream, and breaks buffers
 * into calls of EncryptOneBlock and DecryptOneBlock, which the AES class answers from tables or
 * with the CPU's instructions. Init has to come first, since it expands the key and resets that
 * state, and coding without it throws. The state runs on from one buffer to the next until
 * ResetFeedback, so one object serves one stream at a time; CounterAt alone works from its
 * arguments and the round keys.
 */
#include "zip/CipherAes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "zip/CpuInstructions.h"

namespace vandrel::zip {
namespace {

// Multiplies in the AES field GF(2^8) by shift and add, where adding is xor. When the shift pushes
// out bit 7, the xor with 0x1B reduces the result back to a byte: Mul(0x80, 2) gives 0x1B.
constexpr uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = uint8_t((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return r;
}

struct Tables {
  uint8_t sbox[256]{};
  uint8_t inverse[256]{};
  uint32_t te[4][256]{};
  uint32_t td[4][256]{};
};

// Turns te[k] into te[k + 1]: the same column contribution for a byte that sits one row lower.
constexpr uint32_t Ror8(uint32_t v) { return (v >> 8) | (v << 24); }

// The S-box from its definition (multiplicative inverse, then the affine map),
// and the round tables from the S-box: one source for all of them.
constexpr Tables MakeTables() {
  Tables t{};
  for (int x = 0; x < 256; ++x) {
    uint8_t inv = 0;
    // Zero has no inverse and keeps inv = 0, so its S-box value is the bare constant 0x63.
    if (x)
      for (int y = 1; y < 256; ++y)
        if (Mul(uint8_t(x), uint8_t(y)) == 1) inv = uint8_t(y);
    uint8_t s = inv;
    // Xors in the inverse rotated left by 1 to 4 bits. For x = 1 the inverse is 1, the rotations
    // make 0x1F, and the xor with 0x63 gives 0x7C.
    for (int k = 1; k < 5; ++k) s ^= uint8_t((inv << k) | (inv >> (8 - k)));
    s ^= 0x63;
    t.sbox[x] = s;
    t.inverse[s] = uint8_t(x);
  }
  // Needs a loop of its own: inverse is filled in S-box order above, so inverse[x] is only sure to
  // be set once that loop has ended.
  for (int x = 0; x < 256; ++x) {
    uint8_t s = t.sbox[x];
    // One table word joins SubBytes and MixColumns for one input byte, top byte first. For x = 0,
    // s is 0x63, twice that is 0xC6 and three times is 0xA5, so te[0][0] is 0xC66363A5 and
    // te[1][0] is 0xA5C66363.
    uint32_t e = uint32_t(Mul(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | Mul(s, 3);
    uint8_t i = t.inverse[x];
    // The same for decryption, with the inverse S-box and the InvMixColumns factors 14, 9, 13 and
    // 11.
    uint32_t d = uint32_t(Mul(i, 14)) << 24 | uint32_t(Mul(i, 9)) << 16 | uint32_t(Mul(i, 13)) << 8 | Mul(i, 11);
    for (int k = 0; k < 4; ++k) {
      t.te[k][x] = e;
      t.td[k][x] = d;
      e = Ror8(e);
      d = Ror8(d);
    }
  }
  return t;
}
// Evaluated at compile time, so no code can run before the tables are filled.
constexpr Tables kT = MakeTables();

// Reads a state column with its first byte on top, whatever the byte order of the CPU; the tables
// and the shifts in the round functions rely on this. Bytes 1, 2, 3, 4 give 0x01020304.
inline uint32_t Load(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void Store(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
inline uint32_t SubWord(uint32_t w) {
  return uint32_t(kT.sbox[w >> 24]) << 24 | uint32_t(kT.sbox[(w >> 16) & 0xFF]) << 16 |
         uint32_t(kT.sbox[(w >> 8) & 0xFF]) << 8 | kT.sbox[w & 0xFF];
}

}  // namespace

// Every work vector is exactly one block long, which the block copies below take for granted. The
// object is unusable until Init has run.
TCipher::TCipher(size_t bufSize, size_t keySize)
    : bufSize_(bufSize),
      keySize_(keySize),
      vector_(bufSize),
      feedback_(bufSize),
      buffer_(bufSize),
      counter_(bufSize),
      keystream_(bufSize) {}

TCipher::~TCipher() {
  // Key material does not outlive the cipher.
  std::fill(vector_.begin(), vector_.end(), 0);
  std::fill(feedback_.begin(), feedback_.end(), 0);
  std::fill(keystream_.begin(), keystream_.end(), 0);
}

// Uses keystream_ as scratch space, so it may only run when no unused keystream is left;
// EncryptBuffer makes sure of that.
void TCipher::CounterBlocks(uint8_t* counter, const uint8_t* in, uint8_t* out, size_t blocks) {
  const size_t n = bufSize_;
  uint8_t* k = keystream_.data();
  for (size_t b = 0; b < blocks; ++b, in += n, out += n) {
    // Adds one to a little-endian number: a byte that wraps to 0 carries into the next, any other
    // result ends the loop. FF 00 becomes 00 01.
    for (size_t i = 0; i < 8 && i < n; ++i)
      if (++counter[i] != 0) break;
    std::memcpy(k, counter, n);
    EncryptOneBlock(k);
    for (size_t i = 0; i < n; ++i) out[i] = in[i] ^ k[i];
  }
}

// SetKey gets at most keySize_ bytes and depends on that limit. A given initialVector must supply
// a full block of bufSize_ bytes. initialized_ is set only after SetKey has returned, so a throw
// on the first keying leaves the cipher unusable.
void TCipher::Init(const void* key, size_t size, const void* initialVector) {
  SetKey(static_cast<const uint8_t*>(key), std::min(size, keySize_));
  std::fill(vector_.begin(), vector_.end(), 0);
  if (initialVector) std::memcpy(vector_.data(), initialVector, bufSize_);
  initialized_ = true;
  ResetFeedback();
}

void TCipher::ResetFeedback() {
  feedback_ = vector_;
  // The counter restarts from zero and not from vector_, so the initial vector has no effect on
  // cmCTR.
  std::fill(counter_.begin(), counter_.end(), 0);
  counterPosition_ = bufSize_;  // no keystream left: the first byte makes the block of counter 1
}

// Refuses a wipe before any state changes. A check-only run keeps the feedback as it stands.
void TCipher::StartCoding(int action) {
  CheckInitialized();
  if (action == kActionWipe) throw std::runtime_error("Not implemented 12");
  if (action != kActionCheck) ResetFeedback();
  TCodingLink::StartCoding(action);
}

// The rest of the chain finishes first, then this cipher resets. After an action other than
// kActionCheck, Feedback() is back at the initial vector, so an authentication code has to be read
// before this call.
void TCipher::FinishCoding(int action) {
  TCodingLink::FinishCoding(action);
  CheckInitialized();
  if (action == kActionWipe) throw std::runtime_error("Not implemented 12");
  if (action != kActionCheck) ResetFeedback();
}

// Decryption runs the chain in the opposite order to encryption. If link A protects itself with B,
// encryption applies B and then A, so decryption must undo A before it hands the data to B.
void TCipher::CodeData(uint8_t* buffer, size_t size, int action) {
  if (action == kActionDecrypt) {
    if (CodesAction(action)) DecryptBuffer(buffer, buffer, size);
    TCodingLink::CodeData(buffer, size, action);
  } else {
    TCodingLink::CodeData(buffer, size, action);
    if (CodesAction(action)) EncryptBuffer(buffer, buffer, size);
  }
}

void TCipher::CheckInitialized() const {
  if (!initialized_)
    throw ECipherException(std::string(ClassName()) + " is not initialized call Init() or InitKey() before.", 3);
}

// Makes one block for the bytewise path of cmCTR and marks all of it unused. It steps the counter
// just as CounterBlocks does, so both paths yield one continuous stream.
void TCipher::NextKeystream() {
  for (size_t i = 0; i < 8 && i < bufSize_; ++i)
    if (++counter_[i] != 0) break;
  std::memcpy(keystream_.data(), counter_.data(), bufSize_);
  EncryptOneBlock(keystream_.data());
  counterPosition_ = 0;
}

// Updates feedback_ from the input and writes no output. A size that is not a multiple of the
// block ends in the tail step, so a message given in pieces needs whole blocks in all but the
// last, except in cmCFBMAC8, which goes byte by byte.
void TCipher::MacBuffer(const uint8_t* in, size_t size) {
  const size_t n = bufSize_;
  uint8_t* f = feedback_.data();
  uint8_t* b = buffer_.data();
  if (mode_ == TCipherMode::cmCFBMAC8) {
    for (size_t i = 0; i < size; ++i) {
      std::memcpy(b, f, n);
      EncryptOneBlock(b);
      // The feedback is a shift register here: the oldest byte drops out and the new one enters at
      // the end.
      std::memmove(f, f + 1, n - 1);
      f[n - 1] = uint8_t(in[i] ^ b[0]);
    }
    return;
  }
  size_t i = 0;
  for (; i + n <= size; i += n) {
    for (size_t k = 0; k < n; ++k) b[k] = in[i + k] ^ f[k];
    EncryptOneBlock(b);
    for (size_t k = 0; k < n; ++k) f[k] = mode_ == TCipherMode::cmCBCMAC ? uint8_t(b[k] ^ f[k]) : b[k];
  }
  if (i < size) {
    // A tail only mixes E(F) into the feedback.
    std::memcpy(b, f, n);
    EncryptOneBlock(b);
    for (size_t k = 0; k < n; ++k) f[k] ^= b[k];
  }
}

void TCipher::EncryptBuffer(const uint8_t* in, uint8_t* out, size_t size) {
  CheckInitialized();
  const size_t n = bufSize_;
  uint8_t* f = feedback_.data();
  uint8_t* b = buffer_.data();
  switch (mode_) {
    case TCipherMode::cmCBCMAC:
    case TCipherMode::cmCTSMAC:
    case TCipherMode::cmCFBMAC8: MacBuffer(in, size); return;
    case TCipherMode::cmCTR: {
      size_t i = 0;
      while (i < size) {
        // The fast path needs both a used-up keystream and a full block of input. With 16-byte
        // blocks, 40 fresh bytes take two blocks here and 8 bytes from a third, and the next call
        // starts with the 8 bytes left in keystream_.
        if (counterPosition_ >= n && size - i >= n) {
          // Whole blocks at once; no keystream is left over after them.
          const size_t blocks = (size - i) / n;
          CounterBlocks(counter_.data(), in + i, out + i, blocks);
          counterPosition_ = n;
          i += blocks * n;
          continue;
        }
        if (counterPosition_ >= n) NextKeystream();
        out[i] = in[i] ^ keystream_[counterPosition_++];
        ++i;
      }
      return;
    }
    case TCipherMode::cmCFB8:
    case TCipherMode::cmOFB8:
      for (size_t i = 0; i < size; ++i) {
        std::memcpy(b, f, n);
        EncryptOneBlock(b);
        uint8_t o = in[i] ^ b[0];
        std::memmove(f, f + 1, n - 1);
        // This is the only difference between the two modes: cmCFB8 feeds back the ciphertext,
        // cmOFB8 the keystream byte, which does not depend on the data.
        f[n - 1] = mode_ == TCipherMode::cmCFB8 ? o : b[0];
        out[i] = o;
      }
      return;
    case TCipherMode::cmECBx: {
      size_t i = 0;
      for (; i + n <= size; i += n) {
        std::memmove(out + i, in + i, n);
        EncryptOneBlock(out + i);
      }
      if (i < size) {
        std::memcpy(b, in + i, size - i);
        EncryptOneBlock(b);
        std::memcpy(out + i, b, size - i);
      }
      return;
    }
    case TCipherMode::cmCTSx:
    case TCipherMode::cmCBCx: {
      size_t i = 0;
      for (; i + n <= size; i += n) {
        // The xor goes to b and not to out, so f still holds the old feedback when cmCTSx mixes it
        // with the new ciphertext below.
        for (size_t k = 0; k < n; ++k) b[k] = in[i + k] ^ f[k];
        EncryptOneBlock(b);
        for (size_t k = 0; k < n; ++k) {
          out[i + k] = b[k];
          f[k] = mode_ == TCipherMode::cmCTSx ? uint8_t(b[k] ^ f[k]) : b[k];
        }
      }
      // The tail is xored with the encrypted feedback instead of being padded, so the output is as
      // long as the input. Changing the feedback again means that a call with a partial block
      // counts as the end of a message.
      if (i < size) {
        std::memcpy(b, f, n);
        EncryptOneBlock(b);
        for (size_t k = 0; i + k < size; ++k) out[i + k] = in[i + k] ^ b[k];
        for (size_t k = 0; k < n; ++k) f[k] ^= b[k];
      }
      return;
    }
  }
}

void TCipher::DecryptBuffer(const uint8_t* in, uint8_t* out, size_t size) {
  CheckInitialized();
  const size_t n = bufSize_;
  uint8_t* f = feedback_.data();
  uint8_t* b = buffer_.data();
  switch (mode_) {
    // In cmCTR and cmOFB8 the data is xored with a keystream that does not depend on it, so the
    // same pass undoes itself. The MAC modes only take in the input, whichever direction is asked
    // for.
    case TCipherMode::cmCTR:
    case TCipherMode::cmOFB8:
    case TCipherMode::cmCBCMAC:
    case TCipherMode::cmCTSMAC:
    case TCipherMode::cmCFBMAC8: EncryptBuffer(in, out, size); return;
    case TCipherMode::cmCFB8:
      for (size_t i = 0; i < size; ++i) {
        std::memcpy(b, f, n);
        EncryptOneBlock(b);
        // Saved before out[i] is written, because in and out may be the same buffer and the
        // feedback needs the ciphertext.
        uint8_t c = in[i];
        std::memmove(f, f + 1, n - 1);
        f[n - 1] = c;
        out[i] = c ^ b[0];
      }
      return;
    case TCipherMode::cmECBx: {
      size_t i = 0;
      for (; i + n <= size; i += n) {
        std::memmove(out + i, in + i, n);
        DecryptOneBlock(out + i);
      }
      if (i < size) {
        std::memcpy(b, in + i, size - i);
        EncryptOneBlock(b);
        std::memcpy(out + i, b, size - i);
      }
      return;
    }
    case TCipherMode::cmCTSx:
    case TCipherMode::cmCBCx: {
      std::vector<uint8_t> c(n);
      size_t i = 0;
      for (; i + n <= size; i += n) {
        // c keeps the ciphertext for the feedback; an in-place call overwrites it in the loop
        // below.
        std::memcpy(c.data(), in + i, n);
        std::memcpy(b, c.data(), n);
        DecryptOneBlock(b);
        for (size_t k = 0; k < n; ++k) {
          out[i + k] = b[k] ^ f[k];
          f[k] = mode_ == TCipherMode::cmCTSx ? uint8_t(c[k] ^ f[k]) : c[k];
        }
      }
      if (i < size) {
        std::memcpy(b, f, n);
        // Encrypts on purpose: the tail was xored with E(F), and only the same E(F) takes it off
        // again.
        EncryptOneBlock(b);
        for (size_t k = 0; i + k < size; ++k) out[i + k] = in[i + k] ^ b[k];
        for (size_t k = 0; k < n; ++k) f[k] ^= b[k];
      }
      return;
    }
  }
}

TCipher_AES::TCipher_AES() : TCipher(16, 32) {}

// Init calls the virtual SetKey, which reaches the AES version because this constructor's body
// runs after the base is built. The base constructor could not do this.
TCipher_AES::TCipher_AES(const void* key, size_t size) : TCipher(16, 32) { Init(key, size); }

TCipher_AES::~TCipher_AES() {
  std::memset(encryptKeys_, 0, sizeof encryptKeys_);
  std::memset(decryptKeys_, 0, sizeof decryptKeys_);
  std::memset(encryptKeyBytes_, 0, sizeof encryptKeyBytes_);
  std::memset(decryptKeyBytes_, 0, sizeof decryptKeyBytes_);
}

// Expands the key into 4 * (rounds + 1) words: 44, 52 or 60 for 16, 24 or 32 key bytes, the last
// filling the arrays exactly. size must not exceed 32, the length of the local copy; Init sees to
// it.
void TCipher_AES::SetKey(const uint8_t* key, size_t size) {
  // A key is padded with zeros to the next AES key length.
  size_t length = size <= 16 ? 16 : size <= 24 ? 24 : 32;
  uint8_t k[32] = {};
  std::memcpy(k, key, size);
  const int nk = int(length / 4);
  rounds_ = nk + 6;
  const int words = 4 * (rounds_ + 1);
  uint32_t* w = encryptKeys_;
  for (int i = 0; i < nk; ++i) w[i] = Load(k + 4 * i);
  uint32_t rcon = 0x01;
  for (int i = nk; i < words; ++i) {
    uint32_t t = w[i - 1];
    if (i % nk == 0) {
      t = SubWord((t << 8) | (t >> 24)) ^ (rcon << 24);
      // Doubles in the AES field, not as a plain integer. A 16-byte key uses ten constants, and
      // after 0x80 come 0x1B and 0x36.
      rcon = Mul(uint8_t(rcon), 2);
    } else if (nk > 6 && i % nk == 4) {
      // Only 32-byte keys get this extra substitution, halfway through each group of eight words,
      // first at word 12.
      t = SubWord(t);
    }
    w[i] = w[i - nk] ^ t;
  }
  // The equivalent inverse cipher: round keys in reverse order, the middle
  // ones passed through InvMixColumns.
  for (int r = 0; r <= rounds_; ++r)
    for (int c = 0; c < 4; ++c) {
      uint32_t v = w[4 * (rounds_ - r) + c];
      // The td tables include the inverse S-box, so passing each byte through sbox first cancels
      // it and leaves InvMixColumns alone. The first and last keys stay as they are because no
      // InvMixColumns step goes with them.
      if (r > 0 && r < rounds_)
        v = kT.td[0][kT.sbox[v >> 24]] ^ kT.td[1][kT.sbox[(v >> 16) & 0xFF]] ^ kT.td[2][kT.sbox[(v >> 8) & 0xFF]] ^
            kT.td[3][kT.sbox[v & 0xFF]];
      decryptKeys_[4 * r + c] = v;
    }
  for (int i = 0; i < words; ++i) {
    Store(encryptKeyBytes_ + 4 * i, encryptKeys_[i]);
    Store(decryptKeyBytes_ + 4 * i, decryptKeys_[i]);
  }
  std::memset(k, 0, sizeof k);
}

// Whichever way is taken, the counter has to come back advanced by blocks, since EncryptBuffer
// continues from it.
void TCipher_AES::CounterBlocks(uint8_t* counter, const uint8_t* in, uint8_t* out, size_t blocks) {
  if (UseAesInstructions())
    AesCounterBlocksWithInstructions(encryptKeyBytes_, rounds_, counter, in, out, blocks);
  else
    TCipher::CounterBlocks(counter, in, out, blocks);
}

void TCipher_AES::CounterAt(uint64_t firstBlock, const uint8_t* input, uint8_t* output, size_t size) const {
  // The counter goes up before each block: the stream's first block has 1.
  uint8_t counter[16] = {};
  // Puts firstBlock in little-endian order, the form in which the counter is stepped. With
  // firstBlock = 2 the first counter used is 3, which belongs to byte 32 of the stream, so a piece
  // must start on a 16-byte border.
  for (int i = 0; i < 8; ++i) counter[i] = uint8_t(firstBlock >> (8 * i));
  const size_t whole = size / 16;
  size_t done = 0;
  if (whole > 0 && UseAesInstructions()) {
    AesCounterBlocksWithInstructions(encryptKeyBytes_, rounds_, counter, input, output, whole);
    done = whole * 16;
  }
  // Codes what is left: everything without the CPU's instructions, otherwise just the tail, going
  // on from the counter they advanced. The last block uses only as many keystream bytes as there
  // is data.
  while (done < size) {
    for (int i = 0; i < 8; ++i)
      if (++counter[i] != 0) break;
    uint8_t keystream[16];
    std::memcpy(keystream, counter, 16);
    EncryptOneBlock(keystream);
    const size_t n = std::min<size_t>(16, size - done);
    for (size_t i = 0; i < n; ++i) output[done + i] = uint8_t(input[done + i] ^ keystream[i]);
    done += n;
  }
}

void TCipher_AES::EncryptOneBlock(uint8_t* block) const {
  if (UseAesInstructions()) {
    AesEncryptBlocksWithInstructions(encryptKeyBytes_, rounds_, block, 1);
    return;
  }
  const uint32_t* rk = encryptKeys_;
  uint32_t s0 = Load(block) ^ rk[0], s1 = Load(block + 4) ^ rk[1], s2 = Load(block + 8) ^ rk[2],
           s3 = Load(block + 12) ^ rk[3];
  // Does all rounds but the last, nine for a 16-byte key. Each new column takes its bytes from
  // four different old columns, which is ShiftRows, so the results wait in t0 to t3 until all four
  // are made.
  for (int r = 1; r < rounds_; ++r) {
    rk += 4;
    uint32_t t0 =
        kT.te[0][s0 >> 24] ^ kT.te[1][(s1 >> 16) & 0xFF] ^ kT.te[2][(s2 >> 8) & 0xFF] ^ kT.te[3][s3 & 0xFF] ^ rk[0];
    uint32_t t1 =
        kT.te[0][s1 >> 24] ^ kT.te[1][(s2 >> 16) & 0xFF] ^ kT.te[2][(s3 >> 8) & 0xFF] ^ kT.te[3][s0 & 0xFF] ^ rk[1];
    uint32_t t2 =
        kT.te[0][s2 >> 24] ^ kT.te[1][(s3 >> 16) & 0xFF] ^ kT.te[2][(s0 >> 8) & 0xFF] ^ kT.te[3][s1 & 0xFF] ^ rk[2];
    uint32_t t3 =
        kT.te[0][s3 >> 24] ^ kT.te[1][(s0 >> 16) & 0xFF] ^ kT.te[2][(s1 >> 8) & 0xFF] ^ kT.te[3][s2 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  // The last round has no MixColumns, so it uses the plain S-box in place of the te tables.
  auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return uint32_t(kT.sbox[a >> 24]) << 24 | uint32_t(kT.sbox[(b >> 16) & 0xFF]) << 16 |
           uint32_t(kT.sbox[(c >> 8) & 0xFF]) << 8 | kT.sbox[d & 0xFF];
  };
  Store(block, last(s0, s1, s2, s3) ^ rk[0]);
  Store(block + 4, last(s1, s2, s3, s0) ^ rk[1]);
  Store(block + 8, last(s2, s3, s0, s1) ^ rk[2]);
  Store(block + 12, last(s3, s0, s1, s2) ^ rk[3]);
}

// Has the same shape as encryption because decryptKeys_ is already reversed and transformed: rk
// runs upward here too. The columns are picked in the other direction (s0, s3, s2, s1), which
// undoes ShiftRows.
void TCipher_AES::DecryptOneBlock(uint8_t* block) const {
  if (UseAesInstructions()) {
    AesDecryptBlocksWithInstructions(decryptKeyBytes_, rounds_, block, 1);
    return;
  }
  const uint32_t* rk = decryptKeys_;
  uint32_t s0 = Load(block) ^ rk[0], s1 = Load(block + 4) ^ rk[1], s2 = Load(block + 8) ^ rk[2],
           s3 = Load(block + 12) ^ rk[3];
  for (int r = 1; r < rounds_; ++r) {
    rk += 4;
    uint32_t t0 =
        kT.td[0][s0 >> 24] ^ kT.td[1][(s3 >> 16) & 0xFF] ^ kT.td[2][(s2 >> 8) & 0xFF] ^ kT.td[3][s1 & 0xFF] ^ rk[0];
    uint32_t t1 =
        kT.td[0][s1 >> 24] ^ kT.td[1][(s0 >> 16) & 0xFF] ^ kT.td[2][(s3 >> 8) & 0xFF] ^ kT.td[3][s2 & 0xFF] ^ rk[1];
    uint32_t t2 =
        kT.td[0][s2 >> 24] ^ kT.td[1][(s1 >> 16) & 0xFF] ^ kT.td[2][(s0 >> 8) & 0xFF] ^ kT.td[3][s3 & 0xFF] ^ rk[2];
    uint32_t t3 =
        kT.td[0][s3 >> 24] ^ kT.td[1][(s2 >> 16) & 0xFF] ^ kT.td[2][(s1 >> 8) & 0xFF] ^ kT.td[3][s0 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return uint32_t(kT.inverse[a >> 24]) << 24 | uint32_t(kT.inverse[(b >> 16) & 0xFF]) << 16 |
           uint32_t(kT.inverse[(c >> 8) & 0xFF]) << 8 | kT.inverse[d & 0xFF];
  };
  Store(block, last(s0, s3, s2, s1) ^ rk[0]);
  Store(block + 4, last(s1, s0, s3, s2) ^ rk[1]);
  Store(block + 8, last(s2, s1, s0, s3) ^ rk[2]);
  Store(block + 12, last(s3, s2, s1, s0) ^ rk[3]);
}

}  // namespace vandrel::zip
