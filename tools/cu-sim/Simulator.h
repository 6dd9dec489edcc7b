#pragma once

// The simulated central unit on its line: injected faults, the script and
// demo events. The line itself (pty, pacing, log, script reading) is
// simlib::LinePeer.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tools/cu-sim/SimFrame.h"
#include "tools/cu-sim/UnitModel.h"

namespace cusim {

// Corrupt is drawn by the fault rate only: one byte of the reply changed.
// Twice sends the reply and then its copy.
enum class FaultKind { Drop, Delay, Late, BadCheck, Length6, Length39, Junk, Split, Twice, Corrupt };

struct Fault {
  FaultKind kind = FaultKind::Drop;
  int delayMs = 0;          // Delay: the reply's; Twice: the copy's after the reply
  int count = 1;            // replies it applies to
  std::size_t at = 0;       // Split: bytes in the first part (0: half); Corrupt: the byte changed
  std::uint8_t change = 0;  // Corrupt: the bits flipped
};

// Parses "drop", "delay 300", "late", "badcheck", "length6", "length39",
// "junk", "split", "twice", "twice 30", each optionally followed by "x<count>". Empty when the text is no fault.
std::optional<Fault> ParseFault(const std::string& text, std::string& error);

struct SimOptions {
  UnitConfig unit;
  simlib::LineOptions line;
  bool demo = false;
  unsigned seed = 1;
  double faultRate = 0;  // probability of a random fault on each reply
  std::vector<Fault> faults;
  int replyDelayMs = 0;
};

class Simulator : public simlib::LinePeer {
 public:
  explicit Simulator(SimOptions options);

 protected:
  void Received(const std::uint8_t* data, std::size_t size, SimTime arrived) override;
  std::string Execute(const std::vector<std::string>& words, const std::string& text, SimTime now) override;
  void Advance(SimTime now) override;
  SimTime NextWake(SimTime now) const override;

 private:
  void HandleFrame(const SimFrame& frame, SimTime arrived);
  void SendReply(const SimFrame& request, const Reply& reply, SimTime due);
  // A fault drawn by the fault rate for the reply (of that many bytes) to a
  // request, or none.
  std::optional<Fault> RandomFault(const SimFrame& request, std::size_t size);
  void Demo(SimTime now);

  SimOptions options_;
  CentralUnit unit_;
  FrameScanner scanner_;
  std::deque<Fault> faults_;
  std::mt19937 random_;  // the demo's choices
  // How often each request (address and payload) came: the fault rate draws
  // for a request's n-th coming from the seed, the request and n alone, so
  // that what came between (the console's polls, whose number the timing
  // decides) shifts no other request's fault.
  std::map<std::pair<std::uint32_t, Bytes>, std::uint32_t> requestsSeen_;
  SimTime nextDemo_{};
  std::vector<std::pair<SimTime, std::uint32_t>> demoVotes_;
};

}  // namespace cusim
