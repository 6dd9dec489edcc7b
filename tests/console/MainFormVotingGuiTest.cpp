// The voting tab against the simulated central unit: the refusals of vote
// mode, the vote-mode frames to present voters, readings that fail and are
// entered by hand, Done refused while readings are unsettled, Try again, the
// vote time's limits and Exit with its frames and stored view choices, also
// when the engine does not answer; the channel area giving the tab its room
// in vote mode.

#include "tests/console/VotingTabRig.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "controls/ScBitBtn.h"
#include "controls/ScButton.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScGroupBoxWidget.h"
#include "controls/ScNumericEdit.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolbar.h"
#include "engine/Regstri.h"
#include "engine/vclsynch.h"
#include "platform/forms/Automation.h"
#include "platform/forms/Menus.h"
#include "platform/forms/ScreenPlace.h"
#include "platform/forms/ScrolledContents.h"
#include "seating/DisplayForm.h"
#include "tests/support/ComponentKind.h"

namespace vandrel {
namespace {

using test::IsKind;
using test::VotingSeat;
using test::VotingTabTest;
using namespace std::chrono_literals;

// Vote-mode frames (0x10) the simulator received, as unit -> value.
std::vector<std::pair<std::uint32_t, int>> VoteModeFrames(const std::vector<test::LoggedFrame>& frames) {
  std::vector<std::pair<std::uint32_t, int>> out;
  for (const test::LoggedFrame& f : frames)
    if (f.bytes.size() >= 7 && f.Code() == CU_CMD_SET_VOTE_MODE) out.push_back({f.Address(), f.Payload().at(1)});
  return out;
}

TEST_F(VotingTabTest, EveryComponentOfTheTabIsReachableByNameWithItsKind) {
  MainFormSetup setup;
  setup.openDatabases = false;
  setup.printerCount = 0;
  setup.centralUnitSession = false;
  TMainForm form(nullptr, setup);
  struct Case {
    const char* name;
    bool (*kind)(QObject*);
  };
  const Case cases[] = {
      {"VotingControlToolbar", IsKind<TScToolbarWidget>},
      {"VoteControlStartVoteModeScToolButton", IsKind<TScToolButtonWidget>},
      {"VoteControlStopVoteModeScToolButton", IsKind<TScToolButtonWidget>},
      {"VoteControlPrintVoteResultScToolButton", IsKind<TScToolButtonWidget>},
      {"VoteControlExportVoteResultScToolButton", IsKind<TScToolButtonWidget>},
      {"VoteControlResetVoteResultScToolButton", IsKind<TScToolButtonWidget>},
      {"VoteControlStartVoteScToolButton", IsKind<TScToolButtonWidget>},
      {"VoteControlVotingDoneScToolButton", IsKind<TScToolButtonWidget>},
      {"VoteControlCancelVoteScToolButton", IsKind<TScToolButtonWidget>},
      {"VotingControlModeScGroupBox", IsKind<TScGroupBox>},
      {"VoteControlVoteTypeRadioGroup", IsKind<TScRadioGroup>},
      {"VoteTimeEdit", IsKind<TScEdit>},
      {"VoteExecuteButton", IsKind<TScButtonWidget>},
      {"VoteControlResultViewDuringScComboBox", IsKind<TScComboBoxWidget>},
      {"VoteControlResultViewAfterScComboBox", IsKind<TScComboBoxWidget>},
      {"VotingControlStatusScGroupBox", IsKind<TScGroupBox>},
      {"VoteInfoEdit", IsKind<TScEdit>},
      {"NumberOfVotersShow", IsKind<TScEdit>},
      {"NumberOfVotesMadeShow", IsKind<TScEdit>},
      {"YesVotesShow", IsKind<TScEdit>},
      {"NoVotesShow", IsKind<TScEdit>},
      {"AbstainVotesShow", IsKind<TScEdit>},
      {"AbsentVotesShow", IsKind<TScEdit>},
      {"NumberOfFinalVoteReadingsLeftShow", IsKind<TScEdit>},
      {"VoteTimeLeftShow", IsKind<TScEdit>},
      {"VotingControlHandleScGroupBox", IsKind<TScGroupBox>},
      {"VoteControlHandleBadReadingScMenuButton", IsKind<TScMenuButtonWidget>},
      {"VoteControlBadReadingCountScNumericEdit", IsKind<TScNumericEdit>},
      {"VotingControlFilterGridScRadioGroup", IsKind<TScRadioGroup>},
      {"VotingScDBGrid", IsKind<TScDBGridWidget>},
      {"VotingControlPrintDropDownMenu", IsKind<PopupMenu>},
      {"VotingControlExportDropDownMenu", IsKind<PopupMenu>},
      {"VotingControlHandleBadReadingDropDownMenu", IsKind<PopupMenu>},
  };
  for (const Case& c : cases) {
    QObject* found = form.findChild<QObject*>(QString::fromLatin1(c.name));
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_TRUE(c.kind(found)) << c.name;
  }
  // The menus' items, with the Tags that choose their reports.
  const std::pair<MenuItem*, int> items[] = {
      {form.Voting().ShortVoteResultPopupMenu, 0},      {form.Voting().LongVoteResultByNamePopupMenu, 1},
      {form.Voting().LongVoteResultBySeatPopupMenu, 2}, {form.Voting().ExportShortVoteResultPopupMenu, 1},
      {form.Voting().ExportLongVoteResultPopupMenu, 2}, {form.Voting().ExportLongVoteResultByNamePopupMenu, 3}};
  for (const auto& [item, tag] : items) EXPECT_EQ(item->data().toInt(), tag) << item->objectName().toStdString();
  EXPECT_EQ(form.Voting().ExportLongVoteResultByNamePopupMenu->text(), "Full result by seat...");
  // The tab waits for the central unit; then, without vote mode, only Start
  // is offered.
  EXPECT_FALSE(form.VotingTabSheet->isEnabled());
  form.EnableCentralUnitControls();
  auto on = [](QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); };
  EXPECT_TRUE(form.Voting().VoteControlStartVoteModeScToolButton->isEnabled());
  for (QWidget* w : std::initializer_list<QWidget*>{
           form.Voting().VoteControlStopVoteModeScToolButton, form.Voting().VoteControlStartVoteScToolButton,
           form.Voting().VoteControlVotingDoneScToolButton, form.Voting().VoteControlCancelVoteScToolButton,
           form.Voting().VoteControlResetVoteResultScToolButton, form.Voting().VotingControlModeScGroupBox})
    EXPECT_FALSE(on(w)) << w->objectName().toStdString();
}

TEST_F(VotingTabTest, VoteModeIsRefusedWithItsMessageAndNothingChanges) {
  struct Case {
    const char* what;
    int replyFunction;
    std::vector<VotingSeat> seats;
    QString message;
  };
  const Case cases[] = {
      {"nobody present", 1, {{1, 1001, "Olsen", "Kari", 0}, {2, 1002, "Berg", "Anna", 0}}, "No delegates present!"},
      {"a present voter on unit 0",
       1,
       {{1, 1001, "Olsen", "Kari"}, {2, 0, "Berg", "Anna"}},
       "The voting list is corrupted, please report this problem to support@vandrel.example!"},
      {"the 'Two with One' reply mode",
       2,
       {{1, 1001, "Olsen", "Kari"}},
       "Using the 'Two with One' mode disables the voting functionality"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedSettingsRegistry().WriteInteger("ReplyFunction", c.replyFunction);
    ASSERT_NO_FATAL_FAILURE(Start(c.seats));
    boxes_.clear();
    ASSERT_TRUE(Form().Voting().VoteControlStartVoteModeScToolButton->Click().ok);
    EXPECT_EQ(boxes_, std::vector<QString>{c.message});
    EXPECT_FALSE(Form().Voting().VoteModeActive());
    EXPECT_EQ(ProgressBarForm, nullptr);
    EXPECT_TRUE(Form().Voting().VoteControlStartVoteModeScToolButton->isEnabledTo(&Form()));
    EXPECT_FALSE(Form().Voting().VoteControlStopVoteModeScToolButton->isEnabledTo(&Form()));
    EXPECT_TRUE(VoteModeFrames(Frames()).empty()) << "no unit was put into vote mode";
    TearDown();
    SetUp();
  }
}

// While the units go into vote mode a window of its own says so, captioned,
// centred on the main window, its bar counting the present voters.
TEST_F(VotingTabTest, TheVoteModeWindowIsCaptionedAndCentredOnTheMainWindow) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  Form().setGeometry(120, 90, 900, 640);
  Form().show();
  Form().MainScPageControl->State().SetActivePage(&Form().VotingTabSheet->State());
  QApplication::processEvents();
  ASSERT_TRUE(Form().Voting().VoteControlStartVoteModeScToolButton->Click().ok);
  ASSERT_NE(ProgressBarForm, nullptr);
  TProgressBarForm& progress = *ProgressBarForm;
  EXPECT_TRUE(progress.isWindow());
  EXPECT_TRUE(progress.isVisible());
  EXPECT_EQ(progress.windowTitle(), "Starting vote mode......");
  EXPECT_EQ(progress.ProgressBar->maximum(), 7);
  EXPECT_LE((progress.frameGeometry().center() - Form().frameGeometry().center()).manhattanLength(), 2)
      << "window at " << progress.frameGeometry().x() << "," << progress.frameGeometry().y();
  // The window and what it lies over, to look at.
  const std::filesystem::path grabs = test::MakeTempFolder("vote-mode-window");
  Form().grab().save(QString::fromStdString((grabs / "main.png").string()));
  progress.grab().save(QString::fromStdString((grabs / "progress.png").string()));
  ASSERT_TRUE(WaitFor([] { return ProgressBarForm == nullptr; })) << "the window closes once every unit is reached";
  Form().hide();
}

// Calls a function as the watched window gets its show event, before the
// window's own handling of it (the display places itself there).
class ShowWatch final : public QObject {
 public:
  ShowWatch(QWidget* window, std::function<void()> call) : call_(std::move(call)) { window->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) call_();
    return false;
  }

