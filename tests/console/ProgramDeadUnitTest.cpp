// A delegate unit that does not answer, through the program over cu-sim:
// unit 1010 loses contact before vote mode's Start, or before the Reset
// after a vote, or comes back before Vote. Vote mode's window closes and
// every other unit has vote mode before Vote; the vote asks for the dead
// unit's bad reading, and with the seat entered by hand the files count every
// delegate's answer; a seat reopened after the vote's time is read again.
// Apart from it: votes on a line that loses or spoils a
// few replies each end within their time and a little more.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "engine/VoteNames.h"
#include "engine/commthrd.h"
#include "tests/console/ProgramRunRig.h"
#include "tests/support/engine/SimFrameLog.h"

// A namespace of its own: the unity batch joins this file with others that
// have helpers of the same names.
namespace vandrel::programdeadunit {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSeats = 12;
constexpr std::uint32_t kDead = 1010;
constexpr int kDeadSeat = 10;
constexpr const char* kNotTaken = "Vote mode not taken by 1 unit: seat 10";
// The vote's time, and the bound of a vote's end: its time and 30 s.
constexpr int kVoteTime = 5;
constexpr std::chrono::seconds kVoteEnd{kVoteTime + 30};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string InfoText(int id) { return timetexts::VoteInfoText(id).value_or(QString()).toStdString(); }

// The vote info field says one of the texts, no window of the vote up.
bool InfoSays(test::ProgramRun& run, const std::vector<int>& ids, std::chrono::milliseconds bound,
              std::string* said = nullptr) {
  std::set<std::string> texts;
  for (int id : ids) texts.insert(InfoText(id));
  return run.WaitFor(
      [&] {
        const std::string info = run.Value("get VoteInfoEdit");
        if (said) *said = info;
        return texts.count(info) != 0 && run.NoProgressWindow();
      },
      bound);
}

// Vote mode's window has closed and Vote is offered.
bool VoteOffered(test::ProgramRun& run) {
  return run.WaitFor(
      [&] { return run.NoProgressWindow() && run.Value("enabled VoteControlStartVoteScToolButton") == "1"; }, 30s);
}

// The units sent vote mode in the frames from index from on.
std::set<std::uint32_t> SentVoteMode(test::ProgramRun& run, std::size_t from) {
  std::set<std::uint32_t> units;
  const std::vector<test::LoggedFrame> frames = test::FramesReceived(run.Root() / "sim.log");
  for (std::size_t i = from; i < frames.size(); ++i)
    if (frames[i].Code() == CU_CMD_SET_VOTE_MODE && frames[i].Address() != 0) units.insert(frames[i].Address());
  return units;
}

std::size_t FramesSoFar(test::ProgramRun& run) { return test::FramesReceived(run.Root() / "sim.log").size(); }

// Delegate n votes 1 + (n + shift) % 3 (no, abstain, yes); the vote by seat
// as the by-seat result file words it.
std::string VoteOf(int seat, int shift = 0) {
  return "vote " + std::to_string(1000 + seat) + " " + std::to_string(1 + (seat + shift) % 3);
}
const char* WordOf(int seat) {
  static const char* const kWords[] = {"No", "Abstain", "Yes"};
  return kWords[seat % 3];
}

bool Configure(test::ProgramRun& run, int voteTime, bool files) {
  SettingsStore store(run.SettingsFile());
  if (!store.OpenKey(kSettingsKey, false)) return run.Fail("no settings key");
  if (files) store.WriteInteger("AutoLongBySeatResultExport", 1);
  store.WriteInteger("DelegateVoteTime", voteTime);
  return true;
}

enum class Dead { BeforeStart, BeforeReset, BackBeforeVote };

struct DeadCase {
  const char* name;
  Dead dead;
};

void PrintTo(const DeadCase& c, std::ostream* out) { *out << c.name; }

class ProgramDeadUnit : public ::testing::TestWithParam<DeadCase> {};

TEST_P(ProgramDeadUnit, EveryOtherUnitVotesAndTheDeadSeatIsABadReading) {
  const DeadCase& c = GetParam();
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats) && Configure(run, kVoteTime, true)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();
  std::vector<std::string> votes;
  for (int seat = 1; seat <= kSeats; ++seat) votes.push_back(VoteOf(seat));
  if (c.dead == Dead::BeforeReset) {
    ASSERT_TRUE(run.StartVote() && run.Sim().Script(votes, 30s)) << run.Error();
    ASSERT_TRUE(InfoSays(run, {strVoteInfoVotingDone}, kVoteEnd)) << run.Value("windows");
  }
  ASSERT_TRUE(run.Sim().Script({"contact 1010 off"}, 30s));
  const std::size_t pressed = FramesSoFar(run);
  if (c.dead == Dead::BeforeReset) {
    ASSERT_TRUE(run.Step("answer Yes") && run.Step("click VoteControlResetVoteResultScToolButton")) << run.Error();
  } else {
    ASSERT_TRUE(run.Step("click VoteControlStartVoteModeScToolButton", 60s)) << run.Error();
  }
  ASSERT_TRUE(VoteOffered(run)) << "vote mode's window stays up: " << run.Value("windows");
  // The status line names the seat whose unit has not taken vote mode.
  std::string info;
  EXPECT_TRUE(run.WaitFor([&] { return (info = run.Value("get VoteInfoEdit")) == kNotTaken; }, 10s))
      << "the vote info says '" << info << "'";
  std::set<std::uint32_t> others;
  for (int seat = 1; seat <= kSeats; ++seat)
    if (seat != kDeadSeat) others.insert(1000 + seat);
  std::set<std::uint32_t> sent = SentVoteMode(run, pressed);
  sent.erase(kDead);
  EXPECT_EQ(sent, others) << "a unit after the dead one had no vote mode before Vote";
  if (c.dead == Dead::BackBeforeVote) {
    // Start's transfer goes round until Vote: it reaches the unit once back.
    ASSERT_TRUE(run.Sim().Script({"contact 1010 on"}, 30s));
    const std::size_t back = FramesSoFar(run);
    ASSERT_TRUE(run.WaitFor([&] { return SentVoteMode(run, back).count(kDead) != 0; }, 30s))
        << "the transfer did not try the unit again";
    EXPECT_TRUE(run.WaitFor(
        [&] { return (info = run.Value("get VoteInfoEdit")) == InfoText(strVoteInfoWaitingForStart); }, 10s))
        << "once the unit took vote mode the vote info says '" << info << "'";
  }

