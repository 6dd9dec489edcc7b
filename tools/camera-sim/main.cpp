// camera-sim: a simulated chain of VISCA cameras, or a telemetry receiver, on
// a pseudo-terminal.

#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/camera-sim/CameraSim.h"
#include "tools/simlib/CommandLine.h"

namespace {

// A raw string literal: quotes and backslashes, as in \r and \xHH, print exactly as typed, and the
// first closing parenthesis followed by a quote ends the text, so that pair must not occur inside
// it. The limits and defaults quoted here are plain words that do not follow the code; a change to
// kMaxCameras or to an option's range needs the text edited by hand. The pace figure is ten bits
// per byte (8N1 has a start and a stop bit) at 9600 baud, about 1.04 ms. With the default two
// cameras, 88 30 01 FF comes back as 88 30 03 FF.
const char* const kHelp = R"(Usage: camera-sim [options]

A simulated chain of VISCA cameras on one serial line, or with --telemetry a
camera telemetry receiver. It opens a pseudo-terminal, prints
"pty <slave path>" as its first line on stdout, and answers on it. Point the
console's camera port at the slave path, for example with
VANDREL_PORT_COM<n>=<slave path>.

Options:
  --cameras N            Cameras on the chain, 1 to 7 (default 2).
  --telemetry            Be a telemetry receiver instead of a VISCA chain.
  --pace                 Send and receive at the line's own speed: 9600 baud,
                         8N1, one byte every 1.04 ms. Without it bytes move at
                         once.
  --move-ms MS           Time a camera takes for a move, from its ACK to its
                         completion (default 100).
  --script FILE          Run the events in FILE; "-" reads them from stdin,
                         and the simulator exits once stdin is closed and every
                         line read has run.
  --fault FAULT          Arm a fault for the next packets (see below); may be
                         given more than once, the faults apply in order.
  --log FILE             Append one line per packet in and out to FILE ("-"
                         for stdout): local date and time with microseconds,
                         "in", "out" or "---" (an answer lost), the bytes in
                         hex, and after " ; " a note (the fault applied, or
                         why a packet was dropped). Lines starting with ";" are
                         notes of their own.
  --link PATH            Keep a symbolic link at PATH pointing at the pty,
                         also at the new one after a hang-up: point the
                         console's port at the link.
  --help                 Show this text.

The chain: cameras have the addresses 1 to N. The broadcasts come back as they
pass the last camera: IF_Clear (88 01 00 01 FF) as it was sent, after
every camera has emptied its command buffers; AddressSet (88 30 0w FF) with
w raised by one per camera, so 88 30 01 FF comes back as 88 30 0(N+1) FF.
A command is acknowledged on a free socket (y0 41 FF or y0 42 FF, y = camera
+ 8), the camera moves for the move time and then sends the completion
(y0 51 FF or y0 52 FF) and prints on stdout
  camera <n> zoom <z> pan <p> tilt <t>
(zoom 0 to 65535, pan and tilt as signed 16-bit values). Commands: zoom
direct (8x 01 04 47 0p 0q 0r 0s FF), pan-tilt drive (8x 01 06 02|03 VV WW
0Y 0Y 0Y 0Y 0Z 0Z 0Z 0Z FF, 02 absolute, 03 relative) and home (8x 01 06 04
FF, pan and tilt 0). Inquiries answer at once from the camera's position:
zoom (8x 09 04 47 FF, y0 50 0p 0q 0r 0s FF) and pan-tilt (8x 09 06 12 FF,
y0 50 with the four pan and four tilt nibbles). Errors (y0 6s ee FF): an
unknown command or inquiry gets syntax error 02, a known one with the wrong
length or a byte above 0F where a nibble belongs gets length error 01, a
command while both sockets are busy gets no-socket 05. A packet ends with its
FF; one longer than 16 bytes, one for a camera not on the chain (or switched
off) and bytes that form no packet get no answer.

Telemetry: each line from the transmitter is logged. "@3,<camera>" CR LF
(camera 1 to 96) selects a camera and prints "select <camera>"; "@8,<preset>"
CR LF (preset 1 to 64) calls a preset on the selected camera and prints
"preset <camera> <preset>". Any other line (another command, a number out of
range, with a sign or a leading zero, no CR before the LF, a preset before any
camera is selected, more than 32 bytes) prints
"malformed <text> ; <why>", control bytes written as \r, \n and \xHH.

Script grammar: one command per line; words are separated by blanks; empty
lines and lines starting with # are skipped; a bad line is reported on stderr
and skipped.
  wait MS                  Run the next line MS milliseconds later.
  fault FAULT              Arm a fault for the next packets (VISCA only).
  camera N on|off          Camera N is switched on or off; an off camera
                           answers nothing and drops the move it was making.
  raw HEX                  Send these bytes to the console as they stand
                           ("90 41 FF").
  noise COUNT              (telemetry) Send COUNT noise bytes to the console.
  hangup MS                Close the line as a hang-up does (the console's
                           reads and writes fail) and open a new one MS
                           milliseconds later; --link then points at it.
  echo TEXT                Print TEXT on stdout (a marker for whoever drives
                           the script).
  quit                     Stop the simulator.

FAULT is one of the following, each optionally followed by a camera number
(the fault then waits for a packet to that camera) and then by x<count> to
apply it to that many packets (default 1):
  silent                   no answer at all (without a camera: broadcasts
                           too, a silent bus)
  buffer-full              error 03 (command buffer full) instead of the ACK
  syntax                   error 02 (syntax error)
  length                   error 01 (message length error)
  not-executable           error 41 (command not executable)
  no-socket                error 05 (no socket)
  cancel                   the ACK, then error 04 (cancelled) instead of the
                           completion; the camera does not move
  no-completion            the ACK and the move, but no completion
  garbage                  noise bytes (00 3C 7F FF 0F 55) before the answer
  long-inquiry             an inquiry answer with 18 data bytes
  count BYTE               the next AddressSet answer carries BYTE as its count
  bad-socket               the ACK and the completion name socket 3 or 4
A fault waits for the first packet it applies to: the errors for a command
or an inquiry, cancel, no-completion and bad-socket for a command,
long-inquiry for an inquiry, count for AddressSet.

The simulator stops on SIGTERM or SIGINT, on "quit", and at the end of a
script read from stdin.
)";