 private:
  std::function<void()> call_;
};

// In vote mode the voting tab in front takes the channel area's room: the
// area collapses and hides (its Free buttons out of the keyboard's reach),
// stays so when the window is resized and when its controls come to scroll,
// comes back while another tab is chosen and after Exit. At either height the
// frame's parts lie one below the other and the voting grid lies whole on its
// page. The display the program opens at vote mode's start finds the area
// collapsed already, so the places it keeps clear are the collapsed layout's.
TEST_F(VotingTabTest, VoteModeCollapsesTheChannelAreaWhileTheVotingTabIsInFront) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  Form().MutableSettings().OnlyShowMainDisplayDuringVote = true;
  Form().UserInformationMenu->SetChecked(true);
  Form().resize(TMainForm::kDesignedWidth, TMainForm::kDesignedHeight);
  Form().MainScPageControl->State().SetActivePage(&Form().VotingTabSheet->State());
  Form().show();
  TDisplayForm display(Form().Seating());
  QWidget* const area = Form().AudioChannelStatusAreaPanel;
  int areaAtDisplayShow = -1;
  const ShowWatch watch(&display, [&] { areaAtDisplayShow = area->height(); });
  QApplication::processEvents();
  const int open = area->height();
  ASSERT_GT(open, 0);

  auto expectFrame = [&](bool collapsed, const char* when) {
    SCOPED_TRACE(when);
    QApplication::processEvents();
    EXPECT_EQ(area->height(), collapsed ? 0 : open);
    EXPECT_EQ(Form().Channels().FreeAudioChannel1Button->isVisible(), !collapsed)
        << "the Free buttons within the keyboard's reach: " << !collapsed;
    EXPECT_EQ(area->y(), Form().ConferenceControlPanel->geometry().bottom() + 1);
    QWidget* const pages = Form().MainScPageControl;
    EXPECT_EQ(pages->y(), area->y() + area->height()) << "the tabs meet the channel area";
    EXPECT_EQ(pages->geometry().bottom() + 1, Form().ConferenceStatusBar->y()) << "the tabs meet the status bar";
    EXPECT_EQ(Form().ConferenceStatusBar->geometry().bottom() + 1,
              Form().ConferenceStatusBar->parentWidget()->height());
    const QWidget* const grid = Form().Voting().VotingScDBGrid;
    const QWidget* const sheet = Form().VotingTabSheet;
    if (sheet->isVisible()) {
      EXPECT_GT(grid->height(), 0);
      EXPECT_LE(grid->geometry().bottom(), sheet->height() - 1) << "the grid is cut";
      EXPECT_LE(sheet->mapTo(&Form(), QPoint(0, sheet->height())).y(),
                Form().ConferenceStatusBar->mapTo(&Form(), QPoint()).y())
          << "the voting tab runs under the status bar";
    }
  };
  expectFrame(false, "before vote mode");
  ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
  EXPECT_TRUE(display.isVisible()) << "the program shows the display at vote mode's start";
  EXPECT_EQ(areaAtDisplayShow, 0) << "the display opened before the channel area collapsed";
  expectFrame(true, "vote mode, the voting tab in front");
  Form().resize(TMainForm::kDesignedWidth + 60, TMainForm::kDesignedHeight + 40);
  expectFrame(true, "the window resized");
  Form().MainScPageControl->State().SetActivePage(&Form().SpeakerListTabSheet->State());
  expectFrame(false, "the speaker lists in front");
  Form().MainScPageControl->State().SetActivePage(&Form().VotingTabSheet->State());
  expectFrame(true, "the voting tab in front again");
  // A screen smaller than the window's least size: its controls scroll, laid
  // out on the scrolled page.
  FitInAreasScrolling(&Form(), {QRect(0, 0, 900, 300)}, QMargins());
  QApplication::processEvents();
  ScrolledContents* const scrolled = ScrolledContents::Find(&Form());
  ASSERT_TRUE(scrolled && area->parentWidget() != &Form()) << "the controls do not scroll";
  expectFrame(true, "the controls scrolled");
  // Scrolled down to the tabs, the view keeps them in its place as the area
  // comes back and goes again.
  QScrollBar* const down = scrolled->verticalScrollBar();
  down->setValue(Form().MainScPageControl->y());
  const int tabsInView = Form().MainScPageControl->mapTo(scrolled->viewport(), QPoint()).y();
  ASSERT_LT(down->value(), down->maximum()) << "the view cannot scroll down to the tabs";
  for (TScTabSheetWidget* sheet : {Form().SpeakerListTabSheet, Form().VotingTabSheet}) {
    Form().MainScPageControl->State().SetActivePage(&sheet->State());
    expectFrame(sheet == Form().VotingTabSheet, "scrolled, another tab chosen");
    EXPECT_EQ(Form().MainScPageControl->mapTo(scrolled->viewport(), QPoint()).y(), tabsInView)
        << "the tabs moved in the view";
  }
  Form().Voting().VoteControlStopVoteModeScToolButtonClick(Form().Voting().VoteControlStopVoteModeScToolButton);
  ASSERT_FALSE(Form().Voting().VoteModeActive());
  expectFrame(false, "after Exit");
  Form().hide();
}

