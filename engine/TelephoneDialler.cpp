/*
 * Carries digits from the main thread's ring to the central unit as dial frames, at most one
 * dialling step per engine pass. Pass serves a waiting hook request first, then DialStep moves
 * through its states: 0 idle, 1 hook settling and prefix, 2 outside-line delay, 3 digits. After a
 * frame, digitsInProgress_ holds every further step back until StatusPoll reads it as 0, so
 * dialling needs the polls as well as the passes, and Tick to run the two timers down. A hook or
 * dial command left without its acknowledge drops the waiting digits and returns the state to 0.
 */
#include "engine/TelephoneDialler.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include "engine/CentralUnitConversation.h"
#include "engine/ConferenceExchange.h"

namespace vandrel {

using namespace std::chrono_literals;

TelephoneDialler::TelephoneDialler(ConferenceExchange& exchange, const Thread& engine)
    : exchange_(exchange), engine_(engine) {}

// Letters count in either case: 'b' gives 10 + 1 = 11.
int TelephoneDialler::DigitToCode(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'D') return 10 + (c - 'A');
  if (c >= 'a' && c <= 'd') return 10 + (c - 'a');
  if (c == '*') return 14;
  if (c == '#') return 15;
  return -1;
}

// Returns how many codes were queued, which may be fewer than count: a character that is no dial
// character is skipped, and a full ring ends the loop.
int TelephoneDialler::DialDigits(const char* characters, int count, float dialSpeedSeconds) {
  if (!characters || count <= 0) return 0;
  const std::uint16_t tail = ringTail_.load();
  std::uint16_t head = ringHead_.load();
  int queued = 0;
  for (int i = 0; i < count; ++i) {
    const int code = DigitToCode(characters[i]);
    if (code < 0) {
      // Appended to one string: g++ 12 takes the chain of + on a temporary
      // for a copy past the end of its inline buffer (-Warray-bounds).
      std::string text = "the character '";
      text += characters[i];
      text += "' is no dial character; dropped";
      exchange_.Log(text);
      continue;
    }
    // The head is the last slot written and the tail the last one taken, so equal indexes mean an
    // empty ring and one slot stays unused: 63 codes fit. After slot 63 comes 64 % 64 = 0.
    const auto next = static_cast<std::uint16_t>((head + 1) % kRingSize);
    if (next == tail) break;  // the ring is full
    ring_[next] = static_cast<std::uint8_t>(code);
    head = next;
    ++queued;
  }
  if (queued > 0) {
    // Kept in tenths, 0.5 as 5. The head is stored after the codes and the speed, so an engine
    // that sees the new head finds both in place.
    dialSpeed_ = static_cast<std::uint16_t>(dialSpeedSeconds * 10);
    ringHead_ = head;
    digitsQueued_ = true;
  }
  return queued;
}

bool TelephoneDialler::SetOutsideLine(const char* prefix, int length, float dialSpeedSeconds, float delaySeconds) {
  // Length 0 is accepted, with a null prefix too, and means that no prefix is dialled.
  if (length < 0 || length > 16 || (length > 0 && !prefix)) return false;
  std::uint8_t codes[16] = {};
  int kept = 0;
  for (int i = 0; i < length; ++i) {
    const int code = DigitToCode(prefix[i]);
    if (code < 0) return false;  // a prefix is dialled as given or not at all
    codes[kept++] = static_cast<std::uint8_t>(code);
  }
  // Nothing has been changed up to here, so a refused prefix leaves the old one standing. The lock
  // keeps DialStep from copying a prefix half replaced.
  CriticalSectionGuard guard(prefixLock_);
  std::copy(codes, codes + 16, prefix_);
  prefixLength_ = static_cast<std::uint8_t>(kept);
  dialSpeed_ = static_cast<std::uint16_t>(dialSpeedSeconds * 10);
  outsideDelay_ = static_cast<std::uint16_t>(delaySeconds * 10);
  return true;
}

bool TelephoneDialler::SetHook(int offHook, std::chrono::milliseconds bound) {
  if (hook_.Pending() || !engine_.Started() || engine_.Paused()) return false;
  bool acknowledged = false;
  if (!hook_.Ask(offHook != 0, acknowledged, engine_, bound)) {
    exchange_.Log("the hook request was not served in time");
    return false;
  }
  return acknowledged;
}

