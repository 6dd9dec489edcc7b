#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QVariant>

#include "engine/VoteNames.h"
#include "engine/VoteSeatStep.h"
#include "engine/commthrd.h"
#include "platform/os/CriticalSection.h"

namespace vandrel {

class ConferenceExchange;
class ConferenceHost;
class ConferenceSettings;
class Thread;
class WorkTables;

// A seat's row as the audience display drew it: its update mark may go once
// the drawing is on screen, but only while the row still holds what was drawn.
struct DrawnVoteMark {
  std::int32_t SeatNumber = 0;
  std::int32_t VoteResult = 0;
  bool ReadingValid = false;  // the reading did not fail, or was entered by hand
  bool IsPresent = false;
};

// The vote's counts, eighteen 32-bit words in this order.
struct VoteTally {
  std::int32_t EligibleVoters = 0;
  std::int32_t PresentVoters = 0;
  std::int32_t VotesCast = 0;
  std::int32_t Absent = 0;
  std::int32_t BadReadings = 0;
  std::int32_t ReadingsDone = 0;  // during the vote-mode transfer: units that received vote mode
  std::int32_t YesCount = 0;
  float YesWeight = 0;
  std::int32_t NoCount = 0;
  float NoWeight = 0;
  std::int32_t AbstainCount = 0;
  float AbstainWeight = 0;
  std::int32_t NotVoted = 0;
  float TotalWeightRead = 0;
  std::int32_t FinalPhase = 0;  // a bool in the first byte
  std::int32_t SecondsLeft = 0;
  std::int32_t VoteTime = 0;
  std::int32_t Outcome = 0;
};
static_assert(sizeof(VoteTally) == 18 * 4);

// The engine's vote machine: the vote-mode transfer paced by the central
// unit's queue, the readings five seats per pass, the tally, the vote timer
// and the final sweep that re-reads every present voter once the timer has
// stopped, so that a vote changed in the last moment is still counted. The
// main thread's operations move the state and write the tally's time and
// outcome words; the engine thread runs the machine; the tally is shared
// under its lock.
class VoteMachine {
 public:
  // What a queued time-left notice is delivered to.
  struct TimeLeftTarget {
    ConferenceHost* host = nullptr;
    std::atomic<bool>* pending = nullptr;
  };

  // engineRuns: whether the engine is running passes (not suspended, active).
  // engineEnded: whether the engine's thread has left its loop for good.
  VoteMachine(ConferenceExchange& exchange, WorkTables& tables, const ConferenceSettings& settings,
              std::function<bool()> engineRuns, std::function<bool()> engineEnded);

  // Fields of a seat's row and the values a write gives them.
  using SeatValues = std::vector<std::pair<const char*, QVariant>>;

  // Main thread. All but Reset and State return false and do nothing unless
  // the main window is in vote mode; all but Reset, State and Cancel refuse
  // once the engine's loop has ended (nothing would carry them out), and
  // Cancel then ends the vote at once. The waits process events, at most
  // bound.
  void Reset();
  std::int32_t State() const { return state_.load(); }
  bool EnterVoteMode(bool singlePass);
  bool StopVoteModeTransfer(std::chrono::milliseconds bound);
  bool StartVoting();
  bool StopVoteTimer();
  bool LeaveVoteMode();
  bool Cancel(std::chrono::milliseconds bound);
  void GetTally(VoteTally& out);
  // The seats of present voters whose units have not taken vote mode since
  // the transfer began, in seat order; empty until its first pass has ended.
  std::vector<std::int32_t> SeatsWithoutVoteMode();
  // Why the machine last ended with outcome failed; empty when it did not.
  std::string FailureCause();
  // NoCastedVoteTreatment: 0 keeps "not voted", 1 makes it absent, 2 abstain.
  void SetNoCastedVoteTreatment(std::int32_t value) { noCastTreatment_ = value; }
  void SetClosedVoteText(const std::string& text);
  // The display drew these rows: the engine clears their update marks with
  // its next pass's writes, so that the main thread does not take the seat
  // table's write lock for them while a pass writes. A row whose reading
  // changed meanwhile keeps its mark. False (nothing taken)
  // outside vote mode, where the engine runs no vote passes.
  bool ClearDrawnMarks(const std::vector<DrawnVoteMark>& marks);
  // The main window's flags the machine reads and writes.
  std::atomic<bool> progressWanted{false};
  // Set with each recount: every weight the tally counts is whole
  // (WholeVoteWeights).
  std::atomic<bool> weightsAreWhole{true};

