#pragma once

// The simulated central unit (cu-sim's own model) answering inside the test
// process on the engine rig's port in memory. Every frame the console writes
// is answered at once, on the writing thread, and both directions are kept
// as transcript lines. Nothing here waits or reads a clock: the model's time
// moves only when the test advances it, so the frames of a run depend only on
// what the test does, never on how fast the machine is.
//
//   test::InMemoryCentralUnit cu({1001, 1002});
//   test::EngineRig rig;
//   cu.Attach(rig.Port());
//   rig.StartCore(test::EngineRig::Stepped);

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/engine/CentralUnitRefusals.h"

namespace vandrel::test {

class FakeLinkPort;

// One frame on the line, whole: start byte to check byte.
struct LineFrame {
  bool toCentralUnit = true;  // written by the console; false: the central unit's answer
  std::vector<std::uint8_t> bytes;
  std::string note;  // what was done to it on the way, if anything ("spoiled")

  std::uint32_t Address() const;
  int Code() const;
};

class InMemoryCentralUnit {
 public:
  // units: the delegate units connected; firmware: the central unit's (x 100).
  explicit InMemoryCentralUnit(std::vector<std::uint32_t> units, std::uint16_t firmware = 206);
  ~InMemoryCentralUnit();  // fails the test for each refusal it did not ask for
  InMemoryCentralUnit(const InMemoryCentralUnit&) = delete;
  InMemoryCentralUnit& operator=(const InMemoryCentralUnit&) = delete;

  // Answers what is written on the port from now on; before the link starts.
  // The link must have stopped before this object goes (declare it before
  // the rig).
  void Attach(FakeLinkPort& port);

  // It answers only the central unit's command set: a frame outside it is
  // refused (its transcript line notes it REFUSED), and when this object
  // goes, each refusal the test did not ask for fails the test. A test that
  // sends such a frame on purpose asks for it (an empty prefix asks for
  // every refusal); a lenient unit hands such frames to its handlers instead.
  void AllowRefusal(std::vector<int> payloadPrefix);
  void SetLenient(bool on);
  // The transcript lines of the refusals so far that the test did not ask for.
  std::vector<std::string> UnaskedRefusals() const;

  // Things that happen in the hall, as the simulator's script words them.
  // key: the request's key byte (bit 7 the right-hand key, bit 6 withdrawn).
  void PressKey(std::uint32_t unit, std::uint8_t key);
  // 0 not voted, 1 no, 2 abstain, 3 yes, 4 absent.
  void CastVote(std::uint32_t unit, std::uint8_t value);
  // The status byte (battery level) the unit reports with its requests.
  void SetStatus(std::uint32_t unit, std::uint8_t status);
  // A call coming in on the telephone line, or no longer.
  void Ring(bool on);
  // The far end of a call hangs up: the line goes on hook.
  void FarEndHangsUp();
  // Whether the central unit answers the line-status request at all.
  void AnswerLineStatus(bool on);
  // The next answer to a frame with this code for this unit (0: the central
  // unit itself) goes on the line with its check byte spoiled.
  void SpoilNextReply(std::uint8_t code, std::uint32_t unit);
  // The next answer to a frame with this code for this unit (and, data not
  // -1, this first data byte: vote mode 1, not its end) is held back until
  // ReleaseHeldReplies(): it comes late, as the test decides.
  void HoldNextReply(std::uint8_t code, std::uint32_t unit, int data = -1);
  // What can go wrong with one answer on the line: it is lost; it comes
  // after the console's time-out, once the console has written its next
  // frame and ahead of that frame's own answer; its check byte is spoiled;
  // it is a good frame one data byte short.
  enum class ReplyFault { Dropped, Late, Spoiled, Short };
  // The next answer to a frame with this code for this unit goes wrong so.
  void FaultNextReply(std::uint8_t code, std::uint32_t unit, ReplyFault fault);
  // Puts the held answers on the line, in the order they were made.
  void ReleaseHeldReplies();
  std::size_t HeldReplies() const;
  // The model's time (the unit queue drains one frame per 20 ms of it).
  void Advance(std::chrono::milliseconds time);

  // Every frame so far, in line order.
  std::vector<LineFrame> Frames() const;
  std::size_t FrameCount() const;
  // The frames from index on, one transcript line each.
  std::vector<std::string> Lines(std::size_t from = 0) const;

 private:
  void Written(const std::uint8_t* data, std::size_t size);
  // The fault armed for the answer to a frame (code, unit), if any, applied:
  // true when the answer does not go on the line now. Under the lock.
  bool ApplyFault(std::uint8_t code, std::uint32_t unit, std::uint32_t address,
                  const std::vector<std::uint8_t>& payload, LineFrame& answer);

  struct Model;
  mutable std::mutex mutex_;
  std::unique_ptr<Model> model_;
  FakeLinkPort* port_ = nullptr;
  std::vector<LineFrame> frames_;
  CentralUnitRefusals refusals_;
};

// One row of the central unit's command set, as the simulated unit checks
// frames against it, in plain values: for tests that walk every row.
struct CommandSetRow {
  std::uint8_t code = 0;
  bool toUnit = false;  // else to address 0
  std::string name;
  std::size_t dataLength = 0;  // data bytes after the code (a dial's digits on top)
  // The ranges (both bounds included) of the first data bytes; the rest take any value.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> values;
  bool countedDigits = false;  // a dial: data 0 counts the digit bytes that follow data 1
};
std::vector<CommandSetRow> CommandSetRows();

// A frame as one line of a transcript: the direction ("->" to the central
// unit, "<-" from it), the bytes in hex, and after " ; " the address, the
// command's name and the note, e.g.
//   -> 01 07 00 03 E9 11 FA                           ; 1001 read vote
std::string TranscriptLine(const LineFrame& frame);

// The lines joined into one text: each header line as "# <line>", then the
// frames, each line ending in a newline.
std::string TranscriptText(const std::vector<std::string>& header, const std::vector<std::string>& lines);

}  // namespace vandrel::test
