#include "engine/VoteMachine.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

#include "engine/ConferenceExchange.h"
#include "engine/ConferenceHost.h"
#include "engine/ConferenceSettings.h"
#include "engine/VoteResultTexts.h"
#include "engine/VoteSeatStep.h"
#include "engine/WholeVoteWeights.h"
#include "engine/WorkTables.h"
#include "platform/os/KillPoint.h"
#include "platform/os/MainThread.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

using namespace std::chrono_literals;

namespace {

constexpr int kSeatsPerPass = 5;
constexpr std::uint8_t kNoAnswer = 5;

}  // namespace

// ---------------------------------------------------------------------------
// Main-thread operations

VoteMachine::VoteMachine(ConferenceExchange& exchange, WorkTables& tables, const ConferenceSettings& settings,
                         std::function<bool()> engineRuns, std::function<bool()> engineEnded)
    : exchange_(exchange),
      tables_(tables),
      settings_(settings),
      engineRuns_(std::move(engineRuns)),
      engineEnded_(std::move(engineEnded)) {}

bool VoteMachine::VoteModeActive() const { return exchange_.Status().VoteModeActive(); }

bool VoteMachine::TakesVerbs() const { return VoteModeActive() && !engineEnded_(); }

bool VoteMachine::MoveTo(std::int32_t state) {
  state_ = state;
  if (!engineEnded_()) return true;
  // The engine's last word (EngineStops) may have read the state before this
  // store: the state goes back, unless that word has ended it already.
  state_.compare_exchange_strong(state, VOTE_STATE_IDLE);
  return false;
}

void VoteMachine::Reset() {
  state_ = VOTE_STATE_IDLE;
  CriticalSectionGuard guard(tallyLock_);
  tally_.Outcome = VOTE_OUTCOME_NONE;
}

bool VoteMachine::EnterVoteMode(bool singlePass) {
  if (!TakesVerbs()) return false;
  singlePass_ = singlePass;
  stop_ = false;
  {
    CriticalSectionGuard guard(tallyLock_);
    tally_.Outcome = VOTE_OUTCOME_NONE;
    failureCause_.clear();
  }
  return MoveTo(VOTE_STATE_RESET);
}

bool VoteMachine::StopVoteModeTransfer(std::chrono::milliseconds bound) {
  if (!TakesVerbs() || state_.load() != VOTE_STATE_SENDING) return false;
  singlePass_ = true;
  stop_ = true;
  // The main thread keeps processing events meanwhile; an engine that stops
  // running ends the wait.
  WaitProcessingEvents([this] { return state_.load() == VOTE_STATE_IDLE || !engineRuns_(); }, nullptr, bound);
  if (state_.load() != VOTE_STATE_IDLE) {
    exchange_.Log("the vote-mode transfer did not stop in time");
    return false;
  }
  return true;
}

bool VoteMachine::StartVoting() {
  if (!TakesVerbs()) return false;
  tenths_ = 0;
  {
    CriticalSectionGuard guard(tallyLock_);
    tally_.VoteTime = tally_.SecondsLeft = settings_.DelegateVoteTime();
    tally_.Outcome = VOTE_OUTCOME_NONE;
    tally_.BadReadings = 0;
    tally_.FinalPhase = 0;
    failureCause_.clear();
    // The list belongs to the wait for Vote; the readings put the units
    // still outside vote mode into it.
    seatsWithoutVoteMode_.clear();
  }
  timerOn_ = false;
  return MoveTo(VOTE_STATE_START_READING);
}

bool VoteMachine::StopVoteTimer() {
  if (!TakesVerbs()) return false;
  CriticalSectionGuard guard(tallyLock_);
  tally_.Outcome = VOTE_OUTCOME_NONE;
  tally_.SecondsLeft = 0;
  return true;
}

bool VoteMachine::LeaveVoteMode() {
  if (!TakesVerbs()) return false;
  {
    CriticalSectionGuard guard(tallyLock_);
    tally_.Outcome = VOTE_OUTCOME_NONE;
  }
  return MoveTo(VOTE_STATE_LEAVING);
}

bool VoteMachine::Cancel(std::chrono::milliseconds bound) {
  if (!VoteModeActive() || state_.load() == VOTE_STATE_IDLE) return false;
  {
    CriticalSectionGuard guard(tallyLock_);
    tally_.Outcome = VOTE_OUTCOME_CANCELLED;
  }
  // An engine that does not run cannot reach idle by itself: the vote ends here.
  if (!engineRuns_()) {
    state_ = VOTE_STATE_IDLE;
    return true;
  }
  const bool done =
      WaitProcessingEvents([this] { return state_.load() == VOTE_STATE_IDLE; }, nullptr, bound) == WaitResult::Done;
  if (!done) exchange_.Log("the vote did not stop in time after its cancellation");
  return done;
}

void VoteMachine::GetTally(VoteTally& out) {
  CriticalSectionGuard guard(tallyLock_);
  out = tally_;
}

std::vector<std::int32_t> VoteMachine::SeatsWithoutVoteMode() {
  CriticalSectionGuard guard(tallyLock_);
  return seatsWithoutVoteMode_;
}

std::string VoteMachine::FailureCause() {
  CriticalSectionGuard guard(tallyLock_);
  return failureCause_;
}

bool VoteMachine::ClearDrawnMarks(const std::vector<DrawnVoteMark>& marks) {
  if (!TakesVerbs()) return false;
  CriticalSectionGuard guard(marksLock_);
  for (const DrawnVoteMark& mark : marks) pendingMarks_[mark.SeatNumber] = mark;
  return true;
}

void VoteMachine::SetClosedVoteText(const std::string& text) {
  CriticalSectionGuard guard(closedTextLock_);
  closedVoteText_ = text;
}

// The vote time on the engine's 100 ms timer. The time-left notice is
// coalesced: while one waits in the call queue no other is queued, and a full
// queue skips it, so the main thread's timer never waits on its own queue.
void VoteMachine::Tick() {
  if (const std::int32_t t = tenths_.load(); t != 0) {
    tenths_ = t - 1;
    return;
  }
  {
    CriticalSectionGuard guard(tallyLock_);
    if (tally_.SecondsLeft <= 0) return;
    --tally_.SecondsLeft;
  }
  tenths_ = 9;
  PostTimeLeft();
}

