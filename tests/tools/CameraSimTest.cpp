// The simulated camera chain and telemetry receiver, driven over their
// pseudo-terminal through the console's serial port.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/SerialPort.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Each byte becomes two upper-case hex digits and a space, so a non-empty text ends in a space and
// no bytes give "". The expected strings below rely on both: {0x90, 0x41, 0xFF} reads "90 41 FF "
// and silence reads "".
std::string HexText(const Bytes& bytes) {
  std::string text;
  // Room for two digits, the space and the terminating null.
  char cell[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(cell, sizeof cell, "%02X ", b);
    text += cell;
  }
  return text;
}

// Up to count bytes from the port, waiting at most bound for them.
Bytes ReadFrom(SerialPort& port, std::size_t count, std::chrono::milliseconds bound = 2s) {
  Bytes got;
  // One deadline covers the whole read, so bytes that trickle in do not extend it. On a timeout
  // the caller gets the bytes that came, and the short text shows in the failed comparison.
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (got.size() < count) {
    auto left = test::TimeLeft(deadline);
    if (left.count() <= 0 || !port.WaitReadable(static_cast<int>(left.count()))) break;
    std::uint8_t buffer[256];
    // Never takes more than the caller asked for. What follows stays in the port for the next
    // read, which is how a test reads an acknowledge with Exchange(packet, 3) and its completion
    // with a later Read(3).
    ssize_t n = port.Read(buffer, std::min(sizeof buffer, count - got.size()));
    if (n > 0) got.insert(got.end(), buffer, buffer + n);
  }
  return got;
}

// Writes the packet and reads as many bytes as expected, as text that shows the bytes.
std::string ExchangeOn(SerialPort& port, const Bytes& packet, std::size_t answerSize) {
  // This text can't equal any hex text, so a short write fails the caller's comparison instead of
  // passing for silence.
  if (port.Write(packet.data(), packet.size()) != static_cast<ssize_t>(packet.size())) return "(not written)";
  return HexText(ReadFrom(port, answerSize));
}

// Each test gets its own simulator process and port, and calls Begin with its options before
// anything else. Answers to packets come back through the port; the simulator's printed lines come
// separately through NextLine.
class CameraSimTest : public ::testing::Test {
 protected:
  void Begin(std::vector<std::string> options = {}) {
    std::string error;
    ASSERT_TRUE(sim.Start(options, error)) << error;
    ASSERT_TRUE(port.OpenDevice(sim.SlavePath())) << port.LastError();
  }

