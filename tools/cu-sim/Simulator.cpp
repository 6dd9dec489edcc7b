/*
 * Answers frames from the line as a central unit would and spoils chosen replies on the way out.
 * Received feeds bytes to the scanner, HandleFrame passes each frame to the CentralUnit, and
 * SendReply applies at most one fault before the bytes go to Send. Script commands in Execute act
 * on that same unit and on the queue of faults. Advance lets timed state and demo events catch up,
 * and NextWake tells how soon that is next needed.
 */
#include "tools/cu-sim/Simulator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace cusim {

using namespace std::chrono_literals;

using simlib::ParseNumber;
using simlib::Words;

namespace {
constexpr auto kSplitPause = 5ms;
constexpr auto kLateDelay = 1100ms;  // past the console's 1000 ms time-out
// The fault rate's delays: from a little late to past the console's time-out.
constexpr std::pair<int, int> kRandomDelayMs{20, 1500};
}  // namespace

// The first word picks the kind, and next marks where a count may stand. For "delay 300 x2" next
// becomes 2, so x2 is read as the count; for "twice x2" it stays 1 and the pause is 0.
std::optional<Fault> ParseFault(const std::string& text, std::string& error) {
  std::vector<std::string> w = Words(text);
  Fault fault;
  if (w.empty()) {
    error = "empty fault";
    return std::nullopt;
  }
  std::size_t next = 1;
  const std::string& kind = w[0];
  if (kind == "drop")
    fault.kind = FaultKind::Drop;
  else if (kind == "late")
    fault.kind = FaultKind::Late;
  else if (kind == "badcheck")
    fault.kind = FaultKind::BadCheck;
  else if (kind == "length6")
    fault.kind = FaultKind::Length6;
  else if (kind == "length39")
    fault.kind = FaultKind::Length39;
  else if (kind == "junk")
    fault.kind = FaultKind::Junk;
  else if (kind == "split")
    fault.kind = FaultKind::Split;
  else if (kind == "delay") {
    long ms = 0;
    if (w.size() < 2 || !ParseNumber(w[1], ms, 0, 60000)) {
      error = "delay needs milliseconds (0 to 60000)";
      return std::nullopt;
    }
    fault.kind = FaultKind::Delay;
    fault.delayMs = static_cast<int>(ms);
    next = 2;
  } else if (kind == "twice") {
    // An optional pause before the copy, told from a count by having no x.
    fault.kind = FaultKind::Twice;
    long ms = 0;
    if (w.size() > 1 && w[1][0] != 'x') {
      if (!ParseNumber(w[1], ms, 0, 60000)) {
        error = "twice takes milliseconds (0 to 60000)";
        return std::nullopt;
      }
      next = 2;
    }
    fault.delayMs = static_cast<int>(ms);
  } else {
    error = "unknown fault '" + kind + "'";
    return std::nullopt;
  }
  // The count has to be the last word: "drop x2 x3" fails because next + 1 is 2 and there are 3
  // words.
  if (next < w.size() && (!simlib::ParseRepeat(w[next], fault.count) || next + 1 != w.size())) {
    error = "a fault's count is written x<count>";
    return std::nullopt;
  }
  return fault;
}

// The base class reads options.line before options is moved from; after that only options_ may be
// read. Members are initialised in declaration order, so options_ has to stay declared ahead of
// unit_ and random_.
Simulator::Simulator(SimOptions options)
    : LinePeer("cu-sim", options.line), options_(std::move(options)), unit_(options_.unit), random_(options_.seed) {
  for (const Fault& f : options_.faults) faults_.push_back(f);
  nextDemo_ = SimClock::now() + 1s;
}

// The request's count goes up even when no fault is drawn, so a repeated request gets a fresh
// draw: its first coming is keyed with 1, its second with 2. SendReply does not call this while
// queued faults remain, so those replies leave the counts alone.
std::optional<Fault> Simulator::RandomFault(const SimFrame& request, std::size_t size) {
  if (options_.faultRate <= 0) return std::nullopt;
  const std::uint32_t coming = ++requestsSeen_[{request.address, request.payload}];
  std::vector<std::uint32_t> key = {options_.seed, request.address, coming};
  key.insert(key.end(), request.payload.begin(), request.payload.end());
  std::seed_seq seeds(key.begin(), key.end());
  std::mt19937 draw(seeds);
  // The draw lies in [0, 1), so a rate of 1 always passes on to a fault.
  if (std::uniform_real_distribution<double>(0, 1)(draw) >= options_.faultRate) return std::nullopt;
  Fault fault;
  switch (std::uniform_int_distribution<int>(0, 3)(draw)) {
    case 0: fault.kind = FaultKind::Drop; break;
    case 1:
      fault.kind = FaultKind::Delay;
      fault.delayMs = std::uniform_int_distribution<int>(kRandomDelayMs.first, kRandomDelayMs.second)(draw);
      break;
    case 2:
      fault.kind = FaultKind::Corrupt;
      fault.at = std::uniform_int_distribution<std::size_t>(0, size - 1)(draw);
      // Starts at 1 because an XOR with 0 would leave the byte as it was.
      fault.change = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 255)(draw));
      break;
    default:
      fault.kind = FaultKind::Split;
      // From 1 to size - 1, so neither part is empty and the value cannot be mistaken for the 0
      // that means half.
      fault.at = std::uniform_int_distribution<std::size_t>(1, size - 1)(draw);
      break;
  }
  return fault;
}

