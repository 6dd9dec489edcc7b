// A vote killed after Done but before its result files: the program, on the
// simulated central unit in a home of its own, is killed with SIGKILL at the
// moment the finished vote's files would be written; the next start writes
// the full result file from the last run's seat table, says once where it
// is, and starts with the seat table emptied as always.

#include "console/FinishedVoteRecovery.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/VoteResultTexts.h"
#include "platform/os/TemporaryFile.h"
#include "tests/console/ProgramRunRig.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSeats = 4;

// The text of each seat's row in a full result by seat: from its name to the next seat's name.
std::string RowOf(const std::string& text, int seat) {
  const std::string name = "Delegate " + std::to_string(seat);
  const std::size_t begin = text.find(name);
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find("Delegate " + std::to_string(seat + 1), begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

// The files of folder under their final names, left whole by their writers:
// a file takes its name only once it is written, and a temporary still
// being written beside it is left out.
std::vector<fs::path> WrittenFilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::path& file : FilesIn(folder))
    if (!IsTemporaryFileName(file.filename().string())) files.push_back(file);
  return files;
}

// A vote's Done writes its three automatic result files.
void WriteResultFilesAtDone(test::ProgramRun& run) {
  SettingsStore store(run.SettingsFile());
  ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
  for (const char* name : {"AutoShortResultExport", "AutoLongByNameResultExport", "AutoLongBySeatResultExport"})
    store.WriteInteger(name, 1);
}

