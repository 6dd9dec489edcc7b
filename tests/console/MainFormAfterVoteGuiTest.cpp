// The after-vote actions against the simulated central unit: the automatic
// result files (names, folder, never replacing a file, a folder that cannot
// be written), the rows and order of each report in every format, closed
// votes on the closed reports, and a result that survives a failed export.

#include "tests/console/VotingTabRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "console/FinishedVoteRecovery.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScToolButton.h"
#include "engine/Regstri.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/Menus.h"
#include "platform/forms/PrintQueue.h"
#include "reports/ProgramPrinter.h"
#include "seating/DisplayForm.h"
#include "tests/reports/ExportFixtures.h"
#include "tests/support/PrivateCups.h"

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
  // The marker a start after a crash would write the vote's result file from.
  bool UnkeptMarked() const { return std::filesystem::exists(rig_->DataRoot() / kFinishedVoteMarkerFile); }
};

// Present voters by name, and every voter (the absent one too) by name and by seat.
const std::vector<QString> kPresentByName{"Aas", "Berg", "Dahl", "Haug", "Moe", "Nilsen", "Olsen"};
const std::vector<QString> kAllByName{"Aas", "Berg", "Dahl", "Haug", "Lie", "Moe", "Nilsen", "Olsen"};
const std::vector<QString> kAllBySeat{"Olsen", "Berg", "Nilsen", "Dahl", "Aas", "Moe", "Haug", "Lie"};

TEST_F(AfterVoteTest, TheThreeAutomaticFilesAreNamedAfterTheMatterAndOrderedAsTheirKind) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  Form().Agenda().TakeMatter(AgendaMatter{0, QStringLiteral("Item 3: roads/bridges"), {}, {}});
  ASSERT_NO_FATAL_FAILURE(RunVote());
  EXPECT_TRUE(boxes_.empty());
  const QString shortFile = File("Item 3_ roads_bridges - Short_1.rtf");
  const QString byName = File("Item 3_ roads_bridges - LN_1.rtf");
  const QString bySeat = File("Item 3_ roads_bridges - LS_1.rtf");
  EXPECT_EQ(Form().Voting().VoteResultFilesWritten(), (std::vector<QString>{shortFile, byName, bySeat}));
  EXPECT_TRUE(Form().Voting().VoteResultStored());
  EXPECT_FALSE(UnkeptMarked()) << "the result is kept in its files";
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
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(RunVote());
  EXPECT_EQ(Form().Voting().VoteResultFilesWritten(),
            (std::vector<QString>{File("Vandrel Control - Short_1 (2).rtf"), File("Vandrel Control - LN_1.rtf"),
                                  File("Vandrel Control - LS_1.rtf")}));
  EXPECT_EQ(ReadAll(File("Vandrel Control - Short_1.rtf")), "an earlier conference's result");
  // The next vote carries the next number.
  answer_ = kModalYes;
  Form().Voting().VoteControlResetVoteResultScToolButtonClick(Form().Voting().VoteControlResetVoteResultScToolButton);
  ASSERT_TRUE(WaitFor([] { return ProgressBarForm == nullptr; }));
  ASSERT_NO_FATAL_FAILURE(StartVoting(
      QStringLiteral("0:30"),
      {"vote 1001 3", "vote 1002 3", "vote 1003 1", "vote 1004 2", "vote 1005 3", "vote 1006 1", "vote 1007 3"}));
  ASSERT_TRUE(WaitForReadings(7, 0));
  ASSERT_TRUE(FinishVote());
  EXPECT_EQ(Form().Voting().VoteSerialNumber(), 2);
  EXPECT_TRUE(QFileInfo::exists(File("Vandrel Control - LS_2.rtf")));
}

TEST_F(AfterVoteTest, AMissingFolderGivesWayToThePersonalFolderWithOneMessage) {
  OpenedSettingsRegistry().WriteString("ReportExportDir", (exportDir_ / "gone").string());
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(RunVote());
  const QString personal = QString::fromStdString(personalDir_.string());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Default report export directory does not exist. Changed to:\r\n" + personal);
  ASSERT_EQ(Form().Voting().VoteResultFilesWritten().size(), 3u);
  for (const QString& path : Form().Voting().VoteResultFilesWritten())
    EXPECT_EQ(QFileInfo(path).absolutePath(), personal);
  EXPECT_EQ(QString::fromStdString(ReadRegistryString("ReportExportDir", "")), personal);
}

