// The simulated central unit, driven end to end by the console's link over a
// pseudo-terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/commthrd.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"
#include "tests/support/engine/SimFrameLog.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using test::CuSimProcess;

// The console's side: the port and the link thread on the simulator's pty.
class Console {
 public:
  bool Open(const std::string& device, std::string& error) {
    setenv("VANDREL_PORT_COM9", device.c_str(), 1);
    return OpenMapped(error);
  }
  // Opens COM9 wherever the port mapping names it.
  bool OpenMapped(std::string& error) {
    if (OpenCentralUnitPort(port_, 9) != 1) {
      error = port_.LastError();
      return false;
    }
    link = std::make_unique<sercomm>(true, &adapter_);
    link->Resume();
    return link->SetPortActive(true, false);
  }
  ~Console() { link.reset(); }

  struct Result {
    bool replied = false;
    CentralUnitMessage message;
    int error = 0;
  };
  Result Exchange(std::uint32_t address, Bytes payload, int wanted = CU_REPLY_ANY, unsigned timeoutMs = 1000) {
    Result r;
    if (!link->SendFrame(address, payload.data(), static_cast<std::uint8_t>(payload.size()))) return r;
    r.replied = link->WaitForReply(r.message, timeoutMs, wanted);
    r.error = link->TakeError();
    return r;
  }

  // What the settings dialog does around a port change: stop and suspend the
  // link, close the port, open it again, resume and start the link.
  bool Reopen(std::string& error) {
    if (!link->SetPortActive(false, false)) return false;
    link->Pause();
    port_.Close();
    if (OpenCentralUnitPort(port_, 9) != 1) {
      error = port_.LastError();
      return false;
    }
    link->Resume();
    return link->SetPortActive(true, false);
  }

  std::unique_ptr<sercomm> link;

 private:
  SerialPort port_;
  SerialLinkPort adapter_{port_};
};

// A command the console sends, and the answer the simulated unit must give.
struct CommandCase {
  const char* what;
  std::uint32_t address;
  Bytes payload;
  int code;  // -1: no reply expected
  std::function<void(const CentralUnitMessage&)> check;
  const char* before = nullptr;  // a script line that runs first
};

class CuSimTest : public ::testing::Test {
 protected:
  void Begin(std::vector<std::string> options = {}) {
    std::string error;
    ASSERT_TRUE(sim.Start(options, error)) << error;
    ASSERT_TRUE(console.Open(sim.SlavePath(), error)) << error;
  }

  // Sends each case's command in turn and checks the answer.
  void ExpectAnswers(const std::vector<CommandCase>& cases) {
    for (const CommandCase& c : cases) {
      SCOPED_TRACE(c.what);
      if (c.before) {
        ASSERT_TRUE(sim.Script({c.before}));
      }
      // A request report answers a request poll only, as the engine asks for it.
      const int wanted = c.payload.front() == CU_CMD_NEXT_REQUEST ? CU_CMD_NEXT_REQUEST : CU_REPLY_ANY;
      auto r = console.Exchange(c.address, c.payload, wanted, c.code < 0 ? 200 : 1000);
      EXPECT_EQ(r.error, CU_LINK_ERROR_NONE);
      if (c.code < 0) {
        EXPECT_FALSE(r.replied);
        continue;
      }
      ASSERT_TRUE(r.replied);
      EXPECT_EQ(r.message.Code, c.code);
      if (c.check) c.check(r.message);
    }
  }

