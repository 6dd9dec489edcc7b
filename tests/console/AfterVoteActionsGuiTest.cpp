// The after-vote actions by themselves: a fake host over the run-time seat
// table of a test data root, and a vote held and ended there; no window, no
// engine. The marker of an unkept result, the vote's number, and the
// automatic files made from the vote's one value.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>
#include <string>
#include <vector>

#include "console/AfterVoteActions.h"
#include "console/FinishedVoteRecovery.h"
#include "console/MainFormSettings.h"
#include "platform/os/SettingsStore.h"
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
    recovered << recovery.votes.front().path;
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
  EXPECT_FALSE(shortText.contains("Aas")) << "the short result lists present voters only";
  EXPECT_TRUE(InOrder(Text(files[1]), {"Aas", "Berg", "Cole", "Dahl"}));
  EXPECT_TRUE(InOrder(Text(files[2]), {"Dahl", "Cole", "Berg", "Aas"}));
  // The next vote gets the next number; an earlier file is never replaced.
  WantFiles(true, false, false);
  actions_.RestartSerialNumbers();
  actions_.KeepResult();
  EXPECT_EQ(actions_.FilesWritten(), std::vector<QString>{File("Roads - Short_1 (2).rtf")});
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

}  // namespace
}  // namespace vandrel