// A vote pass's one transaction on the seat table, begun at the pass's first
// write. The pass asks its units before it writes anything, and a unit
// without contact costs a second's time-out: no exchange on the line comes
// while the pass holds the table's write lock, so the operator's writes (a
// hand entry, Try again, a presence change, the attendance and battery
// readers) never wait for a unit. Once the lock is held, the seats' cursor
// takes in what was committed since it read the rows, so the pass writes over
// the rows as they are.
class VoteMachine::PassWrites {
 public:
  PassWrites(TableSession& session, Table& seats) : session_(session), seats_(seats) {}
  bool Begun() const { return transaction_.has_value(); }
  void Begin() {
    if (transaction_) return;
    transaction_.emplace(session_, seats_.FilePath());
    seats_.RefreshChanges();
  }
  void Commit() {
    if (transaction_) transaction_->Commit();
  }

 private:
  TableSession& session_;
  Table& seats_;
  std::optional<TableTransaction> transaction_;
};

// A seat a reading pass visited: its row, the fields of it the pass decided
// on as the pass read them before asking the unit, the step and the unit's
// answer.
struct VoteMachine::SeatVisit {
  Bookmark row = kNoBookmark;
  std::vector<QVariant> decidedOn;
  VoteSeatStep step;
  bool sentVoteMode = false;  // the reading was tried again by hand: vote mode went first
  bool ready = false;         // the unit had or took vote mode
  bool tookVoteMode = false;  // ... took it at this visit
  std::uint8_t reading = kNoAnswer;
  std::uint32_t unit = 0;
  bool earlierAnswer = false;  // its cast was taken for a bad reading as one that may be an earlier vote's
};

// A count of the seat rows as the cursor holds them, told (TakeCount) once
// the rows it counted are on the disk.
struct VoteMachine::SeatCount {
  VoteTally tally;
  bool weightsAreWhole = true;
  std::int32_t pendingFinal = 0;
  std::int32_t readingsDue = 0;
};

namespace {

// The fields of a seat's row that a pass's step for the seat rests on. The
// operator's windows write some of them while the pass asks the units (a
// hand entry, Try again, a presence change): a row that no longer holds what
// the pass read keeps the operator's write, and its next visit decides it.
constexpr const char* kDecisionFields[] = {"IsPresent",
                                           "DoesVote",
                                           "VoteWeight",
                                           "DelegateUnitID",
                                           "VoteResult",
                                           "VoteResultReadError",
                                           "VoteResultManuallyEntered",
                                           "VoteResultFinalReadDone",
                                           "VotingSendVoteMode"};

bool SameValue(const QVariant& a, const QVariant& b) {
  return a.isNull() == b.isNull() && a.toString() == b.toString();
}

std::vector<QVariant> DecisionFields(const Table& seats) {
  std::vector<QVariant> values;
  for (const char* name : kDecisionFields) values.push_back(seats.FieldByName(name));
  return values;
}

bool RowHoldsDecision(const Table& seats, const std::vector<QVariant>& decidedOn) {
  for (std::size_t i = 0; i < std::size(kDecisionFields); ++i)
    if (!SameValue(seats.FieldByName(kDecisionFields[i]), decidedOn[i])) return false;
  return true;
}

// Runs work on the session's connection to the file, given back however the
// work ends.
template <class Work>
void WithConnection(TableSession& session, const std::filesystem::path& file, Work work) {
  TableConnection& connection = session.Acquire(file);
  struct Release {
    TableSession& session;
    TableConnection& connection;
    ~Release() { session.Release(connection); }
  } release{session, connection};
  work(connection);
}

bool RowHolds(const Table& seats, const VoteMachine::SeatValues& values) {
  for (const auto& [name, value] : values)
    if (!SameValue(seats.FieldByName(name), value)) return false;
  return true;
}

// Writes a seat's fields; a row that already holds the values is not
// written again, which keeps the readings off the disk while nothing changes.
void WriteSeat(Table& seats, const VoteMachine::SeatValues& values) {
  if (RowHolds(seats, values)) return;
  seats.Edit();
  for (const auto& [name, value] : values) seats.SetFieldValue(name, value);
  seats.Post();
}

void DeliverTimeLeft(void* object, std::int32_t arg1, std::int32_t arg2) {
  auto* target = static_cast<VoteMachine::TimeLeftTarget*>(object);
  target->pending->store(false);
  target->host->HandleEngineNotice(EngineNotice::VoteTimeLeft, arg1, arg2);
}

}  // namespace

void VoteMachine::PostTimeLeft() {
  if (timeLeftPending_.exchange(true)) return;
  timeLeftTarget_ = {&exchange_.Host(), &timeLeftPending_};
  if (!exchange_.Calls().QueueUICall(0, 0, &DeliverTimeLeft, &timeLeftTarget_)) timeLeftPending_ = false;
}

// ---------------------------------------------------------------------------
// The engine thread's machine

std::string VoteMachine::VoteWord(std::int32_t result, bool read) {
  if (read && settings_.VoteType() == 1) {
    CriticalSectionGuard guard(closedTextLock_);
    return closedVoteText_;
  }
  return GetVoteResultText(result, false).toStdString();
}

// A voter has DoesVote 1 and a weight that is a number other than 0. A weight
// that is negative or not a number is refused: the seat takes no part.
bool VoteMachine::SeatIsVoter(bool& present) {
  Table& seats = tables_.Seats();
  present = seats.FieldByName("IsPresent").toInt() == 1;
  if (seats.FieldByName("DoesVote").toInt() != 1) return false;
  const QVariant raw = seats.FieldByName("VoteWeight");
  bool ok = false;
  const double weight = raw.isNull() ? 0.0 : raw.toDouble(&ok);
  if (!raw.isNull() && (!ok || !std::isfinite(weight) || weight < 0)) {
    const std::int64_t id = seats.GetBookmark();
    if (badWeightLogged_.insert(id).second)
      exchange_.Log("seat " + seats.FieldByName("SeatNumber").toString().toStdString() + " has the vote weight '" +
                    raw.toString().toStdString() + "'; the seat does not take part in the vote");
    return false;
  }
  return weight != 0.0;
}