  // Back before Vote, its delegate presses at once, before his unit is read.
  if (c.dead == Dead::BackBeforeVote) {
    ASSERT_TRUE(run.Sim().Script(votes, 30s));
  }
  ASSERT_TRUE(run.Step("click VoteControlStartVoteScToolButton")) << run.Error();
  // The vote's time runs out; the final sweep reads every unit again.
  std::string said;
  if (c.dead == Dead::BackBeforeVote) {
    // Its first exchange after the program's end of vote mode to every unit
    // went unanswered: it may have missed that end and hold a vote of an
    // earlier run, so its cast is a bad reading until the operator's word.
    // He asks the delegate and tries the seat again: its answer counts.
    ASSERT_TRUE(InfoSays(run, {strVoteInfoHandleBadReadings}, kVoteEnd, &said)) << "the vote says '" << said << "'";
    EXPECT_EQ(run.Value("get VoteControlBadReadingCountScNumericEdit"), "1");
    ASSERT_TRUE(run.Step("select VotingControlFilterGridScRadioGroup 1") && run.Step("row VotingScDBGrid 0") &&
                run.Step("click VoteControlHandleBadReadingTryAgain"))
        << run.Error();
    ASSERT_TRUE(InfoSays(run, {strVoteInfoVotingDone}, 30s, &said)) << "the vote says '" << said << "'";
    EXPECT_EQ(run.Value("get NumberOfVotesMadeShow"), std::to_string(kSeats));
  } else {
    votes.erase(votes.begin() + (kDeadSeat - 1));
    ASSERT_TRUE(run.Sim().Script(votes, 30s));
    ASSERT_TRUE(InfoSays(run, {strVoteInfoHandleBadReadings}, kVoteEnd, &said)) << "the vote says '" << said << "'";
    EXPECT_EQ(run.Value("get VoteControlBadReadingCountScNumericEdit"), "1");
    // The operator enters the seat's vote by hand from the faulty list.
    ASSERT_TRUE(run.Step("select VotingControlFilterGridScRadioGroup 1") && run.Step("row VotingScDBGrid 0") &&
                run.Step("click VoteControlHandleBadReadingVoteYes"))
        << run.Error();
    ASSERT_TRUE(InfoSays(run, {strVoteInfoVotingDone}, 30s, &said)) << "the vote says '" << said << "'";
  }
  std::vector<std::string> files = test::ResultFileNames(run);
  ASSERT_FALSE(files.empty()) << "no result file";
  const std::string text = test::ReadFileText(run.Results() / files.back());
  for (int seat = 1; seat <= kSeats; ++seat) {
    const std::string row = test::SeatRowOf(text, seat);
    // A vote entered by hand is written in capitals.
    const std::string want = c.dead != Dead::BackBeforeVote && seat == kDeadSeat ? "YES" : WordOf(seat);
    EXPECT_TRUE(Contains(row, want)) << "seat " << seat << ": " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Units, ProgramDeadUnit,
                         ::testing::Values(DeadCase{"DeadBeforeStart", Dead::BeforeStart},
                                           DeadCase{"DeadBeforeReset", Dead::BeforeReset},
                                           DeadCase{"BackBeforeVote", Dead::BackBeforeVote}),
                         [](const ::testing::TestParamInfo<DeadCase>& info) { return std::string(info.param.name); });

// At a vote's end with two units without contact (seats 4 and 7) the operator
// settles the bad readings by hand while the current row moves about (the
// seam's row is a click in the same column; then the arrow keys): Action is
// offered on a failed reading only, and the menu's commands given on a read
// row all the same write nothing. In the faulty list seat 4, read again,
// fails anew and comes back before seat 7 while seat 7's menu is open: the
// entry lands on seat 7. The file holds every delegate's own reading.
TEST(ProgramBadReadings, ActionTouchesOnlyTheFailedReadingChosen) {
  constexpr int kFirstDead = 4, kSecondDead = 7;
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats) && Configure(run, kVoteTime, true)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();
  ASSERT_TRUE(run.Sim().Script({"contact 1004 off", "contact 1007 off"}, 30s));
  ASSERT_TRUE(run.Step("click VoteControlStartVoteModeScToolButton", 60s)) << run.Error();
  ASSERT_TRUE(VoteOffered(run)) << "vote mode's window stays up: " << run.Value("windows");
  ASSERT_TRUE(run.Step("click VoteControlStartVoteScToolButton")) << run.Error();
  std::vector<std::string> votes;
  for (int seat = 1; seat <= kSeats; ++seat)
    if (seat != kFirstDead && seat != kSecondDead) votes.push_back(VoteOf(seat));
  ASSERT_TRUE(run.Sim().Script(votes, 30s));
  std::string said;
  ASSERT_TRUE(InfoSays(run, {strVoteInfoHandleBadReadings}, kVoteEnd, &said)) << "the vote says '" << said << "'";
  ASSERT_EQ(run.Value("get VoteControlBadReadingCountScNumericEdit"), "2");

