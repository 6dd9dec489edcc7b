// The after-vote actions by themselves: a fake host over the run-time seat
// table of a test data root, and a vote held and ended there; no window, no
// engine. The marker of an unkept result, the vote's number, and the
// automatic files made from the vote's one value.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/AfterVoteActions.h"
#include "console/FinishedVoteRecovery.h"
#include "console/MainFormSettings.h"
#include "console/VoteControlRules.h"
#include "engine/StringTable.h"
#include "engine/logging.h"
#include "platform/forms/FormSeams.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/CriticalSection.h"
#include "platform/os/KillPoint.h"
#include "platform/os/SettingsStore.h"
#include "platform/tables/TableEngine.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/reports/ExportFixtures.h"

namespace vandrel {
namespace {

class FakeAfterVoteHost final : public AfterVoteHost {
 public:
  MainFormSettings settings;
  std::filesystem::path workFolder;
  std::filesystem::path personal;
  // The vote the tests hold (Hold).
  FinishedVote vote;

  const MainFormSettings& Settings() const override { return settings; }
  int PrinterCount() const override { return 0; }
  std::filesystem::path PersonalFolder() const override { return personal; }
  std::filesystem::path WorkTableFolder() const override { return workFolder; }
};

class AfterVotePart : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OpenSettingsRegistry(test::MakeTempFolder("after-vote") / "QVControl.reg", error)) << error;
    OpenedSettingsRegistry().WriteString("ReportExportDir", exportDir_.string());
    // Seats 1 to 4 by name "D", "C", "B", "A": seat 1 and 3 vote yes, seat 2
    // no, seat 4 is absent.
    for (int seat = 1; seat <= 4; ++seat) data_.AddSeat(seat, 1000 + seat);
    data_.StartRunTimeTables();
    test::Sqlite(data_.dataRoot / "SeatInformation.DB",
                 "UPDATE SeatInformation SET DoesVote = 1, IsPresent = 1, VoteWeight = 1, "
                 "VoteResultManuallyEntered = 0, FirstName = '';"
                 "UPDATE SeatInformation SET LastName = 'Dahl', VoteResult = 3 WHERE SeatNumber = 1;"
                 "UPDATE SeatInformation SET LastName = 'Cole', VoteResult = 1 WHERE SeatNumber = 2;"
                 "UPDATE SeatInformation SET LastName = 'Berg', VoteResult = 3 WHERE SeatNumber = 3;"
                 "UPDATE SeatInformation SET LastName = 'Aas', VoteResult = 4, IsPresent = 0 WHERE SeatNumber = 4;");
    host_.workFolder = data_.dataRoot;
    host_.personal = test::MakeTempFolder("personal");
    host_.vote.matter = QStringLiteral("Roads");
    host_.vote.yesDescription = QStringLiteral("Build");
    host_.vote.tally.YesWeight = 2;
    host_.vote.tally.NoWeight = 1;
    host_.vote.tally.Absent = 1;
  }
  void TearDown() override { CloseSettingsRegistry(); }

  // The host's vote taken as Vote takes it, then ended with its tally.
  void Hold() {
    actions_.VoteTaken(host_.vote);
    actions_.VoteEnded(host_.vote.tally, host_.vote.wholeWeights);
  }

  void WantFiles(bool shortFile, bool byName, bool bySeat) {
    host_.settings.AutoShortResultExport = shortFile;
    host_.settings.AutoLongByNameResultExport = byName;
    host_.settings.AutoLongBySeatResultExport = bySeat;
  }
  bool Marked() const { return std::filesystem::exists(data_.dataRoot / kFinishedVoteMarkerFile); }
  QString File(const QString& name) const { return QString::fromStdString((exportDir_ / name.toStdString()).string()); }
  static QString Text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }
  // Each name after the one before.
  static bool InOrder(const QString& text, const std::vector<QString>& names) {
    qsizetype at = -1;
    for (const QString& n : names) {
      const qsizetype found = text.indexOf(n, at + 1);
      if (found <= at) return false;
      at = found;
    }
    return true;
  }

  test::BoxRecorder boxes_;
  test::DelegateDatabase data_;
  std::filesystem::path exportDir_ = test::MakeTempFolder("export");
  FakeAfterVoteHost host_;
  AfterVoteActions actions_{nullptr, host_};
};