TEST_F(VotingTabTest, AnAbsentVoterOnUnitZeroIsIgnored) {
  ASSERT_NO_FATAL_FAILURE(Start({{1, 1001, "Olsen", "Kari"}, {2, 0, "Berg", "Anna", 0}}));
  ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Form().Voting().PresentVoterCount(), 1);
}

TEST_F(VotingTabTest, AVoteRunsFromVoteModeToItsResultWithABadReadingEnteredByHand) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
  EXPECT_EQ(Form().Voting().PresentVoterCount(), 7);
  EXPECT_EQ(Form().Voting().NumberOfVotersShow->text(), "7");
  EXPECT_EQ(Form().Voting().VoteInfoEdit->text(), "Waiting for start");
  // Vote mode went to every present voter, not to the absent one; the end of
  // vote mode goes only to every unit at once (address 0), never to a unit's
  // own address.
  std::set<std::uint32_t> units;
  for (const auto& [unit, value] : VoteModeFrames(Frames())) {
    EXPECT_EQ(unit == 0, value == 0) << unit;
    if (unit != 0) units.insert(unit);
  }
  EXPECT_EQ(units, (std::set<std::uint32_t>{1001, 1002, 1003, 1004, 1005, 1006, 1007}));

  // Unit 1004 never answers its reading.
  ASSERT_NO_FATAL_FAILURE(
      StartVoting(QStringLiteral("1:00"), {"vote 1001 3", "vote 1002 3", "vote 1003 1", "answer-votes 1004 off",
                                           "vote 1005 2", "vote 1006 3", "vote 1007 1"}));
  EXPECT_EQ(Engine().GetDelegateVoteTime(), 60) << "Vote applied the edited time first";
  EXPECT_FALSE(Form().Voting().VoteTimeEdit->isEnabledTo(&Form()));
  EXPECT_EQ(Form().Voting().VoteInfoEdit->text(), "Voting started");
  ASSERT_TRUE(WaitForReadings(6, 1));
  // The progress reports show the counts and the bad reading.
  ASSERT_TRUE(WaitFor([this] {
    return Form().Voting().VoteControlBadReadingCountScNumericEdit->IntegerValue() == 1 &&
           Form().Voting().YesVotesShow->text() == "3" && Form().Voting().NoVotesShow->text() == "2" &&
           Form().Voting().AbstainVotesShow->text() == "1";
  }));

  // Done is refused while the reading is unsettled; the vote goes on.
  boxes_.clear();
  Form().Voting().VoteControlVotingDoneScToolButtonClick(Form().Voting().VoteControlVotingDoneScToolButton);
  EXPECT_EQ(boxes_, std::vector<QString>{QStringLiteral(
                        "There is 1 bad result reading(s) present, attend\r\nto to complete the vote or cancel!")});
  EXPECT_NE(Engine().GetVoteState(), VOTE_STATE_IDLE);
  EXPECT_TRUE(Form().Voting().VoteControlVotingDoneScToolButton->isEnabledTo(&Form()));

  // The faulty list shows the one row; its menu enters the vote by hand.
  Form().Voting().VotingControlFilterGridScRadioGroup->SetItemIndex(1);
  ASSERT_EQ(dm3_->SeatInfoForVoteControlTable.RecordCount(), 1);
  EXPECT_EQ(dm3_->SeatInfoForVoteControlTable.FieldByName("SeatNumber").toInt(), 4);
  Form().Voting().VotingScDBGridColEnter(nullptr);
  EXPECT_EQ(Form().Voting().VotingScDBGridPopupMenu(), Form().Voting().VotingControlHandleBadReadingDropDownMenu);
  EXPECT_TRUE(Form().Voting().VoteControlHandleBadReadingScMenuButton->isEnabledTo(&Form()));
  Form().Voting().VoteControlHandleBadReadingVoteYes->trigger();
  EXPECT_EQ(dm3_->SeatInfoForVoteControlTable.FieldByName("VoteResultManuallyEntered").toInt(), 1);
  Form().Voting().VotingControlFilterGridScRadioGroup->SetItemIndex(0);

  ASSERT_TRUE(FinishVote());
  EXPECT_TRUE(boxes_.size() == 1) << "Done was taken without a further message";
  const VoteTally t = Tally();
  EXPECT_EQ(t.Outcome, VOTE_OUTCOME_DONE);
  EXPECT_EQ(t.YesCount, 4);
  EXPECT_EQ(Form().Voting().VoteInfoEdit->text(), "Voting done");
  EXPECT_EQ(Form().Voting().VoteSerialNumber(), 1);
  EXPECT_FALSE(Form().Voting().VoteControlCancelVoteScToolButton->isEnabledTo(&Form()));
  EXPECT_EQ(Form().Voting().VoteTimeLeftShow->text(), "0 Min 0 Sec");
}