TEST(FinishedVoteRecovery, AVoteKilledBeforeItsFilesIsWrittenAtTheNextStartAndToldOnce) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_NO_FATAL_FAILURE(WriteResultFilesAtDone(run));
  ASSERT_TRUE(run.Launch({"VANDREL_KILL_POINT=vote.result-unkept"})) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVote()) << run.Error();
  ASSERT_TRUE(run.CastAndFinish({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"})) << run.Error();
  ASSERT_EQ(run.Program().Reap(60s), 128 + SIGKILL) << "the program was not killed before the result files";

  // Counted and stored, but no file written.
  std::map<std::uint32_t, int> stored;
  ASSERT_TRUE(run.StoredVotes(stored)) << run.Error();
  ASSERT_EQ(stored, (std::map<std::uint32_t, int>{{1001, 3}, {1002, 1}, {1003, 2}, {1004, 3}}));
  EXPECT_TRUE(FilesIn(run.Results()).empty());
  EXPECT_TRUE(fs::exists(run.DataRoot() / kFinishedVoteMarkerFile));
  const std::size_t boxesBefore = run.Boxes().size();

  ASSERT_TRUE(run.Launch()) << run.Error();
  // The conference was never stopped either: its attendance lists are
  // recovered beside the vote, and told in a box of their own.
  const fs::path recovered = run.Results() / "Vandrel Control - LS_1 recovered.rtf";
  std::vector<fs::path> files = FilesIn(run.Results());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files, (std::vector<fs::path>{run.Results() / "Vandrel Control - Attendance recovered.rtf",
                                          run.Results() / "Vandrel Control - Fee recovered.rtf", recovered}));
  std::vector<std::string> boxes = run.Boxes();
  ASSERT_EQ(boxes.size(), boxesBefore + 2);
  EXPECT_EQ(std::count_if(boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore), boxes.end(),
                          [&](const std::string& box) {
                            return box.find("Its full result is in the file\\n" + recovered.string()) !=
                                   std::string::npos;
                          }),
            1);
  // Every seat with its vote, in seat order.
  const std::string text = test::ReadFileText(recovered);
  for (int seat = 1; seat <= kSeats; ++seat) {
    const std::string word = GetVoteResultText(stored[1000 + seat], false).toStdString();
    EXPECT_NE(RowOf(text, seat).find(word), std::string::npos) << "seat " << seat << " without '" << word << "'";
  }
  struct stat info {};
  ASSERT_EQ(::stat(recovered.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0007, 0u) << "a file of delegates' votes readable by all";
  // The start emptied the seat table as always, and the marker is gone.
  ASSERT_TRUE(run.StoredVotes(stored)) << run.Error();
  for (const auto& [unit, vote] : stored) EXPECT_EQ(vote, 0) << unit;
  EXPECT_FALSE(fs::exists(run.DataRoot() / kFinishedVoteMarkerFile));

  // Told once: the next start finds nothing to recover.
  ASSERT_TRUE(run.Close()) << run.Error();
  const std::size_t afterClose = run.Boxes().size();
  ASSERT_TRUE(run.Launch()) << run.Error();
  EXPECT_EQ(run.Boxes().size(), afterClose);
  EXPECT_EQ(FilesIn(run.Results()).size(), 3u);
  ASSERT_TRUE(run.Close()) << run.Error();
}

// Killed after the vote's last file, before its marker went, or between two
// of its files: the next start writes no file of the vote after the last,
// and only the missing ones, each once, between two; its box says which
// files it found and which it wrote. The start after that has nothing to tell.
struct KilledAmongFilesCase {
  const char* name;
  const char* point;
  std::vector<std::string> found;    // the vote's files the kill left
  std::vector<std::string> written;  // the vote's files the start writes
  std::string box;                   // how the vote's box begins
};

void PrintTo(const KilledAmongFilesCase& c, std::ostream* out) { *out << c.name; }

// Each kill point a process of its own: a case runs the program three times,
// which under the sanitizers takes a minute or more, and the cases spread
// over the cores.
class FinishedVoteKilledAmongItsFiles : public ::testing::TestWithParam<KilledAmongFilesCase> {};

TEST_P(FinishedVoteKilledAmongItsFiles, LeavesOnlyTheFilesMissing) {
  const KilledAmongFilesCase& c = GetParam();
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_NO_FATAL_FAILURE(WriteResultFilesAtDone(run));
  ASSERT_TRUE(run.Launch({std::string("VANDREL_KILL_POINT=") + c.point})) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVote()) << run.Error();
  ASSERT_TRUE(run.CastAndFinish({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"})) << run.Error();
  ASSERT_EQ(run.Program().Reap(60s), 128 + SIGKILL) << "the program was not killed at " << c.point;
  std::vector<fs::path> found;
  for (const std::string& name : c.found) found.push_back(run.Results() / name);
  std::vector<fs::path> files = FilesIn(run.Results());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files, found);
  ASSERT_TRUE(fs::exists(run.DataRoot() / kFinishedVoteMarkerFile));
  const std::size_t boxesBefore = run.Boxes().size();

  ASSERT_TRUE(run.Launch()) << run.Error();
  // Beside the conference's lists, recovered as it was never stopped.
  std::vector<fs::path> expected = found;
  for (const std::string& name : c.written) expected.push_back(run.Results() / name);
  for (const char* list : {"Vandrel Control - Attendance recovered.rtf", "Vandrel Control - Fee recovered.rtf"})
    expected.push_back(run.Results() / list);
  std::sort(expected.begin(), expected.end());
  files = FilesIn(run.Results());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, expected);
  const std::vector<std::string> boxes = run.Boxes();
  ASSERT_EQ(boxes.size(), boxesBefore + 2);
  const auto box = std::find_if(boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore), boxes.end(),
                                [&](const std::string& text) { return text.find(c.box) != std::string::npos; });
  ASSERT_NE(box, boxes.end()) << ::testing::PrintToString(boxes);
  for (const fs::path& file : found) EXPECT_NE(box->find("\\n" + file.string()), std::string::npos) << *box;
  for (const std::string& name : c.written) {
    EXPECT_NE(box->find("A file missing is written now:\\n" + (run.Results() / name).string()), std::string::npos)
        << *box;
    // Every seat with its vote, in seat order.
    const std::string text = test::ReadFileText(run.Results() / name);
    for (int seat = 1; seat <= kSeats; ++seat)
      EXPECT_NE(RowOf(text, seat)
                    .find(GetVoteResultText(seat == 2   ? 1
                                            : seat == 3 ? 2
                                                        : 3,
                                            false)
                              .toStdString()),
                std::string::npos)
          << "seat " << seat;
  }
  if (c.written.empty()) {
    EXPECT_NE(box->find("No file is written again."), std::string::npos) << *box;
  }
  EXPECT_FALSE(fs::exists(run.DataRoot() / kFinishedVoteMarkerFile));

  // Told once: the next start finds nothing to recover.
  ASSERT_TRUE(run.Close()) << run.Error();
  const std::size_t afterClose = run.Boxes().size();
  ASSERT_TRUE(run.Launch()) << run.Error();
  EXPECT_EQ(run.Boxes().size(), afterClose);
  EXPECT_EQ(FilesIn(run.Results()).size(), expected.size());
  ASSERT_TRUE(run.Close()) << run.Error();
}

