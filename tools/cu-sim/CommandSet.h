#pragma once

// The central unit's command set: every code it knows, the addresses each is
// sent to, the length of its data and the values the data may take. The
// simulated central unit checks each frame against it before any command's
// handler runs, as firmware that checks its input does: a frame outside it
// is refused and not answered. This table is the one place those rules live.

#include <cstdint>
#include <span>
#include <string>

#include "tools/cu-sim/SimFrame.h"

namespace cusim {

// Command codes as the central unit knows them.
enum CommandCode : std::uint8_t {
  kMicOff = 0x01,
  kReadVersions = 0x05,
  kMicOn = 0x08,
  kClearRequest = 0x09,
  kSetSpeakerLevels = 0x0B,
  kSetHeadphoneLevels = 0x0C,
  kSetLooseTalk = 0x0E,
  kSetVoteMode = 0x10,
  kReadVote = 0x11,
  kGetEq = 0x16,
  kSetEq = 0x17,
  kGetVolume = 0x18,
  kSetVolume = 0x19,
  kGetLineIn = 0x1C,
  kSetLineIn = 0x1D,
  kGetLineToLine = 0x1E,
  kSetLineToLine = 0x1F,
  kGetTeleIn = 0x20,
  kSetTeleIn = 0x21,
  kGetLineToTele = 0x22,
  kSetLineToTele = 0x23,
  kUnitsOff = 0x26,
  kStatus = 0x27,
  kSetOptions = 0x28,
  kNextRequest = 0x29,
  kQueueStatus = 0x2A,
  kGetSpeakerLevels = 0x2B,
  kGetHeadphoneLevels = 0x2C,
  kGetLooseTalk = 0x2D,
  kVoteTimerOn = 0x30,
  kVoteTimerOff = 0x31,
  kGetRoomType = 0x32,
  kSetRoomType = 0x33,
  kReadMuteLevels = 0x48,
  kUnitKey = 0x49,
  kSetCompression = 0x4B,
  kGetCompression = 0x4C,
  kGetLineToLine206 = 0x4D,
  kSetLineToLine206 = 0x4E,
  kTelephoneHook = 0x50,
  kTelephoneStatus = 0x51,
  kDial = 0x55,
};

// The reply code of an acknowledge.
constexpr std::uint8_t kAck = 0x02;
// The most digits one dial command carries.
constexpr std::size_t kMaxDialDigits = 17;

// The word that marks a frame outside the command set in a frame log: it
// was refused and not answered. A test rig reading the log looks for it.
constexpr const char* kRefusedWord = "REFUSED";

// Where a command goes: to the central unit itself (address 0) or to one unit.
enum class SentTo { CentralUnit, Unit };

// The values one data byte may take, both bounds included.
struct ByteRange {
  std::uint8_t low = 0;
  std::uint8_t high = 0xFF;
};

// One row of the command set. A code sent to both kinds of address, or with
// two forms of its data, has a row for each.
struct CommandRow {
  std::uint8_t code = 0;
  SentTo to = SentTo::CentralUnit;
  const char* name = "";
  // Data bytes after the code. A dial's digits come on top: its first data
  // byte counts them, and each is a 4-bit digit code.
  std::size_t dataLength = 0;
  // The ranges of the first data bytes; those beyond the list take any value
  // (levels, times and the like are the operator's, not the set's, to bound).
  std::span<const ByteRange> values;
  bool countedDigits = false;
};

// Every row of the command set.
std::span<const CommandRow> CommandSetRows();

// Why the frame is outside the command set (unknown code, address the code
// is not sent to, data length or a value not its row's), or empty when a row
// takes it.
std::string WhyOutsideCommandSet(const SimFrame& frame);

// The name of a command code ("set vote mode"), or empty when it is none.
std::string CommandName(std::uint8_t code);

}  // namespace cusim