// Queued faults come first, and the fault rate is asked only when none is left. A fault's count is
// used up by replies, not requests: with count 2 it spoils the next two replies, and a request
// without a reply costs nothing.
void Simulator::SendReply(const SimFrame& request, const Reply& reply, SimTime due) {
  SimTime now = SimClock::now();
  Bytes frame = Encode(reply.address, reply.payload);
  std::optional<Fault> fault;
  std::string origin = "fault";
  if (!faults_.empty()) {
    fault = faults_.front();
    if (--faults_.front().count <= 0) faults_.pop_front();
  } else if ((fault = RandomFault(request, frame.size()))) {
    origin = "fault-rate";
  }
  if (!fault) {
    Send(std::move(frame), due, "");
    return;
  }
  switch (fault->kind) {
    case FaultKind::Drop: Log().Frame("---", frame, origin + " drop: reply not sent"); return;
    case FaultKind::Delay:
      Send(std::move(frame), due + std::chrono::milliseconds(fault->delayMs),
           origin + " delay " + std::to_string(fault->delayMs));
      return;
    case FaultKind::Late: Send(std::move(frame), due + kLateDelay, origin + " late"); return;
    case FaultKind::BadCheck:
      // Any non-zero XOR makes the check byte wrong; F5, for instance, becomes AF.
      frame.back() ^= 0x5A;
      Send(std::move(frame), due, origin + " badcheck");
      return;
    case FaultKind::Length6:
    case FaultKind::Length39:
      // Only the length byte changes, to the values just outside the 7 to 38 that FrameScanner
      // accepts. The frame keeps its real size and old check byte.
      frame[1] = fault->kind == FaultKind::Length6 ? 6 : 39;
      Send(std::move(frame), due, origin + (fault->kind == FaultKind::Length6 ? " length6" : " length39"));
      return;
    case FaultKind::Junk: {
      static const std::uint8_t kNoise[] = {0xFF, 0x00, 0x55, 0xAA, 0x7E, 0x80};
      // None of these bytes is 01, so a receiver looking for the start byte can skip them and
      // still find the whole frame.
      frame.insert(frame.begin(), std::begin(kNoise), std::end(kNoise));
      Send(std::move(frame), due, origin + " junk");
      return;
    }
    case FaultKind::Corrupt: {
      frame[fault->at] ^= fault->change;
      char change[3];
      std::snprintf(change, sizeof change, "%02X", fault->change);
      Send(std::move(frame), due, origin + " corrupt: byte " + std::to_string(fault->at) + " xor " + change);
      return;
    }
    case FaultKind::Twice: {
      Bytes copy = frame;
      Send(std::move(frame), due, origin + " twice: first");
      Send(std::move(copy), due + std::chrono::milliseconds(fault->delayMs), origin + " twice: copy");
      return;
    }
    case FaultKind::Split: {
      // Without a given place the frame is halved: 7 bytes go out as 3 and 4.
      std::size_t at = fault->at ? fault->at : frame.size() / 2;
      Bytes first(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(at));
      Bytes second(frame.begin() + static_cast<std::ptrdiff_t>(at), frame.end());
      std::string note = origin + " split";
      if (fault->at) note += " after byte " + std::to_string(at);
      Send(std::move(first), due, note + ": first part");
      // The pause counts from the latest of these times. An overdue reply would otherwise put the
      // second part in the past, and on a paced line LineFree() is read after the first part has
      // been handed to Send.
      SimTime later = std::max({due, now, Paced() ? LineFree() : now}) + kSplitPause;
      Send(std::move(second), later, note + ": second part");
      return;
    }
  }
}