// A finished vote is marked under the number it is about to get, and the
// marker stays until the result is kept or reset.
TEST_F(AfterVotePart, AFinishedVoteIsMarkedUntilItIsKept) {
  WantFiles(false, false, false);
  host_.vote.closed = true;
  Hold();
  actions_.MarkFinished();
  ASSERT_TRUE(Marked());
  const std::optional<FinishedVote> marked = ReadFinishedVote(data_.dataRoot).vote;
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->matter, "Roads");
  EXPECT_EQ(marked->yesDescription, "Build");
  EXPECT_EQ(marked->serial, 1);
  EXPECT_TRUE(marked->closed);
  EXPECT_EQ(marked->tally.YesWeight, 2);
  EXPECT_EQ(marked->tally.Absent, 1);
  // No automatic file: the vote is counted, nothing is kept yet.
  actions_.KeepResult();
  EXPECT_EQ(actions_.SerialNumber(), 1);
  EXPECT_FALSE(actions_.ResultStored());
  EXPECT_FALSE(actions_.ResultPrinted());
  EXPECT_TRUE(Marked());
  actions_.ResultReset();
  EXPECT_FALSE(Marked());
  // A failed vote leaves nothing to keep: the reset then asks nothing.
  actions_.NothingToKeep();
  EXPECT_TRUE(actions_.ResultStored());
  EXPECT_TRUE(actions_.ResultPrinted());
  actions_.RestartSerialNumbers();
  Hold();
  actions_.MarkFinished();
  EXPECT_EQ(ReadFinishedVote(data_.dataRoot).vote->serial, 1) << "a new conference numbers its votes from 1";
}

// Whether the weights print whole travels with the marker; a marker written
// before it held that decides by the same rule from its weights. The file a
// start recovers from the marker prints the weights as the marker says.
TEST_F(AfterVotePart, TheMarkerKeepsWhetherTheWeightsAreWhole) {
  if (!reports::test::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  test::Sqlite(data_.dataRoot / "SeatInformation.DB",
               "UPDATE SeatInformation SET VoteWeight = 0.5 WHERE SeatNumber = 1");
  host_.vote.tally.YesWeight = 1.5;
  const std::string older = R"({"matter": "Roads", "serial": 1, "tally": {"yesWeight": )";
  const struct {
    const char* name;
    bool whole;          // the vote the host shows
    const char* marker;  // an older marker's yes weight; null: the marker as written now
    bool read;           // as the marker is read
    const char* yes;     // the recovered file's yes weight
  } cases[] = {
      {"fractional", false, nullptr, false, "1.500"},
      {"whole", true, nullptr, true, "2"},
      {"older, fractional", true, "1.5", false, "1.500"},
      {"older, whole", false, "2", true, "2"},
  };
  QStringList recovered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.vote.wholeWeights = c.whole;
    host_.vote.tally.YesWeight = c.marker ? 0 : (c.whole ? 2 : 1.5f);
    Hold();
    actions_.MarkFinished();
    if (c.marker) test::WriteFileText(data_.dataRoot / kFinishedVoteMarkerFile, older + c.marker + "}}");
    const std::optional<FinishedVote> marked = ReadFinishedVote(data_.dataRoot).vote;
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->wholeWeights, c.read);
    const FinishedVoteRecovery recovery = RecoverFinishedVote(data_.dataRoot, host_.personal, host_.settings);
    ASSERT_EQ(recovery.votes.size(), 1u);
    ASSERT_FALSE(recovery.Failed()) << recovery.Message().toStdString();
    recovered << recovery.votes.front().files.front().path;
  }
  std::string log;
  const QStringList texts = reports::test::LibreOfficeConvert(recovered, "txt:Text", log);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const QString text = QString::fromUtf8(reports::test::FileBytes(texts.value(static_cast<qsizetype>(i))));
    const qsizetype caption = text.indexOf("Yes:");
    ASSERT_GE(caption, 0) << log << text.toStdString();
    EXPECT_EQ(text.mid(caption + 4).trimmed().section(QRegularExpression("\\s"), 0, 0), cases[i].yes);
  }
}

