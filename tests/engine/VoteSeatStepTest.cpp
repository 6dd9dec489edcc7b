// A reading pass's decision for one seat, as one table of seat rows: which
// seats are asked on the line, which are settled without asking, and when a
// spoiled reading is asked once more in the final sweep. The machine's walk
// over the table, with the line, is VoteMachineTest's.

#include "engine/VoteSeatStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/VoteMachine.h"

namespace vandrel {
namespace {

using Action = VoteSeatAction;

// A present voter with no reading yet.
VoteSeatRow Fresh() {
  // Fields not set here keep the values VoteSeatRow starts with, so rows built from this one
  // differ only in what their lambdas change.
  VoteSeatRow row;
  row.Voter = true;
  row.Present = true;
  return row;
}

// The row is taken by value, so the base stays as it was and can serve several variants. The
// change is a plain function pointer, so a lambda passed here must capture nothing.
VoteSeatRow With(VoteSeatRow row, void (*change)(VoteSeatRow&)) {
  change(row);
  return row;
}

// Each case decides on one row and one phase alone, with no state carried between cases. The rows
// below are built on one another, so neighbouring cases differ by a single field and a failure
// points at the rule for that field.
TEST(VoteSeatStepTest, EachSeatGetsTheStepItsRowCallsFor) {
  const VoteSeatRow fresh = Fresh();
  const VoteSeatRow readInSweep = With(fresh, [](VoteSeatRow& r) { r.FinalReadDone = 1; });
  const VoteSeatRow spoiled = With(fresh, [](VoteSeatRow& r) { r.ReadError = 1; });
  const VoteSeatRow spoiledAskedAgain = With(spoiled, [](VoteSeatRow& r) { r.AskedAgainInFinalSweep = true; });
  // ReadError stays 1 from the spoiled row. The cases expect Spoiled to be false all the same,
  // because a hand entry takes precedence over the error beneath it.
  const VoteSeatRow byHand = With(spoiled, [](VoteSeatRow& r) { r.ManuallyEntered = 1; });
  const VoteSeatRow byHandSettled = With(byHand, [](VoteSeatRow& r) { r.FinalReadDone = 1; });
  // The result 3 differs from VOTE_RESULT_ABSENT, so marking this seat absent still has something
  // to change. The next row holds the absent result already and must get no further step.
  const VoteSeatRow left = With(fresh, [](VoteSeatRow& r) {
    r.Present = false;
    r.VoteResult = 3;
  });
  const VoteSeatRow leftMarked = With(left, [](VoteSeatRow& r) { r.VoteResult = VOTE_RESULT_ABSENT; });
  const VoteSeatRow notVoter = With(fresh, [](VoteSeatRow& r) { r.Voter = false; });
  const VoteSeatRow notVoterLeft = With(left, [](VoteSeatRow& r) { r.Voter = false; });
  // Spoiled reports the state of the reading, not a step to take: this row expects Action::None
  // together with Spoiled true.
  const VoteSeatRow notVoterSpoiled = With(spoiled, [](VoteSeatRow& r) { r.Voter = false; });
  // Built on the row whose one extra ask is used up, which by itself gets no step in the final
  // sweep. Only AwaitingCast makes it due again, and AskedAgainNow stays false because that ask
  // was made before.
  const VoteSeatRow awaitingCast = With(spoiledAskedAgain, [](VoteSeatRow& r) { r.AwaitingCast = true; });
  const VoteSeatRow awaitingByHand = With(awaitingCast, [](VoteSeatRow& r) { r.ManuallyEntered = 1; });

  // The row and finalPhase go into the decision; action, spoiled and askedAgainNow are what it
  // must return.
  struct Case {
    const char* what;
    VoteSeatRow row;
    bool finalPhase;
    Action action;
    bool spoiled;
    bool askedAgainNow;
  };
  // A spoiled reading traced through the table: before the sweep it is read with AskedAgainNow
  // false; in the sweep it is read with AskedAgainNow true; once AskedAgainInFinalSweep is set,
  // the sweep gives None while Spoiled stays true.
  const Case cases[] = {
      {"a present voter is read", fresh, false, Action::Read, false, false},
      {"and read in the final sweep", fresh, true, Action::Read, false, false},
      {"a seat read in the final sweep is not read again", readInSweep, true, Action::None, false, false},
      {"a spoiled reading is asked again", spoiled, false, Action::Read, true, false},
      {"the final sweep asks a spoiled reading once more", spoiled, true, Action::Read, true, true},
      {"the final sweep asks it only once", spoiledAskedAgain, true, Action::None, true, false},
      {"before the sweep, an ask of the sweep does not count", spoiledAskedAgain, false, Action::Read, true, false},
      {"a unit given vote mode after the time is read at every visit", awaitingCast, true, Action::Read, true, false},
      {"until its seat is entered by hand", awaitingByHand, true, Action::MarkFinalReadDone, false, false},
      {"a reading entered by hand is not asked", byHand, false, Action::None, false, false},
      {"in the final sweep it stands for the sweep's reading", byHand, true, Action::MarkFinalReadDone, false, false},
      {"and only once", byHandSettled, true, Action::None, false, false},
      {"a voter who left is marked absent", left, false, Action::MarkAbsent, false, false},
      {"also in the final sweep", left, true, Action::MarkAbsent, false, false},
      {"only once", leftMarked, false, Action::None, false, false},
      {"a seat that does not vote is left alone", notVoter, false, Action::None, false, false},
      {"in the final sweep too", notVoter, true, Action::None, false, false},
      {"also when it left", notVoterLeft, false, Action::None, false, false},
      {"or holds a spoiled reading", notVoterSpoiled, true, Action::None, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VoteSeatStep step = DecideVoteSeat(c.row, c.finalPhase);
    EXPECT_EQ(step.Action, c.action);
    EXPECT_EQ(step.Spoiled, c.spoiled);
    EXPECT_EQ(step.AskedAgainNow, c.askedAgainNow);
    // The recount counts a seat as due exactly when the pass reads it.
    if (c.row.Voter && c.row.Present) {
      // Compared for present voters only; for the other rows this table does not say what
      // VoteReadingDue returns.
      EXPECT_EQ(VoteReadingDue(c.row, c.finalPhase), c.action == Action::Read);
    }
  }
}

// The row as a write of these values leaves it.
VoteSeatRow Written(VoteSeatRow row, const VoteSeatValues& values) {
  // Only the four names below reach the row and others are passed over. Voter, Present,
  // AwaitingCast and AskedAgainInFinalSweep therefore keep their values through every write.
  for (const auto& [name, value] : values) {
    const std::string field = name;
    if (field == "VoteResult") row.VoteResult = value.toInt();
    if (field == "VoteResultReadError") row.ReadError = value.toInt();
    if (field == "VoteResultManuallyEntered") row.ManuallyEntered = value.toInt();
    if (field == "VoteResultFinalReadDone") row.FinalReadDone = value.toInt();
  }
  return row;
}

// A seat reopened after its reading, by the operator or by its delegate's
// return, in either phase of the readings: the seat is due on the line again
// (a first reading, or a spoiled one the final sweep has yet to ask once
// more), a bad reading left to the operator, or settled; and only a row the
// final sweep has taken, settled, counts as the vote's end counts it.
TEST(VoteSeatStepTest, AReopenedSeatIsReadAgainAndCountsOnlyOnceTakenAgain) {
  enum class Act { TryAgain, ByHand, NoResult, LeaveAndReturn };
  const VoteSeatRow fresh = Fresh();
  const VoteSeatRow readFinal = With(fresh, [](VoteSeatRow& r) {
    r.VoteResult = 3;
    r.FinalReadDone = 1;
  });
  // Already absent, yet with the sweep's mark set. When this voter leaves, the seat must still be
  // marked absent, unlike leftMarked in the test above, whose FinalReadDone was never set.
  const VoteSeatRow absentFinal = With(readFinal, [](VoteSeatRow& r) { r.VoteResult = VOTE_RESULT_ABSENT; });
  const VoteSeatRow spoiled = With(fresh, [](VoteSeatRow& r) { r.ReadError = 1; });
  const VoteSeatRow spoiledAskedAgain = With(spoiled, [](VoteSeatRow& r) { r.AskedAgainInFinalSweep = true; });
  // The error stays under the hand entry, so the cases can show whether it comes back once the
  // entry no longer stands.
  const VoteSeatRow byHand = With(spoiled, [](VoteSeatRow& r) {
    r.ManuallyEntered = 1;
    r.VoteResult = 2;
  });
  const VoteSeatRow byHandFinal = With(byHand, [](VoteSeatRow& r) { r.FinalReadDone = 1; });
  const VoteSeatRow byHandAfterAsks = With(byHandFinal, [](VoteSeatRow& r) { r.AskedAgainInFinalSweep = true; });

  struct Case {
    const char* what;
    VoteSeatRow row;
    Act act;
    bool finalPhase;
    Action action;  // the next pass's step
    // Compared with the Spoiled flag of the next step.
    bool unsettled;
    // True in just two cases, both a new entry over byHandFinal: the write leaves FinalReadDone at
    // 1, so the seat gets no further step and counts.
    bool counted;
  };
  const Case cases[] = {
      {"try again on a bad reading", spoiled, Act::TryAgain, false, Action::Read, false, false},
      {"... on one the sweep asked once more", spoiledAskedAgain, Act::TryAgain, true, Action::Read, false, false},
      {"... on a hand entry", byHand, Act::TryAgain, false, Action::Read, false, false},
      {"... on a hand entry the sweep took", byHandFinal, Act::TryAgain, true, Action::Read, false, false},
      {"... also after the sweep's asks", byHandAfterAsks, Act::TryAgain, true, Action::Read, false, false},
      {"a hand entry while the time runs", spoiled, Act::ByHand, false, Action::None, false, false},
      {"... in the sweep, which takes it", spoiledAskedAgain, Act::ByHand, true, Action::MarkFinalReadDone, false,
       false},
      {"... over one the sweep took", byHandFinal, Act::ByHand, true, Action::None, false, true},
      {"no result by hand in the sweep", spoiled, Act::NoResult, true, Action::MarkFinalReadDone, false, false},
      {"... over a hand entry the sweep took", byHandFinal, Act::NoResult, true, Action::None, false, true},
      {"a delegate back, not yet read", fresh, Act::LeaveAndReturn, false, Action::Read, false, false},
      {"... read in the sweep", readFinal, Act::LeaveAndReturn, true, Action::Read, false, false},
      {"... read Absent in the sweep", absentFinal, Act::LeaveAndReturn, true, Action::Read, false, false},
      {"... with a bad reading", spoiled, Act::LeaveAndReturn, false, Action::Read, true, false},
      {"... with one the sweep asked once more", spoiledAskedAgain, Act::LeaveAndReturn, true, Action::Read, true,
       false},
      {"... entered by hand", byHand, Act::LeaveAndReturn, false, Action::Read, true, false},
      {"... entered by hand, taken by the sweep", byHandFinal, Act::LeaveAndReturn, true, Action::Read, true, false},
      {"... after the sweep's asks", byHandAfterAsks, Act::LeaveAndReturn, true, Action::Read, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VoteSeatRow row = c.row;
    switch (c.act) {
      // The next step must be a read with Spoiled false, even where AskedAgainInFinalSweep is
      // still true, since Written cannot clear that flag.
      case Act::TryAgain: row = Written(row, ReadAgainValues(true)); break;
      // Neither ReadError nor FinalReadDone is written. A spoiled row thus still needs
      // MarkFinalReadDone in the sweep, while a row the sweep had taken stays taken.
      case Act::ByHand: row = Written(row, {{"VoteResult", 3}, {"VoteResultManuallyEntered", 1}}); break;
      case Act::NoResult: row = Written(row, {{"VoteResult", 0}, {"VoteResultManuallyEntered", 1}}); break;
      case Act::LeaveAndReturn:
        // The order matters: the seat is decided while away, then written as absent, then decided
        // again to show that the mark is not repeated, and only then is the voter back.
        row.Present = false;
        EXPECT_EQ(DecideVoteSeat(row, c.finalPhase).Action, Action::MarkAbsent);
        row = Written(row, AbsentValues());
        EXPECT_EQ(row.VoteResult, VOTE_RESULT_ABSENT);
        EXPECT_EQ(DecideVoteSeat(row, c.finalPhase).Action, Action::None) << "marked once";
        // The row keeps its absent result on return and is due all the same. An earlier read error
        // shows again as Spoiled, also where a hand entry had covered it.
        row.Present = true;
        break;
    }
    const VoteSeatStep step = DecideVoteSeat(row, c.finalPhase);
    EXPECT_EQ(step.Action, c.action);
    EXPECT_EQ(VoteReadingDue(row, c.finalPhase), c.action == Action::Read);
    EXPECT_EQ(step.Spoiled, c.unsettled);
    EXPECT_EQ(VoteSeatCounted(row), c.counted);
  }
  // Try again sends vote mode first to a unit not in it.
  const VoteSeatValues again = ReadAgainValues(false);
  // The name is turned into a std::string so that the comparison is by text.
  EXPECT_TRUE(std::any_of(again.begin(), again.end(),
                          [](const auto& v) { return std::string(v.first) == "VotingSendVoteMode" && v.second == 1; }));
}

// Only VOTE_RESULT_NONE is replaced by the treatment; an absent reading stays absent even under
// NO_CAST_VOTE_ABSTAIN.
TEST(VoteSeatStepTest, NotVotedCountsAsTheTreatmentSays) {
  struct Case {
    std::int32_t reading, treatment, counted;
  };
  const Case cases[] = {
      {VOTE_RESULT_NONE, NO_CAST_VOTE_KEPT, VOTE_RESULT_NONE},
      {VOTE_RESULT_NONE, NO_CAST_VOTE_ABSENT, VOTE_RESULT_ABSENT},
      {VOTE_RESULT_NONE, NO_CAST_VOTE_ABSTAIN, VOTE_RESULT_ABSTAIN},
      // A cast vote stays what it is under every treatment.
      {1, NO_CAST_VOTE_ABSENT, 1},
      {3, NO_CAST_VOTE_ABSTAIN, 3},
      {VOTE_RESULT_ABSENT, NO_CAST_VOTE_ABSTAIN, VOTE_RESULT_ABSENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reading << " under " << c.treatment);
    EXPECT_EQ(CountedVote(c.reading, c.treatment), c.counted);
  }
}

}  // namespace
}  // namespace vandrel