  // Reads back the digits the cases dialled off hook, then answers a ringing call.
  void ExpectTheTelephoneDialsAndRings() {
    // The digits go out at the dial speed (a tenth of a second each).
    std::this_thread::sleep_for(450ms);
    auto phone = console.Exchange(0, {CU_CMD_TELEPHONE_STATUS}, CU_CMD_TELEPHONE_STATUS);
    ASSERT_TRUE(phone.replied);
    EXPECT_EQ(phone.message.Data[2], 0);  // none left to dial
    EXPECT_EQ(phone.message.Data[3], 1);  // off hook
    EXPECT_EQ(phone.message.Data[4], 3);  // dialled since the last report
    phone = console.Exchange(0, {CU_CMD_TELEPHONE_STATUS}, CU_CMD_TELEPHONE_STATUS);
    EXPECT_EQ(phone.message.Data[4], 0);
    ASSERT_TRUE(sim.Script({"ring on"}));
    EXPECT_TRUE(console.Exchange(0, {CU_CMD_TELEPHONE_HOOK, 0}).replied);
    phone = console.Exchange(0, {CU_CMD_TELEPHONE_STATUS}, CU_CMD_TELEPHONE_STATUS);
    EXPECT_EQ(phone.message.Data[0], 1);  // an incoming call
    EXPECT_EQ(phone.message.Data[3], 0);
    // The call answered, then ended at the far end: the line is on hook.
    EXPECT_TRUE(console.Exchange(0, {CU_CMD_TELEPHONE_HOOK, 1}).replied);
    ASSERT_TRUE(sim.Script({"far-hangup"}));
    phone = console.Exchange(0, {CU_CMD_TELEPHONE_STATUS}, CU_CMD_TELEPHONE_STATUS);
    ASSERT_TRUE(phone.replied);
    EXPECT_EQ(phone.message.Data[3], 0);
    EXPECT_EQ(phone.message.Data[1], 0);  // idle
    // A unit told not to answer the line's status says nothing to it.
    ASSERT_TRUE(sim.Script({"answer-line off"}));
    EXPECT_FALSE(console.Exchange(0, {CU_CMD_TELEPHONE_STATUS}, CU_CMD_TELEPHONE_STATUS, 200).replied);
    EXPECT_TRUE(console.Exchange(0, {CU_CMD_TELEPHONE_HOOK, 0}).replied) << "the hook is still answered";
    ASSERT_TRUE(sim.Script({"answer-line on"}));
    EXPECT_TRUE(console.Exchange(0, {CU_CMD_TELEPHONE_STATUS}, CU_CMD_TELEPHONE_STATUS).replied);
  }

  CuSimProcess sim;
  Console console;
};

std::uint32_t Word(const CentralUnitMessage& m, int at) { return (m.Data[at] << 8) | m.Data[at + 1]; }

// The versions and the audio settings, each set and read back.
std::vector<CommandCase> AudioCommandCases() {
  const auto ack = CU_REPLY_ACK;
  return {
      {"versions",
       0,
       {CU_CMD_READ_VERSIONS},
       CU_CMD_READ_VERSIONS,
       [](const CentralUnitMessage& m) {
         EXPECT_EQ(Word(m, 0), 206u);
         EXPECT_EQ(Word(m, 4), 131u);
         EXPECT_EQ((m.Data[6] << 16) | (m.Data[7] << 8) | m.Data[8], 4660);
       }},
      {"equaliser",
       0,
       {CU_CMD_GET_EQ},
       CU_CMD_GET_EQ,
       [](const CentralUnitMessage& m) {
         EXPECT_EQ(m.Length, 6);
         EXPECT_LE(m.Data[0], m.Data[1]);  // value within its upper limit
         EXPECT_GE(m.Data[0], m.Data[2]);
       }},
      {"set volume", 0, {CU_CMD_SET_VOLUME, 20}, ack, nullptr},
      {"volume read back",
       0,
       {CU_CMD_GET_VOLUME},
       CU_CMD_GET_VOLUME,
       [](const CentralUnitMessage& m) {
         EXPECT_EQ(m.Data[0], 20);
         EXPECT_LE(m.Data[1], m.Data[0]);
         EXPECT_GE(m.Data[2], m.Data[0]);
       }},
      {"set line in", 0, {CU_CMD_SET_LINE_IN, 3}, ack, nullptr},
      {"line in",
       0,
       {CU_CMD_GET_LINE_IN},
       CU_CMD_GET_LINE_IN,
       [](const CentralUnitMessage& m) { EXPECT_EQ(m.Data[0], 3); }},
      {"telephone in",
       0,
       {CU_CMD_GET_TELE_IN},
       CU_CMD_GET_TELE_IN,
       [](const CentralUnitMessage& m) { EXPECT_EQ(m.Length, 3); }},
      {"line to telephone", 0, {CU_CMD_GET_LINE_TO_TELE}, CU_CMD_GET_LINE_TO_TELE, nullptr},
      {"line to line", 0, {CU_CMD_GET_LINE_TO_LINE}, CU_CMD_GET_LINE_TO_LINE, nullptr},
      {"line to line, new command", 0, {CU_CMD_GET_LINE_TO_LINE_V206}, CU_CMD_GET_LINE_TO_LINE_V206, nullptr},
      {"set speaker levels", 0, {CU_CMD_SET_DU_SPEAKER_LEVELS, 4, 9, 1}, ack, nullptr},
      {"speaker levels",
       0,
       {CU_CMD_GET_DU_SPEAKER_LEVELS},
       CU_CMD_GET_DU_SPEAKER_LEVELS,
       [](const CentralUnitMessage& m) {
         EXPECT_EQ(m.Data[0], 4);
         EXPECT_EQ(m.Data[1], 9);
         EXPECT_EQ(m.Length, 4);
       }},
      {"headphone levels", 0, {CU_CMD_GET_DU_HEADPHONE_LEVELS}, CU_CMD_GET_DU_HEADPHONE_LEVELS, nullptr},
      {"set loose talk", 0, {CU_CMD_SET_DU_LOOSE_TALK_TIME, 5, 1}, ack, nullptr},
      {"loose talk",
       0,
       {CU_CMD_GET_DU_LOOSE_TALK_TIME},
       CU_CMD_GET_DU_LOOSE_TALK_TIME,
       [](const CentralUnitMessage& m) { EXPECT_EQ(m.Data[0], 5); }},
      {"room type", 0, {CU_CMD_GET_ROOM_TYPE}, CU_CMD_GET_ROOM_TYPE, nullptr},
      {"set compression", 0, {CU_CMD_SET_MIC_COMPRESSION, 3, 6}, ack, nullptr},
      {"compression",
       0,
       {CU_CMD_GET_MIC_COMPRESSION},
       CU_CMD_GET_MIC_COMPRESSION,
       [](const CentralUnitMessage& m) {
         EXPECT_EQ(m.Data[0], 3);
         EXPECT_EQ(m.Data[1], 6);
       }},
      {"mute levels",
       0,
       {CU_CMD_READ_MUTE_LEVELS},
       CU_CMD_READ_MUTE_LEVELS,
       [](const CentralUnitMessage& m) { EXPECT_EQ(m.Length, 4); }},
      {"options", 0, {CU_CMD_SET_OPTIONS, 1, 0, 1, 20, 0}, ack, nullptr},
  };
}

