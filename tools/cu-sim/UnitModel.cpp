/*
 * Holds the state of the simulated central unit and answers frames from it: delegate units,
 * microphone channels, key requests, audio levels and a telephone line. Handle checks a frame
 * against the command set, brings timed state up to now and runs the handler found under the
 * frame's code; a handler that returns nothing means silence on the line. Calls such as PressKey
 * and CastVote change the same state directly, and later frames read it out. The handlers are
 * installed once, by the constructor, and capture this and references to members, so the object
 * must stay where it was built.
 */
#include "tools/cu-sim/UnitModel.h"

#include <algorithm>

namespace cusim {

using namespace std::chrono_literals;

namespace {
constexpr std::uint16_t kNewFirmware = 206;
}  // namespace

CentralUnit::CentralUnit(UnitConfig config) : config_(std::move(config)) {
  // Addresses that AddUnit refuses are passed over without a word.
  for (std::uint32_t address : config_.units) AddUnit(address);
  InstallHandlers();
}

// Puts the code in front of the data, so code 02 with data 05 09 becomes the payload 02 05 09.
Reply CentralUnit::Data(std::uint8_t code, Bytes data, std::uint32_t address) {
  data.insert(data.begin(), code);
  return Reply{address, std::move(data)};
}

// Sends the lower limit before the upper one. The speaker, headphone, loose talk and equaliser
// replies send upper first, so they cannot use this.
Reply CentralUnit::LevelReply(std::uint8_t code, const AudioValue& v) {
  return Data(code, {v.value, v.lower, v.upper});
}

// An address has to fit the frame's three bytes, and 0 is kept for frames to no single unit.
// Adding a known address returns true but leaves the unit as it is, because emplace does not
// overwrite.
bool CentralUnit::AddUnit(std::uint32_t address) {
  if (address == 0 || address > 0xFFFFFF) return false;
  DelegateUnit unit;
  unit.address = address;
  units_.emplace(address, unit);
  return true;
}

DelegateUnit* CentralUnit::FindUnit(std::uint32_t address) {
  auto it = units_.find(address);
  return it == units_.end() ? nullptr : &it->second;
}

// Stricter than FindUnit: the unit must also be in contact. Handlers that use it stay silent for a
// unit that is known but away.
DelegateUnit* CentralUnit::Reachable(std::uint32_t address) {
  DelegateUnit* unit = FindUnit(address);
  return unit && unit->contact ? unit : nullptr;
}

// Queues a key event for the kNextRequest handler, which hands them out oldest first. Pressing
// twice queues two events.
bool CentralUnit::PressKey(std::uint32_t address, bool rightKey) {
  DelegateUnit* unit = Reachable(address);
  if (!unit) return false;
  requests_.push_back({address, static_cast<std::uint8_t>(rightKey ? 0x80 : 0x00)});
  return true;
}

bool CentralUnit::Withdraw(std::uint32_t address, bool rightKey) {
  DelegateUnit* unit = Reachable(address);
  if (!unit) return false;
  // Bit 0x40 marks a withdrawal and 0x80 the right key, so withdrawing a right-key request gives
  // 0xC0. The earlier press stays queued ahead of it.
  requests_.push_back({address, static_cast<std::uint8_t>(0x40 | (rightKey ? 0x80 : 0x00))});
  return true;
}

// The vote is stored whatever the unit's vote mode, but entering a vote mode from mode 0 clears it
// again.
bool CentralUnit::CastVote(std::uint32_t address, std::uint8_t value, bool anyByte) {
  DelegateUnit* unit = Reachable(address);
  if (!unit || (value > 4 && !anyByte)) return false;
  unit->vote = value;
  return true;
}

bool CentralUnit::SetContact(std::uint32_t address, bool on) {
  DelegateUnit* unit = FindUnit(address);
  if (!unit) return false;
  unit->contact = on;
  // A unit that goes away frees its channel. Its vote, vote mode and queued requests stay, and a
  // request is still delivered if contact is back by the time it is read.
  if (!on && unit->channel) ReleaseChannel(unit->channel);
  return true;
}

bool CentralUnit::SetStatus(std::uint32_t address, std::uint8_t status) {
  DelegateUnit* unit = FindUnit(address);
  if (!unit) return false;
  unit->status = status;
  return true;
}

bool CentralUnit::SetAnswersVotes(std::uint32_t address, bool on) {
  DelegateUnit* unit = FindUnit(address);
  if (!unit) return false;
  unit->answersVotes = on;
  return true;
}

// Channels count from 1, and callers must keep to 1 to kChannels because the index is not checked
// here. Both sides of the link are cleared, the unit's only if it still points at this channel. A
// free channel holds 0, which is no unit's address, so releasing it is harmless.
void CentralUnit::ReleaseChannel(int channel) {
  std::uint32_t holder = channels_[channel - 1];
  if (DelegateUnit* unit = FindUnit(holder); unit && unit->channel == channel) unit->channel = 0;
  channels_[channel - 1] = 0;
}

// The order decides: a scripted state wins over everything, and digits still waiting win over
// connected. Off hook with two digits left gives 2; once Advance has dialled the last one it gives
// 3.
std::uint8_t CentralUnit::LineState() const {
  if (phone_.lineStateOverride) return *phone_.lineStateOverride;
  if (!phone_.offHook) return phone_.incoming ? 4 : 0;  // 0 idle, 4 ringing
  if (!phone_.toDial.empty()) return 2;                 // dialling
  return phone_.connected ? 3 : 1;                      // 3 connected, 1 dial tone
}

std::uint16_t CentralUnit::QueueFree(SimTime now) const {
  std::size_t busy = static_cast<std::size_t>(
      std::count_if(unitQueue_.begin(), unitQueue_.end(), [&](SimTime due) { return due > now; }));
  // The cap keeps the subtraction from going below 0 when more entries are waiting than the queue
  // holds; the reply then says 0 free.
  return static_cast<std::uint16_t>(kQueueSize - std::min<std::size_t>(busy, kQueueSize));
}

void CentralUnit::Advance(SimTime now) {
  while (!unitQueue_.empty() && unitQueue_.front() <= now) unitQueue_.pop_front();
  // Dials every digit that has come due, so a late call catches up. At speed 2, digits fall due
  // 200, 400 and 600 ms after the start, and a call at 450 ms dials two.
  while (phone_.offHook && !phone_.toDial.empty() && phone_.nextDigit <= now) {
    std::uint8_t digit = phone_.toDial.front();
    phone_.toDial.pop_front();
    phone_.dialled += "0123456789ABCDEF"[digit & 0x0F];
    ++phone_.dialledSinceReport;
    // Adds to the due time rather than to now, so the pace does not depend on when Advance is
    // called. Speed 0 counts as 1, which is 100 ms a digit.
    phone_.nextDigit += std::chrono::milliseconds(100 * std::max(1, phone_.speedTenths));
    if (phone_.toDial.empty()) phone_.connected = true;
  }
}

// A refused frame returns before Advance and changes nothing. In lenient mode the reason is still
// reported in outside, but the frame is handled. A code without a handler leaves the reply empty.
CentralUnit::Answer CentralUnit::Handle(const SimFrame& request, SimTime now) {
  Answer answer;
  answer.outside = WhyOutsideCommandSet(request);
  answer.refused = !answer.outside.empty() && !config_.lenient;
  if (answer.refused || request.payload.empty()) return answer;
  Advance(now);
  auto it = handlers_.find(request.Code());
  if (it != handlers_.end()) answer.reply = it->second(request, now);
  return answer;
}

void CentralUnit::InstallHandlers() {
  InstallUnitHandlers();
  InstallAudioHandlers();
  InstallVoteHandlers();
  InstallStatusHandlers();
  InstallNewerHandlers();
  InstallTelephoneHandlers();
}

// Microphones, versions and the request queue's clearing.
void CentralUnit::InstallUnitHandlers() {
  auto& h = handlers_;
  h[kMicOff] = [this](const SimFrame& f, SimTime) -> std::optional<Reply> {
    if (f.address == 0) {
      // Address 0 closes all channels, but only with the data bytes 00 01.
      if (f.payload.size() < 3 || f.Data(0) != 0 || f.Data(1) != 1) return std::nullopt;
      for (int c = 1; c <= kChannels; ++c) ReleaseChannel(c);
      return Ack();
    }
    DelegateUnit* unit = Reachable(f.address);
    int channel = f.Data(0);
    if (!unit || channel < 1 || channel > kChannels) return std::nullopt;
    // A channel held by another unit is left alone, yet the command is acknowledged.
    if (channels_[channel - 1] == f.address) ReleaseChannel(channel);
    return Ack(f.address);
  };
  h[kMicOn] = [this](const SimFrame& f, SimTime) -> std::optional<Reply> {
    DelegateUnit* unit = Reachable(f.address);
    int channel = f.Data(0);
    if (!unit || channel < 1 || channel > kChannels) return std::nullopt;
    // Keeps one unit to a channel and one channel to a unit. If unit A on channel 1 asks for
    // channel 2, held by B, then channel 1 is freed, B loses channel 2 and A takes it.
    if (unit->channel && unit->channel != channel) ReleaseChannel(unit->channel);
    if (channels_[channel - 1]) ReleaseChannel(channel);
    channels_[channel - 1] = f.address;
    unit->channel = channel;
    return Ack(f.address);
  };
  h[kReadVersions] = [this](const SimFrame&, SimTime) -> std::optional<Reply> {
    std::uint16_t fw = config_.firmware, ufw = config_.unitFirmware;
    std::uint32_t sn = config_.serial;
    // High bytes come first and the casts keep the low 8 bits, so firmware 206 is sent as 00 CE.
    // Only the low 24 bits of the serial number go out.
    return Data(kReadVersions, {std::uint8_t(fw >> 8), std::uint8_t(fw), 0, 0, std::uint8_t(ufw >> 8),
                                std::uint8_t(ufw), std::uint8_t(sn >> 16), std::uint8_t(sn >> 8), std::uint8_t(sn)});
  };
  h[kClearRequest] = [this](const SimFrame& f, SimTime) -> std::optional<Reply> {
    // The unit must be known but need not be in contact. With nothing queued for it the command is
    // still acknowledged.
    if (f.address != 0 && !FindUnit(f.address)) return std::nullopt;
    std::erase_if(requests_, [&](const PendingRequest& r) { return f.address == 0 || r.unit == f.address; });
    return Ack(f.address);
  };
}

// The setters here store each byte as it comes; the lower and upper limits are reported by the
// getters, not enforced.
void CentralUnit::InstallAudioHandlers() {
  auto& h = handlers_;
  auto levels = [this](AudioValue& base, AudioValue& top, std::uint8_t& flag) {
    // The reference captures bind to the members passed in, not to the parameters, so they stay
    // valid after this helper returns.
    return [this, &base, &top, &flag](const SimFrame& f, SimTime) -> std::optional<Reply> {
      if (f.payload.size() < 4) return std::nullopt;
      base.value = f.Data(0);
      top.value = f.Data(1);
      flag = f.Data(2);
      return Ack();
    };
  };
  h[kSetSpeakerLevels] = levels(speakerBase, speakerTop, speakerFlag);
  h[kSetHeadphoneLevels] = levels(headphoneBase, headphoneTop, headphoneFlag);
  h[kSetLooseTalk] = [this](const SimFrame& f, SimTime) -> std::optional<Reply> {
    if (f.payload.size() < 3) return std::nullopt;
    looseTalk.value = f.Data(0);
    looseTalkFlag = f.Data(1);
    return Ack();
  };
  auto getLevels = [this](std::uint8_t code, const AudioValue& base, const AudioValue& top) {
    return [code, &base, &top](const SimFrame&, SimTime) -> std::optional<Reply> {
      // The limits sent are those of the base value; the top value goes out without its own.
      return Data(code, {base.value, top.value, base.upper, base.lower});
    };
  };
  h[kGetSpeakerLevels] = getLevels(kGetSpeakerLevels, speakerBase, speakerTop);
  h[kGetHeadphoneLevels] = getLevels(kGetHeadphoneLevels, headphoneBase, headphoneTop);
  h[kGetLooseTalk] = [this](const SimFrame&, SimTime) -> std::optional<Reply> {
    return Data(kGetLooseTalk, {looseTalk.value, looseTalk.upper, looseTalk.lower});
  };

  h[kGetEq] = [this](const SimFrame&, SimTime) -> std::optional<Reply> {
    return Data(kGetEq, {eqLow.value, eqLow.upper, eqLow.lower, eqHigh.value, eqHigh.upper, eqHigh.lower});
  };
  h[kSetEq] = [this](const SimFrame& f, SimTime) -> std::optional<Reply> {
    if (f.payload.size() < 3) return std::nullopt;
    eqLow.value = f.Data(0);
    eqHigh.value = f.Data(1);
    return Ack();
  };
  h[kGetVolume] = LevelGetter(kGetVolume, volume);
  h[kSetVolume] = LevelSetter(volume);
  h[kGetLineIn] = LevelGetter(kGetLineIn, lineIn);
  h[kSetLineIn] = LevelSetter(lineIn);
  h[kGetLineToLine] = LevelGetter(kGetLineToLine, lineToLine);
  h[kSetLineToLine] = LevelSetter(lineToLine);
  h[kGetTeleIn] = LevelGetter(kGetTeleIn, teleIn);
  h[kSetTeleIn] = LevelSetter(teleIn);
  h[kGetLineToTele] = LevelGetter(kGetLineToTele, lineToTele);
  h[kSetLineToTele] = LevelSetter(lineToTele);
  h[kGetRoomType] = [this](const SimFrame&, SimTime) -> std::optional<Reply> { return Data(kGetRoomType, {roomType}); };
  h[kSetRoomType] = [this](const SimFrame& f, SimTime) -> std::optional<Reply> {
    if (f.payload.size() < 2) return std::nullopt;
    roomType = f.Data(0);
    return Ack();
  };
}

void CentralUnit::InstallVoteHandlers() {
  auto& h = handlers_;
  h[kSetVoteMode] = [this](const SimFrame& f, SimTime now) -> std::optional<Reply> {
    if (f.payload.size() < 2) return std::nullopt;
    const std::uint8_t mode = f.Data(0);
    if (f.address == 0) {
      if (mode != 0) return std::nullopt;
      // The end of vote mode for every unit: one without contact does not
      // hear it and keeps its vote mode, and the vote it holds.
      for (auto& [address, unit] : units_)
        if (unit.contact) unit.voteMode = 0;
      return Ack();
    }
    DelegateUnit* unit = Reachable(f.address);
    // A unit enters vote mode 1 or 2; an end of it sent to one unit (outside
    // the command set, so only a lenient unit hands it here) ends that
    // unit's own, and any other value is none it knows.
    if (!unit || mode > 2) return std::nullopt;
    if (mode == 0) {
      unit->voteMode = 0;
      return Ack(f.address);
    }
    // Entering vote mode from 0 drops the old vote, while changing between modes 1 and 2 keeps it.
    if (unit->voteMode == 0) unit->vote = 0;
    unit->voteMode = mode;
    // Each accepted command takes 20 ms after the one before it: three at the same moment end
    // after 20, 40 and 60 ms. The due times therefore never fall, which lets Advance stop at the
    // first entry still waiting.
    unitQueue_.push_back(std::max(now, unitQueue_.empty() ? now : unitQueue_.back()) + 20ms);
    return Ack(f.address);
  };
  // Reading does not clear the vote, so a repeated read gets the same answer.
  h[kReadVote] = [this](const SimFrame& f, SimTime) -> std::optional<Reply> {
    DelegateUnit* unit = Reachable(f.address);
    if (!unit || !unit->answersVotes) return std::nullopt;
    return Data(kReadVote, {unit->vote}, f.address);
  };
}

// The state of the system, the request queue and the units' keys.
void CentralUnit::InstallStatusHandlers() {
  auto& h = handlers_;
  h[kUnitsOff] = [this](const SimFrame&, SimTime) -> std::optional<Reply> {
    unitsOff_ = true;
    // SetContact also frees the units' channels. It changes fields only and never adds or removes
    // a unit, so the loop over units_ stays valid.
    for (auto& [address, unit] : units_) SetContact(address, false);
    return Ack();
  };
  h[kStatus] = [this](const SimFrame&, SimTime) -> std::optional<Reply> {
    Bytes data;
    // One busy flag per channel, then one level per channel with 0 for a free one, then one more
    // level that is sent in any case. channelLevel_ therefore needs kChannels + 1 entries.
    for (int c = 0; c < kChannels; ++c) data.push_back(channels_[c] ? 1 : 0);
    for (int c = 0; c < kChannels; ++c) data.push_back(channels_[c] ? channelLevel_[c] : 0);
    data.push_back(channelLevel_[kChannels]);
    return Data(kStatus, data);
  };
  h[kSetOptions] = [this](const SimFrame& f, SimTime) -> std::optional<Reply> {
    // Asks for at least five data bytes, and keeps all that follow the code.
    if (f.payload.size() < 6) return std::nullopt;
    options_.assign(f.payload.begin() + 1, f.payload.end());
    return Ack();
  };
  // The reply carries the address of the unit that asked, and the request leaves the queue as it
  // is read. An empty queue answers with address 0 and two zero bytes.
  h[kNextRequest] = [this](const SimFrame&, SimTime) -> std::optional<Reply> {
    while (!requests_.empty()) {
      PendingRequest next = requests_.front();
      requests_.pop_front();
      DelegateUnit* unit = Reachable(next.unit);
      if (!unit) continue;  // a unit that went away takes its request with it
      return Data(kNextRequest, {next.keyFlags, unit->status}, next.unit);
    }
    return Data(kNextRequest, {0, 0}, 0);
  };
  h[kQueueStatus] = [this](const SimFrame&, SimTime now) -> std::optional<Reply> {
    std::uint16_t free = QueueFree(now), size = kQueueSize;
    // A scripted pair replaces both numbers. They are sent high byte first, so 300 becomes 01 2C.
    if (queueOverride_) std::tie(free, size) = *queueOverride_;
    return Data(kQueueStatus,
                {std::uint8_t(free >> 8), std::uint8_t(free), std::uint8_t(size >> 8), std::uint8_t(size)});
  };
  h[kVoteTimerOn] = [this](const SimFrame& f, SimTime) -> std::optional<Reply> {
    if (f.address != 0 && !Reachable(f.address)) return std::nullopt;
    // Only address 0 starts the timer; a frame to one unit is just acknowledged.
    if (f.address == 0) voteTimer_ = true;
    return Ack(f.address);
  };
  h[kVoteTimerOff] = [this](const SimFrame&, SimTime) -> std::optional<Reply> {
    voteTimer_ = false;
    return Ack();
  };
  h[kReadMuteLevels] = [this](const SimFrame&, SimTime) -> std::optional<Reply> {
    return Data(kReadMuteLevels, {muteLevel_[0], muteLevel_[1], muteLevel_[2], muteLevel_[3]});
  };
  h[kUnitKey] = [this](const SimFrame& f, SimTime) -> std::optional<Reply> {
    DelegateUnit* unit = Reachable(f.address);
    if (!unit || f.payload.size() < 2 || f.Data(0) > 1) return std::nullopt;
    // Key 0 closes the unit's microphone if it has a channel. Without one it queues a left-key
    // request, and key 1 queues a right-key request either way.
    if (f.Data(0) == 0 && unit->channel)
      ReleaseChannel(unit->channel);
    else
      PressKey(f.address, f.Data(0) == 1);
    return Ack(f.address);
  };
}

// Commands of firmware 2.06 and later; older firmware stays silent.
void CentralUnit::InstallNewerHandlers() {
  auto& h = handlers_;
  // Wraps a handler with the firmware test, which runs at each call. The handler is captured by
  // value because the argument is gone once installation ends.
  auto newer = [this](Handler handler) {
    return [this, handler](const SimFrame& f, SimTime now) -> std::optional<Reply> {
      if (config_.firmware < kNewFirmware) return std::nullopt;
      return handler(f, now);
    };
  };
  h[kSetCompression] = newer([this](const SimFrame& f, SimTime) -> std::optional<Reply> {
    if (f.payload.size() < 3) return std::nullopt;
    compressionTwo = f.Data(0);
    compressionThree = f.Data(1);
    return Ack();
  });
  h[kGetCompression] = newer([this](const SimFrame&, SimTime) -> std::optional<Reply> {
    return Data(kGetCompression, {compressionTwo, compressionThree});
  });
  // Works on the same lineToLine value as the older pair of codes, so a change through one pair
  // shows in the other.
  h[kGetLineToLine206] = newer(LevelGetter(kGetLineToLine206, lineToLine));
  h[kSetLineToLine206] = newer(LevelSetter(lineToLine));
}

void CentralUnit::InstallTelephoneHandlers() {
  auto& h = handlers_;
  h[kTelephoneHook] = [this](const SimFrame& f, SimTime) -> std::optional<Reply> {
    if (f.payload.size() < 2 || f.Data(0) > 1) return std::nullopt;
    bool off = f.Data(0) == 1;
    // Only a real change of the hook resets the call, so repeating the current state does not
    // break off dialling.
    if (off != phone_.offHook) {
      phone_.offHook = off;
      phone_.toDial.clear();
      phone_.dialled.clear();
      // Has to read incoming before the next line clears it, or an answered call would not count
      // as connected.
      phone_.connected = off && phone_.incoming;  // lifting the receiver answers a call
      if (off) phone_.incoming = false;
    }
    return Ack();
  };
  h[kTelephoneStatus] = [this](const SimFrame&, SimTime) -> std::optional<Reply> {
    if (!phone_.answersStatus) return std::nullopt;
    Bytes data{static_cast<std::uint8_t>(phone_.incoming ? 1 : 0), LineState(),
               static_cast<std::uint8_t>(phone_.toDial.size()), static_cast<std::uint8_t>(phone_.offHook ? 1 : 0),
               phone_.dialledSinceReport};
    // Cleared after its value was copied into the reply, so each report counts the digits dialled
    // since the one before.
    phone_.dialledSinceReport = 0;
    return Data(kTelephoneStatus, data);
  };
  h[kDial] = [this](const SimFrame& f, SimTime now) -> std::optional<Reply> {
    std::size_t count = f.Data(0);
    // The payload is code, count, speed and digits, so three digits need 6 bytes. Reading count
    // ahead of this test is fine because Data gives 0 for a missing byte.
    if (f.payload.size() < 3 || count > kMaxDialDigits || f.payload.size() < 3 + count) return std::nullopt;
    if (!phone_.offHook) return Ack();  // nothing to dial on: the digits are lost, as on a real line
    phone_.speedTenths = f.Data(1);
    // The clock starts only for an empty queue. Digits added while others wait keep the due time
    // already set, though the new speed applies to the steps after it.
    if (phone_.toDial.empty())
      phone_.nextDigit = now + std::chrono::milliseconds(100 * std::max(1, phone_.speedTenths));
    for (std::size_t i = 0; i < count; ++i) phone_.toDial.push_back(f.Data(2 + i) & 0x0F);
    phone_.connected = false;
    return Ack();
  };
}

// Leaves the receiver on hook, so LineState falls back to 0, or to 4 if a call is ringing, unless
// a scripted state is set. The digits already dialled stay recorded until the hook next changes.
void CentralUnit::FarEndHangsUp() {
  phone_.offHook = false;
  phone_.toDial.clear();
  phone_.connected = false;
}

// Captures the value by reference, so the reply shows what it is when the frame arrives, not when
// the handler was installed.
CentralUnit::Handler CentralUnit::LevelGetter(std::uint8_t code, const AudioValue& v) {
  return [code, &v](const SimFrame&, SimTime) -> std::optional<Reply> { return LevelReply(code, v); };
}

CentralUnit::Handler CentralUnit::LevelSetter(AudioValue& v) {
  return [this, &v](const SimFrame& f, SimTime) -> std::optional<Reply> {
    if (f.payload.size() < 2) return std::nullopt;
    v.value = f.Data(0);
    return Ack();
  };
}

}  // namespace cusim
