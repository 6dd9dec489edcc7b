/*
 * Bytes the console writes reach Written through the port's hook. There they are scanned into
 * frames and handed to the simulated unit's model, and its replies are fed back to the port unless
 * an armed fault, spoil or hold changes them on the way. What goes on the line is kept in frames_,
 * from which the transcript and the unasked refusals are drawn. One mutex guards the model,
 * frames_ and the allowed refusals, and it is released before the port is fed.
 */
#include "tests/support/engine/InMemoryCentralUnit.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include "tests/support/TestSupport.h"
#include "tests/support/engine/FakeLinkPort.h"
#include "tools/cu-sim/CommandSet.h"
#include "tools/cu-sim/SimFrame.h"
#include "tools/cu-sim/UnitModel.h"

namespace vandrel::test {

namespace {

// The commands' names as the transcript shows them.
std::string CommandName(int code) {
  if (code == cusim::kAck) return "ack";
  // A frame without a code gives -1, which must not reach the cast: it would become 0xFF and be
  // looked up as a command.
  const std::string name = code < 0 ? std::string() : cusim::CommandName(static_cast<std::uint8_t>(code));
  return name.empty() ? "?" : name;
}

}  // namespace

std::uint32_t LineFrame::Address() const {
  // High byte first: 00 03 E9 is 3 * 256 + 233 = 1001. A frame too short to hold an address gives
  // 0, the same as one for the central unit itself.
  return bytes.size() > 5 ? static_cast<std::uint32_t>(bytes[2] << 16 | bytes[3] << 8 | bytes[4]) : 0;
}

// Seven bytes are needed because the last is the check byte: in a frame of six, bytes[5] would be
// that and not a code.
int LineFrame::Code() const { return bytes.size() > 6 ? bytes[5] : -1; }

struct InMemoryCentralUnit::Model {
  explicit Model(cusim::UnitConfig config) : unit(std::move(config)) {}
  cusim::CentralUnit unit;
  cusim::FrameScanner scanner;
  // A fixed start: the model's time is the test's, not the machine's.
  cusim::SimTime now{};
  // Replies to spoil, (code, unit), and to hold back.
  std::vector<std::pair<std::uint8_t, std::uint32_t>> spoil;
  struct Hold {
    std::uint8_t code;
    std::uint32_t unit;
    int data;  // the frame's first data byte, or -1 for any
  };
  // hold lists the answers still to be caught; held keeps the caught ones until
  // ReleaseHeldReplies.
  std::vector<Hold> hold;
  std::vector<LineFrame> held;
  // Answers to go wrong, and late answers waiting for the console's next frame.
  struct Fault {
    std::uint8_t code;
    std::uint32_t unit;
    ReplyFault fault;
  };
  std::vector<Fault> faults;
  std::vector<LineFrame> late;
};

InMemoryCentralUnit::InMemoryCentralUnit(std::vector<std::uint32_t> units, std::uint16_t firmware) {
  cusim::UnitConfig config;
  config.firmware = firmware;
  config.units = std::move(units);
  model_ = std::make_unique<Model>(std::move(config));
}

InMemoryCentralUnit::~InMemoryCentralUnit() { ReportUnaskedRefusals("the central unit in memory", UnaskedRefusals()); }

void InMemoryCentralUnit::SetLenient(bool on) {
  std::lock_guard<std::mutex> hold(mutex_);
  model_->unit.SetLenient(on);
}

void InMemoryCentralUnit::AllowRefusal(std::vector<int> payloadPrefix) {
  std::lock_guard<std::mutex> hold(mutex_);
  refusals_.Allow(std::move(payloadPrefix));
}

// The kept frames are judged at the time of the call, so a refusal is checked against whatever
// AllowRefusal has been given by then, even after the frame was sent.
std::vector<std::string> InMemoryCentralUnit::UnaskedRefusals() const {
  std::lock_guard<std::mutex> hold(mutex_);
  const std::string mark = cusim::kRefusedWord;
  std::vector<std::string> lines;
  for (const LineFrame& frame : frames_) {
    if (!frame.toCentralUnit || frame.note.rfind(mark, 0) != 0 || frame.bytes.size() < 7) continue;
    // The payload lies between the five leading bytes and the check byte: 01 07 00 03 E9 11 FA is
    // looked up as 11.
    if (!refusals_.Asked(std::vector<int>(frame.bytes.begin() + 5, frame.bytes.end() - 1)))
      lines.push_back(TranscriptLine(frame));
  }
  return lines;
}

void InMemoryCentralUnit::Attach(FakeLinkPort& port) {
  port_ = &port;
  port.onWrite = [this](const std::uint8_t* data, std::size_t size) { Written(data, size); };
}

void InMemoryCentralUnit::Written(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> answers;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    const cusim::FrameScanner::Result scanned = model_->scanner.Feed(data, size);
    for (const std::vector<std::uint8_t>& bad : scanned.rejected) frames_.push_back({true, bad, "not a frame"});
    for (const cusim::SimFrame& frame : scanned.frames) {
      const cusim::CentralUnit::Answer handled = model_->unit.Handle(frame, model_->now);
      std::string note;
      if (handled.refused)
        note = std::string(cusim::kRefusedWord) + ": " + handled.outside;
      else if (!handled.outside.empty())
        note = "lenient: outside the command set: " + handled.outside;
      // Kept only after Handle, whose result makes the note, but before any answer, so that the
      // transcript shows the request first.
      frames_.push_back({true, cusim::Encode(frame.address, frame.payload), note});
      // These answers were made late by earlier frames. The list is emptied before ApplyFault runs
      // below, so an answer this frame makes late waits for the next frame.
      for (LineFrame& late : model_->late) {
        answers.insert(answers.end(), late.bytes.begin(), late.bytes.end());
        frames_.push_back(std::move(late));
      }
      model_->late.clear();
      const std::optional<cusim::Reply>& reply = handled.reply;
      // Leaving here uses up nothing: a fault, spoil or hold armed for this code and unit stays
      // armed until there is an answer to apply it to.
      if (!reply) continue;  // the central unit stays silent
      LineFrame answer{false, cusim::Encode(reply->address, reply->payload), {}};
      // A dropped or late answer ends here and leaves the spoil and hold lists untouched; a
      // spoiled or short one goes on through both.
      if (ApplyFault(frame.Code(), frame.address, reply->address, reply->payload, answer)) continue;
      auto& spoil = model_->spoil;
      for (auto it = spoil.begin(); it != spoil.end(); ++it) {
        if (it->first == frame.Code() && it->second == frame.address) {
          // Flipping every bit makes the check byte differ from the right one whatever it was: FA
          // becomes 05.
          answer.bytes.back() ^= 0xFF;
          answer.note = "spoiled";
          // One entry spoils one answer. The loop must end here, since the erase leaves the
          // iterator invalid.
          spoil.erase(it);
          break;
        }
      }
      auto& hold = model_->hold;
      // The first match in the order of arming is taken, so a hold for any data byte armed earlier
      // wins over a later one for this very byte.
      const auto held = std::find_if(hold.begin(), hold.end(), [&](const Model::Hold& h) {
        return h.code == frame.Code() && h.unit == frame.address && (h.data < 0 || h.data == frame.Data(0));
      });
      if (held != hold.end()) {
        hold.erase(held);
        answer.note = answer.note.empty() ? "late" : answer.note + ", late";
        // A held answer is not in frames_ yet; it enters the transcript when it is released, at
        // its true place on the line.
        model_->held.push_back(std::move(answer));
        continue;
      }
      // The bytes are copied out before the move below takes them from the answer.
      answers.insert(answers.end(), answer.bytes.begin(), answer.bytes.end());
      frames_.push_back(std::move(answer));
    }
  }
  // Fed outside the lock, so this mutex is never held while the port takes its own.
  if (!answers.empty()) port_->Feed(answers);
}

