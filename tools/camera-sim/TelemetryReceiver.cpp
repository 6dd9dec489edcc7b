/*
 * Collects bytes into lines and turns each complete line into a selection, a preset call or a
 * malformed report. Feed gathers up to the LF across any number of calls, and Complete judges the
 * line and tells the sink. The selected camera is the only thing remembered from one line to the
 * next.
 */
#include "tools/camera-sim/TelemetryReceiver.h"

#include <cstdio>

namespace camsim {

std::string Escape(const simlib::Bytes& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (b == '\r') {
      text += "\\r";
    } else if (b == '\n') {
      text += "\\n";
    } else if (b == '\\') {
      // Doubled, so that a real CR and the two characters \r stay distinguishable.
      text += "\\\\";
    } else if (b < 0x20 || b >= 0x7F) {
      char cell[5];
      std::snprintf(cell, sizeof cell, "\\x%02X", b);
      text += cell;
    } else {
      text += static_cast<char>(b);
    }
  }
  return text;
}

void TelemetryReceiver::Feed(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (line_.size() < kMaxLine)
      line_.push_back(data[i]);
    else
      ++overflow_;
    // Tests the incoming byte, not the buffer, so an overlong line still ends at its LF.
    if (data[i] == '\n') Complete();
  }
}

namespace {
// A decimal number without sign or leading zero, within [1, high].
bool Number(const std::string& text, int high, int& out) {
  // Three digits at most keep the sum far from overflow; "0" and "07" are refused by their first
  // digit.
  if (text.empty() || text.size() > 3 || text[0] == '0') return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return out <= high;
}
}  // namespace

void TelemetryReceiver::Complete() {
  simlib::Bytes bytes;
  // Empties line_ for the next line before the sink is called.
  bytes.swap(line_);
  std::size_t overflow = overflow_;
  overflow_ = 0;
  // Without the LF (which a cut line has lost with the rest).
  std::string body(bytes.begin(), overflow ? bytes.end() : bytes.end() - 1);
  auto bad = [&](const std::string& why) {
    sink_.Line(bytes, "malformed: " + why);
    sink_.Malformed(Escape(simlib::Bytes(body.begin(), body.end())), why);
  };
  if (overflow) return bad("longer than " + std::to_string(kMaxLine) + " bytes");
  if (body.empty() || body.back() != '\r') return bad("not ended by CR LF");
  body.pop_back();
  if (body.size() < 3 || body[0] != '@' || body[2] != ',' || (body[1] != '3' && body[1] != '8'))
    return bad("no command");
  int value = 0;
  if (body[1] == '3') {
    if (!Number(body.substr(3), kMaxCamera, value)) return bad("bad camera number");
    // Reached only with a valid number: "@3,97" is refused and leaves the earlier selection
    // standing.
    selected_ = value;
    sink_.Line(bytes, "select camera " + std::to_string(value));
    sink_.Selected(value);
    return;
  }
  if (!Number(body.substr(3), kMaxPreset, value)) return bad("bad preset number");
  if (selected_ == 0) return bad("no camera selected");
  sink_.Line(bytes, "preset " + std::to_string(value) + " on camera " + std::to_string(selected_));
  sink_.Preset(selected_, value);
}

}  // namespace camsim