  // Engine thread: the pass's part.
  void Pass();
  // Engine thread: whether the readings have a seat left to read on the
  // line, and the line answered the last pass, so that the next pass need
  // not wait.
  bool ReadingsRemain() const;
  // Main thread: the 100 ms tick, counting the vote time down.
  void Tick();
  // Engine thread: the engine's thread ends on an error it cannot go on
  // from; a transfer (from its reset on) or a vote under way ends failed with
  // the cause, and its end is told as a vote's end is, so that the operator
  // is not left waiting for a transfer or readings nobody takes. Leaving vote
  // mode is left to the window's bounded wait.
  void EngineStops(const std::string& cause);

 private:
  bool VoteModeActive() const;
  // The main window is in vote mode and the engine's loop has not ended.
  bool TakesVerbs() const;
  // The main thread's move to the state an operation asked for; false, and
  // the machine idle, when the engine's loop ended meanwhile.
  bool MoveTo(std::int32_t state);
  void ResetSeats();
  void Sending();
  void EndFirstPass();
  // Lists the seats of present voters whose units have not taken vote mode
  // since the transfer began (each named in the log once); a change after
  // the first pass's end is told.
  void ListSeatsWithoutVoteMode();
  // The unit at the seat did not take vote mode, or took it: the log names
  // it once without vote mode, and once more when it takes it; a seat that
  // is listed without vote mode leaves the list (the change told).
  void NameWithoutVoteMode(std::uint32_t unit, std::int32_t seat, const std::string& why);
  void TookVoteMode(std::uint32_t unit, std::int32_t seat);
  class PassWrites;
  struct SeatVisit;
  // A reading pass: its seats' units are asked first, on the rows as the
  // cursor holds them, and the pass's writes follow in one commit.
  void Reading();
  // Visits up to a pass's seats from the current one, asking their units on
  // the line; writes nothing. Counts the units asked and those that replied.
  std::vector<SeatVisit> VisitSeats(bool finalPhase, bool timeRuns, int& asked, int& answered);
  // Asks the current seat's unit for its vote; true when the line carried a reply.
  bool AskSeat(SeatVisit& visit, bool timeRuns);
  // What the visit writes into its seat's row as the cursor holds it now.
  SeatValues VisitValues(const SeatVisit& visit, bool finalPhase, std::int32_t treatment);
  // Writes the visit's values in the pass's transaction, unless the operator
  // wrote the row since the pass read it (a hand entry, Try again, a presence
  // change): that row keeps his write and is decided at its next visit.
  void WriteVisit(const SeatVisit& visit, PassWrites& writes, bool finalPhase, std::int32_t treatment);
  // Switches the central unit's vote timer on while time is left, off when
  // none is. A command it does not take is sent again by the next pass;
  // the readings go on meanwhile.
  void FollowVoteTimer();
  // Before a unit's reading: a unit outside vote mode (the transfer did not
  // reach it, or its reading is tried again) is put into vote mode, and while
  // the vote's time runs its own timer is switched on (again, on the visit
  // after one it did not take). False: it did not take vote mode, so it has
  // no vote to give.
  // gaveVoteMode: the unit took vote mode here.
  bool PrepareUnitForReading(std::uint32_t unit, std::int32_t seat, bool sendAgain, bool timeRuns, bool& gaveVoteMode);
  // What a reading of the seat's unit counts as: the "no vote" of a unit
  // whose delegate has not had the time to vote is no answer, and so is a
  // cast of a unit that may hold an answer of an earlier vote.
  // earlierAnswer: the reading was a cast held so.
  std::uint8_t ReadingOfThisVote(std::int32_t seat, std::uint32_t unit, std::uint8_t reading, bool& earlierAnswer);
  // A cast of a unit that may not have heard the last end of vote mode sent
  // to every unit (VoteModeEndRecord) may be an earlier vote's: the seat is a
  // bad reading the operator settles (Try again, a hand entry, "No result"),
  // named in the log. False: the reading stands. A "no vote" shows the unit
  // holds no earlier answer.
  bool MayBeAnEarlierAnswer(std::int32_t seat, std::uint32_t unit, std::uint8_t reading);
  void Leaving();
  // Sends every unit out of vote mode (to address 0); false, and logged once,
  // while the central unit does not acknowledge it: the next pass sends it
  // again. A unit without contact does not hear it: the exchanges around it
  // tell which units may have missed it (VoteModeEndRecord).
  bool EveryUnitLeaves();
  // Notes what the line's last exchange with the unit told of its contact
  // while the vote's time runs (contactInTime_).
  void NoteContact(std::uint32_t unit);
  // A command to the unit, acknowledged or not; its contact noted.
  bool SendToUnit(std::uint32_t unit, std::initializer_list<std::uint8_t> frame);
  // After the vote's time: a unit the passes reached during it that answered
  // none of those exchanges is read as one given vote mode after the time
  // (awaitingCast_).
  void AwaitCastOfUnitSilentThroughTheTime(std::uint32_t unit, std::int32_t seat);
  // Ends the transfer or the vote with outcome failed and the cause kept for
  // the operator; a vote's end is told.
  void Fail(const std::string& cause);
  struct SeatCount;
  // Counts the seat rows as the cursor holds them; TakeCount makes the count
  // the tally the window reads.
  SeatCount CountSeats();
  void TakeCount(const SeatCount& count);
  // Writes the current seat's row Absent, as a voter who left is written.
  void WriteAbsent();
  // The count ends the vote with a result: the final sweep is through,
  // no bad reading is left and the vote was not cancelled.
  bool VoteEndsNow(const SeatCount& count);
  // Whether a presence change read before now waits for the tables (the
  // host's word); while one does the main thread is asked to hand it again.
  bool PresenceChangesWait();
  // Every voter no longer present whose row does not say Absent gets the
  // Absent row, inside the caller's transaction; true when any row changed.
  bool MarkLeaversAbsent();
  // Whether the seat table's commits wait for the disk: not while the
  // readings are taken (a vote that has not ended goes with the seat table at
  // the next start, whatever the disk holds), and again, with everything
  // brought onto the disk, before a vote's end is told (its result is
  // recovered from this table after a crash). A failure is logged.
  void WaitForDisk(bool wait);
  // A reading pass whose writes the seat table refused (a write lock held
  // too long, a full disk) lost the answers it took: the seats it asked
  // again in the final sweep are due once more, and the cursor, which holds
  // the rows as the pass wrote them, reads them again from the disk before
  // anything is decided or counted on them. A read the disk refuses too
  // ends the pass, and the next one tries again.
  void TakeBackRefusedPass();
  // Clears the update marks handed over by ClearDrawnMarks inside the
  // caller's transaction on the seat table (which holds the write lock, so
  // the rows compared are the ones on disk); the engine's cursor re-reads,
  // keeping its place, so that its next writes see the cleared marks.
  void ClearPendingMarks();
  bool HasPendingMarks();
  bool SeatIsVoter(bool& present);
  // The current seat's row as a reading pass decides on it (VoteSeatStep.h).
  VoteSeatRow SeatRow(bool voter, bool present);
  // Whether the current seat, a present voter, is read on the line.
  bool ReadingDue(bool finalPhase) { return VoteReadingDue(SeatRow(true, true), finalPhase); }
  // Puts the unit into vote mode (the setting's mode); false when it did not
  // acknowledge.
  bool SendVoteMode(std::uint32_t unit);
  // Asks the unit for its vote: the value it gave, or kNoAnswer for silence
  // or a bad reading (logged). answered: the line carried a reply.
  std::uint8_t AskVote(std::uint32_t unit, bool& answered);
  void NextSeat();
  void PostTimeLeft();
  std::string VoteWord(std::int32_t result, bool read);