  void Write(const Bytes& bytes) { ASSERT_EQ(port.Write(bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void Write(const std::string& text) { Write(Bytes(text.begin(), text.end())); }
  Bytes Read(std::size_t count, std::chrono::milliseconds bound = 2s) { return ReadFrom(port, count, bound); }
  std::string Exchange(const Bytes& packet, std::size_t answerSize) { return ExchangeOn(port, packet, answerSize); }
  // Whatever arrives within the time (nothing, when the peer is silent).
  std::string Silence(std::chrono::milliseconds time = 150ms) { return HexText(Read(64, time)); }

  // A timeout gives "(nothing)", so a missing line shows as such in the failed comparison.
  std::string NextLine(std::chrono::milliseconds bound = 3s) {
    std::string line;
    return sim.ReadLine(line, bound) ? line : "(nothing)";
  }

  // Declared before the port, so it is destroyed after it: the port goes first, while the
  // simulator still exists.
  test::SimProcess sim{"camera-sim"};
  SerialPort port;
};

// 0x88 addresses the whole chain, where 0x81 and 0x82 address one camera; 0xFF ends each packet.
const Bytes kIfClear = {0x88, 0x01, 0x00, 0x01, 0xFF};
const Bytes kAddressSet = {0x88, 0x30, 0x01, 0xFF};

TEST(CameraSimChainTest, BroadcastsComeBackAsTheChainPassesThemOn) {
  for (int cameras : {1, 2, 7}) {
    SCOPED_TRACE(cameras);
    test::SimProcess chain("camera-sim");
    std::string error;
    ASSERT_TRUE(chain.Start({"--cameras", std::to_string(cameras)}, error)) << error;
    SerialPort line;
    ASSERT_TRUE(line.OpenDevice(chain.SlavePath())) << line.LastError();
    // Asked three times, the broadcast returns unchanged each time.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ExchangeOn(line, kIfClear, 5), "88 01 00 01 FF ");
    // The third byte goes out as 1 and comes back one higher for each camera on the chain: 2 for
    // one camera, 8 for seven.
    EXPECT_EQ(ExchangeOn(line, kAddressSet, 4), HexText({0x88, 0x30, static_cast<std::uint8_t>(cameras + 1), 0xFF}));
  }
}

// Each command is acknowledged, the camera moves, the completion follows and
// the new position is printed; the inquiries then answer from it.
TEST_F(CameraSimTest, CommandsMoveTheCameraAndInquiriesReportWhereItIs) {
  Begin({"--cameras", "2", "--move-ms", "20"});
  struct Case {
    const char* what;
    Bytes packet;
    const char* printed;
    const char* zoomAnswer;
    const char* panTiltAnswer;
  };
  // The rows run in order on one camera, each starting where the last one left it. Zoom nibbles 1
  // 2 3 4 are 0x1234, or 4660. The negative positions are 16-bit two's complement: 0xFFFF is -1
  // and 0xFFFE is -2. The relative move adds 0x0010 and 0x0003 to them, giving pan 15 and tilt 1.
  // Home resets pan and tilt but leaves the zoom.
  const Case cases[] = {
      {"zoom direct",
       {0x82, 0x01, 0x04, 0x47, 0x01, 0x02, 0x03, 0x04, 0xFF},
       "camera 2 zoom 4660 pan 0 tilt 0",
       "A0 50 01 02 03 04 FF ",
       "A0 50 00 00 00 00 00 00 00 00 FF "},
      {"absolute pan and tilt, negative",
       {0x82, 0x01, 0x06, 0x02, 0x18, 0x14, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0E, 0xFF},
       "camera 2 zoom 4660 pan -1 tilt -2",
       "A0 50 01 02 03 04 FF ",
       "A0 50 0F 0F 0F 0F 0F 0F 0F 0E FF "},
      {"relative pan and tilt",
       {0x82, 0x01, 0x06, 0x03, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0xFF},
       "camera 2 zoom 4660 pan 15 tilt 1",
       "A0 50 01 02 03 04 FF ",
       "A0 50 00 00 00 0F 00 00 00 01 FF "},
      {"home",
       {0x82, 0x01, 0x06, 0x04, 0xFF},
       "camera 2 zoom 4660 pan 0 tilt 0",
       "A0 50 01 02 03 04 FF ",
       "A0 50 00 00 00 00 00 00 00 00 FF "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An answer starts with 0x80 plus 16 times the camera's number: 0x90 from camera 1, 0xA0 from
    // camera 2. In the second byte, 4 marks an acknowledge and 5 a completion, with the socket in
    // the low digit.
    EXPECT_EQ(Exchange(c.packet, 3), "A0 41 FF ");
    EXPECT_EQ(HexText(Read(3)), "A0 51 FF ");
    EXPECT_EQ(NextLine(), c.printed);
    EXPECT_EQ(Exchange({0x82, 0x09, 0x04, 0x47, 0xFF}, 7), c.zoomAnswer);
    EXPECT_EQ(Exchange({0x82, 0x09, 0x06, 0x12, 0xFF}, 11), c.panTiltAnswer);
  }
  // Camera 1 has not moved.
  EXPECT_EQ(Exchange({0x81, 0x09, 0x04, 0x47, 0xFF}, 7), "90 50 00 00 00 00 FF ");
}

TEST_F(CameraSimTest, TwoCommandsRunAtOnceAndAThirdFindsNoSocket) {
  // The move must last long enough for all the exchanges up to camera 2's command to happen while
  // the first one still runs; a shorter one could free a socket before the third command.
  Begin({"--move-ms", "400"});
  const Bytes home = {0x81, 0x01, 0x06, 0x04, 0xFF};
  EXPECT_EQ(Exchange(home, 3), "90 41 FF ");
  EXPECT_EQ(Exchange(home, 3), "90 42 FF ");
  // Four bytes are read, since the refusal is one byte longer than an acknowledge.
  EXPECT_EQ(Exchange(home, 4), "90 60 05 FF ");
  // Inquiries need no socket; camera 2 has sockets of its own.
  EXPECT_EQ(Exchange({0x81, 0x09, 0x04, 0x47, 0xFF}, 7), "90 50 00 00 00 00 FF ");
  EXPECT_EQ(Exchange({0x82, 0x01, 0x06, 0x04, 0xFF}, 3), "A0 41 FF ");
  // The completions arrive in the order the moves were started, across both cameras.
  EXPECT_EQ(HexText(Read(9)), "90 51 FF 90 52 FF A0 51 FF ");
  // Socket 1 is given out again once its move has completed.
  EXPECT_EQ(Exchange(home, 3), "90 41 FF ");
}

// A zoom started while the camera turns ends only the zoom: each move leaves
// the camera where its own command sent it, whichever completes last.
TEST_F(CameraSimTest, AZoomBesideATurnKeepsTheTurnsPosition) {
  // Long enough for the zoom command to arrive while the turn is still running.
  Begin({"--move-ms", "200"});
  // Pan 0x0064 is 100 and tilt 0xFFCE is -50.
  EXPECT_EQ(Exchange({0x81, 0x01, 0x06, 0x02, 0x09, 0x07, 0x00, 0x00, 0x06, 0x04, 0x0F, 0x0F, 0x0C, 0x0E, 0xFF}, 3),
            "90 41 FF ");
  // Zoom 0x012C is 300. The acknowledge names socket 2, which shows that the turn still holds
  // socket 1.
  EXPECT_EQ(Exchange({0x81, 0x01, 0x04, 0x47, 0x00, 0x01, 0x02, 0x0C, 0xFF}, 3), "90 42 FF ");
  EXPECT_EQ(HexText(Read(6)), "90 51 FF 90 52 FF ");
  EXPECT_EQ(Exchange({0x81, 0x09, 0x04, 0x47, 0xFF}, 7), "90 50 00 01 02 0C FF ");
  EXPECT_EQ(Exchange({0x81, 0x09, 0x06, 0x12, 0xFF}, 11), "90 50 00 00 06 04 0F 0F 0C 0E FF ");
}

// Bad packets from the console: the errors a camera gives, or no answer.
TEST_F(CameraSimTest, MalformedPacketsGetTheCamerasErrorsOrNothing) {
  // With two cameras, address 3 is the first one off the chain.
  Begin({"--cameras", "2"});
  struct Case {
    const char* what;
    Bytes packet;
    const char* answer;  // "" : none
  };
  // The order matters in one place: the 20 bytes carry no 0xFF, so the packet stays open until the
  // next row ends it, and neither row may bring an answer. The last row shows that the chain still
  // works after all the bad packets.
  const Case cases[] = {
      {"unknown command", {0x81, 0x01, 0x7E, 0x01, 0xFF}, "90 60 02 FF "},
      {"unknown inquiry", {0x81, 0x09, 0x7E, 0xFF}, "90 60 02 FF "},
      {"zoom direct too short", {0x81, 0x01, 0x04, 0x47, 0x01, 0x02, 0xFF}, "90 60 01 FF "},
      {"zoom nibble above 0F", {0x81, 0x01, 0x04, 0x47, 0x10, 0x00, 0x00, 0x00, 0xFF}, "90 60 01 FF "},
      {"longer than 16 bytes", Bytes(20, 0x81), ""},
      {"its end", {0xFF}, ""},
      {"camera 3 is not on the chain", {0x83, 0x09, 0x04, 0x47, 0xFF}, ""},
      {"address 0", {0x80, 0x09, 0x04, 0x47, 0xFF}, ""},
      {"no header byte", {0x11, 0x22, 0xFF}, ""},
      {"too short", {0x81, 0xFF}, ""},
      {"unknown broadcast", {0x88, 0x77, 0xFF}, ""},
      {"still answering", {0x81, 0x09, 0x04, 0x47, 0xFF}, "90 50 00 00 00 00 FF "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.packet);
    // Reads on for the full time even after an answer, so a second, unexpected one would show too.
    EXPECT_EQ(Silence(), c.answer);
  }
}

// Each fault changes the next answer it applies to; the chain answers
// normally afterwards.
TEST_F(CameraSimTest, FaultsShapeTheNextAnswers) {
  // A 30 ms move lets the acknowledge and the completion both fall within the 200 ms read of one
  // row.
  Begin({"--cameras", "2", "--move-ms", "30"});
  const Bytes home1 = {0x81, 0x01, 0x06, 0x04, 0xFF};
  const Bytes home2 = {0x82, 0x01, 0x06, 0x04, 0xFF};
  const Bytes zoomInquiry1 = {0x81, 0x09, 0x04, 0x47, 0xFF};
  struct Case {
    const char* fault;
    Bytes packet;
    const char* answer;  // everything the chain sends within 200 ms
  };
  // The rows depend on their order. A row with an empty fault meets what an earlier row left:
  // "syntax 2" passes over camera 1 and strikes at camera 2's command, "cancel" outlasts an
  // inquiry, and "buffer-full x2" covers two rows before the third gets the normal answer. In
  // "count 16" the number is decimal, so the byte returned is 0x10.
  const Case cases[] = {
      {"silent 1", home1, ""},
      {"silent", kIfClear, ""},
      {"buffer-full", home1, "90 60 03 FF "},
      {"syntax", home1, "90 60 02 FF "},
      {"length", zoomInquiry1, "90 60 01 FF "},
      {"not-executable", home1, "90 61 41 FF "},
      {"no-socket", home1, "90 60 05 FF "},
      {"cancel", home1, "90 41 FF 90 61 04 FF "},
      {"no-completion", home1, "90 41 FF "},
      {"garbage", home1, "00 3C 7F FF 0F 55 90 41 FF 90 51 FF "},
      {"garbage", kIfClear, "00 3C 7F FF 0F 55 88 01 00 01 FF "},
      {"long-inquiry", zoomInquiry1, "90 50 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 00 01 FF "},
      {"count 16", kAddressSet, "88 30 10 FF "},
      {"count 0", kAddressSet, "88 30 00 FF "},
      {"bad-socket", home1, "90 43 FF 90 53 FF "},
      // A fault for camera 2 lets camera 1 pass.
      {"syntax 2", home1, "90 41 FF 90 51 FF "},
      {"", home2, "A0 60 02 FF "},
      // A fault for commands waits past an inquiry.
      {"cancel", zoomInquiry1, "90 50 00 00 00 00 FF "},
      {"", home1, "90 41 FF 90 61 04 FF "},
      // A count: the next two packets, then the normal answer.
      {"buffer-full x2", home1, "90 60 03 FF "},
      {"", home1, "90 60 03 FF "},
      {"", home1, "90 41 FF 90 51 FF "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("fault '") + c.fault + "' on " + HexText(c.packet));
    if (*c.fault) {
      ASSERT_TRUE(sim.Script({std::string("fault ") + c.fault}));
    }
    Write(c.packet);
    EXPECT_EQ(HexText(Read(64, 200ms)), c.answer);
  }
  // The no-completion move did happen; the cancelled ones did not print.
  std::vector<std::string> printed;
  for (std::string line; sim.ReadLine(line, 100ms);) printed.push_back(line);
  EXPECT_EQ(printed.size(), 5u);  // no-completion, garbage, bad-socket, camera 1 past "syntax 2", the last
}

TEST_F(CameraSimTest, ACameraSwitchedOffAnswersNothingUntilSwitchedOn) {
  Begin({"--move-ms", "300"});
  const Bytes home = {0x82, 0x01, 0x06, 0x04, 0xFF};
  EXPECT_EQ(Exchange(home, 3), "A0 41 FF ");
  ASSERT_TRUE(sim.Script({"camera 2 off"}));
  // The wait is longer than the 300 ms move, so a completion still on its way would have shown up.
  EXPECT_EQ(Silence(400ms), "");  // the move was dropped with its completion
  Write(home);
  EXPECT_EQ(Silence(), "");
  EXPECT_EQ(Exchange({0x81, 0x09, 0x04, 0x47, 0xFF}, 7), "90 50 00 00 00 00 FF ");
  // The hex is taken with or without spaces.
  ASSERT_TRUE(sim.Script({"camera 2 on", "raw 90 38 FF", "raw A038FF"}));
  EXPECT_EQ(HexText(Read(6)), "90 38 FF A0 38 FF ");
  // Socket 1 again: the dropped move does not keep its socket.
  EXPECT_EQ(Exchange(home, 3), "A0 41 FF ");
}

TEST_F(CameraSimTest, PacedChainTakesTheTimeOfItsBytes) {
  Begin({"--pace"});
  auto start = std::chrono::steady_clock::now();
  const int rounds = 10;
  // Eleven bytes make 33 characters of text.
  for (int i = 0; i < rounds; ++i) ASSERT_EQ(Exchange({0x81, 0x09, 0x06, 0x12, 0xFF}, 11).size(), 33u);
  auto elapsed = std::chrono::steady_clock::now() - start;
  // 5 bytes out and 11 back at 1.04 ms a byte: 16.7 ms an exchange. The
  // bytes out may reach the line before the clock starts, so only the 11
  // paced bytes back are a lower bound.
  EXPECT_GE(elapsed, rounds * 11ms);
  if (!test::kSanitized) {
    // Over three times the expected 16.7 ms, to leave room for a busy machine.
    EXPECT_LT(elapsed, rounds * 60ms);
  }
}

TEST_F(CameraSimTest, LogHoldsOneLinePerPacketWithItsFault) {
  std::filesystem::path log = test::MakeTempFolder("log") / "packets.log";
  // The fault from the command line strikes the first packet only. With a move time of 0 the
  // completion follows the acknowledge at once, so the second exchange reads both as six bytes.
  Begin({"--log", log.string(), "--fault", "syntax", "--move-ms", "0"});
  EXPECT_EQ(Exchange({0x81, 0x01, 0x06, 0x04, 0xFF}, 4), "90 60 02 FF ");
  EXPECT_EQ(Exchange({0x81, 0x01, 0x06, 0x04, 0xFF}, 6), "90 41 FF 90 51 FF ");
  // 17 bytes and the closing 0xFF make 18, two past the limit of 16; the log line below counts
  // them as "2 more".
  Write(Bytes(17, 0x81));
  Write(Bytes{0xFF});
  EXPECT_EQ(Silence(), "");
  // The process has ended before its log is read, so the lines are complete.
  EXPECT_EQ(sim.Stop(), 0);
  std::string text = test::ReadFileText(log);
  EXPECT_NE(text.find(" in  81 01 06 04 FF ; fault syntax\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" out 90 60 02 FF ; fault syntax\n"), std::string::npos) << text;
  // The newline right after FF shows that the second command's completion carries no fault note.
  EXPECT_NE(text.find(" out 90 51 FF\n"), std::string::npos) << text;
  EXPECT_NE(text.find("longer than 16 bytes (2 more), dropped"), std::string::npos) << text;
}

// The receiver reports what each line does; everything else is a malformed line.
TEST_F(CameraSimTest, TelemetryReceiverReportsEachLine) {
  Begin({"--telemetry"});
  struct Case {
    std::string line;
    const char* printed;
  };
  // The order matters: the first row needs a receiver with no camera selected, and each preset
  // goes to the camera selected last. A malformed select changes nothing, so after @3,97 and the
  // others the last row still reports camera 96. Cameras run from 1 to 96 and presets from 1 to
  // 64, with rows on both sides of these limits. Of the 40 x's, the first 32 are printed.
  const Case cases[] = {
      {"@8,2\r\n", "malformed @8,2 ; no camera selected"},
      {"@3,5\r\n", "select 5"},
      {"@8,1\r\n", "preset 5 1"},
      {"@8,64\r\n", "preset 5 64"},
      {"@3,96\r\n", "select 96"},
      {"@3,97\r\n", "malformed @3,97 ; bad camera number"},
      {"@3,0\r\n", "malformed @3,0 ; bad camera number"},
      {"@3,05\r\n", "malformed @3,05 ; bad camera number"},
      {"@8,65\r\n", "malformed @8,65 ; bad preset number"},
      {"@8,-1\r\n", "malformed @8,-1 ; bad preset number"},
      {"@3,7\n", "malformed @3,7 ; not ended by CR LF"},
      {"@4,1\r\n", "malformed @4,1 ; no command"},
      {"\x01\r\n", "malformed \\x01 ; no command"},
      {std::string(40, 'x') + "\r\n", "malformed xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx ; longer than 32 bytes"},
      {"@8,33\r\n", "preset 96 33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Write(c.line);
    EXPECT_EQ(NextLine(), c.printed);
  }
  // Lines split anywhere and run together read the same.
  Write("@3,1");
  // Together the three writes carry @3,12 and @8,7, each ended by CR LF.
  Write("2\r\n@8,");
  Write("7\r\n");
  EXPECT_EQ(NextLine(), "select 12");
  EXPECT_EQ(NextLine(), "preset 12 7");

  ASSERT_TRUE(sim.Script({"noise 300"}));
  // More than the 256-byte buffer in ReadFrom holds, so this takes at least two reads of the port.
  EXPECT_EQ(Read(300).size(), 300u);
}

TEST(CameraSimProgramTest, HelpDocumentsOptionsScriptAndFaultsAndBadOptionsAreRefused) {
  std::string program = (test::BinDir() / "camera-sim").string();
  // RunCommand's output includes standard error. Dropping that here shows that the help goes to
  // standard output.
  auto help = test::RunCommand("(" + program + " --help 2>/dev/null)");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* word : {"--cameras",       "--telemetry",
                           "--pace",          "--move-ms",
                           "--script",        "--fault",
                           "--log",           "camera <n> zoom <z> pan <p> tilt <t>",
                           "select <camera>", "preset <camera> <preset>",
                           "wait MS",         "camera N on|off",
                           "raw HEX",         "noise COUNT",
                           "echo TEXT",       "quit",
                           "silent",          "buffer-full",
                           "syntax",          "length",
                           "not-executable",  "no-socket",
                           "cancel",          "no-completion",
                           "garbage",         "long-inquiry",
                           "count BYTE",      "bad-socket",
                           "x<count>"})
    EXPECT_NE(help.output.find(word), std::string::npos) << word;
  // Covers numbers outside 1 to 7 cameras, values that don't parse, a fault for a camera the chain
  // can't have, a fault without its byte, faults in telemetry mode and an option without its
  // value.
  for (const char* bad : {" --cameras 0", " --cameras 8", " --move-ms x", " --fault explode", " --fault 'syntax 9'",
                          " --fault 'count'", " --telemetry --fault silent", " --bogus", " --script"}) {
    auto out = test::RunCommand("(" + program + bad + " </dev/null 2>/dev/null)");
    EXPECT_EQ(out.exitCode, 2) << bad;
    EXPECT_EQ(out.output, "") << bad;  // nothing on stdout
    // Run again with standard error kept, to see that the message names the program.
    auto err = test::RunCommand(program + bad + " </dev/null");
    EXPECT_NE(err.output.find("camera-sim:"), std::string::npos) << bad;
  }
}

TEST(CameraSimProgramTest, ExitsCleanlyOnSignalsAndTheEndOfItsScript) {
  // 0 stands for no signal: that round ends through Stop.
  for (int sig : {SIGTERM, SIGINT, 0}) {
    SCOPED_TRACE(sig);
    test::SimProcess sim("camera-sim");
    std::string error;
    ASSERT_TRUE(sim.Start({"--telemetry"}, error)) << error;
    if (sig) sim.Signal(sig);
    // After a signal the process has to end by itself within 5 s. An exit code of 0 is wanted
    // whichever way it ends.
    EXPECT_EQ(sig ? sim.Reap(5s) : sim.Stop(), 0);
  }
}

}  // namespace
}  // namespace vandrel
