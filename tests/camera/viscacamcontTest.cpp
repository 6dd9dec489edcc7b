// The VISCA link's thread over a port in memory that answers as a camera
// chain, with its 100 ms ticks stepped by hand.

#include "camera/viscacamcont.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/AppMessages.h"
#include "engine/vclsynch.h"
#include "platform/os/MainThread.h"
#include "tests/camera/CameraTestSupport.h"
#include "tests/camera/FakeCameraPort.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::FakeCameraPort;
using test::Hex;
using test::HexOf;
using Event = std::pair<int, int>;
using Events = std::vector<Event>;

// A chain of cameras behind the fake port: it answers the broadcasts, and,
// while answerCommands is set, acknowledges each command on socket 1 and
// completes it, and answers the inquiries.
struct Chain {
  // The count byte is one more than the number of cameras: 2 means one camera, 8 means seven and 1
  // means none.
  int countByte = 3;          // two cameras
  int silentBroadcastAt = 0;  // the n-th broadcast goes unanswered (0: none)
  // Atomic because tests change it while a link is running; the plain numbers beside it are set by
  // the tests before the link is made.
  std::atomic<bool> answerCommands{true};
  int broadcasts = 0;

  void Reset() {
    countByte = 3;
    silentBroadcastAt = 0;
    answerCommands = true;
    broadcasts = 0;
  }

  // Takes one whole packet and returns the bytes the chain sends back; an empty result is silence.
  // Broadcasts are handled before answerCommands is looked at, so a bus can start even when
  // commands are to go unanswered.
  Bytes Answer(const Bytes& p) {
    if (p.size() >= 4 && p[0] == 0x88) {
      // The count is raised before the comparison, so the first broadcast is number 1 and a
      // silentBroadcastAt of 0 matches none.
      if (++broadcasts == silentBroadcastAt) return {};
      // An IF_Clear travels through the chain and comes back unchanged.
      if (p[1] == 0x01) return p;
      return {0x88, 0x30, static_cast<std::uint8_t>(countByte), 0xFF};
    }
    if (!answerCommands || p.size() < 3) return {};
    // A reply's first byte carries the sender in its upper half: a command to 81 is answered from
    // 90, one to 82 from A0.
    const std::uint8_t y = static_cast<std::uint8_t>(0x80 + ((p[0] & 0x07) << 4));
    if (p[1] == 0x09 && p[2] == 0x04) return {y, 0x50, 0x01, 0x02, 0x03, 0x04, 0xFF};
    // Four bytes of pan, then four of tilt, with one hex digit in the low half of each: 00 00 01
    // 00 is 16 and 0F 0F 0F 0E is FFFE, which is -2.
    if (p[1] == 0x09) return {y, 0x50, 0x00, 0x00, 0x01, 0x00, 0x0F, 0x0F, 0x0F, 0x0E, 0xFF};
    // Acknowledgement and completion come in one piece, so the link has to split them at the FF.
    return {y, 0x41, 0xFF, y, 0x51, 0xFF};
  }
};

class ViscaLinkTest : public ::testing::Test, protected test::VISCARig {
 protected:
  ViscaLinkTest() {
    port.answer = [this](const Bytes& p) { return chain.Answer(p); };
    setup.port = &port;
  }
  // The link goes first, while the port, the chain and the rig it works with still exist.
  ~ViscaLinkTest() override { link.reset(); }

  // A link with its port open and its bus started.
  void StartLink() {
    link = std::make_unique<viscacamcont>(false, setup);
    ASSERT_TRUE(link->OpenPort(true, false));
    ASSERT_TRUE(link->InitializeBus());
    // Settling comes before the clearing, so that log entries and events of the bus start still
    // under way do not land in the test's own records.
    Settle();
    port.ClearWritten();
    log.Clear();
    events.Clear();
  }

  // The next row of a table starts over: no link, the chain as new, and
  // nothing written, logged or signalled yet.
  void Restart() {
    link.reset();
    chain.Reset();
    port.ClearWritten();
    log.Clear();
    events.Clear();
  }
  // A failed ASSERT leaves only this helper, not the test that called it; the same goes for Step
  // and StartLink, which is why tests wrap StartLink in ASSERT_NO_FATAL_FAILURE.
  void Settle() { ASSERT_TRUE(test::Settle(*link, calls)); }
  void Step(int count) { ASSERT_TRUE(test::StepTicks(ticks, count, *link, calls)); }

