// The central-unit link driven pass by pass over a port in memory.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "engine/StringTable.h"
#include "engine/commthrd.h"
#include "platform/os/Clock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/FakeLinkPort.h"
#include "tests/support/engine/SteppedClock.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using test::FakeLinkPort;
using test::HandFrame;
using test::SteppedClock;
using Bytes = std::vector<std::uint8_t>;

// Drives the serial link to the central unit over an in-memory port and a clock that moves only
// when a test moves it. The fixture's link has no thread of its own, so bytes fed to the port are
// decoded, and queued frames written, only when a test calls Pass. Replies then wait in the link's
// queue until WaitForReply takes them. Tests that need a blocked wait run it on a second thread
// and step the clock from the first. The later tests use a threaded link, the real port opener and
// the string table.
class SercommTest : public ::testing::Test {
 protected:
  SercommTest() : link(false, &port, &clock, sercomm::Threading::Manual) {
    EXPECT_TRUE(link.SetPortActive(true, false));
  }

  // Puts bytes on the line and lets the link read them.
  void Arrive(const Bytes& bytes) {
    port.Feed(bytes);
    link.Pass();
  }

  // The link holds pointers to the port and the clock, so both are declared before it: members are
  // built in this order and destroyed in reverse, and the link goes first.
  FakeLinkPort port;
  SteppedClock clock;
  sercomm link;
};