void TelephoneDialler::Pass() {
  hook_.ServeWith([this](bool value) {
    if (SendHook(value)) {
      // Only going on hook discards the waiting digits; digits queued before the line is taken off
      // hook are still dialled.
      if (!value) DropDigits();
      dialState_ = 0;
      offHook_ = value;
      return true;
    }
    // The line's state is unknown: dialling starts over from idle.
    exchange_.NoReply();
    DropDigits();
    dialState_ = 0;
    return false;
  });
  DialStep();
}

bool TelephoneDialler::SendHook(bool offHook) {
  // Acknowledged or not, the line's state is to be read: a command whose
  // acknowledge was lost may well have been carried out.
  hookReportDue_ = true;
  if (!exchange_.SendCommand(0, {CU_CMD_TELEPHONE_HOOK, static_cast<std::uint8_t>(offHook ? 1 : 0)})) return false;
  LineAnswered();
  return true;
}

void TelephoneDialler::LineAnswered() {
  voteModeBackOff_ = 0;
  voteModePollsToSkip_ = 0;
}

bool TelephoneDialler::CallUnderWay() const {
  return offHook_.load() || dialState_.load() != 0 || ringHead_.load() != ringTail_.load() ||
         digitsInProgress_.load() != 0 || hookReportDue_;
}

void TelephoneDialler::VoteModeStatusPoll() {
  if (digitsQueued_.exchange(false)) voteModePollsToSkip_ = 0;
  if (!CallUnderWay()) return;
  if (voteModePollsToSkip_ > 0) {
    --voteModePollsToSkip_;
    return;
  }
  if (StatusPoll()) return;
  // Successive unanswered requests give 1, 2, 4, 8, 16 and then 32 for good. The next request is
  // itself one of the polls counted, so a back-off of 4 lets 3 polls pass.
  voteModeBackOff_ = std::min(std::max(1, voteModeBackOff_ * 2), kMaxVoteModeBackOffPolls);
  voteModePollsToSkip_ = voteModeBackOff_ - 1;
}

// The bytes are regrouped, not packed in order. For data {1, 0, 3, 1, 0} status is 0 + 1 * 256 + 3
// = 259 and state is 0 * 256 + 1 = 1.
void TelephoneDialler::PackTelephoneStatus(const std::uint8_t (&data)[5], std::int32_t& status, std::int32_t& state) {
  status = data[4] * 65536 + data[0] * 256 + data[2];
  state = data[1] * 256 + data[3];
}

bool TelephoneDialler::StatusPoll() {
  // A reply too short to hold bytes 0 to 4 counts as no answer.
  if (!exchange_.Exchange(0, {CU_CMD_TELEPHONE_STATUS}, reply_, CU_CMD_TELEPHONE_STATUS) || reply_.Length < 5) {
    exchange_.NoReply();
    return false;
  }
  LineAnswered();
  std::uint8_t data[5];
  std::copy_n(reply_.Data.begin(), 5, data);
  // The central unit's own count replaces the one DialStep set when it sent the frame.
  digitsInProgress_ = data[2];
  const bool lineFlag = data[1] != 0, hook = data[3] != 0;
  // Cleared only once a full reply is in, so an unanswered poll leaves the report due.
  const bool hookReported = std::exchange(hookReportDue_, false);
  // While data[4] is not 0 each answered poll posts a notice, changed or not. data[0] travels in
  // the status word but does not cause a notice by itself.
  if (hookReported || lineFlag != lastLineFlag_ || data[2] != lastDigits_ || hook != offHook_.load() || data[4] != 0) {
    lastLineFlag_ = lineFlag;
    offHook_ = hook;
    lastDigits_ = data[2];
    std::int32_t status = 0, state = 0;
    PackTelephoneStatus(data, status, state);
    exchange_.Post(EngineNotice::TelephoneStatus, status, state);
  }
  // The line on hook with nothing to dial and no hook command awaiting this
  // word: a call that ended at the far end, or was never made. Dialling
  // starts over with the hook-off, and vote mode stops asking.
  if (!hook && data[2] == 0 && !hookReported && ringHead_.load() == ringTail_.load()) dialState_ = 0;
  return true;
}