VoteSeatRow VoteMachine::SeatRow(bool voter, bool present) {
  Table& seats = tables_.Seats();
  VoteSeatRow row;
  row.Voter = voter;
  row.Present = present;
  row.VoteResult = seats.FieldByName("VoteResult").toInt();
  row.ReadError = seats.FieldByName("VoteResultReadError").toInt();
  row.ManuallyEntered = seats.FieldByName("VoteResultManuallyEntered").toInt();
  row.FinalReadDone = seats.FieldByName("VoteResultFinalReadDone").toInt();
  const std::int32_t seat = seats.FieldByName("SeatNumber").toInt();
  row.AskedAgainInFinalSweep = askedAgainInFinalSweep_.count(seat) != 0;
  row.AwaitingCast = awaitingCast_.count(seat) != 0;
  return row;
}

std::uint8_t VoteMachine::AskVote(std::uint32_t unit, bool& answered) {
  answered = exchange_.Exchange(unit, {CU_CMD_READ_VOTE}, reply_, CU_CMD_READ_VOTE);
  NoteContact(unit);
  if (!answered) return kNoAnswer;
  if (reply_.Address != unit) {
    exchange_.Log("a vote reading for unit " + std::to_string(reply_.Address) + " came while unit " +
                  std::to_string(unit) + " was asked; taken as a bad reading");
    exchange_.Link().ClearReplyQueue();
    return kNoAnswer;
  }
  if (reply_.Length < 1 || reply_.Data[0] > VOTE_RESULT_ABSENT) {
    exchange_.Log("unit " + std::to_string(unit) + " gave the vote value " +
                  (reply_.Length < 1 ? std::string("(none)") : std::to_string(reply_.Data[0])) +
                  "; taken as a bad reading");
    return kNoAnswer;
  }
  return reply_.Data[0];
}

bool VoteMachine::SendToUnit(std::uint32_t unit, std::initializer_list<std::uint8_t> frame) {
  const bool taken = exchange_.SendCommand(unit, frame);
  NoteContact(unit);
  return taken;
}

void VoteMachine::NoteContact(std::uint32_t unit) {
  if (!inTime_) return;
  // A spoiled reply, or an acknowledge that was not one, came from the unit
  // all the same: it was in contact.
  contactInTime_[unit] |= exchange_.LastExchangeHeard();
}

void VoteMachine::AwaitCastOfUnitSilentThroughTheTime(std::uint32_t unit, std::int32_t seat) {
  const auto reached = contactInTime_.find(unit);
  if (reached == contactInTime_.end()) return;
  const bool silent = !reached->second;
  // Decided once: a hand entry or the delegate's leaving ends the wait for
  // good, as for a unit given vote mode after the time.
  contactInTime_.erase(reached);
  if (!silent || !awaitingCast_.insert(seat).second) return;
  exchange_.Log("unit " + std::to_string(unit) + " at seat " + std::to_string(seat) +
                " had no contact through the vote's time (it answered none of the exchanges the passes had with it "
                "then); its \"no vote\" is a bad reading until its delegate votes");
}

bool VoteMachine::MayBeAnEarlierAnswer(std::int32_t seat, std::uint32_t unit, std::uint8_t reading) {
  VoteModeEndRecord& ends = exchange_.VoteModeEnds();
  const VoteModeEndRecord::Missed missed = ends.MayHaveMissed(unit);
  if (missed == VoteModeEndRecord::Missed::No) return false;
  if (reading == VOTE_RESULT_NONE) {
    // It holds no answer: whatever it holds from now on was pressed in this vote.
    ends.Settled(unit);
    return false;
  }
  if (earlierAnswerNamed_.insert(unit).second)
    exchange_.Log("unit " + std::to_string(unit) + " at seat " + std::to_string(seat) +
                  " may not have heard the end of vote mode (" + MissedEndReason(missed) +
                  ") and may hold an answer of an earlier vote; its answer is a bad reading until the operator "
                  "settles it (Try again, a hand entry or \"No result\")");
  return true;
}

std::uint8_t VoteMachine::ReadingOfThisVote(std::int32_t seat, std::uint32_t unit, std::uint8_t reading,
                                            bool& earlierAnswer) {
  earlierAnswer = false;
  if (reading == kNoAnswer) return reading;
  if (MayBeAnEarlierAnswer(seat, unit, reading)) {
    earlierAnswer = true;
    return kNoAnswer;
  }
  if (awaitingCast_.count(seat) == 0) return reading;
  // A cast stands, also one read at the visit that gave vote mode: the unit
  // held it. Its "no vote" says only that the delegate had no time yet.
  if (reading != VOTE_RESULT_NONE) {
    awaitingCast_.erase(seat);
    return reading;
  }
  return kNoAnswer;
}

bool VoteMachine::ReadingsRemain() const {
  const std::int32_t state = state_.load();
  return state == VOTE_STATE_START_READING || (state == VOTE_STATE_READING && readingsDue_ > 0 && !lineSilent_);
}

void VoteMachine::NextSeat() {
  Table& seats = tables_.Seats();
  seats.Next();
  if (seats.Eof()) seats.First();
}

void VoteMachine::Fail(const std::string& cause) {
  const std::int32_t state = state_.exchange(VOTE_STATE_IDLE);
  if (state == VOTE_STATE_IDLE) return;
  exchange_.Log("the vote machine failed: " + cause);
  {
    CriticalSectionGuard guard(tallyLock_);
    tally_.Outcome = VOTE_OUTCOME_FAILED;
    tally_.SecondsLeft = 0;
    failureCause_ = cause;
  }
  // A vote's end is told as a done vote's is, and a transfer's with the same
  // notice: the window reads the outcome, and a window waiting for the
  // transfer's first pass would wait for good.
  exchange_.Post(EngineNotice::VoteFinished);
  if (state == VOTE_STATE_START_READING || state == VOTE_STATE_READING)
    exchange_.Post(EngineNotice::VoteProgress, 0, 0);
}

void VoteMachine::EngineStops(const std::string& cause) {
  const std::int32_t state = state_.load();
  if (state != VOTE_STATE_IDLE && state != VOTE_STATE_LEAVING) Fail(cause);
}