// A frame is the start byte 0x01, the length of the whole frame, a three-byte address with the
// high byte first, the payload and a check byte.
TEST_F(SercommTest, FramesOfCommandsMatchHandComputedBytes) {
  struct Case {
    const char* what;
    std::uint32_t address;
    Bytes payload;
    Bytes expected;
  };
  // The check byte is the complement of the low byte of the sum of all bytes before it. For the
  // status poll, 0x01 + 0x07 + 0x27 = 0x2F, whose complement is 0xD0. For unit 1005 (0x03ED) the
  // sum is 0x104; its low byte 0x04 gives 0xFB.
  const Case cases[] = {
      {"status poll", 0, {0x27}, {0x01, 0x07, 0x00, 0x00, 0x00, 0x27, 0xD0}},
      {"next request", 0, {0x29}, {0x01, 0x07, 0x00, 0x00, 0x00, 0x29, 0xCE}},
      {"all microphones off", 0, {0x01, 0x00, 0x01}, {0x01, 0x09, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0xF3}},
      {"microphone on, unit 1005 channel 2",
       1005,
       {0x08, 0x02, 0x00},
       {0x01, 0x09, 0x00, 0x03, 0xED, 0x08, 0x02, 0x00, 0xFB}},
      {"leave vote mode", 0, {0x10, 0x00}, {0x01, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0xE6}},
      {"read vote, 24-bit address high byte first", 0x123456, {0x11}, {0x01, 0x07, 0x12, 0x34, 0x56, 0x11, 0x4A}},
      {"dial three digits",
       0,
       {0x55, 0x03, 0x02, 0x01, 0x02, 0x03},
       {0x01, 0x0C, 0x00, 0x00, 0x00, 0x55, 0x03, 0x02, 0x01, 0x02, 0x03, 0x92}},
      {"closing options frame", 0, {0x28, 0, 0, 0, 20, 0}, {0x01, 0x0C, 0x00, 0x00, 0x00, 0x28, 0, 0, 0, 20, 0, 0xB6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written() joins all the recorded writes, so those of the previous case have to go first.
    port.writes.clear();
    ASSERT_TRUE(link.SendFrame(c.address, c.payload.data(), static_cast<std::uint8_t>(c.payload.size())));
    // SendFrame only queues the bytes; the pass hands them to the port.
    link.Pass();
    EXPECT_EQ(port.Written(), c.expected);
  }
}

// The frame adds six bytes to the payload: start, length, three of address and the check byte. One
// payload byte therefore gives 7 and thirty-two give 38, the smallest and largest lengths in use.
TEST(CentralUnitFrameTest, LengthCoversPayloadOneToThirtyTwoAndRefusesTheRest) {
  // Longer than any size asked for below, so that the refused 33 still names memory that exists.
  Bytes payload(40, 0x5A);
  CentralUnitFrame frame;
  ASSERT_TRUE(CentralUnitFrame::Build(0, payload.data(), 1, frame));
  EXPECT_EQ(frame.size, 7u);
  EXPECT_EQ(frame.bytes[1], 7);
  ASSERT_TRUE(CentralUnitFrame::Build(0, payload.data(), 32, frame));
  EXPECT_EQ(frame.size, 38u);
  EXPECT_EQ(frame.bytes[1], 38);
  // A frame that cannot be represented is refused instead of being sent with a
  // length the receiver drops, or an address cut to 24 bits.
  EXPECT_FALSE(CentralUnitFrame::Build(0, payload.data(), 0, frame));
  EXPECT_FALSE(CentralUnitFrame::Build(0, payload.data(), 33, frame));
  // 0x1000000 is the first address that needs a 25th bit.
  EXPECT_FALSE(CentralUnitFrame::Build(0x1000000, payload.data(), 1, frame));
  // The same object held a 38-byte frame before the refusals, so a refused Build also resets the
  // size and leaves no old frame to be sent by mistake.
  EXPECT_EQ(frame.size, 0u);
}

TEST_F(SercommTest, SendFrameRefusesPayloadsThatDoNotFitAFrame) {
  Bytes payload(33, 0x27);
  EXPECT_FALSE(link.SendFrame(0, payload.data(), 33));
  EXPECT_FALSE(link.SendFrame(0, payload.data(), 0));
  // The pass would write anything a refused call had left in the transmit ring.
  link.Pass();
  EXPECT_TRUE(port.writes.empty());
}

TEST_F(SercommTest, ReceivedFrameFillsTheMessage) {
  // The first payload byte becomes Code and the rest become Data, which is why three payload bytes
  // give a Length of 2.
  Arrive(HandFrame(0x0003ED, {0x29, 0x80, 0x64}));
  CentralUnitMessage m;
  ASSERT_TRUE(link.WaitForReply(m, 1000, CU_CMD_NEXT_REQUEST));
  EXPECT_EQ(m.Address, 0x3EDu);
  EXPECT_EQ(m.Code, 0x29);
  EXPECT_EQ(m.Length, 2);
  EXPECT_EQ(m.Data[0], 0x80);
  EXPECT_EQ(m.Data[1], 0x64);
  EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_NONE);
}

// Each bad sequence and a good frame arrive in one burst. A receiver that skipped too much after
// an error would swallow the start of the good frame, and one that skipped too little would report
// a second error.
TEST_F(SercommTest, BadFramesGiveTheirErrorAndTheNextGoodFrameIsQueued) {
  Bytes good = HandFrame(0, {0x27, 1, 0, 0, 153, 0, 0, 204});
  Bytes badCheck = HandFrame(0, {0x02});
  badCheck.back() ^= 0x01;
  struct Case {
    const char* what;
    Bytes bytes;
    int error;
  };
  // Lengths 6 and 39 lie just outside the accepted 7 to 38. The bytes after a refused length
  // contain no 0x01, so they are passed over as noise until the good frame's start byte.
  const Case cases[] = {
      {"noise before the start byte", {0xFF, 0x00, 0x55, 0x7E}, CU_LINK_ERROR_NONE},
      {"length 6", {0x01, 0x06, 0x00, 0x00, 0x00, 0x02}, CU_LINK_ERROR_LENGTH},
      {"length 39", {0x01, 39, 0x00, 0x00, 0x00, 0x02}, CU_LINK_ERROR_LENGTH},
      {"length 0", {0x01, 0x00}, CU_LINK_ERROR_LENGTH},
      {"wrong check byte", badCheck, CU_LINK_ERROR_CHECKSUM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = c.bytes;
    bytes.insert(bytes.end(), good.begin(), good.end());
    Arrive(bytes);
    EXPECT_EQ(link.TakeError(), c.error);
    // Taking an error also clears it.
    EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_NONE);
    CentralUnitMessage m;
    ASSERT_TRUE(link.WaitForReply(m, 1000, CU_CMD_STATUS));
    EXPECT_EQ(m.Length, 7);
    EXPECT_EQ(m.Data[3], 153);
    EXPECT_EQ(link.PendingReplies(), 0u);  // the bad frame was dropped
  }
}

// The length error comes first and the checksum error of the next frame follows in the same pass.
// The second is lost because the first is still pending, so the next TakeError finds nothing.
TEST_F(SercommTest, FirstPendingErrorStaysUntilTaken) {
  Bytes badCheck = HandFrame(0, {0x02});
  badCheck.back() ^= 0xFF;
  Bytes bytes{0x01, 0x06};
  bytes.insert(bytes.end(), badCheck.begin(), badCheck.end());
  Arrive(bytes);
  EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_LENGTH);
  EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_NONE);
  // The engine's own report overwrites whatever is pending.
  Arrive(badCheck);
  link.SetError(CU_LINK_ERROR_MESSAGE_TYPE);
  EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_MESSAGE_TYPE);
}

