#pragma once

// The simulated central unit's model: its delegate units, telephone and configuration.

// The simulated central unit's state and its answers to the console's
// commands. The Simulator owns the line; this class owns what the hardware
// knows. New behaviour goes into a handler of one command code, or into an
// event method for things the hall does on its own (a key press, a call); a
// handler sees only frames its row of the command set (CommandSet.h) takes,
// unless the unit is lenient.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/cu-sim/CommandSet.h"
#include "tools/cu-sim/SimFrame.h"

namespace cusim {

using simlib::SimClock;
using simlib::SimTime;

// An audio value with its limits, as the read commands report it.
struct AudioValue {
  std::uint8_t value = 0;
  std::uint8_t lower = 0;
  std::uint8_t upper = 0;
};

struct DelegateUnit {
  std::uint32_t address = 0;
  bool contact = true;         // connected and switched on
  std::uint8_t status = 0xFF;  // status byte (battery level) reported with requests
  std::uint8_t voteMode = 0;   // 0 none, 1 or 2 as set by the console
  std::uint8_t vote = 0;       // 0 not voted, 1 no, 2 abstain, 3 yes, 4 absent
  bool answersVotes = true;    // false: vote reads get no reply
  int channel = 0;             // speaking channel held, 0 none
};

struct PendingRequest {
  std::uint32_t unit = 0;
  std::uint8_t keyFlags = 0;  // bit 7 right-hand key, bit 6 withdrawn
};

struct Telephone {
  bool offHook = false;
  bool incoming = false;
  std::optional<std::uint8_t> lineStateOverride;
  std::deque<std::uint8_t> toDial;
  std::string dialled;  // every digit dialled since the last hook change, as hex digits
  std::uint8_t dialledSinceReport = 0;
  int speedTenths = 1;
  SimTime nextDigit{};
  bool connected = false;
  bool answersStatus = true;  // whether the line-status request is answered
};

struct UnitConfig {
  std::uint16_t firmware = 206;      // central unit firmware x 100
  std::uint16_t unitFirmware = 124;  // delegate units' firmware x 100
  std::uint32_t serial = 1234567;
  std::vector<std::uint32_t> units;
  // A frame outside the command set is refused and not answered; a lenient
  // unit hands it to its command's handler instead, which answers what it
  // can make of it.
  bool lenient = false;
};

struct Reply {
  std::uint32_t address = 0;
  Bytes payload;
};

class CentralUnit {
 public:
  using Handler = std::function<std::optional<Reply>(const SimFrame&, SimTime)>;
  static constexpr int kChannels = 3;
  static constexpr std::uint16_t kQueueSize = 64;

  explicit CentralUnit(UnitConfig config);

  // What the central unit does with one frame.
  struct Answer {
    std::optional<Reply> reply;  // none: it stays silent
    std::string outside;         // why the frame is outside the command set; empty when inside
    bool refused = false;        // outside it, and so not handled at all
  };
  // The answer to one command. A frame outside the command set is refused
  // before any handler sees it (unless the unit is lenient); one inside it
  // may still go unanswered (a unit that is not there or has no contact,
  // newer commands on older firmware).
  Answer Handle(const SimFrame& request, SimTime now);
  // Moves time-driven state on: the telephone dials, the unit queue drains.
  void Advance(SimTime now);

  // Events in the hall. False when the unit is unknown.
  bool AddUnit(std::uint32_t address);
  bool PressKey(std::uint32_t address, bool rightKey);
  bool Withdraw(std::uint32_t address, bool rightKey);
  bool CastVote(std::uint32_t address, std::uint8_t value, bool anyByte = false);
  bool SetContact(std::uint32_t address, bool on);
  bool SetStatus(std::uint32_t address, std::uint8_t status);
  bool SetAnswersVotes(std::uint32_t address, bool on);
  void Ring(bool on) { phone_.incoming = on; }
  // The far end hangs up: the hybrid releases the line, which is on hook.
  void FarEndHangsUp();
  void SetAnswersLineStatus(bool on) { phone_.answersStatus = on; }
  void SetLineState(std::optional<std::uint8_t> state) { phone_.lineStateOverride = state; }
  void SetQueueStatus(std::optional<std::pair<std::uint16_t, std::uint16_t>> values) { queueOverride_ = values; }

  const std::map<std::uint32_t, DelegateUnit>& Units() const { return units_; }
  DelegateUnit* FindUnit(std::uint32_t address);
  std::uint32_t ChannelHolder(int channel) const { return channels_[channel - 1]; }
  bool VoteTimerOn() const { return voteTimer_; }
  const Telephone& Phone() const { return phone_; }
  std::uint8_t LineState() const;

  void SetLenient(bool on) { config_.lenient = on; }
  // Replaces (or adds) the answer to one command code.
  void SetHandler(std::uint8_t code, Handler handler) { handlers_[code] = std::move(handler); }

 private:
  void InstallHandlers();
  void InstallUnitHandlers();
  void InstallAudioHandlers();
  void InstallVoteHandlers();
  void InstallStatusHandlers();
  void InstallNewerHandlers();
  void InstallTelephoneHandlers();
  // A level's read and its write, as several commands share them.
  Handler LevelGetter(std::uint8_t code, const AudioValue& v);
  Handler LevelSetter(AudioValue& v);
  static Reply Ack(std::uint32_t address = 0) { return Reply{address, Bytes{0x02}}; }
  static Reply Data(std::uint8_t code, Bytes data, std::uint32_t address = 0);
  static Reply LevelReply(std::uint8_t code, const AudioValue& v);  // value, lower, upper
  DelegateUnit* Reachable(std::uint32_t address);
  void ReleaseChannel(int channel);
  std::uint16_t QueueFree(SimTime now) const;

  UnitConfig config_;
  std::map<std::uint8_t, Handler> handlers_;
  std::map<std::uint32_t, DelegateUnit> units_;
  std::deque<PendingRequest> requests_;
  std::uint32_t channels_[kChannels] = {0, 0, 0};
  std::uint8_t channelLevel_[kChannels + 1] = {153, 153, 153, 204};
  std::uint8_t muteLevel_[kChannels + 1] = {51, 51, 51, 51};
  bool voteTimer_ = false;
  bool unitsOff_ = false;
  Bytes options_;
  std::deque<SimTime> unitQueue_;  // frames on their way to units, drained one per 20 ms
  std::optional<std::pair<std::uint16_t, std::uint16_t>> queueOverride_;
  Telephone phone_;

 public:
  // Audio values, read and written by the console's get and set commands.
  AudioValue eqLow{7, 0, 14}, eqHigh{7, 0, 14};
  AudioValue volume{24, 0, 31};
  AudioValue lineIn{10, 0, 31}, lineToLine{10, 0, 31}, teleIn{10, 0, 31}, lineToTele{10, 0, 31};
  AudioValue speakerBase{5, 0, 15}, speakerTop{10, 0, 15};
  AudioValue headphoneBase{5, 0, 15}, headphoneTop{10, 0, 15};
  AudioValue looseTalk{2, 0, 9};
  std::uint8_t speakerFlag = 0, headphoneFlag = 0, looseTalkFlag = 0;
  std::uint8_t roomType = 1;
  std::uint8_t compressionTwo = 2, compressionThree = 4;
};

}  // namespace cusim
