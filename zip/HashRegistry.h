#pragma once

// The hash functions the ciphers use, by name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The registry of hash algorithms under the archive encryption, and SHA-1,
// the one algorithm it holds.
namespace vandrel::zip {

struct Sha1State {
  uint32_t h[5];
  uint64_t length;  // bytes fed so far
  uint8_t block[64];
  size_t used;
};
void Sha1Init(Sha1State& state);
void Sha1Update(Sha1State& state, const void* data, size_t length);
void Sha1Final(Sha1State& state, uint8_t digest[20]);

// One hash algorithm. The state is an opaque area large enough for any
// registered algorithm.
struct HashState {
  alignas(8) uint8_t area[128];
};
struct HashDescriptor {
  uint16_t checkValue;  // 0x3D7A
  uint16_t recordSize;  // 80
  uint32_t version;     // 0x00010003
  uint16_t blockLength;
  uint16_t digestLength;
  void (*init)(HashState&);
  void (*finish)(HashState&, uint8_t* digest);
  void (*update)(HashState&, const void*, size_t);
  uint8_t id;
  const char* name;
  const uint8_t* objectId;
  size_t objectIdLength;
};

constexpr uint16_t kHashCheckValue = 0x3D7A;
constexpr uint16_t kHashRecordSize = 80;
constexpr uint32_t kHashVersion = 0x00010003;
constexpr int kMaxHashId = 8;
constexpr uint8_t kSha1Id = 3;

const HashDescriptor& Sha1Descriptor();

// Stores the descriptor at Id when it is consistent; false otherwise.
bool RegisterHash(int id, const HashDescriptor* descriptor);
const HashDescriptor* FindHashById(int id);
// Names compared in ASCII upper case, both cut to 19 characters.
const HashDescriptor* FindHashByName(std::string_view name);

std::vector<uint8_t> HashData(const HashDescriptor& descriptor, const void* data, size_t length);

}  // namespace vandrel::zip