TEST_F(AfterVoteTest, AFolderThatCannotBeWrittenIsReportedAndTheVoteStillFinishes) {
  // A folder that even the super-user cannot write into.
  OpenedSettingsRegistry().WriteString("ReportExportDir", "/proc");
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(RunVote());
  ASSERT_EQ(boxes_.size(), 3u);
  for (const QString& box : boxes_)
    EXPECT_TRUE(box.startsWith("The vote result could not be written to the file\r\n/proc/")) << box.toStdString();
  EXPECT_TRUE(Form().Voting().VoteResultFilesWritten().empty());
  EXPECT_FALSE(Form().Voting().VoteResultStored());
  // The vote is finished and its result kept on screen and in the table.
  EXPECT_EQ(Tally().Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(Form().Voting().VoteInfoEdit->text(), "Voting done");
  EXPECT_EQ(Form().Voting().VoteSerialNumber(), 1);
  EXPECT_TRUE(Form().Voting().VoteControlExportVoteResultScToolButton->isEnabledTo(&Form()));
  EXPECT_EQ(Form().Voting().YesVotesShow->text(), "4");
  dm3_->SeatInfoWorkTable.Refresh();
  ASSERT_TRUE(dm3_->SeatInfoWorkTable.Locate("SeatNumber", 1));
  EXPECT_EQ(dm3_->SeatInfoWorkTable.FieldByName("VoteResult").toInt(), 3);
  EXPECT_TRUE(UnkeptMarked()) << "a crash now would lose the vote without its marker";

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
  EXPECT_FALSE(Form().Voting().VoteResultStored());
  EXPECT_EQ(Form().Voting().YesVotesShow->text(), "4");
  EXPECT_TRUE(UnkeptMarked());
  Form().Voting().ExportLongVoteResultByNamePopupMenu->trigger();
  EXPECT_TRUE(QFileInfo::exists(File("result.rtf")));
  EXPECT_TRUE(Form().Voting().VoteResultStored());
  EXPECT_FALSE(UnkeptMarked());
}

TEST_F(AfterVoteTest, TheExportCommandOrdersByNameOrSeatInEveryFormat) {
  OpenedSettingsRegistry().WriteInteger("AutoShortResultExport", 0);
  OpenedSettingsRegistry().WriteInteger("AutoLongByNameResultExport", 0);
  OpenedSettingsRegistry().WriteInteger("AutoLongBySeatResultExport", 0);
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(RunVote());
  EXPECT_FALSE(Form().Voting().VoteResultStored()) << "no automatic file: nothing stored yet";
  EXPECT_TRUE(UnkeptMarked());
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
      // The name typed picks the format where the dialog offers its extension.
      {Form().Voting().ExportLongVoteResultPopupMenu, 1, "typed.csv", kAllByName},
      {Form().Voting().ExportLongVoteResultPopupMenu, 1, "typed.xls", kAllByName},
      {Form().Voting().ExportLongVoteResultByNamePopupMenu, 2, "typed.rtf", kAllBySeat},
  };
  // Each format by its first bytes: RTF, CSV after its byte-order mark, a BIFF worksheet.
  auto startsAsItsName = [](const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(8);
    if (path.endsWith(".rtf")) return head.startsWith("{\\rtf");
    if (path.endsWith(".csv")) return head.startsWith("\xEF\xBB\xBF");
    return head.startsWith(QByteArray("\x09\x08", 2));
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
    EXPECT_TRUE(startsAsItsName(File(QString::fromLatin1(c.file)))) << c.file << " written in another format";
  }
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(Form().Voting().VoteResultStored());
  EXPECT_FALSE(UnkeptMarked());
  EXPECT_EQ(Form().Voting().VotingControlFilterGridScRadioGroup->ItemIndex(), 0);
}

// A vote with fractional weights: every file of its result prints the yes,
// no and abstain weights and the organisations' sums with three decimals, as
// the audience display shows them, also where the weights add up to whole
// numbers. The files are read back by LibreOffice (RTF), Python's csv and
// xlrd (the worksheet).
struct FractionalVote {
  const char* name;
  std::vector<test::VotingSeat> seats;
  std::vector<std::string> votes;
  std::vector<QString> header;  // yes, no and abstain weights
  // Per organisation in the summary's order: name, vote sum, yes, no, abstain.
  std::vector<std::vector<QString>> summary;
};