  const std::vector<std::string> commands = {"VoteControlHandleBadReadingVoteYes", "VoteControlHandleBadReadingVoteNo",
                                             "VoteControlHandleBadReadingVoteAbstain",
                                             "VoteControlHandleBadReadingNoVote",
                                             "VoteControlHandleBadReadingTryAgain"};
  const auto action = [&] { return run.Value("enabled VoteControlHandleBadReadingScMenuButton"); };
  const auto current = [&] { return run.Value("get VotingScDBGrid text"); };
  // Every voter listed, by seat: row n is seat n + 1.
  ASSERT_TRUE(run.Step("select VotingControlFilterGridScRadioGroup 0")) << run.Error();
  ASSERT_TRUE(run.Step("row VotingScDBGrid 3")) << run.Error();
  ASSERT_EQ(current(), "4");
  EXPECT_EQ(action(), "1") << "seat 4's reading failed";
  ASSERT_TRUE(run.Step("row VotingScDBGrid 4")) << run.Error();
  ASSERT_EQ(current(), "5");
  EXPECT_EQ(action(), "0") << "seat 5 was read";
  for (const std::string& command : commands) EXPECT_TRUE(run.Step("click " + command)) << run.Error();
  ASSERT_TRUE(run.Step("key VotingScDBGrid Up")) << run.Error();
  ASSERT_EQ(current(), "4");
  EXPECT_EQ(action(), "1") << "back on seat 4";
  ASSERT_TRUE(run.Step("key VotingScDBGrid Down") && run.Step("key VotingScDBGrid Down")) << run.Error();
  ASSERT_EQ(current(), "6");
  EXPECT_EQ(action(), "0") << "seat 6 was read";
  for (const std::string& command : commands) EXPECT_TRUE(run.Step("click " + command)) << run.Error();
  EXPECT_EQ(run.Value("get VoteControlBadReadingCountScNumericEdit"), "2");

