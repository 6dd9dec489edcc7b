// The simulated camera chain's packet reader under arbitrary bytes. The first
// byte picks the number of cameras, the rest is what the console sends. The
// answers must be well-formed VISCA replies, and must not depend on how the
// bytes are split as they arrive.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/camera-sim/ViscaChain.h"

namespace {

struct Recorder : camsim::ChainSink {
  std::vector<camsim::Bytes> replies;
  int moves = 0;
  void Incoming(const camsim::Bytes& packet, const std::string&) override {
    FUZZ_CHECK(!packet.empty() && packet.size() <= camsim::ViscaChain::kMaxPacket);
  }
  void Reply(camsim::Bytes bytes, simlib::SimTime, const std::string&) override { replies.push_back(std::move(bytes)); }
  void Moved(int camera, const camsim::CameraState&) override {
    FUZZ_CHECK(camera >= 1 && camera <= camsim::ViscaChain::kMaxCameras);
    ++moves;
  }
};

// One packet: a known first byte, one FF at the end, no more than 16 bytes.
void CheckReply(const camsim::Bytes& reply, int cameras) {
  FUZZ_CHECK(reply.size() >= 3 && reply.size() <= camsim::ViscaChain::kMaxPacket && reply.back() == 0xFF);
  for (std::size_t i = 0; i + 1 < reply.size(); ++i) FUZZ_CHECK(reply[i] != 0xFF);
  std::uint8_t first = reply[0];
  if (first == 0x88) return;
  int camera = (first >> 4) - 8;
  FUZZ_CHECK((first & 0x0F) == 0 && camera >= 1 && camera <= cameras);
}

std::vector<camsim::Bytes> Run(const std::uint8_t* data, std::size_t size, int cameras, std::size_t chunk, int& moves) {
  Recorder recorder;
  camsim::ViscaChain chain(cameras, std::chrono::milliseconds(10), recorder);
  simlib::SimTime now{};
  for (std::size_t at = 0; at < size; at += chunk) chain.Feed(data + at, std::min(chunk, size - at), now);
  chain.Advance(now + std::chrono::hours(1));
  FUZZ_CHECK(!chain.NextDue());  // every move has ended
  moves = recorder.moves;
  return recorder.replies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  int cameras = data[0] % camsim::ViscaChain::kMaxCameras + 1;
  int movesWhole = 0, movesSplit = 0;
  std::vector<camsim::Bytes> whole = Run(data + 1, size - 1, cameras, size, movesWhole);
  std::vector<camsim::Bytes> split = Run(data + 1, size - 1, cameras, 1 + data[0] % 5, movesSplit);
  for (const camsim::Bytes& reply : whole) CheckReply(reply, cameras);
  FUZZ_CHECK(whole == split && movesWhole == movesSplit);
  return 0;
}