void PrintTo(const FractionalVote& vote, std::ostream* out) { *out << vote.name; }

// Each text after the one before.
bool InOrderIn(const QString& text, const std::vector<QString>& texts, QString& missing) {
  qsizetype at = 0;
  for (const QString& t : texts) {
    const qsizetype found = text.indexOf(t, at);
    if (found < 0) {
      missing = t + " after " + text.mid(at, 200);
      return false;
    }
    at = found + t.size();
  }
  return true;
}
bool InOrderIn(const QStringList& cells, const std::vector<QString>& texts, QString& missing) {
  qsizetype at = 0;
  for (const QString& t : texts) {
    const qsizetype found = cells.indexOf(t, at);
    if (found < 0) {
      missing = t + " in " + cells.mid(at).join(u'|');
      return false;
    }
    at = found + 1;
  }
  return true;
}

// The header's weights, then each organisation's line of the summary.
std::vector<QString> HeaderTexts(const FractionalVote& vote) {
  return {"Yes:", vote.header[0], "No:", vote.header[1], "Abstain:", vote.header[2]};
}
std::vector<QString> SummaryTexts(const FractionalVote& vote) {
  std::vector<QString> summary;
  for (const auto& line : vote.summary) summary.insert(summary.end(), line.begin(), line.end());
  return summary;
}

class FractionalWeightsTest : public AfterVoteTest, public ::testing::WithParamInterface<FractionalVote> {};