// The automatic files are made from the vote held: named after its matter
// and number, each over its rows and in its order, and they keep it.
TEST_F(AfterVotePart, TheAutomaticFilesKeepTheVote) {
  WantFiles(true, true, true);
  Hold();
  actions_.MarkFinished();
  actions_.KeepResult();
  EXPECT_TRUE(boxes_.boxes.empty());
  const std::vector<QString> files{File("Roads - Short_1.rtf"), File("Roads - LN_1.rtf"), File("Roads - LS_1.rtf")};
  EXPECT_EQ(actions_.FilesWritten(), files);
  EXPECT_TRUE(actions_.ResultStored());
  EXPECT_FALSE(Marked());
  const QString shortText = Text(files[0]);
  EXPECT_TRUE(shortText.contains("Roads"));
  EXPECT_TRUE(shortText.contains("Build"));
  EXPECT_TRUE(InOrder(shortText, {"Berg", "Dahl", "Cole"})) << "yes voters by name, then the no voter";
  EXPECT_FALSE(shortText.contains("Aas")) << "an absent voter is in neither list";
  EXPECT_TRUE(InOrder(Text(files[1]), {"Aas", "Berg", "Cole", "Dahl"}));
  EXPECT_TRUE(InOrder(Text(files[2]), {"Dahl", "Cole", "Berg", "Aas"}));
  // The next vote gets the next number; an earlier file is never replaced.
  WantFiles(true, false, false);
  actions_.RestartSerialNumbers();
  actions_.KeepResult();
  EXPECT_EQ(actions_.FilesWritten(), std::vector<QString>{File("Roads - Short_1 (2).rtf")});
}

// The delegate at seat 1 voted yes and is marked absent once the engine has
// ended the vote, before its seat rows are copied. The vote's files list him
// as the engine left him, the short file among the yes voters as the by-seat
// file and the tally count him.
TEST_F(AfterVotePart, APresenceChangedAfterTheVotesEndChangesNoneOfItsFiles) {
  WantFiles(true, false, true);
  test::Sqlite(data_.dataRoot / "SeatInformation.DB", "UPDATE SeatInformation SET IsPresent = 0 WHERE SeatNumber = 1");
  Hold();
  actions_.KeepResult();
  ASSERT_EQ(actions_.FilesWritten().size(), 2u);
  const QString shortText = Text(actions_.FilesWritten()[0]);
  EXPECT_TRUE(InOrder(shortText, {"Berg", "Dahl", "Cole"})) << shortText.toStdString();
  const QString bySeat = Text(actions_.FilesWritten()[1]);
  EXPECT_TRUE(InOrder(bySeat, {"Dahl", "Yes", "Cole"})) << bySeat.toStdString();
}

// A closed vote's files are the closed reports: nobody's vote is named.
TEST_F(AfterVotePart, AClosedVotesFilesNameNoVote) {
  WantFiles(true, true, false);
  host_.vote.closed = true;
  Hold();
  actions_.KeepResult();
  ASSERT_EQ(actions_.FilesWritten().size(), 2u);
  for (const QString& path : actions_.FilesWritten()) {
    const QString text = Text(path);
    EXPECT_TRUE(text.contains("Closed vote")) << path.toStdString();
    EXPECT_FALSE(text.contains("Dahl")) << path.toStdString();
  }
}

// A folder that cannot be written is told once per file; the vote still
// counts, and its result stays unkept and marked.
TEST_F(AfterVotePart, AFolderThatCannotBeWrittenLeavesTheResultUnkept) {
  OpenedSettingsRegistry().WriteString("ReportExportDir", "/proc");
  WantFiles(true, true, true);
  Hold();
  actions_.MarkFinished();
  actions_.KeepResult();
  ASSERT_EQ(boxes_.boxes.size(), 3u);
  for (const auto& box : boxes_.boxes) EXPECT_TRUE(box.text.contains("/proc/")) << box.text.toStdString();
  EXPECT_TRUE(actions_.FilesWritten().empty());
  EXPECT_FALSE(actions_.ResultStored());
  EXPECT_EQ(actions_.SerialNumber(), 1);
  EXPECT_TRUE(Marked());
}

