#pragma once

// The line side of the simulated central unit: the pseudo-terminal, the
// pacing of bytes at the line's speed, injected faults, the script and demo
// events, and the frame log.

#include <chrono>
#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/os/PseudoTerminal.h"
#include "tools/cu-sim/SimFrame.h"
#include "tools/cu-sim/UnitModel.h"

namespace cusim {

enum class FaultKind { Drop, Delay, Late, BadCheck, Length6, Length39, Junk, Split };

struct Fault {
  FaultKind kind = FaultKind::Drop;
  int delayMs = 0;
  int count = 1;  // replies it applies to
};

// Parses "drop", "delay 300", "late", "badcheck", "length6", "length39",
// "junk", "split", each optionally followed by "x<count>". Empty when the text is no fault.
std::optional<Fault> ParseFault(const std::string& text, std::string& error);

struct SimOptions {
  UnitConfig unit;
  bool pace = false;
  std::string script;  // file, "-" for stdin, empty for none
  bool demo = false;
  unsigned seed = 1;
  std::string log;  // file, "-" for stdout, empty for none
  std::vector<Fault> faults;
  int replyDelayMs = 0;
};

class Simulator {
 public:
  explicit Simulator(SimOptions options);
  // Runs until SIGTERM/SIGINT, a "quit" line, or the end of a script read
  // from stdin. Returns the process exit code.
  int Run();

 private:
  struct Outgoing {
    SimTime due;
    Bytes bytes;
  };
  struct ScriptLine {
    std::string text;
    int number = 0;
  };

  bool OpenLine();
  void ReadLine(SimTime now);
  void HandleFrame(const SimFrame& frame, SimTime arrived);
  void SendReply(const Reply& reply, SimTime due);
  // Puts bytes on the line now (paced when asked), or schedules them for later.
  void Send(Bytes bytes, SimTime due, SimTime now, const std::string& note);
  void PutOnLine(const Bytes& bytes, SimTime now);
  void Flush(SimTime now);
  void RunScript(SimTime now);
  bool ExecuteLine(const ScriptLine& line, SimTime now);
  void ReadScriptInput();
  void Demo(SimTime now);
  void Log(const char* direction, const Bytes& bytes, const std::string& note);
  void Note(const std::string& text);
  SimTime NextWake(SimTime now) const;

  SimOptions options_;
  CentralUnit unit_;
  vandrel::PseudoTerminal pty_;
  FrameScanner scanner_;
  std::deque<Outgoing> out_;         // on the line, in order
  std::vector<Outgoing> scheduled_;  // replies held back until their time
  std::vector<std::string> scheduledNotes_;
  SimTime lineFree_{};   // when the outgoing line is free again (pacing)
  SimTime inputFree_{};  // when the last received byte has fully arrived (pacing)
  std::deque<Fault> faults_;
  std::deque<ScriptLine> script_;
  std::string scriptPartial_;
  int scriptNumber_ = 0;
  bool scriptFromStdin_ = false;
  bool stdinClosed_ = false;
  SimTime scriptResume_{};
  bool quit_ = false;
  std::mt19937 random_;
  SimTime nextDemo_{};
  std::vector<std::pair<SimTime, std::uint32_t>> demoVotes_;
  std::ofstream logFile_;
  std::ostream* log_ = nullptr;
};

}  // namespace cusim
