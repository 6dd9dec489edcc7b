#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/OperatorRequest.h"
#include "engine/commthrd.h"
#include "platform/os/CriticalSection.h"

namespace vandrel {

class ConferenceExchange;

// Telephone dialling and the line status. The telephone window queues digits
// in a ring; the engine takes the line off hook, lets the hook settle, dials
// the outside-line prefix, waits the outside-line delay and then dials the
// digits in frames of at most 17, each only once the central unit has dialled
// the previous ones. The ring's head, the prefix, speed and delay are written
// by the main thread; the tail, the dial state, the digits in progress and off
// hook by the engine; the timers are counted down by the main thread's tick.
class TelephoneDialler {
 public:
  static constexpr int kHookSettleTicks = 20;
  static constexpr int kMaxDigitsPerFrame = 17;
  // 16 s at the status poll's pace.
  static constexpr int kMaxVoteModeBackOffPolls = 32;

  TelephoneDialler(ConferenceExchange& exchange, const Thread& engine);

  // A dial character's code, -1 for a character that is no dial character.
  static int DigitToCode(char c);
  // The status word and state word of a telephone status reply's data 0..4.
  static void PackTelephoneStatus(const std::uint8_t (&data)[5], std::int32_t& status, std::int32_t& state);

  // Main thread.
  int DialDigits(const char* characters, int count, float dialSpeedSeconds);
  bool SetOutsideLine(const char* prefix, int length, float dialSpeedSeconds, float delaySeconds);
  // Waits for the engine to put the line on or off hook, processing events,
  // at most bound; false when refused, not served or not acknowledged.
  bool SetHook(int offHook, std::chrono::milliseconds bound);
  std::int32_t DialState() const { return dialState_.load(); }
  void Tick();

  // Engine thread: the status poll's request for the line's state (false
  // when it went unanswered), and the pass's part (the hook request served,
  // then the next dialling step).
  bool StatusPoll();
  void Pass();
  // Engine thread, at the status poll's pace in vote mode, which polls
  // nothing else: a call goes on through a vote, so the line's state is
  // asked while a call is under way, and an idle telephone adds no frame to
  // the vote's. A request left unanswered is asked again at the next poll,
  // then at doubling intervals up to one every kMaxVoteModeBackOffPolls, so
  // that a lost reply costs the window a moment and a silent line costs the
  // vote little; any reply of the line brings back the poll's pace.
  void VoteModeStatusPoll();

 private:
  static constexpr int kRingSize = 64;
  void DialStep();
  void DropDigits() { ringTail_ = ringHead_.load(); }
  // A hook command, the operator's or the dialler's own; whether acknowledged.
  bool SendHook(bool offHook);
  // The line is off hook or on its way there, digits wait or are being
  // dialled, or a hook command waits for the line's word on it.
  bool CallUnderWay() const;
  bool SendDial(const std::uint8_t* data, std::size_t length);
  // The central unit answered a telephone frame: vote mode asks at the
  // poll's pace again.
  void LineAnswered();

  ConferenceExchange& exchange_;
  const Thread& engine_;
  CentralUnitMessage reply_;
  OperatorRequest<bool, bool> hook_;
  std::atomic<std::int32_t> dialState_{0};
  std::atomic<std::int32_t> hookSettle_{0}, delayTimer_{0};
  std::atomic<bool> offHook_{false};
  std::uint8_t ring_[kRingSize] = {};
  std::atomic<std::uint16_t> ringHead_{0}, ringTail_{0};
  std::atomic<std::uint16_t> digitsInProgress_{0};
  std::atomic<std::uint16_t> dialSpeed_{1};
  mutable CriticalSection prefixLock_;
  std::uint8_t prefix_[16] = {};
  std::uint8_t prefixLength_ = 0;
  std::atomic<std::uint16_t> outsideDelay_{0};
  bool lastLineFlag_ = false;
  std::uint8_t lastDigits_ = 0;
  // Engine thread: a hook command was sent and no line status read since.
  // The next one is told to the window whatever it says: the window enables
  // a hook button only on the line's word, which the acknowledge alone may
  // leave unchanged (a ringing line answered), and a command left without
  // its acknowledge leaves the line's state to be asked.
  bool hookReportDue_ = false;
  // Engine thread, vote mode's back-off: the polls between the last
  // unanswered line-status request and the next (0 while the line answers),
  // and the polls still to let pass before that next one.
  int voteModeBackOff_ = 0;
  int voteModePollsToSkip_ = 0;
  // Main thread: digits were queued; vote mode asks the line at the next
  // poll, whatever its back-off.
  std::atomic<bool> digitsQueued_{false};
};

}  // namespace vandrel