// The event log of a test, to a file of its own, for as long as it lives.
class TestEventLog {
 public:
  explicit TestEventLog(const std::filesystem::path& folder) {
    SettingsStore& registry = OpenedSettingsRegistry();
    registry.WriteInteger("LoggingEnabled", 1);
    registry.WriteInteger("ConferenceLoggingEnabled", 1);
    registry.WriteInteger("ConferenceLoggingToFile", 1);
    registry.WriteString("LoggingToFilePath", folder.string());
    EventLogger = std::make_unique<loggingthread>(lock_);
    EventLogger->Restart();
  }
  ~TestEventLog() { EventLogger.reset(); }
  TestEventLog(const TestEventLog&) = delete;
  TestEventLog& operator=(const TestEventLog&) = delete;

  std::string Text() const {
    EXPECT_TRUE(EventLogger->Flush());
    return test::ReadFileText(EventLogger->CurrentLogFile());
  }

 private:
  CriticalSection lock_;
};

// Whether the table engine holds a refused write of the file.
bool ListedRefused(const std::filesystem::path& file) {
  for (const RefusedTableWrite& refused : RefusedTableWrites())
    if (refused.file == file) return true;
  return false;
}

// A write of the live seat table through a connection of its own; false
// when the disk refused it.
bool WriteSeats(const std::filesystem::path& file) {
  try {
    TableConnection seats(file, std::chrono::seconds(1));
    seats.Exec("UPDATE SeatInformation SET Organisation = ? WHERE SeatNumber = 2", {QVariant(QStringLiteral("Roads"))});
    return true;
  } catch (const DatabaseError&) {
    return false;
  }
}