TEST_F(VotingTabTest, TryAgainReadsAFaultyUnitAgainAndItCountsOnceItAnswers) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
  ASSERT_NO_FATAL_FAILURE(
      StartVoting(QStringLiteral("1:00"), {"vote 1001 3", "vote 1002 3", "vote 1003 1", "answer-votes 1004 off",
                                           "vote 1005 2", "vote 1006 3", "vote 1007 1"}));
  ASSERT_TRUE(WaitForReadings(6, 1));
  Form().Voting().VotingControlFilterGridScRadioGroup->SetItemIndex(1);
  ASSERT_EQ(dm3_->SeatInfoForVoteControlTable.RecordCount(), 1);
  ASSERT_TRUE(rig_->Simulator().Script({"answer-votes 1004 on", "vote 1004 1"}));
  Form().Voting().VoteControlHandleBadReadingTryAgain->trigger();
  ASSERT_TRUE(WaitFor([this] {
    const VoteTally t = Tally();
    return t.BadReadings == 0 && t.NoCount == 3;
  }));
  Form().Voting().VotingControlFilterGridScRadioGroup->SetItemIndex(0);
  ASSERT_TRUE(FinishVote());
  EXPECT_EQ(Tally().NoCount, 3);
}

TEST_F(VotingTabTest, AnAnswerOutsideZeroToFourIsABadReadingAndTheOtherCountsStay) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
  ASSERT_NO_FATAL_FAILURE(StartVoting(
      QStringLiteral("1:00"),
      {"vote 1001 3", "vote 1002 3", "vote 1003 1", "vote-raw 1004 9", "vote 1005 2", "vote 1006 3", "vote 1007 1"}));
  ASSERT_TRUE(WaitForReadings(6, 1));
  const VoteTally t = Tally();
  EXPECT_EQ(t.YesCount, 3);
  EXPECT_EQ(t.NoCount, 2);
  EXPECT_EQ(t.AbstainCount, 1);
  EXPECT_EQ(t.BadReadings, 1);
  dm3_->SeatInfoWorkTable.Refresh();
  ASSERT_TRUE(dm3_->SeatInfoWorkTable.Locate("SeatNumber", 4));
  EXPECT_EQ(dm3_->SeatInfoWorkTable.FieldByName("VoteResult").toInt(), 0);
  EXPECT_EQ(dm3_->SeatInfoWorkTable.FieldByName("VoteResultReadError").toInt(), 1);
  // It is settled by hand like any failed reading; the vote then ends.
  Form().Voting().VotingControlFilterGridScRadioGroup->SetItemIndex(1);
  Form().Voting().VoteControlHandleBadReadingNoVote->trigger();
  Form().Voting().VotingControlFilterGridScRadioGroup->SetItemIndex(0);
  ASSERT_TRUE(FinishVote());
  EXPECT_EQ(Tally().YesCount, 3);
}

