// engine-harness: the conference engine and the central-unit link without
// windows. Commands on stdin, one per line; answers and notices on stdout.

#include <QCoreApplication>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/engine-harness/Harness.h"

namespace {

// Reads the command line into an Options record, builds the Harness from it and runs the Qt event
// loop until something ends it. The options come as pairs of name and value, apart from --help,
// and are checked before a Qt object exists. Start must succeed before the loop is entered, and
// the loop's result becomes the exit code. The commands described in the usage text are carried
// out by the Harness, not here.
const char* const kUsage =
    "Usage: engine-harness --port <n|device path> --data <folder> [--seats <csv>]\n"
    "                      [--visca-positions <csv>] [--telemetry-positions <csv>]\n"
    "\n"
    "The conference engine and the central-unit link without windows. The data\n"
    "root is set up in the folder; --seats fills the seat table from lines\n"
    "seat,unit,first,last,organisation,function,doesvote,weight,present[,camera\n"
    "position] (the tenth column is written to the seat's Seating.DB row too).\n"
    "--visca-positions fills VISCAPresets.DB from lines position,camera,zoom,pan,tilt\n"
    "(each marks that camera programmed there; position -1 vote, 0 neutral);\n"
    "--telemetry-positions fills CameraNumberPreset.DB from lines\n"
    "position,camera,preset. A bad line prints \"error <file> line <n>: ...\" and\n"
    "starts nothing.\n"
    "Commands on stdin, one per line; each is answered by one line beginning\n"
    "ok, refused or error, a listing by its rows and \"end\"; notices are printed\n"
    "as \"notify <Name> <arg1> <arg2>\" when delivered.\n"
    "  activate | deactivate | conference start|stop | votemode on|off\n"
    "  host <main-window setting> <number>   (UseGroupSpeakingTime, ...)\n"
    "  set <Setter> <value...> | get <Getter> | call <Operation> <args...>\n"
    "  speakers | replies | channels | wait <ms> | quit\n"
    "  link-error   (ok <code>: the line's error pending since the last one, taken\n"
    "    as the status window takes it; 0 none)\n"
    "  tally | seat <SeatNumber>   (name value lines, then end)\n"
    "  enter-vote <SeatNumber> <0..4>   (a vote entered by hand)\n"
    "  call SetAudio <setting> <values>  (sets the parameter block, raises its push)\n"
    "  call SetHook 0|1 | DialDigits <digits> <s> | SetOutsideLine <prefix|-> <s> <delay s>\n"
    "\n"
    "Cameras (each link on a port of its own; a port is a number n or a path):\n"
    "  camera open <n|path> | camera bus | camera count | camera close\n"
    "  camera ZoomDirect <camera> <zoom> | camera Home <camera>\n"
    "  camera PanTiltDrive <camera> <absolute 0|1> <pan speed> <tilt speed> <pan> <tilt>\n"
    "  camera InquireZoomPosition <camera> | camera InquirePanTiltPosition <camera>\n"
    "    events print \"camera-event <type> <value>\" (types 5 and 6 add the answering\n"
    "    camera and the answer's data in hex), a failed link \"camera-failed <stage> <text>\"\n"
    "  telemetry settings <n|path> <speed> <bits> <stop> <parity> <dtr>   (indexes)\n"
    "  telemetry add <position> <camera> <preset> | telemetry connect   (ok 1|2|3)\n"
    "  telemetry goto <position> [home]   (ok <camera>) | telemetry disconnect\n"
    "\n"
    "Camera tracking: conference start|stop and votemode on|off make the main\n"
    "window's camera calls, with the camera system, port and VISCA values of the\n"
    "settings store (QVControl.reg); a failed start shows string 2750.\n"
    "  camera slots   (slot <n> <state> <ticks> <channel> for the seven slots, then end)\n";

}  // namespace

// Exit codes: 0 after --help, 2 for a command line that can't be used, 1 when the harness does not
// start, otherwise whatever the event loop returns.
int main(int argc, char** argv) {
  harness::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Tested before the check for a value, because --help is the one option that takes none.
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= argc) {
      std::cerr << "engine-harness: " << arg << " needs a value\n" << kUsage;
      return 2;
    }
    // Moves on to the value, so the loop's own step then lands on the next option name. The word
    // is taken as it is, even if it begins with dashes, and an option given twice keeps its last
    // value.
    const std::string value = argv[++i];
    if (arg == "--port")
      options.port = value;
    else if (arg == "--data")
      options.data = value;
    else if (arg == "--seats")
      options.seats = value;
    else if (arg == "--visca-positions")
      options.viscaPositions = value;
    else if (arg == "--telemetry-positions")
      options.telemetryPositions = value;
    else {
      std::cerr << "engine-harness: unknown option '" << arg << "'\n" << kUsage;
      return 2;
    }
  }
  // Only the port and the data folder are required. An empty value counts as a missing one.
  if (options.port.empty() || options.data.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // Must exist before the harness, which is built and started under it, and before exec is called.
  QCoreApplication app(argc, argv);
  // Declared outside the block so that the result is still there once the harness is gone.
  int code = 0;
  {
    // The block ends the harness's life before main returns and while the application object still
    // exists. A failed Start leaves by the same path: the harness is destroyed first, then the
    // application.
    harness::Harness h(options);
    if (!h.Start()) return 1;
    code = app.exec();
  }
  return code;
}