// The held vote's copy of its seat rows: taken (over a file where its
// folder goes too), refused by the disk as full, or not taken for the seat
// table locked by another user past the copy's bound. Only a copy lists the
// seats as they voted once a delegate was marked absent; a copy not taken is
// in the event log. And the copy is no write of the live seat table: a
// refused copy lists no refused write of it, and a copy taken leaves listed
// a refusal of it met before.
TEST_F(AfterVotePart, TheSeatRowsCopyIsTheVotesAloneAndAnyFailureOfItIsLogged) {
  enum class Copy { Taken, FileInTheWay, DiskFull, Locked };
  const struct {
    const char* name;
    Copy copy;
    bool asVoted;        // the export lists seat 1, marked absent after the vote, as he voted
    const char* logged;  // in the event log's line of a copy not taken; null: no line
  } cases[] = {
      {"taken", Copy::Taken, true, nullptr},
      {"taken over a file in its folder's place", Copy::FileInTheWay, true, nullptr},
      {"the copy's disk full", Copy::DiskFull, false, "full"},
      {"the seat table locked past the bound", Copy::Locked, false, "locked"},
  };
  const std::filesystem::path live = data_.dataRoot / "SeatInformation.DB";
  const std::filesystem::path copy = data_.dataRoot / kHeldVoteSeatsFolder;
  const std::filesystem::path exported = exportDir_ / "exported.rtf";
  const dialogseam::ScopedStdDialogAnswerer save([&](const dialogseam::StdDialogRequest&) {
    dialogseam::StdDialogAnswer answer;
    answer.accepted = true;
    answer.fileName = QString::fromStdString(exported.string());
    return std::optional<dialogseam::StdDialogAnswer>(answer);
  });
  actions_.SetPauseAfterPrint(std::chrono::milliseconds(0));
  const std::string seatOneVoted = "UPDATE SeatInformation SET IsPresent = 1, VoteWeight = 1 WHERE SeatNumber = 1";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TestEventLog log(test::MakeTempFolder("event-log"));
    test::Sqlite(live, seatOneVoted);
    std::filesystem::remove(exported);
    // A refusal of the live seat table met before the copy.
    const bool refusedBefore = c.copy == Copy::Taken;
    if (refusedBefore) {
      SetFileFaultHook(
          [&](const std::filesystem::path& p) { return p == live ? FileFault::SyncError : FileFault::None; });
      EXPECT_FALSE(WriteSeats(live)) << "the disk took the write";
      SetFileFaultHook({});
      ASSERT_TRUE(ListedRefused(live));
    }
    if (c.copy == Copy::FileInTheWay) test::WriteFileText(copy, "not a folder");
    if (c.copy == Copy::DiskFull)
      SetFileFaultHook([&](const std::filesystem::path& p) {
        return p.parent_path() == copy && p.filename() == "SeatInformation.DB" ? FileFault::DiskFull : FileFault::None;
      });
    sqlite3* other = nullptr;
    if (c.copy == Copy::Locked) {
      ASSERT_EQ(sqlite3_open(live.c_str(), &other), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    Hold();
    SetFileFaultHook({});
    if (other) {
      sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(other);
    }
    EXPECT_EQ(ListedRefused(live), refusedBefore) << "the copy counted as a write of the live seat table";
    // A delegate marked absent, his weight taken off, after the vote.
    test::Sqlite(live, "UPDATE SeatInformation SET IsPresent = 0, VoteWeight = 0 WHERE SeatNumber = 1");
    actions_.Export(VoteReportKind::FullBySeat);
    const std::string text = test::ReadFileText(exported);
    ASSERT_NE(text.find("Cole"), std::string::npos) << "no export";
    // Seat 1's row, up to seat 2's; none where the live rows count him absent.
    const std::size_t dahl = text.find("Dahl");
    const std::string row = dahl == std::string::npos ? "" : text.substr(dahl, text.find("Cole", dahl) - dahl);
    EXPECT_EQ(row.find("Yes") != std::string::npos, c.asVoted) << row;
    const std::string logText = log.Text();
    const std::size_t line = logText.find("seat rows were not copied");
    if (!c.logged) {
      EXPECT_EQ(line, std::string::npos) << logText;
    } else {
      ASSERT_NE(line, std::string::npos) << logText;
      EXPECT_NE(logText.substr(line, logText.find('\n', line) - line).find(c.logged), std::string::npos) << logText;
    }
    actions_.ResultReset();
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the copy outlived its vote";
    if (ListedRefused(live)) {
      EXPECT_TRUE(WriteSeats(live));
    }
  }
}

// A start that finds a held vote's copy of its seat rows (a run killed after
// the copy was taken) removes it and recovers the vote from the seat table.
TEST_F(AfterVotePart, AStartRemovesAStaleCopyOfTheSeatRows) {
  Hold();
  actions_.MarkFinished();
  const std::filesystem::path copy = data_.dataRoot / kHeldVoteSeatsFolder;
  ASSERT_TRUE(std::filesystem::exists(copy / "SeatInformation.DB"));
  const FinishedVoteRecovery recovery = RecoverFinishedVote(data_.dataRoot, host_.personal, host_.settings);
  EXPECT_FALSE(std::filesystem::exists(copy));
  ASSERT_EQ(recovery.votes.size(), 1u);
  EXPECT_FALSE(recovery.Failed()) << recovery.Message().toStdString();
  EXPECT_NE(test::ReadFileText(recovery.votes.front().files.front().path.toStdString()).find("Dahl"),
            std::string::npos);
}

// The disk as a kill at a moment leaves it: the marker's bytes and the
// result files there then. Put back once the run has gone on, it is what
// the next start finds.
struct DiskAtKill {
  bool taken = false;
  std::string marker;  // empty: no marker
  std::set<std::filesystem::path> files;

  void Take(const std::filesystem::path& workFolder, const std::filesystem::path& results) {
    taken = true;
    const std::filesystem::path file = workFolder / kFinishedVoteMarkerFile;
    marker = std::filesystem::exists(file) ? test::ReadFileText(file) : std::string();
    files.clear();
    for (const auto& entry : std::filesystem::directory_iterator(results)) files.insert(entry.path());
  }
  void PutBack(const std::filesystem::path& workFolder, const std::filesystem::path& results) const {
    std::filesystem::remove(workFolder / kFinishedVoteMarkerFile);
    if (!marker.empty()) test::WriteFileText(workFolder / kFinishedVoteMarkerFile, marker);
    std::vector<std::filesystem::path> later;
    for (const auto& entry : std::filesystem::directory_iterator(results))
      if (!files.count(entry.path())) later.push_back(entry.path());
    for (const std::filesystem::path& file : later) std::filesystem::remove(file);
  }
};

std::set<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
  std::set<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.insert(entry.path());
  return files;
}

