// The simulated telemetry receiver's line reader under arbitrary bytes: what
// takes effect is in range, every line is accounted for, and the result does
// not depend on how the bytes are split as they arrive.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/camera-sim/TelemetryReceiver.h"

namespace {

struct Recorder : camsim::TelemetrySink {
  std::vector<std::string> events;
  std::size_t lines = 0;
  void Line(const simlib::Bytes& bytes, const std::string&) override {
    FUZZ_CHECK(!bytes.empty() && bytes.size() <= camsim::TelemetryReceiver::kMaxLine);
    ++lines;
  }
  void Selected(int camera) override {
    FUZZ_CHECK(camera >= 1 && camera <= camsim::TelemetryReceiver::kMaxCamera);
    events.push_back("select " + std::to_string(camera));
  }
  void Preset(int camera, int preset) override {
    FUZZ_CHECK(camera >= 1 && camera <= camsim::TelemetryReceiver::kMaxCamera);
    FUZZ_CHECK(preset >= 1 && preset <= camsim::TelemetryReceiver::kMaxPreset);
    events.push_back("preset " + std::to_string(camera) + " " + std::to_string(preset));
  }
  void Malformed(const std::string& text, const std::string& why) override {
    events.push_back("malformed " + text + " ; " + why);
  }
};

Recorder Run(const std::uint8_t* data, std::size_t size, std::size_t chunk) {
  Recorder recorder;
  camsim::TelemetryReceiver receiver(recorder);
  for (std::size_t at = 0; at < size; at += chunk) receiver.Feed(data + at, std::min(chunk, size - at));
  return recorder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Recorder whole = Run(data, size, std::max<std::size_t>(size, 1));
  Recorder split = Run(data, size, 1 + size % 3);
  FUZZ_CHECK(whole.events == split.events && whole.lines == split.lines);
  // One line per LF.
  FUZZ_CHECK(whole.lines == static_cast<std::size_t>(std::count(data, data + size, '\n')));
  return 0;
}
