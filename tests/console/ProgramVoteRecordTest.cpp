// A vote is filed under the matter it was held on, through the program over
// cu-sim with the three automatic result files on: the operator makes
// another matter current (Next matter, or Make current matter of another
// row) while the vote ends, with the question answered during the final
// reading pass or still open when the vote's end comes, or after the end.
// The files, the marker a start recovers from, a print's PDF and an export
// all take the vote as it was held: its matter, and its seats as they voted.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "console/FinishedVoteRecovery.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "tests/console/ProgramRunRig.h"

// A namespace of its own: the unity batch joins this file with others that
// have helpers of the same names.
namespace vandrel::programvoterecord {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSeats = 4;
// Delegate 1 votes yes, 2 no, 3 abstains, 4 yes.
const std::vector<std::string> kVotes{"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"};
// Those votes as a full result lists them, by seat.
const std::string kAnswers[kSeats] = {"Yes", "No", "Abstain", "Yes"};
// The agenda: the vote is held on the first matter, current at the start.
const std::string kVoted = "Opening";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The agenda's three matters, put in while the program is closed.
bool AddMatters(test::ProgramRun& run) {
  const fs::path file = run.DataRoot() / "DB_Standard" / "Agenda.db";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return run.Fail("cannot open " + file.string());
  }
  char* message = nullptr;
  const int rc = sqlite3_exec(db,
                              "INSERT INTO Agenda (Matter, VotingYesDescription, VotingNoDescription) VALUES "
                              "('Opening', 'For', 'Against'), ('Minutes', 'Approve', 'Reject'), "
                              "('Budget', 'Accept', 'Refuse')",
                              nullptr, nullptr, &message);
  const std::string why = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  return rc == SQLITE_OK || run.Fail("cannot fill " + file.string() + ": " + why);
}

// The three automatic result files, a view delay of 2 s, a long vote time.
bool Configure(test::ProgramRun& run) {
  SettingsStore store(run.SettingsFile());
  if (!store.OpenKey(kSettingsKey, false)) return run.Fail("no settings key");
  for (const char* name : {"AutoShortResultExport", "AutoLongByNameResultExport", "AutoLongBySeatResultExport"})
    store.WriteInteger(name, 1);
  store.WriteInteger("VoteResultDisplayDelayTime", 2);
  store.WriteInteger("DelegateVoteTime", 120);
  return true;
}

// The index of the main window's page that shows the component (-1: none).
int PageOf(test::ProgramRun& run, const std::string& component) {
  for (int index = 0; index < 12; ++index)
    if (run.Command("select MainScPageControl " + std::to_string(index)).rfind("ok", 0) == 0 &&
        run.Value("visible " + component) == "1")
      return index;
  return -1;
}

// The vote's end is over: its result on show, no window of it up.
bool VoteDone(test::ProgramRun& run) {
  const std::string done = timetexts::VoteInfoText(strVoteInfoVotingDone).value_or(QString()).toStdString();
  return run.WaitFor(
      [&] {
        const std::string windows = run.Value("windows");
        return Contains(windows, "MainForm") && !Contains(windows, "ProgressBarForm") &&
               !Contains(windows, "RgPrintProgressForm") && !Contains(windows, "MessageBoxForm") &&
               run.Value("get VoteInfoEdit") == done;
      },
      120s);
}

// The operator's print or export has written its file: the click's reply
// comes as its progress window opens.
bool ReportWritten(test::ProgramRun& run, const fs::path& file) {
  return run.WaitFor(
      [&] {
        const std::string windows = run.Value("windows");
        return fs::exists(file) && Contains(windows, "MainForm") && !Contains(windows, "RgPrintProgressForm");
      },
      120s);
}

enum class Change { Next, MakeCurrent };

// Whether the change's question was answered (each box the program opens is
// in its dialog log): given its answer beforehand, the program makes the
// other matter current as it takes that answer, in the same command.
bool MatterChanged(test::ProgramRun& run, Change change) {
  const std::string question =
      LoadStr(change == Change::Next ? strNextMatterActive : strMakeMatterActive).toStdString();
  for (const std::string& box : run.Boxes())
    if (Contains(box, question)) return true;
  return false;
}
// When the other matter is made current: its question answered during the
// final reading pass (given with Done), its question open when the vote's
// end comes, or after the vote's end.
enum class When { FinalPass, QuestionOpen, AfterEnd };
// What the row reads of the vote besides its files: the file the next start
// recovers (the program killed at the row's point of the vote's end), the
// operator's print with no queue (a PDF), the operator's export after the
// first delegate left (marked absent, his weight taken off).
enum class Read { Files, Recovered, Print, Export };