// The three automatic files are written one after another, each recorded in
// the vote's marker once it is whole, and the marker goes after the last.
// Killed at a moment of that (the disk taken as the kill leaves it), the
// next start writes only the files the marker does not record, each once,
// and its box names the files it found and the ones it wrote; after the
// last file it writes none. Before the files are listed, the start writes
// the full result by seat as it does from a marker of old.
TEST_F(AfterVotePart, TheStartWritesOnlyTheFilesTheMarkerDoesNotRecord) {
  const std::string shortFile = "Roads - Short_1.rtf", byName = "Roads - LN_1.rtf", bySeat = "Roads - LS_1.rtf";
  const std::string notWritten =
      "The last vote was finished, but the program ended before its result files were written.";
  const std::string someFound = LoadStr(strRecoveredVoteFilesFound).toStdString();
  const struct {
    const char* name;
    const char* point;  // the moment of the kill
    bool listed;        // the marker lists the vote's files
    std::vector<std::string> found;
    std::vector<std::string> written;
    std::string box;  // the box's first line
  } cases[] = {
      {"before the files are listed", "vote.result-unkept", false, {}, {"Roads - LS_1 recovered.rtf"}, notWritten},
      {"before the first file",
       "vote.result-files-listed",
       true,
       {},
       {"Roads - Short_1 recovered.rtf", "Roads - LN_1 recovered.rtf", "Roads - LS_1 recovered.rtf"},
       notWritten},
      {"after the first file",
       "vote.result-file-recorded#1",
       true,
       {shortFile},
       {"Roads - LN_1 recovered.rtf", "Roads - LS_1 recovered.rtf"},
       someFound},
      {"after the second file",
       "vote.result-file-recorded#2",
       true,
       {shortFile, byName},
       {"Roads - LS_1 recovered.rtf"},
       someFound},
      {"after the last file",
       "vote.result-files-written",
       true,
       {shortFile, byName, bySeat},
       {},
       LoadStr(strRecoveredVoteFilesAllFound).toStdString()},
  };
  WantFiles(true, true, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    actions_.ResultReset();
    actions_.RestartSerialNumbers();
    for (const std::filesystem::path& file : FilesIn(exportDir_)) std::filesystem::remove(file);
    DiskAtKill disk;
    AtKillPoint(c.point, [&] { disk.Take(data_.dataRoot, exportDir_); });
    Hold();
    actions_.MarkFinished();
    actions_.KeepResult();
    ASSERT_TRUE(disk.taken);
    ASSERT_TRUE(actions_.ResultStored());
    ASSERT_FALSE(Marked()) << "kept, but still marked";

    // The marker records each file found then, by its path, and each is whole.
    std::set<std::filesystem::path> found;
    for (const std::string& name : c.found) found.insert(exportDir_ / name);
    EXPECT_EQ(disk.files, found);
    disk.PutBack(data_.dataRoot, exportDir_);
    const FinishedVoteMarker marker = ReadFinishedVote(data_.dataRoot);
    ASSERT_TRUE(marker.vote) << marker.error.toStdString();
    std::vector<std::string> recorded;
    for (const FinishedVoteFile& file : marker.vote->files)
      if (!file.path.isEmpty()) recorded.push_back(std::filesystem::path(file.path.toStdString()).filename().string());
    EXPECT_EQ(recorded, c.found);
    EXPECT_EQ(marker.vote->files.size(), c.listed ? 3u : 0u) << "the vote's files listed before the first";
    for (const std::filesystem::path& file : found)
      EXPECT_TRUE(Text(File(file.filename().c_str())).contains("Dahl")) << file;

    const FinishedVoteRecovery recovery = RecoverFinishedVote(data_.dataRoot, host_.personal, host_.settings);
    ASSERT_EQ(recovery.votes.size(), 1u);
    EXPECT_FALSE(recovery.Failed());
    std::set<std::filesystem::path> expected = found;
    for (const std::string& name : c.written) expected.insert(exportDir_ / name);
    EXPECT_EQ(FilesIn(exportDir_), expected) << "only the files missing, each once";
    const std::string box = recovery.Message().toStdString();
    EXPECT_EQ(box.rfind(c.box, 0), 0u) << box;
    for (const std::filesystem::path& file : expected)
      EXPECT_NE(box.find("\r\n" + file.string()), std::string::npos) << file << " untold: " << box;
    EXPECT_EQ(box.find(LoadStr(strRecoveredVoteNoFileAgain).toStdString()) != std::string::npos, c.written.empty())
        << box;
    // Each file written as its kind: the short result lists the yes voters
    // by name, then the no voter; the full results every voter, by name or
    // by seat.
    for (const std::string& name : c.written) {
      const QString text = Text(File(QString::fromStdString(name)));
      const std::vector<QString> order =
          name.find("Short_") != std::string::npos ? std::vector<QString>{"Berg", "Dahl", "Cole"}
          : name.find("LN_") != std::string::npos  ? std::vector<QString>{"Aas", "Berg", "Cole", "Dahl"}
                                                   : std::vector<QString>{"Dahl", "Cole", "Berg", "Aas"};
      EXPECT_TRUE(InOrder(text, order)) << name;
    }
    EXPECT_FALSE(Marked());
    EXPECT_FALSE(RecoverFinishedVote(data_.dataRoot, host_.personal, host_.settings).found) << "told once";
  }
}