INSTANTIATE_TEST_SUITE_P(
    Points, FinishedVoteKilledAmongItsFiles,
    ::testing::Values(
        KilledAmongFilesCase{
            "after the last file",
            "vote.result-files-written",
            {"Vandrel Control - LN_1.rtf", "Vandrel Control - LS_1.rtf", "Vandrel Control - Short_1.rtf"},
            {},
            "The last vote was finished, and its result files were all written before the program ended:"},
        KilledAmongFilesCase{
            "between the last two files",
            "vote.result-file-recorded#2",
            {"Vandrel Control - LN_1.rtf", "Vandrel Control - Short_1.rtf"},
            {"Vandrel Control - LS_1 recovered.rtf"},
            "The last vote was finished, but the program ended before all its result files were written."},
        KilledAmongFilesCase{
            "between the first two files",
            "vote.result-file-recorded#1",
            {"Vandrel Control - Short_1.rtf"},
            {"Vandrel Control - LN_1 recovered.rtf", "Vandrel Control - LS_1 recovered.rtf"},
            "The last vote was finished, but the program ended before all its result files were written."}));

// Sets each delegate's presence (absent: "No") in the database as the
// program left it.
bool SetPresent(test::ProgramRun& run, const std::vector<int>& present) {
  std::string sql = "UPDATE Delegate SET Present = 'No'";
  for (int id : present) sql += "; UPDATE Delegate SET Present = 'Yes' WHERE DelegateID = " + std::to_string(id);
  const test::CommandResult result = test::RunCommand(
      "sqlite3 -batch '" + (run.DataRoot() / "DB_Standard" / "Delegate.DB").string() + "' \"" + sql + "\"");
  return result.exitCode == 0 || run.Fail("cannot set the presence: " + result.output);
}

// The delegate log's rows (delegate and event) as they lie in folder.
std::string LogRows(const fs::path& folder) {
  return test::RunCommand("sqlite3 -batch '" + (folder / "DelegateLog.DB").string() +
                          "' 'SELECT DelegateID, EventType FROM DelegateLog ORDER BY LogEntryID'")
      .output;
}

// How the result folder and the personal folder fail at the start after the
// kill: a small file system over each, in the program's own mount namespace,
// full or read-only.
struct ResultFolderFault {
  const char* name;
  bool full;
  bool readOnly;
  const char* cause;  // as the box names it
};