  test::FakeCameraPort port;
  Chain chain;
  std::unique_ptr<viscacamcont> link;
};

TEST_F(ViscaLinkTest, TheBusStartsWithThreeInterfaceClearsThenAddressSet) {
  struct Row {
    int countByte;
    int cameras;
  } const rows[] = {{2, 1}, {3, 2}, {8, 7}, {1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.countByte);
    Restart();
    // Set after Restart, which puts the count byte back to 3.
    chain.countByte = row.countByte;
    link = std::make_unique<viscacamcont>(false, setup);
    ASSERT_TRUE(link->OpenPort(true, false));
    // True for the count byte 1 as well: a bus without cameras has answered properly, it just has
    // nobody to command.
    EXPECT_TRUE(link->InitializeBus());
    Settle();
    EXPECT_EQ(HexOf(port.Written()), "88 01 00 01 FF 88 01 00 01 FF 88 01 00 01 FF 88 30 01 FF");
    EXPECT_EQ(link->GetNumberOfCameras(), row.cameras);
    for (int c = 1; c <= VISCA_MAX_CAMERAS; ++c) EXPECT_EQ(link->CameraEnabled(c), c <= row.cameras) << c;
    EXPECT_EQ(log.TextOf(4027), "VISCA Address Set received and number of cameras is " + std::to_string(row.cameras));
    EXPECT_EQ(log.Count(4028), 3);
    // Three IF_Clear events of kind 1 come before the AddressSet event of kind 0; the second
    // number 0 means success.
    EXPECT_EQ(events.Take(), (Events{{1, 0}, {1, 0}, {1, 0}, {0, 0}}));
    // A count of none refuses every command.
    EXPECT_EQ(link->Home(1), row.cameras >= 1);
    EXPECT_TRUE(test::Until([&] { return row.cameras == 0 || log.Has(4019); }));
    Settle();
  }
}

TEST_F(ViscaLinkTest, ABroadcastWithoutAnswerEndsTheBusStartWithFalse) {
  // The n-th broadcast goes unanswered, or AddressSet is answered with a
  // count byte outside 01..08, which is no answer; what reached the wire
  // until then.
  constexpr const char* kAllFour = "88 01 00 01 FF 88 01 00 01 FF 88 01 00 01 FF 88 30 01 FF";
  struct Row {
    int silentAt;
    int countByte;
    const char* wire;
  } const rows[] = {
      {1, 3, "88 01 00 01 FF"},
      {3, 3, "88 01 00 01 FF 88 01 00 01 FF 88 01 00 01 FF"},
      {4, 3, kAllFour},
      // answered, but with no count the bus can have
      {0, 0x00, kAllFour},
      {0, 0x09, kAllFour},
      {0, 0x0F, kAllFour},
      {0, 0xFF, kAllFour},  // the end mark in the count's place
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.silentAt << " count " << row.countByte);
    Restart();
    chain.silentBroadcastAt = row.silentAt;
    chain.countByte = row.countByte;
    link = std::make_unique<viscacamcont>(false, setup);
    ASSERT_TRUE(link->OpenPort(true, false));
    // -1 marks a start that has not returned yet, since the bool it returns can only become 0 or
    // 1.
    std::atomic<int> result{-1};
    // InitializeBus holds its caller until the bus answers or times out, so it runs on a second
    // thread while this one steps the ticks.
    std::thread starter([&] { result = link->InitializeBus(); });
    const std::size_t size = Hex(row.wire).size();
    // The broadcast that gets no answer must be on the wire before the ticks are stepped, or they
    // would pass before its time-out began.
    ASSERT_TRUE(test::Until([&] { return port.Written().size() >= size; }));
    Step(viscacamcont::kBusTicks - 1);
    EXPECT_EQ(result.load(), -1) << "the bus start waits the full time-out";
    ticks.Step(1);
    ASSERT_TRUE(test::Until([&] { return result.load() != -1; }));
    starter.join();
    Settle();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(HexOf(port.Written()), row.wire) << "nothing after the unanswered broadcast";
    EXPECT_EQ(link->GetNumberOfCameras(), 0);
    EXPECT_TRUE(log.Has(4005, true));
    const Events got = events.Take();
    ASSERT_FALSE(got.empty());
    // The last event is the failed start, kind 0 with 1, even where an IF_Clear was the broadcast
    // left unanswered. Clears that succeeded before it leave their own events in front.
    EXPECT_EQ(got.back(), Event(0, 1));
  }
}