TEST_P(FractionalWeightsTest, WeightsAndSumsPrintWithThreeDecimalsInEveryFile) {
  if (!reports::test::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  const FractionalVote& vote = GetParam();
  OpenedSettingsRegistry().WriteInteger("IncludeOrganisationSummaryInVoteResultReportsMode", 2);
  ASSERT_NO_FATAL_FAILURE(Start(vote.seats));
  TDisplayForm display(Form().Seating());
  Form().Agenda().TakeMatter(AgendaMatter{0, QStringLiteral("Shares"), {}, {}});
  ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
  ASSERT_NO_FATAL_FAILURE(StartVoting(QStringLiteral("0:30"), vote.votes));
  ASSERT_TRUE(WaitForReadings(static_cast<int>(vote.votes.size()), 0));
  ASSERT_TRUE(FinishVote());
  QApplication::processEvents();
  const VoteTotalsView& shown = display.VoteTotals();
  EXPECT_EQ(QStringList({shown.Yes, shown.No, shown.Abstain}).join(u' ').toStdString(),
            QStringList(vote.header.begin(), vote.header.end()).join(u' ').toStdString())
      << "the audience display";

  const std::vector<QString> full = HeaderTexts(vote);
  const std::vector<QString> summary = SummaryTexts(vote);
  for (const char* file : {"name.csv", "name.xls"}) {
    dialogseam::ScopedStdDialogAnswerer save([&](const dialogseam::StdDialogRequest&) {
      dialogseam::StdDialogAnswer a;
      a.accepted = true;
      a.fileName = File(QString::fromLatin1(file));
      a.filterIndex = QString::fromLatin1(file).endsWith(".csv") ? 2 : 3;
      return a;
    });
    Form().Voting().ExportLongVoteResultPopupMenu->trigger();
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().toStdString();
  QString missing;
  const QStringList csv = reports::test::SheetCells(File("name.csv"), false);
  EXPECT_TRUE(InOrderIn(csv, full, missing)) << missing.toStdString();
  EXPECT_TRUE(InOrderIn(csv, summary, missing)) << missing.toStdString();
  // The worksheet holds a number's value, shown in the reader's own format
  // (0.5 for 0.500): the value is the weight, not a whole number near it.
  auto values = [](std::vector<QString> texts) {
    for (QString& text : texts) {
      bool number = false;
      const double value = text.toDouble(&number);
      if (number) text = QString::number(value);
    }
    return texts;
  };
  const QStringList xls = reports::test::SheetCells(File("name.xls"), true);
  EXPECT_TRUE(InOrderIn(xls, values(full), missing)) << missing.toStdString();
  EXPECT_TRUE(InOrderIn(xls, values(summary), missing)) << missing.toStdString();

  // The automatic files: the short result's header, and the full results'
  // header and summary.
  const QStringList rtfs{File("Shares - Short_1.rtf"), File("Shares - LN_1.rtf"), File("Shares - LS_1.rtf")};
  std::string log;
  const QStringList texts = reports::test::LibreOfficeConvert(rtfs, "txt:Text", log);
  for (qsizetype i = 0; i < rtfs.size(); ++i) {
    SCOPED_TRACE(rtfs[i].toStdString());
    ASSERT_FALSE(texts.value(i).isEmpty()) << log;
    const QString text = QString::fromUtf8(reports::test::FileBytes(texts[i]));
    EXPECT_TRUE(InOrderIn(text, full, missing)) << missing.toStdString();
    if (i > 0) {
      EXPECT_TRUE(InOrderIn(text, summary, missing)) << missing.toStdString();
    }
  }
}

const std::vector<FractionalVote> kFractionalVotes{
    // Weights of 0.5, 1 and 2.25: yes 4.75, no 3.25, abstain 0.5, read 9.
    FractionalVote{
        "HalvesWholesAndQuarters",
        {{1, 1001, "Olsen", "Kari", 1, 0.5, "North"},
         {2, 1002, "Berg", "Anna", 1, 2.25, "North"},
         {3, 1003, "Nilsen", "Per", 1, 1, "South"},
         {4, 1004, "Dahl", "Eva", 1, 0.5, "South"},
         {5, 1005, "Aas", "Ola", 1, 1, "North"},
         {6, 1006, "Moe", "Liv", 1, 2.25, "South"},
         {7, 1007, "Haug", "Jon", 1, 1, "East"},
         {8, 1008, "Lie", "Siri", 0, 0.5, "East"}},
        {"vote 1001 3", "vote 1002 3", "vote 1003 1", "vote 1004 2", "vote 1005 3", "vote 1006 1", "vote 1007 3"},
        {"4.750", "3.250", "0.500"},
        {{"East", "1.000", "1.000", "0.000", "0.000"},
         {"North", "3.750", "3.750", "0.000", "0.000"},
         {"South", "3.750", "0.000", "3.250", "0.500"}}},
    // Halves and one and a halves: every sum is whole, no weight is.
    FractionalVote{"HalvesMakingWholeSums",
                   {{1, 1001, "Olsen", "Kari", 1, 0.5, "North"},
                    {2, 1002, "Berg", "Anna", 1, 1.5, "South"},
                    {3, 1003, "Nilsen", "Per", 1, 1.5, "North"},
                    {4, 1004, "Dahl", "Eva", 1, 0.5, "South"},
                    {5, 1005, "Aas", "Ola", 0, 1.5, "North"}},
                   {"vote 1001 3", "vote 1002 3", "vote 1003 1", "vote 1004 2"},
                   {"2.000", "1.500", "0.500"},
                   {{"North", "2.000", "0.500", "1.500", "0.000"}, {"South", "2.000", "1.500", "0.000", "0.500"}}}};

std::string FractionalVoteName(const ::testing::TestParamInfo<FractionalVote>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Votes, FractionalWeightsTest, ::testing::ValuesIn(kFractionalVotes), FractionalVoteName);

TEST_F(AfterVoteTest, AResultTheOperatorResetsUnkeptLeavesNothingToRecover) {
  for (const char* name : {"AutoShortResultExport", "AutoLongByNameResultExport", "AutoLongBySeatResultExport"})
    OpenedSettingsRegistry().WriteInteger(name, 0);
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(RunVote());
  EXPECT_TRUE(UnkeptMarked());
  answer_ = kModalYes;  // reset it all the same
  Form().Voting().VoteControlResetVoteResultScToolButtonClick(Form().Voting().VoteControlResetVoteResultScToolButton);
  ASSERT_TRUE(WaitFor([] { return ProgressBarForm == nullptr; }));
  EXPECT_FALSE(UnkeptMarked());
}

TEST_F(AfterVoteTest, AClosedVoteAlwaysUsesTheClosedReports) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  Form().Agenda().TakeMatter(AgendaMatter{0, QStringLiteral("Secret"), {}, {}});
  ASSERT_NO_FATAL_FAILURE(RunVote(true));
  ASSERT_EQ(Form().Voting().VoteResultFilesWritten().size(), 3u);
  for (const QString& path : Form().Voting().VoteResultFilesWritten()) {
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

// ---- Printing on the program's printer ----

// The program's printer over a print service of the test's own, installed for
// every print; the print dialogs confirmed as shown, as the operator (or the
// automation's `print`) confirms them.
class AfterVotePrintTest : public AfterVoteTest {
 protected:
  void SetUp() override {
    AfterVoteTest::SetUp();
    started_ = cups_.Start(reason_);
    printqueue::ForgetServer();
    printer_ = std::make_unique<reports::ProgramPrinter>();
    printer_->Install();
    printerCount_ = -1;
    OpenedSettingsRegistry().WriteInteger("AutoShortResultPrint", 1);
  }
  void TearDown() override {
    AfterVoteTest::TearDown();
    printer_.reset();
    cups_.Stop();
    printqueue::ForgetServer();
  }
  static void ExpectTheShortResult(const QString& text) {
    for (const char* name : {"Aas", "Berg", "Haug", "Olsen"})
      EXPECT_TRUE(text.contains(QLatin1String(name))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Lie"))) << "present voters only";
  }

  test::PrivateCups cups_;
  QString reason_;
  bool started_ = false;
  std::unique_ptr<reports::ProgramPrinter> printer_;
  int printDialogs_ = 0;
  dialogseam::ScopedStdDialogAnswerer dialogs_{[this](const dialogseam::StdDialogRequest& request) {
    dialogseam::StdDialogAnswer answer;
    answer.accepted = request.kind == dialogseam::StdDialogKind::Print;
    answer.printFlags = request.printFlags;
    if (answer.accepted) ++printDialogs_;
    return std::optional(answer);
  }};
};

// With no queue installed the PDF file is the printer: the Print buttons and
// the printer settings stay usable, and the automatic print after a vote
// writes its PDF beside the automatic result files, named as they are.
TEST_F(AfterVotePrintTest, WithNoQueueTheAutomaticPrintIsAPdfBesideTheResultFiles) {
  if (!started_) GTEST_SKIP() << reason_.toStdString();
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  EXPECT_EQ(Form().PrinterCount, 1);
  EXPECT_TRUE(Form().PrinterSettingsMenu->Enabled());
  Form().Agenda().TakeMatter(AgendaMatter{0, QStringLiteral("Budget 2027"), {}, {}});
  ASSERT_NO_FATAL_FAILURE(RunVote());
  EXPECT_EQ(printDialogs_, 1);
  const QString pdf = File("Budget 2027 - Short_1.pdf");
  // One box, saying where the file went.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_.front().contains(u'"' + pdf + u'"')) << boxes_.front().toStdString();
  ExpectTheShortResult(test::PrivateCups::PdfText(pdf));
  EXPECT_TRUE(QFileInfo::exists(File("Budget 2027 - Short_1.rtf"))) << "beside the automatic file";
  EXPECT_TRUE(Form().Voting().VoteResultPrinted());
  EXPECT_TRUE(Form().Voting().VoteControlPrintVoteResultScToolButton->isEnabledTo(&Form()));

  // The operator prints it again: a new file, the first is kept.
  Form().Voting().ShortVoteResultPopupMenu->trigger();
  EXPECT_TRUE(QFileInfo::exists(File("Budget 2027 - Short_1 (2).pdf")));

  // The printer settings item runs the print set-up over the program's printer.
  int setups = 0;
  dialogseam::ScopedStdDialogAnswerer setup([&](const dialogseam::StdDialogRequest& request) {
    if (request.kind == dialogseam::StdDialogKind::PrintSetup) ++setups;
    return std::optional(dialogseam::StdDialogAnswer{});
  });
  Form().PrinterSettingsMenuClick(nullptr);
  EXPECT_EQ(setups, 1);
}

// The automatic print goes to the default queue with the names and counts;
// a queue that prints nothing tells the operator, naming it, and the result
// does not count as printed.
// Printed to the PDF file (no queue installed), a vote with fractional
// weights shows them with three decimals as every other file of it does: the
// automatic short result's header, and the full result's header and summary.
class FractionalWeightsPrintTest : public AfterVotePrintTest, public ::testing::WithParamInterface<FractionalVote> {};

TEST_P(FractionalWeightsPrintTest, WeightsAndSumsPrintWithThreeDecimalsInThePdf) {
  if (!started_) GTEST_SKIP() << reason_.toStdString();
  const FractionalVote& vote = GetParam();
  OpenedSettingsRegistry().WriteInteger("IncludeOrganisationSummaryInVoteResultReportsMode", 2);
  ASSERT_NO_FATAL_FAILURE(Start(vote.seats));
  Form().Agenda().TakeMatter(AgendaMatter{0, QStringLiteral("Shares"), {}, {}});
  ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
  ASSERT_NO_FATAL_FAILURE(StartVoting(QStringLiteral("0:30"), vote.votes));
  ASSERT_TRUE(WaitForReadings(static_cast<int>(vote.votes.size()), 0));
  ASSERT_TRUE(FinishVote());
  Form().Voting().LongVoteResultByNamePopupMenu->trigger();
  const QString shortPdf = File("Shares - Short_1.pdf");
  const QString longPdf = File("Shares - LN_1.pdf");
  ASSERT_TRUE(QFileInfo::exists(shortPdf) && QFileInfo::exists(longPdf))
      << QDir(ExportDir()).entryList(QDir::Files).join(u' ').toStdString();
  QString missing;
  EXPECT_TRUE(InOrderIn(test::PrivateCups::PdfText(shortPdf), HeaderTexts(vote), missing)) << missing.toStdString();
  const QString longText = test::PrivateCups::PdfText(longPdf);
  EXPECT_TRUE(InOrderIn(longText, HeaderTexts(vote), missing)) << missing.toStdString();
  EXPECT_TRUE(InOrderIn(longText, SummaryTexts(vote), missing)) << missing.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Votes, FractionalWeightsPrintTest, ::testing::ValuesIn(kFractionalVotes), FractionalVoteName);

TEST_F(AfterVotePrintTest, TheAutomaticPrintReachesTheQueueOrTellsWhyNot) {
  if (!started_) GTEST_SKIP() << reason_.toStdString();
  QString error;
  ASSERT_TRUE(cups_.AddQueue(QStringLiteral("hall"), true, error)) << error.toStdString();
  OpenedSettingsRegistry().WriteInteger("AutoShortResultExport", 0);
  OpenedSettingsRegistry().WriteInteger("AutoLongByNameResultExport", 0);
  OpenedSettingsRegistry().WriteInteger("AutoLongBySeatResultExport", 0);
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  EXPECT_EQ(Form().PrinterCount, 1);
  ASSERT_NO_FATAL_FAILURE(RunVote());
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().toStdString();
  ASSERT_TRUE(cups_.WaitForJobs(std::chrono::seconds(30)));
  const QString text = test::PrivateCups::PdfText(cups_.OutputFile(QStringLiteral("hall")));
  ExpectTheShortResult(text);
  EXPECT_TRUE(Form().Voting().VoteResultPrinted());
  EXPECT_TRUE(QDir(ExportDir()).entryList({QStringLiteral("*.pdf")}).isEmpty()) << "no file beside the queue";

  // The queue stops once the dialog showed it.
  Form().Voting().AfterVote().SetResultPrinted(false);
  dialogseam::ScopedStdDialogAnswerer removing([&](const dialogseam::StdDialogRequest& request) {
    dialogseam::StdDialogAnswer answer;
    answer.accepted = request.kind == dialogseam::StdDialogKind::Print;
    answer.printFlags = request.printFlags;
    if (answer.accepted) {
      EXPECT_TRUE(cups_.StopQueue(QStringLiteral("hall"), error)) << error.toStdString();
    }
    return std::optional(answer);
  });
  boxes_.clear();
  Form().Voting().ShortVoteResultPopupMenu->trigger();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].startsWith("The vote result could not be printed or exported:")) << boxes_[0].toStdString();
  EXPECT_TRUE(boxes_[0].contains("\"hall\"")) << boxes_[0].toStdString();
  EXPECT_FALSE(Form().Voting().VoteResultPrinted());
}

}  // namespace
}  // namespace vandrel