  ConferenceExchange& exchange_;
  WorkTables& tables_;
  const ConferenceSettings& settings_;
  std::function<bool()> engineRuns_;
  std::function<bool()> engineEnded_;
  CentralUnitMessage reply_;

  std::atomic<std::int32_t> state_{VOTE_STATE_IDLE};
  std::atomic<bool> singlePass_{false}, stop_{false};
  std::atomic<std::int32_t> tenths_{0};
  std::atomic<std::int32_t> noCastTreatment_{0};
  mutable CriticalSection closedTextLock_;
  std::string closedVoteText_;
  bool timerOn_ = false;
  std::int32_t unitsSent_ = 0;
  // The transfer has not yet gone once through every seat since its start:
  // the pass's end is told once, and the window waiting for it closes.
  bool firstPassDue_ = false;
  // The units sent vote mode since vote mode's start or the last reset: a
  // present voter's unit not among them (its delegate came after the
  // transfer passed the seat) is sent vote mode before it is read.
  std::set<std::uint32_t> unitsInVoteMode_;
  // Vote mode went to a unit since every unit last left it: units may hold
  // the answers of a vote, which a unit sent vote mode again keeps. A reset
  // takes every unit out of vote mode before its transfer. At the program's
  // start the units may hold a vote of an earlier run (the start-up's own end
  // may not have been taken).
  bool unitsMayHoldAnswers_ = true;
  bool leaveRefused_ = false;  // the last end of vote mode was not acknowledged (logged)
  // The units whose cast this vote took for a bad reading as one that may be
  // an earlier vote's (named in the log), and those whose rows a committed
  // pass left holding that bad reading: a row of theirs found unspoiled
  // since was reopened by the operator's Try again, which settles the doubt.
  std::set<std::uint32_t> earlierAnswerNamed_;
  std::set<std::uint32_t> earlierAnswerHeld_;
  std::set<std::uint32_t> heldThisPass_;
  // The seats whose unit took vote mode only after the vote's time and has
  // answered no cast since (VoteSeatRow::AwaitingCast); until the vote's
  // next start, a hand entry or the delegate's leaving.
  std::set<std::int32_t> awaitingCast_;
  // Each unit the passes reached during the vote's time (the passes begun
  // with time left, inTime_), and whether it answered any of those
  // exchanges (a spoiled reply too). A unit found here at a reading after the
  // time that answered none had no contact the engine knows of while its
  // delegate could vote: its seat joins awaitingCast_.
  std::map<std::uint32_t, bool> contactInTime_;
  bool inTime_ = false;
  // The units the log has named without vote mode since the transfer or the
  // vote began, and whether it has told since that they took it.
  std::map<std::uint32_t, bool> unitsNamed_;
  // The units whose own vote timer is due (sent vote mode at a reading while
  // the time runs), and whether the log said that one did not take it; the
  // timer goes again at the unit's next reading until it does.
  std::map<std::uint32_t, bool> timerDue_;
  bool timerRefused_ = false;      // the central unit's last timer command was not taken (logged)
  std::int32_t pendingFinal_ = 0;  // present voters not yet read in the final sweep
  std::int32_t readingsDue_ = 0;   // present voters the next passes read on the line
  bool lineSilent_ = false;        // the last pass's readings all went unanswered
  bool diskWaitOff_ = false;       // the seat table's commits do not wait for the disk
  bool presenceHeld_ = false;      // the last final pass found a presence change waiting (logged)
  std::uint16_t queueSecond_ = 0;
  std::atomic<bool> timeLeftPending_{false};
  TimeLeftTarget timeLeftTarget_;
  std::set<std::int64_t> badWeightLogged_;
  // The seats whose spoiled reading the final sweep has asked again: a unit
  // still silent then stays a bad reading and is not asked once more.
  std::set<std::int32_t> askedAgainInFinalSweep_;
  // Those the pass under way asked again: the mark counts once its commit
  // has taken their answers.
  std::set<std::int32_t> askedThisPass_;
  // The reading pass (or the seats' reset) under way has not committed its
  // writes; still set at the next pass's start, it ended on a refused write.
  bool passUncommitted_ = false;
  CriticalSection tallyLock_;
  VoteTally tally_;
  std::vector<std::int32_t> seatsWithoutVoteMode_;  // under tallyLock_
  std::string failureCause_;                        // under tallyLock_
  CriticalSection marksLock_;
  std::map<std::int32_t, DrawnVoteMark> pendingMarks_;  // by seat: the latest drawing
};

}  // namespace vandrel
