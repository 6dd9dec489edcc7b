#pragma once

// The simulated camera chain on its line: a ViscaChain, or with --telemetry a
// TelemetryReceiver, behind a simlib::LinePeer (pty, pacing, log, script).

#include <chrono>
#include <string>
#include <vector>

#include "tools/camera-sim/TelemetryReceiver.h"
#include "tools/camera-sim/ViscaChain.h"
#include "tools/simlib/LinePeer.h"

namespace camsim {

struct CameraSimOptions {
  simlib::LineOptions line;
  int cameras = 2;
  bool telemetry = false;
  std::chrono::milliseconds moveTime{100};
  std::vector<Fault> faults;
};

class CameraSim : public simlib::LinePeer, private ChainSink, private TelemetrySink {
 public:
  explicit CameraSim(CameraSimOptions options);

 protected:
  void Received(const std::uint8_t* data, std::size_t size, SimTime arrived) override;
  std::string Execute(const std::vector<std::string>& words, const std::string& text, SimTime now) override;
  void Advance(SimTime now) override;
  SimTime NextWake(SimTime now) const override;

 private:
  // ChainSink
  void Incoming(const Bytes& packet, const std::string& note) override;
  void Reply(Bytes bytes, SimTime due, const std::string& note) override;
  void Moved(int camera, const CameraState& state) override;
  // TelemetrySink
  void Line(const Bytes& bytes, const std::string& note) override;
  void Selected(int camera) override;
  void Preset(int camera, int preset) override;
  void Malformed(const std::string& text, const std::string& why) override;

  CameraSimOptions options_;
  ViscaChain chain_;
  TelemetryReceiver receiver_;
  unsigned noiseSeed_ = 1;
  SimTime arrived_{};  // when the bytes being read have fully arrived
};

// "90 41 FF", "9041FF": whole bytes in hex, blanks anywhere between them.
bool ParseHexBytes(const std::string& text, Bytes& out);

}  // namespace camsim
