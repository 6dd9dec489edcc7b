// cu-sim: the simulated central unit on a pseudo-terminal.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/cu-sim/Simulator.h"
#include "tools/simlib/CommandLine.h"

namespace {

// A raw string, so line breaks and quotes print as typed and nothing in it is computed. The
// defaults it quotes are written by hand: 2.06, 1.24 and 1234567 have to match UnitConfig's 206,
// 124 and 1234567, and 1001-1024 the loop at the start of main. A changed default needs its line
// here changed as well.
const char* const kHelp = R"(Usage: cu-sim [options]

The simulated central unit. It opens a pseudo-terminal, prints
"pty <slave path>" as its first line on stdout, and answers the console's
central-unit commands on it. Point the console at the slave path, for example
with VANDREL_PORT_COM1=<slave path>, or better at a --link: a console opens
its port again while the line is down, and once the simulator has ended, its
slave path soon names the next pty made on the machine, another program's line.

Options:
  --pace                 Send and receive at the line's own speed: 9600 baud,
                         8N1, one byte every 1.04 ms. Without it bytes move at
                         once.
  --firmware V           Central-unit firmware version, as 2.06 or 206
                         (default 2.06). Below 2.06 the unit does not answer
                         the microphone-compression and new line-to-line
                         commands (0x4B to 0x4E).
  --unit-firmware V      Delegate units' firmware version (default 1.24).
  --serial N             Serial number of the central unit (default 1234567).
  --units LIST           Delegate unit addresses: numbers and ranges separated
                         by commas, as 1,2,1001-1024 (default 1001-1024).
  --script FILE          Run the events in FILE; "-" reads them from stdin,
                         and the simulator exits once stdin is closed and every
                         line read has run.
  --demo                 Delegates request the floor, withdraw and vote at
                         random, as in a meeting.
  --seed N               Seed of the demo's and the fault rate's random
                         choices (default 1).
  --fault FAULT          Arm a fault for the next replies (see below); may be
                         given more than once, the faults apply in order.
  --fault-rate P         Each reply, independently with probability P (0 to
                         1), is dropped, delayed by 20 to 1500 ms, corrupted
                         (one byte changed) or split in two parts 5 ms apart,
                         the four equally likely. The choices follow --seed:
                         the n-th coming of a request fails the same way on
                         every run, whatever came between (polls, say). Each
                         fault is logged as "fault-rate drop", "fault-rate
                         delay MS", "fault-rate corrupt: byte N xor XX" or
                         "fault-rate split after byte N".
                         An armed fault (--fault, "fault") goes first.
  --link PATH            Keep a symbolic link at PATH pointing at the pty,
                         made anew when the line comes back after "hangup";
                         name PATH in ports.conf (COM<n>=PATH) or in
                         VANDREL_PORT_COM<n>. An existing file at PATH that is
                         no symbolic link is refused.
  --reply-delay MS       Time the unit takes to answer a command (default 0).
  --lenient              Hand a frame outside the command set to its
                         command's model anyway, which answers what it can
                         make of it (an end of vote mode sent to one unit ends
                         that unit's), and log it as "lenient: outside the
                         command set: WHY". Without it such a frame is refused.
  --log FILE             Append one line per frame in and out to FILE ("-" for
                         stdout): local date and time with microseconds, "in",
                         "out" or "---" (a reply dropped by a fault), the frame
                         in hex, and after " ; " a note (the fault applied, or
                         why a received frame was dropped). Lines starting
                         with ";" are notes of their own.
  --help                 Show this text.

The model: the unit answers only its command set. A frame whose code is not
in the set, that goes to an address (0 or a unit) its code is not sent to,
whose data is longer or shorter than its command's, or whose value is not one
its command takes (vote mode 1 or 2 to a unit and its end, 0, to address 0;
every microphone off to 0 as 00 01; channel 1 to 3 and flag 0 or 1 to a unit;
a unit key 0 or 1; the hook 0 or 1; the options in their opening form 1,
0|1, 0|1, 20, 0|1 or their closing form 0, 0, 0, 20, 0; at most 17 dial
digits, each a 4-bit code; levels are not checked) is refused: no reply, and
the log notes it as "REFUSED: WHY". Every command of the set gets
the reply or acknowledge a central unit gives; one to a unit that is unknown
or has no contact, and the newer commands on older firmware, get no reply at
all. Key presses are reported by the next-request poll (0x29) in the order
they happened, with bit 7 for the right-hand key and bit 6 for a withdrawal;
entering vote mode clears a unit's vote; microphone on/off (0x08/0x01) switch
the three channels that the status poll (0x27) reports; off hook, dialled
digits go out one per dial-speed step (tenths of a second); a unit key press
(0x49) on a unit whose microphone is on switches it off.

Script grammar: one command per line; words are separated by blanks; empty
lines and lines starting with # are skipped; a bad line is reported on stderr
and skipped. UNIT is a unit address (decimal, or 0x hex).
  wait MS                  Run the next line MS milliseconds later.
  request UNIT [right]     The delegate presses the request key (or the
                           right-hand key, which serves the reply list).
  withdraw UNIT [right]    The delegate withdraws the request.
  vote UNIT VALUE          The unit's vote: 0 none, 1 no, 2 abstain, 3 yes,
                           4 absent.
  vote-raw UNIT BYTE       The unit reports BYTE as its vote, also a value
                           no unit should send (a faulty unit).
  contact UNIT on|off      The unit is connected and switched on, or not; a
                           unit without contact answers nothing and hears
                           nothing, the end of vote mode sent to every unit
                           (address 0) included.
  status UNIT BYTE         The unit's status (battery) byte, 0 to 255.
  answer-votes UNIT on|off Whether the unit answers vote reads.
  add-unit UNIT            A unit joins the system.
  ring on|off              An incoming call on the telephone line.
  far-hangup               The far end hangs up: the line goes on hook.
  answer-line on|off       Whether the central unit answers the line-status
                           request (0x51).
  line STATE|auto          Force the telephone line-state byte, or model it:
                           0 idle, 1 dial tone, 2 dialling, 3 connected,
                           4 ringing.
  queue FREE SIZE|auto     Force the two queue-status values, or model them:
                           free slots of a 64-frame queue to the units, which
                           each vote-mode frame holds for 20 ms.
  fault FAULT              Arm a fault for the next replies.
  fault-rate P             From now on, fail each reply with probability P, as
                           --fault-rate does (0 ends the random faults).
  hangup MS                The line hangs up: the pty closes (the console reads
                           an error or the end of the file), the link is
                           removed and replies on their way are lost. MS
                           milliseconds later a new pty opens, "pty <path>" is
                           printed again and the link points at it, so the
                           console finds the line on the same path.
  burst COUNT              Send COUNT unsolicited acknowledge frames at once.
  echo TEXT                Print TEXT on stdout (a marker for whoever drives
                           the script).
  quit                     Stop the simulator.

FAULT is one of
  drop                     the reply is not sent
  delay MS                 the reply is sent MS milliseconds late
  late                     the reply is sent 1100 ms late, after the console's
                           time-out
  badcheck                 the reply's check byte is wrong
  length6, length39        the reply's length byte is 6 or 39
  junk                     noise bytes (no start byte) go before the reply
  split                    the reply is written in two parts 5 ms apart
  twice [MS]               the reply is sent twice, the copy MS milliseconds
                           after it (default 0: right after it)
optionally followed by x<count> to apply it to that many replies (default 1).

The simulator stops on SIGTERM or SIGINT, on "quit", and at the end of a
script read from stdin.
)";

bool ParseVersion(const std::string& text, std::uint16_t& out) {
  char* end = nullptr;
  // strtod and strtol set errno on overflow but do not clear it on success, so without this reset
  // an older error would make a good number look bad.
  errno = 0;
  if (text.find('.') != std::string::npos) {
    double v = std::strtod(text.c_str(), &end);
    // The limit of 655 keeps the result within 16 bits: 655 gives 65500, while 656 would give
    // 65600, past 65535.
    if (errno || *end || v < 0 || v > 655) return false;
    // The cast cuts off the fraction, and in binary floating point a product such as 2.06 * 100
    // can land just under the whole number. Adding one half first makes it 206 and not 205.
    out = static_cast<std::uint16_t>(v * 100 + 0.5);
    return true;
  }
  long v = std::strtol(text.c_str(), &end, 10);
  // The empty text needs its own test: strtol converts nothing there, yet *end is the terminating
  // zero, as after a number read to its end.
  if (errno || *end || text.empty() || v < 0 || v > 65535) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

// Expands the list in the order given: "1,2,1001-1003" gives 1, 2, 1001, 1002, 1003. The vector is
// emptied first, so a list replaces the default units and does not add to them. A repeated address
// is stored again. A false return can leave the addresses of earlier items in out; main then ends
// with the usage error and does not use them.
bool ParseUnits(const std::string& text, std::vector<std::uint32_t>& out) {
  out.clear();
  std::size_t pos = 0;
  // pos may equal the size, so that the text after a last comma is still looked at: "1,2," has an
  // empty third item and is refused, and so is an empty list.
  while (pos <= text.size()) {
    std::size_t comma = text.find(',', pos);
    std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    std::size_t dash = item.find('-');
    char* end = nullptr;
    unsigned long first = std::strtoul(item.c_str(), &end, 10);
    if (item.empty() || end == item.c_str()) return false;
    unsigned long last = first;
    if (dash != std::string::npos) {
      const char* rest = item.c_str() + dash + 1;
      last = std::strtoul(rest, &end, 10);
      if (end == rest) return false;
    }
    // end belongs to whichever number was parsed last, so this one test of *end finds text left
    // over after a single address as well as after a range. Address 0 names no single unit: the
    // end of vote mode goes there for all of them. Addresses stop at 24 bits, and the last test
    // limits one range to 100001 addresses, which bounds the memory one item can take.
    if (*end || first == 0 || last < first || last > 0xFFFFFF || last - first > 100000) return false;
    for (unsigned long a = first; a <= last; ++a) out.push_back(static_cast<std::uint32_t>(a));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return !out.empty();
}

int Usage(const std::string& error) { return simlib::Usage("cu-sim", error); }

}  // namespace

// Fills one SimOptions from the command line and hands it to the simulator. A repeated option
// handled here overwrites the earlier value, except --fault, which adds to a list. The first bad
// value returns through Usage, before a Simulator has been constructed.
int main(int argc, char** argv) {
  cusim::SimOptions options;
  // Set before parsing, so these 24 units stand unless --units is given, in which case ParseUnits
  // clears them.
  for (std::uint32_t a = 1001; a <= 1024; ++a) options.unit.units.push_back(a);
  simlib::CommandLine line(argc, argv, {"--pace", "--demo", "--lenient"});
  std::string arg, value, error;
  // The loop ends when the arguments run out, but also when Next reports an error of its own,
  // which is why error is looked at once more after the loop.
  while (line.Next(arg, value, error)) {
    if (arg == "--help") {
      std::cout << kHelp;
      return 0;
    }
    // The shared line options get the first try. --pace, --script and --log have no branch below,
    // so they depend on being taken here; what is left goes down the chain, and to "unknown
    // option" at its end.
    if (simlib::TakeLineOption(arg, value, options.line)) continue;
    if (arg == "--demo") {
      options.demo = true;
    } else if (arg == "--lenient") {
      options.unit.lenient = true;
    } else if (arg == "--firmware") {
      if (!ParseVersion(value, options.unit.firmware)) return Usage("bad firmware version '" + value + "'");
    } else if (arg == "--unit-firmware") {
      if (!ParseVersion(value, options.unit.unitFirmware)) return Usage("bad unit firmware version '" + value + "'");
    } else if (arg == "--serial") {
      char* end = nullptr;
      unsigned long v = std::strtoul(value.c_str(), &end, 10);
      // The serial number must fit 24 bits, 16777215 at the most. The empty value has its own test
      // because strtoul would return 0 for it with nothing left over.
      if (value.empty() || *end || v > 0xFFFFFF) return Usage("bad serial number '" + value + "'");
      options.unit.serial = static_cast<std::uint32_t>(v);
    } else if (arg == "--units") {
      if (!ParseUnits(value, options.unit.units)) return Usage("bad unit list '" + value + "'");
    } else if (arg == "--seed") {
      char* end = nullptr;
      unsigned long v = std::strtoul(value.c_str(), &end, 10);
      // Checked against 32 bits before the cast: where unsigned long has 64 bits, a seed of
      // 4294967296 would otherwise turn into 0 without a message.
      if (value.empty() || *end || v > 0xFFFFFFFFul) return Usage("bad seed '" + value + "'");
      options.seed = static_cast<unsigned>(v);
    } else if (arg == "--fault-rate") {
      char* end = nullptr;
      double p = std::strtod(value.c_str(), &end);
      // The range is tested in the positive and then negated because strtod also accepts "nan".
      // That value fails both comparisons and is refused here, while p < 0 || p > 1 would let it
      // pass.
      if (value.empty() || *end || !(p >= 0 && p <= 1)) return Usage("bad fault rate '" + value + "' (0 to 1)");
      options.faultRate = p;
    } else if (arg == "--link") {
      if (value.empty()) return Usage("--link needs a path");
      options.line.link = value;
    } else if (arg == "--reply-delay") {
      char* end = nullptr;
      long v = std::strtol(value.c_str(), &end, 10);
      // Up to 60000 ms, one minute, is accepted; the limit also means the cast to int loses
      // nothing.
      if (value.empty() || *end || v < 0 || v > 60000) return Usage("bad reply delay '" + value + "'");
      options.replyDelayMs = static_cast<int>(v);
    } else if (arg == "--fault") {
      // An empty result means the text is no fault, and error then holds the message for Usage.
      // Faults are appended, so several --fault options keep the order in which they were typed.
      auto fault = cusim::ParseFault(value, error);
      if (!fault) return Usage(error);
      options.faults.push_back(*fault);
    } else {
      return Usage("unknown option '" + arg + "'");
    }
  }
  if (!error.empty()) return Usage(error);
  // options is moved from here and must not be read afterwards. What Run returns becomes the exit
  // status of the process.
  cusim::Simulator simulator(std::move(options));
  return simulator.Run();
}
