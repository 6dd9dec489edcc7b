// The after-vote actions against the simulated central unit: the automatic
// result files (names, folder, never replacing a file, a folder that cannot
// be written), the rows and order of each report in every format, closed
// votes on the closed reports, and a result that survives a failed export.

#include "tests/console/VotingTabRig.h"

#include <QDir>
#include <QFileInfo>

#include "controls/ScRadioGroup.h"
#include "controls/ScToolButton.h"
#include "engine/Regstri.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/Menus.h"

namespace vandrel {
namespace {

using test::VotingTabTest;

class AfterVoteTest : public VotingTabTest {
 protected:
  void SetUp() override {
    VotingTabTest::SetUp();
    SettingsStore& registry = OpenedSettingsRegistry();
    for (const char* name : {"AutoShortResultExport", "AutoLongByNameResultExport", "AutoLongBySeatResultExport"})
      registry.WriteInteger(name, 1);
  }
  QString File(const QString& name) const { return ExportDir() + "/" + name; }
};

// Present voters by name, and every voter (the absent one too) by name and by seat.
const std::vector<QString> kPresentByName{"Aas", "Berg", "Dahl", "Haug", "Moe", "Nilsen", "Olsen"};
const std::vector<QString> kAllByName{"Aas", "Berg", "Dahl", "Haug", "Lie", "Moe", "Nilsen", "Olsen"};
const std::vector<QString> kAllBySeat{"Olsen", "Berg", "Nilsen", "Dahl", "Aas", "Moe", "Haug", "Lie"};

TEST_F(AfterVoteTest, TheThreeAutomaticFilesAreNamedAfterTheMatterAndOrderedAsTheirKind) {
  Start(Assembly());
  Form().Agenda().CurrentMatterText = QStringLiteral("Item 3: roads/bridges");
  RunVote();
  EXPECT_TRUE(boxes_.empty());
  const QString shortFile = File("Item 3_ roads_bridges - Short_1.rtf");
  const QString byName = File("Item 3_ roads_bridges - LN_1.rtf");
  const QString bySeat = File("Item 3_ roads_bridges - LS_1.rtf");
  EXPECT_EQ(Form().Voting().VoteResultFilesWritten, (std::vector<QString>{shortFile, byName, bySeat}));
  EXPECT_TRUE(Form().Voting().VoteResultStored);
  // The short result names the yes voters, then the no voters, each by name.
  const QString shortText = ReadAll(shortFile);
  EXPECT_TRUE(InOrder(shortText, {"Aas", "Berg", "Haug", "Olsen"})) << shortText.toStdString();
  EXPECT_FALSE(shortText.contains("Lie")) << "the short result reads present voters only";
  EXPECT_TRUE(InOrder(ReadAll(byName), kAllByName));
  EXPECT_TRUE(InOrder(ReadAll(bySeat), kAllBySeat));
  // The list view is back as it was.
  EXPECT_EQ(Form().Voting().VotingControlFilterGridScRadioGroup->ItemIndex(), 0);
  EXPECT_EQ(dm3_->SeatInfoForVoteControlTable.IndexName(), "bySeatNumber");
  // The result counts as stored: Exit asks nothing.
  Form().Voting().VoteControlStopVoteModeScToolButtonClick(Form().Voting().VoteControlStopVoteModeScToolButton);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(Form().Voting().VoteModeActive());
}

TEST_F(AfterVoteTest, WithoutAMatterTheFilesCarryTheProgramsNameAndAnEarlierFileIsKept) {
  QFile earlier(File("Vandrel Control - Short_1.rtf"));
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("an earlier conference's result");
  earlier.close();
  Start(Assembly());
  RunVote();
  EXPECT_EQ(Form().Voting().VoteResultFilesWritten,
            (std::vector<QString>{File("Vandrel Control - Short_1 (2).rtf"), File("Vandrel Control - LN_1.rtf"),
                                  File("Vandrel Control - LS_1.rtf")}));
  EXPECT_EQ(ReadAll(File("Vandrel Control - Short_1.rtf")), "an earlier conference's result");
  // The next vote carries the next number.
  answer_ = kModalYes;
  Form().Voting().VoteControlResetVoteResultScToolButtonClick(Form().Voting().VoteControlResetVoteResultScToolButton);
  ASSERT_TRUE(WaitFor([] { return ProgressBarForm == nullptr; }));
  StartVoting(QStringLiteral("0:30"), {"vote 1001 3", "vote 1002 3", "vote 1003 1", "vote 1004 2", "vote 1005 3",
                                       "vote 1006 1", "vote 1007 3"});
  ASSERT_TRUE(WaitForReadings(7, 0));
  ASSERT_TRUE(FinishVote());
  EXPECT_EQ(Form().Voting().VoteSerialNumber, 2);
  EXPECT_TRUE(QFileInfo::exists(File("Vandrel Control - LS_2.rtf")));
}

TEST_F(AfterVoteTest, AMissingFolderGivesWayToThePersonalFolderWithOneMessage) {
  OpenedSettingsRegistry().WriteString("ReportExportDir", (exportDir_ / "gone").string());
  Start(Assembly());
  RunVote();
  const QString personal = QString::fromStdString(personalDir_.string());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Default report export directory does not exist. Changed to:\r\n" + personal);
  ASSERT_EQ(Form().Voting().VoteResultFilesWritten.size(), 3u);
  for (const QString& path : Form().Voting().VoteResultFilesWritten)
    EXPECT_EQ(QFileInfo(path).absolutePath(), personal);
  EXPECT_EQ(QString::fromStdString(ReadRegistryString("ReportExportDir", "")), personal);
}

TEST_F(AfterVoteTest, AFolderThatCannotBeWrittenIsReportedAndTheVoteStillFinishes) {
  // A folder that even the super-user cannot write into.
  OpenedSettingsRegistry().WriteString("ReportExportDir", "/proc");
  Start(Assembly());
  RunVote();
  ASSERT_EQ(boxes_.size(), 3u);
  for (const QString& box : boxes_)
    EXPECT_TRUE(box.startsWith("The vote result could not be written to the file\r\n/proc/")) << box.toStdString();
  EXPECT_TRUE(Form().Voting().VoteResultFilesWritten.empty());
  EXPECT_FALSE(Form().Voting().VoteResultStored);
  // The vote is finished and its result kept on screen and in the table.
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(Form().Voting().VoteInfoEdit->text(), "Voting done");
  EXPECT_EQ(Form().Voting().VoteSerialNumber, 1);
  EXPECT_TRUE(Form().Voting().VoteControlExportVoteResultScToolButton->isEnabledTo(&Form()));
  EXPECT_EQ(Form().Voting().YesVotesShow->text(), "4");
  dm3_->SeatInfoWorkTable.Refresh();
  ASSERT_TRUE(dm3_->SeatInfoWorkTable.Locate("SeatNumber", 1));
  EXPECT_EQ(dm3_->SeatInfoWorkTable.FieldByName("VoteResult").toInt(), 3);

  // The operator exports it elsewhere; a failed export keeps it too.
  int answered = 0;
  dialogseam::ScopedStdDialogAnswerer save([&](const dialogseam::StdDialogRequest& r) {
    ++answered;
    EXPECT_EQ(r.title, "Export vote results");
    dialogseam::StdDialogAnswer a;
    a.accepted = true;
    a.fileName = answered == 1 ? QStringLiteral("/proc/result.rtf") : File("result.rtf");
    a.filterIndex = 1;
    return a;
  });
  boxes_.clear();
  Form().Voting().ExportLongVoteResultByNamePopupMenu->trigger();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].startsWith("The vote result could not be printed or exported:"));
  EXPECT_FALSE(Form().Voting().VoteResultStored);
  EXPECT_EQ(Form().Voting().YesVotesShow->text(), "4");
  Form().Voting().ExportLongVoteResultByNamePopupMenu->trigger();
  EXPECT_TRUE(QFileInfo::exists(File("result.rtf")));
  EXPECT_TRUE(Form().Voting().VoteResultStored);
}

