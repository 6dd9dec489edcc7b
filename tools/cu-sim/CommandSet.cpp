/*
 * Decides whether a frame belongs to the central unit's command set by searching one constant
 * table, and puts the reason for a refusal into words. The search narrows the rows by code, then
 * by kind of address, and tests the data against each row left until one accepts it. An empty
 * string means acceptance, so callers test for emptiness. The name lookup and the exported view
 * read the same table, so an edited row changes all three. No call alters any state, so they may
 * come in any order.
 */
#include "tools/cu-sim/CommandSet.h"

#include <iterator>

namespace cusim {

namespace {

// Entry i bounds data byte i, the code not counted. The rows hold spans, which do not own their
// ranges, so these arrays must have static lifetime.
constexpr ByteRange kChannelAndFlag[] = {{1, 3}, {0, 1}};
constexpr ByteRange kEveryMicrophoneOff[] = {{0, 0}, {1, 1}};
// The address decides which modes are allowed: 1 or 2 go to a unit, while 0 goes only to the
// central unit.
constexpr ByteRange kEnterVoteMode[] = {{1, 2}};
constexpr ByteRange kLeaveVoteMode[] = {{0, 0}};
constexpr ByteRange kZeroOrOne[] = {{0, 1}};
// Bounds are decimal, so the fourth byte must be 20 (hex 14) in both forms. Equal bounds pin a
// byte to one value.
constexpr ByteRange kOpeningOptions[] = {{1, 1}, {0, 1}, {0, 1}, {20, 20}, {0, 1}};
constexpr ByteRange kClosingOptions[] = {{0, 0}, {0, 0}, {0, 0}, {20, 20}, {0, 0}};
// Bounds the count alone; WhyNotThisRow checks the digits. The braces make the compiler reject a
// kMaxDialDigits that does not fit a byte.
constexpr ByteRange kDigitCount[] = {{0, kMaxDialDigits}};

constexpr SentTo kCu = SentTo::CentralUnit;
constexpr SentTo kUnit = SentTo::Unit;

// Row order matters where a code repeats: the first refusal is the one reported, and CommandName
// takes the first match, so rows sharing a code should share a name. An empty range list frees the
// values but not the length.
const CommandRow kRows[] = {
    {kMicOff, kUnit, "mic off", 2, kChannelAndFlag},
    {kMicOff, kCu, "mic off", 2, kEveryMicrophoneOff},
    {kReadVersions, kCu, "read versions", 0, {}},
    {kMicOn, kUnit, "mic on", 2, kChannelAndFlag},
    {kClearRequest, kUnit, "clear request", 0, {}},
    {kClearRequest, kCu, "clear request", 0, {}},
    {kSetSpeakerLevels, kCu, "set speaker levels", 3, {}},
    {kSetHeadphoneLevels, kCu, "set headphone levels", 3, {}},
    {kSetLooseTalk, kCu, "set loose talk time", 2, {}},
    {kSetVoteMode, kUnit, "set vote mode", 1, kEnterVoteMode},
    {kSetVoteMode, kCu, "set vote mode", 1, kLeaveVoteMode},
    {kReadVote, kUnit, "read vote", 0, {}},
    {kGetEq, kCu, "get eq", 0, {}},
    {kSetEq, kCu, "set eq", 2, {}},
    {kGetVolume, kCu, "get volume", 0, {}},
    {kSetVolume, kCu, "set volume", 1, {}},
    {kGetLineIn, kCu, "get line in", 0, {}},
    {kSetLineIn, kCu, "set line in", 1, {}},
    {kGetLineToLine, kCu, "get line to line", 0, {}},
    {kSetLineToLine, kCu, "set line to line", 1, {}},
    {kGetTeleIn, kCu, "get tele in", 0, {}},
    {kSetTeleIn, kCu, "set tele in", 1, {}},
    {kGetLineToTele, kCu, "get line to tele", 0, {}},
    {kSetLineToTele, kCu, "set line to tele", 1, {}},
    {kUnitsOff, kCu, "units off", 0, {}},
    {kStatus, kCu, "status", 0, {}},
    {kSetOptions, kCu, "set options", 5, kOpeningOptions},
    {kSetOptions, kCu, "set options", 5, kClosingOptions},
    {kNextRequest, kCu, "next request", 0, {}},
    {kQueueStatus, kCu, "queue status", 0, {}},
    {kGetSpeakerLevels, kCu, "get speaker levels", 0, {}},
    {kGetHeadphoneLevels, kCu, "get headphone levels", 0, {}},
    {kGetLooseTalk, kCu, "get loose talk time", 0, {}},
    {kVoteTimerOn, kCu, "vote timer on", 0, {}},
    {kVoteTimerOn, kUnit, "vote timer on", 0, {}},
    {kVoteTimerOff, kCu, "vote timer off", 0, {}},
    {kGetRoomType, kCu, "get room type", 0, {}},
    {kSetRoomType, kCu, "set room type", 1, {}},
    {kReadMuteLevels, kCu, "read mute levels", 0, {}},
    {kUnitKey, kUnit, "unit key", 1, kZeroOrOne},
    {kSetCompression, kCu, "set compression", 2, {}},
    {kGetCompression, kCu, "get compression", 0, {}},
    {kGetLineToLine206, kCu, "get line to line", 0, {}},
    {kSetLineToLine206, kCu, "set line to line", 1, {}},
    {kTelephoneHook, kCu, "telephone hook", 1, kZeroOrOne},
    {kTelephoneStatus, kCu, "telephone status", 0, {}},
    {kDial, kCu, "dial", 2, kDigitCount, true},
};

std::string HexByte(std::uint8_t b) { return Hex(Bytes{b}); }

const char* AddressWords(SentTo to) { return to == kCu ? "address 0" : "a unit"; }

// Why the row does not take the frame's data, or empty when it does.
std::string WhyNotThisRow(const CommandRow& row, const SimFrame& frame) {
  // Needs a non-empty payload, since size 0 would wrap to a huge count; WhyOutsideCommandSet
  // returns before that can happen.
  const std::size_t data = frame.payload.size() - 1;
  std::size_t wanted = row.dataLength;
  // A dial counting 3 digits needs 2 + 3 = 5 data bytes. With no data there is no count to read,
  // and the wanted length stays 2.
  if (row.countedDigits && data >= 1) wanted += frame.Data(0);
  const std::string what = std::string(row.name) + " (" + HexByte(row.code) + ") to " + AddressWords(row.to);
  // Values are checked before the length, so a frame wrong in both reports the value, and a dial
  // count above 17 is refused here.
  for (std::size_t i = 0; i < row.values.size() && i < data; ++i) {
    const ByteRange range = row.values[i];
    const std::uint8_t value = frame.Data(i);
    if (value < range.low || value > range.high) {
      std::string allowed =
          range.low == range.high ? HexByte(range.low) : HexByte(range.low) + " to " + HexByte(range.high);
      return what + ": data byte " + std::to_string(i) + " is " + HexByte(value) + ", not " + allowed;
    }
  }
  if (data != wanted) return what + " carries " + std::to_string(wanted) + " data bytes, not " + std::to_string(data);
  // The length already matches, so each counted digit is present. Checking starts at data byte 2;
  // byte 1 of a dial may take any value.
  if (row.countedDigits)
    for (std::size_t i = row.dataLength; i < data; ++i)
      if (frame.Data(i) > 0x0F) return what + ": digit byte " + std::to_string(i) + " is no 4-bit digit code";
  return {};
}

}  // namespace

// A view of the static table, valid for the whole run; nothing is copied.
std::span<const CommandRow> CommandSetRows() { return kRows; }

std::string WhyOutsideCommandSet(const SimFrame& frame) {
  if (frame.payload.empty()) return "no command code";
  const SentTo to = frame.address == 0 ? kCu : kUnit;
  bool known = false;
  std::string why;
  for (const CommandRow& row : kRows) {
    if (row.code != frame.Code()) continue;
    known = true;
    if (row.to != to) continue;
    std::string rowWhy = WhyNotThisRow(row, frame);
    // One accepting row outweighs earlier refusals: closing options fail the opening row at byte
    // 0, then pass the next.
    if (rowWhy.empty()) return {};
    if (why.empty()) why = std::move(rowWhy);
  }
  if (!known) return "unknown code " + HexByte(frame.Code());
  // The code exists, but no row has this kind of address, as with read vote sent to address 0.
  if (why.empty()) return "code " + HexByte(frame.Code()) + " is not sent to " + AddressWords(to);
  return why;
}

std::string CommandName(std::uint8_t code) {
  for (const CommandRow& row : kRows)
    if (row.code == code) return row.name;
  return {};
}

}  // namespace cusim