TEST_F(VotingTabTest, TheTabShowsTheVotersAndTheirResults) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  Form().resize(1024, 740);
  Form().MainScPageControl->State().SetActivePage(&Form().VotingTabSheet->State());
  Form().show();
  TDisplayForm display(Form().Seating());
  ASSERT_NO_FATAL_FAILURE(RunVote());
  QApplication::processEvents();
  // The audience display shows the same result.
  EXPECT_EQ(display.VoteTotals().Yes, "4");
  EXPECT_EQ(display.VoteTotals().No, "2");
  EXPECT_EQ(display.VoteTotals().Absent, "1");
  EXPECT_EQ(display.VoteTimeLeftLabel().Label().Caption(), "0 Min 0 Sec");
  EXPECT_EQ(Form().Voting().VotingScDBGrid->State().GetDataSource(), &dm3_->SeatInfoForVoteControlDataSource);
  EXPECT_EQ(Form().Voting().VotingScDBGrid->State().Columns().size(), 7u);
  const QString picture = QString::fromStdString((test::MakeTempFolder("picture") / "voting.png").string());
  EXPECT_TRUE(Form().VotingTabSheet->grab().save(picture));
  if (qEnvironmentVariableIsSet("VANDREL_KEEP_TEST_DIRS")) std::printf("picture %s\n", qPrintable(picture));
}

TEST_F(VotingTabTest, VoteTimesOf1800SecondsAreAcceptedAnd1801Refused) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
  struct Case {
    const char* text;
    bool accepted;
    const char* shown;
    const char* message;
  };
  const Case cases[] = {
      {"30:00", true, "00:30:00", nullptr},
      {"0:30:00", true, "00:30:00", nullptr},
      {"30:01", false, nullptr, "Bad vote time!"},
      {"0:30:01", false, nullptr, "Bad vote time!"},
      {"1800", false, nullptr, "Invalid time. Use ESC key to abandon changes"},
      {"1:2:3:4", false, nullptr, "Invalid time. Use ESC key to abandon changes"},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    Form().Voting().VoteTimeEdit->setText(QString::fromLatin1(c.text));
    EXPECT_EQ(Form().Voting().VoteTimeEditExit(Form().Voting().VoteTimeEdit), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(Form().Voting().VoteTimeEdit->text(), c.shown);
    } else {
      EXPECT_EQ(boxes_, std::vector<QString>{QString::fromLatin1(c.message)}) << c.text;
    }
  }
  // Apply sets the accepted time for real.
  Form().Voting().VoteTimeEdit->setText(QStringLiteral("30:00"));
  ASSERT_TRUE(Form().Voting().VoteTimeEditExit(Form().Voting().VoteTimeEdit));
  Form().Voting().VoteExecuteButtonClick(nullptr);
  EXPECT_EQ(Engine().GetDelegateVoteTime(), 1800);
  EXPECT_EQ(Form().Voting().VoteTimeLeftShow->text(), "30 Min 0 Sec");
  // Only digits, ':' and backspace reach the edit.
  for (const auto& [key, passes] : std::vector<std::pair<QChar, bool>>{
           {u'7', true}, {u':', true}, {QChar(8), true}, {u'a', false}, {u'-', false}}) {
    QChar k = key;
    Form().Voting().VoteTimeEditKeyPress(nullptr, k);
    EXPECT_EQ(k == key, passes) << int(key.unicode());
  }
}

