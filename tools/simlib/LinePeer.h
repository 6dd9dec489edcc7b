#pragma once

// The line side every simulated peer shares: the pseudo-terminal, bytes paced
// at the line's speed, replies held back until their time, the hang-up of the
// line, the frame log, the script (from a file or stdin) and the event loop.
// A peer derives from LinePeer, takes the bytes that arrive and runs the
// script commands of its own; wait, echo and quit are handled here.

#include <chrono>
#include <cstdint>
#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/PseudoTerminal.h"

namespace simlib {

using Bytes = std::vector<std::uint8_t>;
using SimClock = std::chrono::steady_clock;
using SimTime = SimClock::time_point;

// 9600 baud, 8N1: ten bits a byte.
constexpr auto kByteTime = std::chrono::nanoseconds(1'041'667);

// "01 0A FF": each byte as two upper-case hex digits, blanks between.
std::string Hex(const Bytes& bytes);
std::vector<std::string> Words(const std::string& text);
// A whole decimal (or 0x hex) number within [low, high].
bool ParseNumber(const std::string& text, long& out, long low, long high);
// "x<count>", count 1 to 1000000.
bool ParseRepeat(const std::string& word, int& count);
// The text after the first word of a line, without leading blanks.
std::string AfterFirstWord(const std::string& text);

struct LineOptions {
  bool pace = false;
  std::string script;  // file, "-" for stdin, empty for none
  std::string log;     // file, "-" for stdout, empty for none
  std::string link;    // a symbolic link kept pointing at the pty, empty for none
};

// One line per frame: local date and time with microseconds, the direction,
// the bytes in hex and after " ; " a note. Notes of their own start with ";".
class FrameLog {
 public:
  bool Open(const std::string& target, std::string& error);
  bool Active() const { return out_ != nullptr; }
  // Stamped now, or at the time given (received bytes: when the last of
  // them has fully arrived on a paced line).
  void Frame(const char* direction, const Bytes& bytes, const std::string& note, std::optional<SimTime> at = {});
  void Note(const std::string& text);

 private:
  std::ofstream file_;
  std::ostream* out_ = nullptr;
};

class LinePeer {
 public:
  LinePeer(std::string program, LineOptions options);
  virtual ~LinePeer();
  LinePeer(const LinePeer&) = delete;
  LinePeer& operator=(const LinePeer&) = delete;

  // Opens the log, reads the script, opens the line and prints "pty <path>",
  // then runs until SIGTERM/SIGINT, "quit", or the end of a script read from
  // stdin. Returns the process exit code.
  int Run();

 protected:
  // Bytes from the console; arrived is when the last of them has fully
  // arrived on a paced line.
  virtual void Received(const std::uint8_t* data, std::size_t size, SimTime arrived) = 0;
  // A script line other than wait, echo and quit (words[0] is its command).
  // Returns why it is bad, empty when it ran.
  virtual std::string Execute(const std::vector<std::string>& words, const std::string& text, SimTime now) = 0;
  // Moves the peer's own time-driven state on; called on every wake.
  virtual void Advance(SimTime) {}
  // The next time the peer wants to be woken for its own state.
  virtual SimTime NextWake(SimTime now) const { return now + std::chrono::milliseconds(100); }

  // Puts bytes on the line at due (now when due has passed), paced when
  // asked; the log shows them as they go out, with the note.
  void Send(Bytes bytes, SimTime due, const std::string& note);
  FrameLog& Log() { return log_; }
  const std::string& Program() const { return program_; }
  bool Paced() const { return options_.pace; }
  // When the outgoing line is free again (the end of what is queued).
  SimTime LineFree() const { return lineFree_; }
  void Quit() { quit_ = true; }
  // Closes the line as a hang-up does and opens a new one after the given
  // time; the link (when there is one) then points at the new one.
  void HangUp(std::chrono::milliseconds duration, SimTime now);
  bool LineUp() const { return pty_.MasterFd() >= 0; }

 private:
  struct Outgoing {
    SimTime due;
    Bytes bytes;
    std::string note;
  };
  struct ScriptLine {
    std::string text;
    int number = 0;
  };

  bool OpenLine();
  void CloseLine();
  void PutOnLine(const Bytes& bytes, SimTime now);
  void ReadLine(SimTime now);
  void Flush(SimTime now);
  void RunScript(SimTime now);
  bool ExecuteLine(const ScriptLine& line, SimTime now);
  void ReadScriptInput();
  SimTime Wake(SimTime now) const;

  std::string program_;
  LineOptions options_;
  vandrel::PseudoTerminal pty_;
  FrameLog log_;
  std::deque<Outgoing> out_;         // on the line, in order
  std::vector<Outgoing> scheduled_;  // held back until their time
  SimTime lineFree_{};               // when the outgoing line is free again (pacing)
  SimTime inputFree_{};              // when the last received byte has fully arrived (pacing)
  SimTime lineBack_{};               // when a hung-up line comes back
  bool hungUp_ = false;
  std::deque<ScriptLine> script_;
  std::string scriptPartial_;
  int scriptNumber_ = 0;
  bool scriptFromStdin_ = false;
  bool stdinClosed_ = false;
  SimTime scriptResume_{};
  bool quit_ = false;
};

}  // namespace simlib