  // The faulty list: seat 4 read again leaves it, and seat 7 is current.
  ASSERT_TRUE(run.Step("select VotingControlFilterGridScRadioGroup 1")) << run.Error();
  ASSERT_EQ(run.Value("rows VotingScDBGrid"), "2");
  ASSERT_TRUE(run.Step("row VotingScDBGrid 0") && run.Step("click VoteControlHandleBadReadingTryAgain")) << run.Error();
  ASSERT_EQ(current(), "7");
  // Seat 7's menu opens from Action and stays up; meanwhile seat 4 fails anew.
  ASSERT_TRUE(run.Step("post click VoteControlHandleBadReadingScMenuButton")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("visible VotingControlHandleBadReadingDropDownMenu") == "1"; }, 10s));
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("rows VotingScDBGrid") == "2"; }, 30s))
      << "seat 4 did not come back into the faulty list";
  EXPECT_TRUE(run.Step("click VoteControlHandleBadReadingVoteNo")) << run.Error();
  EXPECT_TRUE(run.Step("key VotingControlHandleBadReadingDropDownMenu Escape")) << run.Error();
  // Seat 4 is entered by hand too; with both settled the vote ends.
  ASSERT_TRUE(run.Step("row VotingScDBGrid 0")) << run.Error();
  ASSERT_EQ(current(), "4");
  ASSERT_TRUE(run.Step("click VoteControlHandleBadReadingVoteYes")) << run.Error();
  ASSERT_TRUE(InfoSays(run, {strVoteInfoVotingDone}, 30s, &said)) << "the vote says '" << said << "'";

  std::vector<std::string> files = test::ResultFileNames(run);
  ASSERT_FALSE(files.empty()) << "no result file";
  const std::string text = test::ReadFileText(run.Results() / files.back());
  for (int seat = 1; seat <= kSeats; ++seat) {
    const std::string row = test::SeatRowOf(text, seat);
    // A vote entered by hand is written in capitals.
    const std::string want = seat == kFirstDead ? "YES" : seat == kSecondDead ? "NO" : WordOf(seat);
    EXPECT_TRUE(Contains(row, want)) << "seat " << seat << ": " << row;
    if (seat != kFirstDead && seat != kSecondDead) {
      for (const char* hand : {"YES", "NO", "ABSTAIN"})
        EXPECT_FALSE(Contains(row, hand)) << "seat " << seat << ": " << row;
    }
  }
}