TEST_F(VotingTabTest, ExitSendsVoteModeOffAndStoresBothViewChoices) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
  // A seating view without a picture is refused; the others are kept.
  Form().Voting().VoteControlResultViewDuringScComboBox->State().SetItemIndex(4);
  Form().Voting().VoteControlResultViewDuringScComboBoxChange(Form().Voting().VoteControlResultViewDuringScComboBox);
  EXPECT_EQ(boxes_.back(), "No seating view is selected!");
  EXPECT_EQ(Form().Voting().VoteControlResultViewDuringScComboBox->State().ItemIndex(), 0);
  Form().Voting().VoteControlResultViewDuringScComboBox->State().SetItemIndex(1);
  Form().Voting().VoteControlResultViewDuringScComboBoxChange(Form().Voting().VoteControlResultViewDuringScComboBox);
  Form().Voting().VoteControlResultViewAfterScComboBox->State().SetItemIndex(3);
  Form().Voting().VoteControlResultViewAfterScComboBoxChange(Form().Voting().VoteControlResultViewAfterScComboBox);
  EXPECT_EQ(Form().Voting().ResultViewDuringIndex(), 1);
  EXPECT_EQ(Form().Voting().ResultViewAfterIndex(), 3);

  const std::size_t before = VoteModeFrames(Frames()).size();
  boxes_.clear();
  Form().Voting().VoteControlStopVoteModeScToolButtonClick(Form().Voting().VoteControlStopVoteModeScToolButton);
  EXPECT_TRUE(boxes_.empty()) << "nothing on screen, nothing to ask";
  EXPECT_FALSE(Form().Voting().VoteModeActive());
  EXPECT_EQ(Engine().GetVoteState(), VOTE_STATE_IDLE);
  // No conference runs here: Exit gives Start back only where the
  // conference allows vote mode.
  EXPECT_FALSE(Form().Voting().VoteControlStartVoteModeScToolButton->isEnabledTo(&Form()));
  EXPECT_FALSE(Form().Voting().VoteControlStopVoteModeScToolButton->isEnabledTo(&Form()));
  ASSERT_TRUE(WaitFor([&] {
    const auto frames = VoteModeFrames(Frames());
    return frames.size() > before && frames.back() == std::make_pair(std::uint32_t{0}, 0);
  })) << "vote mode off went to the central unit";
  EXPECT_EQ(ReadRegistryInteger("DisplaySelectedVoteDisplayDuringVote", -1), 1);
  EXPECT_EQ(ReadRegistryInteger("DisplaySelectedVoteDisplayAfterVote", -1), 3);
}

TEST_F(VotingTabTest, ExitWhileVotingAsksAndAResultNeitherPrintedNorStoredAsksAgain) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(RunVote());
  // The result is on screen and was not stored: the reset asks.
  answer_ = kModalNo;
  boxes_.clear();
  Form().Voting().VoteControlStopVoteModeScToolButtonClick(Form().Voting().VoteControlStopVoteModeScToolButton);
  EXPECT_EQ(boxes_, std::vector<QString>{"Vote result has not been stored, reset anyway?"});
  EXPECT_TRUE(Form().Voting().VoteModeActive()) << "a declined reset leaves vote mode as it was";
  EXPECT_TRUE(Form().Voting().VoteControlStopVoteModeScToolButton->isEnabledTo(&Form()));
  EXPECT_TRUE(Form().Voting().VoteControlResetVoteResultScToolButton->isEnabledTo(&Form()));
  EXPECT_EQ(Form().Voting().VoteSerialNumber(), 1);

  // Reset (answered Yes) puts the units into vote mode again; then a vote
  // in progress asks before Exit.
  answer_ = kModalYes;
  Form().Voting().VoteControlResetVoteResultScToolButtonClick(Form().Voting().VoteControlResetVoteResultScToolButton);
  ASSERT_TRUE(WaitFor([] { return ProgressBarForm == nullptr; }));
  ASSERT_NO_FATAL_FAILURE(StartVoting(QStringLiteral("1:00"), {}));
  answer_ = kModalNo;
  boxes_.clear();
  Form().Voting().VoteControlStopVoteModeScToolButtonClick(Form().Voting().VoteControlStopVoteModeScToolButton);
  EXPECT_EQ(boxes_, std::vector<QString>{"Voting in progess, exit anyway?"});
  EXPECT_TRUE(Form().Voting().VoteModeActive());
  answer_ = kModalYes;
  Form().Voting().VoteControlStopVoteModeScToolButtonClick(Form().Voting().VoteControlStopVoteModeScToolButton);
  EXPECT_FALSE(Form().Voting().VoteModeActive());
  EXPECT_EQ(Engine().GetVoteState(), VOTE_STATE_IDLE);
  EXPECT_EQ(Form().Voting().VoteSerialNumber(), 1) << "the cancelled vote does not count";
}

TEST_F(VotingTabTest, LeavingVoteModeIsBoundedWhenTheEngineDoesNotAnswer) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
  Form().Voting().SetLeaveVoteModeBound(300ms);
  // The engine stops serving the vote machine.
  Engine().Deactivate();
  boxes_.clear();
  const auto started = std::chrono::steady_clock::now();
  Form().Voting().VoteControlStopVoteModeScToolButtonClick(nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_FALSE(Form().Voting().VoteModeActive());
  EXPECT_EQ(boxes_, std::vector<QString>{"The central unit did not confirm the end of vote mode; vote mode was "
                                         "ended here."});
  EXPECT_FALSE(Form().Voting().VoteControlStartVoteModeScToolButton->isEnabledTo(&Form())) << "no conference runs";
}

// The engine's thread stops on an error during vote mode's transfer, while
// "Starting vote mode" waits for its first pass, or during a vote: the
// operator is told that the engine stopped and that Exit leaves vote mode,
// no window is left waiting, Vote stays off, and Exit leaves vote mode at
// once.
struct EngineStop {
  const char* name;
  bool duringVote;
  std::function<bool(ConferenceController&)> when;
};

void PrintTo(const EngineStop& stop, std::ostream* out) { *out << stop.name; }

class EngineStopTest : public VotingTabTest, public ::testing::WithParamInterface<EngineStop> {};