bool VoteMachine::HasPendingMarks() {
  CriticalSectionGuard guard(marksLock_);
  return !pendingMarks_.empty();
}

void VoteMachine::ClearPendingMarks() {
  std::map<std::int32_t, DrawnVoteMark> marks;
  {
    CriticalSectionGuard guard(marksLock_);
    marks.swap(pendingMarks_);
  }
  if (marks.empty()) return;
  Table& seats = tables_.Seats();
  try {
    WithConnection(tables_.SeatSession(), seats.FilePath(), [&](TableConnection& connection) {
      // The same test the display's own clearing makes: the mark is still set
      // and the result, the reading's validity and the presence are as drawn.
      const std::string sql =
          "UPDATE " + connection.QualifiedName() +
          " SET VoteResultUpdated = 0 WHERE SeatNumber = ? AND COALESCE(VoteResultUpdated, 0) <> 0"
          " AND COALESCE(VoteResult, 0) = ?"
          " AND (COALESCE(VoteResultReadError, 0) <> 1 OR COALESCE(VoteResultManuallyEntered, 0) <> 0) = ?"
          " AND (COALESCE(IsPresent, 0) = 1) = ?";
      for (const auto& [seat, mark] : marks)
        connection.Exec(sql, {QVariant(seat), QVariant(mark.VoteResult), QVariant(mark.ReadingValid ? 1 : 0),
                              QVariant(mark.IsPresent ? 1 : 0)});
    });
  } catch (const DatabaseError& e) {
    // The marks stay: the display draws those rows once more.
    exchange_.Log(std::string("the drawn vote results' marks were not cleared: ") + e.what());
  }
  const Bookmark at = seats.GetBookmark();
  seats.Refresh();
  if (at == kNoBookmark || !seats.GotoBookmark(at)) seats.First();
}

void VoteMachine::Pass() {
  if (!tables_.Open()) return;
  Table& seats = tables_.Seats();
  if (passUncommitted_) TakeBackRefusedPass();
  // Outside the readings (which clear them with their own writes) the marks
  // the display drew are cleared in a commit of their own.
  if (const std::int32_t state = state_.load();
      state != VOTE_STATE_START_READING && state != VOTE_STATE_READING && HasPendingMarks()) {
    TableTransaction writes(tables_.SeatSession(), seats.FilePath());
    ClearPendingMarks();
    writes.Commit();
  }
  tables_.ReadSeatChanges();
  if (const std::int32_t state = state_.load(); state == VOTE_STATE_START_READING)
    WaitForDisk(false);
  else if (state != VOTE_STATE_READING)
    WaitForDisk(true);
  switch (state_.load()) {
    case VOTE_STATE_RESET: ResetSeats(); [[fallthrough]];
    case VOTE_STATE_SENDING:
      if (state_.load() == VOTE_STATE_SENDING) Sending();
      break;
    case VOTE_STATE_START_READING:
      state_ = VOTE_STATE_READING;
      seats.First();
      unitsNamed_.clear();
      timerDue_.clear();
      awaitingCast_.clear();
      timerRefused_ = false;
      presenceHeld_ = false;
      contactInTime_.clear();
      earlierAnswerNamed_.clear();
      earlierAnswerHeld_.clear();
      heldThisPass_.clear();
      [[fallthrough]];
    case VOTE_STATE_READING:
      if (state_.load() == VOTE_STATE_READING) Reading();
      break;
    case VOTE_STATE_LEAVING: Leaving(); break;
    default: break;
  }
}

void VoteMachine::TakeBackRefusedPass() {
  for (const std::int32_t seat : askedThisPass_) askedAgainInFinalSweep_.erase(seat);
  askedThisPass_.clear();
  heldThisPass_.clear();
  Table& seats = tables_.Seats();
  // A row whose write the table refused is still being edited.
  seats.Cancel();
  const Bookmark at = seats.GetBookmark();
  seats.Refresh();
  if (at == kNoBookmark || !seats.GotoBookmark(at)) seats.First();
  passUncommitted_ = false;
}

void VoteMachine::WaitForDisk(bool wait) {
  if (wait == !diskWaitOff_) return;  // already so
  Table& seats = tables_.Seats();
  try {
    WithConnection(tables_.SeatSession(), seats.FilePath(),
                   [&](TableConnection& connection) { connection.SetWaitForDisk(wait); });
    diskWaitOff_ = !wait;
  } catch (const DatabaseError& e) {
    if (!wait) {
      exchange_.Log(std::string("the vote's readings wait for the disk: ") + e.what());
      return;
    }
    // The readings were committed without waiting for the disk: a flush that
    // fails leaves them perhaps nowhere but in memory, which the operator must
    // know at once. The vote's result, already taken, stands.
    exchange_.TableWriteFailed(std::string("The vote's readings may not be on the disk: ") + e.what());
  }
}

void VoteMachine::ResetSeats() {
  // A vote after a reset reads only the answers given in it: every unit
  // leaves vote mode first, as leaving vote mode takes it out (the units
  // whose delegates the transfer passes over included). A unit that may not
  // have heard that end gives no cast that counts without the operator
  // (MayBeAnEarlierAnswer).
  if (unitsMayHoldAnswers_ && !EveryUnitLeaves()) return;
  Table& seats = tables_.Seats();
  badWeightLogged_.clear();
  awaitingCast_.clear();
  contactInTime_.clear();
  earlierAnswerHeld_.clear();
  askedAgainInFinalSweep_.clear();
  // Until the commit has taken them the cursor holds rows the disk may yet
  // refuse: the reset tried again must not take them for written (a seat left
  // final by the last vote would never be read), so a refused reset is taken
  // back as a refused pass is.
  passUncommitted_ = true;
  TableTransaction writes(tables_.SeatSession(), seats.FilePath());
  for (seats.First(); !seats.Eof(); seats.Next()) {
    WriteSeat(seats, {{"VoteResultReadError", 0},
                      {"VoteResultFinalReadDone", 0},
                      {"VoteResultManuallyEntered", 0},
                      {"VotingUnitIsInVoteMode", 0}});
  }
  writes.Commit();
  passUncommitted_ = false;
  seats.First();
  unitsSent_ = 0;
  firstPassDue_ = true;
  unitsInVoteMode_.clear();
  unitsNamed_.clear();
  {
    CriticalSectionGuard guard(tallyLock_);
    tally_.ReadingsDone = 0;
    seatsWithoutVoteMode_.clear();
  }
  // Only a reset that reached the table sends vote mode: one the disk refused
  // is tried again by the next pass (unless the vote was given up meanwhile).
  std::int32_t reset = VOTE_STATE_RESET;
  state_.compare_exchange_strong(reset, VOTE_STATE_SENDING);
}