// The request queue the script filled, a unit key, and a microphone on and off.
std::vector<CommandCase> RequestAndMicrophoneCases() {
  const auto ack = CU_REPLY_ACK;
  return {
      {"first request: the right-hand key",
       0,
       {CU_CMD_NEXT_REQUEST},
       CU_CMD_NEXT_REQUEST,
       [](const CentralUnitMessage& m) {
         EXPECT_EQ(m.Address, 1003u);
         EXPECT_EQ(m.Data[0], 0x80);
         EXPECT_EQ(m.Data[1], 77);
       }},
      {"second request: a withdrawal",
       0,
       {CU_CMD_NEXT_REQUEST},
       CU_CMD_NEXT_REQUEST,
       [](const CentralUnitMessage& m) {
         EXPECT_EQ(m.Address, 1002u);
         EXPECT_EQ(m.Data[0], 0x40);
       }},
      {"no request left",
       0,
       {CU_CMD_NEXT_REQUEST},
       CU_CMD_NEXT_REQUEST,
       [](const CentralUnitMessage& m) { EXPECT_EQ(m.Address, 0u); }},
      {"unit key: a request", 1001, {CU_CMD_UNIT_KEY, 0}, ack, nullptr},
      {"clear that unit's request", 1001, {CU_CMD_CLEAR_REQUEST}, ack, nullptr},
      {"nothing left after the clear",
       0,
       {CU_CMD_NEXT_REQUEST},
       CU_CMD_NEXT_REQUEST,
       [](const CentralUnitMessage& m) { EXPECT_EQ(m.Address, 0u); }},
      {"microphone on", 2000, {CU_CMD_MIC_ON, 2, 0}, ack, nullptr},
      {"status shows channel 2",
       0,
       {CU_CMD_STATUS},
       CU_CMD_STATUS,
       [](const CentralUnitMessage& m) {
         EXPECT_EQ(m.Length, 7);
         EXPECT_EQ(m.Data[0], 0);
         EXPECT_NE(m.Data[1], 0);
         EXPECT_EQ(m.Data[2], 0);
       }},
      {"microphone off", 2000, {CU_CMD_MIC_OFF, 2, 1}, ack, nullptr},
      {"status shows none",
       0,
       {CU_CMD_STATUS},
       CU_CMD_STATUS,
       [](const CentralUnitMessage& m) { EXPECT_EQ(m.Data[1], 0); }},
      {"all microphones off", 0, {CU_CMD_MIC_OFF, 0, 1}, ack, nullptr},
  };
}