TEST_P(EngineStopTest, TheOperatorIsToldAndExitLeavesVoteModeAtOnce) {
  stopEngineWhen_ = GetParam().when;
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  if (GetParam().duringVote) {
    ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
    ASSERT_NO_FATAL_FAILURE(StartVoting(QStringLiteral("0:30"), {"vote 1001 3"}));
  } else {
    Form().Voting().VoteControlStartVoteModeScToolButtonClick(Form().Voting().VoteControlStartVoteModeScToolButton);
    ASSERT_TRUE(Form().Voting().VoteModeActive());
  }
  const std::string told =
      "The vote failed: the engine stopped: the meeting's state is gone. Vote mode can be left with Exit; the program "
      "must be started again to reach the central unit.";
  ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); })) << "the operator is told";
  WaitProcessingEvents([] { return false; }, nullptr, 300ms);  // and whatever a second word would do
  std::vector<std::string> texts;
  for (const QString& box : boxes_) texts.push_back(box.toStdString());
  EXPECT_EQ(texts, std::vector<std::string>{told});
  EXPECT_EQ(ProgressBarForm, nullptr) << "no window waits for vote mode";
  const auto windows = Form().findChildren<TProgressBarForm*>();
  EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                          [](TProgressBarForm* w) {
                            return w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Starting vote mode"));
                          }),
            0);
  EXPECT_TRUE(Form().Voting().VoteModeActive());
  EXPECT_FALSE(Form().Voting().VotingStarted());
  EXPECT_EQ(Form().Voting().VoteInfoEdit->text().toStdString(), "The engine has stopped: leave vote mode with Exit");
  EXPECT_FALSE(Form().Voting().VoteControlStartVoteScToolButton->isEnabledTo(&Form()));
  EXPECT_EQ(Form().Voting().VoteSerialNumber(), 0);

  boxes_.clear();
  ASSERT_TRUE(Form().Voting().VoteControlStopVoteModeScToolButton->isEnabledTo(&Form()));
  const auto started = std::chrono::steady_clock::now();
  Form().Voting().VoteControlStopVoteModeScToolButtonClick(Form().Voting().VoteControlStopVoteModeScToolButton);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_FALSE(Form().Voting().VoteModeActive());
  EXPECT_TRUE(boxes_.empty()) << "Exit waited for nobody: " << (boxes_.empty() ? "" : boxes_[0].toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    DuringTheTransferOrTheVote, EngineStopTest,
    ::testing::Values(EngineStop{"TransfersFirstPass", false,
                                 [](ConferenceController& e) {
                                   VoteTally t;
                                   e.GetVoteTally(t);
                                   return e.GetVoteState() == VOTE_STATE_SENDING && t.ReadingsDone >= 1;
                                 }},
                      EngineStop{"Vote", true,
                                 [](ConferenceController& e) { return e.GetVoteState() == VOTE_STATE_READING; }}),
    [](const ::testing::TestParamInfo<EngineStop>& info) { return std::string(info.param.name); });

TEST_F(VotingTabTest, ACancelledVoteResetsForTheNextOneAndDoesNotCount) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
  ASSERT_NO_FATAL_FAILURE(StartVoting(QStringLiteral("1:00"), {"vote 1001 3"}));
  Form().Voting().VoteControlCancelVoteScToolButtonClick(Form().Voting().VoteControlCancelVoteScToolButton);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Form().Voting().VoteSerialNumber(), 0);
  EXPECT_FALSE(Form().Voting().VotingStarted());
  EXPECT_TRUE(Form().Voting().VoteModeActive());
  ASSERT_TRUE(WaitFor([] { return ProgressBarForm == nullptr; }));
  EXPECT_EQ(Form().Voting().VoteInfoEdit->text(), "Waiting for start");
  EXPECT_TRUE(Form().Voting().VoteControlStartVoteScToolButton->isEnabledTo(&Form()));
  EXPECT_FALSE(Form().Voting().VoteControlResetVoteResultScToolButton->isEnabledTo(&Form()));
}