void Simulator::HandleFrame(const SimFrame& frame, SimTime arrived) {
  const CentralUnit::Answer answer = unit_.Handle(frame, arrived);
  std::string note;
  if (answer.refused)
    note = std::string(kRefusedWord) + ": " + answer.outside;
  else if (!answer.outside.empty())
    note = "lenient: outside the command set: " + answer.outside;
  // Encoding again gives the bytes that came in, because the scanner passes only frames whose
  // length and check byte fit.
  Log().Frame("in", Encode(frame.address, frame.payload), note, arrived);
  const std::optional<Reply>& reply = answer.reply;
  if (answer.refused) return;
  if (!reply) {
    Log().Note("; no reply to code " + Hex(Bytes{frame.Code()}));
    return;
  }
  // An answered 0x10 frame to a single unit with a non-zero first data byte books a demo vote, 0.5
  // to 3 s after the frame arrived. Demo casts it.
  if (options_.demo && frame.Code() == 0x10 && frame.address != 0 && frame.Data(0) != 0) {
    auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 3000)(random_));
    demoVotes_.emplace_back(arrived + delay, frame.address);
  }
  // The delay counts from the arrival, so time spent on handling does not add to it.
  SendReply(frame, *reply, arrived + std::chrono::milliseconds(options_.replyDelayMs));
}

void Simulator::Received(const std::uint8_t* data, std::size_t size, SimTime arrived) {
  FrameScanner::Result result = scanner_.Feed(data, size);
  // Rejects are logged ahead of the good frames of the same chunk, whatever their order on the
  // line. Two bytes mean a bad length, as a frame that fails its check has at least 7.
  for (const Bytes& bad : result.rejected)
    Log().Frame("in", bad, bad.size() == 2 ? "bad length, dropped" : "bad check byte, dropped", arrived);
  for (const SimFrame& frame : result.frames) HandleFrame(frame, arrived);
}

// Returns an empty string on success, otherwise the usage or the reason. The caller must pass at
// least one word, since w[0] is read unchecked.
std::string Simulator::Execute(const std::vector<std::string>& w, const std::string& text, SimTime now) {
  auto unitArg = [&](std::size_t i, std::uint32_t& out) {
    long v = 0;
    // Starts at 1, so a script cannot name address 0, which stands for no single unit.
    if (i >= w.size() || !ParseNumber(w[i], v, 1, 0xFFFFFF)) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
  };
  auto onOff = [&](std::size_t i, bool& out) {
    if (i >= w.size() || (w[i] != "on" && w[i] != "off")) return false;
    out = w[i] == "on";
    return true;
  };
  const std::string& cmd = w[0];
  std::uint32_t unit = 0;
  bool flag = false;
  long value = 0;
  if (cmd == "request" || cmd == "withdraw") {
    if (!unitArg(1, unit) || (w.size() == 3 && w[2] != "right") || w.size() > 3) return cmd + " UNIT [right]";
    bool right = w.size() == 3;
    bool ok = cmd == "request" ? unit_.PressKey(unit, right) : unit_.Withdraw(unit, right);
    if (!ok) return "unit " + w[1] + " is unknown or has no contact";
  } else if (cmd == "vote") {
    if (!unitArg(1, unit) || w.size() != 3 || !ParseNumber(w[2], value, 0, 4)) return "vote UNIT 0..4";
    if (!unit_.CastVote(unit, static_cast<std::uint8_t>(value))) return "unit " + w[1] + " cannot vote";
  } else if (cmd == "vote-raw") {
    if (!unitArg(1, unit) || w.size() != 3 || !ParseNumber(w[2], value, 0, 255)) return "vote-raw UNIT 0..255";
    // The last argument lifts the limit of 4, so that a vote reply can carry any byte.
    if (!unit_.CastVote(unit, static_cast<std::uint8_t>(value), true)) return "unit " + w[1] + " cannot vote";
  } else if (cmd == "contact" || cmd == "answer-votes") {
    if (!unitArg(1, unit) || !onOff(2, flag) || w.size() != 3) return cmd + " UNIT on|off";
    bool ok = cmd == "contact" ? unit_.SetContact(unit, flag) : unit_.SetAnswersVotes(unit, flag);
    if (!ok) return "unit " + w[1] + " is unknown";
  } else if (cmd == "status") {
    if (!unitArg(1, unit) || w.size() != 3 || !ParseNumber(w[2], value, 0, 255)) return "status UNIT 0..255";
    if (!unit_.SetStatus(unit, static_cast<std::uint8_t>(value))) return "unit " + w[1] + " is unknown";
  } else if (cmd == "add-unit") {
    if (!unitArg(1, unit) || w.size() != 2) return "add-unit UNIT";
    unit_.AddUnit(unit);
  } else if (cmd == "ring") {
    if (!onOff(1, flag) || w.size() != 2) return "ring on|off";
    unit_.Ring(flag);
  } else if (cmd == "far-hangup") {
    if (w.size() != 1) return "far-hangup";
    unit_.FarEndHangsUp();
  } else if (cmd == "answer-line") {
    if (!onOff(1, flag) || w.size() != 2) return "answer-line on|off";
    unit_.SetAnswersLineStatus(flag);
  } else if (cmd == "line") {
    if (w.size() != 2) return "line STATE|auto";
    if (w[1] == "auto")
      unit_.SetLineState(std::nullopt);
    else if (ParseNumber(w[1], value, 0, 255))
      unit_.SetLineState(static_cast<std::uint8_t>(value));
    else
      return "line STATE|auto";
  } else if (cmd == "queue") {
    long size = 0;
    if (w.size() == 2 && w[1] == "auto")
      unit_.SetQueueStatus(std::nullopt);
    else if (w.size() == 3 && ParseNumber(w[1], value, 0, 65535) && ParseNumber(w[2], size, 0, 65535))
      unit_.SetQueueStatus(std::make_pair(static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(size)));
    else
      return "queue FREE SIZE|auto";
  } else if (cmd == "fault-rate") {
    char* end = nullptr;
    const double p = w.size() == 2 ? std::strtod(w[1].c_str(), &end) : -1;
    // The word count is tested first because end stays null when it is wrong. *end catches
    // trailing text as in "0.5x", and the negated range also turns away NaN.
    if (w.size() != 2 || *end || !(p >= 0 && p <= 1)) return "fault-rate P (0 to 1)";
    options_.faultRate = p;
  } else if (cmd == "fault") {
    std::string error;
    std::optional<Fault> fault = ParseFault(simlib::AfterFirstWord(text), error);
    if (!fault) return error;
    faults_.push_back(*fault);
  } else if (cmd == "hangup") {
    if (w.size() != 2 || !ParseNumber(w[1], value, 0, 3600000)) return "hangup MS";
    HangUp(std::chrono::milliseconds(value), now);
    scanner_ = FrameScanner();  // a frame cut off by the hang-up is gone
  } else if (cmd == "burst") {
    if (w.size() != 2 || !ParseNumber(w[1], value, 1, 10000)) return "burst COUNT";
    // These frames go straight to Send, so neither queued faults nor the fault rate touch them.
    for (long i = 0; i < value; ++i) Send(Encode(0, Bytes{0x02}), now, "burst");
  } else {
    return "unknown command '" + cmd + "'";
  }
  return {};
}

