/*
 * Joins a line peer to one of two simulated devices, a VISCA chain or a telemetry receiver, chosen
 * once by the telemetry option. Received bytes go to the chosen device, which calls back through
 * its sink interface; those callbacks write the log, send replies or print events to standard
 * output. Script commands come in through Execute and can add faults, switch cameras, hang up or
 * send bytes directly.
 */
#include "tools/camera-sim/CameraSim.h"

#include <cctype>
#include <iostream>

namespace camsim {

// The base is built first and reads options.line before options is moved into options_, and chain_
// then reads from options_. Both devices merely store the reference to this object while it is
// under construction.
CameraSim::CameraSim(CameraSimOptions options)
    : LinePeer("camera-sim", options.line),
      options_(std::move(options)),
      chain_(options_.cameras, options_.moveTime, *this),
      receiver_(*this) {
  for (const Fault& f : options_.faults) chain_.AddFault(f);
}

bool ParseHexBytes(const std::string& text, Bytes& out) {
  out.clear();
  // Holds the first digit of a byte until its second arrives, -1 between bytes: "90" sets 9, then
  // pushes 0x90. A digit left over at the end, or no byte at all, makes the result false.
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (high >= 0) return false;  // a byte split by a blank
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    int nibble = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    if (high < 0) {
      high = nibble;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | nibble));
      high = -1;
    }
  }
  return high < 0 && !out.empty();
}

void CameraSim::Received(const std::uint8_t* data, std::size_t size, SimTime arrived) {
  // Set before feeding, because Incoming and Line stamp their log entries with it during the call.
  arrived_ = arrived;
  if (options_.telemetry)
    receiver_.Feed(data, size);
  else
    chain_.Feed(data, size, arrived);
}

void CameraSim::Advance(SimTime now) {
  if (!options_.telemetry) chain_.Advance(now);
}

SimTime CameraSim::NextWake(SimTime now) const {
  // Wakes after 100 ms at the latest; a move due in 30 ms brings that forward to 30 ms.
  SimTime wake = now + std::chrono::milliseconds(100);
  if (auto due = chain_.NextDue()) wake = std::min(wake, *due);
  return wake;
}

// Returns an empty string on success, otherwise the message or usage to show. The caller must pass
// at least one word.
std::string CameraSim::Execute(const std::vector<std::string>& w, const std::string& text, SimTime now) {
  const std::string& cmd = w[0];
  if (cmd == "fault") {
    if (options_.telemetry) return "faults apply to the VISCA chain";
    std::string error;
    std::optional<Fault> fault = ParseFault(simlib::AfterFirstWord(text), error);
    if (!fault) return error;
    chain_.AddFault(*fault);
    return {};
  }
  if (cmd == "camera") {
    long camera = 0;
    if (w.size() != 3 || !simlib::ParseNumber(w[1], camera, 1, ViscaChain::kMaxCameras) ||
        (w[2] != "on" && w[2] != "off"))
      return "camera N on|off";
    // The parser accepts any number up to kMaxCameras; the chain itself refuses one beyond its
    // length, such as 5 on a chain of two.
    if (!chain_.SetPower(static_cast<int>(camera), w[2] == "on")) return "no camera " + w[1] + " on the chain";
    Log().Note("; camera " + w[1] + " " + w[2]);
    return {};
  }
  if (cmd == "hangup") {
    long ms = 0;
    if (w.size() != 2 || !simlib::ParseNumber(w[1], ms, 0, 3600000)) return "hangup MS";
    HangUp(std::chrono::milliseconds(ms), now);
    return {};
  }
  if (cmd == "raw") {
    Bytes bytes;
    if (!ParseHexBytes(simlib::AfterFirstWord(text), bytes)) return "raw HEX";
    // Goes straight to the line, so neither the chain nor its faults touch these bytes.
    Send(std::move(bytes), now, "raw");
    return {};
  }
  if (cmd == "noise" && options_.telemetry) {
    long count = 0;
    if (w.size() != 2 || !simlib::ParseNumber(w[1], count, 1, 100000)) return "noise COUNT";
    Bytes bytes;
    for (long i = 0; i < count; ++i) {
      // The seed carries on from one noise command to the next. Starting from 1, the first step
      // gives 0x41C67EA6, whose bits 16 to 23 make the first byte 0xC6.
      noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;  // the same noise on every run
      bytes.push_back(static_cast<std::uint8_t>(noiseSeed_ >> 16));
    }
    Send(std::move(bytes), now, "noise");
    return {};
  }
  return "unknown command '" + cmd + "'";
}

void CameraSim::Incoming(const Bytes& packet, const std::string& note) { Log().Frame("in", packet, note, arrived_); }

void CameraSim::Reply(Bytes bytes, SimTime due, const std::string& note) { Send(std::move(bytes), due, note); }

void CameraSim::Moved(int camera, const CameraState& state) {
  // endl flushes, so a process reading the output through a pipe sees the event at once.
  std::cout << "camera " << camera << " zoom " << state.zoom << " pan " << state.pan << " tilt " << state.tilt
            << std::endl;
}

void CameraSim::Line(const Bytes& bytes, const std::string& note) { Log().Frame("in", bytes, note, arrived_); }

void CameraSim::Selected(int camera) { std::cout << "select " << camera << std::endl; }

void CameraSim::Preset(int camera, int preset) { std::cout << "preset " << camera << " " << preset << std::endl; }

void CameraSim::Malformed(const std::string& text, const std::string& why) {
  std::cout << "malformed " << text << " ; " << why << std::endl;
}

}  // namespace camsim
