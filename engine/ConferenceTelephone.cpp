// Telephone dialling and the line status. The telephone window queues digits
// in a ring; the engine takes the line off hook, lets the hook settle, dials
// the outside-line prefix, waits the outside-line delay and then dials the
// digits in frames of at most 17, each only once the central unit has
// dialled the previous ones.

#include <algorithm>
#include <thread>

#include "engine/CentralUnitConversation.h"
#include "engine/confcont.h"

namespace vandrel {

using namespace std::chrono_literals;

// Digits map to 0 to 9, letters A to D in either case to 10 to 13, so 'b' gives 11. Anything else
// but the star and the hash gives -1, which DialDigits skips and SetOutsideLine refuses.
int ConferenceController::DigitToCode(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'D') return 10 + (c - 'A');
  if (c >= 'a' && c <= 'd') return 10 + (c - 'a');
  if (c == '*') return 14;
  if (c == '#') return 15;
  return -1;
}

// Returns how many digits were queued, which is less than count when characters are dropped or the
// ring fills up: "12-3" gives 3 if there is room.
int ConferenceController::DialDigits(const char* characters, int count, float dialSpeedSeconds) {
  if (!characters || count <= 0) return 0;
  const std::uint16_t tail = ringTail_.load();
  std::uint16_t head = ringHead_.load();
  int queued = 0;
  for (int i = 0; i < count; ++i) {
    const int code = DigitToCode(characters[i]);
    if (code < 0) {
      Log(std::string("the character '") + characters[i] + "' is no dial character; dropped");
      continue;
    }
    // The head marks the last slot written and the tail the last one read. Equal indexes mean
    // empty, so one slot stays unused and the ring holds kRingSize - 1 digits.
    const auto next = static_cast<std::uint16_t>((head + 1) % kRingSize);
    if (next == tail) break;  // the ring is full
    ring_[next] = static_cast<std::uint8_t>(code);
    head = next;
    ++queued;
  }
  if (queued > 0) {
    dialSpeed_ = static_cast<std::uint16_t>(dialSpeedSeconds * 10);
    // Published once, after the digits and the speed are in place, so DialStep does not see a slot
    // before it is filled.
    ringHead_ = head;
  }
  return queued;
}

bool ConferenceController::SetOutsideLine(const char* prefix, int length, float dialSpeedSeconds, float delaySeconds) {
  if (length < 0 || length > 16 || (length > 0 && !prefix)) return false;
  // Built aside first, so a bad character leaves the previous prefix untouched. A length of 0 is
  // valid and removes the prefix.
  std::uint8_t codes[16] = {};
  int kept = 0;
  for (int i = 0; i < length; ++i) {
    const int code = DigitToCode(prefix[i]);
    if (code < 0) return false;  // a prefix is dialled as given or not at all
    codes[kept++] = static_cast<std::uint8_t>(code);
  }
  // DialStep copies the prefix and its length under the same lock, so it cannot pair new digits
  // with an old length.
  CriticalSectionGuard guard(prefixLock_);
  std::copy(codes, codes + 16, prefix_);
  prefixLength_ = static_cast<std::uint8_t>(kept);
  // Kept in whole tenths with the rest cut off: 0.25 seconds become 2. DialDigits sets the same
  // field, so the latest call decides the speed.
  dialSpeed_ = static_cast<std::uint16_t>(dialSpeedSeconds * 10);
  outsideDelay_ = static_cast<std::uint16_t>(delaySeconds * 10);
  return true;
}