void Simulator::Demo(SimTime now) {
  // The index moves on only when nothing was erased, as erasing shifts the next vote into its
  // place.
  for (std::size_t i = 0; i < demoVotes_.size();) {
    if (demoVotes_[i].first <= now) {
      unit_.CastVote(demoVotes_[i].second,
                     static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 3)(random_)));
      demoVotes_.erase(demoVotes_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (now < nextDemo_) return;
  // Set before the check for present units, so that with none in contact NextWake does not keep
  // finding an overdue event.
  nextDemo_ = now + std::chrono::milliseconds(std::uniform_int_distribution<int>(1000, 4000)(random_));
  std::vector<std::uint32_t> present;
  for (const auto& [address, unit] : unit_.Units())
    if (unit.contact) present.push_back(address);
  if (present.empty()) return;
  std::uint32_t who = present[std::uniform_int_distribution<std::size_t>(0, present.size() - 1)(random_)];
  // Of 100 rolls, 0 to 69 press the left key, 70 to 84 the right one, and 85 to 99 withdraw a
  // left-key request.
  int roll = std::uniform_int_distribution<int>(0, 99)(random_);
  if (roll < 70)
    unit_.PressKey(who, false);
  else if (roll < 85)
    unit_.PressKey(who, true);
  else
    unit_.Withdraw(who, false);
}

// Sleeps at most 100 ms, less when a demo event or a digit is due sooner: an event 30 ms away
// gives 30 ms. Overdue times are raised to now.
SimTime Simulator::NextWake(SimTime now) const {
  SimTime wake = now + 100ms;
  if (options_.demo) {
    wake = std::min(wake, nextDemo_);
    for (const auto& v : demoVotes_) wake = std::min(wake, v.first);
  }
  const Telephone& phone = unit_.Phone();
  if (phone.offHook && !phone.toDial.empty()) wake = std::min(wake, phone.nextDigit);
  return std::max(wake, now);
}

void Simulator::Advance(SimTime now) {
  // Keeps dialling going when no frames arrive. Handle does the same for each frame it accepts,
  // and a second call with the same time changes nothing.
  unit_.Advance(now);
  if (options_.demo) Demo(now);
}

}  // namespace cusim