// Neither the result folder nor the personal folder (in the home) can be
// written at the start after the kill. Nothing the recovered files are made
// from is dropped: the box says they could not
// be written, where and why, and that the next start tries again; the vote's
// marker and seat table and the conference's logged rows are set aside. A
// conference held meanwhile starts with an empty log and its lists hold only
// its own delegates. The next start that can write the files writes them all
// and drops what was kept.
void RecoveredFilesAreKeptUntilWritten(const ResultFolderFault& fault) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_NO_FATAL_FAILURE(WriteResultFilesAtDone(run));
  // The first conference: delegates 1 to 3; the one held meanwhile: 4 alone.
  ASSERT_TRUE(SetPresent(run, {1, 2, 3})) << run.Error();
  ASSERT_TRUE(run.Launch({"VANDREL_KILL_POINT=vote.result-unkept"})) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVote()) << run.Error();
  ASSERT_TRUE(run.CastAndFinish({"vote 1001 3", "vote 1002 1", "vote 1003 2"})) << run.Error();
  ASSERT_EQ(run.Program().Reap(60s), 128 + SIGKILL) << "the program was not killed before the result files";
  std::map<std::uint32_t, int> stored;
  ASSERT_TRUE(run.StoredVotes(stored)) << run.Error();
  const fs::path database = run.DataRoot() / "DB_Standard";
  const std::string firstLog = LogRows(database);
  ASSERT_EQ(firstLog, "1|Arrived\n2|Arrived\n3|Arrived\n");
  ASSERT_TRUE(SetPresent(run, {4})) << run.Error();

  const std::size_t boxesBefore = run.Boxes().size();
  ASSERT_TRUE(run.StartOnSmallDisks(1, fault.full, {"results", "home"}, fault.readOnly)) << run.Error();
  ASSERT_TRUE(run.Answers()) << run.Error();
  std::vector<std::string> boxes = run.Boxes();
  ASSERT_EQ(boxes.size(), boxesBefore + 2) << run.Error();
  const std::string folderLine = "\\n" + run.Results().string() + "\\n";
  for (const char* what : {"Its result could not be written to the folder", "lists could not all be written"}) {
    const auto box = std::find_if(boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore), boxes.end(),
                                  [&](const std::string& text) { return text.find(what) != std::string::npos; });
    ASSERT_NE(box, boxes.end()) << what;
    EXPECT_NE(box->find(folderLine), std::string::npos) << *box;
    EXPECT_NE(box->find(fault.cause), std::string::npos) << "the cause: " << *box;
    EXPECT_NE(box->find("the next start tries again"), std::string::npos) << *box;
  }
  // Set aside, out of the way of the start's empty tables and of the next vote.
  const fs::path keptVote = run.DataRoot() / "FinishedVote.kept-1";
  EXPECT_TRUE(fs::exists(keptVote / kFinishedVoteMarkerFile));
  EXPECT_TRUE(fs::exists(keptVote / "SeatInformation.DB"));
  EXPECT_FALSE(fs::exists(run.DataRoot() / kFinishedVoteMarkerFile));
  EXPECT_EQ(LogRows(database / "DelegateLog.kept-1"), firstLog);
  EXPECT_TRUE(fs::exists(database / "DelegateLog.kept-1" / "DelegateLog.start"));
  EXPECT_EQ(LogRows(database), "");

  // A conference held meanwhile: while its lists are offered at its stop the
  // log holds its own delegate alone, and so does the list it exports.
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.Step("click StopConferenceButton") && run.Step("click OKButton")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("visible ExportScMenuButton") == "1"; }, 60s))
      << run.Error() << run.Value("windows");
  EXPECT_EQ(LogRows(database), "4|Arrived\n4|Departed\n");
  const fs::path stopList = run.Root() / "stop-attendance.rtf";
  ASSERT_TRUE(run.Step("file " + stopList.string()) && run.Step("click ExportPresenceAsRTFPopupMenu")) << run.Error();
  ASSERT_TRUE(run.Step("answer Yes") && run.Step("click CloseButton")) << run.Error();
  const std::string stopText = test::ReadFileText(stopList);
  EXPECT_NE(stopText.find("Delegate 4"), std::string::npos);
  for (const char* other : {"Delegate 1", "Delegate 2", "Delegate 3"})
    EXPECT_EQ(stopText.find(other), std::string::npos) << other << " in the meanwhile conference's list";
  ASSERT_TRUE(run.Close()) << run.Error();
  {
    // The export took its folder as the report folder: the results' again.
    SettingsStore store(run.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    store.WriteString("ReportExportDir", run.Results().string());
  }

  // The next start can write: every file is written and what was kept goes.
  const std::size_t boxesAfter = run.Boxes().size();
  ASSERT_TRUE(run.Launch()) << run.Error();
  const fs::path vote = run.Results() / "Vandrel Control - LS_1 recovered.rtf";
  const fs::path attendance = run.Results() / "Vandrel Control - Attendance recovered.rtf";
  std::vector<fs::path> files = FilesIn(run.Results());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files, (std::vector<fs::path>{attendance, run.Results() / "Vandrel Control - Fee recovered.rtf", vote}));
  boxes = run.Boxes();
  ASSERT_EQ(boxes.size(), boxesAfter + 2);
  const std::string voteText = test::ReadFileText(vote);
  for (int seat = 1; seat <= 3; ++seat) {
    const std::string word = GetVoteResultText(stored[1000 + seat], false).toStdString();
    EXPECT_NE(RowOf(voteText, seat).find(word), std::string::npos) << "seat " << seat << " without '" << word << "'";
  }
  const std::string attendanceText = test::ReadFileText(attendance);
  for (const char* name : {"Delegate 1", "Delegate 2", "Delegate 3"})
    EXPECT_NE(attendanceText.find(name), std::string::npos) << name;
  EXPECT_EQ(attendanceText.find("Delegate 4"), std::string::npos) << "the meanwhile conference's delegate";
  EXPECT_FALSE(fs::exists(keptVote));
  EXPECT_FALSE(fs::exists(database / "DelegateLog.kept-1"));
  ASSERT_TRUE(run.Close()) << run.Error();
}