// Voting, units and commands left unanswered, and the telephone.
std::vector<CommandCase> VoteAndTelephoneCases() {
  const auto ack = CU_REPLY_ACK;
  return {
      {"vote mode", 1001, {CU_CMD_SET_VOTE_MODE, 1}, ack, nullptr},
      {"queue status",
       0,
       {CU_CMD_QUEUE_STATUS},
       CU_CMD_QUEUE_STATUS,
       [](const CentralUnitMessage& m) { EXPECT_GT(Word(m, 0), Word(m, 2) / 2); }},
      {"vote timer on", 0, {CU_CMD_VOTE_TIMER_ON}, ack, nullptr},
      {"read vote",
       1001,
       {CU_CMD_READ_VOTE},
       CU_CMD_READ_VOTE,
       [](const CentralUnitMessage& m) {
         EXPECT_EQ(m.Address, 1001u);
         EXPECT_EQ(m.Data[0], 3);
       },
       "vote 1001 3"},
      {"a unit that does not answer vote reads", 1004, {CU_CMD_READ_VOTE}, -1, nullptr},
      {"an unknown unit", 4242, {CU_CMD_MIC_ON, 1, 0}, -1, nullptr},
      {"an unknown command", 0, {0x7F}, -1, nullptr},
      {"vote timer off", 0, {CU_CMD_VOTE_TIMER_OFF}, ack, nullptr},
      {"leave vote mode", 0, {CU_CMD_SET_VOTE_MODE, 0}, ack, nullptr},
      {"off hook", 0, {CU_CMD_TELEPHONE_HOOK, 1}, ack, nullptr},
      {"dial 3 digits", 0, {CU_CMD_DIAL, 3, 1, 4, 2, 9}, ack, nullptr},
      {"too many digits", 0, {CU_CMD_DIAL, 18, 1, 1}, -1, nullptr},
  };
}

TEST_F(CuSimTest, AnswersEveryCommandAsACentralUnit) {
  // Two of the cases are frames outside the command set, sent to see them go unanswered.
  sim.AllowRefusal({0x7F});
  sim.AllowRefusal({CU_CMD_DIAL, 18});
  Begin({"--firmware", "2.06", "--unit-firmware", "131", "--serial", "4660", "--units", "1001-1004,2000"});
  ASSERT_TRUE(sim.Script({"request 1003 right", "withdraw 1002", "answer-votes 1004 off", "status 1003 77"}));
  ASSERT_NO_FATAL_FAILURE(ExpectAnswers(AudioCommandCases()));
  ASSERT_NO_FATAL_FAILURE(ExpectAnswers(RequestAndMicrophoneCases()));
  ASSERT_NO_FATAL_FAILURE(ExpectAnswers(VoteAndTelephoneCases()));
  ASSERT_NO_FATAL_FAILURE(ExpectTheTelephoneDialsAndRings());

  // Switching the units off leaves them silent.
  EXPECT_TRUE(console.Exchange(0, {CU_CMD_UNITS_OFF}, CU_REPLY_ACK).replied);
  EXPECT_FALSE(console.Exchange(1001, {CU_CMD_READ_VOTE}, CU_REPLY_ANY, 200).replied);
}

TEST_F(CuSimTest, OlderFirmwareKnowsOnlyTheOlderAudioCommands) {
  Begin({"--firmware", "1.24"});
  auto versions = console.Exchange(0, {CU_CMD_READ_VERSIONS}, CU_CMD_READ_VERSIONS);
  ASSERT_TRUE(versions.replied);
  EXPECT_EQ(Word(versions.message, 0), 124u);
  EXPECT_TRUE(console.Exchange(0, {CU_CMD_GET_LINE_TO_LINE}, CU_CMD_GET_LINE_TO_LINE).replied);
  EXPECT_TRUE(console.Exchange(0, {CU_CMD_SET_ROOM_TYPE, 2}, CU_REPLY_ACK).replied);
  EXPECT_FALSE(console.Exchange(0, {CU_CMD_GET_MIC_COMPRESSION}, CU_REPLY_ANY, 200).replied);
  EXPECT_FALSE(console.Exchange(0, {CU_CMD_GET_LINE_TO_LINE_V206}, CU_REPLY_ANY, 200).replied);
}