struct RecordCase {
  const char* name;
  Change change;
  When when;
  Read read;
  // Read::Recovered: the kill point the program dies at.
  const char* kill = "";
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class ProgramVoteRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ProgramVoteRecord, TheVotesFilesTakeTheVoteAsItWasHeld) {
  const RecordCase& c = GetParam();
  const std::string other = c.change == Change::Next ? "Minutes" : "Budget";
  const std::string changeCommand = c.change == Change::Next ? "click NextAgendaMatterScToolButton"
                                                             : "click MakeAgendaLineCurrentMatterScToolbarButton";
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(AddMatters(run) && Configure(run)) << run.Error();
  ASSERT_TRUE(run.Launch(c.read == Read::Recovered
                             ? std::vector<std::string>{std::string("VANDREL_KILL_POINT=") + c.kill}
                             : std::vector<std::string>{}))
      << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  const int votingPage = PageOf(run, "VoteControlStartVoteModeScToolButton");
  const int agendaPage = PageOf(run, "NextAgendaMatterScToolButton");
  ASSERT_GE(votingPage, 0);
  ASSERT_GE(agendaPage, 0);
  ASSERT_EQ(run.Value("get AgendaTabCurrentMatterScEdit"), kVoted);
  if (c.change == Change::MakeCurrent) {
    ASSERT_TRUE(run.Step("row AgendaDBGrid 2")) << run.Error();
  }
  const std::string showAgenda = "select MainScPageControl " + std::to_string(agendaPage);
  const std::string showVoting = "select MainScPageControl " + std::to_string(votingPage);

  ASSERT_TRUE(run.StartVote()) << run.Error();
  ASSERT_TRUE(run.Sim().Script(kVotes, 30s)) << "the votes were not scripted";
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("get NumberOfVotesMadeShow") == "4"; }, 60s))
      << "the votes were not all read";
  if (c.when == When::AfterEnd) {
    ASSERT_TRUE(run.Step("click VoteControlVotingDoneScToolButton")) << run.Error();
    ASSERT_TRUE(VoteDone(run)) << "the vote's end did not end: " << run.Value("windows");
    ASSERT_TRUE(run.Step(showAgenda) && run.Step("answer Yes") && run.Step(changeCommand)) << run.Error();
  } else {
    // Done and the change given at once, the program held still meanwhile,
    // and the units' answers slowed to a third of the line's 1 s time-out:
    // the final reading pass then takes over a second, time for the change
    // to reach the program before it ends also in a loaded sanitizer run
    // (where 80 ms an answer was not).
    ASSERT_TRUE(run.Sim().Script({"fault delay 350 x40"})) << "the answers were not slowed";
    // The final pass's rows hold the program where the vote's end marks it,
    // to see that the change came before that end.
    if (c.when == When::FinalPass) {
      ASSERT_TRUE(run.Step("hold vote.result-unkept")) << run.Error();
    }
    run.Program().Signal(SIGSTOP);
    bool sent = run.Send("click VoteControlVotingDoneScToolButton") && run.Send(showAgenda);
    if (c.when == When::FinalPass)
      sent = sent && run.Send("answer Yes") && run.Send(changeCommand);
    else
      sent = sent && run.Send("boxes shown") && run.Send("post " + changeCommand);
    run.Program().Signal(SIGCONT);
    ASSERT_TRUE(sent) << run.Error();
    if (c.when == When::FinalPass) {
      ASSERT_TRUE(run.Held(120s)) << run.Error();
      const bool changed = MatterChanged(run, c.change);
      run.Program().Signal(SIGCONT);
      ASSERT_TRUE(changed) << "the other matter was not current as the vote ended: "
                           << ::testing::PrintToString(run.Boxes());
    }
  }
  if (c.read == Read::Recovered) {
    ASSERT_EQ(run.Program().Reap(120s), 128 + SIGKILL) << "the program was not killed at " << c.kill;
    EXPECT_TRUE(test::ResultFileNames(run).empty());
    ASSERT_TRUE(run.Launch()) << run.Error();
    const std::vector<std::string> files = test::ResultFileNames(run);
    const fs::path recovered = run.Results() / (kVoted + " - LS_1 recovered.rtf");
    std::string listed;
    for (const std::string& file : files) listed += " '" + file + "'";
    ASSERT_TRUE(fs::exists(recovered)) << "recovered as:" << listed;
    const std::string text = test::ReadFileText(recovered);
    EXPECT_TRUE(Contains(text, kVoted));
    EXPECT_FALSE(Contains(text, other));
    for (int seat = 1; seat <= kSeats; ++seat) {
      const std::string row = test::SeatRowOf(text, seat);
      EXPECT_TRUE(Contains(row, kAnswers[seat - 1])) << "seat " << seat << ": " << row;
    }
    ASSERT_TRUE(run.Close()) << run.Error();
    return;
  }
  if (c.when == When::QuestionOpen) {
    // The vote's end came inside the question's step: marked at once.
    ASSERT_TRUE(run.WaitFor([&] { return fs::exists(run.DataRoot() / kFinishedVoteMarkerFile); }, 60s))
        << "the vote did not end while the question was open";
    ASSERT_EQ(run.Value("windows").rfind("MessageBoxForm", 0), 0u) << "the question went by itself";
    ASSERT_TRUE(run.Step("click Button1") && run.Step("boxes answered")) << run.Error();  // Yes
  }
  ASSERT_TRUE(run.Step(showVoting)) << run.Error();
  ASSERT_TRUE(VoteDone(run)) << "the vote's end did not end: " << run.Value("windows");
  EXPECT_EQ(run.Value("get AgendaTabCurrentMatterScEdit"), other) << "the other matter was not made current";

  std::vector<std::string> files{kVoted + " - LN_1.rtf", kVoted + " - LS_1.rtf", kVoted + " - Short_1.rtf"};
  if (c.read == Read::Print) {
    ASSERT_TRUE(run.Step("print") && run.Step("click ShortVoteResultPopupMenu", 120s)) << run.Error();
    const fs::path pdf = run.Results() / (kVoted + " - Short_1.pdf");
    EXPECT_TRUE(ReportWritten(run, pdf)) << "no print named by the voted matter";
    if (fs::exists(pdf) && test::RunCommand("command -v pdftotext").exitCode == 0) {
      const std::string text = test::RunCommand("pdftotext '" + pdf.string() + "' -").output;
      EXPECT_TRUE(Contains(text, kVoted)) << text;
      EXPECT_FALSE(Contains(text, other)) << text;
    }
    files.push_back(pdf.filename().string());
  } else if (c.read == Read::Export) {
    ASSERT_TRUE(run.WriteSeatRow(1, "IsPresent = 0, VoteWeight = 0")) << run.Error();
    const fs::path exported = run.Results() / "exported.rtf";
    ASSERT_TRUE(run.Step("file " + exported.string()) && run.Step("click ExportLongVoteResultPopupMenu", 120s))
        << run.Error();
    ASSERT_TRUE(ReportWritten(run, exported)) << "the export was not written";
    const std::string row = test::SeatRowOf(test::ReadFileText(exported), 1);
    EXPECT_TRUE(Contains(row, "Yes")) << "the first delegate is not listed as he voted: " << row;
    EXPECT_FALSE(Contains(row, "Absent")) << row;
    files.push_back(exported.filename().string());
  }
  std::vector<std::string> written = test::ResultFileNames(run);
  std::sort(written.begin(), written.end());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(written, files);
  for (const std::string& file : files) {
    if (!file.ends_with(".rtf")) continue;
    SCOPED_TRACE(file);
    const std::string text = test::ReadFileText(run.Results() / file);
    EXPECT_TRUE(Contains(text, kVoted)) << "not titled with the voted matter";
    EXPECT_FALSE(Contains(text, other)) << "titled with the matter made current later";
  }
  EXPECT_FALSE(fs::exists(run.DataRoot() / kFinishedVoteMarkerFile)) << "kept, but still marked";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ProgramVoteRecord,
    ::testing::Values(RecordCase{"NextDuringTheFinalPass", Change::Next, When::FinalPass, Read::Files},
                      RecordCase{"NextAskingAsTheVoteEnds", Change::Next, When::QuestionOpen, Read::Files},
                      RecordCase{"MakeCurrentDuringTheFinalPass", Change::MakeCurrent, When::FinalPass, Read::Files},
                      RecordCase{"MakeCurrentAskingAsTheVoteEnds", Change::MakeCurrent, When::QuestionOpen,
                                 Read::Files},
                      RecordCase{"TheMarkerAfterNextDuringTheFinalPass", Change::Next, When::FinalPass, Read::Recovered,
                                 "vote.result-unkept"},
                      RecordCase{"TheSeatsCopiedAfterNextDuringTheFinalPass", Change::Next, When::FinalPass,
                                 Read::Recovered, "vote.seats-copied"},
                      RecordCase{"APrintAfterNext", Change::Next, When::AfterEnd, Read::Print},
                      RecordCase{"AnExportAfterADelegateLeft", Change::Next, When::AfterEnd, Read::Export}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vandrel::programvoterecord