TEST(FinishedVoteRecovery, RecoveredFilesThatCannotBeWrittenAreKeptForTheNextStart) {
  for (const ResultFolderFault& fault : {ResultFolderFault{"full", true, false, "No space left on device"},
                                         ResultFolderFault{"read-only", false, true, "Read-only file system"}}) {
    SCOPED_TRACE(fault.name);
    RecoveredFilesAreKeptUntilWritten(fault);
  }
}

// A vote and a conference kept by an earlier start, whose files the medium
// refuses to read at this start (the environment's read faults, from the
// start): each is named in its box with its folder and the reason, and stays
// kept, nothing set apart. The next start, which reads them, writes their
// files and drops what was kept.
TEST(FinishedVoteRecovery, KeptItemsWhoseReadsAreRefusedStayKeptForTheNextStart) {
  const struct {
    const char* name;
    const char* voteFault;  // the vote's file whose reads fail
    const char* voteCause;  // as the box names it
  } cases[] = {
      {"seat table", "SeatInformation.DB", "disk I/O error"},
      {"marker", kFinishedVoteMarkerFile, "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ProgramRun run;
    ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
    const fs::path database = run.DataRoot() / "DB_Standard";
    const fs::path keptVote = run.DataRoot() / "FinishedVote.kept-1";
    const fs::path keptLog = database / "DelegateLog.kept-1";
    fs::create_directories(keptVote);
    fs::copy_file(run.DataRoot() / "SeatInformation.DB", keptVote / "SeatInformation.DB");
    FinishedVote vote;
    vote.matter = QStringLiteral("Roads");
    vote.serial = 2;
    ASSERT_FALSE(MarkFinishedVote(keptVote, vote));
    fs::create_directories(keptLog);
    fs::copy_file(database / "DelegateLog.DB", keptLog / "DelegateLog.DB");
    const std::string arrival =
        "INSERT INTO DelegateLog (DelegateID, SeatNumber, EventType, EventTime) "
        "VALUES (2, 2, 'Arrived', '09:00:00')";
    ASSERT_EQ(
        test::RunCommand("sqlite3 -batch '" + (keptLog / "DelegateLog.DB").string() + "' \"" + arrival + "\"").exitCode,
        0);
    const std::map<std::string, std::string> voteFiles = test::FileTree(keptVote), logFiles = test::FileTree(keptLog);

    const std::size_t boxesBefore = run.Boxes().size();
    ASSERT_TRUE(run.Launch({"VANDREL_FILE_FAULT=read:FinishedVote.kept-1/" + std::string(c.voteFault) +
                            ",read:DelegateLog.kept-1/DelegateLog.DB"}))
        << run.Error();
    std::vector<std::string> boxes = run.Boxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 2) << run.Error();
    for (const auto& [kept, cause] :
         {std::pair{keptVote, std::string(c.voteCause)}, std::pair{keptLog, std::string("disk I/O error")}}) {
      const std::string folderLine = "\\n" + kept.string() + "\\n";
      const auto box =
          std::find_if(boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore), boxes.end(),
                       [&](const std::string& text) { return text.find(folderLine) != std::string::npos; });
      ASSERT_NE(box, boxes.end()) << kept;
      EXPECT_NE(box->find(cause), std::string::npos) << *box;
      EXPECT_NE(box->find("the next start tries again"), std::string::npos) << *box;
    }
    EXPECT_TRUE(FilesIn(run.Results()).empty());
    ASSERT_TRUE(run.Close()) << run.Error();
    // Kept as they were, nothing set apart.
    EXPECT_TRUE(test::FileTree(keptVote) == voteFiles);
    EXPECT_TRUE(test::FileTree(keptLog) == logFiles);
    for (const fs::path& kept : {keptVote, keptLog}) EXPECT_FALSE(fs::exists(kept.string() + ".unreadable"));

    // The next start reads them: their files are written, and what was kept goes.
    const std::size_t afterClose = run.Boxes().size();
    ASSERT_TRUE(run.Launch()) << run.Error();
    std::vector<fs::path> files = FilesIn(run.Results());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files, (std::vector<fs::path>{run.Results() / "Roads - LS_2 recovered.rtf",
                                            run.Results() / "Vandrel Control - Attendance recovered.rtf",
                                            run.Results() / "Vandrel Control - Fee recovered.rtf"}));
    EXPECT_NE(test::ReadFileText(files[1]).find("Delegate 2"), std::string::npos);
    EXPECT_EQ(run.Boxes().size(), afterClose + 2);
    EXPECT_FALSE(fs::exists(keptVote));
    EXPECT_FALSE(fs::exists(keptLog));
    ASSERT_TRUE(run.Close()) << run.Error();
  }
}

