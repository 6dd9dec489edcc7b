/*
 * Implements SHA-1 and keeps a table of hash descriptors that callers look up by id or name. A
 * descriptor's functions work on an opaque HashState, which the SHA-1 adapters view as a
 * Sha1State. Hashing runs init, then update as often as needed, then finish, and HashData does
 * this for a single buffer. The table is created on first use with SHA-1 in its slot, and one
 * mutex guards its slots.
 */
#include "zip/HashRegistry.h"

#include <array>
#include <cstring>
#include <mutex>

#include "zip/CpuInstructions.h"

namespace vandrel::zip {
namespace {

inline uint32_t Rol(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

// Mixes one 64-byte block into h. The bytes are read as big-endian words whatever the machine's
// byte order, and the 16 words are stretched to 80, one for each round.
void Sha1Block(uint32_t h[5], const uint8_t* p) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
  for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    uint32_t t = Rol(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rol(b, 30);
    b = a;
    a = t;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

// Whole blocks, with the CPU's SHA instructions where it has them.
void Sha1Blocks(uint32_t h[5], const uint8_t* p, size_t blocks) {
  if (blocks == 0) return;
  if (UseShaInstructions()) {
    Sha1BlocksWithInstructions(h, p, blocks);
    return;
  }
  for (; blocks > 0; --blocks, p += 64) Sha1Block(h, p);
}

// The adapters below place a Sha1State in the opaque area, so it has to fit; a larger state needs
// a larger area.
static_assert(sizeof(Sha1State) <= sizeof(HashState::area));

void Sha1InitAny(HashState& s) { Sha1Init(*reinterpret_cast<Sha1State*>(s.area)); }
void Sha1UpdateAny(HashState& s, const void* d, size_t n) { Sha1Update(*reinterpret_cast<Sha1State*>(s.area), d, n); }
void Sha1FinishAny(HashState& s, uint8_t* digest) { Sha1Final(*reinterpret_cast<Sha1State*>(s.area), digest); }

// 1.3.14.3.2.26
constexpr uint8_t kSha1Oid[] = {1, 3, 14, 3, 2, 26};

const HashDescriptor kSha1 = {kHashCheckValue, kHashRecordSize, kHashVersion, 64,     20,       &Sha1InitAny,
                              &Sha1FinishAny,  &Sha1UpdateAny,  kSha1Id,      "SHA1", kSha1Oid, 6};

struct Registry {
  std::mutex lock;
  std::array<const HashDescriptor*, kMaxHashId + 1> slots{};
  Registry() { slots[kSha1Id] = &kSha1; }
};
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Checks that a descriptor has the expected layout marks and belongs to the slot id. It also turns
// away null, which is what an empty slot holds.
bool Consistent(const HashDescriptor* d, int id) {
  return d && d->id == id && d->checkValue == kHashCheckValue && d->version == kHashVersion &&
         d->recordSize == kHashRecordSize;
}

std::string Upper19(std::string_view s) {
  std::string r(s.substr(0, 19));
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

}  // namespace

void Sha1Init(Sha1State& s) {
  s.h[0] = 0x67452301;
  s.h[1] = 0xEFCDAB89;
  s.h[2] = 0x98BADCFE;
  s.h[3] = 0x10325476;
  s.h[4] = 0xC3D2E1F0;
  s.length = 0;
  s.used = 0;
}

// Tops up a partly filled block first, then hashes whole blocks straight from the input and keeps
// the rest. With 60 bytes waiting and 100 coming in, 4 complete the block, 64 are hashed directly
// and 32 stay. On return used is below 64, which Sha1Final relies on.
void Sha1Update(Sha1State& s, const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  s.length += length;
  if (s.used) {
    size_t take = std::min(length, 64 - s.used);
    std::memcpy(s.block + s.used, p, take);
    s.used += take;
    p += take;
    length -= take;
    if (s.used < 64) return;
    Sha1Blocks(s.h, s.block, 1);
    s.used = 0;
  }
  Sha1Blocks(s.h, p, length / 64);
  p += length / 64 * 64;
  length %= 64;
  std::memcpy(s.block, p, length);
  s.used = length;
}

// Pads with 0x80, zeros and the bit count in big-endian order. This changes the state, so it needs
// Sha1Init before it can hash again.
void Sha1Final(Sha1State& s, uint8_t digest[20]) {
  uint64_t bits = s.length * 8;
  s.block[s.used++] = 0x80;
  // The count takes the last 8 bytes of a block. After 55 bytes of data the 0x80 makes 56 and all
  // fits; after 56 it makes 57, so this block is filled with zeros and the count goes into
  // another.
  if (s.used > 56) {
    std::memset(s.block + s.used, 0, 64 - s.used);
    Sha1Blocks(s.h, s.block, 1);
    s.used = 0;
  }
  std::memset(s.block + s.used, 0, 56 - s.used);
  for (int i = 0; i < 8; ++i) s.block[56 + i] = uint8_t(bits >> (56 - 8 * i));
  Sha1Blocks(s.h, s.block, 1);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = uint8_t(s.h[i] >> (24 - 8 * j));
}

const HashDescriptor& Sha1Descriptor() { return kSha1; }

// Replaces whatever the slot held. Only the pointer is stored, so the descriptor must live as long
// as lookups may return it.
bool RegisterHash(int id, const HashDescriptor* descriptor) {
  if (id < 0 || id > kMaxHashId || !Consistent(descriptor, id)) return false;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.slots[id] = descriptor;
  return true;
}

const HashDescriptor* FindHashById(int id) {
  if (id < 0 || id > kMaxHashId) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  const HashDescriptor* d = r.slots[id];
  // Checked again on the way out, since the slot may be empty and a registered descriptor remains
  // the caller's object.
  return Consistent(d, id) ? d : nullptr;
}

const HashDescriptor* FindHashByName(std::string_view name) {
  const std::string wanted = Upper19(name);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (int id = 0; id <= kMaxHashId; ++id) {
    const HashDescriptor* d = r.slots[id];
    // With equal names the lowest id wins. Names that differ only after the 19th character count
    // as equal.
    if (Consistent(d, id) && Upper19(d->name) == wanted) return d;
  }
  return nullptr;
}

std::vector<uint8_t> HashData(const HashDescriptor& descriptor, const void* data, size_t length) {
  HashState state;
  descriptor.init(state);
  descriptor.update(state, data, length);
  std::vector<uint8_t> digest(descriptor.digestLength);
  descriptor.finish(state, digest.data());
  return digest;
}

}  // namespace vandrel::zip