// Uses up the first fault armed for this code and unit, so two armed alike strike two successive
// answers. The caller must hold mutex_.
bool InMemoryCentralUnit::ApplyFault(std::uint8_t code, std::uint32_t unit, std::uint32_t address,
                                     const std::vector<std::uint8_t>& payload, LineFrame& answer) {
  auto& faults = model_->faults;
  const auto it = std::find_if(faults.begin(), faults.end(),
                               [&](const Model::Fault& f) { return f.code == code && f.unit == unit; });
  if (it == faults.end()) return false;
  // Copied first, because the erase destroys the entry.
  const ReplyFault fault = it->fault;
  faults.erase(it);
  switch (fault) {
    // The answer leaves no line in the transcript; only the console's frame shows.
    case ReplyFault::Dropped: return true;
    case ReplyFault::Late:
      answer.note = "late";
      model_->late.push_back(std::move(answer));
      return true;
    case ReplyFault::Spoiled:
      answer.bytes.back() ^= 0xFF;
      answer.note = "spoiled";
      return false;
    case ReplyFault::Short:
      // An answer of a code alone has no data byte to lose: it goes out unchanged, and the fault
      // is spent all the same. Otherwise the frame is encoded anew, so its length and check byte
      // fit the shorter payload.
      if (payload.size() > 1) {
        answer.bytes = cusim::Encode(address, std::vector<std::uint8_t>(payload.begin(), payload.end() - 1));
        answer.note = "short";
      }
      return false;
  }
  return false;
}