// Another program holds the seat table in an exclusive transaction while vote
// mode waits for Vote: the window's tick ("Voters" following the room) waits
// only briefly for it and skips its read, so the window goes on serving its
// events; the status bar names the table meanwhile, no box is shown, and
// once the lock is gone the tick reads the other program's change.
TEST_F(VotingTabTest, AnotherProgramsExclusiveLockOnTheSeatTableLeavesTheWindowToTheOperator) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
  TMainForm& form = Form();
  // The window's two timers: the call queue's 500 ms tick and the 100 ms one.
  std::atomic<int> ticks{0};
  VCLSynchThread& calls = rig_->Calls();
  calls.OnTick = [&] {
    ++ticks;
    form.HandlePeriodicTick();
  };
  calls.TickTimer().start();
  form.MainFormTimer->SetEnabled(true);
  boxes_.clear();

  const std::filesystem::path seats = rig_->DataRoot() / "SeatInformation.DB";
  std::atomic<bool> locked{false}, release{false};
  std::thread other([&] {
    sqlite3* db = nullptr;
    sqlite3_open(seats.c_str(), &db);
    sqlite3_exec(db, "BEGIN EXCLUSIVE; UPDATE SeatInformation SET IsPresent = 0 WHERE SeatNumber = 1", nullptr, nullptr,
                 nullptr);
    locked = true;
    while (!release) std::this_thread::sleep_for(5ms);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  });
  while (!locked) std::this_thread::sleep_for(1ms);
  // The window's events while the lock is held: the longest time between two
  // turns of a 20 ms timer, over four ticks.
  using Steady = std::chrono::steady_clock;
  Steady::time_point last = Steady::now();
  Steady::duration longest{};
  QTimer served;
  QObject::connect(&served, &QTimer::timeout, [&] {
    const Steady::time_point now = Steady::now();
    longest = std::max(longest, now - last);
    last = now;
  });
  served.start(20);
  const int ticksBefore = ticks;
  const bool ticked = WaitProcessingEvents([&] { return ticks >= ticksBefore + 4; }, nullptr, 60s) == WaitResult::Done;
  const QString panel = QString::fromStdString(form.ConferenceStatusPanel[TMainForm::kLinePanel]->Pane().Caption());
  const QString voters = form.Voting().NumberOfVotersShow->text();
  served.stop();
  release = true;
  other.join();
  EXPECT_TRUE(ticked);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 1000)
      << "the window served no event for that long";
  EXPECT_TRUE(panel.contains("SeatInformation") && panel.contains("locked")) << panel.toStdString();
  EXPECT_EQ(voters, "7") << "Voters keeps its count meanwhile";
  for (const QString& box : boxes_) ADD_FAILURE() << "a box: " << box.toStdString();

  // The lock gone: the tick reads the change.
  EXPECT_TRUE(WaitFor([&] { return form.Voting().NumberOfVotersShow->text() == "6"; })) << "Voters follows the room";
  EXPECT_TRUE(WaitFor([&] {
    return form.ConferenceStatusPanel[TMainForm::kLinePanel]->Pane().Caption().find("SeatInformation") ==
           std::string::npos;
  })) << "the status bar no longer names the table";
  calls.TickTimer().stop();
  calls.OnTick = {};
  form.MainFormTimer->SetEnabled(false);
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

using test::VotingTabTest;

// The pixels of a label on the window's grab that differ from its first one
// (its background): the text it shows.
int InkOf(const QImage& window, QWidget& form, QWidget& label) {
  const QRect r(label.mapTo(&form, QPoint(0, 0)), label.size());
  const QRgb background = window.pixel(r.topLeft());
  int ink = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) ink += window.pixel(x, y) != background;
  return ink;
}

// The display's vote header during an open and a closed vote shows the
// matter the vote is held on (127 characters, more than the header holds:
// as much of it as fits) and the yes and no words, small and maximised,
// until the result is reset.
TEST_F(VotingTabTest, TheVoteHeaderShowsTheVotesMatterAndWordsDuringTheVoteAndAfterIt) {
  ASSERT_NO_FATAL_FAILURE(Start(Assembly()));
  TDisplayForm display(Form().Seating());
  display.ShowPage(1);
  display.resize(550, 350);
  display.show();
  AgendaMatter matter;
  matter.MatterID = 1;
  matter.Text = QStringLiteral("Proposal on the budget for the year 2027 and the ").repeated(3).left(127);
  matter.YesText = QStringLiteral("Accept the budget");
  matter.NoText = QStringLiteral("Reject the budget");
  ASSERT_EQ(matter.Text.size(), 127);
  Form().Agenda().TakeMatter(matter);
  auto header = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(display.VoteHeaderVoteMatterLabel().Label().Caption(), matter.Text.toStdString());
    EXPECT_EQ(display.VoteHeaderYesVoteDescription().Label().Caption(), matter.YesText.toStdString());
    EXPECT_EQ(display.VoteHeaderNoVoteDescription().Label().Caption(), matter.NoText.toStdString());
    for (bool maximised : {false, true}) {
      maximised ? display.showMaximized() : display.showNormal();
      if (!maximised) display.resize(550, 350);
      QApplication::processEvents();
      const QImage window = display.grab().toImage();
      for (TScLabelWidget* label : {&display.VoteHeaderVoteMatterLabel(), &display.VoteHeaderYesVoteDescription(),
                                    &display.VoteHeaderNoVoteDescription()})
        EXPECT_GT(InkOf(window, display, *label), 100)
            << label->objectName().toStdString() << " shows no text at " << display.width() << "x" << display.height();
    }
  };
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed vote" : "open vote");
    ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
    if (closed) Form().Voting().VoteControlVoteTypeRadioGroup->SetItemIndex(1);
    ASSERT_NO_FATAL_FAILURE(StartVoting(QStringLiteral("0:30"), {"vote 1001 3", "vote 1002 1"}));
    header("during the vote");
    // A matter made current during the vote takes the next vote: the speaker
    // page shows it, the vote header keeps the vote's own.
    AgendaMatter next;
    next.MatterID = 2;
    next.Text = QStringLiteral("Next matter");
    Form().Agenda().TakeMatter(next);
    EXPECT_EQ(display.MatterLabel().Label().Caption(), "Next matter");
    header("with another matter current");
    Form().Agenda().TakeMatter(matter);
    ASSERT_TRUE(FinishVote());
    header("after the vote");
    answer_ = kModalYes;
    Form().Voting().VoteControlResetVoteResultScToolButtonClick(Form().Voting().VoteControlResetVoteResultScToolButton);
    ASSERT_TRUE(WaitFor([] { return ProgressBarForm == nullptr; }));
    EXPECT_EQ(display.VoteHeaderVoteMatterLabel().Label().Caption(), "") << "a reset clears the header";
    Form().Voting().VoteControlStopVoteModeScToolButtonClick(Form().Voting().VoteControlStopVoteModeScToolButton);
    ASSERT_FALSE(Form().Voting().VoteModeActive());
  }
}

}  // namespace
}  // namespace vandrel