// Hundreds of exchanges with faults in between: each fault shows as its own
// error number (or a missing reply), and every reply that does come answers
// the request it was asked for.
TEST_F(CuSimTest, HundredsOfExchangesWithInjectedFaults) {
  Begin({"--units", "1001-1024"});
  std::vector<std::string> votes;
  for (int u = 1001; u <= 1024; ++u) votes.push_back("vote " + std::to_string(u) + " " + std::to_string(u % 5));
  ASSERT_TRUE(sim.Script(votes));

  struct Fault {
    const char* script;  // empty: a clean exchange
    bool replied;
    int error;
    int settleMs;  // time for a late or unsolicited frame to arrive before going on
  };
  const Fault faults[] = {
      {"", true, CU_LINK_ERROR_NONE, 0},
      {"fault split", true, CU_LINK_ERROR_NONE, 0},
      {"fault junk", true, CU_LINK_ERROR_NONE, 0},
      {"fault delay 40", true, CU_LINK_ERROR_NONE, 0},
      {"fault drop", false, CU_LINK_ERROR_NONE, 0},
      {"fault badcheck", false, CU_LINK_ERROR_CHECKSUM, 0},
      {"fault length6", false, CU_LINK_ERROR_LENGTH, 0},
      {"fault length39", false, CU_LINK_ERROR_LENGTH, 0},
      {"fault delay 400", false, CU_LINK_ERROR_NONE, 300},  // arrives after the time-out
      {"burst 10", true, CU_LINK_ERROR_NONE, 100},
      {"burst 40", true, CU_LINK_ERROR_BUFFER, 100},  // more than the reply queue holds
  };
  int exchanges = 0, faulty = 0;
  for (int i = 0; i < 300; ++i) {
    // Mostly clean exchanges, with each fault in turn every third one.
    const Fault& f = (i % 3 == 2) ? faults[1 + (i / 3) % (std::size(faults) - 1)] : faults[0];
    SCOPED_TRACE(std::string("exchange ") + std::to_string(i) + " " + f.script);
    if (*f.script) {
      ASSERT_TRUE(sim.Script({f.script}));
      ++faulty;
    }
    if (f.settleMs && std::string(f.script).rfind("burst", 0) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(f.settleMs));
    std::uint32_t unit = 1001 + static_cast<std::uint32_t>(i % 24);
    bool voteRead = i % 2 == 0;
    // A reply that should come gets long enough not to be taken for a lost
    // one on a busy machine; one that should not is waited for briefly.
    const unsigned timeoutMs = f.replied ? 1000 : 250;
    auto r = voteRead ? console.Exchange(unit, {CU_CMD_READ_VOTE}, CU_CMD_READ_VOTE, timeoutMs)
                      : console.Exchange(0, {CU_CMD_STATUS}, CU_CMD_STATUS, timeoutMs);
    ++exchanges;
    ASSERT_EQ(r.replied, f.replied);
    ASSERT_EQ(r.error, f.error);
    if (r.replied && voteRead) {
      ASSERT_EQ(r.message.Address, unit);
      ASSERT_EQ(r.message.Data[0], unit % 5);
    }
    if (r.replied && !voteRead) {
      ASSERT_EQ(r.message.Length, 7);
    }
    if (f.settleMs && std::string(f.script).rfind("fault", 0) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(f.settleMs));
  }
  EXPECT_EQ(exchanges, 300);
  EXPECT_EQ(faulty, 100);
}

TEST_F(CuSimTest, AReplyAfterTheTimeOutIsDiscardedWhenTheNextExchangeBegins) {
  Begin();
  ASSERT_TRUE(sim.Script({"vote 1001 3", "vote 1002 1", "fault late"}));
  auto late = console.Exchange(1001, {CU_CMD_READ_VOTE}, CU_CMD_READ_VOTE);
  EXPECT_FALSE(late.replied);
  std::this_thread::sleep_for(300ms);  // the late reply lands in the queue now
  auto next = console.Exchange(1002, {CU_CMD_READ_VOTE}, CU_CMD_READ_VOTE);
  ASSERT_TRUE(next.replied);
  EXPECT_EQ(next.message.Address, 1002u);
  EXPECT_EQ(next.message.Data[0], 1);
  EXPECT_EQ(next.error, CU_LINK_ERROR_NONE);
}

TEST_F(CuSimTest, APeerThatGoesAwayGivesTimeOutsNotACrashOrAHang) {
  Begin();
  ASSERT_TRUE(console.Exchange(0, {CU_CMD_STATUS}, CU_CMD_STATUS).replied);
  sim.Kill();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) {
    auto r = console.Exchange(0, {CU_CMD_STATUS}, CU_CMD_STATUS, 200);
    EXPECT_FALSE(r.replied);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(console.link->Started());
  EXPECT_FALSE(console.link->Finished());
}

TEST_F(CuSimTest, LinkSurvivesClosingAndReopeningThePort) {
  Begin();
  ASSERT_TRUE(console.Exchange(0, {CU_CMD_STATUS}, CU_CMD_STATUS).replied);
  for (int round = 0; round < 3; ++round) {
    std::string error;
    ASSERT_TRUE(console.Reopen(error)) << error;
    // The error the hung-up line left (the link thread may note it after the
    // exchange above took its error) is not the new line's.
    console.link->TakeError();
    auto r = console.Exchange(0, {CU_CMD_READ_VERSIONS}, CU_CMD_READ_VERSIONS, 5000);
    ASSERT_TRUE(r.replied);
    EXPECT_EQ(r.error, CU_LINK_ERROR_NONE);
  }
}