// The personal folder: where the result files go when no folder is set.
fs::path PersonalFolder(test::ProgramRun& run) { return run.Root() / "home" / "Documents"; }

// The result folder refuses the recovered files at the start after the kill,
// read-only, which no shorter name mends: they go into the personal folder,
// and the boxes name the refusal and the files there; nothing is kept for
// the next start. What earlier starts kept and cannot be read (a seat table,
// a delegate log damaged since) is named once with its folder and set apart
// whole, never tried again.
TEST(FinishedVoteRecovery, FilesTheResultFolderRefusesGoToThePersonalFolder) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_NO_FATAL_FAILURE(WriteResultFilesAtDone(run));
  ASSERT_TRUE(run.Launch({"VANDREL_KILL_POINT=vote.result-unkept"})) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVote()) << run.Error();
  ASSERT_TRUE(run.CastAndFinish({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"})) << run.Error();
  ASSERT_EQ(run.Program().Reap(60s), 128 + SIGKILL) << "the program was not killed before the result files";
  const fs::path database = run.DataRoot() / "DB_Standard";
  const std::string damaged = "not a table file at all, but long enough to be read as one";
  const fs::path keptVote = run.DataRoot() / "FinishedVote.kept-7";
  test::WriteFileText(keptVote / kFinishedVoteMarkerFile, R"({"matter": "Roads", "serial": 3})");
  test::WriteFileText(keptVote / "SeatInformation.DB", damaged);
  const fs::path keptLog = database / "DelegateLog.kept-7";
  test::WriteFileText(keptLog / "DelegateLog.DB", damaged);

  const std::size_t boxesBefore = run.Boxes().size();
  ASSERT_TRUE(run.StartOnSmallDisk(1, false, "results", true)) << run.Error();
  ASSERT_TRUE(run.Answers()) << run.Error();
  const fs::path personal = PersonalFolder(run);
  const fs::path vote = personal / "Vandrel Control - LS_1 recovered.rtf";
  const fs::path attendance = personal / "Vandrel Control - Attendance recovered.rtf";
  const fs::path fee = personal / "Vandrel Control - Fee recovered.rtf";
  std::vector<fs::path> files = FilesIn(personal);
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files, (std::vector<fs::path>{attendance, fee, vote}));
  EXPECT_NE(test::ReadFileText(attendance).find("Delegate 1"), std::string::npos);
  std::vector<std::string> boxes = run.Boxes();
  ASSERT_EQ(boxes.size(), boxesBefore + 2) << run.Error();
  const auto boxWith = [&](const std::string& what) {
    const auto box = std::find_if(boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore), boxes.end(),
                                  [&](const std::string& text) { return text.find(what) != std::string::npos; });
    return box == boxes.end() ? std::string() : *box;
  };
  const std::string voteBox = boxWith("Its result could not be written to the folder");
  ASSERT_FALSE(voteBox.empty());
  const std::string listsBox = boxWith("lists could not all be written");
  ASSERT_FALSE(listsBox.empty());
  for (const std::string& box : {voteBox, listsBox}) {
    EXPECT_NE(box.find("\\n" + run.Results().string() + "\\n"), std::string::npos) << box;
    EXPECT_NE(box.find("Read-only file system"), std::string::npos) << box;
    EXPECT_EQ(box.find("the next start tries again"), std::string::npos) << box;
  }
  EXPECT_NE(voteBox.find("Its full result is in the file\\n" + vote.string()), std::string::npos) << voteBox;
  EXPECT_NE(listsBox.find("They are in the files\\n" + attendance.string() + "\\n" + fee.string()), std::string::npos)
      << listsBox;
  // The kept items that cannot be read: named with their folders, and set
  // apart whole.
  for (const auto& [box, kept, file] :
       {std::tuple{voteBox, keptVote, "SeatInformation.DB"}, std::tuple{listsBox, keptLog, "DelegateLog.DB"}}) {
    const fs::path apart = kept.string() + ".unreadable";
    EXPECT_NE(box.find("cannot be read from the folder\\n" + kept.string() + "\\n"), std::string::npos) << box;
    EXPECT_NE(box.find(apart.string()), std::string::npos) << box;
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(test::ReadFileText(apart / file), damaged);
  }
  // Nothing is kept to try again.
  for (const auto& [folder, stem] :
       {std::pair{run.DataRoot(), "FinishedVote.kept-"}, std::pair{database, "DelegateLog.kept-"}})
    for (const fs::path& entry : FilesIn(folder))
      EXPECT_FALSE(entry.filename().string().rfind(stem, 0) == 0 && entry.extension() != ".unreadable") << entry;
  EXPECT_FALSE(fs::exists(run.DataRoot() / kFinishedVoteMarkerFile));
  ASSERT_TRUE(run.Close()) << run.Error();

  // The next start has nothing to tell.
  const std::size_t afterClose = run.Boxes().size();
  ASSERT_TRUE(run.Launch()) << run.Error();
  EXPECT_EQ(run.Boxes().size(), afterClose);
  EXPECT_TRUE(fs::exists(fs::path(keptVote.string() + ".unreadable") / "SeatInformation.DB"));
  ASSERT_TRUE(run.Close()) << run.Error();
}