TEST_F(SercommTest, FullReplyQueueDropsWithBufferErrorUntilOneIsTaken) {
  // The address serves as a serial number, 0 to 30, so the order of the replies can be checked
  // later. These 31 replies fill the queue without an error.
  for (int i = 0; i < 31; ++i) Arrive(HandFrame(static_cast<std::uint32_t>(i), {0x02}));
  EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_NONE);
  Arrive(HandFrame(99, {0x02}));
  EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_BUFFER);
  CentralUnitMessage m;
  // Takes the oldest reply, address 0, and so frees one place for address 100.
  ASSERT_TRUE(link.WaitForReply(m, 1000, CU_REPLY_ACK));
  EXPECT_EQ(m.Address, 0u);
  Arrive(HandFrame(100, {0x02}));
  EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_NONE);
  ASSERT_EQ(link.PendingReplies(), 31u);
  // The loop checks PendingReplies before each wait, because a wait on an empty queue would block:
  // nothing moves the stepped clock here. The expected order is 1 to 30 at indexes 0 to 29, then
  // 100 at index 30.
  std::vector<std::uint32_t> order;
  while (link.PendingReplies() > 0 && link.WaitForReply(m, 1000, CU_REPLY_ANY)) order.push_back(m.Address);
  ASSERT_EQ(order.size(), 31u);
  EXPECT_EQ(order.front(), 1u);
  EXPECT_EQ(order[29], 30u);
  EXPECT_EQ(order.back(), 100u);  // 99 was dropped
}

TEST_F(SercommTest, FramesSplitAcrossReadsAreReassembled) {
  Bytes a = HandFrame(1005, {0x11, 3});
  Bytes b = HandFrame(0, {0x51, 0, 2, 5, 1, 3});
  Bytes stream = a;
  stream.insert(stream.end(), b.begin(), b.end());
  // The frames are 8 and 12 bytes long, 20 together. With chunk 3 each pass gets 6 bytes: the
  // first stops two bytes short of the first frame's end, the second brings that tail and four
  // bytes of the next frame, and the last piece is only 2 bytes.
  for (std::size_t chunk : {1u, 2u, 3u, 5u}) {
    SCOPED_TRACE(chunk);
    // Pieces arrive pass by pass, and each pass reads them in small reads.
    port.readChunk = chunk;
    for (std::size_t at = 0; at < stream.size(); at += 2 * chunk) {
      std::size_t end = std::min(stream.size(), at + 2 * chunk);
      Arrive(
          Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at), stream.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    CentralUnitMessage m;
    // Both replies are taken in order of arrival, and the queue is empty again before the next
    // chunk size.
    ASSERT_TRUE(link.WaitForReply(m, 1000, CU_CMD_READ_VOTE));
    EXPECT_EQ(m.Address, 1005u);
    EXPECT_EQ(m.Data[0], 3);
    ASSERT_TRUE(link.WaitForReply(m, 1000, CU_CMD_TELEPHONE_STATUS));
    EXPECT_EQ(m.Length, 5);
    EXPECT_EQ(m.Data[2], 5);
    EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_NONE);
  }
}

TEST_F(SercommTest, RingHoldsAtMost1023BytesAndAWrappingFrameGoesInTwoWrites) {
  Bytes block(1023, 0xEE);
  ASSERT_TRUE(link.QueueTransmit(block.data(), 1023));
  EXPECT_EQ(link.GetTransmitBacklog(), 1023);
  std::uint8_t one = 0;
  // A block that does not fit is refused and the backlog stays as it was.
  EXPECT_FALSE(link.QueueTransmit(&one, 1));
  link.Pass();
  EXPECT_EQ(link.GetTransmitBacklog(), 0);
  // The head now stands at 1023: a seven-byte frame runs past the end.
  port.writes.clear();
  std::uint8_t status = CU_CMD_STATUS;
  ASSERT_TRUE(link.SendFrame(0, &status, 1));
  link.Pass();
  ASSERT_EQ(port.writes.size(), 2u);
  // Only index 1023 is left before the ring's end, so the first write carries the start byte alone
  // and the second carries the other six from index 0.
  EXPECT_EQ(port.writes[0], Bytes({0x01}));
  EXPECT_EQ(port.Written(), Bytes({0x01, 0x07, 0x00, 0x00, 0x00, 0x27, 0xD0}));
}

