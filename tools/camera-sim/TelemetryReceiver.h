#pragma once

// The receiving end of a camera telemetry line: it takes the transmitter's
// ASCII lines, "@3,<camera>" to select a camera and "@8,<preset>" to call a
// preset on the selected one, each ended by CR LF, and reports what takes
// effect. Anything else is a malformed line; a line is kept up to 32 bytes, so
// a flood without line ends never grows the buffer.

#include <cstdint>
#include <string>

#include "tools/simlib/LinePeer.h"

namespace camsim {

class TelemetrySink {
 public:
  virtual ~TelemetrySink() = default;
  // Every line as it arrived (its bytes, line end included), with a note.
  virtual void Line(const simlib::Bytes& bytes, const std::string& note) = 0;
  virtual void Selected(int camera) = 0;
  virtual void Preset(int camera, int preset) = 0;
  // A line that did not take effect: its text (line end removed) and why.
  virtual void Malformed(const std::string& text, const std::string& why) = 0;
};

class TelemetryReceiver {
 public:
  static constexpr int kMaxCamera = 96;
  static constexpr int kMaxPreset = 64;
  static constexpr std::size_t kMaxLine = 32;

  explicit TelemetryReceiver(TelemetrySink& sink) : sink_(sink) {}
  void Feed(const std::uint8_t* data, std::size_t size);
  int SelectedCamera() const { return selected_; }

 private:
  void Complete();

  TelemetrySink& sink_;
  simlib::Bytes line_;
  std::size_t overflow_ = 0;
  int selected_ = 0;  // 0: none yet
};

// The text with control and non-ASCII bytes written as \r, \n, \xHH.
std::string Escape(const simlib::Bytes& bytes);

}  // namespace camsim