TEST_F(ViscaLinkTest, TheFiveCommandsPutTheirBytesOnTheWireAndLogThem) {
  ASSERT_NO_FATAL_FAILURE(StartLink());
  // Positions go out as four bytes with one hex digit each: -300 is FED4 in 16 bits and becomes 0F
  // 0E 0D 04. A speed is cut to its low byte on the wire, so 0x118 is sent as 18, while the log
  // shows the full 280.
  struct Row {
    const char* what;
    std::function<bool(viscacamcont&)> call;
    const char* bytes;
    int code;
    const char* text;
  } const rows[] = {
      {"zoom", [](viscacamcont& l) { return l.ZoomDirect(1, 0x1234); }, "81 01 04 47 01 02 03 04 FF", 4012,
       "VISCA Zoom to position 4660 for camera 1"},
      {"zoom -1", [](viscacamcont& l) { return l.ZoomDirect(2, -1); }, "82 01 04 47 0F 0F 0F 0F FF", 4012,
       "VISCA Zoom to position -1 for camera 2"},
      {"absolute", [](viscacamcont& l) { return l.PanTiltDrive(1, true, 24, 20, -1, 0x0123); },
       "81 01 06 02 18 14 0F 0F 0F 0F 00 01 02 03 FF", 4013,
       "VISCA Pan&Tilt absolute pan -1 tilt 291 camera 1 pan speed 24 tilt speed 20"},
      {"relative", [](viscacamcont& l) { return l.PanTiltDrive(2, false, 0x118, 1, -300, -2); },
       "82 01 06 03 18 01 0F 0E 0D 04 0F 0F 0F 0E FF", 4013,
       "VISCA Pan&Tilt relative pan -300 tilt -2 camera 2 pan speed 280 tilt speed 1"},
      {"home", [](viscacamcont& l) { return l.Home(1); }, "81 01 06 04 FF", 4014, "VISCA Home position for camera 1"},
      {"zoom inquiry", [](viscacamcont& l) { return l.InquireZoomPosition(2); }, "82 09 04 47 FF", 4015,
       "VISCA Zoom position inquiry for camera 2"},
      {"pan-tilt inquiry", [](viscacamcont& l) { return l.InquirePanTiltPosition(1); }, "81 09 06 12 FF", 4016,
       "VISCA Pan&tilt position inquiry for camera 1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    port.ClearWritten();
    log.Clear();
    ASSERT_TRUE(row.call(*link));
    const Bytes want = Hex(row.bytes);
    ASSERT_TRUE(port.WaitWritten(want.size()));
    EXPECT_EQ(HexOf(port.Written()), row.bytes);
    EXPECT_EQ(log.TextOf(row.code), row.text);
    // The packet dump puts a space after each byte, the last one included.
    EXPECT_EQ(log.TextOf(4007), std::string(row.bytes) + " ");
    // Waiting for the answer keeps it out of the next row's log, which is cleared at the top of
    // the loop.
    EXPECT_TRUE(test::Until([&] { return log.Has(4019) || log.Has(4020); })) << "the chain answered it";
  }
}

TEST_F(ViscaLinkTest, CommandsForNoCameraOrADisabledOneAreRefusedAndLoggedAsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartLink());
  // Turned off only after the bus start, so both cameras are enabled and camera 2 can then be
  // disabled by a missed answer.
  chain.answerCommands = false;
  ASSERT_TRUE(link->Home(2));
  Step(viscacamcont::kAckTicks);  // camera 2 misses its answer and is disabled
  ASSERT_FALSE(link->CameraEnabled(2));
  port.ClearWritten();
  log.Clear();
  struct Row {
    const char* what;
    int camera;
  } const rows[] = {{"camera 0", 0}, {"above the count", 3}, {"beyond seven", 8}, {"disabled", 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(link->Home(row.camera));
    EXPECT_FALSE(link->ZoomDirect(row.camera, 5));
    // The log never names a command the link did not take as if it had.
    const std::string n = std::to_string(row.camera);
    // The refusal has the same wording for a camera that does not exist as for one that timed out.
    EXPECT_EQ(log.TextOf(4014),
              "VISCA Home position for camera " + n + " refused because camera " + n + " is disabled");
    EXPECT_EQ(log.TextOf(4012),
              "VISCA Zoom to position 5 for camera " + n + " refused because camera " + n + " is disabled");
    log.Clear();
  }
  // Camera 1 is enabled, so the length is the sole ground for refusing this packet.
  const std::uint8_t longPacket[17] = {0x81};
  EXPECT_FALSE(link->EnqueuePacket(1, longPacket, 17, VISCA_CMD_HOME)) << "more than 16 bytes";
  // That nothing was written can be judged only after the link has worked through what it was
  // given.
  Settle();
  EXPECT_TRUE(port.Written().empty());
}

TEST_F(ViscaLinkTest, EachCameraHasOneCommandOutstandingAtATime) {
  ASSERT_NO_FATAL_FAILURE(StartLink());
  chain.answerCommands = false;
  ASSERT_TRUE(link->Home(1));
  ASSERT_TRUE(link->ZoomDirect(1, 16));
  ASSERT_TRUE(link->Home(2));
  // Two home packets of 5 bytes; the zoom, though queued before camera 2's home, is not among
  // them.
  ASSERT_TRUE(port.WaitWritten(10));
  Settle();
  EXPECT_EQ(HexOf(port.Written()), "81 01 06 04 FF 82 01 06 04 FF") << "camera 1's zoom waits for its home";
  // The acknowledgement alone frees camera 1 for its next command; no completion has been fed. The
  // zoom's 9 bytes bring the wire to 19.
  port.Feed(Hex("90 41 FF"));
  ASSERT_TRUE(port.WaitWritten(19));
  EXPECT_EQ(HexOf(port.Written()), "81 01 06 04 FF 82 01 06 04 FF 81 01 04 47 00 00 01 00 FF");
}

// Each row: the command outstanding at camera 1 (none: nothing was sent), the
// reply bytes, and what follows: events, log codes (other than those of the
// commands themselves) and the reply slot.
TEST_F(ViscaLinkTest, RepliesHaveTheirEffects) {
  // A slotKind of 0 skips the check of the reply slot; a slotLength of 0 with a kind set demands
  // an empty slot.
  struct Row {
    const char* what;
    std::function<bool(viscacamcont&)> command;
    std::string reply;
    Events events;
    std::vector<int> codes;
    int slotKind = 0;
    int slotLength = 0;
  };
  auto home = [](viscacamcont& l) { return l.Home(1); };
  auto zoom = [](viscacamcont& l) { return l.ZoomDirect(1, 7); };
  auto drive = [](viscacamcont& l) { return l.PanTiltDrive(1, true, 1, 1, 0, 0); };
  auto zoomInquiry = [](viscacamcont& l) { return l.InquireZoomPosition(1); };
  auto panInquiry = [](viscacamcont& l) { return l.InquirePanTiltPosition(1); };
  // Seventeen bytes are the longest answer taken here; with one more, the answer is ignored and
  // the command runs into its time-out, as the time-out test shows.
  const std::string seventeen = "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 00 01";
  // A completion event packs camera and socket into its second number: camera 1 on socket 2 is 1 *
  // 256 + 2 = 258, on socket 1 it is 257. An error event carries the kind of the command it ends,
  // such as 9 for home or 7 for zoom, so an error with no command outstanding is logged but gives
  // no event.
  const Row rows[] = {
      {"ack on a socket", home, "90 41 FF", {{3, 0}}, {4018}},
      {"ack without a socket", home, "90 40 FF", {{3, 0}}, {4018}},
      {"ack then completion", home, "90 42 FF 90 52 FF", {{3, 0}, {4, 258}}, {4018, 4019}},
      {"zoom answer", zoomInquiry, "90 50 01 02 03 04 FF", {{5, 0}}, {4020}, 5, 4},
      {"17 data bytes", panInquiry, "90 50 " + seventeen + " FF", {{6, 0}}, {4020}, 6, 17},
      {"length error", home, "90 60 01 FF", {{9, 3}}, {4021}},
      {"syntax error", zoom, "90 60 02 FF", {{7, 4}}, {4022}},
      {"not executable", drive, "90 60 41 FF", {{8, 5}}, {4023}},
      {"error on an inquiry", zoomInquiry, "90 60 41 FF", {{5, 5}}, {4023}, 5, 0},
      {"no socket", home, "90 60 05 FF", {}, {4025}},
      {"cancelled", home, "90 41 FF 90 61 04 FF", {{3, 0}}, {4018, 4026}},
      {"buffer full", home, "90 60 03 FF", {}, {4024}},
      {"network change", nullptr, "90 38 FF", {}, {4017}},
      {"ack for nothing", nullptr, "90 41 FF", {{3, 0}}, {4008, 4018}},
      {"answer for nothing", nullptr, "90 50 01 FF", {}, {4008}},
      {"error for nothing", nullptr, "90 60 01 FF", {}, {4008, 4021}},
      {"completion for nothing", nullptr, "90 51 FF", {{4, 257}}, {4019}},
      {"camera 0", nullptr, "80 41 FF", {}, {4008}},
      {"garbage", nullptr, "00 12 34 56 FF", {}, {4008}},
      {"a socket above 2", home, "90 43 FF", {}, {4008}},
      {"a camera above the count", nullptr, "F0 41 FF", {{3, 0}}, {4008, 4018}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restart();
    chain.answerCommands = false;
    ASSERT_NO_FATAL_FAILURE(StartLink());
    if (row.command) {
      ASSERT_TRUE(row.command(*link));
      // The command must be outstanding before the reply is fed, or the link would treat the reply
      // as one to nothing.
      ASSERT_TRUE(test::Until([&] { return !port.Written().empty(); }));
      Settle();
      log.Clear();
    }
    port.Feed(Hex(row.reply));
    // This waits for enough codes, not for the exact number; the Settle after it lets a surplus
    // one arrive, and the comparison then catches it.
    ASSERT_TRUE(test::Until([&] { return log.Codes(4008, 4028).size() >= row.codes.size(); }));
    Settle();
    std::vector<int> codes = log.Codes(4008, 4028);
    codes.erase(std::remove_if(codes.begin(), codes.end(), [](int c) { return c >= 4012 && c <= 4016; }), codes.end());
    EXPECT_EQ(codes, row.codes);
    EXPECT_EQ(events.Take(), row.events);
    if (row.slotKind) {
      const visca_reply slot = link->ReplySlot(row.slotKind);
      EXPECT_EQ(slot.length, row.slotLength) << "an error leaves no answer to read";
      if (row.slotLength) {
        EXPECT_EQ(slot.camera, 1);
      }
    }
  }
}

TEST_F(ViscaLinkTest, AFloodOfGarbageNeverHoldsUpTheCommands) {
  ASSERT_NO_FATAL_FAILURE(StartLink());
  Bytes garbage(20000);
  // A fixed seed gives the same bytes in each run. The unsigned product wraps at 32 bits, and the
  // byte is taken from bit 16 up because the low bits of such a generator repeat quickly.
  std::uint32_t seed = 7;
  for (std::uint8_t& b : garbage) {
    seed = seed * 1103515245 + 12345;
    b = static_cast<std::uint8_t>(seed >> 16);
    // No byte may begin a reply of a camera on the chain or a broadcast.
    if (b == 0x88 || ((b & 0x0F) == 0 && b >= 0x90)) b = 0x00;
  }
  port.Feed(garbage);
  // Both commands are given with the garbage already fed, so their answers have to be found behind
  // it.
  ASSERT_TRUE(link->Home(1));
  ASSERT_TRUE(link->ZoomDirect(2, 9));
  // No ticks are stepped here, so no camera can time out however long the reading takes; the 20
  // seconds only bound the wait.
  EXPECT_TRUE(test::Until([&] { return log.Count(4019) >= 2; }, 20s));
  EXPECT_TRUE(log.Has(4008));
  EXPECT_TRUE(link->CameraEnabled(1));
}

TEST_F(ViscaLinkTest, ABufferFullCommandIsSentAgainAfterTheResendTime) {
  ASSERT_NO_FATAL_FAILURE(StartLink());
  chain.answerCommands = false;
  ASSERT_TRUE(link->Home(1));
  ASSERT_TRUE(port.WaitWritten(5));
  // Error 03 says that the camera's buffer is full. The link keeps the command and counts ticks
  // instead of dropping it.
  port.Feed(Hex("90 60 03 FF"));
  ASSERT_TRUE(test::Until([&] { return log.Has(4024); }));
  // One tick short of the resend time, the wire must still hold just the first 5 bytes.
  Step(viscacamcont::kResendTicks - 1);
  EXPECT_EQ(port.Written().size(), 5u);
  Step(1);
  ASSERT_TRUE(port.WaitWritten(10));
  EXPECT_EQ(HexOf(port.Written()), "81 01 06 04 FF 81 01 06 04 FF");
  EXPECT_TRUE(log.Has(4010));
  EXPECT_TRUE(link->CameraEnabled(1));
}

TEST_F(ViscaLinkTest, ATimedOutCameraIsDisabledAndItsQueueEmptied) {
  struct Row {
    const char* what;
    const char* reply;  // what camera 1 answers to its home command
    int ticks;
    int code;
    const char* text;
    std::size_t written;  // bytes on the wire at the end
  } const rows[] = {
      {"no ack", "", viscacamcont::kAckTicks, 4009, "VISCA Command reponse timeout for camera 1 and is now disabled",
       5},
      {"18 data bytes", "90 50 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 00 01 02 FF", viscacamcont::kAckTicks, 4009,
       "VISCA Command reponse timeout for camera 1 and is now disabled", 5},
      {"no completion", "90 42 FF", viscacamcont::kCompletionTicks, 4011,
       "VISCA Command completion timeout for camera 1 and socket 2 and is now disabled", 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restart();
    chain.answerCommands = false;
    ASSERT_NO_FATAL_FAILURE(StartLink());
    ASSERT_TRUE(link->Home(1));
    const bool ackAwaited = row.code == 4009;
    // The zoom is queued only where no acknowledgement comes. In the completion row the
    // acknowledgement would release it at once, and its 9 bytes would make 14 on the wire instead
    // of 5.
    if (ackAwaited) {
      ASSERT_TRUE(link->ZoomDirect(1, 3));
    }
    ASSERT_TRUE(port.WaitWritten(5));
    port.Feed(Hex(row.reply));
    Settle();
    // All but the last tick are stepped first, so the row pins the time-out to the exact tick and
    // not merely to some time before it.
    Step(row.ticks - 1);
    EXPECT_FALSE(log.Has(row.code)) << "one tick early";
    EXPECT_TRUE(link->CameraEnabled(1));
    Step(1);
    ASSERT_TRUE(test::Until([&] { return log.Has(row.code, true); }));
    EXPECT_EQ(log.TextOf(row.code), row.text);
    EXPECT_FALSE(link->CameraEnabled(1));
    EXPECT_FALSE(link->Home(1));
    Settle();
    EXPECT_EQ(port.Written().size(), row.written) << "a command queued behind the lost one never goes out";
  }
}

TEST_F(ViscaLinkTest, ALinkWhoseThreadDiedRefusesEveryCallAndPostsItsStage) {
  ASSERT_NO_FATAL_FAILURE(StartLink());
  // The failure strikes when a reply is read, so the Home below is still accepted, and its answer
  // from the chain sets the failure off.
  link->FailAtStage(11);  // the thread dies reading the next reply
  ASSERT_TRUE(link->Home(1));
  ASSERT_TRUE(test::Until([&] { return !failures.Messages().empty(); }));
  const auto message = failures.Messages().front();
  EXPECT_EQ(message.first, WM_VISCA_THREAD_FAILED);
  EXPECT_EQ(message.second, 11);
  EXPECT_EQ(link->Stage(), 11);
  EXPECT_EQ(VISCAThreadStage.load(), 11);
  EXPECT_NE(link->FailureText().find("injected"), std::string::npos);
  EXPECT_EQ(VISCAThreadFailureText(), link->FailureText());
  // The message is posted before the thread has ended, so the end is awaited separately before the
  // refusals are checked.
  ASSERT_TRUE(test::Until([&] { return link->Finished(); }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(link->Home(1));
  EXPECT_FALSE(link->EnqueuePacket(1, Hex("81 01 06 04 FF").data(), 5, VISCA_CMD_HOME));
  EXPECT_FALSE(link->InitializeBus());
  // The purge is given 2000 ms, yet all the calls together must be back within one second: none
  // may wait for a thread that has ended.
  EXPECT_FALSE(link->PurgePort(true, true, true, 2000));
  // Closing answers false like the other calls, but it still releases the port.
  EXPECT_FALSE(link->OpenPort(false, true));
  EXPECT_FALSE(port.IsOpen()) << "the port of an ended thread is let go";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(ViscaLinkTest, AHeldLinkRefusesAtOnce) {
  link = std::make_unique<viscacamcont>(true, setup);  // created suspended
  const auto start = std::chrono::steady_clock::now();
  // The suspended thread serves nothing, so a call that waited for it would not come back; each
  // has to be refused without a wait.
  EXPECT_FALSE(link->OpenPort(true, false));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(link->InitializeBus());
  EXPECT_FALSE(link->Home(1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(ViscaLinkTest, APortThatCannotBeOpenedGivesFalse) {
  port.refuseOpen = true;
  link = std::make_unique<viscacamcont>(false, setup);
  EXPECT_FALSE(link->OpenPort(true, false));
  EXPECT_FALSE(link->PortActive());
  EXPECT_FALSE(link->LastPortError().empty());
}

TEST_F(ViscaLinkTest, TheLineIsSetUpAsTheCamerasWantIt) {
  ASSERT_NO_FATAL_FAILURE(StartLink());
  // StartLink passes no line settings, so what the port received is the link's own choice.
  const SerialLineSettings line = port.Line();
  EXPECT_EQ(line.baud, 9600);
  EXPECT_EQ(line.dataBits, 8);
  EXPECT_EQ(line.parity, 'N');
  EXPECT_EQ(line.stopBits, 1);
  EXPECT_EQ(line.dtr, ModemLine::On);
  EXPECT_EQ(line.rts, ModemLine::Off);
  EXPECT_TRUE(line.exclusive);
}

TEST_F(ViscaLinkTest, TwoCallersAtOnceNeverMixTheirPackets) {
  ASSERT_NO_FATAL_FAILURE(StartLink());
  constexpr int kEach = 40;
  // Both callers may count a refusal at the same moment.
  std::atomic<int> refused{0};
  auto caller = [&](int camera) {
    for (int i = 0; i < kEach; ++i) {
      // The two commands differ in length, 15 and 9 bytes, so bytes of one slipped into the other
      // show up as a wrong size.
      const bool ok = camera == 1 ? link->PanTiltDrive(1, true, 5, 5, static_cast<std::int16_t>(-i), 7)
                                  : link->ZoomDirect(2, static_cast<std::int16_t>(i));
      if (!ok) ++refused;
    }
  };
  std::thread a(caller, 1), b(caller, 2);
  a.join();
  b.join();
  EXPECT_EQ(refused.load(), 0);
  // One completion per command, 80 in all, shows that the queues took 40 commands from each caller
  // without losing one.
  ASSERT_TRUE(test::Until([&] { return log.Count(4019) == 2 * kEach; }, 20s));
  // Every packet on the wire is whole and names its own camera.
  int drives = 0, zooms = 0;
  Bytes packet;
  for (std::uint8_t b : port.Written()) {
    packet.push_back(b);
    // FF can only be the end mark here: positions are sent as single hex digits and the speeds are
    // 5. A mixed packet would fail the size or byte checks below and leave a count short of 40.
    if (b != 0xFF) continue;
    if (packet.size() == 15 && packet[0] == 0x81 && packet[3] == 0x02) ++drives;
    if (packet.size() == 9 && packet[0] == 0x82 && packet[3] == 0x47) ++zooms;
    packet.clear();
  }
  EXPECT_EQ(drives, kEach);
  EXPECT_EQ(zooms, kEach);
}

}  // namespace
}  // namespace vandrel