// Blocks until ServeHookRequest has answered, so it must not run on the thread that serves it.
// Answers false at once while another request is pending or the engine is suspended.
bool ConferenceController::SetHook(int offHook) {
  if (hookRequest_.load() || EngineSuspended()) return false;
  hookValue_ = offHook != 0;
  hookResult_ = false;
  // Raised last, since the engine reads the value as soon as it sees the request.
  hookRequest_ = true;
  const auto deadline = std::chrono::steady_clock::now() + kRequestBound;
  while (hookRequest_.load()) {
    if (EngineSuspended() || std::chrono::steady_clock::now() > deadline) {
      Log("the hook request was not served in time");
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  return hookResult_.load();
}

void ConferenceController::ServeHookRequest() {
  if (!hookRequest_.load()) return;
  const bool value = hookValue_.load();
  if (SendCommand(0, {CU_CMD_TELEPHONE_HOOK, static_cast<std::uint8_t>(value ? 1 : 0)})) {
    // Putting the line on hook discards the digits still waiting; taking it off hook keeps them
    // for DialStep.
    if (!value) DropDigits();
    dialState_ = 0;
    offHook_ = value;
    hookResult_ = true;
  } else {
    // The line's state is unknown: dialling starts over from idle.
    NoReply();
    DropDigits();
    dialState_ = 0;
    hookResult_ = false;
  }
  // Cleared last: this ends the wait in SetHook, which then reads the result.
  hookRequest_ = false;
}

// Packs five status bytes into two numbers for the notice. Bytes 1, 0, 5, 1, 2 give a status of 2
// * 65536 + 1 * 256 + 5 = 131333 and a state of 1.
void ConferenceController::PackTelephoneStatus(const std::uint8_t (&data)[5], std::int32_t& status,
                                               std::int32_t& state) {
  status = data[4] * 65536 + data[0] * 256 + data[2];
  state = data[1] * 256 + data[3];
}

void ConferenceController::TelephoneStatusPoll() {
  if (!Exchange(0, {CU_CMD_TELEPHONE_STATUS}, reply_, CU_CMD_TELEPHONE_STATUS) || reply_.Length < 5) {
    NoReply();
    return;
  }
  std::uint8_t data[5];
  std::copy_n(reply_.Data.begin(), 5, data);
  // Updated on each good reply, even when no notice is posted, because DialStep waits for it to
  // reach 0. A failed or short reply leaves the old count standing.
  digitsInProgress_ = data[2];
  const bool lineFlag = data[1] != 0, hook = data[3] != 0;
  // A notice goes out on a change, and on every poll while the last byte is nonzero.
  if (lineFlag != lastLineFlag_ || data[2] != lastDigits_ || hook != offHook_.load() || data[4] != 0) {
    lastLineFlag_ = lineFlag;
    offHook_ = hook;
    lastDigits_ = data[2];
    std::int32_t status = 0, state = 0;
    PackTelephoneStatus(data, status, state);
    Post(EngineNotice::TelephoneStatus, status, state);
  }
}

void ConferenceController::TelephoneTick() {
  for (std::atomic<std::int32_t>* timer : {&hookSettle_, &delayTimer_}) {
    std::int32_t v = timer->load();
    // Counts down without passing 0. The exchange fails if DialStep has just set the timer, and
    // the loop then retries with the new value instead of overwriting it.
    while (v > 0 && !timer->compare_exchange_weak(v, v - 1)) {
    }
  }
}

// Takes one step per call and does not wait inside: state 0 is idle, 1 the hook settling, 2 the
// outside-line delay and 3 dialling. Nothing moves while the ring is empty or digits are still
// being dialled.
void ConferenceController::DialStep() {
  if (ringHead_.load() == ringTail_.load() || digitsInProgress_.load() != 0) return;
  switch (dialState_.load()) {
    case 0:
      // A line already off hook goes straight to the digits, without the outside-line prefix.
      if (offHook_.load()) {
        dialState_ = 3;
      } else if (SendCommand(0, {CU_CMD_TELEPHONE_HOOK, 1})) {
        hookSettle_ = kHookSettleTicks;
        dialState_ = 1;
      } else {
        NoReply();
        DropDigits();
      }
      return;
    case 1: {
      if (hookSettle_.load() != 0) return;
      std::uint8_t frame[2 + 16];
      std::uint8_t length = 0;
      {
        // Held only for the copy, so SetOutsideLine need not wait for the central unit's reply.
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
      // On failure SendDial has already dropped the digits and set the state to 0, so the state
      // must not be touched here.
      if (!SendDial(frame, 2 + length)) return;
      digitsInProgress_ = length;
      if (outsideDelay_.load() != 0) {
        // The count starts once the prefix frame is acknowledged, and state 2 also needs the
        // prefix digits reported done. A delay of 2.5 seconds is 25 ticks.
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
      [[fallthrough]];
    case 3: {
      std::uint8_t frame[2 + kMaxDigitsPerFrame];
      std::uint16_t tail = ringTail_.load();
      const std::uint16_t head = ringHead_.load();
      std::uint8_t count = 0;
      // Takes what fits in one frame: 20 waiting digits go out as 17 and then 3.
      while (tail != head && count < kMaxDigitsPerFrame) {
        tail = static_cast<std::uint16_t>((tail + 1) % kRingSize);
        frame[2 + count++] = ring_[tail];
      }
      frame[0] = count;
      frame[1] = static_cast<std::uint8_t>(dialSpeed_.load());
      // The digits leave the ring before they are sent, so a failed frame is not repeated.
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
bool ConferenceController::SendDial(const std::uint8_t* data, std::size_t length) {
  CentralUnitMessage reply;
  // Must hold the command byte and the largest dial frame, 1 + 2 + 17 = 20 bytes.
  std::uint8_t bytes[CentralUnitFrame::kMaxPayload];
  bytes[0] = CU_CMD_DIAL;
  std::copy_n(data, length, bytes + 1);
  bool ok = false;
  {
    // Held over both the frame and its reply, so other users of this lock cannot come between
    // them. If it is not free within 2 seconds nothing is sent, and that counts as a missing
    // acknowledge.
    std::unique_lock<ConversationLock> hold(CentralUnitConversationLock, std::defer_lock);
    if (hold.try_lock_for(2s)) {
      link_.SendFrame(0, bytes, static_cast<std::uint8_t>(length + 1));
      ok = link_.WaitForReply(reply, CU_REPLY_TIMEOUT_MS, CU_REPLY_ANY) && reply.Code == CU_REPLY_ACK;
    }
  }
  if (!ok) {
    NoReply();
    DropDigits();
    dialState_ = 0;
  }
  return ok;
}

}  // namespace vandrel