void VoteMachine::Sending() {
  Table& seats = tables_.Seats();
  // The transfer's rounds before Vote tell nothing of the vote's time.
  inTime_ = false;
  std::uint16_t first = 0;
  if (exchange_.Exchange(0, {CU_CMD_QUEUE_STATUS}, reply_, CU_CMD_QUEUE_STATUS) && reply_.Length >= 4) {
    first = static_cast<std::uint16_t>(reply_.Data[0] << 8 | reply_.Data[1]);
    queueSecond_ = static_cast<std::uint16_t>(reply_.Data[2] << 8 | reply_.Data[3]);
  }
  if (first <= queueSecond_ / 2) return;
  if (seats.Eof() || seats.GetBookmark() == kNoBookmark) seats.First();
  bool present = false;
  if (!seats.Eof() && SeatIsVoter(present) && present) {
    const auto unit = static_cast<std::uint32_t>(seats.FieldByName("DelegateUnitID").toLongLong());
    const std::int32_t seat = seats.FieldByName("SeatNumber").toInt();
    if (SendVoteMode(unit)) {
      ++unitsSent_;
      {
        CriticalSectionGuard guard(tallyLock_);
        tally_.ReadingsDone = unitsSent_;
      }
      exchange_.Post(EngineNotice::VoteModeProgress, unitsSent_);
      TookVoteMode(unit, seat);
    } else {
      // One unit's silence is its seat's trouble: the transfer goes on, and
      // its next round (or the unit's first reading) tries the unit again.
      exchange_.NoReply();
      if (unitsInVoteMode_.count(unit) == 0) NameWithoutVoteMode(unit, seat, "it did not acknowledge vote mode");
    }
  }
  seats.Next();
  const bool roundEnds = seats.Eof();
  if (roundEnds) {
    ListSeatsWithoutVoteMode();
    EndFirstPass();
  }
  if (roundEnds || stop_.load()) {
    if (singlePass_.load()) {
      {
        CriticalSectionGuard guard(tallyLock_);
        tally_.Outcome = VOTE_OUTCOME_DONE;
      }
      state_ = VOTE_STATE_IDLE;
    } else {
      unitsSent_ = 0;
    }
    seats.First();
  }
}

// The first pass's end is told whether or not it sent anything: the window
// waiting for it closes then, whoever came or went meanwhile.
void VoteMachine::EndFirstPass() {
  if (!firstPassDue_) return;
  firstPassDue_ = false;
  exchange_.Post(EngineNotice::VoteModeProgress, unitsSent_, 1);
}

void VoteMachine::ListSeatsWithoutVoteMode() {
  Table& seats = tables_.Seats();
  const Bookmark at = seats.GetBookmark();
  std::vector<std::int32_t> without;
  for (seats.First(); !seats.Eof(); seats.Next()) {
    bool present = false;
    if (!SeatIsVoter(present) || !present) continue;
    const auto unit = static_cast<std::uint32_t>(seats.FieldByName("DelegateUnitID").toLongLong());
    if (unitsInVoteMode_.count(unit) != 0) continue;
    const std::int32_t seat = seats.FieldByName("SeatNumber").toInt();
    without.push_back(seat);
    NameWithoutVoteMode(unit, seat, "the transfer has not reached it");
  }
  if (at == kNoBookmark || !seats.GotoBookmark(at)) seats.First();
  std::sort(without.begin(), without.end());
  bool changed = false;
  {
    CriticalSectionGuard guard(tallyLock_);
    changed = without != seatsWithoutVoteMode_;
    seatsWithoutVoteMode_ = std::move(without);
  }
  // The first pass's end tells the list with itself.
  if (changed && !firstPassDue_) exchange_.Post(EngineNotice::VoteModeProgress, unitsSent_, 2);
}

void VoteMachine::NameWithoutVoteMode(std::uint32_t unit, std::int32_t seat, const std::string& why) {
  if (!unitsNamed_.emplace(unit, false).second) return;
  exchange_.Log("unit " + std::to_string(unit) + " at seat " + std::to_string(seat) +
                " has not taken vote mode: " + why);
}

void VoteMachine::TookVoteMode(std::uint32_t unit, std::int32_t seat) {
  if (const auto named = unitsNamed_.find(unit); named != unitsNamed_.end() && !named->second) {
    named->second = true;
    exchange_.Log("unit " + std::to_string(unit) + " at seat " + std::to_string(seat) + " has taken vote mode");
  }
  if (firstPassDue_ || state_.load() != VOTE_STATE_SENDING) return;
  bool changed = false;
  {
    CriticalSectionGuard guard(tallyLock_);
    const auto listed = std::find(seatsWithoutVoteMode_.begin(), seatsWithoutVoteMode_.end(), seat);
    if (listed != seatsWithoutVoteMode_.end()) {
      seatsWithoutVoteMode_.erase(listed);
      changed = true;
    }
  }
  if (changed) exchange_.Post(EngineNotice::VoteModeProgress, unitsSent_, 2);
}

void VoteMachine::FollowVoteTimer() {
  std::int32_t secondsLeft = 0;
  {
    CriticalSectionGuard guard(tallyLock_);
    secondsLeft = tally_.SecondsLeft;
  }
  const bool on = secondsLeft >= 1;
  if (on == timerOn_) return;
  if (exchange_.SendCommand(0, {on ? CU_CMD_VOTE_TIMER_ON : CU_CMD_VOTE_TIMER_OFF})) {
    timerOn_ = on;
    timerRefused_ = false;
    return;
  }
  // The units' timer display is the central unit's; the vote's time is the
  // engine's own, so the readings go on and the next pass sends it again.
  exchange_.NoReply();
  if (!timerRefused_)
    exchange_.Log(std::string("the central unit did not acknowledge the vote timer ") + (on ? "on" : "off") +
                  "; it is sent again with the next pass");
  timerRefused_ = true;
}