TEST_F(SercommTest, ADriverThatTakesPartOfAWriteGetsTheRestLater) {
  port.writeLimit = 3;
  std::uint8_t payload[] = {0x55, 0x02, 0x01, 0x09, 0x05};
  ASSERT_TRUE(link.SendFrame(0, payload, sizeof payload));
  link.Pass();
  // The frame has 5 + 6 = 11 bytes. A pass does not retry after a partial write, so 3 bytes leave
  // per pass and the backlog goes 11, 8, 5, 2, 0.
  EXPECT_EQ(link.GetTransmitBacklog(), 8);
  link.Pass();
  link.Pass();
  link.Pass();
  EXPECT_EQ(link.GetTransmitBacklog(), 0);
  EXPECT_EQ(port.Written(), HandFrame(0, {0x55, 0x02, 0x01, 0x09, 0x05}));
}

TEST_F(SercommTest, WaitForReplyWantedCodeAnyCodeAndMismatch) {
  struct Case {
    const char* what;
    int wanted;
    std::uint8_t arriving;
    bool result;
  };
  // In the last case the reply comes from the unit asked and carries the code of the request sent.
  // It counts as that request's own reply, so the wait ends with false instead of passing it over.
  const Case cases[] = {
      {"the wanted code", CU_REPLY_ACK, CU_REPLY_ACK, true},
      {"any code", CU_REPLY_ANY, CU_CMD_STATUS, true},
      {"another code", CU_REPLY_ACK, CU_CMD_STATUS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint8_t request = CU_CMD_STATUS;
    ASSERT_TRUE(link.SendFrame(7, &request, 1));
    link.Pass();
    Arrive(HandFrame(7, {c.arriving}));
    CentralUnitMessage m;
    EXPECT_EQ(link.WaitForReply(m, 1000, c.wanted), c.result);
    // The message is filled in even when the wait returns false, so the caller can see what came
    // instead.
    EXPECT_EQ(m.Code, c.arriving);
    EXPECT_EQ(m.Address, 7u);
    // Consumed either way.
    clock.ForgetReads();
    auto next = std::async(std::launch::async, [&] { return link.WaitForReply(m, 1000, CU_REPLY_ANY); });
    clock.AdvanceOnceRead(0ms);
    // These 30 ms are real time. The wait is still blocked after them, which shows that the
    // earlier reply is no longer in the queue.
    EXPECT_EQ(next.wait_for(30ms), std::future_status::timeout);
    clock.Advance(1000ms);
    ASSERT_EQ(next.wait_for(2s), std::future_status::ready);
    EXPECT_FALSE(next.get());
  }
}

// Unsolicited acknowledges landing while a poll waits for its data: they are
// passed over and the poll's own reply, with the key press it reports, is
// taken. An acknowledge still answers whoever waits for one, or for anything.
TEST_F(SercommTest, StrayAcknowledgesDoNotTakeTheMissingReplysPlace) {
  struct Case {
    const char* what;
    int wanted;
    std::uint32_t address;  // of the reply taken
    std::uint8_t code;
  };
  // The poll goes to address 0 but its report names the unit that made the request, here 1002. A
  // poll's reply therefore cannot be matched by address.
  const Case cases[] = {
      {"a request poll", CU_CMD_NEXT_REQUEST, 1002, CU_CMD_NEXT_REQUEST},
      {"a command acknowledged", CU_REPLY_ACK, 0, CU_REPLY_ACK},
      {"any reply", CU_REPLY_ANY, 0, CU_REPLY_ACK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint8_t request = CU_CMD_NEXT_REQUEST;
    // Sending starts a new exchange, so the acknowledges and the report that the second case
    // leaves in the queue do not answer the third.
    ASSERT_TRUE(link.SendFrame(0, &request, 1));
    link.Pass();
    Bytes bytes;
    for (int i = 0; i < 5; ++i) {
      Bytes ack = HandFrame(0, {CU_REPLY_ACK});
      bytes.insert(bytes.end(), ack.begin(), ack.end());
    }
    Bytes reply = HandFrame(1002, {CU_CMD_NEXT_REQUEST, 0x00, 0x64});
    bytes.insert(bytes.end(), reply.begin(), reply.end());
    Arrive(bytes);
    CentralUnitMessage m;
    ASSERT_TRUE(link.WaitForReply(m, 1000, c.wanted));
    EXPECT_EQ(m.Address, c.address);
    EXPECT_EQ(m.Code, c.code);
    EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_NONE);
  }
}

// A reply the line delivers twice: its copy comes after the next request went
// out. Naming another unit, or carrying another request's code, it is passed
// over and the request's own reply, right behind it, is taken.
TEST_F(SercommTest, ACopyOfAnEarlierReplyIsPassedOverForTheRequestsOwn) {
  struct Case {
    const char* what;
    std::uint32_t unit;
    std::uint8_t command;
    int wanted;
    std::vector<Bytes> copies;
    Bytes ownPayload;  // the reply's own, from the unit asked
  };
  // The queue status in the last case comes from address 0, the very address asked, so only its
  // code tells it from the command's own reply. The vote of unit 1001 differs in address as well.
  const Case cases[] = {
      {"the vote of the unit read before",
       1002,
       CU_CMD_READ_VOTE,
       CU_CMD_READ_VOTE,
       {HandFrame(1001, {CU_CMD_READ_VOTE, 3})},
       {CU_CMD_READ_VOTE, 1}},
      {"another unit's acknowledge",
       1002,
       CU_CMD_SET_VOTE_MODE,
       CU_REPLY_ANY,
       {HandFrame(1001, {CU_REPLY_ACK})},
       {CU_REPLY_ACK}},
      {"a unit's vote and the queue status in a command to the central unit",
       0,
       CU_CMD_VOTE_TIMER_OFF,
       CU_REPLY_ANY,
       {HandFrame(1001, {CU_CMD_READ_VOTE, 3}), HandFrame(0, {CU_CMD_QUEUE_STATUS, 0, 64, 0, 64})},
       {CU_REPLY_ACK}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(link.SendFrame(c.unit, &c.command, 1));
    link.Pass();
    Bytes bytes;
    for (const Bytes& copy : c.copies) bytes.insert(bytes.end(), copy.begin(), copy.end());
    const Bytes own = HandFrame(c.unit, c.ownPayload);
    bytes.insert(bytes.end(), own.begin(), own.end());
    Arrive(bytes);
    CentralUnitMessage m;
    ASSERT_TRUE(link.WaitForReply(m, 1000, c.wanted));
    EXPECT_EQ(m.Address, c.unit);
    EXPECT_EQ(m.Code, c.ownPayload[0]);
    // Data starts after the code, so the expected payload is compared from its second byte. For an
    // acknowledge both sides are empty.
    EXPECT_EQ(Bytes(m.Data.begin(), m.Data.begin() + m.Length), Bytes(c.ownPayload.begin() + 1, c.ownPayload.end()));
    EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_NONE);
  }
}

TEST_F(SercommTest, WaitForReplyTimesOutOnTheClock) {
  CentralUnitMessage m;
  clock.ForgetReads();
  auto wait = std::async(std::launch::async, [&] { return link.WaitForReply(m, 1000, CU_REPLY_ANY); });
  // One millisecond short of the limit; the next advance reaches exactly 1000 ms and must end the
  // wait.
  clock.AdvanceOnceRead(999ms);
  EXPECT_EQ(wait.wait_for(50ms), std::future_status::timeout);
  clock.Advance(1ms);
  ASSERT_EQ(wait.wait_for(2s), std::future_status::ready);
  EXPECT_FALSE(wait.get());
  EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_NONE);  // a missing reply is the caller's to report
}