// After the vote's time, with two units in vote mode that give no reading
// (seats 3 and 4): seat 3 is entered by hand Yes, its unit answers again
// holding No, and Try again reads it; seat 6's delegate leaves and comes back with another vote,
// which is read. With seat 4 entered by hand the vote ends, and the file
// holds seat 3's and seat 6's own votes.
TEST(ProgramBadReadings, ASeatReopenedAfterTheTimeIsReadAgain) {
  constexpr int kReopened = 3, kHeldOpen = 4, kLeaving = 6;
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats) && Configure(run, kVoteTime, true)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();
  ASSERT_TRUE(run.Sim().Script({"answer-votes 1003 off", "answer-votes 1004 off"}, 30s));
  ASSERT_TRUE(run.Step("click VoteControlStartVoteModeScToolButton", 60s)) << run.Error();
  ASSERT_TRUE(VoteOffered(run)) << "vote mode's window stays up: " << run.Value("windows");
  ASSERT_TRUE(run.Step("click VoteControlStartVoteScToolButton")) << run.Error();
  std::vector<std::string> votes;
  for (int seat = 1; seat <= kSeats; ++seat)
    if (seat != kHeldOpen) votes.push_back(VoteOf(seat));
  ASSERT_TRUE(run.Sim().Script(votes, 30s));
  std::string said;
  ASSERT_TRUE(InfoSays(run, {strVoteInfoHandleBadReadings}, kVoteEnd, &said)) << "the vote says '" << said << "'";
  const auto current = [&] { return run.Value("get VotingScDBGrid text"); };
  const auto stored = [&](int seat) {
    std::map<std::uint32_t, int> rows;
    return run.StoredVotes(rows) ? rows[1000 + static_cast<std::uint32_t>(seat)] : -1;
  };
  ASSERT_TRUE(run.Step("select VotingControlFilterGridScRadioGroup 1") && run.Step("row VotingScDBGrid 0"))
      << run.Error();
  ASSERT_EQ(current(), "3");
  ASSERT_TRUE(run.Step("click VoteControlHandleBadReadingVoteYes")) << run.Error();
  ASSERT_TRUE(run.Sim().Script({"answer-votes 1003 on"}, 30s));
  ASSERT_TRUE(run.Step("row VotingScDBGrid 0")) << run.Error();
  ASSERT_EQ(current(), "3");
  ASSERT_TRUE(run.Step("click VoteControlHandleBadReadingTryAgain")) << run.Error();
  EXPECT_TRUE(run.WaitFor([&] { return stored(kReopened) == VOTE_RESULT_NO; }, 30s))
      << "seat 3's unit was not read again: " << stored(kReopened);

  ASSERT_TRUE(run.WriteSeatRow(kLeaving, "IsPresent = 0")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return stored(kLeaving) == VOTE_RESULT_ABSENT; }, 30s)) << stored(kLeaving);
  ASSERT_TRUE(run.Sim().Script({"vote 1006 3"}, 30s));
  ASSERT_TRUE(run.WriteSeatRow(kLeaving, "IsPresent = 1")) << run.Error();
  EXPECT_TRUE(run.WaitFor([&] { return stored(kLeaving) == VOTE_RESULT_YES; }, 30s))
      << "seat 6, back, was not read: " << stored(kLeaving);

  ASSERT_TRUE(run.Step("row VotingScDBGrid 0")) << run.Error();
  ASSERT_EQ(current(), "4");
  ASSERT_TRUE(run.Step("click VoteControlHandleBadReadingVoteAbstain")) << run.Error();
  ASSERT_TRUE(InfoSays(run, {strVoteInfoVotingDone}, 30s, &said)) << "the vote says '" << said << "'";
  EXPECT_EQ(run.Value("get AbsentVotesShow"), "0");
  std::vector<std::string> files = test::ResultFileNames(run);
  ASSERT_FALSE(files.empty()) << "no result file";
  const std::string text = test::ReadFileText(run.Results() / files.back());
  for (int seat = 1; seat <= kSeats; ++seat) {
    const std::string row = test::SeatRowOf(text, seat);
    const std::string want = seat == kHeldOpen ? "ABSTAIN" : seat == kLeaving ? "Yes" : WordOf(seat);
    EXPECT_TRUE(Contains(row, want)) << "seat " << seat << ": " << row;
  }
  EXPECT_FALSE(Contains(test::SeatRowOf(text, kReopened), "YES")) << "the hand entry stayed";
}

