// The engine's vote machine: the vote-mode transfer paced by the central
// unit's queue, the readings five seats per pass, the tally, the vote timer
// and the final sweep that re-reads every present voter once the timer has
// stopped, so that a vote changed in the last moment is still counted.

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <thread>
#include <utility>

#include "engine/StringTable.h"
#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

using namespace std::chrono_literals;

namespace {

// Bounds the unit exchanges of one reading pass, so the timer commands, the recount and a
// cancellation get their turn between groups of seats.
constexpr int kSeatsPerPass = 5;
// VoteWord adds the result code to this: result 3, a yes, takes string 53.
constexpr int kVoteWordBase = 50;
// Stands for a reading without a usable value. It must stay above VOTE_RESULT_ABSENT, the highest
// value accepted from a unit, or a real vote would be stored as a bad reading.
constexpr std::uint8_t kNoAnswer = 5;

}  // namespace

// ---------------------------------------------------------------------------
// Main-thread operations

void ConferenceController::ResetVote() {
  voteState_ = VOTE_STATE_IDLE;
  CriticalSectionGuard guard(voteTallyLock_);
  tally_.Outcome = VOTE_OUTCOME_NONE;
}

// Only sets flags; the transfer itself runs in VotePass on the engine thread. The state is stored
// last because it starts that work: a voteStop_ left over from an earlier stop would end the new
// transfer after its first seat.
bool ConferenceController::EnterVoteMode(bool singlePass) {
  if (!host_.VoteModeActive()) return false;
  voteSinglePass_ = singlePass;
  voteStop_ = false;
  {
    CriticalSectionGuard guard(voteTallyLock_);
    tally_.Outcome = VOTE_OUTCOME_NONE;
  }
  voteState_ = VOTE_STATE_RESET;
  return true;
}