TEST_F(AfterVoteTest, TheExportCommandOrdersByNameOrSeatInEveryFormat) {
  OpenedSettingsRegistry().WriteInteger("AutoShortResultExport", 0);
  OpenedSettingsRegistry().WriteInteger("AutoLongByNameResultExport", 0);
  OpenedSettingsRegistry().WriteInteger("AutoLongBySeatResultExport", 0);
  Start(Assembly());
  RunVote();
  EXPECT_FALSE(Form().Voting().VoteResultStored) << "no automatic file: nothing stored yet";
  struct Case {
    MenuItem* item;
    int type;
    const char* file;
    std::vector<QString> order;
  };
  const Case cases[] = {
      {Form().Voting().ExportLongVoteResultPopupMenu, 1, "name.rtf", kAllByName},
      {Form().Voting().ExportLongVoteResultPopupMenu, 2, "name.csv", kAllByName},
      {Form().Voting().ExportLongVoteResultPopupMenu, 3, "name.xls", kAllByName},
      {Form().Voting().ExportLongVoteResultByNamePopupMenu, 1, "seat.rtf", kAllBySeat},
      {Form().Voting().ExportLongVoteResultByNamePopupMenu, 2, "seat.csv", kAllBySeat},
      {Form().Voting().ExportLongVoteResultByNamePopupMenu, 3, "seat.xls", kAllBySeat},
  };
  for (const Case& c : cases) {
    dialogseam::ScopedStdDialogAnswerer save([&](const dialogseam::StdDialogRequest&) {
      dialogseam::StdDialogAnswer a;
      a.accepted = true;
      a.fileName = File(QString::fromLatin1(c.file));
      a.filterIndex = c.type;
      return a;
    });
    c.item->trigger();
    const QString text = ReadAll(File(QString::fromLatin1(c.file)));
    ASSERT_FALSE(text.isEmpty()) << c.file;
    EXPECT_TRUE(InOrder(text, c.order)) << c.file;
  }
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(Form().Voting().VoteResultStored);
  EXPECT_EQ(Form().Voting().VotingControlFilterGridScRadioGroup->ItemIndex(), 0);
}

TEST_F(AfterVoteTest, AClosedVoteAlwaysUsesTheClosedReports) {
  Start(Assembly());
  Form().Agenda().CurrentMatterText = QStringLiteral("Secret");
  RunVote(true);
  ASSERT_EQ(Form().Voting().VoteResultFilesWritten.size(), 3u);
  for (const QString& path : Form().Voting().VoteResultFilesWritten) {
    const QString text = ReadAll(path);
    EXPECT_TRUE(text.contains("Closed vote")) << path.toStdString();
  }
  // No full closed result tells who voted what.
  EXPECT_FALSE(ReadAll(File("Secret - LN_1.rtf")).contains("Abstain\\"));
  dialogseam::ScopedStdDialogAnswerer save([&](const dialogseam::StdDialogRequest&) {
    dialogseam::StdDialogAnswer a;
    a.accepted = true;
    a.fileName = File("closed.csv");
    a.filterIndex = 2;
    return a;
  });
  Form().Voting().ExportShortVoteResultPopupMenu->trigger();
  EXPECT_TRUE(ReadAll(File("closed.csv")).contains("Closed vote"));
}

}  // namespace
}  // namespace vandrel