// Ten votes of a short time on a line that loses, delays or spoils 3 % of
// the replies: each ends within its time and 30 s, with its result, asking
// for its bad readings (then cancelled), or told as failed; none stays
// "Voting started" with nothing running.
TEST(ProgramFaultyLineVotes, EachVoteEndsWithinItsTimeAndAlittleMore) {
  constexpr int kShortTime = 2;
  constexpr int kVotes = 10;
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats, {"--seed", "1"}) && Configure(run, kShortTime, false)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();
  ASSERT_TRUE(run.Sim().Script({"fault-rate 0.03"}, 30s));
  ASSERT_TRUE(run.Step("click VoteControlStartVoteModeScToolButton", 60s)) << run.Error();
  std::map<std::string, int> ends;
  std::string said;  // how the last vote ended
  for (int vote = 1; vote <= kVotes; ++vote) {
    SCOPED_TRACE("vote " + std::to_string(vote));
    ASSERT_TRUE(VoteOffered(run)) << "the last vote ended '" << said << "', the vote info says '"
                                  << run.Value("get VoteInfoEdit") << "'; windows: " << run.Value("windows");
    ASSERT_TRUE(run.Step("click VoteControlStartVoteScToolButton")) << run.Error();
    std::vector<std::string> votes;
    for (int seat = 1; seat <= kSeats; ++seat) votes.push_back(VoteOf(seat, vote));
    ASSERT_TRUE(run.Sim().Script(votes, 30s));
    ASSERT_TRUE(InfoSays(run, {strVoteInfoVotingDone, strVoteInfoHandleBadReadings, strVoteInfoVotingFailed},
                         std::chrono::seconds(kShortTime + 30), &said))
        << "the vote says '" << said << "'";
    ++ends[said];
    const std::string done = InfoText(strVoteInfoVotingDone);
    if (said == InfoText(strVoteInfoHandleBadReadings)) {
      // The final sweep asks a bad reading once more: the vote may still end
      // with its result, before Cancel or as Cancel comes (then the result
      // is kept, as its own end keeps it).
      const bool cancelled = run.Command("click VoteControlCancelVoteScToolButton", 60s).rfind("ok", 0) == 0;
      if (!cancelled) {
        ASSERT_TRUE(InfoSays(run, {strVoteInfoVotingDone}, 30s, &said)) << "the vote says '" << said << "'";
      } else {
        said = run.Value("get VoteInfoEdit");
      }
    }
    // A vote with its result waits for Reset, which puts the units into vote
    // mode again; a cancelled one is reset by its end.
    if (said == done) {
      ASSERT_TRUE(run.Step("answer Yes") && run.Step("click VoteControlResetVoteResultScToolButton")) << run.Error();
    }
  }
  std::string summary;
  for (const auto& [end, count] : ends) summary += " " + std::to_string(count) + " '" + end + "'";
  std::cout << "the votes ended:" << summary << "\n";
}

}  // namespace
}  // namespace vandrel::programdeadunit