void InMemoryCentralUnit::FaultNextReply(std::uint8_t code, std::uint32_t unit, ReplyFault fault) {
  std::lock_guard<std::mutex> hold(mutex_);
  model_->faults.push_back({code, unit, fault});
}

void InMemoryCentralUnit::PressKey(std::uint32_t unit, std::uint8_t key) {
  std::lock_guard<std::mutex> hold(mutex_);
  // 0x00 presses the left key and 0x80 the right; 0x40 and 0xC0 withdraw them. The other bits are
  // ignored.
  const bool right = (key & 0x80) != 0;
  if ((key & 0x40) != 0)
    model_->unit.Withdraw(unit, right);
  else
    model_->unit.PressKey(unit, right);
}

void InMemoryCentralUnit::CastVote(std::uint32_t unit, std::uint8_t value) {
  std::lock_guard<std::mutex> hold(mutex_);
  model_->unit.CastVote(unit, value);
}

void InMemoryCentralUnit::SetStatus(std::uint32_t unit, std::uint8_t status) {
  std::lock_guard<std::mutex> hold(mutex_);
  model_->unit.SetStatus(unit, status);
}

void InMemoryCentralUnit::Ring(bool on) {
  std::lock_guard<std::mutex> hold(mutex_);
  model_->unit.Ring(on);
}

void InMemoryCentralUnit::FarEndHangsUp() {
  std::lock_guard<std::mutex> hold(mutex_);
  model_->unit.FarEndHangsUp();
}

void InMemoryCentralUnit::AnswerLineStatus(bool on) {
  std::lock_guard<std::mutex> hold(mutex_);
  model_->unit.SetAnswersLineStatus(on);
}

void InMemoryCentralUnit::SpoilNextReply(std::uint8_t code, std::uint32_t unit) {
  std::lock_guard<std::mutex> hold(mutex_);
  model_->spoil.emplace_back(code, unit);
}

void InMemoryCentralUnit::HoldNextReply(std::uint8_t code, std::uint32_t unit, int data) {
  std::lock_guard<std::mutex> hold(mutex_);
  model_->hold.push_back({code, unit, data});
}

// With nothing held the port is not touched, so this may be called before Attach.
void InMemoryCentralUnit::ReleaseHeldReplies() {
  std::vector<std::uint8_t> answers;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (LineFrame& answer : model_->held) {
      answers.insert(answers.end(), answer.bytes.begin(), answer.bytes.end());
      frames_.push_back(std::move(answer));
    }
    model_->held.clear();
  }
  if (!answers.empty()) port_->Feed(answers);
}

std::size_t InMemoryCentralUnit::HeldReplies() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return model_->held.size();
}

void InMemoryCentralUnit::Advance(std::chrono::milliseconds time) {
  std::lock_guard<std::mutex> hold(mutex_);
  // The time is kept here too, because Written passes it to the model with each frame.
  model_->now += time;
  model_->unit.Advance(model_->now);
}

std::vector<LineFrame> InMemoryCentralUnit::Frames() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return frames_;
}

std::size_t InMemoryCentralUnit::FrameCount() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return frames_.size();
}

std::vector<std::string> InMemoryCentralUnit::Lines(std::size_t from) const {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<std::string> lines;
  // A start at or past the end gives no lines. A FrameCount() taken before a step and passed here
  // later yields just the frames since.
  for (std::size_t i = from; i < frames_.size(); ++i) lines.push_back(TranscriptLine(frames_[i]));
  return lines;
}

std::vector<CommandSetRow> CommandSetRows() {
  std::vector<CommandSetRow> rows;
  for (const cusim::CommandRow& r : cusim::CommandSetRows()) {
    CommandSetRow row{r.code, r.to == cusim::SentTo::Unit, r.name, r.dataLength, {}, r.countedDigits};
    for (const cusim::ByteRange& v : r.values) row.values.emplace_back(v.low, v.high);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string TranscriptLine(const LineFrame& frame) {
  std::string line = frame.toCentralUnit ? "->" : "<-";
  // Room for exactly a space, two hex digits and the closing zero.
  char cell[4];
  for (std::uint8_t b : frame.bytes) {
    std::snprintf(cell, sizeof cell, " %02X", b);
    line += cell;
  }
  // The notes line up for frames of up to sixteen bytes.
  if (line.size() < 50) line.resize(50, ' ');
  // The padding above is two characters of arrow and three for each of sixteen bytes, 50 in all;
  // longer frames push the note right and are not cut. A frame too short for address and code
  // reads "0 ?".
  line += " ; " + std::to_string(frame.Address()) + " " + CommandName(frame.Code());
  if (!frame.note.empty()) line += " (" + frame.note + ")";
  return line;
}

std::string TranscriptText(const std::vector<std::string>& header, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& h : header) text += "# " + h + "\n";
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

}  // namespace vandrel::test
