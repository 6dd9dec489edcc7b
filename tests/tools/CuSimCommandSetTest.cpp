// The simulated central unit answers only its command set, and the rigs that
// run it fail a test whose frames leave that set unasked.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/os/SerialPort.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"
#include "tests/support/engine/FakeLinkPort.h"
#include "tests/support/engine/InMemoryCentralUnit.h"

namespace vandrel::commandsettest {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kUnit = 1001;

// A frame on the line: start byte, length, address, payload, check byte.
Bytes Frame(std::uint32_t address, const Bytes& payload) {
  Bytes frame{0x01, static_cast<std::uint8_t>(payload.size() + 6), static_cast<std::uint8_t>(address >> 16),
              static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
  frame.insert(frame.end(), payload.begin(), payload.end());
  unsigned sum = 0;
  for (std::uint8_t b : frame) sum += b;
  frame.push_back(static_cast<std::uint8_t>(~sum));
  return frame;
}

// What a fresh central unit (units 1001 and 1002) made of one frame.
struct Handled {
  bool refused = false;
  bool outside = false;  // noted as outside the command set (refused, or handled by a lenient unit)
  bool answered = false;
  Bytes answer;      // the answer's payload
  std::string line;  // the frame's transcript line
};

Handled HandleOnFreshUnit(std::uint32_t address, const Bytes& payload, bool lenient = false) {
  test::InMemoryCentralUnit cu({kUnit, 1002});
  cu.AllowRefusal({});  // what the unit refuses is what these tests look at
  cu.SetLenient(lenient);
  test::FakeLinkPort port;
  cu.Attach(port);
  const Bytes frame = Frame(address, payload);
  port.Write(frame.data(), frame.size());
  const std::vector<test::LineFrame> frames = cu.Frames();
  Handled h;
  if (frames.empty()) return h;
  h.line = test::TranscriptLine(frames[0]);
  h.refused = frames[0].note.rfind("REFUSED: ", 0) == 0;
  h.outside = !frames[0].note.empty();
  h.answered = frames.size() > 1;
  if (h.answered) h.answer.assign(frames[1].bytes.begin() + 5, frames[1].bytes.end() - 1);
  return h;
}

struct FrameCase {
  const char* what;
  std::uint32_t address;
  Bytes payload;
  bool inSet;
};

// Frames in and out of the set, each enumerated value at and beyond its
// bounds, as the central unit's table of commands gives them.
const FrameCase kFrames[] = {
    {"vote mode 1 to a unit", kUnit, {0x10, 1}, true},
    {"vote mode 2 to a unit", kUnit, {0x10, 2}, true},
    {"end of vote mode to a unit", kUnit, {0x10, 0}, false},
    {"vote mode 3 to a unit", kUnit, {0x10, 3}, false},
    {"end of vote mode to every unit", 0, {0x10, 0}, true},
    {"vote mode 1 to every unit", 0, {0x10, 1}, false},
    {"vote mode without its value", kUnit, {0x10}, false},
    {"vote mode with a byte too many", kUnit, {0x10, 1, 0}, false},
    {"every microphone off", 0, {0x01, 0, 1}, true},
    {"every microphone off, flag 0", 0, {0x01, 0, 0}, false},
    {"every microphone off, channel 1", 0, {0x01, 1, 1}, false},
    {"every microphone off, short", 0, {0x01, 0}, false},
    {"microphone off, channel 1", kUnit, {0x01, 1, 1}, true},
    {"microphone off, channel 3 lent", kUnit, {0x01, 3, 0}, true},
    {"microphone off, channel 0", kUnit, {0x01, 0, 1}, false},
    {"microphone off, channel 4", kUnit, {0x01, 4, 1}, false},
    {"microphone off, flag 2", kUnit, {0x01, 1, 2}, false},
    {"microphone on, channel 1", kUnit, {0x08, 1, 0}, true},
    {"microphone on, channel 3, priority", kUnit, {0x08, 3, 1}, true},
    {"microphone on, channel 0", kUnit, {0x08, 0, 0}, false},
    {"microphone on, channel 4", kUnit, {0x08, 4, 0}, false},
    {"microphone on, flag 2", kUnit, {0x08, 1, 2}, false},
    {"microphone on to address 0", 0, {0x08, 1, 0}, false},
    {"microphone on without its flag", kUnit, {0x08, 1}, false},
    {"request key", kUnit, {0x49, 0}, true},
    {"right-hand key", kUnit, {0x49, 1}, true},
    {"key 2", kUnit, {0x49, 2}, false},
    {"key to address 0", 0, {0x49, 0}, false},
    {"on hook", 0, {0x50, 0}, true},
    {"off hook", 0, {0x50, 1}, true},
    {"hook 2", 0, {0x50, 2}, false},
    {"hook to a unit", kUnit, {0x50, 1}, false},
    {"dial 3 digits", 0, {0x55, 3, 1, 4, 2, 9}, true},
    {"dial 17 digits", 0, {0x55, 17, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7}, true},
    {"dial 18 digits", 0, {0x55, 18, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
    {"dial a digit short", 0, {0x55, 3, 1, 4, 2}, false},
    {"dial a digit too many", 0, {0x55, 2, 1, 4, 2, 9}, false},
    {"dial a byte that is no digit code", 0, {0x55, 1, 1, 0x1A}, false},
    {"opening options", 0, {0x28, 1, 1, 1, 20, 1}, true},
    {"closing options", 0, {0x28, 0, 0, 0, 20, 0}, true},
    {"options, power-off flag 2", 0, {0x28, 1, 2, 0, 20, 0}, false},
    {"closing options with a flag set", 0, {0x28, 0, 1, 0, 20, 0}, false},
    {"options without the constant 20", 0, {0x28, 1, 0, 0, 21, 0}, false},
    {"speaker levels: levels are not checked", 0, {0x0B, 0xFF, 0xFF, 0xFF}, true},
    {"speaker levels without the flag", 0, {0x0B, 5, 10}, false},
    {"volume: a level is not checked", 0, {0x19, 0xFF}, true},
    {"volume without its level", 0, {0x19}, false},
    {"status poll", 0, {0x27}, true},
    {"status poll with data", 0, {0x27, 0}, false},
    {"status poll to a unit", kUnit, {0x27}, false},
    {"vote read", kUnit, {0x11}, true},
    {"vote read to address 0", 0, {0x11}, false},
    {"vote timer on", 0, {0x30}, true},
    {"vote timer on to a unit", kUnit, {0x30}, true},
    {"vote timer off to a unit", kUnit, {0x31}, false},
    {"clear every request", 0, {0x09}, true},
    {"clear one unit's request", kUnit, {0x09}, true},
    {"an unknown code", 0, {0x7F}, false},
    {"an acknowledge is no command", 0, {0x02}, false},
};

TEST(CuSimCommandSet, AnswersFramesOfTheSetAndRefusesEveryOther) {
  for (const FrameCase& c : kFrames) {
    SCOPED_TRACE(c.what);
    const Handled h = HandleOnFreshUnit(c.address, c.payload);
    EXPECT_EQ(h.refused, !c.inSet) << h.line;
    EXPECT_EQ(h.outside, !c.inSet) << h.line;
    EXPECT_EQ(h.answered, c.inSet) << h.line;
  }
}

// One frame of a row, its data at the low or high end of each value's range.
Bytes FrameOfRow(const test::CommandSetRow& row, bool high) {
  Bytes payload{row.code};
  for (std::size_t i = 0; i < row.dataLength; ++i)
    payload.push_back(i < row.values.size() ? (high ? row.values[i].second : row.values[i].first) : 7);
  if (row.countedDigits)
    for (std::size_t i = 0; i < payload[1]; ++i) payload.push_back(high ? 0x0F : 0);
  return payload;
}

// Every row's own frames are answered by the model's handlers (the handlers
// take all the table lets through); a value beyond its range, a byte too
// many or too few and the other kind of address are refused.
TEST(CuSimCommandSet, EveryRowIsAnsweredAtItsBoundsAndRefusedBeyondThem) {
  const std::vector<test::CommandSetRow> rows = test::CommandSetRows();
  ASSERT_GE(rows.size(), 40u);
  for (const test::CommandSetRow& row : rows) {
    const std::uint32_t address = row.toUnit ? kUnit : 0;
    SCOPED_TRACE(row.name + " to " + std::to_string(address));
    for (bool high : {false, true}) {
      const Handled h = HandleOnFreshUnit(address, FrameOfRow(row, high));
      EXPECT_FALSE(h.outside) << h.line;
      EXPECT_TRUE(h.answered) << h.line;
    }
    // Where two rows share code and address (the options' opening and
    // closing forms), a value beyond one row's range may be the other's:
    // the table of frames above holds those cases.
    std::size_t rowsOfCodeAndAddress = 0, rowsOfCode = 0;
    for (const test::CommandSetRow& other : rows) {
      rowsOfCode += other.code == row.code;
      rowsOfCodeAndAddress += other.code == row.code && other.toUnit == row.toUnit;
    }
    for (std::size_t i = 0; rowsOfCodeAndAddress == 1 && i < row.values.size(); ++i) {
      for (int beyond : {row.values[i].first - 1, row.values[i].second + 1}) {
        if (beyond < 0 || beyond > 0xFF) continue;
        Bytes frame = FrameOfRow(row, false);
        frame[i + 1] = static_cast<std::uint8_t>(beyond);
        if (row.countedDigits && i == 0) frame.resize(row.dataLength + 1 + frame[1], 0);
        const Handled h = HandleOnFreshUnit(address, frame);
        EXPECT_TRUE(h.refused) << h.line;
        EXPECT_FALSE(h.answered) << h.line;
      }
    }
    Bytes longer = FrameOfRow(row, false);
    longer.push_back(0);
    EXPECT_TRUE(HandleOnFreshUnit(address, longer).refused) << "a byte too many";
    if (row.dataLength > 0) {
      Bytes shorter = FrameOfRow(row, false);
      shorter.pop_back();
      EXPECT_TRUE(HandleOnFreshUnit(address, shorter).refused) << "a byte too few";
    }
    if (rowsOfCodeAndAddress == rowsOfCode) {
      const Handled h = HandleOnFreshUnit(address ? 0 : kUnit, FrameOfRow(row, false));
      EXPECT_TRUE(h.refused) << "to the other kind of address";
      EXPECT_NE(h.line.find("is not sent to"), std::string::npos) << h.line;
    }
  }
}

// Asked to be lenient, the unit hands a frame outside the set to its
// handler, which answers what it can make of it.
TEST(CuSimCommandSet, ALenientUnitAnswersWhatItsHandlersMakeOfAFrameOutsideTheSet) {
  const Handled ended = HandleOnFreshUnit(kUnit, {0x10, 0}, true);
  EXPECT_FALSE(ended.refused);
  EXPECT_NE(ended.line.find("(lenient: outside the command set: set vote mode"), std::string::npos) << ended.line;
  EXPECT_EQ(ended.answer, Bytes{0x02});
  // Values no command knows are none it can make anything of.
  EXPECT_FALSE(HandleOnFreshUnit(kUnit, {0x10, 5}, true).answered);
  EXPECT_FALSE(HandleOnFreshUnit(kUnit, {0x49, 2}, true).answered);
  EXPECT_FALSE(HandleOnFreshUnit(0, {0x50, 2}, true).answered);
  EXPECT_FALSE(HandleOnFreshUnit(0, {0x01, 1, 1}, true).answered);
}

// Writes frames on cu-sim's line and collects whatever comes back for a while.
class RawLine {
 public:
  explicit RawLine(const std::string& device) { open_ = port_.OpenDevice(device); }
  bool Open() const { return open_; }
  Bytes Exchange(const Bytes& frame, std::chrono::milliseconds wait) {
    port_.Write(frame.data(), frame.size());
    Bytes got;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      port_.WaitReadable(10);
      std::uint8_t buffer[64];
      for (ssize_t n; (n = port_.Read(buffer, sizeof buffer)) > 0;) got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

 private:
  SerialPort port_;
  bool open_ = false;
};

const Bytes kEndToOneUnit = {0x01, 0x08, 0x00, 0x03, 0xE9, 0x10, 0x00, 0xFA};  // 10 00 to 1001
const Bytes kStatusPoll = {0x01, 0x07, 0x00, 0x00, 0x00, 0x27, 0xD0};

// cu-sim on its line: the refused frame gets no answer and its log line says
// why; the next frame of the set is answered as before.
TEST(CuSimCommandSet, OnItsLineARefusedFrameIsLoggedAndNotAnswered) {
  test::CuSimProcess sim;
  sim.AllowRefusal({0x10, 0x00});
  std::string error;
  ASSERT_TRUE(sim.Start({}, error)) << error;
  RawLine line(sim.SlavePath());
  ASSERT_TRUE(line.Open());
  EXPECT_TRUE(line.Exchange(kEndToOneUnit, 300ms).empty());
  EXPECT_FALSE(line.Exchange(kStatusPoll, 300ms).empty());
  EXPECT_EQ(sim.Stop(), 0);
  const std::string log = test::ReadFileText(sim.LogFile());
  EXPECT_NE(
      log.find("in  01 08 00 03 E9 10 00 FA ; REFUSED: set vote mode (10) to a unit: data byte 0 is 00, not 01 to 02"),
      std::string::npos)
      << log;
  EXPECT_TRUE(sim.UnaskedRefusals().empty());
}

// The rig fails the test for a refusal it did not ask for, in cu-sim's log
// and in the central unit in memory alike; asked for, or with a lenient
// unit, the same frame passes.
TEST(CuSimCommandSet, TheRigFailsATestOnARefusalItDidNotAskFor) {
  EXPECT_NONFATAL_FAILURE(
      {
        test::CuSimProcess sim;
        std::string error;
        ASSERT_TRUE(sim.Start({}, error)) << error;
        RawLine line(sim.SlavePath());
        ASSERT_TRUE(line.Open());
        line.Exchange(kEndToOneUnit, 200ms);
        line.Exchange(kStatusPoll, 200ms);
      },
      "refused a frame outside the central unit's command set that the test did not ask for");
  // A simulator checked before it goes (one shared by a process's tests)
  // reports each refusal once.
  EXPECT_NONFATAL_FAILURE(
      {
        test::CuSimProcess sim;
        std::string error;
        ASSERT_TRUE(sim.Start({}, error)) << error;
        RawLine line(sim.SlavePath());
        ASSERT_TRUE(line.Open());
        line.Exchange(kEndToOneUnit, 200ms);
        line.Exchange(kStatusPoll, 200ms);
        sim.CheckRefusals();
        sim.CheckRefusals();
      },
      "refused a frame outside the central unit's command set that the test did not ask for");
  {
    test::CuSimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start({"--lenient"}, error)) << error;
    RawLine line(sim.SlavePath());
    ASSERT_TRUE(line.Open());
    EXPECT_FALSE(line.Exchange(kEndToOneUnit, 300ms).empty()) << "a lenient unit acknowledges it";
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_NE(test::ReadFileText(sim.LogFile()).find("; lenient: outside the command set: set vote mode"),
              std::string::npos);
    EXPECT_TRUE(sim.UnaskedRefusals().empty());
  }

  EXPECT_NONFATAL_FAILURE(
      {
        test::InMemoryCentralUnit cu({kUnit});
        test::FakeLinkPort port;
        cu.Attach(port);
        port.Write(kEndToOneUnit.data(), kEndToOneUnit.size());
      },
      "the central unit in memory refused a frame outside");
  test::InMemoryCentralUnit asked({kUnit});
  test::FakeLinkPort port;
  asked.Attach(port);
  asked.AllowRefusal({0x10, 0x00});
  port.Write(kEndToOneUnit.data(), kEndToOneUnit.size());
  ASSERT_EQ(asked.FrameCount(), 1u) << "no answer";
  EXPECT_NE(asked.Lines()[0].find("(REFUSED: set vote mode"), std::string::npos) << asked.Lines()[0];
  EXPECT_TRUE(asked.UnaskedRefusals().empty());
}

}  // namespace
}  // namespace vandrel::commandsettest