// Puts the program's name before the shared helper's error report. Its result becomes the exit
// status, so callers return it at once and the first bad option ends the program.
int Usage(const std::string& error) { return simlib::Usage("camera-sim", error); }

}  // namespace

// The loop only collects options; the simulator is constructed once the whole command line has
// been accepted, so a bad option ends the program before a CameraSim exists.
int main(int argc, char** argv) {
  camsim::CameraSimOptions options;
  simlib::CommandLine line(argc, argv, {"--pace", "--telemetry"});
  // Both the option reader and ParseFault report through error. A ParseFault failure returns
  // inside the loop, which leaves the check after the loop for the reader's own failures.
  std::string arg, value, error;
  while (line.Next(arg, value, error)) {
    // Declared inside the loop so that no number carries over from the option before.
    long number = 0;
    // Help ends the program as soon as it is met, and later options are not looked at. A bad
    // option before it has already returned: "--cameras 9 --help" reports the camera count.
    if (arg == "--help") {
      std::cout << kHelp;
      return 0;
    }
    // The shared line options get the first look, and one taken here skips the branches below. The
    // help's --pace, --script and --log have no branch of their own, so without this call they
    // would end as unknown options.
    if (simlib::TakeLineOption(arg, value, options.line)) continue;
    if (arg == "--telemetry") {
      options.telemetry = true;
    } else if (arg == "--cameras") {
      // ViscaChain keeps its states in an array of kMaxCameras entries and finds camera n at index
      // n - 1, so a count outside 1 to 7 would lead past either end. The 7 in the message is
      // literal text and has to change along with the constant.
      if (!simlib::ParseNumber(value, number, 1, camsim::ViscaChain::kMaxCameras))
        return Usage("bad camera count '" + value + "' (1 to 7)");
      // The range check comes first, so narrowing the long to int loses nothing.
      options.cameras = static_cast<int>(number);
    } else if (arg == "--move-ms") {
      // Zero is accepted as a move time; the upper bound of 600000 ms is ten minutes.
      if (!simlib::ParseNumber(value, number, 0, 600000)) return Usage("bad move time '" + value + "'");
      options.moveTime = std::chrono::milliseconds(number);
    } else if (arg == "--link") {
      // Stored straight into the line options, beside those TakeLineOption fills; an empty value
      // is refused before it gets there.
      if (value.empty()) return Usage("--link needs a path");
      options.line.link = value;
    } else if (arg == "--fault") {
      // The whole fault description is one option value, so a shell needs quotes around it:
      // --fault "silent 2 x3" silences three packets to camera 2.
      auto fault = camsim::ParseFault(value, error);
      if (!fault) return Usage(error);
      // Command-line order is kept because it decides which fault a packet meets first: "syntax"
      // followed by "length" gives the first command error 02 and the second error 01.
      options.faults.push_back(*fault);
    } else {
      return Usage("unknown option '" + arg + "'");
    }
  }
  // The loop also ends when the reader fails, and only a non-empty error tells that apart from the
  // end of the arguments. Without this check the simulator would start with part of its options.
  if (!error.empty()) return Usage(error);
  // Tested after the loop so that --telemetry and --fault are refused together in either order.
  // The camera count and the move time are still accepted with --telemetry.
  if (options.telemetry && !options.faults.empty()) return Usage("faults apply to the VISCA chain");
  // The options are moved from here and must not be read afterwards.
  camsim::CameraSim simulator(std::move(options));
  return simulator.Run();
}
