// The voting tab's rules below its window, over a SeatInformation table:
// the refusals of vote mode, the vote time, bad readings settled by hand or
// read again, and the rows each vote report runs over.

#include "console/VoteControlRules.h"

#include <gtest/gtest.h>

#include "database/DataModule3.h"
#include "engine/StringTable.h"
#include "engine/VoteNames.h"
#include "engine/confcont.h"
#include "platform/tables/Table.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

struct Row {
  int seat, unit, present, doesVote;
  double weight;
};

class VoteControlRulesTest : public ::testing::Test {
 protected:
  void Fill(const std::vector<Row>& rows) {
    seats_.SetDatabaseName(root_);
    seats_.SetTableName(kSeatInformationFile);
    seats_.SetIndexName("bySeatNumber");
    seats_.Open();
    int id = 0;
    for (const Row& r : rows) {
      seats_.Append();
      seats_.SetFieldValue("SeatInfoID", ++id);
      seats_.SetFieldValue("SeatNumber", r.seat);
      seats_.SetFieldValue("DelegateUnitID", r.unit);
      seats_.SetFieldValue("IsPresent", r.present);
      seats_.SetFieldValue("DoesVote", r.doesVote);
      seats_.SetFieldValue("VoteWeight", r.weight);
      seats_.SetFieldValue("VotingUnitIsInVoteMode", 1);
      seats_.Post();
    }
  }
  // What the file holds of a seat's reading: result, read error, hand mark
  // and the request to send vote mode again.
  std::string RowInFile(int seat) {
    return Query(
        "ifnull(VoteResult, 0), ifnull(VoteResultReadError, 0), ifnull(VoteResultManuallyEntered, 0), "
        "ifnull(VotingSendVoteMode, 0)",
        seat);
  }
  // What the file holds of a seat's reading: result, read error, hand mark,
  // the final sweep's mark and the request to send vote mode again.
  // Read through a cursor of its own: the row as the file holds it.
  std::string RowState(int seat) {
    Table rows(session_);
    rows.SetDatabaseName(root_);
    rows.SetTableName(kSeatInformationFile);
    rows.Open();
    if (!rows.Locate("SeatNumber", seat)) return "no seat";
    std::string state;
    for (const char* field : {"VoteResult", "VoteResultReadError", "VoteResultManuallyEntered",
                              "VoteResultFinalReadDone", "VotingSendVoteMode"})
      state += (state.empty() ? "" : " ") + std::to_string(rows.FieldByName(field).toInt());
    return state;
  }
  std::string Query(const std::string& fields, int seat) {
    const test::CommandResult read =
        test::RunCommand("sqlite3 -separator ' ' '" + (root_ / kSeatInformationFile).string() + "' \"SELECT " + fields +
                         " FROM SeatInformation WHERE SeatNumber = " + std::to_string(seat) + "\" 2>&1");
    EXPECT_EQ(read.exitCode, 0) << read.output;
    std::string text = read.output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // Another connection writes the rows, as the engine's does.
  void EngineWrites(const std::string& sql) {
    const test::CommandResult written =
        test::RunCommand("sqlite3 '" + (root_ / kSeatInformationFile).string() + "' \"" + sql + "\" 2>&1");
    ASSERT_EQ(written.exitCode, 0) << written.output;
  }
  std::filesystem::path root_ = test::MakeEngineDataRoot();
  TableSession session_;
  Table seats_{session_};
};

TEST_F(VoteControlRulesTest, VoteModeIsRefusedWithItsMessageAndOtherwiseCountsThePresentVoters) {
  struct Case {
    const char* what;
    int replyFunction;
    std::vector<Row> rows;
    VoteModeRefusal refusal;
    int messageId;
    int voters;
  };
  const Case cases[] = {
      {"three present voters",
       0,
       {{1, 1001, 1, 1, 1}, {2, 1002, 1, 1, 2.5}, {3, 1003, 1, 1, 1}},
       VoteModeRefusal::None,
       0,
       3},
      {"absent, non-voting and weightless seats do not count",
       1,
       {{1, 1001, 0, 1, 1}, {2, 1002, 1, 0, 1}, {3, 1003, 1, 1, 0}, {4, 1004, 1, 1, 1}},
       VoteModeRefusal::None,
       0,
       1},
      {"an absent voter on unit 0 is ignored", 1, {{1, 0, 0, 1, 1}, {2, 1002, 1, 1, 1}}, VoteModeRefusal::None, 0, 1},
      {"a present voter on unit 0 refuses, even among valid ones",
       1,
       {{1, 1001, 1, 1, 1}, {2, 0, 1, 1, 1}, {3, 1003, 1, 1, 1}},
       VoteModeRefusal::CorruptList,
       strVotingListCorrupted,
       0},
      {"nobody present",
       1,
       {{1, 1001, 0, 1, 1}, {2, 1002, 0, 1, 1}},
       VoteModeRefusal::NobodyPresent,
       strNoDelegatesPresent,
       0},
      {"no seats at all", 1, {}, VoteModeRefusal::NobodyPresent, strNoDelegatesPresent, 0},
      {"the 'Two with One' reply mode",
       2,
       {{1, 1001, 1, 1, 1}},
       VoteModeRefusal::TwoWithOne,
       strTwoWithOneDisablesVoting,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = test::MakeEngineDataRoot();
    seats_.Close();
    Fill(c.rows);
    std::int32_t voters = -1;
    EXPECT_EQ(CheckVoteModeStart(seats_, c.replyFunction, voters), c.refusal);
    EXPECT_EQ(VoteModeRefusalMessage(c.refusal), c.messageId);
    EXPECT_EQ(voters, c.voters);
  }
  // A weight that is not a number makes no voter.
  root_ = test::MakeEngineDataRoot();
  seats_.Close();
  Fill({{1, 1001, 1, 1, 1}, {2, 1002, 1, 1, 1}});
  // Another writer stored text where the table layer would refuse it.
  const test::CommandResult written =
      test::RunCommand("sqlite3 '" + (root_ / kSeatInformationFile).string() +
                       "' \"UPDATE SeatInformation SET VoteWeight='heavy' WHERE SeatNumber=2\" 2>&1");
  ASSERT_EQ(written.exitCode, 0) << written.output;
  seats_.Refresh();
  std::int32_t voters = 0;
  EXPECT_EQ(CheckVoteModeStart(seats_, 1, voters), VoteModeRefusal::None);
  EXPECT_EQ(voters, 1);
  EXPECT_EQ(LoadStr(strNoDelegatesPresent), "No delegates present!");
  EXPECT_EQ(LoadStr(strTwoWithOneDisablesVoting), "Using the 'Two with One' mode disables the voting functionality");
}

TEST_F(VoteControlRulesTest, VoteTimesUpToTheEnginesLimitAreAcceptedInEveryNotation) {
  // The engine's own limit, as its setter answers in validate-only mode.
  test::EngineRig rig;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  ConferenceController& engine = rig.Engine();
  auto accepts = [&engine](std::int32_t s) { return engine.SetDelegateVoteTime(s, true); };
  const std::uint16_t before = engine.GetDelegateVoteTime();
  struct Case {
    const char* text;
    VoteTimeEntry::Kind kind;
    int seconds;
  };
  // One or two digits per group, seconds and minutes at most 59: 1800 s is
  // thirty minutes, written as minutes:seconds or with hours.
  const Case cases[] = {
      {"30:00", VoteTimeEntry::Accepted, 1800},
      {"0:30:00", VoteTimeEntry::Accepted, 1800},
      {"00:30:00", VoteTimeEntry::Accepted, 1800},
      {"30:01", VoteTimeEntry::OutOfRange, 1801},
      {"0:30:01", VoteTimeEntry::OutOfRange, 1801},
      {"59", VoteTimeEntry::Accepted, 59},
      {"0:59", VoteTimeEntry::Accepted, 59},
      {"2:05", VoteTimeEntry::Accepted, 125},
      {"99:59:59", VoteTimeEntry::OutOfRange, 359999},
      {"", VoteTimeEntry::Invalid, -1},
      {"1800", VoteTimeEntry::Invalid, -1},
      {"1:60", VoteTimeEntry::Invalid, -1},
      {"1:2:3:4", VoteTimeEntry::Invalid, -1},
      {"abc", VoteTimeEntry::Invalid, -1},
  };
  for (const Case& c : cases) {
    const VoteTimeEntry entry = CheckVoteTime(QString::fromLatin1(c.text), accepts);
    EXPECT_EQ(entry.kind, c.kind) << c.text;
    if (c.kind != VoteTimeEntry::Invalid) {
      EXPECT_EQ(entry.seconds, c.seconds) << c.text;
    }
  }
  // Nothing was set for real.
  EXPECT_EQ(engine.GetDelegateVoteTime(), before);
}

TEST_F(VoteControlRulesTest, BadReadingsSettledByHandCountAsSettledTryAgainMakesThemUnsettled) {
  Fill({{1, 1001, 1, 1, 1}, {2, 1002, 1, 1, 1}, {3, 1003, 1, 1, 1}});
  auto fail = [this](int seat, int inVoteMode) {
    ASSERT_TRUE(seats_.Locate("SeatNumber", seat));
    seats_.Edit();
    seats_.SetFieldValue("VoteResultReadError", 1);
    seats_.SetFieldValue("VotingUnitIsInVoteMode", inVoteMode);
    seats_.Post();
  };
  fail(1, 1);
  fail(3, 0);
  ASSERT_TRUE(seats_.Locate("SeatNumber", 2));
  EXPECT_EQ(CountUnsettledBadReadings(seats_), 2);
  EXPECT_EQ(seats_.FieldByName("SeatNumber").toInt(), 2) << "the cursor keeps its place";

  ASSERT_TRUE(seats_.Locate("SeatNumber", 1));
  EXPECT_FALSE(EnterReadingByHand(seats_, 4, true)) << "absent is no answer an operator enters";
  EXPECT_FALSE(EnterReadingByHand(seats_, -1, true));
  EXPECT_EQ(seats_.FieldByName("VoteResultManuallyEntered").toInt(), 0);
  ASSERT_TRUE(EnterReadingByHand(seats_, 3, true));
  EXPECT_EQ(seats_.FieldByName("VoteResult").toInt(), 3);
  EXPECT_EQ(seats_.FieldByName("VoteResultString").toString(), "Yes");
  EXPECT_EQ(seats_.FieldByName("VoteResultUpdated").toInt(), 1);
  EXPECT_EQ(seats_.FieldByName("VoteResultManuallyEntered").toInt(), 1);
  EXPECT_EQ(seats_.FieldByName("VoteResultReadError").toInt(), 1) << "still faulty, but settled";
  EXPECT_EQ(CountUnsettledBadReadings(seats_), 1);
  ASSERT_TRUE(seats_.Locate("SeatNumber", 3));
  ASSERT_TRUE(EnterReadingByHand(seats_, 0, true));
  EXPECT_EQ(seats_.FieldByName("VoteResultString").toString(), "Has not voted");
  EXPECT_EQ(CountUnsettledBadReadings(seats_), 0);

  // Read again: nothing settled any more; a unit out of vote mode gets it again.
  ASSERT_TRUE(TryReadingAgain(seats_, true));
  EXPECT_EQ(seats_.FieldByName("VoteResult").toInt(), 0);
  EXPECT_EQ(seats_.FieldByName("VoteResultReadError").toInt(), 0);
  EXPECT_EQ(seats_.FieldByName("VoteResultManuallyEntered").toInt(), 0);
  EXPECT_EQ(seats_.FieldByName("VotingSendVoteMode").toInt(), 1);
  ASSERT_TRUE(seats_.Locate("SeatNumber", 1));
  ASSERT_TRUE(TryReadingAgain(seats_, true)) << "a hand entry may be read again";
  EXPECT_EQ(seats_.FieldByName("VotingSendVoteMode").toInt(), 0) << "a unit in vote mode is only read again";
  // When the reading fails anew it counts as unsettled.
  fail(1, 1);
  EXPECT_EQ(CountUnsettledBadReadings(seats_), 1);
}

// The one rule every bad-reading command asks: only a present voter's failed
// reading (entered by hand since or not) while a vote runs. Any other row
// keeps what it holds, whichever command is given and however it reaches it.
TEST_F(VoteControlRulesTest, AnActionTouchesOnlyAPresentVotersFailedReadingWhileAVoteRuns) {
  struct Case {
    const char* what;
    Row row;
    int readError, manual, result;
    bool voteRunning;
    bool allowed;
    bool unsettled;  // counted by Done's check
  };
  const Case cases[] = {
      {"a bad reading", {12, 1012, 1, 1, 1}, 1, 0, 0, true, true, true},
      {"a bad reading entered by hand", {12, 1012, 1, 1, 1}, 1, 1, 1, true, true, false},
      {"a read row", {12, 1012, 1, 1, 1}, 0, 0, 3, true, false, false},
      {"a row read as no vote", {12, 1012, 1, 1, 1}, 0, 0, 0, true, false, false},
      {"an absent voter's failed reading", {12, 1012, 0, 1, 1}, 1, 0, 0, true, false, false},
      {"a non-voter's failed reading", {12, 1012, 1, 0, 1}, 1, 0, 0, true, false, false},
      {"a weightless voter's failed reading", {12, 1012, 1, 1, 0}, 1, 0, 0, true, false, false},
      {"a bad reading with no vote running", {12, 1012, 1, 1, 1}, 1, 0, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_ = test::MakeEngineDataRoot();
    seats_.Close();
    Fill({c.row});
    seats_.Edit();
    seats_.SetFieldValue("VoteResultReadError", c.readError);
    seats_.SetFieldValue("VoteResultManuallyEntered", c.manual);
    seats_.SetFieldValue("VoteResult", c.result);
    seats_.SetFieldValue("VotingUnitIsInVoteMode", 0);
    seats_.Post();
    const std::string before = RowInFile(12);
    EXPECT_EQ(BadReadingActionAllowed(seats_, c.voteRunning), c.allowed);
    EXPECT_EQ(CountUnsettledBadReadings(seats_), c.unsettled ? 1 : 0);
    if (!c.allowed) {
      // Neither the commands on the current row nor those by seat write.
      for (int result = VOTE_RESULT_NONE; result <= VOTE_RESULT_YES; ++result) {
        EXPECT_FALSE(EnterReadingByHand(seats_, result, c.voteRunning)) << result;
        EXPECT_FALSE(SettleBadReading(seats_, 12, result, c.voteRunning)) << result;
      }
      EXPECT_FALSE(TryReadingAgain(seats_, c.voteRunning));
      EXPECT_FALSE(SettleBadReading(seats_, 12, kReadAgain, c.voteRunning));
      EXPECT_EQ(RowInFile(12), before) << "the row keeps its reading";
      continue;
    }
    // Entered by hand (again), then read again; once read again the reading
    // is no longer a failed one and the commands leave it.
    ASSERT_TRUE(SettleBadReading(seats_, 12, VOTE_RESULT_ABSTAIN, c.voteRunning));
    EXPECT_EQ(RowInFile(12), "2 1 1 0");
    ASSERT_TRUE(SettleBadReading(seats_, 12, kReadAgain, c.voteRunning));
    EXPECT_EQ(RowInFile(12), "0 0 0 1");
    EXPECT_FALSE(SettleBadReading(seats_, 12, VOTE_RESULT_YES, c.voteRunning));
    EXPECT_FALSE(EnterReadingByHand(seats_, VOTE_RESULT_YES, c.voteRunning));
    EXPECT_EQ(RowInFile(12), "0 0 0 1");
  }
}

// Each seat state the voting tab meets, in each phase of a vote, under each
// command: a bad reading (entered by hand since or not, taken by the final
// sweep or not) is read again with every mark of its reading cleared, or
// entered by hand keeping the sweep's mark; anything else is refused, and so
// is every command once the rows hold the vote's final count (every present
// voter taken by the sweep, no bad reading left), which the engine then ends
// with, and once the vote has ended.
TEST_F(VoteControlRulesTest, EachSeatStateTakesEachCommandAsTheVotesPhaseAllows) {
  struct State {
    const char* name;
    int present, result, readError, manual, finalRead;
  };
  const State notRead{"not read", 1, 0, 0, 0, 0};
  const State read{"read", 1, 3, 0, 0, 0};
  const State readFinal{"read in the final sweep", 1, 3, 0, 0, 1};
  const State spoiled{"spoiled", 1, 0, 1, 0, 0};
  const State byHand{"entered by hand", 1, 2, 1, 1, 0};
  const State byHandFinal{"entered by hand and taken by the sweep", 1, 2, 1, 1, 1};
  const State absent{"absent", 0, VOTE_RESULT_ABSENT, 1, 0, 0};
  // The phase: whether the vote runs, and the other present voter's row.
  struct Phase {
    const char* name;
    bool voteRunning;
    State other;
  };
  const Phase running{"while the time runs", true, read};
  const Phase sweep{"in the final sweep, a bad reading left", true, spoiled};
  const Phase counted{"in the final sweep, every other row taken", true, readFinal};
  const Phase after{"after the vote", false, readFinal};
  struct Case {
    State state;
    Phase phase;
    bool allowed;
  };
  const Case cases[] = {
      {notRead, running, false},     {read, running, false},      {spoiled, running, true},
      {byHand, running, true},       {absent, running, false},    {notRead, sweep, false},
      {readFinal, sweep, false},     {spoiled, sweep, true},      {byHand, sweep, true},
      {byHandFinal, sweep, true},    {absent, sweep, false},      {byHand, counted, true},
      {byHandFinal, counted, false}, {readFinal, counted, false}, {spoiled, after, false},
      {byHandFinal, after, false},
  };
  struct Command {
    const char* name;
    std::int32_t choice;
  };
  const Command commands[] = {
      {"Try again", kReadAgain}, {"Vote Yes", VOTE_RESULT_YES}, {"No result", VOTE_RESULT_NONE}};
  const auto put = [this](int seat, const State& s) {
    ASSERT_TRUE(seats_.Locate("SeatNumber", seat));
    seats_.Edit();
    seats_.SetFieldValue("IsPresent", s.present);
    seats_.SetFieldValue("VoteResult", s.result);
    seats_.SetFieldValue("VoteResultReadError", s.readError);
    seats_.SetFieldValue("VoteResultManuallyEntered", s.manual);
    seats_.SetFieldValue("VoteResultFinalReadDone", s.finalRead);
    seats_.SetFieldValue("VotingSendVoteMode", 0);
    seats_.Post();
  };
  Fill({{12, 1012, 1, 1, 1}, {13, 1013, 1, 1, 1}});
  // Some hundred commits: what is tried is the rule, not the disk.
  TableConnection& connection = session_.Acquire(seats_.FilePath());
  connection.SetWaitForDisk(false);
  session_.Release(connection);
  for (const Case& c : cases) {
    for (const Command& command : commands) {
      SCOPED_TRACE(std::string(c.state.name) + ", " + c.phase.name + ": " + command.name);
      put(12, c.state);
      put(13, c.phase.other);
      const std::string before = RowState(12);
      const bool written = SettleBadReading(seats_, 12, command.choice, c.phase.voteRunning);
      EXPECT_EQ(written, c.allowed);
      if (!c.allowed) {
        EXPECT_EQ(RowState(12), before);
        continue;
      }
      // Read again: no result, no error, no hand mark, not taken by the
      // sweep (the unit is in vote mode). By hand: the result with its error
      // kept, and the sweep's mark as it was.
      const std::string want = command.choice == kReadAgain ? "0 0 0 0 0"
                                                            : std::to_string(command.choice) + " 1 1 " +
                                                                  std::to_string(c.state.finalRead) + " 0";
      EXPECT_EQ(RowState(12), want);
      const int otherUnsettled = c.phase.other.readError == 1 ? 1 : 0;
      EXPECT_EQ(CountUnsettledBadReadings(seats_), otherUnsettled) << "seat 12 counts as settled or read again";
    }
  }
}

// A command by seat asks the rule of the seat's row as the engine last wrote
// it, whatever the view still shows, and writes that seat's row alone: a seat
// that came into the faulty list meanwhile is not touched, and a seat the
// engine read meanwhile keeps its reading.
TEST_F(VoteControlRulesTest, ACommandBySeatActsOnThatSeatsRowAsTheEngineLastWroteIt) {
  std::vector<Row> rows;
  for (int seat = 1; seat <= 9; ++seat) rows.push_back({seat, 1000 + seat, 1, 1, 1});
  Fill(rows);
  // The faulty list, as the voting tab's view shows it.
  seats_.OnFilterRecord = [](Table& t) { return TDM3::IsBadReading(t); };
  seats_.SetFiltered(true);
  EngineWrites("UPDATE SeatInformation SET VoteResultReadError = 1 WHERE SeatNumber IN (7, 9)");
  seats_.Refresh();
  ASSERT_EQ(seats_.RecordCount(), 2);
  ASSERT_TRUE(seats_.Locate("SeatNumber", 7));

  // Seat 4 fails and comes before seat 7; the view has not read it yet.
  EngineWrites("UPDATE SeatInformation SET VoteResultReadError = 1 WHERE SeatNumber = 4");
  ASSERT_TRUE(SettleBadReading(seats_, 7, VOTE_RESULT_NO, true));
  EXPECT_EQ(RowInFile(7), "1 1 1 0");
  EXPECT_EQ(RowInFile(4), "0 1 0 0") << "the seat that came into the list is untouched";
  EXPECT_EQ(seats_.FieldByName("SeatNumber").toInt(), 7) << "the seat's row is current";
  EXPECT_EQ(seats_.RecordCount(), 3) << "the view was read again";

  // The engine reads seat 9 after all; the view still shows it faulty.
  ASSERT_TRUE(seats_.Locate("SeatNumber", 9));
  EngineWrites("UPDATE SeatInformation SET VoteResultReadError = 0, VoteResult = 3 WHERE SeatNumber = 9");
  EXPECT_FALSE(SettleBadReading(seats_, 9, VOTE_RESULT_NO, true));
  EXPECT_FALSE(SettleBadReading(seats_, 9, kReadAgain, true));
  EXPECT_EQ(RowInFile(9), "3 0 0 0") << "the delegate's own reading stays";
  // A seat not in the list.
  EXPECT_FALSE(SettleBadReading(seats_, 5, VOTE_RESULT_NO, true));
  EXPECT_EQ(RowInFile(5), "0 0 0 0");
}

TEST_F(VoteControlRulesTest, EachReportRunsOverItsRowsAndOrder) {
  struct Case {
    VoteReportKind kind;
    reports::VoteRowFilter filter;
    const char* index;
  };
  // The short result's print lists the voters as the vote left them, as its
  // export does: not by a presence changed since.
  const Case cases[] = {
      {VoteReportKind::Short, reports::VoteRowFilter::Voters, "byLastNameFirstName"},
      {VoteReportKind::FullByName, reports::VoteRowFilter::Voters, "byLastNameFirstName"},
      {VoteReportKind::FullBySeat, reports::VoteRowFilter::Voters, "bySeatNumber"},
  };
  for (const Case& c : cases) {
    const VoteReportRows rows = RowsForVoteReport(c.kind);
    EXPECT_EQ(rows.filter, c.filter) << static_cast<int>(c.filter);
    EXPECT_EQ(rows.index, c.index);
  }
}

}  // namespace
}  // namespace vandrel