TEST_F(CuSimTest, PacedLineTakesTheTimeOfItsBytes) {
  Begin({"--pace"});
  auto start = std::chrono::steady_clock::now();
  const int rounds = 10;
  for (int i = 0; i < rounds; ++i) ASSERT_TRUE(console.Exchange(0, {CU_CMD_STATUS}, CU_CMD_STATUS).replied);
  auto elapsed = std::chrono::steady_clock::now() - start;
  // 7 bytes out and 14 back at 1.04 ms a byte: 21.9 ms an exchange.
  EXPECT_GE(elapsed, rounds * 21ms);
  if (!test::kSanitized) {
    EXPECT_LT(elapsed, rounds * 60ms);
  }
}

TEST_F(CuSimTest, LogHoldsOneHexLinePerFrame) {
  std::filesystem::path log = test::MakeTempFolder("log") / "frames.log";
  Begin({"--log", log.string()});
  ASSERT_TRUE(sim.Script({"fault badcheck"}));
  EXPECT_TRUE(console.Exchange(0, {CU_CMD_STATUS}, CU_CMD_STATUS).replied == false);
  EXPECT_TRUE(console.Exchange(0, {CU_CMD_CLEAR_REQUEST}, CU_REPLY_ACK).replied);
  EXPECT_EQ(sim.Stop(), 0);
  std::string text = test::ReadFileText(log);
  EXPECT_NE(text.find(" in  01 07 00 00 00 27 D0\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" in  01 07 00 00 00 09 EE\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" out 01 07 00 00 00 02 F5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("; fault badcheck"), std::string::npos) << text;
}

TEST_F(CuSimTest, ScriptFileRunsItsEventsInTimeAndSkipsBadLines) {
  std::filesystem::path script = test::MakeTempFolder("script") / "meeting.txt";
  test::WriteFileText(script,
                      "# a delegate asks for the floor a moment after the start\n"
                      "no such command\n"
                      "request 99999999\n"
                      "wait 300\n"
                      "request 1005\n"
                      "vote 1006 2\n");
  auto start = std::chrono::steady_clock::now();
  Begin({"--script", script.string()});
  std::uint32_t requester = 0;
  while (requester == 0 && std::chrono::steady_clock::now() - start < 5s) {
    auto r = console.Exchange(0, {CU_CMD_NEXT_REQUEST}, CU_CMD_NEXT_REQUEST);
    ASSERT_TRUE(r.replied);
    requester = r.message.Address;
    if (requester == 0) std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(requester, 1005u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  auto vote = console.Exchange(1006, {CU_CMD_READ_VOTE}, CU_CMD_READ_VOTE);
  ASSERT_TRUE(vote.replied);
  EXPECT_EQ(vote.message.Data[0], 2);
}

TEST_F(CuSimTest, DemoDelegatesRequestTheFloor) {
  Begin({"--demo", "--seed", "7"});
  std::uint32_t requester = 0;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (requester == 0 && std::chrono::steady_clock::now() < deadline) {
    auto r = console.Exchange(0, {CU_CMD_NEXT_REQUEST}, CU_CMD_NEXT_REQUEST);
    ASSERT_TRUE(r.replied);
    requester = r.message.Address;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GE(requester, 1001u);
  EXPECT_LE(requester, 1024u);
}

const Bytes kStatusRequest = {0x01, 0x07, 0x00, 0x00, 0x00, 0x27, 0xD0};
const Bytes kVersionsRequest = {0x01, 0x07, 0x00, 0x00, 0x00, 0x05, 0xF2};

// The log's notes of the faults the fault rate drew, once every request of
// `rounds` rounds of these requests (status requests by default) has its
// outcome (sent, dropped, or sent late).
std::vector<std::string> FaultRateNotes(const std::string& seed, const std::string& rate, int rounds,
                                        const std::vector<Bytes>& round = {kStatusRequest}) {
  std::filesystem::path log = test::MakeTempFolder("rate") / "frames.log";
  CuSimProcess sim;
  std::string error;
  EXPECT_TRUE(sim.Start({"--fault-rate", rate, "--seed", seed, "--log", log.string()}, error)) << error;
  SerialPort port;
  EXPECT_TRUE(port.OpenDevice(sim.SlavePath())) << port.LastError();
  for (int i = 0; i < rounds; ++i)
    for (const Bytes& request : round) EXPECT_EQ(port.Write(request.data(), request.size()), 7);
  const int replies = rounds * static_cast<int>(round.size());
  // One read of the log, whole lines only (the simulator may be writing
  // one): a reply sent, dropped or sent late is one line, a split one's
  // second part none of its own.
  auto outcomes = [&] {
    const std::string text = test::ReadFileText(log);
    int n = 0;
    std::istringstream lines(text.substr(0, text.rfind('\n') + 1));
    test::LoggedFrame frame;
    for (std::string line; std::getline(lines, line);)
      n += test::ParseSimLogLine(line, frame) && !frame.In() && line.find("second part") == std::string::npos;
    return n;
  };
  // A bound for a simulator that stopped; on a busy machine the replies
  // (some delayed by up to 1.5 s) take a while.
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (outcomes() < replies && std::chrono::steady_clock::now() < deadline) {
    std::uint8_t drain[1024];
    port.WaitReadable(20);
    while (port.Read(drain, sizeof drain) > 0) {
    }
  }
  EXPECT_EQ(outcomes(), replies);
  EXPECT_EQ(sim.Stop(), 0);
  std::vector<std::string> notes;
  std::istringstream lines(test::ReadFileText(log));
  for (std::string line; std::getline(lines, line);)
    if (auto at = line.find(" ; fault-rate "); at != std::string::npos) notes.push_back(line.substr(at + 3));
  // Delayed replies go out in the order they fall due, which the timing of
  // the reads decides: the faults drawn are compared, not their order.
  std::sort(notes.begin(), notes.end());
  return notes;
}

TEST(CuSimFaultRateTest, EachReplyFailsIndependentlyAsTheSeedDecides) {
  const int requests = 80;
  std::vector<std::string> first = FaultRateNotes("7", "0.5", requests);
  EXPECT_EQ(FaultRateNotes("7", "0.5", requests), first);
  EXPECT_NE(FaultRateNotes("8", "0.5", requests), first);
  int faults = 0;
  for (const std::string& note : first) faults += note.find("second part") == std::string::npos;
  EXPECT_GT(faults, requests / 4);
  EXPECT_LT(faults, requests * 3 / 4);
  for (const char* kind :
       {"fault-rate drop", "fault-rate delay ", "fault-rate corrupt: byte ", "fault-rate split after"})
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [&](const std::string& n) { return n.rfind(kind, 0) == 0; }))
        << kind;
  EXPECT_TRUE(FaultRateNotes("7", "0", 20).empty());
  // A request's faults do not shift with what came between (as the
  // console's polls come more or fewer as the timing has it): with a
  // versions request after each status request, the faults are those of the
  // status requests alone and those of the versions requests alone.
  std::vector<std::string> apart = FaultRateNotes("7", "0.5", requests, {kVersionsRequest});
  apart.insert(apart.end(), first.begin(), first.end());
  std::sort(apart.begin(), apart.end());
  EXPECT_EQ(FaultRateNotes("7", "0.5", requests, {kStatusRequest, kVersionsRequest}), apart);
  std::vector<std::string> all = FaultRateNotes("7", "1", 20);
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const std::string& n) { return n.find("second part") == std::string::npos; }),
            20);
}