bool ConferenceController::StopVoteModeTransfer() {
  if (!host_.VoteModeActive() || voteState_.load() != VOTE_STATE_SENDING) return false;
  // Both flags are needed: voteStop_ makes VoteSending act after its current seat as if the table
  // had ended, and voteSinglePass_ makes that end go idle instead of starting another round.
  voteSinglePass_ = true;
  voteStop_ = true;
  const auto deadline = std::chrono::steady_clock::now() + kRequestBound;
  while (voteState_.load() != VOTE_STATE_IDLE) {
    if (EngineSuspended() || !active_.load() || std::chrono::steady_clock::now() > deadline) {
      Log("the vote-mode transfer did not stop in time");
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Does not clear the seats' reading marks; VoteReset does that when vote mode is entered. A seat
// whose VoteResultFinalReadDone is still 1 would not be read again.
bool ConferenceController::StartVoting() {
  if (!host_.VoteModeActive()) return false;
  voteTenths_ = 0;
  {
    CriticalSectionGuard guard(voteTallyLock_);
    tally_.VoteTime = tally_.SecondsLeft = delegateVoteTime_.load();
    tally_.Outcome = VOTE_OUTCOME_NONE;
    tally_.BadReadings = 0;
    tally_.FinalPhase = 0;
  }
  // Makes the first reading pass send the timer-on command, provided the vote time is at least one
  // second. With a vote time of 0 that pass goes straight to the final phase.
  voteTimerOn_ = false;
  voteState_ = VOTE_STATE_START_READING;
  return true;
}

bool ConferenceController::StopVoteTimer() {
  if (!host_.VoteModeActive()) return false;
  CriticalSectionGuard guard(voteTallyLock_);
  tally_.Outcome = VOTE_OUTCOME_NONE;
  // Does not end the vote: the next reading pass finds no time left, switches the units' timer off
  // and starts the final sweep, which ends it.
  tally_.SecondsLeft = 0;
  return true;
}

bool ConferenceController::LeaveVoteMode() {
  if (!host_.VoteModeActive()) return false;
  {
    CriticalSectionGuard guard(voteTallyLock_);
    tally_.Outcome = VOTE_OUTCOME_NONE;
  }
  voteState_ = VOTE_STATE_LEAVING;
  return true;
}

bool ConferenceController::CancelVote() {
  if (!host_.VoteModeActive() || voteState_.load() == VOTE_STATE_IDLE) return false;
  {
    CriticalSectionGuard guard(voteTallyLock_);
    // The outcome is the signal to the engine: VoteReading looks at it after its recount and then
    // goes idle, which the wait below watches for.
    tally_.Outcome = VOTE_OUTCOME_CANCELLED;
  }
  // An engine that does not run cannot reach idle by itself: the vote ends here.
  if (EngineSuspended() || !active_.load()) {
    voteState_ = VOTE_STATE_IDLE;
    return true;
  }
  const bool done =
      WaitProcessingEvents([this] { return voteState_.load() == VOTE_STATE_IDLE; }, nullptr,
                           std::chrono::duration_cast<std::chrono::milliseconds>(kRequestBound)) == WaitResult::Done;
  if (!done) Log("the vote did not stop in time after its cancellation");
  return done;
}

void ConferenceController::GetVoteTally(VoteTally& out) {
  CriticalSectionGuard guard(voteTallyLock_);
  out = tally_;
}

void ConferenceController::SetClosedVoteText(const std::string& text) {
  CriticalSectionGuard guard(closedTextLock_);
  closedVoteText_ = text;
}

// The vote time on the engine's 100 ms timer. The time-left notice is
// coalesced: while one waits in the call queue no other is queued, and a full
// queue skips it, so the main thread's timer never waits on its own queue.
void ConferenceController::VoteTimerTick() {
  // Ten ticks make a second. From 30 the first tick takes the time to 29 and sets voteTenths_ to
  // 9; nine ticks bring that back to 0, and the next one takes 28.
  if (const std::int32_t t = voteTenths_.load(); t != 0) {
    voteTenths_ = t - 1;
    return;
  }
  {
    CriticalSectionGuard guard(voteTallyLock_);
    // Keeps the time from going below zero; VoteReading starts the final phase on exactly 0.
    if (tally_.SecondsLeft <= 0) return;
    --tally_.SecondsLeft;
  }
  voteTenths_ = 9;
  PostVoteTimeLeft();
}

namespace {

// Writes a seat's fields; a row that already holds the values is not
// written again, which keeps the readings off the disk while nothing changes.
void WriteSeat(Table& seats, std::initializer_list<std::pair<const char*, QVariant>> values) {
  // Null is compared apart from the text, because a null and an empty string both read as empty
  // text. One differing field is enough to write the whole set.
  bool differs = false;
  for (const auto& [name, value] : values) {
    const QVariant now = seats.FieldByName(name);
    if (now.isNull() != value.isNull() || now.toString() != value.toString()) differs = true;
  }
  if (!differs) return;
  seats.Edit();
  for (const auto& [name, value] : values) seats.SetFieldValue(name, value);
  seats.Post();
}

void DeliverTimeLeft(void* object, std::int32_t arg1, std::int32_t arg2) {
  auto* target = static_cast<ConferenceController::TimeLeftTarget*>(object);
  // Cleared before the handler runs, so a tick that comes during the handling can queue the next
  // notice.
  target->pending->store(false);
  target->host->HandleEngineNotice(EngineNotice::VoteTimeLeft, arg1, arg2);
}

}  // namespace

void ConferenceController::PostVoteTimeLeft() {
  if (timeLeftPending_.exchange(true)) return;
  timeLeftTarget_ = {&host_, &timeLeftPending_};
  // If the queue refuses the call, nothing will run DeliverTimeLeft to clear the flag, so it is
  // cleared here; otherwise no later notice would be queued.
  if (!calls_.QueueUICall(0, 0, &DeliverTimeLeft, &timeLeftTarget_)) timeLeftPending_ = false;
}

// ---------------------------------------------------------------------------
// The engine thread's machine

std::string ConferenceController::VoteWord(std::int32_t result, bool read) {
  // With vote type 1 a value read from a unit is shown as the closed-vote text, whatever it is.
  // Unread and absent seats pass read as false and keep their ordinary word. VoteResult still
  // holds the number, which the tally uses.
  if (read && voteType_.load() == 1) {
    CriticalSectionGuard guard(closedTextLock_);
    return closedVoteText_;
  }
  return std::string(StringText(kVoteWordBase + result));
}

// A voter has DoesVote 1 and a weight that is a number other than 0. A weight
// that is negative or not a number is refused: the seat takes no part.
bool ConferenceController::VoteSeatIsVoter(bool& present) {
  // Judges the row the cursor stands on, and sets present before any return, so callers can use it
  // for non-voters too. A null weight counts as 0 and is passed over silently; "abc" or -1 is
  // logged.
  Table& seats = *seatTable_;
  present = seats.FieldByName("IsPresent").toInt() == 1;
  if (seats.FieldByName("DoesVote").toInt() != 1) return false;
  const QVariant raw = seats.FieldByName("VoteWeight");
  bool ok = false;
  const double weight = raw.isNull() ? 0.0 : raw.toDouble(&ok);
  if (!raw.isNull() && (!ok || !std::isfinite(weight) || weight < 0)) {
    const std::int64_t id = seats.GetBookmark();
    // One log line per seat until VoteReset clears the set; the check runs for each seat in every
    // pass and recount.
    if (badWeightLogged_.insert(id).second)
      Log("seat " + seats.FieldByName("SeatNumber").toString().toStdString() + " has the vote weight '" +
          raw.toString().toStdString() + "'; the seat does not take part in the vote");
    return false;
  }
  return weight != 0.0;
}

void ConferenceController::VoteNextSeat() {
  Table& seats = *seatTable_;
  seats.Next();
  // Wraps round so that readings go on from pass to pass. An empty table stays at its end, which
  // stops the loop in VoteReading.
  if (seats.Eof()) seats.First();
}

// The outcome is stored before the state, so whoever sees idle also finds the failure. It does not
// leave the calling pass; VoteReading checks for idle after its loop.
void ConferenceController::VoteFail() {
  NoReply();
  {
    CriticalSectionGuard guard(voteTallyLock_);
    tally_.Outcome = VOTE_OUTCOME_FAILED;
  }
  voteState_ = VOTE_STATE_IDLE;
}

void ConferenceController::VotePass() {
  if (!tablesOpen_ || !seatTable_) return;
  Table& seats = *seatTable_;
  // Takes the reread request once. The cursor returns to its seat so the round goes on where it
  // was, or starts at the first seat if that row is gone.
  if (seatReread_.exchange(false)) {
    const Bookmark at = seats.GetBookmark();
    seats.Refresh();
    if (at == kNoBookmark || !seats.GotoBookmark(at)) seats.First();
  }
  switch (voteState_.load()) {
    // VoteReset moves the state to sending, so the first seat can be served in the same pass. The
    // state is looked at again because the main thread may have changed it during the reset.
    case VOTE_STATE_RESET: VoteReset(); [[fallthrough]];
    case VOTE_STATE_SENDING:
      if (voteState_.load() == VOTE_STATE_SENDING) VoteSending();
      break;
    case VOTE_STATE_START_READING:
      voteState_ = VOTE_STATE_READING;
      seats.First();
      [[fallthrough]];
    case VOTE_STATE_READING:
      if (voteState_.load() == VOTE_STATE_READING) VoteReading();
      break;
    case VOTE_STATE_LEAVING: VoteLeaving(); break;
    default: break;
  }
}

void ConferenceController::VoteReset() {
  // Set before the sweep rather than after it, so a state the main thread stores meanwhile is not
  // overwritten.
  voteState_ = VOTE_STATE_SENDING;
  Table& seats = *seatTable_;
  badWeightLogged_.clear();
  TableTransaction writes(*seatSession_, seats.FilePath());
  for (seats.First(); !seats.Eof(); seats.Next()) {
    // A read-error or final-read mark left from an earlier vote would keep VoteReading from asking
    // the unit. VoteResult itself is left as it was.
    WriteSeat(seats, {{"VoteResultReadError", 0},
                      {"VoteResultFinalReadDone", 0},
                      {"VoteResultManuallyEntered", 0},
                      {"VotingUnitIsInVoteMode", 0}});
  }
  writes.Commit();
  seats.First();
  voteUnitsSent_ = 0;
  CriticalSectionGuard guard(voteTallyLock_);
  tally_.ReadingsDone = 0;
}

void ConferenceController::VoteSending() {
  Table& seats = *seatTable_;
  // Stays 0 when the status is missing or too short, and then the test below ends the pass without
  // sending to a unit.
  std::uint16_t first = 0;
  if (Exchange(0, {CU_CMD_QUEUE_STATUS}, reply_, CU_CMD_QUEUE_STATUS) && reply_.Length >= 4) {
    // Both words come high byte first: 0x01 0x2C is 300.
    first = static_cast<std::uint16_t>(reply_.Data[0] << 8 | reply_.Data[1]);
    queueSecond_ = static_cast<std::uint16_t>(reply_.Data[2] << 8 | reply_.Data[3]);
  }
  // Goes on only while the first word is above half the second: with 40 as the second, 20 waits
  // and 21 sends. At most one seat is handled per pass.
  if (first <= queueSecond_ / 2) return;
  if (seats.Eof() || seats.GetBookmark() == kNoBookmark) seats.First();
  bool present = false;
  if (!seats.Eof() && VoteSeatIsVoter(present) && present) {
    const auto unit = static_cast<std::uint32_t>(seats.FieldByName("DelegateUnitID").toLongLong());
    // The mode is sent one higher than it is stored, since 0 is the value VoteLeaving sends to end
    // vote mode.
    if (!SendCommand(unit, {CU_CMD_SET_VOTE_MODE, static_cast<std::uint8_t>(voteMode_.load() + 1)})) {
      Log("unit " + std::to_string(unit) + " did not acknowledge vote mode");
      VoteFail();
      return;
    }
    ++voteUnitsSent_;
    {
      CriticalSectionGuard guard(voteTallyLock_);
      tally_.ReadingsDone = voteUnitsSent_;
    }
    Post(EngineNotice::VoteModeProgress, voteUnitsSent_);
  }
  seats.Next();
  if (seats.Eof() || voteStop_.load()) {
    if (voteSinglePass_.load()) {
      {
        CriticalSectionGuard guard(voteTallyLock_);
        tally_.Outcome = VOTE_OUTCOME_DONE;
      }
      voteState_ = VOTE_STATE_IDLE;
    } else {
      // Without single pass the transfer goes round the seats again, with its count restarted,
      // until the main thread stops it or changes the state.
      voteUnitsSent_ = 0;
    }
    seats.First();
  }
}

void ConferenceController::VoteReading() {
  Table& seats = *seatTable_;
  if (seats.Eof() || seats.GetBookmark() == kNoBookmark) seats.First();
  std::int32_t secondsLeft = 0;
  bool finalPhase = false;
  {
    CriticalSectionGuard guard(voteTallyLock_);
    secondsLeft = tally_.SecondsLeft;
  }
  // The timer commands go out only when the state changes, not with every pass. If one is not
  // acknowledged the vote fails.
  if (secondsLeft < 1 && voteTimerOn_) {
    if (!SendCommand(0, {CU_CMD_VOTE_TIMER_OFF})) return VoteFail();
    voteTimerOn_ = false;
  } else if (secondsLeft >= 1 && !voteTimerOn_) {
    if (!SendCommand(0, {CU_CMD_VOTE_TIMER_ON})) return VoteFail();
    voteTimerOn_ = true;
  }
  {
    CriticalSectionGuard guard(voteTallyLock_);
    if (tally_.SecondsLeft == 0 && !tally_.FinalPhase) {
      // The sweep restarts at the first seat once, when the time has run out. From then on each
      // good reading marks its seat as finally read, and marked seats are not asked again.
      seats.First();
      tally_.FinalPhase = 1;
    }
    finalPhase = tally_.FinalPhase != 0;
  }
  const std::int32_t progressSeat = seats.FieldByName("SeatNumber").toInt();
  const std::int32_t treatment = noCastTreatment_.load();
  // One commit for the pass's writes instead of one per seat.
  TableTransaction writes(*seatSession_, seats.FilePath());
  for (int i = 0; i < kSeatsPerPass && !seats.Eof(); ++i) {
    bool present = false;
    const bool voter = VoteSeatIsVoter(present);
    if (voter && present && seats.FieldByName("VoteResultReadError").toInt() == 0 &&
        seats.FieldByName("VoteResultFinalReadDone").toInt() == 0) {
      const auto unit = static_cast<std::uint32_t>(seats.FieldByName("DelegateUnitID").toLongLong());
      if (seats.FieldByName("VotingSendVoteMode").toInt() == 1) {
        seats.Edit();
        seats.SetFieldValue("VotingSendVoteMode", 0);
        seats.Post();
        if (!SendCommand(unit, {CU_CMD_SET_VOTE_MODE, static_cast<std::uint8_t>(voteMode_.load() + 1)})) {
          VoteFail();
        } else if (!SendCommand(unit, {CU_CMD_VOTE_TIMER_ON})) {
          VoteFail();
          break;
        }
      }
      // No answer, an answer from another unit and a value out of range all leave this as it is,
      // and so end in the bad-reading branch.
      std::uint8_t r = kNoAnswer;
      if (Exchange(unit, {CU_CMD_READ_VOTE}, reply_, CU_CMD_READ_VOTE)) {
        if (reply_.Address != unit) {
          Log("a vote reading for unit " + std::to_string(reply_.Address) + " came while unit " + std::to_string(unit) +
              " was asked; taken as a bad reading");
          link_.ClearReplyQueue();
        } else if (reply_.Length < 1 || reply_.Data[0] > VOTE_RESULT_ABSENT) {
          Log("unit " + std::to_string(unit) + " gave the vote value " +
              (reply_.Length < 1 ? std::string("(none)") : std::to_string(reply_.Data[0])) +
              "; taken as a bad reading");
        } else {
          r = reply_.Data[0];
        }
      }
      if (r == kNoAnswer) {
        // The read-error mark takes the seat out of the readings in later passes until the mark is
        // cleared. Until then, or until a result is entered by hand, it counts as a bad reading
        // and holds the vote open.
        WriteSeat(seats, {{"VoteResult", VOTE_RESULT_NONE},
                          {"VoteResultString", QString::fromStdString(VoteWord(VOTE_RESULT_NONE, false))},
                          {"VoteResultUpdated", 1},
                          {"VoteResultReadError", 1},
                          {"VoteResultManuallyEntered", 0}});
      } else {
        // Applied before storing, so the tally sees the replaced value: 4 counts as absent, while
        // 2 counts as an abstention and as a vote cast.
        if (r == 0 && treatment == 1) r = 4;
        if (r == 0 && treatment == 2) r = 2;
        const bool changed = seats.FieldByName("VoteResult").isNull() || seats.FieldByName("VoteResult").toInt() != r;
        WriteSeat(seats, {{"VoteResultUpdated", changed ? 1 : 0},
                          {"VoteResult", r},
                          {"VoteResultString", QString::fromStdString(VoteWord(r, true))},
                          {"VoteResultReadError", 0},
                          {"VoteResultManuallyEntered", 0},
                          {"VotingUnitIsInVoteMode", 1},
                          {"VoteResultFinalReadDone",
                           finalPhase ? QVariant(1) : seats.FieldByName("VoteResultFinalReadDone")}});
      }
    } else if (voter && present && seats.FieldByName("VoteResultReadError").toInt() == 1) {
      // A result entered by hand is not read from the unit; the final sweep only marks it settled,
      // so it no longer holds up the end.
      if (finalPhase && seats.FieldByName("VoteResultManuallyEntered").toInt() == 1 &&
          seats.FieldByName("VoteResultFinalReadDone").toInt() == 0) {
        seats.Edit();
        seats.SetFieldValue("VoteResultFinalReadDone", 1);
        seats.Post();
      }
    } else if (voter && !present && seats.FieldByName("VoteResult").toInt() != VOTE_RESULT_ABSENT) {
      seats.Edit();
      seats.SetFieldValue("VoteResult", VOTE_RESULT_ABSENT);
      seats.SetFieldValue("VoteResultString", QString::fromStdString(VoteWord(VOTE_RESULT_ABSENT, false)));
      seats.Post();
    }
    // The vote may have ended inside this turn, by a failed command or from the main thread.
    if (voteState_.load() == VOTE_STATE_IDLE) break;
    VoteNextSeat();
  }
  writes.Commit();
  VoteRecount();
  std::int32_t outcome = 0, bad = 0;
  float total = 0;
  {
    CriticalSectionGuard guard(voteTallyLock_);
    outcome = tally_.Outcome;
    bad = tally_.BadReadings;
    total = tally_.TotalWeightRead;
    finalPhase = tally_.FinalPhase != 0;
  }
  // A total of 12 gives true, 12.5 false. It tests the sum, not the single weights.
  WeightsAreWhole = std::floor(total) == total;
  if (voteState_.load() == VOTE_STATE_IDLE) return;  // a failed command ended the vote
  // The vote ends only once every present voter has been read after the
  // timer stopped (or settled by hand) and no bad reading is left.
  if ((finalPhase && bad == 0 && votePendingFinal_ == 0) || outcome == VOTE_OUTCOME_CANCELLED) {
    {
      CriticalSectionGuard guard(voteTallyLock_);
      // A cancelled vote may still have time left; zero stops VoteTimerTick from counting on. The
      // outcome is changed only from none, so a cancellation stays visible.
      tally_.SecondsLeft = 0;
      if (tally_.Outcome == VOTE_OUTCOME_NONE) tally_.Outcome = VOTE_OUTCOME_DONE;
    }
    voteState_ = VOTE_STATE_IDLE;
    if (outcome == VOTE_OUTCOME_NONE) {
      Post(EngineNotice::VoteFinished);
      Post(EngineNotice::VoteProgress, progressSeat, 0);
    }
  }
  if (VoteProgressWanted.load() && voteState_.load() != VOTE_STATE_IDLE) {
    // Each request brings one notice; the window has to set the flag again for the next.
    VoteProgressWanted = false;
    Post(EngineNotice::VoteProgress, progressSeat, 0);
  }
}

// Counts from the table into a local tally, so readers never see half a count. It moves the shared
// cursor and must put it back, or the next pass would lose its place in the round.
void ConferenceController::VoteRecount() {
  Table& seats = *seatTable_;
  const Bookmark at = seats.GetBookmark();
  VoteTally t;
  std::int32_t pendingFinal = 0;
  for (seats.First(); !seats.Eof(); seats.Next()) {
    bool present = false;
    if (!VoteSeatIsVoter(present)) continue;
    const float weight = seats.FieldByName("VoteWeight").toFloat();
    ++t.EligibleVoters;
    if (!present) {
      ++t.Absent;
      continue;
    }
    ++t.PresentVoters;
    // Counted before the bad-reading test, so an unreadable seat is pending as well until it is
    // settled.
    if (seats.FieldByName("VoteResultFinalReadDone").toInt() != 1) ++pendingFinal;
    if (seats.FieldByName("VoteResultReadError").toInt() == 1 &&
        seats.FieldByName("VoteResultManuallyEntered").toInt() == 0) {
      ++t.BadReadings;
      continue;
    }
    ++t.ReadingsDone;
    t.TotalWeightRead += weight;
    switch (seats.FieldByName("VoteResult").toInt()) {
      case 1:
        ++t.NoCount;
        t.NoWeight += weight;
        ++t.VotesCast;
        break;
      case 2:
        ++t.AbstainCount;
        t.AbstainWeight += weight;
        ++t.VotesCast;
        break;
      case 3:
        ++t.YesCount;
        t.YesWeight += weight;
        ++t.VotesCast;
        break;
      // A present seat with this result still counts among the present voters and the readings
      // done, but not among the votes cast.
      case 4: ++t.Absent; break;
      default: ++t.NotVoted; break;
    }
  }
  if (at == kNoBookmark || !seats.GotoBookmark(at)) seats.First();
  votePendingFinal_ = pendingFinal;
  CriticalSectionGuard guard(voteTallyLock_);
  // These four belong to the timer and the verbs, which may have changed them during the count.
  // They are taken over under the same lock that stores the tally, so no change is lost.
  t.FinalPhase = tally_.FinalPhase;
  t.SecondsLeft = tally_.SecondsLeft;
  t.VoteTime = tally_.VoteTime;
  t.Outcome = tally_.Outcome;
  tally_ = t;
}

void ConferenceController::VoteLeaving() {
  // Without an acknowledgement the state stays at leaving, so the next pass sends the command
  // again.
  if (SendCommand(0, {CU_CMD_SET_VOTE_MODE, 0x00}))
    voteState_ = VOTE_STATE_IDLE;
  else
    NoReply();
}

}  // namespace vandrel