void TelephoneDialler::Tick() {
  for (std::atomic<std::int32_t>* timer : {&hookSettle_, &delayTimer_}) {
    std::int32_t v = timer->load();
    // A failed exchange reloads v, so a timer the engine has just started is counted down from its
    // new value, not overwritten with the old one.
    while (v > 0 && !timer->compare_exchange_weak(v, v - 1)) {
    }
  }
}

void TelephoneDialler::DialStep() {
  if (ringHead_.load() == ringTail_.load() || digitsInProgress_.load() != 0) return;
  switch (dialState_.load()) {
    case 0:
      if (offHook_.load()) {
        // A line already off hook passes over both the settling and the outside-line prefix.
        dialState_ = 3;
      } else if (SendHook(true)) {
        hookSettle_ = kHookSettleTicks;
        dialState_ = 1;
      } else {
        exchange_.NoReply();
        DropDigits();
      }
      return;
    case 1: {
      if (hookSettle_.load() != 0) return;
      std::uint8_t frame[2 + 16];
      std::uint8_t length = 0;
      {
        // Copied out so that the lock is not held while the frame is sent, which can wait seconds
        // for the line.
        CriticalSectionGuard guard(prefixLock_);
        length = prefixLength_;
        std::copy(prefix_, prefix_ + 16, frame + 2);
      }
      if (length == 0) {
        dialState_ = 3;
        return;
      }
      frame[0] = length;
      frame[1] = static_cast<std::uint8_t>(dialSpeed_.load());
      // On failure SendDial has already dropped the digits and set the state to 0.
      if (!SendDial(frame, 2 + length)) return;
      digitsInProgress_ = length;
      if (outsideDelay_.load() != 0) {
        // The delay runs from the prefix's acknowledge, but state 2 is not reached until the
        // prefix is reported dialled: the later of the two decides.
        delayTimer_ = outsideDelay_.load();
        dialState_ = 2;
      } else {
        dialState_ = 3;
      }
      return;
    }
    case 2:
      if (delayTimer_.load() != 0) return;
      dialState_ = 3;
      // With the delay over, the first digits go out in this same step.
      [[fallthrough]];
    case 3: {
      std::uint8_t frame[2 + kMaxDigitsPerFrame];
      std::uint16_t tail = ringTail_.load();
      const std::uint16_t head = ringHead_.load();
      std::uint8_t count = 0;
      // With 20 digits waiting, this frame takes 17 and a later one the other 3.
      while (tail != head && count < kMaxDigitsPerFrame) {
        tail = static_cast<std::uint16_t>((tail + 1) % kRingSize);
        frame[2 + count++] = ring_[tail];
      }
      frame[0] = count;
      frame[1] = static_cast<std::uint8_t>(dialSpeed_.load());
      // The digits leave the ring before the send, so a frame without its acknowledge is not
      // repeated.
      ringTail_ = tail;
      // The central unit dials these first; the next frame waits for the
      // status to report them done.
      if (SendDial(frame, 2 + count)) digitsInProgress_ = count;
      return;
    }
    default: return;
  }
}

// A dial frame; a missing acknowledge drops the digits waiting and returns
// dialling to idle.
bool TelephoneDialler::SendDial(const std::uint8_t* data, std::size_t length) {
  CentralUnitMessage reply;
  std::uint8_t bytes[CentralUnitFrame::kMaxPayload];
  bytes[0] = CU_CMD_DIAL;
  std::copy_n(data, length, bytes + 1);
  bool ok = false;
  {
    // The lock is held until the reply is in, so no other holder's frame comes between the two.
    // Not getting it within 2 s counts as a missing acknowledge.
    std::unique_lock<ConversationLock> hold(CentralUnitConversationLock, std::defer_lock);
    if (hold.try_lock_for(2s)) {
      exchange_.Link().SendFrame(0, bytes, static_cast<std::uint8_t>(length + 1));
      ok = exchange_.Link().WaitForReply(reply, CU_REPLY_TIMEOUT_MS, CU_REPLY_ANY) && reply.Code == CU_REPLY_ACK;
    }
  }
  if (ok) {
    LineAnswered();
  } else {
    exchange_.NoReply();
    DropDigits();
    dialState_ = 0;
  }
  return ok;
}

}  // namespace vandrel