// The console keeps its port on the link's path (named by the environment or
// by ports.conf); after a hang-up it finds the line there again.
TEST(CuSimHangUpTest, TheLineComesBackOnTheSamePath) {
  for (bool byEnvironment : {true, false}) {
    SCOPED_TRACE(byEnvironment ? "VANDREL_PORT_COM9" : "ports.conf");
    std::filesystem::path link = test::MakeTempFolder("link") / "cu-line";
    CuSimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start({"--link", link.string()}, error)) << error;
    ASSERT_EQ(std::filesystem::read_symlink(link), sim.SlavePath());
    std::filesystem::path conf = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Vandrel" / "ports.conf";
    if (byEnvironment) {
      setenv("VANDREL_PORT_COM9", link.c_str(), 1);
    } else {
      unsetenv("VANDREL_PORT_COM9");
      test::WriteFileText(conf, "COM9=" + link.string() + "\n");
    }
    Console console;
    ASSERT_TRUE(console.OpenMapped(error)) << error;
    // Replies are waited for longer than the console's own 1 s: on a busy
    // machine the simulator may not run for a while.
    ASSERT_TRUE(console.Exchange(0, {CU_CMD_STATUS}, CU_CMD_STATUS, 5000).replied);

    auto hungUp = std::chrono::steady_clock::now();
    ASSERT_TRUE(sim.Script({"hangup 500"}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_FALSE(console.Exchange(0, {CU_CMD_STATUS}, CU_CMD_STATUS, 100).replied);
    std::string line;
    ASSERT_TRUE(sim.ReadLine(line, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - hungUp, 450ms);
    ASSERT_EQ(line.rfind("pty ", 0), 0u) << line;
    EXPECT_EQ(std::filesystem::read_symlink(link), line.substr(4));

    ASSERT_TRUE(console.Reopen(error)) << error;
    // The error the hung-up line left (the link thread may note it after the
    // exchange above took its error) is not the new line's.
    console.link->TakeError();
    auto r = console.Exchange(0, {CU_CMD_READ_VERSIONS}, CU_CMD_READ_VERSIONS, 5000);
    EXPECT_TRUE(r.replied);
    EXPECT_EQ(r.error, CU_LINK_ERROR_NONE);
    console.link.reset();
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));  // removed on the way out
    std::filesystem::remove(conf);
  }
}