// The start records each file it writes in the vote's marker at once: a
// file refused by both folders keeps the vote for the next start with the
// files written now recorded, and that start writes only what is still
// missing.
TEST_F(AfterVotePart, AVoteKeptByTheStartIsLeftOnlyTheFilesStillMissing) {
  const std::filesystem::path shortFile = exportDir_ / "Roads - Short_1.rtf";
  test::WriteFileText(shortFile, "{\\rtf1 Roads}");
  FinishedVote vote = host_.vote;
  vote.serial = 1;
  vote.files = {{VoteResultFileKind::Short, QString::fromStdString(shortFile.string())},
                {VoteResultFileKind::FullByName, {}},
                {VoteResultFileKind::FullBySeat, {}}};
  ASSERT_FALSE(MarkFinishedVote(data_.dataRoot, vote));
  const std::filesystem::path byName = exportDir_ / "Roads - LN_1 recovered.rtf";
  const std::filesystem::path bySeat = exportDir_ / "Roads - LS_1 recovered.rtf";
  SetFileFaultHook([](const std::filesystem::path& target) {
    return target.filename().string().find(" - LS_1") != std::string::npos ? FileFault::DiskFull : FileFault::None;
  });
  const FinishedVoteRecovery first = RecoverFinishedVote(data_.dataRoot, host_.personal, host_.settings);
  SetFileFaultHook({});
  EXPECT_TRUE(first.Failed());
  const std::string box = first.Message().toStdString();
  EXPECT_NE(box.find("\r\n" + shortFile.string()), std::string::npos) << box;
  EXPECT_NE(box.find(LoadStr(strRecoveredVoteFileWrittenNow).toStdString() + "\r\n" + byName.string()),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("the next start tries again"), std::string::npos) << box;
  EXPECT_EQ(FilesIn(exportDir_), (std::set<std::filesystem::path>{shortFile, byName}));
  const std::filesystem::path kept = data_.dataRoot / "FinishedVote.kept-1";
  const FinishedVoteMarker marker = ReadFinishedVote(kept);
  ASSERT_TRUE(marker.vote) << marker.error.toStdString();
  ASSERT_EQ(marker.vote->files.size(), 3u);
  EXPECT_EQ(marker.vote->files[1].path.toStdString(), byName.string());
  EXPECT_TRUE(marker.vote->files[2].path.isEmpty());

  const FinishedVoteRecovery next = RecoverFinishedVote(data_.dataRoot, host_.personal, host_.settings);
  EXPECT_FALSE(next.Failed()) << next.Message().toStdString();
  EXPECT_EQ(FilesIn(exportDir_), (std::set<std::filesystem::path>{shortFile, byName, bySeat}));
  EXPECT_TRUE(InOrder(Text(QString::fromStdString(bySeat.string())), {"Dahl", "Cole", "Berg", "Aas"}));
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace vandrel