bool VoteMachine::PrepareUnitForReading(std::uint32_t unit, std::int32_t seat, bool sendAgain, bool timeRuns,
                                        bool& gaveVoteMode) {
  gaveVoteMode = false;
  if (sendAgain || unitsInVoteMode_.count(unit) == 0) {
    if (!SendVoteMode(unit)) {
      // Sent again at its next visit; a dead unit costs one time-out a visit.
      unitsInVoteMode_.erase(unit);
      exchange_.NoReply();
      NameWithoutVoteMode(unit, seat, "it did not acknowledge vote mode; its seat is a bad reading");
      return false;
    }
    TookVoteMode(unit, seat);
    gaveVoteMode = true;
    // Once the time has run out the unit has no time to show: it is read at
    // once, and its seat awaits the delegate's cast.
    if (timeRuns)
      timerDue_.emplace(unit, false);
    else
      awaitingCast_.insert(seat);
  }
  const auto due = timerDue_.find(unit);
  if (!timeRuns || due == timerDue_.end()) return true;
  const bool timerTaken = SendToUnit(unit, {CU_CMD_VOTE_TIMER_ON});
  if (timerTaken) {
    timerDue_.erase(due);
  } else {
    exchange_.NoReply();
    if (!due->second)
      exchange_.Log("unit " + std::to_string(unit) + " at seat " + std::to_string(seat) +
                    " did not acknowledge its vote timer; it is sent again at its next reading");
    due->second = true;
  }
  return true;
}

void VoteMachine::Reading() {
  Table& seats = tables_.Seats();
  if (seats.Eof() || seats.GetBookmark() == kNoBookmark) seats.First();
  FollowVoteTimer();
  bool finalPhase = false, timeRuns = false;
  {
    CriticalSectionGuard guard(tallyLock_);
    if (tally_.SecondsLeft == 0 && !tally_.FinalPhase) {
      seats.First();
      tally_.FinalPhase = 1;
    }
    finalPhase = tally_.FinalPhase != 0;
    timeRuns = tally_.SecondsLeft >= 1;
  }
  inTime_ = timeRuns;
  const std::int32_t progressSeat = seats.FieldByName("SeatNumber").toInt();
  // The units are asked first, the pass's writes follow in one commit.
  int asked = 0, answered = 0;
  const std::vector<SeatVisit> visits = VisitSeats(finalPhase, timeRuns, asked, answered);
  const Bookmark next = seats.GetBookmark();
  // Until the commit has taken them, the cursor holds the pass's writes and
  // the seats hold its marks: a pass that ends on a refused write leaves them
  // for the next pass to take back (TakeBackRefusedPass).
  passUncommitted_ = true;
  PassWrites writes(tables_.SeatSession(), seats);
  const std::int32_t treatment = noCastTreatment_.load();
  for (const SeatVisit& visit : visits) {
    WriteVisit(visit, writes, finalPhase, treatment);
    // A crash here leaves some of the pass's seats written, none committed.
    VANDREL_KILL_POINT("vote.pass.seat");
  }
  if (next == kNoBookmark || !seats.GotoBookmark(next)) seats.First();
  // The marks the display drew meanwhile go in the same commit.
  if (HasPendingMarks()) {
    writes.Begin();
    ClearPendingMarks();
  }
  // In the final sweep the pass counts under its write lock, from the rows as
  // they are committed with its writes: a presence changed meanwhile (the
  // operator's write on another connection) waits for the commit, so the
  // rows the count read are the rows the vote ends with. The count is told
  // once the commit has taken them: the window never sees a count of rows
  // the disk refused.
  // A presence change read before the vote's end counts in it: while one
  // waits for the tables the vote does not end, and the main thread is
  // asked to hand it again at once (this thread, holding the seat table,
  // cannot); the pass after it has been written re-reads the rows and ends.
  const bool presenceWaits = finalPhase && PresenceChangesWait();
  std::optional<SeatCount> count;
  if (finalPhase) {
    writes.Begin();
    count = CountSeats();
    if (!presenceWaits && VoteEndsNow(*count) && MarkLeaversAbsent()) count = CountSeats();
  }
  writes.Commit();
  passUncommitted_ = false;
  askedThisPass_.clear();
  earlierAnswerHeld_.insert(heldThisPass_.begin(), heldThisPass_.end());
  heldThisPass_.clear();
  // A line that answered nothing (a link taken out of service answers at
  // once) must not turn the passes into a spin.
  lineSilent_ = asked > 0 && answered == 0;
  VANDREL_KILL_POINT("vote.pass.committed");
  TakeCount(count ? *count : CountSeats());
  std::int32_t outcome = 0, bad = 0;
  {
    CriticalSectionGuard guard(tallyLock_);
    outcome = tally_.Outcome;
    bad = tally_.BadReadings;
    finalPhase = tally_.FinalPhase != 0;
  }
  if (state_.load() == VOTE_STATE_IDLE) return;  // the vote ended meanwhile
  // The vote ends only once every present voter has been read after the
  // timer stopped (or settled by hand) and no bad reading is left.
  if ((finalPhase && bad == 0 && pendingFinal_ == 0 && !presenceWaits) || outcome == VOTE_OUTCOME_CANCELLED) {
    WaitForDisk(true);
    {
      CriticalSectionGuard guard(tallyLock_);
      tally_.SecondsLeft = 0;
      if (tally_.Outcome == VOTE_OUTCOME_NONE) tally_.Outcome = VOTE_OUTCOME_DONE;
    }
    state_ = VOTE_STATE_IDLE;
    if (outcome == VOTE_OUTCOME_NONE) {
      exchange_.Post(EngineNotice::VoteFinished);
      exchange_.Post(EngineNotice::VoteProgress, progressSeat, 0);
    }
  }
  if (progressWanted.load() && state_.load() != VOTE_STATE_IDLE) {
    progressWanted = false;
    exchange_.Post(EngineNotice::VoteProgress, progressSeat, 0);
  }
}