TEST_F(SercommTest, WaitForReplyWithoutTimeOutWaitsForAFrame) {
  CentralUnitMessage m;
  clock.ForgetReads();
  // A time-out of 0 means no limit. A whole minute on the stepped clock does not end this wait,
  // while a frame read by the other thread's pass does.
  auto wait = std::async(std::launch::async, [&] { return link.WaitForReply(m, 0, CU_REPLY_ACK); });
  clock.AdvanceOnceRead(60000ms);
  EXPECT_EQ(wait.wait_for(50ms), std::future_status::timeout);
  Arrive(HandFrame(0, {CU_REPLY_ACK}));
  ASSERT_EQ(wait.wait_for(2s), std::future_status::ready);
  EXPECT_TRUE(wait.get());
}

TEST_F(SercommTest, ALateReplyNeverAnswersTheNextRequest) {
  // The late reply arrives either before the next request is handed to the
  // link, or in the very pass that writes it; both times it is discarded.
  for (bool beforeNextSend : {true, false}) {
    SCOPED_TRACE(beforeNextSend ? "stored before the next request" : "read in the pass that writes it");
    std::uint8_t readVote = CU_CMD_READ_VOTE;
    ASSERT_TRUE(link.SendFrame(1001, &readVote, 1));
    link.Pass();
    CentralUnitMessage m;
    clock.ForgetReads();
    auto wait = std::async(std::launch::async, [&] { return link.WaitForReply(m, 1000, CU_CMD_READ_VOTE); });
    clock.AdvanceOnceRead(1000ms);
    ASSERT_EQ(wait.wait_for(2s), std::future_status::ready);
    ASSERT_FALSE(wait.get());

    // Both requests use the same command, so the code cannot tell the late reply from the expected
    // one. Its vote of 3 against the expected 1 shows which was taken.
    port.Feed(HandFrame(1001, {CU_CMD_READ_VOTE, 3}));
    if (beforeNextSend) link.Pass();
    std::uint8_t readVote2 = CU_CMD_READ_VOTE;
    ASSERT_TRUE(link.SendFrame(1002, &readVote2, 1));
    // When the late reply was not read before, this pass reads it and also writes the new request.
    // What is read here still belongs to the time before the request.
    link.Pass();
    Arrive(HandFrame(1002, {CU_CMD_READ_VOTE, 1}));
    ASSERT_TRUE(link.WaitForReply(m, 1000, CU_CMD_READ_VOTE));
    EXPECT_EQ(m.Address, 1002u);
    EXPECT_EQ(m.Data[0], 1);
    EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_NONE);
  }
}