// A console opens the link again as soon as its line hangs up (the engine
// does). When the simulator ends, the link must be gone by then: the closed
// pty's number is free for the next pty made on the machine, and a console
// opening the link in between took another program's line (and its lock).
// The order is a race only when it is wrong, so a few ends of each kind.
TEST(CuSimHangUpTest, AtTheEndTheLinkIsGoneBeforeTheLineHangsUp) {
  for (int sig : {0, SIGTERM}) {
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(std::string(sig ? "SIGTERM" : "quit") + ", round " + std::to_string(round));
      const std::filesystem::path link = test::MakeTempFolder("end") / "cu-line";
      CuSimProcess sim;
      std::string error;
      ASSERT_TRUE(sim.Start({"--link", link.string()}, error)) << error;
      const int console = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(console, 0);
      if (sig) {
        sim.Signal(sig);
      } else {
        ASSERT_TRUE(sim.Send("quit"));
      }
      pollfd hangUp{console, POLLIN, 0};
      const bool hungUp = ::poll(&hangUp, 1, 5000) == 1 && (hangUp.revents & POLLHUP);
      const bool linkThere = std::filesystem::exists(std::filesystem::symlink_status(link));
      ::close(console);
      ASSERT_TRUE(hungUp);
      EXPECT_FALSE(linkThere);
      EXPECT_EQ(sig ? sim.Reap(5s) : sim.Stop(), 0);
    }
  }
}

TEST(CuSimProgramTest, ExitsCleanlyOnSignalsAndTheEndOfItsScript) {
  for (int sig : {SIGTERM, SIGINT, 0}) {
    SCOPED_TRACE(sig);
    CuSimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start({}, error)) << error;
    if (sig) sim.Signal(sig);
    EXPECT_EQ(sig ? sim.Reap(5s) : sim.Stop(), 0);
  }
}

TEST(CuSimProgramTest, HelpDocumentsOptionsAndScriptAndBadOptionsAreRefused) {
  std::string program = (test::BinDir() / "cu-sim").string();
  auto help = test::RunCommand(program + " --help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* word : {"--pace",      "--firmware",  "--units",      "--script",      "--demo",
                           "--log",       "--fault",     "request UNIT", "withdraw UNIT", "vote UNIT",
                           "ring on|off", "fault FAULT", "length39",     "burst COUNT",   "--fault-rate P",
                           "--seed N",    "--link PATH", "hangup MS",    "far-hangup",    "answer-line on|off"})
    EXPECT_NE(help.output.find(word), std::string::npos) << word;
  std::filesystem::path folder = test::MakeTempFolder("bad");
  test::WriteFileText(folder / "keep", "mine");
  std::string notALink = " --link '" + (folder / "keep").string() + "'";
  for (std::string bad : {std::string(" --units 0-3"), std::string(" --firmware x"), std::string(" --fault explode"),
                          std::string(" --bogus"), std::string(" --script"), std::string(" --fault-rate 1.5"),
                          std::string(" --fault-rate x"), std::string(" --seed -"), notALink}) {
    auto r = test::RunCommand(program + bad + " </dev/null");
    EXPECT_EQ(r.exitCode, 2) << bad;
    EXPECT_NE(r.output.find("cu-sim:"), std::string::npos) << bad;
    auto out = test::RunCommand("(" + program + bad + " </dev/null 2>/dev/null)");
    EXPECT_EQ(out.output, "") << bad;  // nothing on stdout
  }
  EXPECT_EQ(test::ReadFileText(folder / "keep"), "mine");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // nothing made beside it
}

TEST(CuSimProgramTest, LinkServesTheProgramsOwnCentralUnitPort) {
  CuSimProcess sim;
  std::string error;
  ASSERT_TRUE(sim.Start({}, error)) << error;
  setenv("VANDREL_PORT_COM3", sim.SlavePath().c_str(), 1);
  ASSERT_EQ(OpenCentralUnitPort(3), 1) << CentralUnitPortHandle.LastError();
  {
    sercomm SerialLink(true);
    SerialLink.Resume();
    ASSERT_TRUE(SerialLink.SetPortActive(true, false));
    std::uint8_t status = CU_CMD_STATUS;
    ASSERT_TRUE(SerialLink.SendFrame(0, &status, 1));
    CentralUnitMessage m;
    EXPECT_TRUE(SerialLink.WaitForReply(m, CU_REPLY_TIMEOUT_MS, CU_CMD_STATUS));
  }
  CentralUnitPortHandle.Close();
}

}  // namespace
}  // namespace vandrel