std::vector<VoteMachine::SeatVisit> VoteMachine::VisitSeats(bool finalPhase, bool timeRuns, int& asked, int& answered) {
  Table& seats = tables_.Seats();
  std::vector<SeatVisit> visits;
  for (int i = 0; i < kSeatsPerPass && !seats.Eof(); ++i) {
    SeatVisit visit;
    visit.row = seats.GetBookmark();
    // A table of fewer seats than a pass visits each seat once: a second
    // visit would decide on the row as the first found it, not as the
    // first's reading leaves it.
    if (std::any_of(visits.begin(), visits.end(), [&](const SeatVisit& v) { return v.row == visit.row; })) break;
    bool present = false;
    const bool voter = SeatIsVoter(present);
    // A hand entry or the delegate's leaving ends the wait for his cast.
    if (!present || seats.FieldByName("VoteResultManuallyEntered").toInt() != 0)
      awaitingCast_.erase(seats.FieldByName("SeatNumber").toInt());
    visit.decidedOn = DecisionFields(seats);
    visit.step = DecideVoteSeat(SeatRow(voter, present), finalPhase);
    if (visit.step.Action == VoteSeatAction::Read) {
      ++asked;
      if (AskSeat(visit, timeRuns)) ++answered;
    }
    visits.push_back(std::move(visit));
    if (state_.load() == VOTE_STATE_IDLE) break;
    NextSeat();
  }
  return visits;
}

bool VoteMachine::AskSeat(SeatVisit& visit, bool timeRuns) {
  Table& seats = tables_.Seats();
  const std::int32_t seat = seats.FieldByName("SeatNumber").toInt();
  // A row read unspoiled (reopened by Try again or by its delegate's return)
  // starts afresh: should its reading spoil, the final sweep asks it once more.
  if (!visit.step.Spoiled) askedAgainInFinalSweep_.erase(seat);
  if (visit.step.AskedAgainNow) {
    askedAgainInFinalSweep_.insert(seat);
    askedThisPass_.insert(seat);
  }
  const auto unit = static_cast<std::uint32_t>(seats.FieldByName("DelegateUnitID").toLongLong());
  // A reading tried again by hand asks for vote mode to be sent again; the
  // request is cleared with the reading's write.
  visit.sentVoteMode = seats.FieldByName("VotingSendVoteMode").toInt() == 1;
  // A seat whose cast was held as one that may be an earlier vote's, found
  // unspoiled, was reopened by the operator's Try again: his word settles it.
  if (!visit.step.Spoiled && earlierAnswerHeld_.erase(unit) != 0) {
    exchange_.VoteModeEnds().Settled(unit);
    exchange_.Log("unit " + std::to_string(unit) + " at seat " + std::to_string(seat) +
                  " is read again at the operator's word; its answer counts");
  }
  visit.ready = PrepareUnitForReading(unit, seat, visit.sentVoteMode, timeRuns, visit.tookVoteMode);
  if (!timeRuns) AwaitCastOfUnitSilentThroughTheTime(unit, seat);
  bool replied = false;
  visit.unit = unit;
  if (visit.ready) visit.reading = ReadingOfThisVote(seat, unit, AskVote(unit, replied), visit.earlierAnswer);
  return replied;
}

VoteMachine::SeatValues VoteMachine::VisitValues(const SeatVisit& visit, bool finalPhase, std::int32_t treatment) {
  Table& seats = tables_.Seats();
  switch (visit.step.Action) {
    case VoteSeatAction::None: return {};
    case VoteSeatAction::MarkFinalReadDone: return {{"VoteResultFinalReadDone", 1}};
    case VoteSeatAction::MarkAbsent: return AbsentValues();
    case VoteSeatAction::Read: break;
  }
  SeatValues values;
  if (visit.reading == kNoAnswer) {
    // A reading spoiled again changes nothing the display has not drawn.
    // A unit that did not take vote mode has no vote to give: its seat is a
    // bad reading at once, the unit not asked.
    values = {{"VoteResult", VOTE_RESULT_NONE},
              {"VoteResultString", QString::fromStdString(VoteWord(VOTE_RESULT_NONE, false))},
              {"VoteResultUpdated", visit.step.Spoiled ? seats.FieldByName("VoteResultUpdated") : QVariant(1)},
              {"VoteResultReadError", 1},
              {"VoteResultManuallyEntered", 0},
              {"VotingUnitIsInVoteMode", !visit.ready         ? QVariant(0)
                                         : visit.tookVoteMode ? QVariant(1)
                                                              : seats.FieldByName("VotingUnitIsInVoteMode")}};
  } else {
    const std::int32_t counted = CountedVote(visit.reading, treatment);
    const bool changed = seats.FieldByName("VoteResult").isNull() || seats.FieldByName("VoteResult").toInt() != counted;
    // Only ever set here: the display clears the mark once it has drawn the
    // result, so an unchanged reading must not clear a change that the
    // display has not drawn yet.
    values = {{"VoteResultUpdated", changed ? QVariant(1) : seats.FieldByName("VoteResultUpdated")},
              {"VoteResult", counted},
              {"VoteResultString", QString::fromStdString(VoteWord(counted, true))},
              {"VoteResultReadError", 0},
              {"VoteResultManuallyEntered", 0},
              {"VotingUnitIsInVoteMode", 1},
              {"VoteResultFinalReadDone", finalPhase ? QVariant(1) : seats.FieldByName("VoteResultFinalReadDone")}};
  }
  if (visit.sentVoteMode) values.emplace_back("VotingSendVoteMode", 0);
  return values;
}

void VoteMachine::WriteVisit(const SeatVisit& visit, PassWrites& writes, bool finalPhase, std::int32_t treatment) {
  Table& seats = tables_.Seats();
  // Until the pass has written, the cursor holds the rows as the pass read
  // them: a visit that changes nothing there takes no lock.
  // A cast held as one that may be an earlier vote's counts as held once the
  // row holds the bad reading (the commit takes heldThisPass_).
  if (!writes.Begun()) {
    if (!seats.GotoBookmark(visit.row)) return;
    if (RowHolds(seats, VisitValues(visit, finalPhase, treatment))) {
      if (visit.earlierAnswer) heldThisPass_.insert(visit.unit);
      return;
    }
    writes.Begin();
  }
  // The row as it is now: one the operator wrote since the pass read it
  // keeps his write, and its next visit decides it anew.
  if (!seats.GotoBookmark(visit.row) || !RowHoldsDecision(seats, visit.decidedOn)) return;
  WriteSeat(seats, VisitValues(visit, finalPhase, treatment));
  if (visit.earlierAnswer) heldThisPass_.insert(visit.unit);
}