TEST_F(SercommTest, HalfAFrameFromAnEarlierExchangeDoesNotSwallowTheNextReply) {
  Bytes late = HandFrame(1001, {CU_CMD_READ_VOTE, 3});
  // Four of the frame's eight bytes. If they were kept, the receiver would take the first four
  // bytes of the status reply as the missing half and lose that reply. Sending the next request
  // drops them, and without an error.
  Arrive(Bytes(late.begin(), late.begin() + 4));  // the rest never comes
  std::uint8_t status = CU_CMD_STATUS;
  ASSERT_TRUE(link.SendFrame(0, &status, 1));
  link.Pass();
  Arrive(HandFrame(0, {CU_CMD_STATUS, 0, 0, 0, 0, 0, 0, 0}));
  CentralUnitMessage m;
  ASSERT_TRUE(link.WaitForReply(m, 1000, CU_CMD_STATUS));
  EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_NONE);
}

TEST_F(SercommTest, SuspendedOrStoppedLinkRefusesToSendAndWait) {
  std::uint8_t status = CU_CMD_STATUS;
  CentralUnitMessage m;
  link.Pause();
  EXPECT_FALSE(link.SendFrame(0, &status, 1));
  EXPECT_FALSE(link.WaitForReply(m, 0, CU_REPLY_ANY));  // false at once, even without a time-out
  // A paused link also refuses to stop the port, which stays started.
  EXPECT_FALSE(link.SetPortActive(false, false));
  EXPECT_TRUE(link.PortStarted());
  link.Resume();

  // Stopping purges both directions and drops what was still queued.
  port.writeLimit = 0;
  // The driver takes nothing now, so the frame's seven bytes stay in the ring and the stop has
  // something to drop.
  ASSERT_TRUE(link.SendFrame(0, &status, 1));
  link.Pass();
  EXPECT_EQ(link.GetTransmitBacklog(), 7);
  ASSERT_TRUE(link.SetPortActive(false, false));
  EXPECT_FALSE(link.PortStarted());
  EXPECT_EQ(link.GetTransmitBacklog(), 0);
  EXPECT_EQ(port.transmitPurges, 1);
  EXPECT_EQ(port.receivePurges, 1);
  EXPECT_FALSE(link.SendFrame(0, &status, 1));

  // The receiver survives a stop and start.
  ASSERT_TRUE(link.SetPortActive(true, false));
  port.writeLimit = 4096;
  ASSERT_TRUE(link.SendFrame(0, &status, 1));
  link.Pass();
  // Exactly one frame was ever written: the one stuck at the stop did not go out after the
  // restart.
  EXPECT_EQ(port.Written(), Bytes({0x01, 0x07, 0x00, 0x00, 0x00, 0x27, 0xD0}));
}