// An agenda matter of 118 Cyrillic letters (236 bytes): the vote's result
// files, and the recovered one after a kill, are written into a real folder
// under names that fit it, and no box tells of a name too long. The matter
// is cut only where the whole name would not fit; the ending stays whole.
TEST(FinishedVoteRecovery, ALongMatterGivesResultFilesUnderNamesThatFit) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_NO_FATAL_FAILURE(WriteResultFilesAtDone(run));
  std::string matter;
  const std::string letters = "\u0431\u044e\u0434\u0436\u0435\u0442";  // six Cyrillic letters
  while (matter.size() < 236) matter += letters.substr(matter.size() % letters.size(), 2);
  ASSERT_EQ(matter.size(), 236u);
  const test::CommandResult added =
      test::RunCommand("sqlite3 -batch '" + (run.DataRoot() / "DB_Standard" / "Agenda.db").string() +
                       "' \"INSERT INTO Agenda (MatterOrderNumber, Matter) VALUES ('1', '" + matter + "')\"");
  ASSERT_EQ(added.exitCode, 0) << added.output;
  const long limit = ::pathconf(run.Results().c_str(), _PC_NAME_MAX);

  // Killed before its files: the next start recovers the vote's.
  ASSERT_TRUE(run.Launch({"VANDREL_KILL_POINT=vote.result-unkept"})) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVote()) << run.Error();
  ASSERT_TRUE(run.CastAndFinish({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"})) << run.Error();
  ASSERT_EQ(run.Program().Reap(60s), 128 + SIGKILL) << "the program was not killed before the result files";
  const std::size_t boxesBefore = run.Boxes().size();
  ASSERT_TRUE(run.Launch()) << run.Error();

  // Then a vote that lives to write its files.
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVote()) << run.Error();
  ASSERT_TRUE(run.CastAndFinish({"vote 1001 1", "vote 1002 1", "vote 1003 2", "vote 1004 3"})) << run.Error();
  // Its files are written after its Done: each is read once it is there
  // under its final name. By ending, the matter as each file's name holds it.
  const auto mattersByEnding = [&] {
    std::map<std::string, std::string> byEnding;
    for (const fs::path& file : WrittenFilesIn(run.Results())) {
      const std::string name = file.filename().string();
      for (const char* ending : {" - Short_1.rtf", " - LN_1.rtf", " - LS_1.rtf", " - LS_1 recovered.rtf"})
        if (name.size() > std::strlen(ending) &&
            name.compare(name.size() - std::strlen(ending), std::string::npos, ending) == 0)
          byEnding[ending] = name.substr(0, name.size() - std::strlen(ending));
    }
    return byEnding;
  };
  std::map<std::string, std::string> byEnding;
  ASSERT_TRUE(run.WaitFor([&] { return (byEnding = mattersByEnding()).size() == 4; }, 60s))
      << "written: " << ::testing::PrintToString(FilesIn(run.Results()))
      << "\nboxes: " << ::testing::PrintToString(run.Boxes());

  const std::vector<std::string> boxes = run.Boxes();
  for (auto box = boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore); box != boxes.end(); ++box)
    EXPECT_EQ(box->find("too long"), std::string::npos) << *box;
  for (const fs::path& file : WrittenFilesIn(run.Results())) {
    const std::string name = file.filename().string();
    EXPECT_LE(static_cast<long>(name.size()), limit) << name;
    EXPECT_EQ(test::ReadFileText(file).rfind("{\\rtf", 0), 0u) << name;
  }
  for (const auto& [ending, text] : byEnding) {
    SCOPED_TRACE(ending);
    // The matter's beginning, cut only at a character's end and only as far
    // as the folder's limit asks.
    EXPECT_EQ(matter.rfind(text, 0), 0u) << text;
    EXPECT_EQ(text.size() % 2, 0u) << "cut inside a letter";
    EXPECT_TRUE(text.size() == matter.size() || static_cast<long>(text.size() + ending.size()) + 2 > limit)
        << text.size();
  }
}

}  // namespace
}  // namespace vandrel