void VoteMachine::WriteAbsent() { WriteSeat(tables_.Seats(), AbsentValues()); }

bool VoteMachine::PresenceChangesWait() {
  ConferenceHost& host = exchange_.Host();
  const bool wait = host.PresenceChangesWait();
  if (wait) host.HandWaitingPresenceChangesAgain();
  if (wait != presenceHeld_)
    exchange_.Log(wait ? "the vote's end waits for an arrival or departure the tables have not taken yet"
                       : "the arrivals and departures the vote's end waited for are written");
  presenceHeld_ = wait;
  return wait;
}

bool VoteMachine::VoteEndsNow(const SeatCount& count) {
  CriticalSectionGuard guard(tallyLock_);
  return tally_.FinalPhase != 0 && count.tally.BadReadings == 0 && count.pendingFinal == 0 &&
         tally_.Outcome == VOTE_OUTCOME_NONE;
}

// The reading loop marks a voter who left Absent only when it visits his
// seat again; the final sweep ends without a second visit. A voter gone since
// his final reading still holds his answer in the row, which the vote's files
// would list while the tally counts him Absent.
bool VoteMachine::MarkLeaversAbsent() {
  Table& seats = tables_.Seats();
  const Bookmark at = seats.GetBookmark();
  bool marked = false;
  for (seats.First(); !seats.Eof(); seats.Next()) {
    bool present = false;
    const bool voter = SeatIsVoter(present);
    if (DecideVoteSeat(SeatRow(voter, present), true).Action != VoteSeatAction::MarkAbsent) continue;
    WriteAbsent();
    marked = true;
  }
  if (at == kNoBookmark || !seats.GotoBookmark(at)) seats.First();
  return marked;
}

VoteMachine::SeatCount VoteMachine::CountSeats() {
  Table& seats = tables_.Seats();
  const Bookmark at = seats.GetBookmark();
  VoteTally t;
  WholeVoteWeights whole;
  std::int32_t pendingFinal = 0, due = 0;
  bool finalPhase = false;
  {
    CriticalSectionGuard guard(tallyLock_);
    finalPhase = tally_.FinalPhase != 0;
  }
  for (seats.First(); !seats.Eof(); seats.Next()) {
    bool present = false;
    if (!SeatIsVoter(present)) continue;
    const float weight = seats.FieldByName("VoteWeight").toFloat();
    ++t.EligibleVoters;
    if (!present) {
      ++t.Absent;
      continue;
    }
    ++t.PresentVoters;
    // A bad reading's weight is counted too: it counts once read or entered.
    whole.Count(weight);
    if (seats.FieldByName("VoteResultFinalReadDone").toInt() != 1) ++pendingFinal;
    // A seat awaiting its delegate's cast is read at each visit, but does
    // not hurry the passes: the delegate needs his time to press.
    if (const VoteSeatRow row = SeatRow(true, true); VoteReadingDue(row, finalPhase) && !row.AwaitingCast) ++due;
    if (seats.FieldByName("VoteResultReadError").toInt() == 1 &&
        seats.FieldByName("VoteResultManuallyEntered").toInt() == 0) {
      ++t.BadReadings;
      continue;
    }
    ++t.ReadingsDone;
    t.TotalWeightRead += weight;
    switch (seats.FieldByName("VoteResult").toInt()) {
      case VOTE_RESULT_NO:
        ++t.NoCount;
        t.NoWeight += weight;
        ++t.VotesCast;
        break;
      case VOTE_RESULT_ABSTAIN:
        ++t.AbstainCount;
        t.AbstainWeight += weight;
        ++t.VotesCast;
        break;
      case VOTE_RESULT_YES:
        ++t.YesCount;
        t.YesWeight += weight;
        ++t.VotesCast;
        break;
      case VOTE_RESULT_ABSENT: ++t.Absent; break;
      default: ++t.NotVoted; break;
    }
  }
  if (at == kNoBookmark || !seats.GotoBookmark(at)) seats.First();
  return {t, whole.Whole(), pendingFinal, due};
}

void VoteMachine::TakeCount(const SeatCount& count) {
  pendingFinal_ = count.pendingFinal;
  readingsDue_ = count.readingsDue;
  CriticalSectionGuard guard(tallyLock_);
  VoteTally t = count.tally;
  t.FinalPhase = tally_.FinalPhase;
  t.SecondsLeft = tally_.SecondsLeft;
  t.VoteTime = tally_.VoteTime;
  t.Outcome = tally_.Outcome;
  tally_ = t;
  weightsAreWhole = count.weightsAreWhole;
}

bool VoteMachine::SendVoteMode(std::uint32_t unit) {
  // Sent is enough: a unit may take it while its acknowledge is lost.
  unitsMayHoldAnswers_ = true;
  if (!SendToUnit(unit, {CU_CMD_SET_VOTE_MODE, static_cast<std::uint8_t>(settings_.VoteMode() + 1)})) return false;
  unitsInVoteMode_.insert(unit);
  return true;
}

void VoteMachine::Leaving() {
  if (!EveryUnitLeaves()) return;
  contactInTime_.clear();
  state_ = VOTE_STATE_IDLE;
}

bool VoteMachine::EveryUnitLeaves() {
  if (!exchange_.SendCommand(0, {CU_CMD_SET_VOTE_MODE, 0x00})) {
    exchange_.NoReply();
    if (!leaveRefused_) exchange_.Log("the central unit did not acknowledge the end of vote mode; it is sent again");
    leaveRefused_ = true;
    return false;
  }
  leaveRefused_ = false;
  unitsMayHoldAnswers_ = false;
  unitsInVoteMode_.clear();
  exchange_.VoteModeEnds().EveryUnitLeft();
  return true;
}

}  // namespace vandrel