TEST_F(SercommTest, LineErrorsPurgeTheReceiverQueueWithoutALinkError) {
  port.SetLineError();
  port.Feed({0xFF, 0xFE});
  link.Pass();
  EXPECT_EQ(port.receivePurges, 1);
  EXPECT_EQ(link.TakeError(), CU_LINK_ERROR_NONE);
  // After the purge the receiver is ready for a new frame, and the discarded bytes leave nothing
  // behind.
  Arrive(HandFrame(0, {CU_REPLY_ACK}));
  CentralUnitMessage m;
  EXPECT_TRUE(link.WaitForReply(m, 1000, CU_REPLY_ACK));
}

TEST_F(SercommTest, AFailingPortIsReportedByThePassNotACrash) {
  port.readFails = true;
  EXPECT_FALSE(link.Pass());
  // Reset so that the closed port is the only condition the second check sees.
  port.readFails = false;
  port.open = false;
  EXPECT_TRUE(link.Pass());  // nothing to do on a closed port
}

TEST(SercommThreadTest, ALinkWhoseThreadHasEndedAnswersAtOnce) {
  FakeLinkPort port;
  sercomm link(false, &port);
  ASSERT_TRUE(link.SetPortActive(true, false));
  link.Terminate();
  // The thread must really have ended; while it runs it could still carry out the stop asked for
  // below.
  ASSERT_TRUE(link.WaitFor(5s));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(link.SetPortActive(false, false));
  CentralUnitMessage m;
  EXPECT_FALSE(link.WaitForReply(m, 0, CU_REPLY_ANY));  // no time-out, yet no endless wait
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(SercommThreadTest, TheThreadWritesAndReadsOnItsOwn) {
  FakeLinkPort port;
  // Built suspended, unlike the links above, so port changes are refused until Resume.
  sercomm link(true, &port);
  EXPECT_FALSE(link.SetPortActive(true, false));  // suspended: nothing happens
  link.Resume();
  ASSERT_TRUE(link.SetPortActive(true, false));
  std::uint8_t status = CU_CMD_STATUS;
  ASSERT_TRUE(link.SendFrame(0, &status, 1));
  // Gives the link's thread 500 tries of about a millisecond each and stops as soon as something
  // is written.
  for (int i = 0; i < 500 && port.Written().empty(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(port.Written(), Bytes({0x01, 0x07, 0x00, 0x00, 0x00, 0x27, 0xD0}));
  // The reply is fed only after the request was seen on the port. Fed earlier, it could be read
  // before the request went out and be discarded as a late one.
  port.Feed(HandFrame(0, {CU_CMD_STATUS, 1, 0, 0, 153, 0, 0, 204}));
  CentralUnitMessage m;
  ASSERT_TRUE(link.WaitForReply(m, CU_REPLY_TIMEOUT_MS, CU_CMD_STATUS));
  EXPECT_EQ(m.Data[0], 1);
}

TEST(SercommPortTest, PortsThatCannotBeOpenedGiveAClearError) {
  std::filesystem::path folder = test::MakeTempFolder("ports");
  test::WriteFileText(folder / "plain.txt", "not a device\n");
  struct Case {
    const char* what;
    int port;
    std::string device;  // mapped through the environment
  };
  const Case cases[] = {
      {"a device that does not exist", 7, (folder / "nothing-here").string()},
      {"a file that is no serial device", 8, (folder / "plain.txt").string()},
      {"port number 0", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The variable's name ends in the port number, so port 7 is looked up under VANDREL_PORT_COM7.
    // The final 1 replaces a value already set.
    if (!c.device.empty()) setenv(("VANDREL_PORT_COM" + std::to_string(c.port)).c_str(), c.device.c_str(), 1);
    // A new port for each case, so that an error text cannot be left over from the case before.
    SerialPort port;
    EXPECT_EQ(OpenCentralUnitPort(port, c.port), 0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.LastError().empty());
  }
}

TEST(SercommPortTest, LinkErrorTextsComeFromTheStringTable) {
  // The position in this array is the error code, and the string's number is the base plus that
  // code. A code inserted in the middle shifts all the texts after it.
  const char* texts[] = {"No errors",         "Synchronization error", "Character error",
                         "Buffer error",      "Message length error",  "Checksum error",
                         "Message type error"};
  for (int code = CU_LINK_ERROR_NONE; code <= CU_LINK_ERROR_MESSAGE_TYPE; ++code)
    EXPECT_EQ(StringText(CU_LINK_ERROR_TEXT_BASE + code), texts[code]);
}

// A request report no poll took (it came after its poll had timed out, or
// into another exchange) is kept for the next poll, oldest first, and never
// answers another request; a "no request" report is not kept, and a request
// cleared at the central unit meanwhile goes with it.
TEST_F(SercommTest, ARequestReportNoPollTookIsKeptForTheNextPoll) {
  const Bytes status = HandFrame(0, {CU_CMD_STATUS, 1, 0, 0, 153, 0, 0, 204});
  // ASSERT_TRUE inside the lambda leaves only the lambda, not the test, and needs it to return
  // nothing.
  auto send = [&](std::uint32_t address, std::uint8_t command) {
    ASSERT_TRUE(link.SendFrame(address, &command, 1));
    link.Pass();
  };
  auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  CentralUnitMessage m;

  // After its poll's time-out, read before the next request goes out.
  send(0, CU_CMD_NEXT_REQUEST);
  clock.ForgetReads();
  auto wait = std::async(std::launch::async, [&] { return link.WaitForReply(m, 1000, CU_CMD_NEXT_REQUEST); });
  clock.AdvanceOnceRead(1000ms);
  ASSERT_EQ(wait.wait_for(2s), std::future_status::ready);
  ASSERT_FALSE(wait.get());
  // The poll has already given up, so this report sits in the reply queue until the next send
  // moves it to the kept requests.
  Arrive(HandFrame(1001, {CU_CMD_NEXT_REQUEST, 0x00, 0x64}));
  send(0, CU_CMD_STATUS);
  Arrive(status);
  ASSERT_TRUE(link.WaitForReply(m, 1000, CU_CMD_STATUS));
  // Inside a status poll, ahead of its reply; and inside a command's.
  send(0, CU_CMD_STATUS);
  // The report lies ahead of the status reply. The wait sets it aside for the next poll and goes
  // on to the reply it wants.
  Arrive(join(HandFrame(1002, {CU_CMD_NEXT_REQUEST, 0x80, 0x64}), status));
  ASSERT_TRUE(link.WaitForReply(m, 1000, CU_CMD_STATUS));
  EXPECT_EQ(m.Code, CU_CMD_STATUS);
  send(1005, CU_CMD_MIC_OFF);
  Arrive(join(HandFrame(1003, {CU_CMD_NEXT_REQUEST, 0x40, 0x64}), HandFrame(1005, {CU_REPLY_ACK})));
  ASSERT_TRUE(link.WaitForReply(m, 1000, CU_REPLY_ANY));
  EXPECT_EQ(m.Code, CU_REPLY_ACK);
  // Left in the queue when the next exchange begins; "no request" is dropped.
  Arrive(join(HandFrame(0, {CU_CMD_NEXT_REQUEST, 0x00, 0x00}), HandFrame(1004, {CU_CMD_NEXT_REQUEST, 0x00, 0x64})));
  send(0, CU_CMD_STATUS);

  std::vector<std::uint32_t> kept;
  // Each call removes the oldest kept report, and the loop ends when none is left. The report from
  // address 0 with zero data is the "no request" one and must not appear.
  for (CentralUnitMessage late; link.TakeLateRequest(late);) {
    EXPECT_EQ(late.Code, CU_CMD_NEXT_REQUEST);
    kept.push_back(late.Address);
  }
  EXPECT_EQ(kept, (std::vector<std::uint32_t>{1001, 1002, 1003, 1004}));

  // Cleared at the central unit: one unit's, then every unit's.
  Arrive(join(HandFrame(1001, {CU_CMD_NEXT_REQUEST, 0x00, 0x64}), HandFrame(1002, {CU_CMD_NEXT_REQUEST, 0x00, 0x64})));
  // Emptying the reply queue also keeps the request reports found in it, so both units are
  // counted.
  link.ClearReplyQueue();
  EXPECT_EQ(link.LateRequests(), 2u);
  // Sending the clear command is enough, with no reply awaited: unit 1001's report goes and 1002's
  // stays. Address 0 below stands for every unit and drops the rest.
  send(1001, CU_CMD_CLEAR_REQUEST);
  EXPECT_EQ(link.LateRequests(), 1u);
  send(0, CU_CMD_CLEAR_REQUEST);
  EXPECT_EQ(link.LateRequests(), 0u);
}

}  // namespace
}  // namespace vandrel
